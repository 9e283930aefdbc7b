// What follows a recognition in the program: the System Report window on its own, then File > Recognize of a
// corpus page run to the end, with the report, the System Manager, Unify Signatures and Save As that the score
// window brings up once the new document is ready, answered as a user would answer them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CDIZSystemDlgWnd.h"
#include "app/main/CRecognitionDlg.h"
#include "app/main/CSummaryAfterRecogDlg.h"
#include "app/main/PrivateHome.h"
#include "app/main/SmallEditingDialogs.h"
#include "app/shell/CAfterRecognitionStep.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/SmallWindowLogic.h"
#include "app/ui/CImageView.h"
#include "app/ui/IDialogScript.h"
#include "editor/CDIZSystemDlg.h"
#include "recognition/driver/CScoreBuilder.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(CORV_TEST_DATA_DIR) / "corpus";

// Each button of the System Report, pressed with its check box ticked: only the first reads the box back.
TEST(CSummaryAfterRecogDlgTest, EachButtonEndsTheReportWithItsResult) {
    TRecogTotals totals;
    totals.systems = 5;
    totals.pagesEnded = 2;
    totals.largestStaves = 3;
    totals.largestCount = 1;
    totals.largestPage = 2;
    totals.smallestStaves = 1;
    totals.smallestCount = 4;
    const struct {
        std::function<void(CSummaryAfterRecogDlg&)> press;
        int result;
        bool doNotShow;
    } cases[] = {
        {[](CSummaryAfterRecogDlg& d) { d.OpenScoreButton()->click(); }, CSummaryAfterRecogDlg::kResultOpenScore, true},
        {[](CSummaryAfterRecogDlg& d) { d.ImageEditorButton()->click(); }, CSummaryAfterRecogDlg::kResultImageEditor,
         false},
        {[](CSummaryAfterRecogDlg& d) { d.SuperSystemButton()->click(); }, CSummaryAfterRecogDlg::kResultSuperSystem,
         false},
        {[](CSummaryAfterRecogDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, CSummaryAfterRecogDlg::kResultEscape,
         false},
    };
    for (const auto& c : cases) {
        CSummaryAfterRecogDlg dialog(totals);
        int result = 0;
        QTimer::singleShot(0, [&] {
            dialog.DoNotShowBox()->setChecked(true);
            c.press(dialog);
        });
        result = dialog.DoModal();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog.DoNotShowAgain(), c.doNotShow) << c.result;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("System Report "));
        EXPECT_EQ(dialog.ReportEdit()->toPlainText(),
                  QStringLiteral("Number of Systems Found = 5  system(s) found on 2 pages\n"
                                 "Largest System Found = 3 part(s) found in 1 system on Page 2\n"
                                 "Smallest System Found = 1 part(s) found in 4 systems\n"));
        EXPECT_TRUE(dialog.ReportEdit()->isReadOnly());
        EXPECT_TRUE(dialog.OpenScoreButton()->isDefault());
    }
}

// The user's answers: the Begin Recognition dialog's files, the save name, and what the script does in each
// dialog the program opens, recorded by type in order.
class CScript : public IDialogScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return 1;
    }
    int CheckedMessageBox(const std::string&, int&) override { return 0; }
    std::optional<std::string> SaveFileName(const std::string& proposed, int&) override {
        proposals.push_back(proposed);
        return savePath;
    }
    std::optional<std::string> OpenFileName() override { return std::nullopt; }
    bool NewDocumentDialog() override { return false; }
    std::vector<std::string> OpenFileNames() override { return imageFiles; }
    int ScoreDialog(CDialog& dialog) override {
        if (auto* summary = dynamic_cast<CSummaryAfterRecogDlg*>(&dialog)) {
            opened.push_back("report");
            report = summary->ReportEdit()->toPlainText().toStdString();
            summary->DoNotShowBox()->setChecked(true);
            pressReportButton(*summary);
        } else if (auto* systems = dynamic_cast<CDIZSystemDlgWnd*>(&dialog)) {
            opened.push_back(systems->Controlling()->currentIndex() == CDIZSystemDlg::kSuper ? "system manager, super"
                                                                                             : "system manager");
        } else if (dynamic_cast<CUnifyScoreDlg*>(&dialog) != nullptr) {
            opened.push_back("unify");
        } else {
            opened.push_back("other");
        }
        return 2;
    }

    std::vector<std::string> imageFiles;
    std::optional<std::string> savePath;
    std::function<void(CSummaryAfterRecogDlg&)> pressReportButton;
    std::vector<std::string> opened;
    std::vector<std::string> proposals;
    std::vector<std::string> messages;
    std::string report;
};

