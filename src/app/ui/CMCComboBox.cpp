/*
 * Builds a combo box from plain Qt widgets: a closed part that shows the text and a pop-up window
 * that holds the entries. The pop-up's list is the one store of entries, item data and current
 * row, so the combo's entry methods work on it, while the shown text is kept apart and written by
 * SetText. A press on the label or button leads through ShowDropDown to ShowUnder, which records
 * the current row because hovering changes it. Choosing or cancelling goes through HideDropDown,
 * which keeps the new row or restores the recorded one, and Notify reports the outcome to the
 * owner.
 */
#include "app/ui/CMCComboBox.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace corv {

namespace {
// Item role for the caller's 64-bit value, kept apart from the roles Qt uses for text and size.
constexpr int kDataRole = Qt::UserRole + 1;

// The screen area a pop-up may cover, without task bars and the like. The whole screen stands in
// when that area is invalid, and a fixed rectangle when there is no screen.
QRect WorkArea(const QWidget& widget) {
    QScreen* screen = widget.screen() != nullptr ? widget.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QRect(0, 0, 1024, 768);
    const QRect area = screen->availableGeometry();
    return area.isValid() ? area : screen->geometry();
}
}  // namespace

CMCListBox::CMCListBox(QWidget* parent) : QListWidget(parent) {
    // Without mouse tracking, itemEntered would come only while a button is held, and the
    // selection would not follow a hovering pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hides only the built-in bar. Its value still drives the scrolling and is read and set by
    // TopIndex and SetTopIndex.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling per item makes the scroll bar value a row index, which TopIndex, SetTopIndex and
    // the bitmap bar's range rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Hot tracking: the entry under the pointer is the selection.
    connect(this, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { setCurrentItem(item); });
}

CMCPopUnrollWnd::CMCPopUnrollWnd(CMCComboBox& combo, IToolTimerSource& timers)
    : QWidget(&combo, Qt::Popup), m_combo(combo) {
    // The window fills itself with this colour, and the one pixel the list leaves free at the
    // edges shows as the frame.
    setAutoFillBackground(true);
    QPalette frame = palette();
    frame.setColor(QPalette::Window, QColor(80, 80, 80));
    setPalette(frame);
    m_list = new CMCListBox(this);
    m_bar = new CMCScrollBar(Qt::Vertical, this, timers);
    m_bar->SetBitmaps(ConsoleImages::kPopupTrack, ConsoleImages::kPopupThumb, 0, 0, kScrollBarWidth, 0);
    m_bar->SetScrollHandler([this](int code, int position) { OnBarScroll(code, position); });
    m_bar->hide();
    // The list has the keyboard focus and its viewport receives the mouse, so both are filtered to
    // catch Escape and the right button before the list handles them.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    QObject::connect(m_list, &QListWidget::itemClicked, this,
                     [this](QListWidgetItem* item) { Choose(m_list->row(item)); });
}

void CMCPopUnrollWnd::SetItemHeight(int height) {
    // At least 1, so that a zero or negative height cannot collapse the rows or the window
    // computed from them.
    m_itemHeight = std::max(1, height);
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setSizeHint(QSize(0, m_itemHeight));
}

int CMCPopUnrollWnd::TopIndex() const {
    return m_list->verticalScrollBar()->value();
}

void CMCPopUnrollWnd::SetTopIndex(int top) {
    m_list->verticalScrollBar()->setValue(top);
}

