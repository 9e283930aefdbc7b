/*
 * Runs the window in which instrument templates are edited in place, with a strip of colour bars
 * beside the table. A click, a button or a scheme choice goes to the model first, and Refresh()
 * then rebuilds cells, scheme lists and open editor from it. Typing in an open editor reaches the
 * model without a rebuild, which would delete the editor in use. The strip takes colours from the
 * model and positions from the table while painting, so it needs a repaint when rows scroll or
 * change.
 */
#include "app/main/CInstrumentTemplatesDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/shell/CInstrumentTemplatesDialog.h"
#include "app/ui/CCVColorDlg.h"

namespace corv {
namespace {

using D = CInstrumentTemplatesDialog;

}  // namespace

CVoiceColorsListBox::CVoiceColorsListBox(QWidget* parent) : QTableWidget(0, 4, parent) {}

void CVoiceColorsListBox::scrollContentsBy(int dx, int dy) {
    QTableWidget::scrollContentsBy(dx, dy);
    // Scrolling can happen before SetStrip() has been called. The update is merely queued, so the
    // strip paints after the rows have reached their new positions.
    if (m_strip != nullptr)
        m_strip->update();
}

CVoiceColorsStatic::CVoiceColorsStatic(CInstrumentTemplatesDialog& model, QTableWidget& rows, QWidget* parent)
    : QWidget(parent), m_model(model), m_rows(rows) {
    setFixedWidth(24);
    // The default picker runs the colour dialog over the strip. SetColourPicker() can replace it,
    // and a replacement must likewise write to colour and return true to have the choice kept.
    m_picker = [this](std::uint32_t& colour) { return CCVColorDlg::Choose(colour, this); };
}

// Turns a height in the strip into one in the table's viewport by taking off the table's offset
// from the strip and the header above the viewport. If both start level and the viewport begins 25
// pixels down, y = 40 becomes 15. Both widgets must sit in the same window, because the offset is
// measured through window().
int CVoiceColorsStatic::RowAt(int y) const {
    // The strip lines up with the table's rows below its header.
    const int inTable = y - m_rows.viewport()->mapTo(&m_rows, QPoint(0, 0)).y() -
                        (m_rows.mapTo(window(), QPoint(0, 0)).y() - mapTo(window(), QPoint(0, 0)).y());
    const int row = m_rows.rowAt(inTable);
    // Below the last row rowAt() gives -1. The check against the model keeps a row that the table
    // still shows from indexing past the model's rows.
    return row >= 0 && row < m_model.RowCount() ? row : -1;
}

// Uses the same offset as RowAt(), added instead of subtracted, so a bar and the clicks on it
// agree. Change both together.
void CVoiceColorsStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int offset = m_rows.viewport()->mapTo(&m_rows, QPoint(0, 0)).y() +
                       (m_rows.mapTo(window(), QPoint(0, 0)).y() - mapTo(window(), QPoint(0, 0)).y());
    // Starts at the topmost visible row; an empty table gives -1 and no bars are drawn.
    for (int row = m_rows.rowAt(0); row >= 0 && row < m_model.RowCount(); ++row) {
        const int top = offset + m_rows.rowViewportPosition(row);
        const int bottom = top + m_rows.rowHeight(row);
        if (top > height())
            break;
        // A QRect built from two points includes both. For a row from 100 to 130 the bar covers
        // 103 to 131, and the next one starts at 133, which leaves a one-pixel gap.
        p.fillRect(QRect(QPoint(4, top + 3), QPoint(width() - 5, bottom + 1)),
                   ColourFromColourRef(m_model.RowColour(row)));
    }
    p.setPen(palette().color(QPalette::Dark));
    // Drawn after the bars so that they cannot cover the frame, and shrunk by one because
    // drawRect() puts its right and bottom lines one pixel outside the given size.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Updates model and table side by side without Refresh(). selectRow() does not emit cellClicked,
// so no cell click is passed to the model.
void CVoiceColorsStatic::mousePressEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint().y());
    if (row < 0)
        return;
    m_rows.setFocus();
    m_model.SelectRow(row);
    m_rows.selectRow(row);
}

void CVoiceColorsStatic::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint().y());
    // Calling an empty std::function would throw, so a strip without a picker ignores the double
    // click.
    if (row < 0 || !m_picker)
        return;
    // The picker works on a copy; a cancelled choice leaves the model as it was.
    std::uint32_t colour = m_model.RowColour(row);
    if (m_picker(colour)) {
        m_model.SetRowColour(row, colour);
        update();
    }
}

