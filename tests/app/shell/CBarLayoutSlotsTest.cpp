/*
 * Checks that tool box layouts are kept per kind of document, with one byte standing for the whole
 * layout. The fake's default for a kind is 100 plus its number, so 101 means the default of kind 1
 * was shown, while a value such as 11 can only be a user's layout captured earlier and put back.
 * Tests write to the byte between calls to Apply to play the user.
 */
#include "app/shell/CBarLayoutSlots.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// Tool boxes as one byte the user can change; records what the slots did to them.
class CFakeBars : public CBarLayoutSlots::ILayoutHost {
public:
    std::vector<std::uint8_t> CaptureLayout() override { return {state}; }
    void RestoreLayout(const std::vector<std::uint8_t>& layout) override {
        state = layout.at(0);
        ++restores;
    }
    void ShowBarsForKind(int kind) override { state = static_cast<std::uint8_t>(100 + kind); }
    std::uint8_t state = 0;
    int restores = 0;
};

TEST(CBarLayoutSlotsTest, EachKindGetsBackTheLayoutTheUserLeft) {
    CFakeBars bars;
    CBarLayoutSlots slots(bars);
    slots.Apply(0, false);
    slots.Apply(1, false);
    EXPECT_EQ(bars.state, 101);
    bars.state = 11;  // the user moves the score tool boxes
    slots.Apply(2, false);
    EXPECT_EQ(bars.state, 102);
    bars.state = 22;
    slots.Apply(1, false);
    EXPECT_EQ(bars.state, 11);
    slots.Apply(2, false);
    EXPECT_EQ(bars.state, 22);
    slots.LastDocumentClosed();
    EXPECT_EQ(slots.CurrentKind(), 0);
    EXPECT_EQ(bars.state, 100);
}

TEST(CBarLayoutSlotsTest, PrintPreviewIgnoresUnforcedScoreKinds) {
    CFakeBars bars;
    CBarLayoutSlots slots(bars);
    // From kind 4 an unforced 1 or 5 is ignored, while 2 is accepted; the same 1 gets through once
    // forced.
    slots.Apply(1, false);
    slots.Apply(4, false);
    slots.Apply(1, false);
    EXPECT_EQ(slots.CurrentKind(), 4);
    slots.Apply(5, false);
    EXPECT_EQ(slots.CurrentKind(), 4);
    slots.Apply(2, false);
    EXPECT_EQ(slots.CurrentKind(), 2);
    slots.Apply(4, false);
    slots.Apply(1, true);
    EXPECT_EQ(slots.CurrentKind(), 1);
    slots.Apply(9, false);  // only captures
    EXPECT_EQ(slots.CurrentKind(), 1);
}

TEST(CBarLayoutSlotsTest, ResetForgetsTheSlots) {
    CFakeBars bars;
    CBarLayoutSlots slots(bars);
    slots.Apply(1, false);
    bars.state = 55;
    slots.Apply(2, false);
    slots.Reset();
    EXPECT_EQ(slots.CurrentKind(), 2);
    // The 102 is the default of kind 2, shown again.
    EXPECT_EQ(bars.state, 102);
    EXPECT_FALSE(slots.IsSaved(1));
}

}  // namespace
}  // namespace corv
