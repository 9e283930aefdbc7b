// Tempo words: the word table, the default tempo of "a tempo", and their records with the second hidden flag.

#include "symbols/CTempoSymbolChunk.h"

#include <gtest/gtest.h>

#include "support/CDizFixtureWriter.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

// An index outside the table is moved to a valid entry instead of being refused: 0 is kept as 1
// and 12 as 9. Word 9, "a tempo", has tempo 0, meaning it names no speed of its own.
TEST(CTempoSymbolChunkTest, WordsAreKeptInTheTable) {
    const struct {
        std::int32_t word;
        std::int32_t kept;
        std::int32_t tempo;
        int command;
        const char* text;
    } cases[] = {
        {1, 1, 30, 16518, "Lento"},  {0, 1, 30, 16518, "Lento"},   {6, 6, 180, 16523, "Allegretto"},
        {9, 9, 0, 16562, "a tempo"}, {12, 9, 0, 16562, "a tempo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        CTempoSymbolChunk word(1);
        word.SetWord(c.word);
        EXPECT_EQ(word.GetWord(), c.kept);
        EXPECT_EQ(word.GetTempo(), c.tempo);
        EXPECT_EQ(word.GetToolCommand(), c.command);
        EXPECT_STREQ(CTempoSymbolChunk::WordText(word.GetWord()), c.text);
    }
}

TEST(CTempoSymbolChunkTest, ATempoWithoutATempoTakesTheScoreDefault) {
    CTempoSymbolChunk word(1);
    word.SetWord(CTempoSymbolChunk::kATempo);
    // Without a score the default is a quarter at 120.
    EXPECT_EQ(word.GetQuarterTempo(), 120);
    // An explicit tempo takes precedence over the default, so the 120 above must come from the
    // fallback and not from a value that SetWord stored.
    word.SetTempo(88);
    EXPECT_EQ(word.GetQuarterTempo(), 88);
}

TEST(CTempoSymbolChunkTest, RecordsReadTheSecondHiddenCopy) {
    for (const int version : {581, 582}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter file(version);
        // The first hidden byte exists only from 582 and is 0 there, while the closing byte is 1.
        // The symbol must load as hidden in both versions, so either copy is enough to hide it.
        file.BeginRecord("temp", 6).BE(2, 4).BE(0x100, 4).BE(0x8800C00, 4).BESince(582, 0, 1);
        file.BE(4, 2).BE(100, 2).Text("Andante molto").BE(1, 1);
        auto word = test::ExpectStableRoundTrip<CTempoSymbolChunk>(file.EndRecord().Result(), 6);
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(word->GetWord(), 4);
        EXPECT_EQ(word->GetTempo(), 100);
        EXPECT_TRUE(word->HasCustomText());
        // The width equals the 13 characters of "Andante molto", the space included.
        EXPECT_EQ(word->GetWidth(), 13);
        EXPECT_TRUE(word->IsHidden());
    }
}

}  // namespace
}  // namespace corv
