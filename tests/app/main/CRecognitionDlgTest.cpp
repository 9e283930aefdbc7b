/*
 * Runs the recognition dialog against a fake host and real TIFF files in a temporary folder. The
 * host supplies the settings and the answers to the file questions, and records the messages,
 * folders and recent files the dialog reports. Tests fill in the host's answers first, open the
 * dialog with OnInitDialog(), then click its buttons and compare the row labels, the settings and
 * the host's records. Where pages are handed over, they arrive in the CRecogList given to
 * SetResultList() before the dialog is opened.
 */
#include "app/main/CRecognitionDlg.h"

#include "app/ui/CPreviewWnd.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>

#include <fstream>

namespace corv {
namespace {

namespace fs = std::filesystem;

// Answers without any user interface. `files`, `savePath` and `saveFilter` are what the next
// question returns, so a test sets them before the click that asks; the other vectors and
// `offeredFilter` collect what the dialog passed in.
class CFakeHost : public IRecognitionDlgHost {
public:
    // The properties are declared first so that the tests and the dialog can set and read them by
    // their ids.
    CFakeHost() { DeclareAppProperties(settings, {}); }
    IPropertiesOwner& RecognitionSettings() override { return settings; }
    // Caption and text are joined as "caption: text", which lets a test check both with one string
    // comparison.
    void ShowMessage(const std::string& text, const std::string& caption, EMessageIcon) override {
        messages.push_back(caption + ": " + text);
    }
    std::vector<std::string> AskImageFiles(const std::string& folder) override {
        folders.push_back(folder);
        return files;
    }
    // `filterIndex` goes both ways: the dialog's proposal is noted before it is overwritten with
    // the fake's choice. An empty `savePath` returns no name.
    std::optional<std::string> AskPagesSaveName(int& filterIndex) override {
        offeredFilter = filterIndex;
        filterIndex = saveFilter;
        return savePath;
    }
    void AddToRecentFiles(const std::string& path) override { recent.push_back(path); }

    IPropertiesOwner settings;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> messages;
    std::vector<std::string> recent;
    std::optional<std::string> savePath;
    int saveFilter = 2;
    // Starts at 0 so that a later 2 can only have come from the dialog.
    int offeredFilter = 0;
};

class CRecognitionDlgTest : public testing::Test {
protected:
    // Writes a TIFF of `count` bilevel pages, each one pixel wider than the last (20, 21, ...).
    // `pages` owns the images and `images` only points to them; the pointers stay valid while the
    // vector grows because the images are on the heap.
    fs::path WritePages(const std::string& name, int count) {
        const fs::path path = m_folder / name;
        std::vector<std::unique_ptr<RasterImage>> pages;
        std::vector<const RasterImage*> images;
        for (int page = 0; page < count; ++page) {
            pages.push_back(NewBilevelImage(20 + page, 30));
            images.push_back(pages.back().get());
        }
        EXPECT_EQ(SaveImageArray(path, images, kSaveTiffGroup4), RasterStatus::kRasterOk);
        return path;
    }
    // Finds a control by its full label, including the "&" of its shortcut. If none matches, the
    // failure names the label that was looked for.
    template <typename Widget>
    Widget* Control(CRecognitionDlg& dialog, const QString& text) {
        for (Widget* widget : dialog.findChildren<Widget*>())
            if (widget->text() == text)
                return widget;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    QPushButton* Button(CRecognitionDlg& dialog, const char* text) {
        return Control<QPushButton>(dialog, QString::fromUtf8(text));
    }
    QCheckBox* Box(CRecognitionDlg& dialog, const char* text) {
        return Control<QCheckBox>(dialog, QString::fromUtf8(text));
    }

    test::CTempFolder m_folder;
    CFakeHost m_host;
};

// Some options open at fixed values whatever was stored, others open as stored. The join setting
// of 3, Hymnal Fonts and Heavy beams are overridden, while Bowings and the 5 strings are kept.
TEST_F(CRecognitionDlgTest, OpensWithTheFixedOptionsAndStoresThemOnCancelToo) {
    m_host.settings.SetSettingInt(kSettingJoinOffsetVoices, 3);
    m_host.settings.SetSettingBool(kSettingHymnalFonts, true);
    m_host.settings.SetSettingBool(kSettingHeavyBeams, true);
    m_host.settings.SetSettingBool(kSettingBowings, true);
    m_host.settings.SetSettingInt(kSettingFretboardStrings, 5);
    CRecognitionDlg dialog(m_host);
    CRecogList result;
    dialog.SetResultList(&result);
    dialog.OnInitDialog();

    EXPECT_EQ(dialog.Tabs()->tabText(dialog.Tabs()->currentIndex()), QStringLiteral("Options"));
    // The combos are told apart only by their place in this list: [0] joins offset voices, [1] is
    // part linking and [2] the number of fretboard strings.
    const auto combos = dialog.findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 3);
    EXPECT_EQ(combos[0]->currentText(), QStringLiteral("Within 1/8 of a notehead"));
    EXPECT_EQ(combos[2]->currentText(), QStringLiteral("5"));
    EXPECT_FALSE(Box(dialog, "&Hymnal Fonts")->isChecked());
    EXPECT_FALSE(Box(dialog, "Heavy &beams")->isChecked());
    EXPECT_TRUE(Box(dialog, "&Bowings")->isChecked());
    EXPECT_FALSE(dialog.BeginButton()->isEnabled()) << "an empty list begins nothing";
    EXPECT_FALSE(Button(dialog, "&Save As...")->isEnabled());

