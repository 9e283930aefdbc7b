/*
 * Builds the modal property dialogs for score symbols and runs them for the score editor. A dialog
 * works on a values object owned by the caller: DoDataExchange copies between it and the controls
 * in the direction the exchange reports, and OnInitDialog, where overridden, prepares the controls
 * before loading them. Flags such as m_moving, m_showing and m_filling hold off the change
 * handlers while code, not the user, sets the controls. CPropertyDialogs creates a dialog on the
 * stack, hands it to its runner and reports whether the result was 1, for OK. Some controls write
 * to the values or the stored settings before OK, so a false result does not promise untouched
 * values.
 */
#include "app/main/SymbolPropertyDialogs.h"

#include "app/main/CDrumSetDlg.h"
#include "app/main/CTempoDlg.h"
#include "app/main/PaletteCustomDialogs.h"
#include "properties/IPropertiesOwner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>

#include <algorithm>
#include <limits>

namespace corv {

namespace {

// The measure count's slot among the rest tool's custom values.
constexpr std::size_t kRestCount = 0;

// The slider is made without a parent; adding it to the dialog's layout is what gives it an owner.
// The range is fixed here, before a caller connects valueChanged, so setting it up triggers no
// handler.
QSlider* NewSlider(int minimum, int maximum) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

// Loading goes through setValue, which holds the number to the slider's range and emits
// valueChanged if the position changes. A dialog with a handler on that signal must expect it
// during a load, and a stored number outside the range comes back clamped on the next save.
void ExchangeSlider(CDataExchange& exchange, QSlider* slider, int& value) {
    if (exchange.IsSaving())
        value = slider->value();
    else
        slider->setValue(value);
}

// Shows a number that belongs to a slider. Being read-only, it is never read back; the dialogs
// take the number from the slider or the values.
QLineEdit* NewReadOnlyEdit() {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setMaximumWidth(60);
    return edit;
}

}  // namespace

// Arpeggio.

CArpeggioPropDlg::CArpeggioPropDlg(TArpeggioPropValues& values, IPropertiesOwner& settings, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_slider(NewSlider(0, 4)),
      m_all(new QCheckBox(QStringLiteral("Apply these settings to all arpeggios"))),
      m_future(new QCheckBox(QStringLiteral("Apply these settings in for all future files?"))),
      m_back(new QPushButton(QStringLiteral("Back to default"))),
      m_reset(new QPushButton(QStringLiteral("Reset Defaults"))) {
    setWindowTitle(QStringLiteral("Arpeggio properties"));
    auto* layout = new QFormLayout(this);
    layout->addRow(m_slider);
    // The slider has five positions, 0 to 4, so the three captions stand for 0, 2 and 4, and the
    // stretches between them keep them roughly under those ticks.
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Don't play arpeggio")));
    labels->addStretch();
    labels->addWidget(new QLabel(QStringLiteral("Half duration arpeggio")));
    labels->addStretch();
    labels->addWidget(new QLabel(QStringLiteral("Full duration arpeggio")));
    layout->addRow(labels);
    layout->addRow(m_all);
    layout->addRow(m_future);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_reset);
    layout->addRow(buttons);
    AddOkCancelRow(*layout);
    // The stored setting is not a slider position, so it is converted first. Only the slider moves
    // here; the values get the new position when the controls are next saved. The handler captures
    // settings by reference, so that object must outlive the dialog.
    connect(m_back, &QPushButton::clicked, this, [this, &settings] {
        m_slider->setValue(TArpeggioPropValues::ValueToPosition(settings.GetSettingInt(propsetting::kArpeggio)));
    });
    // The stored default changes at once, also when the dialog is then cancelled.
    connect(m_reset, &QPushButton::clicked, this, [&settings] { settings.SetSettingInt(propsetting::kArpeggio, 32); });
}

// The values hold the slider position itself, 0 to 4, and no conversion to the stored form of the
// setting takes place here.
void CArpeggioPropDlg::DoDataExchange(CDataExchange& exchange) {
    ExchangeSlider(exchange, m_slider, m_values.position);
    exchange.Check(m_all, m_values.applyToAll);
    exchange.Check(m_future, m_values.futureFiles);
}

// Barline.

CBarlinePropertiesDlg::CBarlinePropertiesDlg(TBarlinePropValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_playback(new QComboBox),
      m_pageLayout(new QComboBox),
      m_invisible(new QCheckBox(QStringLiteral("Make invisible"))),
      m_split(new QCheckBox(QStringLiteral("Split Systems"))),
      m_repeatLabel(new QLabel(QStringLiteral("Repeat Section:"))),
      m_repeat(new QComboBox) {
    setWindowTitle(QStringLiteral("Barline Properties"));
    m_playback->addItems({QStringLiteral("Current Time Signature"), QStringLiteral("As written")});
    m_pageLayout->addItems({QStringLiteral("Default"), QStringLiteral("Break page at this barline"),
                            QStringLiteral("Never break system at this barline")});
    // The row index is the repeat count less 2: row 0 is 2, row 1 is 3 and row 6 is 8. Adding or
    // reordering rows would change what repeatIndex means.
    m_repeat->addItem(QStringLiteral("2 (Default)"));
    for (int count = 3; count <= 8; ++count)
        m_repeat->addItem(QString::number(count));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Playback:\n(number of beats in measure)"), m_playback);
    layout->addRow(QStringLiteral("Page layout:"), m_pageLayout);
    layout->addRow(m_invisible);
    layout->addRow(QStringLiteral("Actions:"), m_split);
    layout->addRow(m_repeatLabel, m_repeat);
    AddOkCancelRow(*layout);
}

// The values decide which controls the user may change. A greyed control still takes part in the
// exchange and is read back on saving; the repeat row alone is held back there.
void CBarlinePropertiesDlg::OnInitDialog() {
    m_split->setEnabled(m_values.splitEnabled != 0);
    m_repeat->setEnabled(m_values.repeatEnabled != 0);
    m_repeatLabel->setEnabled(m_values.repeatEnabled != 0);
    m_playback->setEnabled(m_values.playbackEnabled != 0);
    UpdateData(false);
}

void CBarlinePropertiesDlg::DoDataExchange(CDataExchange& exchange) {
    exchange.Index(m_playback, m_values.playbackIndex);
    exchange.Index(m_pageLayout, m_values.pageLayoutIndex);
    exchange.Check(m_invisible, m_values.invisible);
    exchange.Check(m_split, m_values.splitSystems);
    // A count outside the list is shown as the first row but written back as it was.
    int repeat = m_values.repeatIndex;
    // The exchange works on a local copy, so that saving with the repeat list disabled drops the
    // row it read and leaves m_values.repeatIndex as the caller set it.
    exchange.Index(m_repeat, repeat);
    if (exchange.IsSaving() && m_values.repeatEnabled != 0)
        m_values.repeatIndex = repeat;
}

// Key signature.

CKeySignaturePropertiesDlg::CKeySignaturePropertiesDlg(TKeySignaturePropValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_list(new QComboBox),
      m_hide(new QCheckBox(QStringLiteral("Don't show key change at the end of staff."))) {
    setWindowTitle(QStringLiteral("Key Signature properties"));
    // The row index is what gets stored, so the order matters: "-" is row 7, flats count down from
    // it and sharps count up. Thus "3b" is row 4 and "2#" is row 9.
    for (const char* row : {"7b", "6b", "5b", "4b", "3b", "2b", "1b", "-", "1#", "2#", "3#", "4#", "5#", "6#", "7#"})
        m_list->addItem(QString::fromLatin1(row));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Signature type:"), m_list);
    layout->addRow(m_hide);
    AddOkCancelRow(*layout);
}

void CKeySignaturePropertiesDlg::DoDataExchange(CDataExchange& exchange) {
    exchange.Check(m_hide, m_values.hideCourtesy);
    exchange.Index(m_list, m_values.signatureIndex);
}

// Time signature.

CTimeSignaturePropertiesDlg::CTimeSignaturePropertiesDlg(TTimeSignaturePropValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_box(new QComboBox),
      m_hide(new QCheckBox(QStringLiteral("Don't show signature change at the end of system."))) {
    setWindowTitle(QStringLiteral("Time Signature properties"));
    // The rows are only suggestions. The box is editable and the exchange carries its text, not a
    // row index, so the order of the rows can change without touching stored data.
    m_box->setEditable(true);
    for (const char* row : {"C", "C|", "2/2", "4/4", "8/8", "2/4", "4/8", "6/4", "3/4", "12/8", "9/8", "6/8", "3/8"})
        m_box->addItem(QString::fromLatin1(row));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Signature type:"), m_box);
    layout->addRow(m_hide);
    AddOkCancelRow(*layout);
}

// Saving takes the text exactly as typed, unparsed; accept hands it to TakeText afterwards.
// Loading sets the edit text directly, so a signature that is not in the list is shown as well.
void CTimeSignaturePropertiesDlg::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving())
        m_values.text = m_box->currentText().toStdString();
    else
        m_box->setEditText(QString::fromStdString(m_values.text));
    exchange.Check(m_hide, m_values.hideCourtesy);
}

void CTimeSignaturePropertiesDlg::accept() {
    // A text that does not parse keeps the signature; the dialog closes in every case.
    if (UpdateData(true))
        m_values.TakeText();
    // The base is named as QDialog, so closing does not go through any accept of CScoreDialog, and
    // the controls are saved just once, above.
    QDialog::accept();
}

// Trill.

CTrillPropDlg::CTrillPropDlg(TTrillPropValues& values, IPropertiesOwner& settings, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_slider(NewSlider(1, 32)),
      m_level(NewReadOnlyEdit()),
      m_future(new QCheckBox(QStringLiteral("Apply these settings in for all future files?"))),
      m_all(new QCheckBox(QStringLiteral("Apply this settings to all trills"))),
      m_back(new QPushButton(QStringLiteral("Back to default"))),
      m_reset(new QPushButton(QStringLiteral("Reset Defaults"))) {
    setWindowTitle(QStringLiteral("Trill Properties"));
    auto* layout = new QFormLayout(this);
    auto* marks = new QHBoxLayout;
    for (const char* mark : {"4th", "8th", "16th", "32nd", "64th", "128th"}) {
        marks->addWidget(new QLabel(QString::fromLatin1(mark)));
        marks->addStretch();
    }
    layout->addRow(marks);
    layout->addRow(m_slider);
    layout->addRow(QStringLiteral("Permutation Level"), m_level);
    // The loop runs over m_examples and reads a name for each entry, so this list must have as
    // many names as there are labels. ShowExamples fills the same labels by index, with the counts
    // in this order.
    const char* names[] = {"whole note", "half note", "quarter note", "eighth note", "16th"};
    for (std::size_t i = 0; i < m_examples.size(); ++i) {
        m_examples[i] = new QLabel;
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(names[i]) + QStringLiteral(" will create")));
        row->addWidget(m_examples[i]);
        row->addWidget(new QLabel(QStringLiteral("subnotes.")));
        layout->addRow(row);
    }
    layout->addRow(m_future);
    layout->addRow(m_all);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_reset);
    layout->addRow(buttons);
    AddOkCancelRow(*layout);
    // The level is written to the values with each move of the slider, not just on OK, because
    // ShowExamples reads it from there. After Cancel the values can therefore hold the last
    // position tried.
    connect(m_slider, &QSlider::valueChanged, this, [this](int level) {
        m_values.level = level;
        ShowExamples();
    });
    // Only the low six bits of the setting are used as the level: 0x45 gives 5. The slider then
    // holds the result to its range of 1 to 32, so 40 would become 32.
    connect(m_back, &QPushButton::clicked, this, [this, &settings] {
        m_slider->setValue(settings.GetSettingInt(propsetting::kTrillLevel) & 0x3F);
        ShowExamples();
    });
    // Only the stored default is set to 5. The slider and the examples stay as they are until Back
    // to default reads the setting again.
    connect(m_reset, &QPushButton::clicked, this, [&settings] { settings.SetSettingInt(propsetting::kTrillLevel, 5); });
}

