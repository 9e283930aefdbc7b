#pragma once
// Stems between two staves: a stem that reaches far into the gap towards a neighbouring stave may carry a head of
// that stave (a cross-staff note). Before the heads are searched such a stem is copied into the neighbour's
// table, so both staves search it; after each table has settled its own stems the two copies meet again and one
// stave keeps the stem, by where its heads and beams lie between the two staves.

#include <vector>

namespace corv {

class CStemTable;

// Copies every stem that reaches towards a neighbouring stave into that stave's table (CStemTable::InsertSorted,
// which marks both copies as shared). `tables` holds one entry per stave slot, null for a stave without a table;
// only adjacent slots with tables are neighbours. A table at its fill limit takes no copy.
void ShareStems(const std::vector<CStemTable*>& tables);

// For each pair of shared copies of one stem in two neighbouring tables (their stem rectangles meet), one copy
// leaves its table and the heads it found on its own side of the gap move to the copy that stays
// (CLocStem::MoveNotesTo). Then a stem of the lower table whose heads lie on heads or on the stem of a stem above, or
// whose stem runs through heads above, leaves too. Returns the stems removed.
int ResolveSharedStems(const std::vector<CStemTable*>& tables);

}  // namespace corv
