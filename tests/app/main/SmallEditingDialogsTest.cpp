/*
 * Runs small score dialogs as real widgets and checks both what their controls show and what they
 * hand back. The tests share one path: fill a plain value or values object, build the dialog on
 * it, call OnInitDialog() so that the controls take up those values, work the controls, then
 * accept() and read the same object again. The object must therefore outlive its dialog. Nothing
 * is shared between the tests through a fixture; the image association test alone touches the
 * disk, in a temporary folder of its own.
 */
#include "app/main/CAssociateDlg.h"
#include "app/main/SmallEditingDialogs.h"

#include "app/ui/CPreviewWnd.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace corv {
namespace {

namespace fs = std::filesystem;

TEST(SmallEditingDialogsTest, GoToOpensOnThePageKindAndClampsTheTypedNumber) {
    // The kind is requested on the class, before any values object exists, so the object made next
    // starts out on Page.
    CGotoValues::RequestKind(CGotoValues::kPage);
    CGotoValues values;
    // The three numbers are lowest, highest and current: {1, 12, 4} gives the label "1 ... 12" and
    // the edit 4. Parts get no range here, and their radio is expected to be hidden.
    values.Range(CGotoValues::kPage) = {1, 12, 4};
    values.Range(CGotoValues::kMeasure) = {1, 50, 9};
    values.newViewOffered = false;
    CGotoDlg dialog(values);
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.KindRadio(CGotoValues::kPage)->isChecked());
    EXPECT_TRUE(dialog.KindRadio(CGotoValues::kPart)->isHidden());
    EXPECT_FALSE(dialog.NewViewBox()->isEnabled());
    EXPECT_EQ(dialog.RangeLabel()->text(), QStringLiteral("1 ... 12"));
    EXPECT_EQ(dialog.NumberEdit()->value(), 4);

    // Page 7 typed, then Measure: the measure's own number shows; back on Page the 7 is kept.
    dialog.NumberEdit()->setValue(7);
    dialog.KindRadio(CGotoValues::kMeasure)->click();
    EXPECT_EQ(dialog.RangeLabel()->text(), QStringLiteral("1 ... 50"));
    EXPECT_EQ(dialog.NumberEdit()->value(), 9);
    dialog.KindRadio(CGotoValues::kPage)->click();
    EXPECT_EQ(dialog.NumberEdit()->value(), 7);

    // 0 lies below the range 1 to 12, so the number handed back is 1.
    dialog.NumberEdit()->setValue(0);
    dialog.NewViewBox()->setChecked(true);  // disabled: never asked for
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(values.Kind(), CGotoValues::kPage);
    EXPECT_EQ(values.Number(), 1);
    EXPECT_FALSE(values.newView);
}

TEST(SmallEditingDialogsTest, HeaderTicksABoxAtTheFirstCharacterTypedAndAgainAfterClearing) {
    CFirstPageValues values;
    CFirstPageDlg dialog(values);
    dialog.OnInitDialog();
    QLineEdit* title = dialog.Edit(CFirstPageValues::kTitle);
    QCheckBox* showTitle = dialog.ShowBox(CFirstPageValues::kTitle);
    EXPECT_FALSE(showTitle->isChecked());
    EXPECT_TRUE(dialog.ShowBox(CFirstPageValues::kPartName)->isChecked());
    QTest::keyClicks(title, QStringLiteral("S"));
    EXPECT_TRUE(showTitle->isChecked());
    // Unticked by hand while "S" stays in the edit, so the next keys extend a text that isn't
    // empty and must respect the user's choice.
    showTitle->setChecked(false);
    QTest::keyClicks(title, QStringLiteral("ong"));
    EXPECT_FALSE(showTitle->isChecked()) << "only the first character ticks";
    // Select all and Backspace leave the edit empty, which makes "N" a first character again.
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Backspace);
    QTest::keyClicks(title, QStringLiteral("N"));
    EXPECT_TRUE(showTitle->isChecked()) << "retyped after clearing";
    QTest::keyClicks(dialog.Edit(CFirstPageValues::kComposer), QStringLiteral("Bach"));
    dialog.accept();
    EXPECT_EQ(values.texts[CFirstPageValues::kTitle], "N");
    EXPECT_EQ(values.texts[CFirstPageValues::kComposer], "Bach");
    // The title was ticked by "N", the composer by the "B" of "Bach", and the part name was ticked
    // from the start.
    EXPECT_EQ(values.shown, (std::array<int, 3>{1, 1, 1}));
}

