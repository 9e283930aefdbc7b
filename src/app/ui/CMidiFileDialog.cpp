/*
 * Moves a copy of the global MIDI settings into the controls and back through one exchange method
 * that serves both directions. The constructor fills the combo boxes so that time signature, key
 * and naming scheme travel as indices, while ticks per quarter and tempo travel as text. The
 * caller's values stay untouched; the result is read from the dialog's own copy.
 */
#include "app/ui/CMidiFileDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

#include "app/ui/MidiEditorDialogs.h"

namespace corv {

CMidiFileDialog::CMidiFileDialog(const TMidiFileValues& values, QWidget* parent)
    : CDialog(parent),
      m_values(values),
      m_tempoEdit(new QLineEdit(this)),
      m_tempoBar(MakePairedScrollBar(values.system.tempoMin, values.system.tempoMax, values.system.tempo, this)),
      m_division(new QComboBox(this)),
      m_numerator(new QComboBox(this)),
      m_denominator(new QComboBox(this)),
      m_key(new QComboBox(this)),
      m_major(new QRadioButton(QStringLiteral("Major"), this)),
      m_minor(new QRadioButton(QStringLiteral("Minor"), this)),
      m_scheme(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Global Settings"));
    m_division->setEditable(true);
    for (const int division : MidiDivisionChoices())
        m_division->addItem(QString::number(division));
    for (int n = 1; n <= 32; ++n)
        m_numerator->addItem(QString::number(n));
    // Index i stands for the denominator 2 to the power i, so index 2 is 4 and index 6 is 64.
    for (int d = 1; d <= 64; d *= 2)
        m_denominator->addItem(QString::number(d));
    // The key index is the signature plus 7: index 0 is -7, index 7 is 0 and index 14 is 7.
    for (int i = 0; i <= 14; ++i)
        m_key->addItem(QString::fromStdString(KeySignatureName(i - 7)));
    for (const std::string& name : MidiNamingSchemeNames())
        m_scheme->addItem(QString::fromStdString(name));

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Tempo"), m_tempoEdit);
    layout->addRow(m_tempoBar);
    layout->addRow(QStringLiteral("Ticks per quarter"), m_division);
    AddTimeAndKeyRows(*layout, m_numerator, m_denominator, m_key, m_major, m_minor);
    layout->addRow(QStringLiteral("Instrument names"), m_scheme);

    m_tempoCheck = MakeTempoCheck(m_tempoEdit, m_tempoBar, m_values.system);
    AddOkCancelRow(*layout);
}

// Loads the controls when not saving, otherwise reads them back. It uses m_tempoCheck, so it must
// not run before the constructor body has finished.
void CMidiFileDialog::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving()) {
        m_tempoEdit->setText(QString::number(m_values.system.tempo));
        m_tempoCheck->SetText(std::to_string(m_values.system.tempo));
        // Set as text, not as an index, because the division may be a number that is not among the
        // offered choices.
        m_division->setEditText(QString::number(m_values.division));
        m_numerator->setCurrentIndex(m_values.system.numeratorIndex);
        m_denominator->setCurrentIndex(m_values.system.denominatorIndex);
        m_key->setCurrentIndex(m_values.system.keyIndex);
        (m_values.system.mode == 0 ? m_major : m_minor)->setChecked(true);
        m_scheme->setCurrentIndex(std::clamp(m_values.namingScheme, 0, m_scheme->count() - 1));
        return;
    }
    const std::optional<int> division =
        TMidiFileValues::ParseDivision(m_division->currentText().trimmed().toStdString());
    // Text that cannot be parsed fails the exchange before anything is written to m_values, and
    // the focus goes to the field to correct.
    if (!division) {
        m_division->setFocus();
        exchange.Fail();
        return;
    }
    m_values.division = *division;
    // A combo box without a current entry reports -1, which becomes the first entry here and in
    // the lines below.
    m_values.system.numeratorIndex = std::max(0, m_numerator->currentIndex());
    m_values.system.denominatorIndex = std::max(0, m_denominator->currentIndex());
    m_values.system.keyIndex = std::max(0, m_key->currentIndex());
    m_values.system.mode = m_minor->isChecked() ? 1 : 0;
    m_values.namingScheme = std::max(0, m_scheme->currentIndex());
    // Checked last, when the other settings are already in m_values. An empty field skips
    // LeaveTempo just as 0 does; for other text, a false result from it fails the exchange.
    const std::string tempo = m_tempoEdit->text().toStdString();
    // A model without a tempo event shows 0, which OK leaves as it is.
    if (!tempo.empty() && tempo != "0" && !m_values.system.LeaveTempo(tempo))
        exchange.Fail();
}

}  // namespace corv
