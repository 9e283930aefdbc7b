#include "base/KindOrder.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(KindOrderTest, OrdersTheSortReliesOn) {
    const struct {
        const char* kind;
        int order;
    } cases[] = {
        {"scor", 0}, {"part", 1},  {"staf", 2},  {"syst", 3},  {"meas", 5},  {"stem", 7},
        {"tstm", 7}, {"note", 9},  {"tnot", 9},  {"acc]", 37}, {"al8~", 42}, {"tre-", 74},
        {"tre~", 75}, {"pchg", 76}, {"pdv~", 77}, {"lpv~", 78}, {"temk", 77}, {"vis~", 77},
    };
    for (const auto& c : cases) {
        char code[5] = {c.kind[0], c.kind[1], c.kind[2], c.kind[3], 0};
        EXPECT_EQ(ObjectKindOrder(MakeKind(code)), c.order) << c.kind;
    }
}

TEST(KindOrderTest, NoKindHasOrders38To41) {
    // Every code made of the table's letters: none answers an order in the gap.
    for (const char* family : {"acc", "al8", "tri", "cre", "dyn"}) {
        for (char end : {'~', '-', '[', ']'}) {
            const char code[5] = {family[0], family[1], family[2], end, 0};
            const int order = ObjectKindOrder(MakeKind(code));
            EXPECT_TRUE(order < 38 || order > 41) << code;
        }
    }
}

}  // namespace
}  // namespace corv
