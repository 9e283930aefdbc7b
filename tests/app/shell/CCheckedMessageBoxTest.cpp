/*
 * Checks the message box with a check box through a scripted view that presses a given button
 * instead of showing a window. The low bits of the flags choose a button set, which decides the
 * visible buttons and the result of each. The view also copies the captions and the line count it
 * was given, so a test can compare what would have been shown.
 */
#include "app/shell/CCheckedMessageBox.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// Presses a scripted button (-1 is Escape) and ticks the check box when asked.
class CScriptedView : public ICheckedMessageBoxView {
public:
    // The check value is written only when tick is set; otherwise the caller's value stays as it
    // came in.
    int Exec(const CCheckedMessageBox& box, int& check) override {
        ++shown;
        captions = {box.ButtonCaption(0), box.ButtonCaption(1), box.ButtonCaption(2)};
        lines = box.MessageLineCount();
        if (tick)
            check = 1;
        return press;
    }
    int press = 0;
    bool tick = false;
    int shown = 0;
    int lines = 0;
    std::array<std::string, 3> captions;
};

TEST(CCheckedMessageBoxTest, ButtonSetsGiveTheirResults) {
    const struct {
        int set;
        std::array<int, 3> results;  // buttons 0, 1, 2 (-1 hidden)
        int escape;
    } cases[] = {
        {0, {1, -1, -1}, -1}, {1, {1, 2, -1}, 2}, {2, {3, 4, 5}, 4},
        {3, {6, 7, 2}, 7},    {4, {6, 7, -1}, 7}, {5, {4, 2, -1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // Hidden buttons are pressed too: they must give -1 and have an empty caption.
        for (int button = 0; button < 3; ++button) {
            CScriptedView view;
            view.press = button;
            CCheckedMessageBox box;
            const int result = box.Show(view, "Caption", "Text", "Check", c.set | kMbIconQuestion, 0);
            EXPECT_EQ(result, c.results[static_cast<std::size_t>(button)]) << "button " << button;
            EXPECT_EQ(view.captions[static_cast<std::size_t>(button)].empty(),
                      c.results[static_cast<std::size_t>(button)] == -1);
        }
        // Escape answers as button 1 would: 7 for set 3, and -1 for set 0, where that button is
        // hidden.
        CScriptedView escape;
        escape.press = -1;
        CCheckedMessageBox box;
        EXPECT_EQ(box.Show(escape, "", "", "", c.set, 0), c.escape);
    }
}

TEST(CCheckedMessageBoxTest, UnfilledBoxAnswersMinusOneWithoutShowing) {
    CScriptedView view;
    CCheckedMessageBox box;
    EXPECT_EQ(box.DoModal(view), -1);
    EXPECT_EQ(view.shown, 0);
}

// A carriage return and a line feed count as one break each, so the pair leaves an empty line
// between "one" and "two".
TEST(CCheckedMessageBoxTest, CarriageReturnLineFeedMakesThreeLines) {
    EXPECT_EQ(CCheckedMessageBox::CountLines("one\r\ntwo"), 3);
    EXPECT_EQ(CCheckedMessageBox::CountLines("one"), 1);
    EXPECT_EQ(CCheckedMessageBox::CountLines("a\nb\rc"), 3);
}

TEST(CCheckedMessageBoxTest, CustomButtonsPickTheSetAndTheCheckComesBack) {
    CScriptedView view;
    view.press = 1;
    view.tick = true;
    int check = 0;
    // Caption ids of the articulation question; no third button: Yes / No set.
    const int result = CheckedMessageBoxIds(view, 57344, 303, 30, 304, 305, 0, kMbIconQuestion | 4, &check, 2);
    EXPECT_EQ(result, kIdNo);
    EXPECT_EQ(check, 1);
    EXPECT_EQ(view.captions[0], "Remove Articulations\n(For notation programs)");
    EXPECT_EQ(view.captions[2], "");

    CCheckedMessageBox box;
    view.press = 0;
    EXPECT_EQ(box.ShowCustom(view, 0, 0, 0, "Only", "", "Third", 0), kIdOk) << "no second caption: one button";
    EXPECT_EQ(view.captions[2], "");
    // With all three captions filled the first button means Yes; with the second one empty it
    // means OK and the third caption is dropped.
    EXPECT_EQ(box.ShowCustom(view, 0, 0, 0, "A", "B", "C", 0), kIdYes);
    EXPECT_EQ(view.captions[2], "C");
}

}  // namespace
}  // namespace corv