class CCorvanelle4AppAfterRecognitionTest : public testing::Test {
protected:
    // File > Recognize with the script's files: Add Files, then Begin Recognition; answers the new document.
    CCorvanelle4Doc* Recognize(CCorvanelle4App& app) {
        QTimer::singleShot(0, [] {
            auto* dialog = dynamic_cast<CRecognitionDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("&Add Files to List..."))
                    button->click();
            dialog->BeginButton()->click();
        });
        const int before = app.CountDocuments(kDocKindScore);
        app.Router().Route(kCmdRecognize);
        if (app.CountDocuments(kDocKindScore) != before + 1)
            return nullptr;
        return app.DocumentAt(before);
    }

    test::CTempFolder folder;
    CScript script;

private:
    test::CPrivateHome m_home{folder};
};

// A recognised page's window brings up the System Report once the document is ready. "Open Super System" opens
// the System Manager under "Super", Unify Signatures follows, and Save As saves the new score under the name the
// user gives; the box ticked with that button leaves the report on. A second page's report answered with "Open
// Image Editor" opens the scan in a page-image window and asks for no save. Neither report comes back.
TEST_F(CCorvanelle4AppAfterRecognitionTest, TheReportUnifyAndSaveAsFollowARecognitionInTheProgram) {
    const fs::path page = folder / "melody-300.tif";
    fs::copy_file(kCorpus / "melody-300.tif", page);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.GetPrefBool(CAfterRecognitionStep::kPrefShowSummary));

    script.imageFiles = {page.string()};
    script.savePath = (folder / "Melody.diz").string();
    script.pressReportButton = [](CSummaryAfterRecogDlg& report) { report.SuperSystemButton()->click(); };
    CCorvanelle4Doc* document = Recognize(app);
    ASSERT_NE(document, nullptr) << (script.messages.empty() ? "" : script.messages.back());
    ASSERT_NE(document->GetRecognitionTotals(), nullptr);
    EXPECT_TRUE(script.opened.empty()) << "nothing before the window's start-up tick";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !script.proposals.empty(); }, 20000)) << "Save As was asked";
    EXPECT_EQ(script.opened, (std::vector<std::string>{"report", "system manager, super", "unify"}));
    std::string expected = BuildRecognitionReport(*document->GetRecognitionTotals());
    std::erase(expected, '\r');
    EXPECT_EQ(script.report, expected);
    EXPECT_GT(document->GetRecognitionTotals()->systems, 0);
    EXPECT_EQ(script.proposals, (std::vector<std::string>{(folder / "melody-300").string()}));
    EXPECT_TRUE(fs::exists(folder / "Melody.diz"));
    EXPECT_FALSE(document->IsRecognitionResult()) << "saved under the user's name";
    EXPECT_TRUE(app.GetPrefBool(CAfterRecognitionStep::kPrefShowSummary)) << "the box counts with the first button";

    const fs::path second = folder / "piano-300.tif";
    fs::copy_file(kCorpus / "piano-300.tif", second);
    script.imageFiles = {second.string()};
    script.opened.clear();
    script.pressReportButton = [](CSummaryAfterRecogDlg& report) { report.ImageEditorButton()->click(); };
    ASSERT_NE(Recognize(app), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.ImageFrames().size() == 1; }, 20000)) << "the scan opened";
    ASSERT_EQ(app.ImageFrames().size(), 1u);
    EXPECT_EQ(app.ImageFrames().front()->Document().GetPathName(), second);
    QTest::qWait(2500);
    EXPECT_EQ(script.opened, (std::vector<std::string>{"report", "unify"}));
    EXPECT_EQ(script.proposals.size(), 1u) << "no Save As after the image editor";
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
