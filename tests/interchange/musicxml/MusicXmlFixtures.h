#pragma once
// The fixture scores of the MusicXML tests, built in code: each holds what a file must carry (a braced piano part,
// a drum staff, tablature, repeats and endings, directions, several parts, voices sharing an instrument).

#include "interchange/musicxml/ScoreBuilder.h"
#include "symbols/CDurationChunk.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace corv::test {

constexpr int kQuarter = CDurationChunk::kQuarter;
constexpr int kEighth = CDurationChunk::kEighth;
constexpr int kHalf = CDurationChunk::kHalf;
constexpr int kWhole = CDurationChunk::kWhole;
// The place of a beat of a 4/4 bar.
constexpr std::int32_t Beat(int quarter) {
    return 0x800 + 0x2000 * quarter;
}

void BuildPiano(CScoreBuilder& b);
void BuildDrums(CScoreBuilder& b);
void BuildTablature(CScoreBuilder& b, int lines);
void BuildForm(CScoreBuilder& b);
void BuildDirections(CScoreBuilder& b);
void BuildThreeParts(CScoreBuilder& b);
void BuildSharedInstrument(CScoreBuilder& b);

struct TMusicXmlFixture {
    const char* name;
    std::function<void(CScoreBuilder&)> build;
};
const std::vector<TMusicXmlFixture>& MusicXmlFixtures();

}  // namespace corv::test
