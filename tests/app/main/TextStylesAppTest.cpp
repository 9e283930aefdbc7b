// Edit > Text Styles... as the user reaches it: the window mirrors the dialog's logic (rows, enable states, the
// preview of the chosen style with the sample text), and its OK is one "Change text styles" step.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/MenuActions.h"
#include "app/main/PrivateHome.h"
#include "app/main/QuietDialogScript.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/main/TextStylesDialogs.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCommandRouter.h"
#include "editor/CTextStylesDlg.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

using test::ChooseMenuItem;

namespace fs = std::filesystem;

// Hands each score dialog to the function a test stores in fill, so one script object can press OK
// the first time and Cancel the next.
class CScript : public test::CQuietScript {
public:
    // With no function stored the dialog ends with 2, the value the test uses for Cancel; 1 is the
    // value it uses for OK.
    int ScoreDialog(CDialog& dialog) override { return fill ? fill(dialog) : 2; }

    std::function<int(CDialog&)> fill;
};

class TextStylesAppTest : public testing::Test {
protected:
    TextStylesAppTest() {
        // The test body builds the program after this constructor has run, so the program sees
        // these temporary folders instead of the ones in the tester's own environment.
        setenv("HOME", m_folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
        setenv("CUPS_SERVER", (m_folder / "no-print-server.sock").c_str(), 1);
        fs::create_directories(m_folder / "run");
        // The score is opened and edited from a copy, which keeps the shared test data unchanged.
        fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz", m_folder / "Song.diz");
    }

    test::CTempFolder m_folder;
    CScript m_script;

private:
    // Member initialisers run before the constructor body, so this object is made while the five
    // variables still have their outer values. Its list has to name every variable set above.
    test::CSavedEnvironment m_saved{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "CUPS_SERVER"};
};

// Compares the whole text, so the leading space of " Title" matters. Returns -1 when no row
// matches, and passing that to setCurrentRow leaves the list without a current item.
int RowOf(const QListWidget& list, const char* name) {
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text() == QString::fromUtf8(name))
            return row;
    return -1;
}

TEST_F(TextStylesAppTest, TheEditMenuOpensTheWindowAndItsOkIsOneStep) {
    CCorvanelle4App app(&m_script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, (m_folder / "Song.diz").string()}));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    m_script.fill = [](CDialog& dialog) {
        // A cast to a reference throws when some other dialog opens, so the checks below cannot
        // run on the wrong window.
        auto& window = dynamic_cast<CTextStylesWindow&>(dialog);
        QListWidget& list = *window.List();
        EXPECT_GE(list.count(), 5);
        EXPECT_EQ(list.currentItem()->text(), QStringLiteral("Default"));
        EXPECT_EQ(window.Preview()->ShownText(), "Let's make music!");
        EXPECT_FALSE(window.Button(CTextStylesDlg::kRemoveId)->isEnabled());
        EXPECT_FALSE(window.Button(CTextStylesDlg::kSaveToLibraryId)->isEnabled());
        EXPECT_TRUE(window.Button(CTextStylesDlg::kNewId)->isEnabled());
        // Choosing a row shows its style; a fixed style cannot be removed.
        list.setCurrentRow(RowOf(list, " Title"));
        EXPECT_EQ(window.Preview()->ShownStyle()->GetName(), " Title");
        EXPECT_EQ(list.currentItem()->text(), QStringLiteral(" Title"));
        EXPECT_FALSE(window.Button(CTextStylesDlg::kRemoveId)->isEnabled());
        return 1;
    };
    // Opening the score may already have left steps, so the count is compared with this starting
    // value: one more after OK, and still one more after Cancel.
    const int edits = document.GetHistory().GetEditCount();
    ChooseMenuItem(app, kCmdTextStyles);
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits + 1);
    EXPECT_EQ(app.Router().Update(kCmdEditUndo).Text(), "&Undo Change text styles\tCtrl+Z");

    m_script.fill = [](CDialog&) { return 2; };
    ChooseMenuItem(app, kCmdTextStyles);
    EXPECT_EQ(document.GetHistory().GetEditCount(), edits + 1) << "Cancel adds no step";
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
