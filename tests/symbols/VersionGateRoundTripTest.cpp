// Records on both sides of the version gates that no other test reads and saves again: each row is a hand-made
// record of one version, read into a fresh symbol, saved as this program saves, read and saved again. The two
// saved files must be the same bytes, and the row's check says what the gate decided.
//
// The gates and where their other fixtures live: the hidden byte of the measure-position records (582) here for
// "pedl", "brth", "fing" and "expr", in the symbols' own tests for "dyns", "temp", "temk", "text" and "guch";
// texts with a code byte (583) here for "expr", "temp" and the lyrics of "vert"; "temk" 522 and "guch" 515 in
// their tests; "note" 579, "stem" 513/517/519 and "brln" 518 in their tests' version loops.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/CDizFixtureWriter.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

using test::CDizFixtureWriter;

constexpr TObjectId kId = 7;

// The body every measure-position record starts with: measure id, position, staff position, and the hidden byte
// from 582 on.
CDizFixtureWriter& PositionBody(CDizFixtureWriter& file, const char (&kind)[5], bool hidden) {
    return file.BeginRecord(kind, kId).BE(2, 4).BE(0x900, 4).BE(0x87FF900, 4).BESince(582, hidden ? 1 : 0, 1);
}

struct TGateCase {
    const char* name;
    int version;
    std::function<void(CDizFixtureWriter&)> record;
    // Reads the fixture through the stable round trip and checks what the version gave the symbol.
    std::function<void(const std::vector<std::uint8_t>&, int version)> check;
};

template <typename T>
std::unique_ptr<T> RoundTrip(const std::vector<std::uint8_t>& fixture) {
    return test::ExpectStableRoundTrip<T>(fixture, kId);
}

// A symbol of the measure-position family with its symbol number and hidden flag.
template <typename T>
void CheckSimpleSymbol(const std::vector<std::uint8_t>& fixture, std::int32_t number, bool hidden) {
    auto chunk = RoundTrip<T>(fixture);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetSymbolNumber(), number);
    EXPECT_EQ(chunk->IsHidden(), hidden);
}

TEST(VersionGateRoundTripTest, RecordsReadOnBothSidesOfTheirGatesSaveTheSameTwice) {
    const auto pedal = [](CDizFixtureWriter& file) { PositionBody(file, "pedl", true).BE(1, 2); };
    const auto checkPedal = [](const std::vector<std::uint8_t>& fixture, int version) {
        CheckSimpleSymbol<CPedalChunk>(fixture, CPedalChunk::kPedalDown, version >= 582);
    };
    const auto breath = [](CDizFixtureWriter& file) { PositionBody(file, "brth", true).BE(2, 2); };
    const auto checkBreath = [](const std::vector<std::uint8_t>& fixture, int version) {
        CheckSimpleSymbol<CBreathChunk>(fixture, 2, version >= 582);
    };
    // A rehearsal mark writes its hidden flag a second time, which every version reads.
    const auto rehearsal = [](CDizFixtureWriter& file) { PositionBody(file, "fing", false).BE(5, 2).BE(1, 1); };
    const auto checkRehearsal = [](const std::vector<std::uint8_t>& fixture, int) {
        CheckSimpleSymbol<CRehearsalChunk>(fixture, 5, true);
    };
    const auto expression = [](CDizFixtureWriter& file) {
        PositionBody(file, "expr", true).BE(3, 2).Text("più mosso");
    };
    const auto checkExpression = [](const std::vector<std::uint8_t>& fixture, int version) {
        auto chunk = RoundTrip<CExpressionChunk>(fixture);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetText(), "più mosso") << "read as Windows-1252 before 583, as coded text from it";
        EXPECT_EQ(chunk->IsHidden(), version >= 582);
    };
    const auto tempoWord = [](CDizFixtureWriter& file) {
        PositionBody(file, "temp", false).BE(4, 2).BE(100, 2).Text("Andante é").BE(0, 1);
    };
    const auto checkTempoWord = [](const std::vector<std::uint8_t>& fixture, int) {
        auto chunk = RoundTrip<CTempoSymbolChunk>(fixture);
        ASSERT_NE(chunk, nullptr);
        EXPECT_TRUE(chunk->HasCustomText());
        EXPECT_EQ(chunk->GetUncommonName(), "Andante é");
        EXPECT_EQ(chunk->GetTempo(), 100);
    };
    // An event of no voices with lyrics on lines 0 and 2.
    const auto event = [](CDizFixtureWriter& file) {
        file.BeginRecord("vert", kId).BE(2, 4).BE(0x1000, 4).BE(1, 1).BE(0, 4).BE(0, 4).BE(0, 4).BE(0, 4).BE(0, 4);
        file.BE(3, 1).BE(0, 1).BE(0, 1).BE('-', 1).Text("Grü").BE(1, 1).BE(0, 1).BE(2, 1).BE(' ', 1).Text("ße");
    };
    const auto checkEvent = [](const std::vector<std::uint8_t>& fixture, int) {
        auto chunk = RoundTrip<CVerticalEventChunk>(fixture);
        ASSERT_NE(chunk, nullptr);
        EXPECT_TRUE(chunk->IsGrace());
        ASSERT_EQ(chunk->GetLyricCount(), 3);
        EXPECT_EQ(chunk->GetLyric(0).GetText(), "Grü");
        EXPECT_EQ(chunk->GetLyric(0).GetSeparator(), '-');
        EXPECT_TRUE(chunk->GetLyric(1).IsEmpty());
        EXPECT_EQ(chunk->GetLyric(2).GetText(), "ße");
        EXPECT_EQ(chunk->GetLyric(2).GetLine(), 2);
    };

    const TGateCase cases[] = {
        {"pedl without the hidden byte", 581, pedal, checkPedal},
        {"pedl with it", 582, pedal, checkPedal},
        {"brth without the hidden byte", 581, breath, checkBreath},
        {"brth with it", 582, breath, checkBreath},
        {"fing without the hidden byte", 581, rehearsal, checkRehearsal},
        {"fing with it", 582, rehearsal, checkRehearsal},
        {"expr without the hidden byte", 581, expression, checkExpression},
        {"expr with it, text without a code byte", 582, expression, checkExpression},
        {"expr with a code byte", 583, expression, checkExpression},
        {"temp text without a code byte", 582, tempoWord, checkTempoWord},
        {"temp text with a code byte", 583, tempoWord, checkTempoWord},
        {"vert lyrics without a code byte", 582, event, checkEvent},
        {"vert lyrics with a code byte", 583, event, checkEvent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDizFixtureWriter file(c.version);
        c.record(file);
        c.check(file.EndRecord().Result(), c.version);
    }
}

}  // namespace
}  // namespace corv
