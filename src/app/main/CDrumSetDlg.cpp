/*
 * Lets the user reconnect drum names to staff positions on a picture of one percussion map.
 * CDrumSetDlg edits a copy of the caller's maps: OnInitDialog hands that copy to the editor inside
 * CDrumStatic, the tabs switch the editor between line counts, and accept stores the editor's
 * state before writing the copy back. CDrumStatic turns mouse events into editor calls and
 * repaints from the editor's fields, keeping only the mouse position and the sounding key itself.
 * Until OnInitDialog has run, the editor has been given no maps.
 */
#include "app/main/CDrumSetDlg.h"

#include "doctables/InstrumentNames.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

constexpr int kDrumNameScheme = 7;
const QColor kBackground(255, 255, 255);
const QColor kTextColour(0, 0, 0);
const QColor kHighlight(200, 0, 0);

// A field holds its edges while QRect wants a size: left 10 and right 50 give a width of 40.
QRect RectOf(const CDrumField& field) {
    return QRect(field.left, field.top, field.right - field.left, field.bottom - field.top);
}

// Of the two fields' link points, the pair closest in x.
QLine LinkLine(const CDrumField& a, const CDrumField& b) {
    // The first points are the fallback, so a line is still returned when no pair qualifies;
    // distance -1 means that no pair was accepted yet.
    QPoint best[2] = {{a.x1, a.y1}, {b.x1, b.y1}};
    int distance = -1;
    for (const QPoint& p : {QPoint(a.x1, a.y1), QPoint(a.x2, a.y2)}) {
        // A negative x marks a link point as absent. With a at x 100 and 140, and b at 200 and -1,
        // the distances are 100 and 60, so the line runs from 140 to 200.
        if (p.x() < 0)
            continue;
        for (const QPoint& q : {QPoint(b.x1, b.y1), QPoint(b.x2, b.y2)}) {
            if (q.x() < 0)
                continue;
            const int d = std::abs(p.x() - q.x());
            if (distance < 0 || d < distance) {
                distance = d;
                best[0] = p;
                best[1] = q;
            }
        }
    }
    return {best[0], best[1]};
}

}  // namespace

CDrumStatic::CDrumStatic(QWidget* parent) : QWidget(parent) {
    // The widget has exactly the editor's size, so mouse positions go to the editor without
    // scaling.
    setFixedSize(CDrumMapEditor::kWidth, CDrumMapEditor::kHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void CDrumStatic::Init(TDrumKeyMaps* block, int lineCount) {
    m_editor.Init(block, lineCount);
    update();
}

void CDrumStatic::paintEvent(QPaintEvent*) {
    // Drawn off-screen first, then copied, so that a drag does not flicker.
    QPixmap picture(CDrumMapEditor::kWidth, CDrumMapEditor::kHeight);
    picture.fill(kBackground);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    painter.setFont(font);

    // The staff, its lines 30 units (two rows) apart, with up to six ledger lines each side drawn short.
    const int lines = m_editor.StaffLines();
    const int bottomRow = m_editor.BottomLineRow();
    // Rows count upwards from the bottom while y grows downwards, so each higher row takes
    // kRowPitch off y; the result is the middle of the row.
    const auto rowY = [](int row) {
        return CDrumMapEditor::kHeight - 10 - CDrumMapEditor::kRowPitch * (row + 1) + CDrumMapEditor::kRowHeight / 2;
    };
    painter.setPen(QPen(kTextColour, 1));
    for (int line = 0; line < lines; ++line)
        painter.drawLine(150, rowY(bottomRow + 2 * line), 310, rowY(bottomRow + 2 * line));
    painter.setPen(QPen(kTextColour, 1, Qt::DotLine));
    // Ledger lines continue the two-row step of the staff. With bottomRow 10 and 5 lines the staff
    // covers rows 10 to 18, so the first ledger lines fall on rows 8 and 20. Rows outside the
    // map's slots are skipped.
    for (int ledger = 1; ledger <= 6; ++ledger) {
        if (const int below = bottomRow - 2 * ledger; below >= 0)
            painter.drawLine(200, rowY(below), 260, rowY(below));
        if (const int above = bottomRow + 2 * (lines - 1) + 2 * ledger; above < kDrumMapSlots)
            painter.drawLine(200, rowY(above), 260, rowY(above));
    }

    const CDrumField* dragged = m_editor.Dragged();
    const CDrumField* target = m_editor.Target();
    // Fields are matched by address, so the highlight relies on Dragged and Target pointing into
    // these same lists.
    for (const CDrumField& field : m_editor.PositionFields())
        if (&field == dragged || &field == target) {
            painter.setPen(QPen(kHighlight, 1));
            painter.drawRect(RectOf(field));
        }
    for (const CDrumField& field : m_editor.DrumFields()) {
        const bool lit = &field == dragged || &field == target;
        painter.setPen(lit ? kHighlight : kTextColour);
        const Qt::Alignment align = field.x1 <= field.left ? Qt::AlignLeft : Qt::AlignRight;
        painter.drawText(RectOf(field), align | Qt::AlignVCenter,
                         QString::fromStdString(GetInstrumentOrDrumName(field.key, kDrumNameScheme)));
    }
    painter.setPen(QPen(kTextColour, 1));
    for (const CDrumField& field : m_editor.PositionFields())
        if (const CDrumField* drum = m_editor.DrumFieldOf(field.key))
            painter.drawLine(LinkLine(field, *drum));
    // The line being dragged snaps to the link points once there is a target; before that it runs
    // from the field's centre to the mouse.
    if (dragged != nullptr) {
        painter.setPen(QPen(kHighlight, 1));
        const QPoint from((dragged->left + dragged->right) / 2, (dragged->top + dragged->bottom) / 2);
        painter.drawLine(target != nullptr ? LinkLine(*dragged, *target) : QLine(from, m_mouse));
    }
    // Drawing on the pixmap has to be finished before the pixmap is copied to the widget.
    painter.end();
    QPainter screen(this);
    screen.drawPixmap(0, 0, picture);
}

// Mouse moves over one drum ask for the same key again and again; only a change reaches the
// callback, so the sound is not restarted.
void CDrumStatic::Audition(int key) {
    if (key == m_sounding)
        return;
    m_sounding = key;
    if (m_audition)
        m_audition(key);
}

void CDrumStatic::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_mouse = at;
    // A right press needs neither focus nor grab, and repaints only when the editor returns true.
    if (event->button() == Qt::RightButton) {
        if (m_editor.RightPress(at.x(), at.y()))
            update();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    // The grab keeps moves and the release coming here outside the picture. Both mouseReleaseEvent
    // and focusOutEvent must give it back.
    grabMouse();
    // Shift only adds the sound; the press still goes on to the editor below.
    if (event->modifiers() & Qt::ShiftModifier) {
        const CDrumField* under = m_editor.HitTest(at.x(), at.y());
        Audition(under != nullptr ? under->key : 0);
    }
    m_editor.Press(at.x(), at.y());
    update();
}

void CDrumStatic::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_mouse = at;
    // Mouse tracking is on, so this also runs while no button is held.
    m_editor.Move(at.x(), at.y());
    if ((event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier)) {
        const CDrumField* under = m_editor.HitTest(at.x(), at.y());
        Audition(under != nullptr ? under->key : 0);
    }
    if (m_editor.Dragged() != nullptr)
        update();
}

void CDrumStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_editor.Release();
    Audition(0);
    releaseMouse();
    update();
}