// Reads the level from the values, not from the slider, so callers must have brought
// m_values.level up to date first.
void CTrillPropDlg::ShowExamples() {
    m_level->setText(QString::number(m_values.level));
    const std::array<int, 5> counts = TTrillPropValues::Examples(m_values.level);
    for (std::size_t i = 0; i < counts.size(); ++i)
        m_examples[i]->setText(QString::number(counts[i]));
}

void CTrillPropDlg::DoDataExchange(CDataExchange& exchange) {
    ExchangeSlider(exchange, m_slider, m_values.level);
    exchange.Check(m_future, m_values.futureFiles);
    exchange.Check(m_all, m_values.applyToAll);
    // The slider's own signal cannot be relied on here: it starts at its minimum, 1, so loading a
    // level of 1 changes nothing, emits nothing and would leave the level and the example texts
    // blank.
    if (!exchange.IsSaving())
        ShowExamples();
}

// Tuplet.

CTupletPropertiesDlg::CTupletPropertiesDlg(TTupletPropValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_division(new QSpinBox),
      m_value(new QSpinBox),
      m_hideNumber(new QCheckBox(QStringLiteral("Value Number"))),
      m_hideSymbol(new QCheckBox(QStringLiteral("Symbol"))),
      m_numberScope(new QComboBox),
      m_visibilityScope(new QComboBox) {
    setWindowTitle(QStringLiteral("Tuplet Properties:"));
    // The spins step within 1..100; a number typed past them is taken and held to at least 1 on OK.
    m_division->setRange(0, std::numeric_limits<int>::max());
    m_value->setRange(0, std::numeric_limits<int>::max());
    m_numberScope->addItems({QStringLiteral("Only this symbol"), QStringLiteral("All symbols")});
    m_visibilityScope->addItems({QStringLiteral("Only this symbol"), QStringLiteral("All subsequent symbols")});
    auto* layout = new QFormLayout(this);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Division")));
    numbers->addWidget(m_division);
    numbers->addWidget(new QLabel(QStringLiteral(":")));
    numbers->addWidget(new QLabel(QStringLiteral("Value")));
    numbers->addWidget(m_value);
    layout->addRow(numbers);
    layout->addRow(new QLabel(QStringLiteral("Hide")));
    // The check boxes take the label column of the form, so each hide option stands beside the
    // list that sets how far it reaches. Both come under the "Hide" caption, which is why their
    // own texts leave that word out.
    layout->addRow(m_hideNumber, m_numberScope);
    layout->addRow(m_hideSymbol, m_visibilityScope);
    AddOkCancelRow(*layout);
}

void CTupletPropertiesDlg::DoDataExchange(CDataExchange& exchange) {
    // The limits given to the exchange are as wide as they can be made symmetrically, so they turn
    // down no number the spin boxes can hold. The spin boxes' own range already keeps out
    // negatives.
    constexpr int kAny = std::numeric_limits<int>::max();
    exchange.Number(m_division, m_values.division, -kAny, kAny);
    exchange.Number(m_value, m_values.value, -kAny, kAny);
    exchange.Check(m_hideNumber, m_values.hideNumber);
    exchange.Check(m_hideSymbol, m_values.hideSymbol);
    exchange.Index(m_numberScope, m_values.numberScope);
    exchange.Index(m_visibilityScope, m_values.visibilityScope);
}

// The value dialog.

CDynaChunkPropDlg::CDynaChunkPropDlg(CDynaChunkPropValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_label1(new QLabel),
      m_label2(new QLabel),
      m_slider1(NewSlider(0, 0)),
      m_slider2(NewSlider(0, 0)),
      m_text1(NewReadOnlyEdit()),
      m_text2(NewReadOnlyEdit()),
      m_none(new QCheckBox),
      m_all(new QCheckBox),
      m_future(new QCheckBox(QStringLiteral("Apply these settings in for all future files?"))),
      m_customLabel(new QLabel(QStringLiteral("Uncommon name:\n (leave empty for default)"))),
      m_custom(new QLineEdit),
      m_back(new QPushButton(QStringLiteral("Back to default"))),
      m_reset(new QPushButton(QStringLiteral("Reset Defaults"))) {
    // One layout carries the controls for every use of this dialog. OnInitDialog then hides those
    // the values do not call for and fills in the texts and slider ranges, which are still empty
    // and 0 to 0 here.
    auto* layout = new QFormLayout(this);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(m_slider1);
    row1->addWidget(m_text1);
    layout->addRow(m_label1, row1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(m_slider2);
    row2->addWidget(m_text2);
    layout->addRow(m_label2, row2);
    layout->addRow(m_none);
    layout->addRow(m_customLabel, m_custom);
    layout->addRow(m_all);
    layout->addRow(m_future);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_reset);
    layout->addRow(buttons);
    AddOkCancelRow(*layout);
    connect(m_slider1, &QSlider::valueChanged, this, [this] { SliderMoved(1); });
    connect(m_slider2, &QSlider::valueChanged, this, [this] { SliderMoved(2); });
    // The flag is stored at once because EnableSlider2 asks the values, not the check box, whether
    // the second slider may be used.
    connect(m_none, &QCheckBox::toggled, this, [this](bool on) {
        m_values.noneFlag = on ? 1 : 0;
        EnableSlider2();
    });
    // The controls are saved first so that edits made elsewhere in the dialog are in the values;
    // otherwise the reload after BackToDefault would put older contents back over them.
    // EnableSlider2 is called outright because toggled is not emitted if the box keeps its state.
    connect(m_back, &QPushButton::clicked, this, [this] {
        UpdateData(true);
        m_values.BackToDefault();
        UpdateData(false);
        EnableSlider2();
    });
    // Acts through the values alone. Nothing is reloaded here, so the controls keep showing what
    // the user had set.
    connect(m_reset, &QPushButton::clicked, this, [this] { m_values.ResetDefaults(); });
}

void CDynaChunkPropDlg::OnInitDialog() {
    setWindowTitle(QString::fromStdString(m_values.caption));
    m_all->setText(QString::fromStdString(m_values.applyToAllText));
    m_none->setText(QString::fromStdString(m_values.noneText));
    m_label1->setText(QString::fromStdString(m_values.label1));
    m_label2->setText(QString::fromStdString(m_values.label2));
    // Setting a range can move a slider and emit valueChanged: with a minimum of 10, a slider at 0
    // jumps to 10. Without the flag SliderMoved would write that position into the values before
    // they had been loaded.
    m_moving = true;
    m_slider1->setRange(m_values.minimum, m_values.maximum);
    m_slider2->setRange(m_values.minimum, m_values.maximum);
    m_moving = false;
    // A label, slider and text box are hidden together, as are the custom text and its label.
    // Hidden controls still take part in the exchange.
    m_none->setVisible(!m_values.hideNone);
    m_label1->setVisible(!m_values.hideSlider1);
    m_slider1->setVisible(!m_values.hideSlider1);
    m_text1->setVisible(!m_values.hideSlider1);
    m_label2->setVisible(!m_values.hideSlider2);
    m_slider2->setVisible(!m_values.hideSlider2);
    m_text2->setVisible(!m_values.hideSlider2);
    m_customLabel->setVisible(m_values.showCustomText);
    m_custom->setVisible(m_values.showCustomText);
    m_all->setVisible(m_values.showApplyToAll);
    m_future->setVisible(m_values.showFutureFiles);
    m_reset->setVisible(m_values.showReset);
    // Loading has to follow the range setup, since with the initial range of 0 to 0 any position
    // would be clamped to 0. The second slider's state is set separately because an unchecked box
    // that stays unchecked emits no toggled signal.
    UpdateData(false);
    EnableSlider2();
}

// Handles a user move of either slider, with 1 or 2 telling which. MoveSlider may change both
// numbers, so both sliders and both texts are then written back from the values.
void CDynaChunkPropDlg::SliderMoved(int slider) {
    if (m_moving)
        return;
    // Setting the sliders below emits valueChanged again. The flag makes those nested calls return
    // at once, so that one move by the user leads to one call of MoveSlider.
    m_moving = true;
    m_values.MoveSlider(slider, (slider == 1 ? m_slider1 : m_slider2)->value());
    m_slider1->setValue(m_values.slider1);
    m_slider2->setValue(m_values.slider2);
    m_text1->setText(QString::number(m_values.slider1));
    m_text2->setText(QString::number(m_values.slider2));
    m_moving = false;
}

// The slider and its number box follow the same test, so this must run after any change to the
// values that could alter the answer, such as noneFlag or a return to defaults.
void CDynaChunkPropDlg::EnableSlider2() {
    m_slider2->setEnabled(m_values.Slider2Enabled());
    m_text2->setEnabled(m_values.Slider2Enabled());
}

void CDynaChunkPropDlg::DoDataExchange(CDataExchange& exchange) {
    // The previous state is put back afterwards instead of being cleared, so an exchange made
    // while the flag is already set does not end the caller's protection early. SliderMoved stays
    // silent meanwhile, which is why the number texts are set by hand.
    const bool moving = m_moving;
    m_moving = true;
    ExchangeSlider(exchange, m_slider1, m_values.slider1);
    ExchangeSlider(exchange, m_slider2, m_values.slider2);
    m_moving = moving;
    m_text1->setText(QString::number(m_values.slider1));
    m_text2->setText(QString::number(m_values.slider2));
    exchange.Check(m_all, m_values.applyToAll);
    exchange.Check(m_future, m_values.futureFiles);
    exchange.Check(m_none, m_values.noneFlag);
    exchange.Text(m_custom, m_values.customText);
    // Runs at the end of every saving exchange, once all the fields above are in place. That
    // includes the save made by Back to default, so Ok can run more than once in the life of one
    // dialog.
    if (exchange.IsSaving())
        m_values.Ok();
}

// Note and stem.

namespace {

// The wording of one articulation page, looked up by kind. The strings are literals, so the
// pointers stay valid throughout the program.
struct TTabTexts {
    int kind;
    const char* tab;
    const char* description;
    const char* dontUse;
    const char* applyToAll;
};

// Rows are found by their kind and not by position, so the order here need not match the order of
// the tabs. The first row is special in that it serves as the fallback.
constexpr TTabTexts kTabTexts[] = {
    {TArticulationTab::kStaccato, "Staccato", "Shorten note duration of associated note.",
     "Do not shorten note duration.", "Apply these setting to all staccatos."},
    {TArticulationTab::kTenuto, "Tenuto", "Lengthen note duration of associated note.",
     "Do not lengthen note duration.", "Apply these setting to all tenutos."},
    {TArticulationTab::kFermata, "Fermata", "Reduce tempo for the duration of associated note.", "Do not reduce tempo.",
     "Apply these setting to all fermatas."},
    {TArticulationTab::kAccent, "Accents", "Increase velocity of associated note.", "Do not increase velocity.",
     "Apply these setting to all accents."},
};

// A kind missing from the table gets the first row's texts, so the caller always has something to
// show. The reference points into the constant table and stays valid after the call.
const TTabTexts& TabTexts(int kind) {
    for (const auto& texts : kTabTexts)
        if (texts.kind == kind)
            return texts;
    return kTabTexts[0];
}

}  // namespace

CStemPropDlg::CStemPropDlg(TStemPropValues& values, IPropertiesOwner& settings, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_settings(settings),
      m_noteValue(new QComboBox),
      m_dots(new QComboBox),
      m_halfBeamLabel(new QLabel(QStringLiteral("Default half-beam direction:"))),
      m_halfBeam(new QComboBox),
      m_headLabel(new QLabel(QStringLiteral("Note head type:"))),
      m_headType(new QComboBox),
      m_similar(new QCheckBox(QStringLiteral("Apply to all similar note values"))),
      m_selected(new QCheckBox(QStringLiteral("Apply to selected notes"))),
      m_ornamentCaption(new QLabel),
      m_upperLabel(new QLabel(QStringLiteral("Up:"))),
      m_upper(new QComboBox),
      m_lowerLabel(new QLabel(QStringLiteral("Down:"))),
      m_lower(new QComboBox),
      m_tabs(new QTabBar),
      m_description(new QLabel),
      m_slider(new QSlider(Qt::Horizontal)),
      m_value(NewReadOnlyEdit()),
      m_dontUse(new QCheckBox),
      m_all(new QCheckBox),
      m_future(new QCheckBox(QStringLiteral("Apply these settings for all future files."))),
      m_reset(new QPushButton(QStringLiteral("Reset defaults"))),
      m_back(new QPushButton(QStringLiteral("Back to default"))) {
    setWindowTitle(QStringLiteral("Properties"));
    // The exchange stores row indexes for these lists, so their order is part of the data: "1/8",
    // for example, is row 4.
    m_noteValue->addItems({QStringLiteral("Double"), QStringLiteral("Whole"), QStringLiteral("1/2"),
                           QStringLiteral("1/4"), QStringLiteral("1/8"), QStringLiteral("1/16"), QStringLiteral("1/32"),
                           QStringLiteral("1/64"), QStringLiteral("1/128")});
    // The row index equals the number of dots, with "None" as row 0 and 6 as the highest.
    m_dots->addItem(QStringLiteral("None"));
    for (int dots = 1; dots <= 6; ++dots)
        m_dots->addItem(QString::number(dots));
    m_halfBeam->addItems({QStringLiteral("Left beam"), QStringLiteral("Right Beam")});
    m_headType->addItems({QStringLiteral("Default"), QStringLiteral("Full triangle"), QStringLiteral("Empty Triangle"),
                          QStringLiteral("FullDiamond"), QStringLiteral("EmptyDiamond"), QStringLiteral("X")});
    // Both accidental lists get the same rows in the same order, so an index means the same
    // accidental in either.
    for (QComboBox* list : {m_upper, m_lower})
        list->addItems(
            {QStringLiteral("None"), QStringLiteral("Sharp"), QStringLiteral("Flat"), QStringLiteral("Natural")});
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Duration:"), m_noteValue);
    layout->addRow(QStringLiteral("Dots:"), m_dots);
    layout->addRow(m_halfBeamLabel, m_halfBeam);
    layout->addRow(m_headLabel, m_headType);
    layout->addRow(m_similar);
    layout->addRow(m_selected);
    layout->addRow(m_ornamentCaption);
    layout->addRow(m_upperLabel, m_upper);
    layout->addRow(m_lowerLabel, m_lower);
    layout->addRow(m_tabs);
    layout->addRow(m_description);
    auto* value = new QHBoxLayout;
    value->addWidget(m_slider);
    value->addWidget(m_value);
    value->addWidget(new QLabel(QStringLiteral("%")));
    layout->addRow(value);
    layout->addRow(m_dontUse);
    layout->addRow(m_all);
    layout->addRow(m_future);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_reset);
    buttons->addWidget(m_back);
    layout->addRow(buttons);
    AddOkCancelRow(*layout);
    // The tab bar emits this signal also when code adds the first tab or selects one. Only a
    // change by the user should lead to ShowTab here, so m_showing screens out the others.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_showing)
            ShowTab(index);
    });
    // Keeps just the number box in step while the user drags. The tab's value is not changed until
    // SaveTab runs. A position is not the same as a value, hence the conversion by the tab.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (m_shownTab < 0 || m_showing)
            return;
        const TArticulationTab& tab = m_values.tabs[static_cast<std::size_t>(m_shownTab)];
        m_value->setText(QString::number(tab.ValueFromSlider(position)));
    });
    connect(m_dontUse, &QCheckBox::toggled, this, [this] { EnableTabControls(); });
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_shownTab < 0)
            return;
        // The page is saved first so that its check boxes survive the reload. The reload passes
        // the index already shown, and for that ShowTab skips its own save, which would otherwise
        // overwrite the restored value with the old slider position.
        SaveTab();
        m_values.tabs[static_cast<std::size_t>(m_shownTab)].BackToDefault(m_settings);
        ShowTab(m_shownTab);
    });
    // The stored default changes at once, also when the dialog is then cancelled.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_shownTab < 0)
            return;
        const TArticulationTab& tab = m_values.tabs[static_cast<std::size_t>(m_shownTab)];
        // Only the setting behind the shown tab is written. The tab's value and the controls on
        // the page are left alone.
        m_settings.SetSettingInt(tab.Setting(), tab.ResetValue());
    });
}

