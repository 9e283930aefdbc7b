#pragma once
// What the set-up dialogs' windows share: their plain messages go through the program's message boxes (and so
// through a test's script), their dialog units come from the window's font, and their navigation buttons.

#include <array>
#include <functional>
#include <string>

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ui/CMessageBoxes.h"
#include "editor/CDIZPrevNextDialog.h"

namespace corv {

class CSetupDialogMessages : public ISetupDialogMessages {
public:
    explicit CSetupDialogMessages(CMessageBoxes& boxes) : m_boxes(boxes) {}
    void ShowText(const std::string& text) override {
        m_boxes.Show(text, "Corvanelle Studio", EMessageIcon::Exclamation);
    }

private:
    CMessageBoxes& m_boxes;
};

// The dialog units of the widget's font: its average character width and its height.
inline CDialogUnits DialogUnitsOf(const QWidget& widget) {
    const QFontMetrics metrics(widget.font());
    return CDialogUnits(std::max(1, metrics.averageCharWidth()), std::max(1, metrics.height()));
}

// The six navigation buttons in a row; `pressed` gets the button's control id.
inline std::array<QPushButton*, 6> AddNavigationButtons(QHBoxLayout& row, const std::function<void(int)>& pressed) {
    static const char* const captions[] = {"<< Prev Pa&rt",   "<< Prev Pag&e", "<< Prev S&ystem",
                                           "Next &System >>", "Next Pa&ge >>", "Next &Part >>"};
    std::array<QPushButton*, 6> buttons{};
    for (int i = 0; i < 6; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(captions[i]));
        button->setObjectName(QStringLiteral("nav%1").arg(CDIZPrevNextDialog::kFirstNavigationButton + i));
        const int id = CDIZPrevNextDialog::kFirstNavigationButton + i;
        QObject::connect(button, &QPushButton::clicked, button, [pressed, id] { pressed(id); });
        row.addWidget(button);
        buttons[static_cast<std::size_t>(i)] = button;
    }
    return buttons;
}

// The OK and Cancel buttons at the right of the window's last row; they press the dialog's own accept and reject.
inline void AddOkCancelButtons(QVBoxLayout& layout, QDialog& dialog) {
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout.addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

inline void ShowNavigationStates(const CDIZPrevNextDialog& dialog, const std::array<QPushButton*, 6>& buttons) {
    for (int i = 0; i < 6; ++i)
        buttons[static_cast<std::size_t>(i)]->setEnabled(
            dialog.IsNavigationEnabled(CDIZPrevNextDialog::kFirstNavigationButton + i));
}

}  // namespace corv
