/*
 * Builds the options window and keeps its controls in step with m_choices, which holds the whole
 * state. A click or a new combo item is passed to m_choices first; where that can change other
 * controls, Show then reloads the window from it. Show also raises m_showing, which the combo
 * handlers test so that values set by the program are not taken for the user's. The accessors in
 * the header read the same object, so the options are current without a separate saving step.
 */
#include "app/ui/CMidi2ScoreDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corv {

// The combos are filled before their signals are connected. Adding the first item to an empty
// combo makes it current and emits currentIndexChanged, which would otherwise overwrite the
// choices taken from the model. The closing Show then selects the real values.
CMidi2ScoreDialog::CMidi2ScoreDialog(const CMidi& midi, QWidget* parent)
    : CDialog(parent),
      m_choices(midi),
      m_none(new QCheckBox(QStringLiteral("&None"), this)),
      m_noteOn(new QComboBox(this)),
      m_duration(new QComboBox(this)),
      m_noteOnLabel(new QLabel(QStringLiteral("NoteOn"), this)),
      m_durationLabel(new QLabel(this)),
      m_readings(new QButtonGroup(this)),
      m_adjustments(new QButtonGroup(this)),
      m_tuplets(new QCheckBox(QStringLiteral("Interpret &Tuplets"), this)),
      m_byChannel(new QCheckBox(QStringLiteral("By MIDI &Channel"), this)),
      m_measures(new QComboBox(this)),
      m_voices(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("MIDI To DIZ"));
    auto* layout = new QVBoxLayout(this);

    auto* voicing = new QGroupBox(QStringLiteral("Staff Voicing"), this);
    auto* voicingLayout = new QFormLayout(voicing);
    // The index is one less than the number shown: index 2 stands for 3 voices.
    for (int voices = 1; voices <= 4; ++voices)
        m_voices->addItem(QString::number(voices));
    voicingLayout->addRow(QStringLiteral("Voices"), m_voices);
    voicingLayout->addRow(m_byChannel);
    layout->addWidget(voicing);

    auto* density = new QGroupBox(QStringLiteral("Density"), this);
    auto* densityLayout = new QFormLayout(density);
    // With Auto at index 0, each later index equals its number of measures, so index 4 is 4
    // measures.
    m_measures->addItem(QStringLiteral("Auto"));
    for (int measures = 1; measures <= 6; ++measures)
        m_measures->addItem(QString::number(measures));
    densityLayout->addRow(QStringLiteral("Measures per system"), m_measures);
    layout->addWidget(density);

    auto* quantization = new QGroupBox(QStringLiteral("Quantization"), this);
    auto* grid = new QFormLayout(quantization);
    grid->addRow(m_none);
    // Both combos get the same items in the same order, so an index means the same grid item in
    // either.
    for (int item = 0; item < CMidiToScoreChoices::kGridCount; ++item) {
        m_noteOn->addItem(QString::fromUtf8(CMidiToScoreChoices::GridItemText(item)));
        m_duration->addItem(QString::fromUtf8(CMidiToScoreChoices::GridItemText(item)));
    }
    grid->addRow(m_noteOnLabel, m_noteOn);
    grid->addRow(m_durationLabel, m_duration);
    const char* readings[] = {"NoteOn / Note&Off", "NoteOn / Note&Duration"};
    for (int reading = 0; reading < 2; ++reading) {
        auto* radio = new QRadioButton(QString::fromUtf8(readings[reading]), quantization);
        // The ids 0 and 1 are what ChooseLengthReading receives. The button groups also keep the
        // two sets of radio buttons apart; as plain siblings in one box they would exclude each
        // other.
        m_readings->addButton(radio, reading);
        grid->addRow(radio);
    }
    const char* adjustments[] = {"S&horten", "&Lengthen", "&Justify"};
    for (int adjustment = 0; adjustment < 3; ++adjustment) {
        auto* radio = new QRadioButton(QString::fromUtf8(adjustments[adjustment]), quantization);
        m_adjustments->addButton(radio, adjustment);
        grid->addRow(radio);
    }
    // The box only shows whether the grids are triplet grids.
    m_tuplets->setEnabled(false);
    grid->addRow(m_tuplets);
    layout->addWidget(quantization);

    // The signal clicked comes from the user and not from setChecked, so this handler needs no
    // m_showing test.
    connect(m_none, &QCheckBox::clicked, this, [this](bool checked) {
        m_choices.ClickNone(checked);
        Show();
    });
    // Qt reports -1 when a combo has no current item, and that is not a grid. Show runs afterwards
    // because the choice can affect the other controls.
    connect(m_noteOn, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (m_showing || item < 0)
            return;
        m_choices.ChooseNoteOnGrid(item);
        Show();
    });
    connect(m_duration, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (!m_showing && item >= 0)
            m_choices.ChooseDurationGrid(item);
    });
    connect(m_readings, &QButtonGroup::idClicked, this, [this](int reading) {
        m_choices.ChooseLengthReading(reading);
        Show();
    });
    connect(m_adjustments, &QButtonGroup::idClicked, this,
            [this](int adjustment) { m_choices.ChooseAdjustment(adjustment); });
    connect(m_byChannel, &QCheckBox::clicked, this, [this](bool checked) { m_choices.SetByChannel(checked); });
    connect(m_measures, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing && index >= 0)
            m_choices.SetMeasuresPerSystemIndex(index);
    });
    connect(m_voices, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing && index >= 0)
            m_choices.SetMaxVoiceIndex(index);
    });
    auto* buttons = new QFormLayout;
    layout->addLayout(buttons);
    AddOkCancelRow(*buttons);
    Show();
}

// Copies every choice into its control. Without m_showing, setCurrentIndex on the NoteOn combo
// would run its handler, which stores a grid and calls Show again in the middle of the update.
void CMidi2ScoreDialog::Show() {
    m_showing = true;
    m_none->setChecked(m_choices.None());
    m_noteOn->setCurrentIndex(m_choices.NoteOnItem());
    m_duration->setCurrentIndex(m_choices.DurationItem());
    const bool grids = m_choices.GridsEnabled();
    for (QWidget* control : {static_cast<QWidget*>(m_noteOn), static_cast<QWidget*>(m_duration),
                             static_cast<QWidget*>(m_noteOnLabel), static_cast<QWidget*>(m_durationLabel)})
        control->setEnabled(grids);
    for (QAbstractButton* radio : m_readings->buttons())
        radio->setEnabled(grids);
    for (QAbstractButton* radio : m_adjustments->buttons())
        radio->setEnabled(m_choices.AdjustmentEnabled());
    // button() returns null for an unknown id, so LengthReading must answer 0 or 1 and Adjustment
    // 0 to 2, the ids given in the constructor.
    m_readings->button(m_choices.LengthReading())->setChecked(true);
    m_adjustments->button(m_choices.Adjustment())->setChecked(true);
    m_durationLabel->setText(QString::fromUtf8(m_choices.DurationLabel()));
    m_tuplets->setChecked(m_choices.InterpretTuplets());
    m_byChannel->setChecked(m_choices.ByChannel());
    m_byChannel->setEnabled(m_choices.ByChannelEnabled());
    m_measures->setCurrentIndex(m_choices.MeasuresPerSystemIndex());
    m_voices->setCurrentIndex(m_choices.MaxVoiceIndex());
    m_showing = false;
}

void CMidi2ScoreDialog::DoDataExchange(CDataExchange& exchange) {
    // Every control hands its change over at once: loading shows the choices, saving has nothing left to take.
    if (!exchange.IsSaving())
        Show();
}

}  // namespace corv
