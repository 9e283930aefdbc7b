/*
 * Turns mouse events into a button's face, its posted command and the opening of its sub-palette.
 * A left press shows the pressed face and, if there is a palette, starts the hold timer; then
 * either the release or the opening of the palette ends the press through Release, which posts the
 * command. Because Release clears the pressed flag, one press is not ended twice. A tool picked in
 * a palette is copied into the parent button, which from then on posts that tool's command.
 */
#include "app/ui/CCVToolBoxBtn.h"

#include "app/ui/CCVToolBox.h"
#include "app/ui/ToolFaces.h"
#include "app/ui/ToolTimer.h"

#include <QMouseEvent>
#include <QPainter>

namespace corv {

namespace {
constexpr int kFirstRehearsalBitmap = 41577;
}  // namespace

CCVToolBoxBtn::CCVToolBoxBtn(CCVToolBox& box, int command, std::array<int, 4> bitmaps, int width, int height)
    : CCVToolBoxCtrl(box, width, height), m_command(command), m_bitmaps(bitmaps) {
    // Without tracking, Qt sends moves only while a mouse button is down, and the hot face would
    // not appear.
    setMouseTracking(true);
    if (command > 0)
        setObjectName(QStringLiteral("button%1").arg(command));
}

// Defined here because the unique_ptr members need the complete palette and timer types, which the
// header only declares.
CCVToolBoxBtn::~CCVToolBoxBtn() = default;

void CCVToolBoxBtn::SetChecked(bool checked) {
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

void CCVToolBoxBtn::SetBitmaps(std::array<int, 4> bitmaps) {
    m_bitmaps = bitmaps;
    update();
}

int CCVToolBoxBtn::FaceIndex() const {
    if (!isEnabled())
        return kFaceDisabled;
    return m_checked ? kFacePressed : m_hover;
}

// A button with a palette hands the command down. The matching button inside then calls
// TakeOverButton on its own box, which gives its look to the button that owns the palette. In a
// box without a parent button that call does nothing.
void CCVToolBoxBtn::ToolChanged(int command) {
    if (m_subPalette)
        m_subPalette->NotifyToolChanged(command);
    else if (command == m_command)
        Box().TakeOverButton(*this, false);
}

void CCVToolBoxBtn::CloseSubPalette() {
    if (m_subPalette)
        m_subPalette->CloseSubPalettes();
}

CCVToolBox* CCVToolBoxBtn::CreateSubPalette(int id, const QString& title) {
    // The palette has no Qt parent, so this pointer alone owns it. A second call destroys the
    // earlier palette and leaves pointers to it dangling.
    m_subPalette = std::make_unique<CCVToolBox>(Box().Services());
    m_subPalette->Create(id, title);
    m_subPalette->SetButtonSize(Width(), Height());
    m_subPalette->SetParentButton(this);
    m_subPalette->hide();
    return m_subPalette.get();
}

// The command is copied with the faces, so the next short click repeats the tool last chosen. The
// object name follows the command to keep the two in step.
void CCVToolBoxBtn::TakeLook(const CCVToolBoxBtn& other) {
    m_bitmaps = other.m_bitmaps;
    m_command = other.m_command;
    setObjectName(QStringLiteral("button%1").arg(m_command));
    m_checked = other.m_checked;
    update();
}

void CCVToolBoxBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton || IsInert()) {
        CCVToolBoxCtrl::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_hover = kFacePressed;
        if (m_subPalette) {
            // The timer is made at the first press that needs it and is started again for later
            // ones.
            if (!m_holdTimer)
                m_holdTimer = Box().Services().timers->MakeTimer();
            const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
            m_holdTimer->Start(shift ? 0 : kHoldMilliseconds, [this] { OpenSubPalette(); });
        }
        m_pressed = true;
        update();
    } else if (event->button() == Qt::MiddleButton && m_subPalette) {
        if (!m_holdTimer)
            m_holdTimer = Box().Services().timers->MakeTimer();
        m_holdTimer->Start(0, [this] { OpenSubPalette(); });
    }
}

void CCVToolBoxBtn::Release() {
    m_hover = kFaceNormal;
    Box().TakeOverButton(*this, true);
    // A click let go after 200 ms stops the 500 ms timer here; otherwise the palette would still
    // open 300 ms later.
    if (m_holdTimer)
        m_holdTimer->Stop();
    m_pressed = false;
    update();
    Box().PostCommand(m_command);
}

void CCVToolBoxBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        CCVToolBoxCtrl::mouseReleaseEvent(event);
        return;
    }
    // A release after the sub-palette opened belongs to that opening, which released the button already.
    if (event->button() != Qt::LeftButton || IsInert() || !m_pressed)
        return;
    Release();
}

void CCVToolBoxBtn::mouseMoveEvent(QMouseEvent* event) {
    if (IsInert())
        return;
    const bool leftDown = (event->buttons() & Qt::LeftButton) != 0;
    // The press grabs the mouse, so dragging off the button shows here rather than as a leave.
    if (leftDown && m_pressed && m_subPalette && !rect().contains(event->position().toPoint())) {
        // Opening clears the pressed flag through Release, so further moves of the same drag do
        // not open the palette again.
        OpenSubPalette();
        return;
    }
    const int hover = leftDown ? kFacePressed : kFaceHot;
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void CCVToolBoxBtn::leaveEvent(QEvent*) {
    if (IsInert())
        return;
    if (m_subPalette && m_pressed)
        OpenSubPalette();
    m_hover = kFaceNormal;
    update();
}

void CCVToolBoxBtn::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void CCVToolBoxBtn::OpenSubPalette() {
    if (!m_subPalette)
        return;
    Release();
    // For a button 40 wide whose top-left corner is at (100, 200) on the screen, the palette goes
    // to (140, 188).
    const QPoint corner = mapToGlobal(QPoint(width(), 0)) - QPoint(0, kSmallCaption);
    m_subPalette->FloatAt(corner);
    // This has to follow FloatAt, since the frame at the opened position is what TakeOverButton
    // compares with later.
    m_subPalette->MarkOpened();
}

void CCVToolBoxBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // First bitmap 41581 gives remainder 4 and the lettered face, while 41577 gives 0 and the
    // plain one.
    const bool lettered = m_bitmaps[0] >= kFirstRehearsalBitmap && (m_bitmaps[0] - kFirstRehearsalBitmap) % 8 == 4;
    if (m_command == -1) {
        painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
        return;
    }
    PaintToolFace(painter, rect(), m_command, FaceIndex(), lettered);
    if (m_subPalette) {
        // The corner mark: a small filled triangle pointing to where the sub-palette opens.
        const QPoint br = rect().bottomRight();
        // In a 40 by 40 button the corners are (39, 39), (34, 39) and (39, 34).
        const QPoint points[] = {br, br - QPoint(kCornerSize / 2, 0), br - QPoint(0, kCornerSize / 2)};
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(points, 3);
    }
}

}  // namespace corv
