/*
 * Compares the score kind table with two independent lists, the kinds a measure lists and the
 * pieces of spanning markings, and checks that the named constants spell their codes.
 */
#include "base/ScoreKinds.h"

#include <gtest/gtest.h>

#include <set>

namespace corv {
namespace {

TKindCode Kind(const char* text) {
    const char code[5] = {text[0], text[1], text[2], text[3], 0};
    return MakeKind(code);
}

// The kinds a measure lists in the chunk row of its record, as documents hold them.
constexpr const char* kMeasureListed[] = {
    "acc[", "acc]", "al8[", "al8]", "bend", "brth", "chpr", "clef", "cre[", "cre]", "ctrl", "dyn[",
    "dyn]", "dyns", "expr", "fing", "guch", "kepr", "meta", "oss[", "oss]", "pchg", "pedl", "ped^",
    "slu[", "slu]", "sysx", "temk", "temp", "text", "tri[", "tri]", "tup[", "tup]", "vert",
};

// The visible pieces of the spanning markings the measure keeps.
constexpr const char* kSpanPieces[] = {"acc~", "cre~", "dyn~", "gli~", "oss~", "ped~", "slu~", "tre~", "tri~"};

TEST(ScoreKindsTest, ListingsAreThoseDocumentsUse) {
    std::set<TKindCode> listed;
    std::set<TKindCode> pieces;
    for (const char* kind : kMeasureListed)
        listed.insert(Kind(kind));
    for (const char* kind : kSpanPieces)
        pieces.insert(Kind(kind));
    // Membership is compared in both directions: a row that is in neither list must answer false
    // to both questions, so a flag set by mistake fails as surely as a missing one.
    for (const TScoreKindRow& row : kScoreKindRows) {
        SCOPED_TRACE(KindToString(row.kind));
        EXPECT_EQ(IsMeasureListedKind(row.kind), listed.count(row.kind) == 1);
        EXPECT_EQ(IsSpanPieceKind(row.kind), pieces.count(row.kind) == 1);
    }
    EXPECT_FALSE(IsMeasureListedKind(Kind("slur")));
    // This code ends in "~" like the span pieces, so the ending alone must not decide.
    EXPECT_FALSE(IsSpanPieceKind(Kind("bea~")));
}

TEST(ScoreKindsTest, NamesSpellTheirCodes) {
    EXPECT_EQ(KindToString(kMeasureKind), "meas");
    EXPECT_EQ(KindToString(kSlurPieceKind), "slu~");
    EXPECT_EQ(KindToString(kTempoMarkKind), "temk");
    // The first letter is in the highest byte: 6D, 65, 61, 73 are m, e, a, s.
    EXPECT_EQ(kMeasureKind, 0x6D656173u);
}

}  // namespace
}  // namespace corv