// Sizes and places the window from the entry count and the selection, then shows it. Call it only
// while hidden, as ShowDropDown ensures: a second call would record a merely hovered row as the
// one to restore.
void CMCPopUnrollWnd::ShowUnder() {
    SetItemHeight(m_itemHeight);
    const int count = m_list->count();
    const int rows = std::min(count, kVisibleRows);
    const int selection = m_list->currentRow();
    m_savedSelection = selection;
    const QRect comboRect(m_combo.mapToGlobal(QPoint(0, 0)), m_combo.size());
    int width = comboRect.width();
    // The 2 is the border, one pixel above and one below: nine rows of 14 give 128.
    const int height = rows * m_itemHeight + 2;
    const bool withBar = count > kVisibleRows;
    if (withBar)
        width += kScrollBarWidth;
    // Puts the selection on the fifth visible row where the list allows it. With 20 entries and
    // row 12 selected the top row is 8; row 2 gives 0 and row 19 gives 11, the last possible top.
    const int top = std::clamp(selection - 4, 0, std::max(0, count - rows));
    // Centred on the combo, then moved so that the selected entry's centre lies on the combo's centre.
    const int centre = comboRect.top() + comboRect.height() / 2;
    int y = centre - height / 2;
    // The distance from the window's top to the middle of the selected row: for row 12 with top 8
    // and height 14 it is 1 + 56 + 7 = 64, so a combo centre at 300 puts the window at 236.
    // Without a selection the window itself stays centred.
    if (selection >= 0)
        y = centre - (1 + (selection - top) * m_itemHeight + m_itemHeight / 2);
    const QRect area = WorkArea(m_combo);
    // QRect::bottom() is the last row inside the area, hence the + 1. The top edge is checked
    // afterwards, so a window taller than the area keeps its beginning visible.
    if (y + height > area.bottom() + 1)
        y = area.bottom() + 1 - height;
    if (y < area.top())
        y = area.top();
    setGeometry(comboRect.left(), y, width, height);
    const int listWidth = withBar ? width - kScrollBarWidth : width;
    // A one-pixel border of the window's own around the list.
    m_list->setGeometry(1, 1, listWidth - 2, height - 2);
    if (withBar) {
        m_bar->setGeometry(listWidth, 0, kScrollBarWidth, height);
        // The travel of the thumb ends at the window's present height, which changes with the
        // number of rows, so it is set again at each showing, after the bar has its geometry.
        m_bar->SetBitmaps(ConsoleImages::kPopupTrack, ConsoleImages::kPopupThumb, 0, 0, kScrollBarWidth, height);
        m_bar->SetScrollRange(0, count - rows, false);
        m_bar->show();
    } else {
        m_bar->hide();
    }
    show();
    m_list->setFocus();
    // Set after the list has its size and is shown, because its scroll bar cuts a value down to
    // the range it has at that moment.
    SetTopIndex(top);
    if (withBar)
        m_bar->SetScrollPos(TopIndex());
    // The list may trim itself to whole rows; the window follows its bottom edge.
    if (m_list->height() != height - 2)
        resize(width, m_list->height() + 2);
}

// Settles the selection first, then hides. The recorded row is brought up to date even when the
// window is already hidden, but the host is told only of a real hide, with true before it and
// false after it.
void CMCPopUnrollWnd::HideDropDown(bool chosen) {
    if (!chosen && m_savedSelection != m_list->currentRow())
        m_list->setCurrentRow(m_savedSelection);
    m_savedSelection = m_list->currentRow();
    if (!isVisible())
        return;
    IDropDownHost* host = m_combo.Host();
    if (host != nullptr)
        host->OnDropDownHiding(true);
    // Tells hideEvent that the selection is already settled.
    m_hiding = true;
    hide();
    m_hiding = false;
    if (host != nullptr)
        host->OnDropDownHiding(false);
}

// Takes over a clicked entry. The selection and text are set before kSelChange, so a handler
// already reads the new values while the pop-up is still open; kSelEndOk follows once it is
// hidden.
void CMCPopUnrollWnd::Choose(int row) {
    if (row < 0)
        return;
    m_list->setCurrentRow(row);
    m_combo.SetCurSel(row);
    m_combo.Notify(CMCComboBox::kSelChange);
    HideDropDown(true);
    m_combo.Notify(CMCComboBox::kSelEndOk);
}

// The row is restored before the notification, so the handler sees the selection from before the
// drop-down.
void CMCPopUnrollWnd::Cancel() {
    HideDropDown(false);
    m_combo.Notify(CMCComboBox::kSelEndCancel);
}

// Turns a bar report into a new top row. For steps the bar reports without moving its thumb, so
// the row is computed and limited here and then handed back to the bar.
void CMCPopUnrollWnd::OnBarScroll(int code, int position) {
    const int rows = std::min(m_list->count(), kVisibleRows);
    const int last = std::max(0, m_list->count() - rows);
    int top = TopIndex();
    switch (code) {
        case CMCScrollBar::kLineBack:
            top -= 1;
            break;
        case CMCScrollBar::kLineForward:
            top += 1;
            break;
        // A page is one row less than is visible, so one row stays in view: with 20 entries, top 0
        // goes to 8, then to 11, where the clamp stops it.
        case 2:
            top -= rows - 1;
            break;
        case 3:
            top += rows - 1;
            break;
        case 6:
            top = 0;
            break;
        case 7:
            top = last;
            break;
        case CMCScrollBar::kThumbTrack:
        case CMCScrollBar::kThumbPosition:
            // The bar has moved its own thumb already.
            SetTopIndex(std::clamp(position, 0, last));
            return;
        default:
            return;
    }
    top = std::clamp(top, 0, last);
    SetTopIndex(top);
    // Moving the thumb is also what ends a held press on the track: the bar repeats its step only
    // until the thumb reaches the pointer.
    m_bar->SetScrollPos(top);
}

void CMCPopUnrollWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// As a Qt::Popup the window also receives presses outside itself. The right button is tested
// first, so a right click cancels with a notification wherever it falls.
void CMCPopUnrollWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        Cancel();
        return;
    }
    // A press outside the window deactivates it: it hides without a notification.
    if (!rect().contains(event->position().toPoint())) {
        HideDropDown(false);
        return;
    }
    QWidget::mousePressEvent(event);
}

// Covers a hide that does not come from HideDropDown, such as Qt closing the pop-up: the hovered
// row is dropped for the recorded one.
void CMCPopUnrollWnd::hideEvent(QHideEvent* event) {
    if (!m_hiding && m_savedSelection != m_list->currentRow())
        m_list->setCurrentRow(m_savedSelection);
    QWidget::hideEvent(event);
}

bool CMCPopUnrollWnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Cancel();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == m_list->viewport() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        Cancel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Creates the pop-up first, since it holds the entries, then either edit and button or the label.
// The other pointers stay null, and the methods below test them to tell the two kinds apart.
CMCComboBox::CMCComboBox(QWidget* parent, int id, int style, IToolTimerSource& timers)
    : QWidget(parent), m_id(id), m_style(style) {
    m_popup = new CMCPopUnrollWnd(*this, timers);
    m_popup->hide();
    if (style & kSorted)
        m_popup->List().setSortingEnabled(true);
    if (IsEditable()) {
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QString::number(id * 2 + 1));
        m_edit->installEventFilter(this);
        // textEdited comes from typing only, so SetText does not cause kEditChange.
        QObject::connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_text = text;
            Notify(kEditChange);
        });
        m_button = new CMCComboButton(this);
        m_button->setObjectName(QString::number(id * 2 + 3));
        m_button->SetBitmaps(ConsoleImages::kDropNormal, ConsoleImages::kDropPushed);
        m_button->SetMask(ConsoleImages::kDropMask);
        m_button->setCursor(CMCBitmapCache::Instance().Cursor(ConsoleImages::kDropCursor));
        // Opens on the press, not on the completed click.
        QObject::connect(m_button, &QAbstractButton::pressed, this, [this] { ShowDropDown(); });
    } else {
        m_static = new CMCStatic(this);
        m_static->setObjectName(QString::number(id * 2 + 2));
        m_static->setAlignment(Qt::AlignCenter);
        m_static->setCursor(CMCBitmapCache::Instance().Cursor(ConsoleImages::kDropCursor));
        m_static->installEventFilter(this);
    }
    m_closedHeight = 14;
    LayOut();
}

CMCComboBox::~CMCComboBox() = default;

CMCComboBox* CMCComboBox::Create(int style, const QRect& rect, QWidget* parent, int id) {
    auto* combo = new CMCComboBox(parent, id, style);
    combo->setGeometry(rect);
    // Qt holds back the resize event of a widget not yet shown, so the parts are laid out
    // directly.
    combo->LayOut();
    combo->show();
    return combo;
}

// The old combo is hidden, not deleted, and keeps its own entries.
CMCComboBox* CMCComboBox::ReplaceDialogCombo(QComboBox& combo, int id) {
    const int style = combo.isEditable() ? kDropDown : kDropDownList;
    CMCComboBox* replacement = Create(style, combo.geometry(), combo.parentWidget(), id);
    replacement->setFont(combo.font());
    replacement->CopyEntriesFrom(combo);
    combo.hide();
    return replacement;
}

void CMCComboBox::Notify(int code) {
    if (m_notify)
        m_notify(code);
}

void CMCComboBox::SetHeight(int height) {
    // Stored before the geometry changes, because LayOut derives the button width from it during
    // the resize.
    m_closedHeight = height;
    setGeometry(x(), y(), width(), height);
}

