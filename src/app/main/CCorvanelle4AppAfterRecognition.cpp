// The after-recognition step of a score window, in the program's windows: the System Report dialog (answered by
// the test script when there is one), the page-image windows of the scans, the System Manager over the largest
// system, the Unify Signatures dialog and a posted Save As of the recognised document.
#include "app/main/CCorvanelle4App.h"

#include "app/main/CMainFrame.h"
#include "app/main/CSummaryAfterRecogDlg.h"
#include "app/shell/CAfterRecognitionStep.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/ui/IDialogScript.h"
#include "editor/CScoreEditor.h"
#include "view/CCorvanelle4View.h"

#include <QPushButton>

#include <algorithm>
#include <functional>
#include <utility>

namespace corv {

namespace {

class CProgramAfterRecognition : public IAfterRecognitionActions {
public:
    CProgramAfterRecognition(CCorvanelle4App& app, CCorvanelle4Doc& document, IDialogScript* script, QWidget* parent,
                             std::function<void()> unify, std::function<void()> postSaveAs)
        : m_app(app),
          m_document(document),
          m_script(script),
          m_parent(parent),
          m_unify(std::move(unify)),
          m_postSaveAs(std::move(postSaveAs)) {}

    int ShowSummary(const TRecogTotals& totals, bool& doNotShowAgain) override {
        CSummaryAfterRecogDlg dialog(totals, m_parent);
        int result = 0;
        if (m_script == nullptr) {
            result = dialog.DoModal();
        } else {
            // The script presses one of the dialog's buttons; answering OK without one is the default button.
            dialog.OnInitDialog();
            const int answer = m_script->ScoreDialog(dialog);
            result = dialog.result();
            if (result == 0 && answer == 1)
                dialog.OpenScoreButton()->click();
            result = dialog.result() != 0 ? dialog.result() : CSummaryAfterRecogDlg::kResultEscape;
        }
        doNotShowAgain = result == CSummaryAfterRecogDlg::kResultOpenScore && dialog.DoNotShowAgain();
        return result;
    }

    void OpenImageFiles(const std::vector<std::string>& paths) override {
        for (const std::string& path : paths)
            m_app.OpenImageDocument(path);
    }

    void OpenSuperSystem() override { m_app.RequestSuperSystem(); }

    void UnifySignatures() override {
        m_unify();
        m_document.UpdateAllViews(nullptr, 0);
    }

    void PostSaveAs() override { m_postSaveAs(); }

private:
    CCorvanelle4App& m_app;
    CCorvanelle4Doc& m_document;
    IDialogScript* m_script;
    QWidget* m_parent;
    std::function<void()> m_unify;
    std::function<void()> m_postSaveAs;
};

}  // namespace

void CCorvanelle4App::RunAfterRecognition(CCorvanelle4Doc& document) {
    CCorvanelle4Doc* recognised = &document;
    const auto postSaveAs = [this, recognised] {
        // Saved as the recognised document, even when another window is active by the time the post arrives; a
        // document closed meanwhile is not saved.
        if (m_mainFrame)
            m_mainFrame->Post([this, recognised] {
                const std::vector<CCorvanelle4Doc*> open = AllDocuments();
                if (std::find(open.begin(), open.end(), recognised) != open.end())
                    OnFileSaveAs(*recognised);
            });
    };
    // Unify works on the recognised score even when a page-image window opened by the report is now active.
    const auto unify = [this, recognised] {
        for (IDocumentView* shown : recognised->GetViews()) {
            auto* view = dynamic_cast<CCorvanelle4View*>(shown);
            CScoreEditor* editor = view != nullptr && !view->IsImagePane() ? view->GetEditor() : nullptr;
            if (editor != nullptr && editor->ResyncAndGetCurrent() != nullptr) {
                if (editor->UnifySignatures())
                    recognised->UpdateAllViews(nullptr, 0);
                return;
            }
        }
    };
    CProgramAfterRecognition actions(*this, document, m_script, m_mainFrame.get(), unify, postSaveAs);
    CAfterRecognitionStep::RunFor(document, *this, actions);
}

}  // namespace corv
