/*
 * Turns pointer movement over a list into a run of marked rows, and a release on a row into that
 * many undo or redo steps. The list box reports mark changes and releases through callbacks set in
 * the dialog's constructor, and the dialog derives the count text and the step number from the
 * mark. ShowFor has to succeed first, since it sets the command and fills the rows. A click and a
 * loss of activation both end in Close, which clears the mark.
 */
#include "view/CDialogUndoRedo.h"

#include "base/COperationHistory.h"
#include "base/StringTable.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace corv {

namespace {

// The two plural texts serve as printf formats for one int, the step count; the singular ones are
// shown as they are.
constexpr int kStrUndoActions = 61600;
constexpr int kStrRedoActions = 61601;
constexpr int kStrUndoOneAction = 61602;
constexpr int kStrRedoOneAction = 61603;

QString Text(int id) {
    const std::string_view text = GetString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CMenuListBox::CMenuListBox(QWidget* parent) : QListWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and the marks would not
    // follow a hovering pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setSelectionMode(QAbstractItemView::MultiSelection);
    setFocusPolicy(Qt::NoFocus);
}

void CMenuListBox::SetHighlightedIndex(int index) {
    // On an empty list both bounds are -1, so any index becomes -1.
    index = std::clamp(index, -1, count() - 1);
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    for (int row = 0; row < count(); ++row)
        item(row)->setSelected(row <= index);
    if (m_onHighlight)
        m_onHighlight(index);
}

void CMenuListBox::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid())
        SetHighlightedIndex(at.row());
}

void CMenuListBox::mousePressEvent(QMouseEvent* event) {
    // The marks follow the pointer only; a press changes nothing until it is released on a row.
    event->accept();
}

void CMenuListBox::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) {
        // Marked before the callback, because OnClick takes its step count from the mark and a
        // release may come without a move.
        SetHighlightedIndex(at.row());
        if (m_onClick)
            m_onClick();
    }
    event->accept();
}

CDialogUndoRedo::CDialogUndoRedo(TOwner owner, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_owner(std::move(owner)),
      m_list(new CMenuListBox(this)),
      m_count(new QLabel(this)) {
    setObjectName(QStringLiteral("undoRedoList"));
    m_list->setObjectName(QStringLiteral("undoRedoRows"));
    m_count->setObjectName(QStringLiteral("undoRedoCount"));
    m_count->setAlignment(Qt::AlignCenter);
    m_list->SetHighlightCallback([this](int index) { OnHighlight(index); });
    m_list->SetClickCallback([this] { OnClick(); });
    hide();
}

bool CDialogUndoRedo::ShowFor(int command, QPoint at) {
    COperationHistory* history = m_owner.history ? m_owner.history() : nullptr;
    if (history == nullptr ||
        (command != COperationHistory::kCommandUndo && command != COperationHistory::kCommandRedo))
        return false;
    const std::vector<std::string> rows = history->GetListTexts(command);
    if (rows.empty())
        return false;
    m_command = command;
    m_list->clear();
    // A mark kept from an earlier showing would make pointing at that same row return early and
    // leave the new rows unmarked.
    m_list->SetHighlightedIndex(-1);
    for (const std::string& row : rows)
        m_list->addItem(QString::fromStdString(row));
    m_count->clear();
    // With 20 rows of 16 pixels, n is 15: the list is 240 high, the count sits at 248 and the
    // dialog is 275 high.
    const int n = std::min(static_cast<int>(rows.size()), kMaxVisibleRows);
    const int h = std::max(1, m_list->sizeHintForRow(0));
    setFixedSize(kWidth, h * (n + 1) + 19);
    m_list->setGeometry(0, 0, kWidth, h * n);
    m_count->setGeometry(0, h * n + 8, kWidth, 14);
    m_list->scrollToTop();
    move(at);
    show();
    activateWindow();
    return true;
}

QString CDialogUndoRedo::CountText() const {
    return m_count->text();
}

void CDialogUndoRedo::OnHighlight(int index) {
    const bool undo = m_command == COperationHistory::kCommandUndo;
    if (index < 0)
        m_count->clear();
    else if (index == 0)
        m_count->setText(Text(undo ? kStrUndoOneAction : kStrRedoOneAction));
    else
        m_count->setText(
            QString::asprintf(Text(undo ? kStrUndoActions : kStrRedoActions).toUtf8().constData(), index + 1));
}

void CDialogUndoRedo::OnClick() {
    // Read before Close resets the mark to -1. Index 2 means rows 0 to 2 are marked, so three
    // steps.
    const int index = m_list->HighlightedIndex();
    if (index < 0 || !m_owner.apply || !m_owner.history || m_owner.history() == nullptr)
        return;
    const int command = m_command;
    // Closed first: what the edits change may close the document and its history with it.
    Close(QDialog::Accepted);
    m_owner.apply(command == COperationHistory::kCommandUndo, index + 1);
}

void CDialogUndoRedo::Close(int result) {
    m_list->SetHighlightedIndex(-1);
    // done hides the dialog, so a deactivation arriving afterwards gives no second result.
    if (isVisible())
        done(result);
}

bool CDialogUndoRedo::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        Close(QDialog::Rejected);
    return QDialog::event(event);
}

}  // namespace corv
