/*
 * Lays out the tasks as picture buttons with captions and hands the chosen task's command to a
 * callback. The buttons know the window only through two callbacks: hovering leads to
 * OnButtonHover, which rewrites the description, and a click leads to OnTask on a later turn of
 * the event loop. OnInitDialog enters the window in g_openTaskWindow and the ways of ending it
 * clear the pointer again, so CloseTaskWindow can reach a running window from outside.
 */
#include "app/main/CTaskDlg.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace corv {

namespace {

constexpr int kButtonSize = 60;
constexpr int kTasksPerRow = 4;

// The task window that runs now; set while it runs.
CTaskDlg* g_openTaskWindow = nullptr;

// An id below kFirstTaskButton gives a negative difference that wraps to a huge slot, so the
// single test against kTasks.size() in Button and Label turns away ids on both sides of the range.
std::size_t SlotOf(int buttonId) {
    return static_cast<std::size_t>(buttonId - kFirstTaskButton);
}

}  // namespace

// The fixed size keeps a layout from stretching the button; x and y hold only until a layout moves
// it, as the task window's grid does.
CTaskButton* CTaskButton::CreateButton(QWidget* parent, int id, int x, int y, const QString& icon, TNotices notices) {
    auto* button = new CTaskButton(parent, id, icon, std::move(notices));
    button->setGeometry(x, y, kButtonSize, kButtonSize);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->show();
    return button;
}

CTaskButton::CTaskButton(QWidget* parent, int id, const QString& icon, TNotices notices)
    : QWidget(parent), m_id(id), m_icon(icon), m_notices(std::move(notices)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void CTaskButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    // On the 60 pixel button the picture takes 52 by 52 with a margin of 4, which leaves room for
    // the one pixel shift when pressed.
    QRectF picture(4, 4, kButtonSize - 8, kButtonSize - 8);
    if (m_state == kPressed)
        picture.translate(1, 1);
    // With an empty icon name the renderer is invalid and draws nothing, leaving a plain button
    // face.
    QSvgRenderer(m_icon).render(&painter, picture);
    if (m_state != kNormal) {
        painter.setPen(palette().highlight().color());
        // A one pixel pen draws a rectangle one pixel wider and higher than its size, so without
        // the adjustment the right and bottom edges would fall outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CTaskButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_state = kPressed;
        update();
    }
    QWidget::mousePressEvent(event);
}

// The posted call holds copies of the callback and the id, not the button itself. The parent is
// its context, so Qt drops the call if the parent is destroyed first.
void CTaskButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_state = kHot;
        update();
        // Posted: the window may close, and this button with it, when the task runs.
        QTimer::singleShot(0, parentWidget(), [click = m_notices.click, id = m_id] {
            if (click)
                click(id);
        });
    }
    QWidget::mouseReleaseEvent(event);
}

void CTaskButton::enterEvent(QEnterEvent* event) {
    if (m_state == kNormal && m_notices.hover)
        m_notices.hover(CTaskHover::kEntered, m_id);
    // Entering with the left button already held shows the pressed look, though the press began
    // elsewhere.
    m_state = (QApplication::mouseButtons() & Qt::LeftButton) ? kPressed : kHot;
    update();
    QWidget::enterEvent(event);
}

void CTaskButton::leaveEvent(QEvent* event) {
    // Only a hot button reports that the pointer left; one left while pressed goes back to normal
    // without a notice.
    if (m_state == kHot && m_notices.hover)
        m_notices.hover(CTaskHover::kLeft, m_id);
    m_state = kNormal;
    update();
    QWidget::leaveEvent(event);
}