TEST(SmallEditingDialogsTest, RepeatBoxesShowAndSetTheEndingBits) {
    // Ending n is bit n - 1: 0x81 has bits 0 and 7 set, so boxes 1 and 8 open ticked.
    std::uint32_t endings = 0x81;
    CAltEndRepDlg dialog(endings);
    dialog.OnInitDialog();
    for (int ending = 1; ending <= kEndingCount; ++ending)
        EXPECT_EQ(dialog.EndingBox(ending)->isChecked(), ending == 1 || ending == 8) << ending;
    dialog.EndingBox(8)->setChecked(false);
    dialog.EndingBox(3)->setChecked(true);
    dialog.accept();
    // Clearing ending 8 takes 0x80 away and leaves 0x01; ticking ending 3 adds 0x04, which makes
    // 0x05.
    EXPECT_EQ(endings, 0x5u);
}

TEST(SmallEditingDialogsTest, AddEmptyPagesSpinsHoldTheirRanges) {
    TAddEmptyPagesValues values;
    values.linesPerPage = 5;
    values.barsPerLine = 4;
    CAddEmptyPagesDlg dialog(values);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.LinesSpin()->minimum(), 1);
    EXPECT_EQ(dialog.LinesSpin()->maximum(), 100);
    EXPECT_EQ(dialog.BarsSpin()->minimum(), 1);
    EXPECT_EQ(dialog.BarsSpin()->maximum(), 10);
    EXPECT_EQ(dialog.LinesSpin()->value(), 5);
    dialog.BarsSpin()->setValue(11);  // the spin stops at its top
    dialog.accept();
    EXPECT_EQ(values.barsPerLine, 10);
    EXPECT_EQ(values.linesPerPage, 5);
}

TEST(SmallEditingDialogsTest, FormatScoreControlsFollowTheirBoxes) {
    CFormatScoreValues values;
    values.unit = "cm";
    values.overStaff = 1.25;
    values.optimalScale = 86;
    CFormatScoreDlg dialog(values);
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.OverStaffEdit()->isEnabled());
    EXPECT_FALSE(dialog.ScaleEdit()->isEnabled());
    // A disabled edit still shows its stored value, so ticking the box starts from 1.25.
    EXPECT_DOUBLE_EQ(dialog.OverStaffEdit()->value(), 1.25);
    dialog.SpacingBox()->click();
    EXPECT_TRUE(dialog.OverStaffEdit()->isEnabled());
    // This box is found by its caption. If the caption changes, nothing is clicked and the check
    // on the scale edit below fails.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Scale entire score"))
            box->click();
    EXPECT_TRUE(dialog.ScaleEdit()->isEnabled());
    // The button puts optimalScale, the 86 set above, into the scale edit.
    dialog.FindOptimalButton()->click();
    EXPECT_EQ(dialog.ScaleEdit()->value(), 86);
    dialog.accept();
    EXPECT_EQ(values.setupSpacing, 1);
    EXPECT_EQ(values.scaleScore, 1);
    EXPECT_EQ(values.scale, 86);
}