// Losing the focus in mid-drag cancels the drag instead of completing it, and also ends the grab
// and the sound, since the release may never arrive.
void CDrumStatic::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    releaseMouse();
    m_editor.CancelDrag();
    Audition(0);
    update();
}

CDrumSetDlg::CDrumSetDlg(TDrumKeyMaps& maps, int lineCount, QWidget* parent)
    : CScoreDialog(parent),
      m_maps(maps),
      m_copy(maps),
      m_lines(lineCount),
      m_tabs(new QTabBar),
      m_picture(new CDrumStatic),
      m_default(new QPushButton(QStringLiteral("&Default"))) {
    setWindowTitle(QStringLiteral("Drum Set"));
    m_tabs->addTab(QStringLiteral("1 line"));
    for (int n = 2; n <= kDrumMapCount; ++n)
        m_tabs->addTab(QStringLiteral("%1 lines").arg(n));
    auto* layout = new QFormLayout(this);
    layout->addRow(m_tabs);
    layout->addRow(m_picture);
    layout->addRow(new QLabel(QStringLiteral(
        "Drag && drop to reconnect. Right click on the linestaff to delete link. Shift+click to sound.")));
    layout->addRow(m_default);
    AddOkCancelRow(*layout);
    // Tab 0 stands for one line, hence index + 1. Qt reports -1 when no tab is current, and
    // m_switching mutes the change that OnInitDialog makes itself.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_switching || index < 0)
            return;
        m_picture->Editor().SwitchTo(index + 1);
        m_picture->update();
    });
    connect(m_default, &QPushButton::clicked, this, [this] {
        m_picture->Editor().RestoreDefault();
        m_picture->update();
    });
}

void CDrumSetDlg::OnInitDialog() {
    // Keeps the tab index valid: a line count of 0 opens the first tab.
    m_lines = std::clamp(m_lines, 1, kDrumMapCount);
    // Refilled here as well as in the constructor, so edits left in the copy do not carry over.
    m_copy = m_maps;
    m_picture->Init(&m_copy, m_lines);
    m_switching = true;
    m_tabs->setCurrentIndex(m_lines - 1);
    m_switching = false;
}

void CDrumSetDlg::DoDataExchange(CDataExchange&) {}

void CDrumSetDlg::accept() {
    // Store has to come before the assignment, or what it writes into the copy would be missing
    // from the caller's maps.
    m_picture->Editor().Store();
    m_maps = m_copy;
    CScoreDialog::accept();
}

}  // namespace corv