// The widgets are made without parents and get the dialog as parent through the layouts. m_strip
// waits for the body because it needs the finished table.
CInstrumentTemplatesDlg::CInstrumentTemplatesDlg(CInstrumentTemplatesDialog& model, QWidget* parent)
    : CScoreDialog(parent),
      m_model(model),
      m_instrumentScheme(new QComboBox),
      m_drumScheme(new QComboBox),
      m_table(new CVoiceColorsListBox),
      m_strip(nullptr),
      m_add(new QPushButton(QStringLiteral("&Add"))),
      m_default(new QPushButton(QStringLiteral("&Default"))),
      m_resetDefault(new QPushButton(QStringLiteral("&Reset Default"))),
      m_storeAsDefault(new QCheckBox(QStringLiteral("Apply these settings in for all future files"))) {
    setWindowTitle(QStringLiteral("Instrument Templates"));
    m_table->setObjectName(QStringLiteral("templates"));
    m_add->setObjectName(QStringLiteral("add"));
    m_resetDefault->setObjectName(QStringLiteral("resetDefault"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Abbr"), QStringLiteral("Instrument"), QStringLiteral("Transpose")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own cell editing is off; ShowEditor() places the editors as cell widgets when the model
    // asks for one.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_strip = new CVoiceColorsStatic(model, *m_table);
    m_strip->setObjectName(QStringLiteral("colours"));
    m_table->SetStrip(m_strip);
    // The item order is the scheme number itself, since Refresh() and the change handler pass the
    // index unconverted.
    m_instrumentScheme->addItems({QStringLiteral("GM"), QStringLiteral("MT32"), QStringLiteral("RolandGS"),
                                  QStringLiteral("YamahaXG"), QStringLiteral("Numeric"), QStringLiteral("Custom")});
    // Item 0 stands for drum scheme 6, see Refresh(); reordering these texts would show the wrong
    // scheme.
    m_drumScheme->addItems({QStringLiteral("None"), QStringLiteral("GM"), QStringLiteral("RolandGS"),
                            QStringLiteral("YamahaXG"), QStringLiteral("Numeric"), QStringLiteral("Custom")});

    auto* outer = new QVBoxLayout(this);
    auto* schemes = new QHBoxLayout;
    schemes->addWidget(m_instrumentScheme);
    schemes->addWidget(m_drumScheme);
    outer->addLayout(schemes);
    auto* rows = new QHBoxLayout;
    rows->addWidget(m_table, 1);
    rows->addWidget(m_strip);
    outer->addLayout(rows);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_default);
    buttons->addWidget(m_resetDefault);
    outer->addLayout(buttons);
    outer->addWidget(m_storeAsDefault);
    auto* okCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    outer->addWidget(okCancel);
    connect(okCancel, &QDialogButtonBox::accepted, this, &CInstrumentTemplatesDlg::accept);
    connect(okCancel, &QDialogButtonBox::rejected, this, &CInstrumentTemplatesDlg::reject);
    resize(560, 420);

    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (m_filling)
            return;
        m_model.ClickCell(row, static_cast<D::EColumn>(column));
        Refresh();
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_model.Add();
        Refresh();
    });
    // Takes error by reference, so the text written by the model call in the same argument list is
    // seen whichever argument is evaluated first. A failure without text stays silent.
    const auto report = [this](bool done, const std::string& error) {
        if (!done && !error.empty())
            QMessageBox::warning(this, windowTitle(), QString::fromStdString(error));
    };
    connect(m_default, &QPushButton::clicked, this, [this, report] {
        std::string error;
        report(m_model.LoadDefault(&error), error);
        Refresh();
    });
    connect(m_resetDefault, &QPushButton::clicked, this, [this, report] {
        std::string error;
        report(m_model.ResetDefault(&error), error);
        Refresh();
    });
    connect(m_instrumentScheme, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_model.SelectInstrumentScheme(index);
        Refresh();
    });
    connect(m_drumScheme, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_model.SelectDrumSchemeItem(index);
        Refresh();
    });
}

// Only the check box goes through the exchange; the other values reach the model as they are
// edited. When loading, the rest of the window is filled by Refresh().
void CInstrumentTemplatesDlg::DoDataExchange(CDataExchange& exchange) {
    int store = m_model.StoreAsDefault() ? 1 : 0;
    exchange.Check(m_storeAsDefault, store);
    if (exchange.IsSaving())
        m_model.StoreAsDefault() = store != 0;
    else
        Refresh();
}

