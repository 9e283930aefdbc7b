#pragma once
// The one check of a part's grid that every structure test runs after each step: systems, staves and measures
// refer to each other both ways, the barlines chain the systems, bar numbers follow the multi-measure rests,
// and time and key signatures govern unbroken runs that refer back to them. Also a text dump of the grid
// without object ids, for comparing the graphs of two loads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corv {
class CPart;
class CScore;
}  // namespace corv

namespace corv::test {

class CTestEditDocument;

// Every broken rule, one line each; empty when the grid is sound.
std::vector<std::string> CheckScoreGrid(const CPart& part);
// One line per object in grid order; objects are named by their place, never by their id.
std::string DumpScoreGrid(const CPart& part);
// Loads the records of one saved part (a file header, then the part's records) into `holder` as the document
// load does; false when the records are damaged or leave objects that nothing holds.
bool LoadPartRecords(CScore& holder, std::vector<std::uint8_t> bytes);
// A part outside any document of `staves` staves by `systems` systems, every measure shown, ids from the
// part's own counter.
std::unique_ptr<CPart> MakeGridPart(int staves, int systems);
// The same grid as the last part of the document's score, its ids from the document's counter.
CPart& AddGridPart(CTestEditDocument& document, int staves, int systems);
// The part's records behind a file header.
std::vector<std::uint8_t> SavePartRecords(CPart& part);

}  // namespace corv::test
