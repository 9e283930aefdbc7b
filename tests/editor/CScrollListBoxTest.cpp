// The column list's rules: cut texts, the colour of a cell, rows replaced in place, the cells a row paints and
// the scroll codes it relays to its dialog.

#include <gtest/gtest.h>

#include "editor/CScrollListBox.h"

namespace corv::test {
namespace {

// Six pixels for every character.
const CDialogUnits kUnits(6, 16);

// Texts are measured at six pixels a character, after the margin is taken off the cell's width.
// When a text does not fit, the three dots claim 18 pixels and whole characters fill the rest: in
// 40 pixels, 22 remain, enough for "abc". A width used up exactly still fits, as "abc" does in 18.
TEST(CScrollListBoxTest, TextsTooWideForTheirCellEndWithAnEllipsis) {
    struct TCase {
        const char* name;
        CRect cell;
        int margin;
        const char* text;
        const char* shown;
    };
    // The last case counts characters, not bytes: six characters need 36 pixels and have 30, the
    // dots leave 12, so two characters of two bytes each stay.
    const TCase cases[] = {
        {"a text that fits is unchanged", {0, 0, 18, 16}, 0, "abc", "abc"},
        {"an empty rectangle draws nothing", {10, 0, 10, 16}, 0, "abc", ""},
        {"no room for a character and the dots", {0, 0, 20, 16}, 0, "abcdefgh", "..."},
        {"as many characters as fit before the dots", {0, 0, 40, 16}, 0, "abcdefgh", "abc..."},
        {"the margin is taken from the cell", {0, 0, 46, 16}, 6, "abcdefgh", "abc..."},
        {"a reversed rectangle is normalised", {40, 16, 0, 0}, 0, "abcdefgh", "abc..."},
        {"the margin can leave no room at all", {0, 0, 6, 16}, 6, "abc", ""},
        {"a character of several bytes stays whole",
         {0, 0, 30, 16},
         0,
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xx",
         "\xC3\xA9\xC3\xA9..."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScrollListBox list(kUnits);
        list.SetLeftMargin(c.margin);
        EXPECT_EQ(list.FitCellText(c.cell, c.text), c.shown);
    }
}

// Without kRowEnables a disabled row or a disabled column is enough to grey a cell; with it, both
// must be disabled. A highlighted cell takes highlightText unless kKeepCellColors is set or
// kRowColor brings in a colour other than the column's own.
TEST(CScrollListBoxTest, TheColourOfACell) {
    const ColorRef red = MakeRgb(200, 0, 0);
    // The expected colours come from a default TListColors, so they match only while a new list
    // starts with the same defaults.
    TListColors colors;
    struct TCase {
        const char* name;
        std::uint16_t style;
        bool rowEnabled;
        bool columnEnabled;
        bool highlighted;
        bool listEnabled;
        ColorRef rowColor;
        ColorRef expected;
    };
    const TCase cases[] = {
        {"plain: the column's colour", 0, true, true, false, true, red, colors.windowText},
        {"row colour counts", CScrollListBox::kRowColor, true, true, false, true, red, red},
        {"highlighted: highlight text", 0, true, true, true, true, red, colors.highlightText},
        {"highlighted keeps a row colour that differs", CScrollListBox::kRowColor, true, true, true, true, red, red},
        {"highlighted with a row colour equal to the column's", CScrollListBox::kRowColor, true, true, true, true,
         colors.windowText, colors.highlightText},
        {"keep cell colours when highlighted", CScrollListBox::kKeepCellColors, true, true, true, true, red,
         colors.windowText},
        {"disabled row alone greys", 0, false, true, false, true, red, colors.grayText},
        {"disabled column alone greys", 0, true, false, false, true, red, colors.grayText},
        {"row enables: a disabled column in an enabled row is not grey", CScrollListBox::kRowEnables, true, false,
         false, true, red, colors.windowText},
        {"row enables: a disabled row in an enabled column is not grey", CScrollListBox::kRowEnables, false, true,
         false, true, red, colors.windowText},
        {"row enables: both disabled greys", CScrollListBox::kRowEnables, false, false, false, true, red,
         colors.grayText},
        {"a disabled list greys everything", CScrollListBox::kRowColor, true, true, false, false, red, colors.grayText},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScrollListBox list(kUnits);
        // One stop makes two columns. Without it there would be no column 1 to disable, and
        // SetColumnEnabled would answer -1.
        const int stops[] = {20};
        list.SetTabStops(stops);
        list.SetListStyle(c.style | CScrollListBox::kNoRepaint);
        list.SetColumnEnabled(1, c.columnEnabled ? 1 : 0);
        list.EnableWindow(c.listEnabled);
        // The row's colour and enabled state arrive in a record, so the list needs no rows here.
        EXPECT_EQ(list.GetCellTextColor(TListRowRecord{c.rowColor, c.rowEnabled ? 1 : 0}, 1, c.highlighted),
                  c.expected);
    }
}

TEST(CScrollListBoxTest, ARowPaintsItsCellsBetweenTheStops) {
    CScrollListBox list(kUnits);
    list.SetWidth(200);
    // A horizontal dialog unit is a quarter of the character width: 20 * 6 / 4 = 30. Two stops
    // make three columns, the last one running to the list's width.
    const int stops[] = {20, 60};  // 30 and 90 pixels
    list.SetTabStops(stops);
    EXPECT_EQ(list.SetLeftMargin(6), 0);
    EXPECT_EQ(list.SetLeftMargin(-1), -1);
    EXPECT_EQ(list.GetLeftMargin(), 6);
    EXPECT_EQ(list.SetListStyle(0x15), CScrollListBox::ERepaint::All);
    // Going from 0x15 to 0x04 clears the bits 0x11, and only the selected row needs repainting.
    // The next call sets them again, but kNoRepaint turns the answer into None; that flag is not
    // stored, so the style reads back as 0x15.
    EXPECT_EQ(list.SetListStyle(0x04), CScrollListBox::ERepaint::SelectedRow);
    EXPECT_EQ(list.SetListStyle(0x15 | CScrollListBox::kNoRepaint), CScrollListBox::ERepaint::None);
    EXPECT_EQ(list.GetListStyle(), 0x15);
    list.SetBackgroundColorIndex(15);
    list.AddString("1.\tVioloncello\tVc.");
    list.AddString("2.\tViola");
    // A disabled row can still be selected. Enabling it further down brings the highlight back
    // without another SetCurSel.
    list.SetRowEnabled(1, 0);
    list.SetCurSel(1);

    const TListRowPaint first = list.DrawItem(0);
    ASSERT_TRUE(first.drawn);
    EXPECT_FALSE(first.highlighted);
    EXPECT_EQ(first.background, list.GetColors().buttonFace);
    ASSERT_EQ(first.cells.size(), 3U);
    EXPECT_EQ(first.cells[0].rect, (CRect{0, 0, 30, 16}));
    EXPECT_EQ(first.cells[1].rect, (CRect{30, 0, 90, 16}));
    EXPECT_EQ(first.cells[2].rect, (CRect{90, 0, 200, 16}));
    EXPECT_EQ(first.cells[0].text, "1.");
    // Eleven characters need 66 pixels and have 54; the dots take 18 and the remaining 36 hold six
    // characters.
    EXPECT_EQ(first.cells[1].text, "Violon...");  // 60 pixels less the margin of 6
    EXPECT_EQ(first.cells[2].text, "Vc.");
    // A strip is the margin's six pixels at the right end of a cell; the last cell has none.
    EXPECT_EQ(first.marginStrips, (std::vector<CRect>{{24, 0, 30, 16}, {84, 0, 90, 16}}));

    // The selected row is disabled and style 0x04 keeps it unhighlighted; a missing column is empty.
    const TListRowPaint second = list.DrawItem(1);
    EXPECT_FALSE(second.highlighted);
    EXPECT_EQ(second.cells[2].text, "");
    EXPECT_EQ(second.cells[1].textColor, list.GetColors().grayText);
    EXPECT_FALSE(list.DrawItem(2).drawn);
    list.SetRowEnabled(1, 1);
    EXPECT_TRUE(list.DrawItem(1).highlighted);
    EXPECT_EQ(list.DrawItem(1).background, list.GetColors().highlight);
}

TEST(CScrollListBoxTest, ReplacingARowKeepsItsColourSelectionAndPlace) {
    for (int visible : {2, 10}) {
        SCOPED_TRACE(visible == 2 ? "the list scrolls" : "all rows shown");
        CScrollListBox list(kUnits);
        list.SetVisibleRows(visible);
        for (const char* text : {"a", "b", "c", "d"})
            list.AddString(text);
        list.SetRowColor(2, MakeRgb(0, 0, 255));
        list.SetRowEnabled(2, 0);
        // The selection lies below the replaced row, so removing and reinserting that row without
        // restoring the selection would show up as a changed index.
        list.SetCurSel(3);
        list.SetTopIndex(1);
        EXPECT_EQ(list.ReplaceRowText(2, "C"), 2);
        EXPECT_EQ(list.GetCount(), 4);
        EXPECT_EQ(list.GetText(2), "C");
        EXPECT_EQ(list.GetText(3), "d");
        EXPECT_EQ(list.GetRowColor(2), MakeRgb(0, 0, 255));
        // Unlike the colour, the disabled state set above is not carried over: the replaced row is
        // enabled again.
        EXPECT_EQ(list.IsRowEnabled(2), 1);
        EXPECT_EQ(list.GetCurSel(), 3);
        EXPECT_EQ(list.GetTopIndex(), 1);
        // With four rows, 4 and -1 both lie outside the valid range. The list has no tab stops
        // either, so column 1 does not exist and is refused below.
        EXPECT_EQ(list.ReplaceRowText(4, "x"), -1);
        EXPECT_EQ(list.ReplaceRowText(-1, "x"), -1);
        EXPECT_EQ(list.IsRowEnabled(4), -1);
        EXPECT_EQ(list.SetColumnEnabled(1, 0), -1);
    }
}

TEST(CScrollListBoxTest, KeysRelayTheirScrollCodes) {
    struct TCase {
        int key;
        int code;
    };
    // A key without a scroll code of its own, here 'A', yields kLineUp and no error value, so the
    // result alone cannot tell it from the Up key.
    const TCase cases[] = {
        {CScrollListBox::kKeyUp, CScrollListBox::kLineUp},
        {CScrollListBox::kKeyDown, CScrollListBox::kLineDown},
        {CScrollListBox::kKeyPageUp, CScrollListBox::kPageUp},
        {CScrollListBox::kKeyPageDown, CScrollListBox::kPageDown},
        {CScrollListBox::kKeyHome, CScrollListBox::kTop},
        {CScrollListBox::kKeyEnd, CScrollListBox::kBottom},
        {'A', CScrollListBox::kLineUp},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CScrollListBox::ScrollCodeForKey(c.key), c.code) << c.key;
}

}  // namespace
}  // namespace corv::test