void CInstrumentTemplatesDlg::Refresh() {
    // setCurrentIndex() below emits currentIndexChanged, which would otherwise send the shown
    // scheme back to the model and call Refresh() again.
    m_filling = true;
    // Old editors go first, so that at most the one ShowEditor() adds is left.
    for (int row = 0; row < m_table->rowCount(); ++row)
        for (int column = 0; column < 4; ++column)
            m_table->removeCellWidget(row, column);
    m_instrumentScheme->setCurrentIndex(m_model.Table().GetInstrumentScheme());
    // Drum schemes are numbered from 6 while the list counts from 0: scheme 8 selects item 2,
    // RolandGS.
    m_drumScheme->setCurrentIndex(m_model.Table().GetDrumScheme() - 6);
    m_table->setRowCount(m_model.RowCount());
    for (int row = 0; row < m_model.RowCount(); ++row) {
        const D::TRowText text = m_model.RowText(row);
        const QString cells[4] = {QString::fromStdString(text.name), QString::fromStdString(text.abbreviation),
                                  QString::fromStdString(text.instrument), QString::fromStdString(text.transposition)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == D::kInstrumentColumn && text.drum)
                item->setForeground(Qt::red);
            // The table takes ownership of the item and deletes the one it replaces.
            m_table->setItem(row, column, item);
        }
    }
    if (m_model.Selection() >= 0)
        m_table->selectRow(m_model.Selection());
    m_add->setEnabled(m_model.CanAdd());
    m_filling = false;
    // Comes after the rows are filled, because the editor is placed in a row that must already
    // exist.
    ShowEditor();
    m_strip->update();
}

void CInstrumentTemplatesDlg::ShowEditor() {
    const D::EEditor editor = m_model.Editor();
    if (editor == D::EEditor::None)
        return;
    const int row = m_model.EditorRow();
    if (editor == D::EEditor::Name || editor == D::EEditor::Abbreviation) {
        auto* edit = new QLineEdit(QString::fromStdString(m_model.EditorText()));
        edit->setObjectName(QStringLiteral("cellEdit"));
        edit->setMaxLength(editor == D::EEditor::Name ? D::kNameLength : D::kAbbreviationLength);
        // Connected after the length limit is set, so a cut made by setMaxLength() is not sent to
        // the model as typing.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_model.SetEditorText(text.toStdString()); });
        m_table->setCellWidget(row, editor == D::EEditor::Name ? D::kNameColumn : D::kAbbreviationColumn, edit);
        edit->selectAll();
        edit->setFocus();
        return;
    }
    auto* list = new QComboBox;
    list->setObjectName(QStringLiteral("cellList"));
    if (editor == D::EEditor::Transposition) {
        // Runs from high to low: item 0 is +kMaxTransposition and item kMaxTransposition is 0. The
        // item numbers exchanged with the model follow this order.
        for (int t = D::kMaxTransposition; t >= -D::kMaxTransposition; --t)
            list->addItem(QString::number(t));
    } else {
        const std::vector<std::string> names =
            editor == D::EEditor::DrumKit ? m_model.DrumKitNames() : m_model.ProgramNames();
        for (const std::string& name : names)
            list->addItem(QString::fromStdString(name));
    }
    // Set before the signal is connected, so showing the current item does not count as a choice.
    list->setCurrentIndex(m_model.EditorItem());
    connect(list, &QComboBox::currentIndexChanged, this, [this](int item) { m_model.SetEditorItem(item); });
    m_table->setCellWidget(row, editor == D::EEditor::Transposition ? D::kTranspositionColumn : D::kInstrumentColumn,
                           list);
    list->setFocus();
}

// Saves the check box, then lets the model decide whether the window may close. An error text
// after a successful OnOk() is shown as a warning but does not keep the window open.
void CInstrumentTemplatesDlg::accept() {
    UpdateData(true);
    std::string error;
    if (!m_model.OnOk(&error)) {
        Refresh();  // the open editor was committed; the dialog stays
        return;
    }
    if (!error.empty())
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(error));
    QDialog::accept();
}

// With an editor open, Cancel, Escape or the window's close button ends just that editor; the next
// one closes the dialog.
void CInstrumentTemplatesDlg::reject() {
    if (m_model.Editor() != D::EEditor::None) {
        m_model.CancelEditor();
        Refresh();
        return;
    }
    QDialog::reject();
}

}  // namespace corv
