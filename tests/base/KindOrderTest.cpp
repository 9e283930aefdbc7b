/*
 * Pins the order number that ObjectKindOrder gives to each four-character kind code. The table
 * below is the expected side, and the tests run it through the lookup, then try codes outside it
 * and codes around the unused numbers. A change to any order in the code must be matched here.
 */
#include "base/KindOrder.h"

#include <gtest/gtest.h>

#include <set>

namespace corv {
namespace {

TKindCode Kind(const char* text) {
    // Copies four characters by position and not up to a terminator, so a text of zero bytes still
    // gives a code. A shorter text would be read past its end.
    const char code[5] = {text[0], text[1], text[2], text[3], 0};
    return MakeKind(code);
}

// Every kind with its order, row by row as the table lists them.
const struct {
    // Orders are not unique: stem and tstm share 7, note and tnot share 9. They also skip from 37
    // to 42.
    const char* kind;
    int order;
} kAllKinds[] = {
    {"scor", 0},  {"part", 1},  {"staf", 2},  {"syst", 3},  {"brln", 4},  {"meas", 5},  {"vert", 6},  {"stem", 7},
    {"tstm", 7},  {"rest", 8},  {"note", 9},  {"tnot", 9},  {"clef", 10}, {"bea~", 11}, {"bea-", 12}, {"temp", 13},
    {"dyns", 14}, {"pedl", 15}, {"brth", 16}, {"fing", 17}, {"slu~", 18}, {"slu-", 19}, {"slu[", 20}, {"slu]", 21},
    {"tie~", 22}, {"tie-", 23}, {"gli~", 24}, {"gli-", 25}, {"dyn~", 26}, {"dyn-", 27}, {"dyn[", 28}, {"dyn]", 29},
    {"cre~", 30}, {"cre-", 31}, {"cre[", 32}, {"cre]", 33}, {"acc~", 34}, {"acc-", 35}, {"acc[", 36}, {"acc]", 37},
    {"al8~", 42}, {"al8-", 43}, {"al8[", 44}, {"al8]", 45}, {"tri~", 46}, {"tri-", 47}, {"tri[", 48}, {"tri]", 49},
    {"tup~", 50}, {"tup-", 51}, {"tup[", 52}, {"tup]", 53}, {"ped~", 54}, {"ped-", 55}, {"ped^", 56}, {"oss~", 57},
    {"oss-", 58}, {"oss[", 59}, {"oss]", 60}, {"guch", 61}, {"tmsg", 62}, {"kysg", 63}, {"repe", 64}, {"arpg", 65},
    {"text", 66}, {"chpr", 67}, {"kepr", 68}, {"ctrl", 69}, {"bend", 70}, {"meta", 71}, {"sysx", 72}, {"expr", 73},
    {"tre-", 74}, {"tre~", 75}, {"pchg", 76}, {"pdv~", 77}, {"lpv~", 78},
};

TEST(KindOrderTest, EveryKindOfTheTableHasItsOrder) {
    std::set<TKindCode> distinct;
    for (const auto& c : kAllKinds) {
        SCOPED_TRACE(c.kind);
        distinct.insert(Kind(c.kind));
        EXPECT_EQ(ObjectKindOrder(Kind(c.kind)), c.order);
    }
    // Orders 0 to 78 without the four unused ones are 75 numbers, and two of them serve two kinds
    // each, which gives 77. The set would come out smaller if a row were repeated.
    EXPECT_EQ(distinct.size(), 77u);
    EXPECT_EQ(kKindOrderCount, 77);
}

TEST(KindOrderTest, KindsOutsideTheTableShareTheOrderOfPdv) {
    // A known family is not enough, as "tre[" and "bea[" show, and "SCOR" shows that case counts.
    for (const char* kind : {"temk", "vis~", "tre[", "bea[", "\0\0\0\0", "\xFF\xFF\xFF\xFF", "SCOR"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(ObjectKindOrder(Kind(kind)), 77);
    }
}

TEST(KindOrderTest, NoKindHasOrders38To41) {
    // Every code made of the table's letters: none answers an order in the gap.
    for (const char* family : {"acc", "al8", "tri", "cre", "dyn"}) {
        for (char end : {'~', '-', '[', ']'}) {
            const char code[5] = {family[0], family[1], family[2], end, 0};
            const int order = ObjectKindOrder(MakeKind(code));
            // The neighbours of the gap are real orders, 37 for "acc]" and 42 for "al8~", so both
            // bounds exclude them.
            EXPECT_TRUE(order < 38 || order > 41) << code;
        }
    }
}

}  // namespace
}  // namespace corv
