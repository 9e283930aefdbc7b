// Our drop-down list and list box over the Qt widgets: the items keep their UTF-8 text and 32-bit value, -1
// stands for "no item", and the drop-down list tells of a user's pick but not of the program's own selection.

#include "app/ui/CComboBox.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "app/ui/CListBox.h"

namespace corv {
namespace {

// Records the picks it is told of.
class CPickRecorder : public CComboBox {
public:
    std::vector<int> picks;

protected:
    void OnSelChange(int index) override { picks.push_back(index); }
};

TEST(CComboBoxTest, OnlyTheUsersPickReportsASelectionChange) {
    CPickRecorder combo;
    std::vector<int> heard;
    combo.SetSelChangeHandler([&](int index) { heard.push_back(index); });
    EXPECT_EQ(combo.AddString("Größe", 0xFFFFFFFEu), 0);
    EXPECT_EQ(combo.AddString("♭ flat", 7), 1);
    EXPECT_EQ(combo.AddString("third", 9), 2);
    EXPECT_EQ(combo.GetLBText(0), "Größe") << "the text comes back as it went in";
    EXPECT_EQ(combo.GetItemData(0), 0xFFFFFFFEu) << "all 32 bits of the value";
    EXPECT_EQ(combo.FindItemData(9), 2);
    EXPECT_EQ(combo.FindItemData(5), CComboBox::kNone);
    EXPECT_EQ(combo.GetLBText(3), "");
    EXPECT_EQ(combo.GetItemData(-1), 0u);

    combo.SetCurSel(1);
    combo.SetCurSel(CComboBox::kNone);
    EXPECT_EQ(combo.GetCurSel(), CComboBox::kNone);
    combo.SetCurSel(7);
    EXPECT_EQ(combo.GetCurSel(), CComboBox::kNone) << "an index out of range selects nothing";
    EXPECT_TRUE(combo.picks.empty()) << "the program's own selection is no pick";

    combo.SetCurSel(0);
    combo.show();
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.picks, std::vector<int>{1});
    EXPECT_EQ(heard, std::vector<int>{1});
}

TEST(CListBoxTest, ItKeepsValuesAndSeveralSelections) {
    CListBox list;
    list.SetMultipleSelection(true);
    for (std::uint32_t value : {10u, 20u, 30u})
        list.AddString("track " + std::to_string(value), value);
    list.SetSel(0, true);
    list.SetSel(2, true);
    EXPECT_EQ(list.GetSelCount(), 2);
    EXPECT_TRUE(list.GetSel(2));
    EXPECT_FALSE(list.GetSel(1));
    EXPECT_FALSE(list.GetSel(5)) << "an index out of range is never selected";
    EXPECT_EQ(list.GetItemData(2), 30u);
    EXPECT_EQ(list.GetText(1), "track 20");
    list.SetCurSel(CListBox::kNone);
    EXPECT_EQ(list.GetCurSel(), CListBox::kNone);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
}  // namespace corv
