#pragma once
// The byte check of one structure edit on the score of ScoreUndoFixture: the edit runs in its own transaction
// (nested groups of the edit count once), then undo must give back the saved bytes of before and redo those
// of after, with a sound grid each time. The score is left as after the edit.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {

template <typename TEdit>
void CheckEditUndoRedo(TScoreUndoFixture& f, std::int32_t undoName, TEdit edit) {
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    const int edits = f.History().GetEditCount();
    f.Recorder().Begin(undoName);
    ASSERT_TRUE(edit());
    ASSERT_TRUE(f.Recorder().End());
    ASSERT_EQ(f.History().GetEditCount(), edits + 1);
    EXPECT_EQ(CheckScoreGrid(*f.part), std::vector<std::string>{});
    const std::vector<std::uint8_t> after = SnapshotScore(f.Score());
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    EXPECT_EQ(CheckScoreGrid(*f.part), std::vector<std::string>{});
    ASSERT_TRUE(f.History().Redo());
    EXPECT_EQ(SnapshotScore(f.Score()), after);
    EXPECT_EQ(CheckScoreGrid(*f.part), std::vector<std::string>{});
}

}  // namespace corv::test