void CStemPropDlg::OnInitDialog() {
    // The head controls and the two "Apply to" boxes go with a note head, while the half-beam and
    // ornament controls need a stem. Each group is hidden as a whole when it does not apply.
    m_headLabel->setVisible(m_values.hasHead);
    m_headType->setVisible(m_values.hasHead);
    m_similar->setVisible(m_values.hasHead);
    m_selected->setVisible(m_values.hasHead);
    m_selected->setEnabled(m_values.applyToSelectedEnabled);
    m_halfBeamLabel->setVisible(m_values.hasStem && m_values.halfBeamShown);
    m_halfBeam->setVisible(m_values.hasStem && m_values.halfBeamShown);
    m_halfBeam->setEnabled(m_values.halfBeamEnabled);
    // An ornament of 0 means there is none and hides the group. Value 3 gets the turn caption and
    // other non-zero values the mordent caption; ShowsUpper and ShowsLower decide which lists
    // appear.
    const bool ornament = m_values.hasStem && m_values.ornament != 0;
    m_ornamentCaption->setVisible(ornament);
    m_ornamentCaption->setText(m_values.ornament == 3 ? QStringLiteral("Turn accidentals:")
                                                      : QStringLiteral("Mordent accidental:"));
    m_upperLabel->setVisible(ornament && m_values.ShowsUpper());
    m_upper->setVisible(ornament && m_values.ShowsUpper());
    m_lowerLabel->setVisible(ornament && m_values.ShowsLower());
    m_lower->setVisible(ornament && m_values.ShowsLower());
    // Adding a tab to an empty bar makes it current and emits currentChanged. The flag stops that
    // from opening the first page before the tab named by currentTab is shown.
    m_showing = true;
    // Tabs are added in the order of m_values.tabs, so a tab bar index is also an index into that
    // container. SaveTab, ShowTab and the button handlers depend on this.
    for (const TArticulationTab& tab : m_values.tabs)
        m_tabs->addTab(QString::fromLatin1(TabTexts(tab.kind).tab));
    m_showing = false;
    // The exchange fills the controls outside the tabs; the page is filled by ShowTab. If
    // currentTab lies outside the tabs, ShowTab returns without loading a page.
    UpdateData(false);
    ShowTab(m_values.currentTab);
}