void CMCComboBox::SetBackground(QColor colour) {
    if (m_static == nullptr)
        return;
    // A label does not fill its background by itself, so the colour would otherwise not show.
    m_static->setAutoFillBackground(true);
    QPalette palette = m_static->palette();
    palette.setColor(QPalette::Window, colour);
    m_static->setPalette(palette);
}

void CMCComboBox::SetLeftAligned() {
    if (m_static)
        m_static->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (m_edit)
        m_edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int CMCComboBox::GetCount() const {
    return m_popup->List().count();
}

int CMCComboBox::GetCurSel() const {
    return m_popup->List().currentRow();
}

// Sends no notification; only Choose reports a selection.
int CMCComboBox::SetCurSel(int index) {
    if (index < 0 || index >= GetCount())
        return -1;
    m_popup->List().setCurrentRow(index);
    SetText(m_popup->List().item(index)->text());
    return index;
}

// Gives 0 both for an index out of range and for an entry without data.
std::int64_t CMCComboBox::GetItemData(int index) const {
    if (index < 0 || index >= GetCount())
        return 0;
    return m_popup->List().item(index)->data(kDataRole).toLongLong();
}

void CMCComboBox::SetItemData(int index, std::int64_t data) {
    if (index >= 0 && index < GetCount())
        m_popup->List().item(index)->setData(kDataRole, QVariant::fromValue<qlonglong>(data));
}

// The list owns the item. With kSorted the entry may land anywhere, so the row is looked up:
// adding "Alpha" to a list holding "Beta" returns 0.
int CMCComboBox::AddString(const QString& text) {
    auto* item = new QListWidgetItem(text);
    item->setSizeHint(QSize(0, m_popup->ItemHeight()));
    m_popup->List().addItem(item);
    return m_popup->List().row(item);
}

void CMCComboBox::ResetContent() {
    m_popup->List().clear();
    SetText(QString());
}

int CMCComboBox::FindStringExact(const QString& text) const {
    for (int row = 0; row < GetCount(); ++row)
        if (m_popup->List().item(row)->text().compare(text, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

int CMCComboBox::SelectString(const QString& prefix) {
    for (int row = 0; row < GetCount(); ++row)
        if (m_popup->List().item(row)->text().startsWith(prefix, Qt::CaseInsensitive)) {
            m_popup->List().setCurrentRow(row);
            return row;
        }
    return -1;
}

void CMCComboBox::CopyEntriesFrom(const QComboBox& combo) {
    m_popup->List().clear();
    for (int row = 0; row < combo.count(); ++row) {
        const int added = AddString(combo.itemText(row));
        // Uses the row AddString returned, so the data stays with its text in a sorted list.
        SetItemData(added, combo.itemData(row).toLongLong());
    }
    SetCurSel(combo.currentIndex());
}

// The edit is asked directly when there is one; the label kind relies on the stored copy.
QString CMCComboBox::Text() const {
    return m_edit ? m_edit->text() : m_text;
}

void CMCComboBox::SetText(const QString& text) {
    m_text = text;
    setWindowTitle(text);
    if (m_edit)
        m_edit->setText(text);
    if (m_static)
        m_static->setText(text);
}

void CMCComboBox::ShowDropDown() {
    if (!m_popup->isVisible())
        m_popup->ShowUnder();
}

bool CMCComboBox::IsDroppedDown() const {
    return m_popup->isVisible();
}

// The nearest ancestor that implements the interface, or null. The interface is no QObject, hence
// dynamic_cast.
IDropDownHost* CMCComboBox::Host() const {
    for (QWidget* parent = parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* host = dynamic_cast<IDropDownHost*>(parent))
            return host;
    return nullptr;
}

void CMCComboBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void CMCComboBox::LayOut() {
    const QRect area = rect();
    if (m_edit) {
        // The button is one pixel wider than the closed height: at height 14 and width 100 the
        // edit gets 85 and the button starts at 85.
        const int buttonWidth = m_closedHeight + 1;
        m_edit->setGeometry(0, 0, std::max(0, area.width() - buttonWidth), area.height());
        m_button->setGeometry(area.width() - buttonWidth, 0, buttonWidth, area.height());
    } else {
        m_static->setGeometry(area);
    }
}

bool CMCComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_static && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ShowDropDown();
        // The press is consumed here, whereas the edit's loss of focus below is only reported and
        // still reaches the edit.
        return true;
    }
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        Notify(kKillFocus);
    return QWidget::eventFilter(watched, event);
}

}  // namespace corv
