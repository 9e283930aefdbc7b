#pragma once
// The time signature of every system of a page at one measure column: a reading on every stave of the system,
// a vote of the staves, a re-test of a voted symbol on every stave, and one signature per system handed to the
// time-signature manager, each stave's box a part of it. The sign stage runs it at the system starts and at every
// measure column inside the systems.

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"

#include <array>
#include <span>

namespace corv {

class CLocMgrTimeSign;
class CRleImage;
struct TSystemTable;

// What one stave holds at one measure column: box 0 a zero-width box where the key was sought, boxes 1 to 7 the
// key's accidentals, box 8 the time signature's box; the key result (its low byte the accidental count) and the
// time-signature code the system pass writes.
struct TStaveSignBoxes {
    std::array<TRleRect, 9> box{};
    int key = 0;
    int code = 0;
};

// The system's signature the votes choose from the staves' codes: a symbol (2 cut, 4 common) or a digit code;
// 0 when the system has none.
int VoteSystemTimeSignature(std::span<const int> codes);

// One system: staves [first, first + staves.size()) of the table, whose boxes and codes are in `staves`. Reads,
// votes, re-tests and hands the system's signature to `manager` (one record spanning its staves). Returns the
// system's code (0 none).
// CPageRecognizer::RecognizeSystemTimeSignatures(image, unit, table, first, staves, manager)

}  // namespace corv