// Copies the shown page into its tab, and does nothing if no valid page is shown, as on the first
// call from ShowTab. It has to run before the controls are reused for another tab, since all tabs
// share one set.
void CStemPropDlg::SaveTab() {
    if (m_shownTab < 0 || m_shownTab >= static_cast<int>(m_values.tabs.size()))
        return;
    TArticulationTab& tab = m_values.tabs[static_cast<std::size_t>(m_shownTab)];
    // The value is worked out from the slider position, not from the number box, which only
    // displays it.
    tab.value = tab.ValueFromSlider(m_slider->value());
    tab.dontUse = m_dontUse->isChecked() ? 1 : 0;
    tab.applyToAll = m_all->isChecked() ? 1 : 0;
    tab.futureFiles = m_future->isChecked() ? 1 : 0;
}

// Makes a tab the shown page. Moving from tab 0 to tab 2 first saves the controls into tab 0, then
// loads them from tab 2; an index outside the tabs changes nothing.
void CStemPropDlg::ShowTab(int index) {
    if (index < 0 || index >= static_cast<int>(m_values.tabs.size()))
        return;
    // The save is skipped when the same tab is shown again, so the page is reloaded from the tab
    // and a value changed there by code is not overwritten by the old controls.
    if (index != m_shownTab)
        SaveTab();
    // While the flag is set, selecting the tab does not call back into this method, and the slider
    // changes below do not rewrite the number box.
    m_showing = true;
    m_shownTab = index;
    m_values.currentTab = index;
    m_tabs->setCurrentIndex(index);
    const TArticulationTab& tab = m_values.tabs[static_cast<std::size_t>(index)];
    const TTabTexts& texts = TabTexts(tab.kind);
    m_description->setText(QString::fromLatin1(texts.description));
    m_dontUse->setText(QString::fromLatin1(texts.dontUse));
    m_all->setText(QString::fromLatin1(texts.applyToAll));
    // The range must come before the position, or the new position would be clamped to the range
    // of the tab shown before.
    m_slider->setRange(tab.minimum, tab.maximum);
    m_slider->setValue(tab.SliderFromValue(tab.value));
    m_value->setText(QString::number(tab.value));
    m_dontUse->setChecked(tab.dontUse != 0);
    m_all->setChecked(tab.applyToAll != 0);
    m_future->setChecked(tab.futureFiles != 0);
    m_showing = false;
    // Called outright because the Don't use box emits no signal when both tabs have it in the same
    // state, while whether the articulation is present can still differ between them.
    EnableTabControls();
}

