/*
 * Keeps a note list, an edit, a spin box, a slider and a preview showing one tempo, which lives in
 * the caller's CTempoValues. A change in a control goes into m_values first, and ShowValues then
 * writes the result back to all of them. m_showing marks those writes so that they do not return
 * as user input, and m_initialised holds the handlers off until OnInitDialog has opened the
 * values.
 */
#include "app/main/CTempoDlg.h"

#include "layout/CMusicFontCache.h"
#include "platform/gdi/qt/CQtDeviceContext.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>

namespace corv {

CTempoCtrl::CTempoCtrl(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 48);
}

void CTempoCtrl::SetTempo(int beatUnit, int dots, int beatsPerMinute) {
    m_beatUnit = beatUnit;
    m_dots = dots;
    m_beatsPerMinute = beatsPerMinute;
    update();
}

void CTempoCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::WindowText));
    CQtDeviceContext dc(&painter);
    // The font cache is built anew for each paint because it is tied to a device context that
    // lives no longer than this painter.
    CMusicFontCache fonts;
    fonts.SetDevice(&dc, 12, 12, 100);
    fonts.DrawMetronomeMark(area.left() + 10, area.bottom() - 20, m_beatUnit, m_dots, m_beatsPerMinute);
}

CTempoDlg::CTempoDlg(CTempoValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_preview(new CTempoCtrl),
      m_baseNote(new QComboBox),
      m_edit(new QLineEdit),
      m_spin(new QSpinBox),
      m_slider(new QSlider(Qt::Horizontal)) {
    setWindowTitle(QStringLiteral("Tempo"));
    for (const auto& note : CTempoValues::kBaseNotes)
        m_baseNote->addItem(QString::fromLatin1(note.text), note.data);
    // The validator is wider than the tempo range so that a value can be typed digit by digit: 120
    // begins as 1, which is below the minimum.
    m_edit->setValidator(new QIntValidator(0, 999, m_edit));
    m_spin->setRange(CTempoValues::kMinimum, CTempoValues::kMaximum);
    // A slider step is ten beats, so 3 to 20 covers 30 to 200.
    m_slider->setRange(3, 20);
    m_slider->setTickPosition(QSlider::TicksBelow);
    auto* layout = new QFormLayout(this);
    layout->addRow(m_preview);
    layout->addRow(QStringLiteral("&Base note"), m_baseNote);
    auto* value = new QHBoxLayout;
    value->addWidget(m_edit);
    value->addWidget(m_spin);
    layout->addRow(QStringLiteral("&Tempo value"), value);
    layout->addRow(m_slider);
    auto* marks = new QHBoxLayout;
    for (const char* mark : {"30", "50", "100", "150", "200"}) {
        marks->addWidget(new QLabel(QString::fromLatin1(mark)));
        marks->addStretch();
    }
    layout->addRow(marks);
    AddOkCancelRow(*layout);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_initialised || m_showing)
            return;
        m_values.EditChanged(text.toStdString());
        ShowValues();
    });
    // Unlike the edit's textEdited, valueChanged is also sent when the program sets the value, so
    // without the m_showing test ShowValues would call itself again through here.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int beats) {
        if (!m_initialised || m_showing)
            return;
        m_values.EditChanged(std::to_string(beats));
        ShowValues();
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (!m_initialised || m_showing)
            return;
        m_values.SliderMoved(position);
        ShowValues();
    });
    connect(m_baseNote, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!m_initialised || m_showing)
            return;
        m_values.SelectBaseNote(row);
        ShowValues();
    });
}

void CTempoDlg::OnInitDialog() {
    m_values.Open();
    m_initialised = true;
    if (SyncBaseNote(false))
        ShowValues();
}

bool CTempoDlg::SyncBaseNote(bool store) {
    if (!m_initialised)
        return false;
    if (store) {
        // A row's data is dots * 256 + beat unit: one dot and unit 4 make 260, from which 260 /
        // 256 gives 1 and 260 & 0xF gives 4.
        const int data = m_baseNote->currentData().toInt();
        m_values.dots = data / 256;
        m_values.beatUnit = data & 0xF;
        return true;
    }
    const int row = m_baseNote->findData(m_values.dots * 256 + m_values.beatUnit);
    // Without the flag the fallback row would be stored through the list's handler and replace the
    // values' own unit and dots.
    m_showing = true;
    m_baseNote->setCurrentIndex(row >= 0 ? row : 1);
    m_showing = false;
    return true;
}

void CTempoDlg::ShowValues() {
    m_showing = true;
    m_baseNote->setCurrentIndex(m_values.Selected());
    // QLineEdit::setText moves the cursor to the end, so text that already matches is left alone;
    // otherwise typing in the middle of a number would throw the cursor out of place.
    if (m_edit->text().toStdString() != m_values.EditText())
        m_edit->setText(QString::fromStdString(m_values.EditText()));
    m_spin->setValue(m_values.beatsPerMinute);
    m_slider->setValue(m_values.SliderPosition());
    m_showing = false;
    UpdatePreview();
}

void CTempoDlg::UpdatePreview() {
    // Selected must be a valid row here, since it indexes kBaseNotes unchecked.
    const auto& note = CTempoValues::kBaseNotes[static_cast<std::size_t>(m_values.Selected())];
    m_preview->SetTempo(note.data & 0xF, note.data / 256, m_values.beatsPerMinute);
}

void CTempoDlg::DoDataExchange(CDataExchange&) {
    // The controls move the values as they change; OK takes them (accept).
}

// The base note has to be stored before Ok completes the values. QDialog::accept is named in full
// because this class's accept calls OnOK and would recurse without end.
void CTempoDlg::OnOK() {
    if (!SyncBaseNote(true))
        return;
    m_values.Ok();
    QDialog::accept();
}

}  // namespace corv
