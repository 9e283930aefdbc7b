/*
 * Edits one CMidiParam in place, as text or as a pick from a list, and paints list entries with a
 * colour swatch. Each editor hands its text or index through a CMidiParamEditorLink, which lets
 * the parameter take the value before applying it with the recorder. The link does not tell the
 * commit listener by itself; the editors call NotifyCommitted. After a text is taken, the edit is
 * filled again from the parameter, so the field shows the parameter's own wording of the value.
 */
#include "app/ui/MidiParamEditors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStylePainter>

#include "app/shell/MidiViewGeometry.h"
#include "midi/CMidiParam.h"

namespace corv {

namespace {

QColor ToQColor(ColorRef color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

// Qt reports the main Return key and the keypad's Enter under different codes, so both are tested.
bool IsCommitKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The item goes to the parameter; the listeners hear of it only when the parameter took it.
void CommitItem(CMidiParamEditorLink& link, int index) {
    if (link.ApplyItem(index))
        link.NotifyCommitted();
}

// The keys both parameter combos take: Return or Enter commits the shown item, Escape shows the parameter's own
// choice again. Whether the key was taken.
bool TakeComboKey(CComboBox& combo, CMidiParamEditorLink& link, QKeyEvent* event) {
    if (IsCommitKey(event->key())) {
        CommitItem(link, combo.currentIndex());
        // The key is used up even when the parameter refused the item, since an unaccepted key
        // event would go on to the parent widget, where a dialog may press its default button.
        event->accept();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        if (CMidiParam* param = link.Param()) {
            param->Refresh();
            combo.SetCurSel(param->GetListSelection());
        }
        event->accept();
        return true;
    }
    return false;
}

}  // namespace

// An item from (0, 0) to (100, 20) gives side 16 and the swatch (2, 2, 18, 18). An item lower than
// 4 pixels gives side 0, an empty swatch instead of a negative one.
CRect ColorSwatchRect(const CRect& item) {
    const int side = std::max(0, item.Height() - 4);
    return {item.left + 2, item.top + 2, item.left + 2 + side, item.top + 2 + side};
}

int AddModifierKeyBits(int keyCode) {
    // Bits 14 and 15 are cleared first, so flags already in `keyCode` cannot pass for held keys:
    // 0x41 with Shift and Control held gives 0xC041.
    int code = keyCode & 0x3FFF;
    // This asks the system for the keys held at this moment, not for the state that came with the
    // last event.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if (held & Qt::ShiftModifier)
        code |= 0x4000;
    if (held & Qt::ControlModifier)
        code |= 0x8000;
    return code;
}

// Colour items.

void CColorSwatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // An item without a colour value stays unpainted, background included.
    if (!index.isValid() || !index.data(Qt::UserRole).isValid())
        return;
    const bool lit = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, lit ? palette.highlight() : palette.base());
    const QRect r = option.rect;
    // QRect::right() is the last pixel inside, while CRect takes the edge after it, so the edges
    // are built from left plus width.
    const CRect swatch = ColorSwatchRect({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    painter->fillRect(QRect(swatch.left, swatch.top, swatch.Width(), swatch.Height()),
                      ToQColor(index.data(Qt::UserRole).toUInt()));
    painter->setPen(lit ? palette.highlightedText().color() : palette.text().color());
    // In a 100 by 20 item at x 0 the swatch ends at 18, so the text starts at 19 and is 99 - 18 =
    // 81 wide, which ends it on the item's last pixel.
    const QRect text(swatch.right + 1, r.top(), r.right() - swatch.right, r.height());
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize CColorSwatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int height = option.fontMetrics.height();
    // The swatch edge and the gap put the text at height - 1: with a font height of 16 it starts
    // at 15, and the width of text plus 19 leaves 4 pixels behind it.
    const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + height + 3;
    return {width, height};
}

CColorCombo::CColorCombo(QWidget* parent) : CComboBox(parent) {
    setItemDelegate(new CColorSwatchDelegate(this));
}

void CColorCombo::paintEvent(QPaintEvent*) {
    // The closed combo shows the current item as the list draws it.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the frame and the arrow only; the text is blanked because the delegate
    // writes it below.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    QStyleOptionViewItem item;
    item.initFrom(this);
    // The edit field's rectangle keeps the swatch and the text clear of the frame and the
    // drop-down arrow.
    item.rect = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // initFrom copies the combo's focus state, which the delegate would paint as a highlighted
    // item.
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    itemDelegate()->paint(&painter, item, model()->index(currentIndex(), 0));
}

CColorListBox::CColorListBox(QWidget* parent) : CListBox(parent) {
    setItemDelegate(new CColorSwatchDelegate(this));
}

// The link to the parameter.

bool CMidiParamEditorLink::ApplyText(const std::string& text) {
    // The order counts: the text is checked before the parameter receives it, and Apply runs only
    // when SetText took it.
    if (!m_param || !m_param->IsValidText(text) || !m_param->SetText(text))
        return false;
    return m_param->Apply(m_recorder);
}

bool CMidiParamEditorLink::ApplyItem(int index) {
    if (!m_param || !m_param->ReadListSelection(index))
        return false;
    return m_param->Apply(m_recorder);
}

void CMidiParamEditorLink::Beep() {
    ++m_beeps;
    QApplication::beep();
}

// The edit.

CMidiParamEdit::CMidiParamEdit(CMidiParam* param, COperationRecorder* recorder, QWidget* parent)
    : CEdit(parent), m_link(param, recorder) {
    if (param)
        setText(QString::fromStdString(param->GetText()));
}

// Says whether a typed character may enter the field. Without a parameter, or with an empty list
// of valid characters, any key may.
bool CMidiParamEdit::Allowed(int key, const QString& text) const {
    const CMidiParam* param = m_link.Param();
    if (!param)
        return true;
    const std::string allowed = param->GetValidChars();
    if (allowed.empty())
        return true;
    if (!text.isEmpty() && text.at(0).isPrint())
        return allowed.find(text.toStdString()) != std::string::npos;
    // The range test comes before the cast, because a large Qt key code cut down to a char could
    // match an unrelated character.
    return key >= 0 && key < 128 && allowed.find(static_cast<char>(key)) != std::string::npos;
}

bool CMidiParamEdit::event(QEvent* event) {
    // Keys the edit takes reach it before any shortcut of the window: typed characters, Delete and the editing
    // keys (Delete edits the text instead of deleting the selection of the window).
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool editing = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace ||
                             key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Home ||
                             key->key() == Qt::Key_End;
        // Shift may be held, for capitals and for selecting; with Control or Alt the base class
        // decides.
        const bool plain = (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        if (plain && (editing || (!key->text().isEmpty() && key->text().at(0).isPrint()))) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of firing a shortcut.
            event->accept();
            return true;
        }
    }
    return CEdit::event(event);
}

void CMidiParamEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (IsCommitKey(key)) {
        // The notice goes out whatever the parameter said: the host reads the field again.
        m_link.ApplyText(text().toStdString());
        // A refused text is thus replaced by the parameter's value. Field and parameter then
        // agree, so focusOutEvent finds nothing left to apply.
        if (CMidiParam* param = m_link.Param())
            setText(QString::fromStdString(param->GetText()));
        m_link.NotifyCommitted();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (CMidiParam* param = m_link.Param()) {
            param->Refresh();
            setText(QString::fromStdString(param->GetText()));
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down) {
        // A hosting list moves between its rows.
        if (QWidget* host = parentWidget()) {
            // sendEvent delivers before it returns, so the copy can live on the stack.
            QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
            QApplication::sendEvent(host, &copy);
        }
        // Without this Qt would pass the original event to the parent as well, and the host would
        // get the key twice.
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Only printable characters are filtered; Backspace and Control combinations go on to the base
    // class. Pasted text is checked by IsValidText when it is applied.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !Allowed(key, typed)) {
        m_link.Beep();
        event->accept();
        return;
    }
    CEdit::keyPressEvent(event);
}

void CMidiParamEdit::focusOutEvent(QFocusEvent* event) {
    CEdit::focusOutEvent(event);
    CMidiParam* param = m_link.Param();
    // Unchanged text ends here, so merely passing through the field records no edit.
    if (!param || text().toStdString() == param->GetText())
        return;
    if (!m_link.ApplyText(text().toStdString())) {
        // A refused value keeps the focus here.
        m_link.Beep();
        // Focus is still moving while this handler runs, so the call is queued until the event
        // loop is back. With `this` as its context it is dropped if the edit is destroyed first.
        // The refused text stays in the field to be corrected.
        QMetaObject::invokeMethod(
            this, [this] { setFocus(); }, Qt::QueuedConnection);
        return;
    }
    setText(QString::fromStdString(param->GetText()));
}

// The combos.

CMidiParamCombo::CMidiParamCombo(CMidiParam* param, COperationRecorder* recorder, QWidget* parent)
    : CComboBox(parent), m_link(param, recorder) {
    if (param) {
        // Items keep the parameter's order, because the combo's index is what ApplyItem hands back
        // to it.
        for (const std::string& item : param->GetListItems())
            AddString(item);
        SetCurSel(param->GetListSelection());
    }
}

void CMidiParamCombo::OnSelChange(int index) {
    CommitItem(m_link, index);
}

void CMidiParamCombo::keyPressEvent(QKeyEvent* event) {
    if (!TakeComboKey(*this, m_link, event))
        CComboBox::keyPressEvent(event);
}

CMidiColorParamCombo::CMidiColorParamCombo(CMidiParam* param, COperationRecorder* recorder, QWidget* parent)
    : CColorCombo(parent), m_link(param, recorder) {
    if (param) {
        const std::vector<std::string> items = param->GetListItems();
        // The row number serves both as the zero-based channel whose colour is shown and as the
        // index given to ApplyItem.
        for (std::size_t i = 0; i < items.size(); ++i)
            AddItem(MidiChannelColor(static_cast<int>(i)), items[i]);
        SetCurSel(param->GetListSelection());
    }
}

void CMidiColorParamCombo::OnSelChange(int index) {
    CommitItem(m_link, index);
}

void CMidiColorParamCombo::keyPressEvent(QKeyEvent* event) {
    if (!TakeComboKey(*this, m_link, event))
        CColorCombo::keyPressEvent(event);
}

}  // namespace corv
