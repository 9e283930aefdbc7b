/*
 * Checks the task window's two parts that work without a display: tracking which button the
 * pointer is over, and looking up a button's command and description. The tracker keeps one button
 * number, with 0 for none, and tells whether a notice changed it. The lookup gives a null task and
 * an empty description for numbers that have no task.
 */
#include "app/shell/TaskWindow.h"

#include "app/shell/CommandIds.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(TaskWindowTest, TheDescriptionFollowsTheButtonThePointerIsOver) {
    // One tracker runs through all the steps, so each row starts from the button the row above
    // left and the rows cannot be reordered.
    CTaskHover hover;
    const struct {
        int notice;
        int button;
        bool changed;
        int hovered;
    } steps[] = {
        {CTaskHover::kEntered, 101, true, 101},
        {CTaskHover::kEntered, 101, false, 101},  // the same button again
        {CTaskHover::kLeft, 101, true, 0},
        {CTaskHover::kEntered, 101, true, 101},  // entering again shows it again
        {CTaskHover::kEntered, 103, true, 103},  // the next button's enter came before the leave
        {CTaskHover::kLeft, 101, false, 103},    // a stale leave changes nothing
        {CTaskHover::kLeft, 103, true, 0},
        {CTaskHover::kLeft, 103, false, 0},
        {7, 104, false, 0},  // no such notice
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.notice << " " << step.button);
        EXPECT_EQ(hover.OnButtonHover(step.notice, step.button), step.changed);
        EXPECT_EQ(hover.Hovered(), step.hovered);
    }
}

TEST(TaskWindowTest, EachTaskPostsItsCommandAndTheEmptySlotNone) {
    const struct {
        int button;
        int command;
        const char* description;
    } tasks[] = {
        {100, kCmdOpenLastFile, "Open Recent Score\n/music/song.diz"},
        {101, kCmdOpenFile, "Browse for Score"},
        {102, kCmdScan, "Scan Score"},
        {103, kCmdRecognize, "Image Recognition"},
        {104, kCmdFileNew, "New Score"},
        {105, kCmdOpenMidi, "MIDI to Score"},
        {107, kCmdOpenImage, "Image Editor"},
    };
    for (const auto& task : tasks) {
        // Stops the test on a missing task, since the next line reads through the pointer.
        ASSERT_NE(FindTask(task.button), nullptr) << task.button;
        EXPECT_EQ(FindTask(task.button)->command, task.command);
        // The path is passed for each button, but only the recent score's description shows it, on
        // a second line.
        EXPECT_EQ(TaskDescription(task.button, "/music/song.diz"), task.description);
    }
    for (int none : {0, 99, kEmptyTaskSlot, 108}) {
        EXPECT_EQ(FindTask(none), nullptr) << none;
        EXPECT_EQ(TaskDescription(none, "/music/song.diz"), "") << none;
    }
}

}  // namespace
}  // namespace corv
