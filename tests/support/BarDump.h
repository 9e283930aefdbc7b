#pragma once
// A text dump of bars of a part without ids, for tests that compare copied and pasted music.

#include <string>
#include <vector>

namespace corv {

class CPart;

namespace test {

// The bars [first, first + count) of the part, for the staves listed, with every measure chunk by kind, position,
// staff position and hidden flag, the voices of each event (kind, duration, dots, fermata) and their
// notes (MIDI key, velocity, tie, pitch and accidental), the signatures and clef in force and the barlines
// between the bars. No id is written.
std::string DumpBars(const CPart& part, int first, int count, const std::vector<int>& staves);

}  // namespace test
}  // namespace corv