    // Limit to Triplets follows Tuplets and keeps its tick.
    EXPECT_TRUE(dialog.LimitToTripletsBox()->isEnabled());
    dialog.TupletsBox()->setChecked(false);
    EXPECT_FALSE(dialog.LimitToTripletsBox()->isEnabled());
    EXPECT_TRUE(dialog.LimitToTripletsBox()->isChecked());
    dialog.TupletsBox()->setChecked(true);
    EXPECT_TRUE(dialog.LimitToTripletsBox()->isEnabled());

    dialog.TupletsBox()->setChecked(false);
    combos[1]->setCurrentIndex(1);
    Box(dialog, "&Hymnal Fonts")->setChecked(true);
    dialog.OnCancel();
    EXPECT_FALSE(m_host.settings.GetSettingBool(kSettingTuplets));
    // The box was disabled along with Tuplets, yet its tick is still stored.
    EXPECT_TRUE(m_host.settings.GetSettingBool(kSettingLimitToTriplets));
    EXPECT_TRUE(m_host.settings.GetSettingBool(kSettingHymnalFonts));
    EXPECT_EQ(m_host.settings.GetSettingInt(kSettingPartLinking), 1);
    // This combo was never touched: the fixed choice it opened with has replaced the stored 3.
    EXPECT_EQ(m_host.settings.GetSettingInt(kSettingJoinOffsetVoices), 1);
    EXPECT_TRUE(result.Empty()) << "Cancel hands over no page";
}

TEST_F(CRecognitionDlgTest, AddFilesMovesRemovesPreviewsAndBeginsInListOrder) {
    // The host returns b.tif, the broken file and a.tif in this order, which differs from the
    // sorted rows expected below. broken.tif is only a path here and gets its content on the next
    // line, before the click that reads it.
    m_host.files = {WritePages("b.tif", 2).string(), (m_folder / "broken.tif").string(),
                    WritePages("a.tif", 1).string()};
    std::ofstream(m_folder / "broken.tif") << "no image";
    CRecognitionDlg dialog(m_host);
    CRecogList result;
    dialog.SetResultList(&result);
    dialog.OnInitDialog();
    Button(dialog, "&Add Files to List...")->click();
    // Rows are ordered by file name, one for each page, and a file with a single page shows no
    // page number.
    EXPECT_EQ(dialog.RowLabels(), (std::vector<std::string>{"a.tif", "b.tif p  1", "b.tif p  2"}));
    ASSERT_EQ(m_host.messages.size(), 1u);
    // rfind() with position 0 matches only at the start, so the caption must be the path of the
    // broken file.
    EXPECT_EQ(m_host.messages[0].rfind((m_folder / "broken.tif").string() + ": It appears", 0), 0u)
        << m_host.messages[0];
    // Recent files keep the order in which the host returned them, and the unreadable file is left
    // out.
    EXPECT_EQ(m_host.recent, (std::vector<std::string>{m_host.files[0], m_host.files[2]}));
    EXPECT_EQ(m_host.settings.GetSettingString(kSettingLastImageFolder), m_folder.Path().string());
    EXPECT_TRUE(dialog.BeginButton()->isEnabled());

    // Row 2 is the last one, so it can't move down. Two moves up take "b.tif p  2" past "b.tif p
    // 1" and then "a.tif", and the selection goes with it.
    dialog.SelectRows({2});
    EXPECT_FALSE(Button(dialog, "Move &Down")->isEnabled());
    Button(dialog, "Move &Up")->click();
    Button(dialog, "Move &Up")->click();
    EXPECT_EQ(dialog.RowLabels(), (std::vector<std::string>{"b.tif p  2", "a.tif", "b.tif p  1"}));
    EXPECT_EQ(dialog.SelectedRows(), std::vector<int>{0});
    EXPECT_FALSE(Button(dialog, "Move &Up")->isEnabled());

    // The preview shows the one selected row while its tab is current.
    dialog.Tabs()->setCurrentIndex(CRecognitionDlg::kPreviewTab);
    // Page() is the page within its file, counted from 1, not the row: row 0 holds page 2 of
    // b.tif. 0 means that nothing is previewed.
    EXPECT_EQ(dialog.Preview()->Page(), 2);
    EXPECT_FALSE(dialog.Preview()->pixmap().isNull());
    dialog.SelectRows({0, 1});
    EXPECT_EQ(dialog.Preview()->Page(), 0) << "several rows preview nothing";

    // Row 1 is a.tif. Once it is gone, the selection stays at index 1, which now holds the row
    // that followed it.
    dialog.SelectRows({1});
    Button(dialog, "&Remove Files from List")->click();
    EXPECT_EQ(dialog.RowLabels(), (std::vector<std::string>{"b.tif p  2", "b.tif p  1"}));
    EXPECT_EQ(dialog.SelectedRows(), std::vector<int>{1});

    dialog.BeginButton()->click();
    // The head name is that of the first row's file without its extension, and the pages keep the
    // rearranged order.
    EXPECT_EQ(result.HeadName(), "b");
    EXPECT_EQ(result.Pages(), (std::vector<CRecogItem>{{m_host.files[0], 2}, {m_host.files[0], 1}}));
}

TEST_F(CRecognitionDlgTest, SaveAsOffersGroup4AndAFailureSaysWhyAndKeepsTheList) {
    m_host.files = {WritePages("b.tif", 2).string()};
    CRecognitionDlg dialog(m_host);
    dialog.OnInitDialog();
    Button(dialog, "&Add Files to List...")->click();

    // The folder "missing" is never created, so writing the file must fail.
    m_host.savePath = (m_folder / "missing" / "all.tif").string();
    Button(dialog, "&Save As...")->click();
    EXPECT_EQ(m_host.offeredFilter, 2);
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_NE(m_host.messages[0].find("The file and the list are unchanged."), std::string::npos);
    EXPECT_EQ(dialog.RowLabels(), (std::vector<std::string>{"b.tif p  1", "b.tif p  2"}));

    m_host.savePath = (m_folder / "all.tif").string();
    Button(dialog, "&Save As...")->click();
    // After a successful save the rows stand for the pages of the new file. Its extension is .TIF
    // although the host answered "all.tif", and the recent list gets the same spelling.
    EXPECT_EQ(dialog.RowLabels(), (std::vector<std::string>{"all.TIF p  1", "all.TIF p  2"}));
    EXPECT_EQ(m_host.recent.back(), (m_folder / "all.TIF").string());
}

}  // namespace
}  // namespace corv