// Greys the whole page when no tab is shown or the shown articulation is not present. The slider
// and its number also need the Don't use box to be unticked.
void CStemPropDlg::EnableTabControls() {
    // The index test comes first so that a negative m_shownTab is never used to reach into the
    // tabs.
    const bool present = m_shownTab >= 0 && m_values.tabs[static_cast<std::size_t>(m_shownTab)].present;
    // The element type is spelled out because the controls are of different classes, from which a
    // common pointer type would not be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{m_description, m_dontUse, m_all, m_future, m_reset, m_back})
        control->setEnabled(present);
    // The check box itself is asked, since a click does not reach tab.dontUse until SaveTab runs.
    m_slider->setEnabled(present && !m_dontUse->isChecked());
    m_value->setEnabled(present && !m_dontUse->isChecked());
}

// Covers only the controls outside the tabs. The page contents travel through SaveTab and ShowTab,
// so a save that should include them must call SaveTab too.
void CStemPropDlg::DoDataExchange(CDataExchange& exchange) {
    exchange.Index(m_noteValue, m_values.noteValueIndex);
    exchange.Index(m_dots, m_values.dotsIndex);
    exchange.Index(m_halfBeam, m_values.halfBeamIndex);
    exchange.Index(m_headType, m_values.headTypeIndex);
    exchange.Check(m_similar, m_values.applyToSimilar);
    exchange.Check(m_selected, m_values.applyToSelected);
    exchange.Index(m_upper, m_values.upperIndex);
    exchange.Index(m_lower, m_values.lowerIndex);
}

