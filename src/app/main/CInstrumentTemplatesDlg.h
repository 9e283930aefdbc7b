#pragma once
// The Instrument Templates window over the values and rules of app/shell/CInstrumentTemplatesDialog.h: the
// templates in a table edited in place, the colour strip beside it (a double click picks a row's colour), the
// naming schemes and the default-table buttons. Edit > Instrument Templates... runs it on the score's table.

#include <functional>

#include <QTableWidget>
#include <QWidget>

#include "app/main/SmallEditingDialogs.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace corv {

class CInstrumentTemplatesDialog;

// The templates' rows; scrolling them repaints the colour strip beside them, which lines up with the rows.
class CVoiceColorsListBox : public QTableWidget {
public:
    explicit CVoiceColorsListBox(QWidget* parent = nullptr);
    void SetStrip(QWidget* strip) { m_strip = strip; }

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    QWidget* m_strip = nullptr;
};

// The colour strip: one bar per visible row of the table in the row's colour.
class CVoiceColorsStatic : public QWidget {
public:
    CVoiceColorsStatic(CInstrumentTemplatesDialog& model, QTableWidget& rows, QWidget* parent = nullptr);
    // Asks for a row's new colour (the program's colour dialog); false when cancelled.
    using TColourPicker = std::function<bool(std::uint32_t& colour)>;
    void SetColourPicker(TColourPicker picker) { m_picker = std::move(picker); }
    // The row whose bar lies at y, or -1.
    int RowAt(int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CInstrumentTemplatesDialog& m_model;
    QTableWidget& m_rows;
    TColourPicker m_picker;
};

class CInstrumentTemplatesDlg : public CScoreDialog {
public:
    explicit CInstrumentTemplatesDlg(CInstrumentTemplatesDialog& model, QWidget* parent = nullptr);

    void accept() override;
    void reject() override;
    CVoiceColorsStatic* Strip() const { return m_strip; }
    QTableWidget* Rows() const { return m_table; }
    // Shows the model's rows, selection and open editor again.
    void Refresh();

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void ShowEditor();

    CInstrumentTemplatesDialog& m_model;
    bool m_filling = false;
    QComboBox* m_instrumentScheme;
    QComboBox* m_drumScheme;
    CVoiceColorsListBox* m_table;
    CVoiceColorsStatic* m_strip;
    QPushButton* m_add;
    QPushButton* m_default;
    QPushButton* m_resetDefault;
    QCheckBox* m_storeAsDefault;
};

}  // namespace corv