CTaskDlg::CTaskDlg(std::string recentScore, std::function<void(int)> postCommand, QWidget* parent)
    : QDialog(parent, Qt::Tool),
      m_recentScore(std::move(recentScore)),
      m_postCommand(std::move(postCommand)),
      m_title(new QLabel(QStringLiteral("Corvanelle Task Window"))),
      m_description(new QLabel) {
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    layout->addWidget(m_description);
    // Two text lines are reserved from the start, so a description of that height does not push
    // the layout about when it appears.
    m_description->setMinimumHeight(2 * fontMetrics().height());
    for (std::size_t slot = 0; slot < kTasks.size(); ++slot) {
        const TTask& task = kTasks[slot];
        // Each group of four tasks takes two grid rows, pictures above captions: slot 5 gives row
        // 2 * (5 / 4) = 2 and column 1, with its caption in row 3.
        const int row = 2 * static_cast<int>(slot / kTasksPerRow);
        const int column = static_cast<int>(slot % kTasksPerRow);
        const QString icon = task.icon ? QStringLiteral(":/tasks/") + QString::fromLatin1(task.icon) : QString();
        CTaskButton::TNotices notices{[this](int notice, int id) { OnButtonHover(notice, id); },
                                      [this](int id) { OnTask(id); }};
        m_buttons[slot] = CTaskButton::CreateButton(this, task.buttonId, 0, 0, icon, std::move(notices));
        m_labels[slot] = new QLabel(task.label ? QString::fromLatin1(task.label) : QString());
        m_labels[slot]->setAlignment(Qt::AlignHCenter);
        grid->addWidget(m_buttons[slot], row, column, Qt::AlignHCenter);
        grid->addWidget(m_labels[slot], row + 1, column);
    }
}

// The test matters because another task window may have registered itself since.
CTaskDlg::~CTaskDlg() {
    if (g_openTaskWindow == this)
        g_openTaskWindow = nullptr;
}

CTaskDlg* CTaskDlg::Open() {
    return g_openTaskWindow;
}

void CTaskDlg::OnInitDialog() {
    g_openTaskWindow = this;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(20);
    font.setBold(true);
    font.setItalic(true);
    // The hint steers Qt to a sans serif face where Arial is not installed.
    font.setStyleHint(QFont::SansSerif);
    m_title->setFont(font);
    Button(kRecentScoreTask)->setFocus();
    Button(kEmptyTaskSlot)->hide();
    Label(kEmptyTaskSlot)->hide();
    if (m_recentScore.empty()) {
        Button(kRecentScoreTask)->hide();
        Label(kRecentScoreTask)->hide();
    }
}

int CTaskDlg::DoModal() {
    OnInitDialog();
    const int result = exec();
    // Escape goes straight to QDialog's reject and passes by OnCancel, so the pointer is cleared
    // here too.
    g_openTaskWindow = nullptr;
    return result;
}

void CTaskDlg::OnOK() {
    g_openTaskWindow = nullptr;
    accept();
}

void CTaskDlg::OnCancel() {
    g_openTaskWindow = nullptr;
    reject();
}

void CTaskDlg::closeEvent(QCloseEvent* event) {
    g_openTaskWindow = nullptr;
    QDialog::closeEvent(event);
}

// An id without a task leaves the window open. Otherwise the callback is called while exec still
// runs, and done(0) then ends it.
void CTaskDlg::OnTask(int buttonId) {
    const TTask* task = FindTask(buttonId);
    if (task == nullptr)
        return;
    if (m_postCommand)
        m_postCommand(task->command);
    g_openTaskWindow = nullptr;
    done(0);
}

void CTaskDlg::OnButtonHover(int notice, int buttonId) {
    // False means there is nothing new to describe, and the text stays.
    if (!m_hover.OnButtonHover(notice, buttonId))
        return;
    m_description->setText(QString::fromStdString(TaskDescription(m_hover.Hovered(), m_recentScore)));
}

CTaskButton* CTaskDlg::Button(int buttonId) const {
    const std::size_t slot = SlotOf(buttonId);
    return slot < kTasks.size() ? m_buttons[slot] : nullptr;
}

QLabel* CTaskDlg::Label(int buttonId) const {
    const std::size_t slot = SlotOf(buttonId);
    return slot < kTasks.size() ? m_labels[slot] : nullptr;
}

QString CTaskDlg::Description() const {
    return m_description->text();
}

void CloseTaskWindow() {
    if (CTaskDlg* window = CTaskDlg::Open())
        window->OnOK();
}

}  // namespace corv