// The open page is saved first because the exchange leaves it out; pages left earlier were saved
// when the user switched. If the exchange fails, the dialog stays open.
void CStemPropDlg::accept() {
    SaveTab();
    if (!UpdateData(true))
        return;
    QDialog::accept();
}

// Expression.

CExpressionDlg::CExpressionDlg(TExpressionValues& values, std::string dictionaryPath, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_path(std::move(dictionaryPath)),
      m_text(new QComboBox),
      m_definition(new QLabel) {
    setWindowTitle(QStringLiteral("Expression"));
    m_text->setEditable(true);
    // Pressing Enter must not add the typed text to the list, which should show only the terms of
    // the chosen language.
    m_text->setInsertPolicy(QComboBox::NoInsert);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    font.setItalic(true);
    m_text->setFont(font);
    m_definition->setWordWrap(true);
    auto* layout = new QFormLayout(this);
    layout->addRow(m_text);
    auto* radios = new QHBoxLayout;
    const char* names[] = {"Italian", "German", "French", "English"};
    // A button's place in this row is the language number used by the values and the dictionary,
    // so the names must keep this order: 0 is Italian and 3 is English.
    for (std::size_t i = 0; i < m_languages.size(); ++i) {
        m_languages[i] = new QRadioButton(QString::fromLatin1(names[i]));
        radios->addWidget(m_languages[i]);
        // Choosing a language toggles two buttons, one off and one on, and only the one going on
        // counts. The check of m_filling ignores the button that FillList sets itself.
        connect(m_languages[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on || m_filling)
                return;
            m_values.language = static_cast<int>(i);
            FillList();
        });
    }
    layout->addRow(radios);
    layout->addRow(QStringLiteral("Definition"), m_definition);
    AddOkCancelRow(*layout);
    connect(m_text, &QComboBox::editTextChanged, this, [this] {
        if (!m_filling)
            UpdateDefinition();
    });
}

