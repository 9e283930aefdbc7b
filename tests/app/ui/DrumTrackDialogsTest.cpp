// The automatic drum track dialogs as the user drives them: the style list and part combo of the Automatic Drum
// Track dialog, Insert with and without a chosen style, the range controls of a list of silence; the Generate
// dialog's bar ranges and its refusals (no name, a name that would leave the style folder, bars without
// percussion), each keeping the dialog open and writing nothing.

#include "app/ui/CDrumTrackCreateDialog.h"
#include "app/ui/CSelectAutoDrumPtrn.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>

#include <fstream>
#include <string>
#include <vector>

#include "doctables/CDrumData.h"
#include "doctables/CDrumTrackList.h"
#include "midi/MidiTestModel.h"
#include "platform/CDataFolders.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

void WriteStyle(const CDataFolders& folders, const std::string& name, int beats) {
    CDrumData style;
    style.SetName(name);
    style.SetBeatsPerMeasure(beats);
    CDrumEvent hit;
    hit.key = 42;
    hit.velocity = 90;
    hit.length = 100;
    style.AddEvent(hit);
    ASSERT_TRUE(style.Save(folders));
}

TEST(DrumTrackDialogsTest, InsertPutsTheChosenStyleFromTheMeasureAndOnePartShowsNoPartCombo) {
    test::CTempFolder user;
    test::CTempFolder program;
    const CDataFolders folders(user.Path(), program.Path());
    WriteStyle(folders, "Shuffle", 4);
    WriteStyle(folders, "Waltzing", 3);
    CDrumTrackList list(&folders);
    list.Clear();

    CSelectAutoDrumPtrn dialog(list, {"Piano"}, 0, folders);
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_FALSE(dialog.PartCombo()->isVisible());
    EXPECT_FALSE(dialog.PartLabel()->isVisible());
    ASSERT_EQ(dialog.StyleList()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.StyleList()->topLevelItem(0)->text(0), QStringLiteral("Shuffle")) << "more beats first";
    EXPECT_EQ(dialog.StyleList()->topLevelItem(1)->text(2), QStringLiteral("3"));

    // Silence only: one row from measure 1, no name, no range to edit.
    ASSERT_EQ(dialog.RangeList()->count(), 1);
    EXPECT_EQ(dialog.RangeList()->item(0)->text(), QStringLiteral("  1 - ...\t"));
    EXPECT_FALSE(dialog.BeginSpin()->isEnabled());
    EXPECT_FALSE(dialog.EndSpin()->isEnabled());

    // Insert without a chosen style changes nothing.
    dialog.OnInsert();
    EXPECT_EQ(list.CountNamed(), 0);
    EXPECT_EQ(dialog.RangeList()->count(), 1);

    dialog.StyleList()->setCurrentItem(dialog.StyleList()->topLevelItem(1));
    dialog.FromMeasure()->setValue(3);
    dialog.OnInsert();
    ASSERT_EQ(list.CountNamed(), 1);
    const CDrumData* waltz = nullptr;
    for (const CDrumData& entry : list.Entries())
        if (entry.GetName() == "Waltzing")
            waltz = &entry;
    ASSERT_NE(waltz, nullptr);
    EXPECT_EQ(waltz->GetFirstMeasure(), 2);
    EXPECT_EQ(waltz->GetEvents().size(), 1u) << "the style's pattern came with it";
    EXPECT_EQ(dialog.RangeList()->count(), list.GetCount());

    // The named entry selected: Begin shows 3 and can go down to 1 (it is the first named entry).
    for (int row = 0; row < list.GetCount(); ++row)
        if (list.GetAt(row).GetName() == "Waltzing")
            dialog.RangeList()->setCurrentRow(row);
    ASSERT_TRUE(dialog.RangeControls().beginEnabled);
    EXPECT_EQ(dialog.BeginEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.RangeControls().beginLowest, 1);
    dialog.BeginSpin()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.BeginEdit()->text(), QStringLiteral("2"));

    // Two parts: the combo shows them, numbered and named.
    CSelectAutoDrumPtrn parts(list, {"Piano", ""}, 1, folders);
    parts.OnInitDialog();
    parts.show();
    EXPECT_TRUE(parts.PartCombo()->isVisible());
    EXPECT_EQ(parts.PartCombo()->currentText(), QStringLiteral("2"));
    parts.PartCombo()->setCurrentIndex(0);
    EXPECT_EQ(parts.ChosenPart(), 0);
}

TEST(DrumTrackDialogsTest, GenerateRefusesWhatItCannotWriteAndKeepsItsValues) {
    test::CTempFolder user;
    test::CTempFolder program;
    const CDataFolders folders(user.Path(), program.Path());
    test::CMidiTestModel model(4);
    std::vector<std::string> errors;
    TDrumTrackCreateServices services;
    services.showError = [&](const std::string& text) { errors.push_back(text); };
    services.askYesNo = [](const std::string&) { return true; };
    CDrumTrackCreateDialog dialog(model.Midi(), folders, services);
    dialog.SetLength(9);
    dialog.OnInitDialog();
    dialog.show();
    // The length was cut to the four bars; "All" is chosen.
    EXPECT_EQ(dialog.LengthSpin()->value(), 4);
    EXPECT_EQ(dialog.TrackCombo()->currentText(), QStringLiteral("All"));
    EXPECT_EQ(dialog.ChosenTrack(), nullptr);
    dialog.BeginningSpin()->setValue(3);
    EXPECT_EQ(dialog.LengthSpin()->value(), 2);
    EXPECT_EQ(dialog.LengthSpin()->maximum(), 2);

    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"", "Please enter name for new style."},
        {"../outside", "A style name cannot hold a path separator or \"..\". Please enter another name."},
        {"Quiet", "There aren't drum events in selected region. Please correct your selection."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        dialog.NameEdit()->setText(QString::fromUtf8(c.name));
        dialog.OnOK();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.NameEdit()->text(), QString::fromUtf8(c.name));
    }
    EXPECT_FALSE(fs::exists(user / CDrumData::kStyleFolder / "Quiet.cvd"));
    EXPECT_FALSE(fs::exists(user.Path().parent_path() / "outside.cvd"));
}

}  // namespace
}  // namespace corv
