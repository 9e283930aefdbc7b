/*
 * Keeps an ordered list of controls, arranges them in a grid and passes their clicks, slider moves
 * and right clicks to the program through the callbacks in the services. Controls are added first;
 * LayOut then places them and fixes the size of the box. A button may own a second box: searches,
 * tool changes and closing run down into such palettes, while the look of a chosen tool runs up to
 * the parent button.
 */
#include "app/ui/CCVToolBox.h"

#include "app/shell/ToolBoxLayout.h"
#include "app/ui/CCVToolBoxBtn.h"
#include "app/ui/CCVToolBoxCtrl.h"
#include "app/ui/ToolTimer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace corv {

CCVToolBox::CCVToolBox(TToolBoxServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services)) {
    // Buttons call MakeTimer on this pointer without a null check, so it is filled in before a
    // control can be added.
    if (m_services.timers == nullptr)
        m_services.timers = &QtToolTimers();
}

CCVToolBox::~CCVToolBox() = default;

bool CCVToolBox::Create(int id, const QString& title) {
    m_id = id;
    setObjectName(QStringLiteral("toolbox%1").arg(id));
    setWindowTitle(title);
    setGeometry(0, 0, 100, 200);
    return true;
}

CCVToolBoxBtn* CCVToolBox::AddButton(int command, std::array<int, 4> bitmaps, int width, int height) {
    auto* button = new CCVToolBoxBtn(*this, command, bitmaps, width > 0 ? width : m_buttonWidth,
                                     height > 0 ? height : m_buttonHeight);
    AddControl(button);
    return button;
}

void CCVToolBox::AddSeparator() {
    AddControl(new CCVToolBoxSeparator(*this, kSeparatorThickness, m_buttonHeight));
}

void CCVToolBox::AddControl(CCVToolBoxCtrl* control) {
    m_controls.push_back(control);
    // Qt leaves a child hidden when it is added to a parent already on screen, so a late control
    // needs this call.
    control->show();
}

QSize CCVToolBox::LayOut(bool column) {
    std::vector<TToolBoxItem> items;
    for (const CCVToolBoxCtrl* control : m_controls)
        items.push_back({control->Width(), control->Height(), control->IsSeparator()});
    const TToolBoxLayout layout = LayOutToolBox(items, m_buttonWidth, m_buttonHeight, m_columns, column);
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const TToolBoxPlace& place = layout.places[i];
        // The control stores the size given here, so the next LayOut starts from it and not from
        // the size at creation.
        m_controls[i]->SetSize(place.width, place.height);
        m_controls[i]->move(place.x, place.y);
    }
    m_size = QSize(layout.width, layout.height);
    setFixedSize(m_size);
    return m_size;
}

void CCVToolBox::UpdateCommandStates(const std::function<void(CCVToolBoxCtrl&)>& update) {
    // Separators report id 0 and blank buttons -1, so the test for ids above 0 passes over both.
    for (CCVToolBoxCtrl* control : m_controls)
        if (control->CommandId() > 0)
            update(*control);
}

// A button's own command is tried before its palette. When a parent button has taken over tool 5
// from its palette, a search for 5 returns the parent button.
CCVToolBoxCtrl* CCVToolBox::FindButton(int command) const {
    for (CCVToolBoxCtrl* control : m_controls) {
        if (control->CommandId() == command)
            return control;
        if (CCVToolBox* sub = control->SubPalette())
            if (CCVToolBoxCtrl* found = sub->FindButton(command))
                return found;
    }
    return nullptr;
}

void CCVToolBox::NotifyToolChanged(int command) {
    for (CCVToolBoxCtrl* control : m_controls)
        control->ToolChanged(command);
}

// Unmoved means that the frame still equals the one MarkOpened stored. A palette opened at (140,
// 188) and dragged to (300, 188) stays on screen after a choice.
void CCVToolBox::TakeOverButton(const CCVToolBoxBtn& button, bool hideWhenUnmoved) {
    if (m_parentButton == nullptr)
        return;
    m_parentButton->TakeLook(button);
    if (hideWhenUnmoved && isVisible() && frameGeometry() == m_opened)
        hide();
}

void CCVToolBox::CloseSubPalettes() {
    for (CCVToolBoxCtrl* control : m_controls)
        control->CloseSubPalette();
    if (m_parentButton != nullptr && isVisible())
        hide();
}

void CCVToolBox::FloatAt(QPoint screen) {
    if (!isWindow()) {
        setParent(nullptr);
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    } else if (!(windowFlags() & Qt::Tool)) {
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    }
    move(screen);
    show();
}

QPoint CCVToolBox::FrameCorner() const {
    return isWindow() ? frameGeometry().topLeft() : mapToGlobal(QPoint(0, 0));
}

void CCVToolBox::PostCommand(int command) const {
    // Calling an empty std::function throws, so without this test a box with no post service would
    // fail on a click.
    if (m_services.post)
        m_services.post(command);
}

void CCVToolBox::SendCommand(int command) const {
    if (m_services.send)
        m_services.send(command);
}

void CCVToolBox::RightClicked(QPoint at) {
    if (m_services.contextMenu)
        m_services.contextMenu(*this, at);
}

void CCVToolBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        RightClicked(event->position().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

void CCVToolBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
}

int CCVToolCmdUI::Id() const {
    return m_control.CommandId();
}

void CCVToolCmdUI::Enable(bool enabled) {
    if (m_control.isEnabled() != enabled) {
        m_control.setEnabled(enabled);
        m_control.update();
    }
}

void CCVToolCmdUI::SetCheck(int check) {
    if (m_control.IsChecked() != (check != 0))
        m_control.SetChecked(check != 0);
}

}  // namespace corv