// The dictionary has to be loaded before it can tell the language of the text. An empty text
// leaves the language the caller passed in.
void CExpressionDlg::OnInitDialog() {
    m_dictionary.Load(m_path);
    if (!m_values.text.empty())
        m_values.language = m_dictionary.LanguageOf(m_values.text);
    FillList();
    UpdateData(false);
    // The edits made while loading are hidden from the text handler by m_filling, so the first
    // definition must be requested here.
    UpdateDefinition();
}

void CExpressionDlg::FillList() {
    // The typed text stays while the list changes.
    m_filling = true;
    // The text is taken before the list is cleared, because clearing empties the edit field and
    // the first item added to an empty box becomes its text. It is put back after the new terms
    // are in.
    const QString typed = m_text->currentText();
    m_text->clear();
    for (const std::string& term : m_dictionary.Terms(m_values.language))
        m_text->addItem(QString::fromStdString(term));
    m_text->setEditText(typed);
    // The language is used directly as an index, so it must be one of the button positions, 0 to
    // 3. Ticking the button here keeps it right when the language came from the text and not from
    // a click.
    m_languages[static_cast<std::size_t>(m_values.language)]->setChecked(true);
    m_filling = false;
}

// Looks up whatever is in the edit field, whether typed or picked. The chosen language plays no
// part, so the definition stays as it was when only the list changes.
void CExpressionDlg::UpdateDefinition() {
    m_definition->setText(QString::fromStdString(m_dictionary.Meaning(m_text->currentText().toStdString())));
}

