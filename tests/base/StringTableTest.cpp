/*
 * Checks that the string table is sorted with unique ids and that ids without a text give an empty
 * string.
 */
#include "base/StringTable.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(StringTableTest, LooksUpTextsById) {
    EXPECT_TRUE(StringTableIsSorted()) << "Strings.def must list ids in ascending order, each once";
    EXPECT_EQ(GetString(kStrIncorrectFileVersion), "Incorrect file version");
    EXPECT_FALSE(GetString(kStrFileDamaged).empty());
    EXPECT_EQ(GetString(-1), "");
    EXPECT_EQ(GetString(34), "");
}

}  // namespace
}  // namespace corv
