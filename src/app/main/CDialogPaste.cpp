/*
 * Builds the paste options window from a table of controls and leaves it to CPasteOptionsForm to
 * decide what is checked and enabled. A click reaches OnClicked with the control's id: 1 and 2 end
 * the dialog, and the others go to the form's Click, after which ShowForm copies the form's state
 * back to the buttons. CPasteOptionsAsker runs one such dialog per question and reports whether it
 * ended with OK.
 */
#include "app/main/CDialogPaste.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace corv {
namespace {

// Template 308 in dialog units: id, kind, text, x, y, width, height, in tab order.
enum class Kind { DefaultButton, Button, Radio, Check };
struct TControl {
    int id;
    Kind kind;
    const char* text;
    int x, y, width, height;
};
constexpr std::array<TControl, 8> kControls{{
    {1, Kind::DefaultButton, "OK", 170, 7, 50, 14},
    {2, Kind::Button, "Cancel", 170, 24, 50, 14},
    {CPasteOptionsForm::kBeforeBarline, Kind::Radio, "Paste before the barline", 17, 31, 90, 10},
    {CPasteOptionsForm::kAfterBarline, Kind::Radio, "Paste after the barline", 17, 41, 91, 10},
    {CPasteOptionsForm::kMerge, Kind::Radio, "Merge with existing bars", 7, 7, 94, 10},
    {CPasteOptionsForm::kInsert, Kind::Radio, "Insert new bars", 7, 20, 67, 10},
    {CPasteOptionsForm::kReplace, Kind::Radio, "Replace existing bars", 7, 49, 84, 10},
    {CPasteOptionsForm::kShowDialog, Kind::Check, "Show this dialog before each paste", 7, 77, 213, 10},
}};
constexpr int kWidth = 227;
constexpr int kHeight = 94;

}  // namespace

CDialogPaste::CDialogPaste(CScoreClipboard& clipboard, QWidget* parent) : CDialog(parent), m_form(clipboard) {
    setWindowTitle(QStringLiteral("Paste options dialog"));
    // Dialog units of the toolkit's default font: a quarter of the average character width, an eighth of the
    // line height.
    const QFontMetrics metrics(font());
    // Multiplying before dividing keeps the fraction: with an average width of 7, 50 units give
    // 350 / 4 = 87 pixels, while 50 * (7 / 4) would give 50.
    const auto x = [&metrics](int units) { return units * metrics.averageCharWidth() / 4; };
    const auto y = [&metrics](int units) { return units * metrics.height() / 8; };
    for (const TControl& control : kControls) {
        QAbstractButton* button = nullptr;
        const QString text = QString::fromLatin1(control.text);
        switch (control.kind) {
            case Kind::DefaultButton:
            case Kind::Button: {
                auto* push = new QPushButton(text, this);
                push->setDefault(control.kind == Kind::DefaultButton);
                // Without auto-default, Cancel does not become the default button when it gets the
                // focus, so Enter stays with OK.
                push->setAutoDefault(false);
                button = push;
                break;
            }
            case Kind::Radio:
                // Each radio button forms its own group with the form deciding the checks.
                button = new QRadioButton(text, this);
                // All five radio buttons share one parent, so Qt would otherwise treat them as a
                // single group, and choosing a barline position would clear the chosen bar mode.
                button->setAutoExclusive(false);
                break;
            case Kind::Check:
                button = new QCheckBox(text, this);
                break;
        }
        button->setGeometry(x(control.x), y(control.y), x(control.width), y(control.height));
        m_controls[control.id] = button;
        const int id = control.id;
        // clicked is used and not toggled, because setChecked does not raise it.
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnClicked(id); });
    }
    setFixedSize(x(kWidth), y(kHeight));
    // Comes after the loop because ShowForm walks m_controls, and the form needs its starting
    // state before it is shown.
    m_form.OnInitDialog();
    ShowForm();
}

QAbstractButton* CDialogPaste::Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CDialogPaste::DoDataExchange(CDataExchange&) {
    // The handlers have written every choice into the clipboard already.
}

void CDialogPaste::OnClicked(int id) {
    if (id == 1) {
        accept();
        return;
    }
    if (id == 2) {
        reject();
        return;
    }
    if (id == CPasteOptionsForm::kShowDialog)
        OnShowDialogClicked();
    else if (id == CPasteOptionsForm::kBeforeBarline || id == CPasteOptionsForm::kAfterBarline)
        OnPositionClicked(id);
    else
        OnBarModeClicked(id);
}

// Qt has already flipped the button by the time the click arrives, so a second click on a checked
// radio button clears it. ShowForm puts back whatever the form decides.
void CDialogPaste::OnBarModeClicked(int id) {
    m_form.Click(id);
    ShowForm();
}

void CDialogPaste::OnPositionClicked(int id) {
    m_form.Click(id);
    ShowForm();
}

void CDialogPaste::OnShowDialogClicked() {
    m_form.Click(CPasteOptionsForm::kShowDialog);
    ShowForm();
}

// OK and Cancel are skipped because the form has no state for them. Signals are blocked while a
// button is set, and the earlier blocking state is restored rather than simply switched off.
void CDialogPaste::ShowForm() {
    for (const auto& [id, button] : m_controls) {
        if (id == 1 || id == 2)
            continue;
        const bool wasBlocked = button->blockSignals(true);
        button->setChecked(m_form.IsChecked(id));
        button->setEnabled(m_form.IsEnabled(id));
        button->blockSignals(wasBlocked);
    }
}

// Result 1 is OK; any other way of closing the dialog returns false.
bool CPasteOptionsAsker::Run(CScoreClipboard& clipboard) {
    CDialogPaste dialog(clipboard);
    return dialog.DoModal() == 1;
}

}  // namespace corv
