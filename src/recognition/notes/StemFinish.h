#pragma once
// The page passes that finish the stems once their heads are searched, split and settled between neighbours: the
// heads of a stem that reach into a neighbouring stave, then the finishing of every stem (CLocStem::Finish). The
// page localizer runs them in that order over its stem tables.

#include "recognition/driver/TRleRect.h"

#include <vector>

namespace corv {

class CRleImage;
class CStemTable;

// Every stem marked as reaching into a neighbouring stave (CrossStaffMark) gives its heads lying in the stave
// above or below that stave's staff positions and side (CLocStem::AssignCrossStaffPositions); `tables[s]` is the
// table of stave s or null. A stem whose pass throws a CLocExc keeps its own positions.
void AssignCrossStaffHeads(const std::vector<CStemTable*>& tables);
// CLocStem::Finish on every stem of `table`; a stem it rejects leaves the table, one that throws a CLocExc stays.
// Returns the stems removed.
int FinishStems(CStemTable& table, const CRleImage& image, bool bowings);
// True when `mark` has ink in its rows from `clearRow` down within a quarter head width beyond both its sides: a
// letter of the lyrics under the stave rather than an articulation below a stem.
bool IsAmongLetters(const CRleImage& image, const TRect32& mark, int headWidth, int clearRow);
// True when an upright stroke at least twice as tall as `dot` and at most twice as wide starts under its centre
// within twice its height: the dot is the dot of an i or a j, the stroke its letter.
bool IsLetterDot(const CRleImage& image, const TRect32& dot);

}  // namespace corv