TEST(SmallEditingDialogsTest, UnifyScoreOpensWithKeysOnlyAndClearingThemDisablesTheirRadios) {
    CUnifyScoreValues values;
    CUnifyScoreDlg dialog(values);
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.Box(0)->isChecked());
    for (int box = 1; box < 5; ++box)
        EXPECT_FALSE(dialog.Box(box)->isChecked()) << box;
    EXPECT_TRUE(dialog.KeyBasisRadio(1)->isChecked());
    EXPECT_TRUE(dialog.KeyBasisRadio(1)->isEnabled());
    EXPECT_FALSE(dialog.ParseBox()->isEnabled());
    EXPECT_FALSE(dialog.SpacingBasisRadio(0)->isEnabled());
    EXPECT_FALSE(dialog.SpacingBasisRadio(1)->isEnabled());

    // Clearing the key box only disables its two radios; the choice between them survives and
    // comes back as keyBasis 1.
    dialog.KeySignaturesBox()->click();
    EXPECT_FALSE(dialog.KeyBasisRadio(0)->isEnabled());
    EXPECT_FALSE(dialog.KeyBasisRadio(1)->isEnabled());
    EXPECT_TRUE(dialog.KeyBasisRadio(1)->isChecked()) << "the value stays";
    dialog.Box(3)->click();  // spacing
    EXPECT_TRUE(dialog.SpacingBasisRadio(1)->isEnabled());
    dialog.Box(4)->click();  // do not launch: stored at once
    // Must be read before accept(), since that is what shows the click itself wrote the value.
    EXPECT_EQ(values.doNotLaunchAfterRecognition, 1);
    dialog.accept();
    EXPECT_EQ(values.keySignatures, 0);
    EXPECT_EQ(values.keyBasis, 1);
    EXPECT_EQ(values.spacing, 1);
}

TEST(SmallEditingDialogsTest, AssociateListsTheImagePagesAndMovesDownThePages) {
    test::CTempFolder folder;
    const fs::path scan = folder / "scan.tif";
    std::vector<std::unique_ptr<RasterImage>> pages;
    // These are bare pointers to images owned by the other vector, which has to live until the
    // file is saved.
    std::vector<const RasterImage*> images;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(NewBilevelImage(8, 16));
        images.push_back(pages.back().get());
    }
    ASSERT_EQ(SaveImageArray(scan, images, kSaveTiffGroup4), RasterStatus::kRasterOk);
    // Four score pages against three image pages, so the two lists differ in length and can't be
    // confused.
    CImgList records;
    for (int page = 0; page < 4; ++page)
        records.AddTail({}, 0, 0, 0, page);
    CAssociateList list(records, 1, folder / "pdf");
    int preview = 1;
    // The function takes the place of a file chooser and returns the scan just written.
    CAssociateDlg dialog(
        list, [&] { return std::vector<std::string>{scan.string()}; }, preview);
    dialog.OnInitDialog();
    // A row is the page name, a tab, then the linked image; a row ending in the tab has no image.
    EXPECT_EQ(dialog.PageRows(), (std::vector<std::string>{"page 1\t", "page 2\t", "page 3\t", "page 4\t"}));
    EXPECT_EQ(dialog.SelectedPageRow(), 0);
    dialog.OnLoadImage();
    EXPECT_EQ(dialog.ImageRows(), (std::vector<std::string>{"scan.tif, p. 1", "scan.tif, p. 2", "scan.tif, p. 3"}));
    EXPECT_EQ(dialog.Preview()->Page(), 1) << "the selected image page shows";

    // Links the first image to the second page. The image leaves the image list, and the selection
    // steps from row 1 to row 2, ready for the next link.
    dialog.SelectImageRow(0);
    dialog.SelectPageRow(1);
    dialog.OnAssociate();
    EXPECT_EQ(dialog.SelectedPageRow(), 2);
    EXPECT_EQ(dialog.PageRows()[1], "page 2\tscan.tif, p. 1");
    EXPECT_EQ(dialog.ImageRows(), (std::vector<std::string>{"scan.tif, p. 2", "scan.tif, p. 3"}));

    // Row 2 is selected now and has no image, yet the link on row 1 must go too.
    dialog.OnDisassociate();
    for (const std::string& row : dialog.PageRows())
        EXPECT_EQ(row.back(), '\t') << row;
    dialog.PreviewBox()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(preview, 0);
    // Three images were loaded, but with no page linked the accepted list keeps none of them.
    EXPECT_TRUE(list.Images().empty());
}

}  // namespace
}  // namespace corv
