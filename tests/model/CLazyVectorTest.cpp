/*
 * Checks a list that gives its items for reading and a vector for changes through Edit(). Reading
 * must work before the first edit, and a list emptied by an edit, by Take() or by Clear() must
 * read the same as one that was never filled. Copies are checked for sharing nothing with their
 * source.
 */
#include "model/CLazyVector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace corv {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(CLazyVectorTest, EmptyListReadsAsEmptyUntilEdited) {
    CLazyVector<int> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    EXPECT_THAT(list.Items(), IsEmpty());
    EXPECT_EQ(list.begin(), list.end());

    list.Edit().push_back(3);
    list.Edit().push_back(5);
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], 5);
    EXPECT_THAT(list.Items(), ElementsAre(3, 5));

    // An edit that leaves no items reads as empty as well.
    list.Edit().clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
}

TEST(CLazyVectorTest, TakeAndClearLeaveTheListEmpty) {
    CLazyVector<std::string> list;
    // Taking from a list that was never edited is no error and gives an empty vector.
    EXPECT_THAT(list.Take(), IsEmpty());
    list.Edit() = {"a", "b"};
    EXPECT_THAT(list.Take(), ElementsAre("a", "b"));
    EXPECT_TRUE(list.empty());
    list.Edit().push_back("c");
    list.Clear();
    EXPECT_THAT(list.Items(), IsEmpty());
}

TEST(CLazyVectorTest, AnItemIsListedOnceAndErasedWhereverItStands) {
    CLazyVector<int> list;
    EXPECT_FALSE(list.Erase(4));
    EXPECT_TRUE(list.AddOnce(4));
    EXPECT_TRUE(list.AddOnce(7));
    EXPECT_FALSE(list.AddOnce(4));
    EXPECT_THAT(list.Items(), ElementsAre(4, 7));
    EXPECT_TRUE(list.Erase(4));
    EXPECT_FALSE(list.Erase(4));
    EXPECT_THAT(list.Items(), ElementsAre(7));
}

TEST(CLazyVectorTest, CopiesHoldTheirOwnItems) {
    CLazyVector<int> list;
    list.Edit() = {1, 2};
    CLazyVector<int> copy(list);
    copy.Edit().push_back(3);
    EXPECT_THAT(list.Items(), ElementsAre(1, 2));
    EXPECT_THAT(copy.Items(), ElementsAre(1, 2, 3));

    // Assigning a list that was never edited must drop the three items the copy already holds.
    CLazyVector<int> empty;
    copy = empty;
    EXPECT_TRUE(copy.empty());

    // The source of the move is not read again, so the test fixes nothing about the state it is
    // left in.
    CLazyVector<int> moved(std::move(list));
    EXPECT_THAT(moved.Items(), ElementsAre(1, 2));
}

}  // namespace
}  // namespace corv
