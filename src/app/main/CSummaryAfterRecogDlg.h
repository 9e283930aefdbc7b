#pragma once
// The System Report a score window shows once after a recognition: how many systems were found on how many pages,
// the largest and the smallest system, and advice on what joins or splits systems wrongly. Its buttons say what
// comes next: the score ("Open Corvanelle file", 1), the page-image editor to mend the scans (3), or the System
// Manager over the largest system (4); Escape ends it with 2. Only the first button reads back the check box
// that turns the report off.

#include "app/main/SmallEditingDialogs.h"
#include "recognition/driver/CScoreBuilder.h"

#include <string>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace corv {

class CSummaryAfterRecogDlg : public CScoreDialog {
public:
    static constexpr int kResultOpenScore = 1;
    static constexpr int kResultEscape = 2;
    static constexpr int kResultImageEditor = 3;
    static constexpr int kResultSuperSystem = 4;

    explicit CSummaryAfterRecogDlg(const TRecogTotals& totals, QWidget* parent = nullptr);

    // Fills the report and the advice.
    void OnInitDialog() override;
    // Runs the dialog; answers the result of the button that ended it.
    int DoModal() override;
    // Escape ends the report with 2.
    void reject() override;

    // "Do not show System Reports anymore", as the first button read it back.
    bool DoNotShowAgain() const { return m_doNotShow != 0; }
    const std::string& Report() const { return m_report; }
    QPlainTextEdit* ReportEdit() const { return m_reportEdit; }
    QCheckBox* DoNotShowBox() const { return m_doNotShowBox; }
    QPushButton* OpenScoreButton() const { return m_openScore; }
    QPushButton* ImageEditorButton() const { return m_imageEditor; }
    QPushButton* SuperSystemButton() const { return m_superSystem; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TRecogTotals m_totals;
    int m_doNotShow = 0;
    std::string m_report;
    std::string m_advice;
    QPlainTextEdit* m_reportEdit;
    QPlainTextEdit* m_adviceEdit;
    QCheckBox* m_doNotShowBox;
    QPushButton* m_openScore;
    QPushButton* m_imageEditor;
    QPushButton* m_superSystem;
};

}  // namespace corv