// The text is carried and not a row, so an expression that is not in the list is kept. On loading,
// the flag keeps the text handler quiet.
void CExpressionDlg::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving()) {
        m_values.text = m_text->currentText().toStdString();
    } else {
        m_filling = true;
        m_text->setEditText(QString::fromStdString(m_values.text));
        m_filling = false;
    }
}

// The dialogs as the score editor asks for them.

namespace {
// Runs a dialog made from the arguments; whether it was closed with OK.
template <typename TDialog, typename... TArgs>
bool RunDialog(const std::function<int(CDialog&)>& run, TArgs&... args) {
    // The arguments are passed on as references, so the dialog edits the caller's own values
    // object. The dialog lives only for this call, so the runner must have finished with it when
    // it returns.
    TDialog dialog(args...);
    return run(dialog) == 1;
}
}  // namespace

CPropertyDialogs::CPropertyDialogs(IPropertiesOwner& settings, std::function<int(CDialog&)> run,
                                   std::string dictionaryPath)
    : m_settings(settings), m_run(std::move(run)), m_dictionaryPath(std::move(dictionaryPath)) {}

// The settings go along because the dialog's two default buttons read and write the stored value
// directly.
bool CPropertyDialogs::Arpeggio(TArpeggioPropValues& values) {
    return RunDialog<CArpeggioPropDlg>(m_run, values, m_settings);
}

bool CPropertyDialogs::Barline(TBarlinePropValues& values) {
    return RunDialog<CBarlinePropertiesDlg>(m_run, values);
}

bool CPropertyDialogs::KeySignature(TKeySignaturePropValues& values) {
    return RunDialog<CKeySignaturePropertiesDlg>(m_run, values);
}

bool CPropertyDialogs::TimeSignature(TTimeSignaturePropValues& values) {
    return RunDialog<CTimeSignaturePropertiesDlg>(m_run, values);
}

bool CPropertyDialogs::Trill(TTrillPropValues& values) {
    return RunDialog<CTrillPropDlg>(m_run, values, m_settings);
}

bool CPropertyDialogs::Tuplet(TTupletPropValues& values) {
    return RunDialog<CTupletPropertiesDlg>(m_run, values);
}

bool CPropertyDialogs::ValueDialog(CDynaChunkPropValues& values) {
    return RunDialog<CDynaChunkPropDlg>(m_run, values);
}

bool CPropertyDialogs::StemDialog(TStemPropValues& values) {
    return RunDialog<CStemPropDlg>(m_run, values, m_settings);
}

bool CPropertyDialogs::Tempo(CTempoValues& values) {
    return RunDialog<CTempoDlg>(m_run, values);
}

// The language last used is lent to the dialog and taken back afterwards, also after Cancel, so
// the next call with an empty text starts with the same list. A text that is not empty picks its
// own language when the dialog opens.
bool CPropertyDialogs::Expression(TExpressionValues& values) {
    values.language = m_expressionLanguage;
    CExpressionDlg dialog(values, m_dictionaryPath);
    const bool ok = m_run(dialog) == 1;
    m_expressionLanguage = values.language;
    return ok;
}

bool CPropertyDialogs::MultiRest(int& bars) {
    TCustomToolValues values{};
    // The count is clamped before it is narrowed to 16 bits, so a negative or very large number
    // cannot wrap round: 0 becomes 1 and 300 becomes 127. The other custom values stay zero.
    values[kRestCount] = static_cast<std::uint16_t>(std::clamp(bars, 1, 127));
    CPalCustomRestDlg dialog(values);
    if (m_run(dialog) != 1)
        return false;
    // The caller's count is written only after OK; on Cancel it keeps even an out-of-range number
    // as it was.
    bars = values[kRestCount];
    return true;
}

bool CPropertyDialogs::StaffDialog(TStaffPropValues& values) {
    // The gaps are filled in a copy, so the stored services stay as they were set and the
    // fallbacks are chosen afresh on each call. The runner is always this object's own, whatever
    // the stored services hold.
    TStaffPropServices services = m_staff;
    services.run = m_run;
    if (services.settings == nullptr)
        services.settings = &m_settings;
    // Without a percussion map editor supplied, CDrumSetDlg is used, so a staff dialog opened from
    // here always has one to call. The lambda holds its own copy of the runner and does not depend
    // on this object.
    if (!services.drumSet)
        services.drumSet = [run = m_run](TDrumKeyMaps& maps, int lines) {
            CDrumSetDlg dialog(maps, lines);
            return run(dialog) == 1;
        };
    CStaffPropDlg dialog(values, std::move(services));
    return m_run(dialog) == 1;
}

}  // namespace corv
