#pragma once
// In-place editors of one MIDI event field (a CMidiParam): an edit box, a drop-down list, and a drop-down list of
// colour swatches for the channel; and the owner-drawn colour combo and list on which the channel lists are
// built. The editors change nothing themselves: they hand the typed text or the picked item to their parameter,
// which checks it and applies it as one undoable edit, and they say Committed once a value was taken.

#include <cstdint>
#include <functional>
#include <string>

#include <QStyledItemDelegate>

#include "app/ui/CComboBox.h"
#include "app/ui/CEdit.h"
#include "app/ui/CListBox.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {

class CMidiParam;
class COperationRecorder;

// The swatch of a colour item: a square inset by 2 pixels from the item's top-left corner, as high as the item
// less 4 pixels.
CRect ColorSwatchRect(const CRect& item);
// A key code with the modifiers held now: the low 14 bits, plus 0x4000 with Shift and 0x8000 with Control.
int AddModifierKeyBits(int keyCode);

// Paints an item of a colour control: the background (highlighted when selected), the swatch filled with the
// item's colour (its 32-bit value, a ColorRef), and the text 1 pixel right of it.
class CColorSwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CColorCombo : public CComboBox {
public:
    explicit CColorCombo(QWidget* parent = nullptr);
    // Adds an item with its colour as its value; answers its index.
    int AddItem(ColorRef color, const std::string& text) { return AddString(text, color); }
    ColorRef ItemColor(int index) const { return GetItemData(index); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CColorListBox : public CListBox {
public:
    explicit CColorListBox(QWidget* parent = nullptr);
    int AddItem(ColorRef color, const std::string& text) { return AddString(text, color); }
    ColorRef ItemColor(int index) const { return GetItemData(index); }
};

// Shared by the three editors: the parameter and the recorder its edits go through (neither owned).
class CMidiParamEditorLink {
public:
    CMidiParamEditorLink(CMidiParam* param, COperationRecorder* recorder) : m_param(param), m_recorder(recorder) {}
    CMidiParam* Param() const { return m_param; }
    // Told after a value was taken (the commit notice of the editors).
    void SetCommitted(std::function<void(CMidiParam*)> committed) { m_committed = std::move(committed); }
    void NotifyCommitted() const {
        if (m_committed)
            m_committed(m_param);
    }
    bool ApplyText(const std::string& text);
    bool ApplyItem(int index);
    int Beeps() const { return m_beeps; }
    void Beep();

private:
    CMidiParam* m_param;
    COperationRecorder* m_recorder;
    int m_beeps = 0;
    std::function<void(CMidiParam*)> m_committed;
};

class CMidiParamEdit : public CEdit {
public:
    CMidiParamEdit(CMidiParam* param, COperationRecorder* recorder, QWidget* parent = nullptr);
    CMidiParamEditorLink& Link() { return m_link; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool Allowed(int key, const QString& text) const;

    CMidiParamEditorLink m_link;
};

class CMidiParamCombo : public CComboBox {
public:
    CMidiParamCombo(CMidiParam* param, COperationRecorder* recorder, QWidget* parent = nullptr);
    CMidiParamEditorLink& Link() { return m_link; }

protected:
    // The user's pick commits at once.
    void OnSelChange(int index) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CMidiParamEditorLink m_link;
};

// The channel's editor: one swatch item per channel.
class CMidiColorParamCombo : public CColorCombo {
public:
    CMidiColorParamCombo(CMidiParam* param, COperationRecorder* recorder, QWidget* parent = nullptr);
    CMidiParamEditorLink& Link() { return m_link; }
    // One item per channel: its colour and its text; answers the index.
    int AddItem(ColorRef color, const std::string& text) { return CColorCombo::AddItem(color, text); }

protected:
    void OnSelChange(int index) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CMidiParamEditorLink m_link;
};

}  // namespace corv
