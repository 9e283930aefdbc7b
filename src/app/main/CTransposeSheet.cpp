/*
 * Edits the two pages of a CTransposeCommand on two tabs: what to transpose, and over which part
 * of the score. The pages hold the rules, so the sheet stores a choice in them, asks what is now
 * allowed and sets its controls to match. Type, key position and range reach the pages as the user
 * changes them, while the numbers wait for DoDataExchange. m_filling marks changes made by the
 * program, which OnScroll and ReadLimits then ignore.
 */
#include "app/main/CTransposeSheet.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/CTransposeDlg.h"

namespace corv {

namespace {

QSpinBox* TypedSpin(const char* name) {
    // Wide on purpose: what is typed outside the page's range is clamped after OK.
    auto* spin = new QSpinBox;
    spin->setRange(-99, 99);
    spin->setObjectName(QString::fromLatin1(name));
    return spin;
}

// Vertical places of the sharps and flats of a key signature, in staff steps above the bottom line, for the
// treble clef; other clefs shift them by their distance from it.
constexpr std::array<int, 7> kSharpSteps{8, 5, 9, 6, 3, 7, 4};
// Flats come in the order B E A D G C F, the reverse of the sharps. The first, 4, is the middle
// line, where the treble clef has B.
constexpr std::array<int, 7> kFlatSteps{4, 7, 3, 6, 2, 5, 1};
// Indexed by clef number, like kClefLetters below, so the two tables must keep the same order. For
// the F clef, 2, the shift of -2 moves the first sharp from step 8 to step 6, the F on the fourth
// line.
constexpr std::array<int, 10> kClefShift{0, 0, -2, -1, -1, 1, 0, 0, -2, -2};
constexpr std::array<const char*, 10> kClefLetters{"", "G", "F", "C", "C", "C", "G8", "G8", "F8", "F8"};

}  // namespace

// The widget keeps a reference to the page, which must therefore outlive it. In return it needs
// only an update() to show new values.
CThumbKey::CThumbKey(const CTransposeTypePage& page, QWidget* parent) : QWidget(parent), m_page(page) {
    setObjectName(QStringLiteral("type1088"));
    setMinimumSize(90, 70);
}

void CThumbKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A change of pitch has neither clef nor key to show, so the field is blanked to the colour of
    // a button.
    if (m_page.type == CTransposeTypePage::kPitch) {
        painter.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    const QColor grey(128, 128, 128);
    const int middle = height() / 2;
    const int bottom = middle + 20;
    painter.setPen(text);
    for (int line = -2; line <= 2; ++line)
        painter.drawLine(2, middle + line * 10, width() - 3, middle + line * 10);
    const bool clefType = m_page.type == CTransposeTypePage::kClef;
    // The clamp keeps the index inside the tables; a clef outside 1 to 9 is drawn as the nearest
    // one.
    const int clef = std::clamp(m_page.clef, 1, 9);
    // The part being changed is drawn in the text colour and the other in grey; the pen is swapped
    // before the key signature.
    painter.setPen(clefType ? text : grey);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(4, middle - 20, 26, 40), Qt::AlignCenter,
                     QString::fromLatin1(kClefLetters[static_cast<std::size_t>(clef)]));
    painter.setPen(clefType ? grey : text);
    const int key = std::clamp(m_page.key, -7, 7);
    const int shift = kClefShift[static_cast<std::size_t>(clef)];
    font.setPixelSize(16);
    painter.setFont(font);
    // With two sharps in the treble clef and a height of 70, middle is 35 and bottom 55: the first
    // sharp has step 8, so x is 32 and y is 55 - 40 = 15, the top line, and the second has step 5,
    // so x is 44 and y is 30.
    for (int i = 0; i < std::abs(key); ++i) {
        const int step = (key > 0 ? kSharpSteps : kFlatSteps)[static_cast<std::size_t>(i)] + shift;
        const int x = 32 + i * (key > 0 ? 12 : 10);
        const int y = bottom - step * 5;
        painter.drawText(QRect(x, y - 10, 12, 20), Qt::AlignCenter,
                         key > 0 ? QStringLiteral("\u266F") : QStringLiteral("\u266D"));
    }
}

// The widgets start without a parent and are adopted when the layouts and tabs take them in. The
// button groups are no widgets and go into no layout, so the sheet is named as their parent. The
// command is held by reference and must outlive the sheet.
CTransposeSheet::CTransposeSheet(CTransposeCommand& command, QWidget* parent)
    : CScoreDialog(parent),
      m_command(command),
      m_tabs(new QTabWidget),
      m_types(new QButtonGroup(this)),
      m_scroll(new QScrollBar(Qt::Vertical)),
      m_major(new QLabel(QStringLiteral("C Major"))),
      m_minor(new QLabel(QStringLiteral("A Minor"))),
      m_thumb(new CThumbKey(command.TypePage())),
      m_moveNotes(new QCheckBox(QStringLiteral("&Move notes"))),
      m_semitones(TypedSpin("type1169")),
      m_enharmonic(new QCheckBox(QStringLiteral("&Enharmonically"))),
      m_octaves(TypedSpin("type1170")),
      m_adjustStems(new QCheckBox(QStringLiteral("&Adjust Stems"))),
      m_moveRests(new QCheckBox(QStringLiteral("Move &rests"))),
      m_symbols(new QCheckBox(QStringLiteral("&Transpose Symbols"))),
      m_ask(new QCheckBox(QStringLiteral("Ask for &New Chord Symbol"))),
      m_strategy(new QComboBox),
      m_ranges(new QButtonGroup(this)),
      m_from(new QSpinBox),
      m_through(new QSpinBox),
      m_part(new QComboBox),
      m_voice(new QComboBox) {
    setWindowTitle(QStringLiteral("Transpose"));
    setObjectName(QStringLiteral("transpose"));

    // Type.
    auto* type = new QWidget;
    auto* typeLayout = new QGridLayout(type);
    const char* typeCaptions[] = {"&Clef", "&Key", "Change &Pitch"};
    auto* typeColumn = new QVBoxLayout;
    // The ids 0 to 2 are the page's type numbers: a click passes them to SetType, and page.type
    // picks the button to check. The captions must stay in that order.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(typeCaptions[i]));
        radio->setObjectName(QStringLiteral("type%1").arg(1056 + i));
        m_types->addButton(radio, i);
        typeColumn->addWidget(radio);
    }
    typeLayout->addLayout(typeColumn, 0, 0);
    m_scroll->setObjectName(QStringLiteral("type1168"));
    m_major->setObjectName(QStringLiteral("type1089"));
    m_minor->setObjectName(QStringLiteral("type1090"));
    auto* keyColumn = new QVBoxLayout;
    keyColumn->addWidget(m_major);
    keyColumn->addWidget(m_minor);
    typeLayout->addWidget(m_scroll, 0, 1);
    typeLayout->addWidget(m_thumb, 0, 2);
    typeLayout->addLayout(keyColumn, 0, 3);

    m_moveNotes->setObjectName(QStringLiteral("type1040"));
    const char* directionCaptions[] = {"&Closest", "&Up", "&Down"};
    const int directionIds[] = {1061, 1059, 1060};
    auto* directions = new QHBoxLayout;
    directions->addWidget(m_moveNotes);
    for (std::size_t i = 0; i < m_directions.size(); ++i) {
        // These radios belong to no group. Qt makes them exclusive because they share the tab page
        // as parent, and leaves the type radios out of it because those are in m_types.
        m_directions[i] = new QRadioButton(QString::fromUtf8(directionCaptions[i]));
        m_directions[i]->setObjectName(QStringLiteral("type%1").arg(directionIds[i]));
        directions->addWidget(m_directions[i]);
    }
    typeLayout->addLayout(directions, 1, 0, 1, 4);
    auto* numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("No. of 1/2 &Steps\n(from -12 to 12)"), m_semitones);
    numbers->addRow(QStringLiteral("No. of &Octaves\n(from -2 to 2)"), m_octaves);
    m_enharmonic->setObjectName(QStringLiteral("type1041"));
    numbers->addRow(m_enharmonic);
    typeLayout->addLayout(numbers, 2, 0, 1, 2);
    auto* checks = new QVBoxLayout;
    m_adjustStems->setObjectName(QStringLiteral("type1042"));
    m_moveRests->setObjectName(QStringLiteral("type1045"));
    m_symbols->setObjectName(QStringLiteral("type1043"));
    m_ask->setObjectName(QStringLiteral("type1044"));
    for (QCheckBox* box : {m_adjustStems, m_moveRests, m_symbols, m_ask})
        checks->addWidget(box);
    typeLayout->addLayout(checks, 2, 2, 1, 2);
    m_strategy->setObjectName(QStringLiteral("type1136"));
    // The row number is what the page stores as its strategy, so new entries may not be put in
    // front of these.
    m_strategy->addItems({QStringLiteral("Keep Line-Space"), QStringLiteral("Link Accidentals to Key")});
    auto* strategy = new QFormLayout;
    strategy->addRow(QStringLiteral("&Strategy"), m_strategy);
    typeLayout->addLayout(strategy, 3, 0, 1, 4);
    m_tabs->addTab(type, QStringLiteral("Type"));

    // Limits.
    auto* limits = new QWidget;
    auto* limitsLayout = new QFormLayout(limits);
    const char* rangeCaptions[] = {"&Entire Score", "&Selected Area", "&Measure"};
    auto* rangeRow = new QHBoxLayout;
    // As on the other tab, the ids are stored values, here limits.range, and kSelectedArea is
    // looked up among them.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(rangeCaptions[i]));
        // The numbers 1056 to 1058 are used on both tabs; the prefix keeps the object names apart.
        radio->setObjectName(QStringLiteral("limits%1").arg(1056 + i));
        m_ranges->addButton(radio, i);
        rangeRow->addWidget(radio);
    }
    limitsLayout->addRow(rangeRow);
    m_from->setObjectName(QStringLiteral("limits1152"));
    m_through->setObjectName(QStringLiteral("limits1153"));
    m_part->setObjectName(QStringLiteral("limits1136"));
    m_voice->setObjectName(QStringLiteral("limits1137"));
    // The row is stored as voiceChoice, with 0 for all voices.
    m_voice->addItems({QStringLiteral("All Voices"), QStringLiteral("Voice 1"), QStringLiteral("Voice 2"),
                       QStringLiteral("Voice 3"), QStringLiteral("Voice 4")});
    limitsLayout->addRow(QStringLiteral("&from"), m_from);
    limitsLayout->addRow(QStringLiteral("&through"), m_through);
    limitsLayout->addRow(QStringLiteral("&Part"), m_part);
    limitsLayout->addRow(QStringLiteral("Part &Voice"), m_voice);
    m_tabs->addTab(limits, QStringLiteral("Limits"));

    auto* layout = new QFormLayout(this);
    layout->addRow(m_tabs);
    AddOkCancelRow(*layout);

    // idClicked is sent for clicks by the user and not for setChecked, so OnType needs no
    // m_filling test. The scroll bar and the part list do signal changes made by the program.
    connect(m_types, &QButtonGroup::idClicked, this, [this](int id) { OnType(id); });
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) { OnScroll(value); });
    connect(m_moveNotes, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(m_symbols, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(m_ranges, &QButtonGroup::idClicked, this, [this] { ReadLimits(); });
    connect(m_part, &QComboBox::currentIndexChanged, this, [this] { ReadLimits(); });
}

void CTransposeSheet::OnInitDialog() {
    // Clearing and refilling the part list changes its current row. Without the flag ReadLimits
    // would run on each such change and overwrite the stored part choice.
    m_filling = true;
    CTransposeTypePage& page = m_command.TypePage();
    CTransposeRangePage& limits = m_command.LimitsPage();
    // The symbols box is not offered; the stored choice stays in force.
    m_symbols->hide();
    m_part->clear();
    for (const std::string& name : limits.partNames)
        m_part->addItem(QString::fromStdString(name));
    // The ranges must be set before UpdateData fills in the bars, since a spin box clamps to its
    // range: a new one ends at 99 and would turn bar 120 into 99.
    m_from->setRange(limits.firstBar, limits.lastBar);
    m_through->setRange(limits.firstBar, limits.lastBar);
    m_filling = false;
    UpdateData(false);
    ShowKey();
    UpdateEnabled();
    m_types->button(page.type)->setChecked(true);
}

void CTransposeSheet::DoDataExchange(CDataExchange& exchange) {
    CTransposeTypePage& page = m_command.TypePage();
    CTransposeRangePage& limits = m_command.LimitsPage();
    const bool saving = exchange.IsSaving();
    // The flag must be down while saving, because ReadLimits returns at once when it is set and
    // the range, part and voice would not be stored.
    m_filling = !saving;
    if (saving) {
        page.moveNotes = m_moveNotes->isChecked();
        // The radios stand for closest, up and down and are stored as 2, 1 and -1. When none is
        // checked the page keeps its direction.
        for (std::size_t i = 0; i < m_directions.size(); ++i)
            if (m_directions[i]->isChecked())
                page.direction = i == 0 ? 2 : (i == 1 ? 1 : -1);
        page.semitones = m_semitones->value();
        page.octaves = m_octaves->value();
        page.enharmonic = m_enharmonic->isChecked();
        page.adjustStems = m_adjustStems->isChecked();
        page.moveRests = m_moveRests->isChecked();
        page.transposeSymbols = m_symbols->isChecked();
        page.askForChordSymbol = m_ask->isChecked();
        // An empty selection is -1 in Qt and is stored as the first entry.
        page.strategy = std::max(m_strategy->currentIndex(), 0);
        // Range, part and voice go in before the bars, so that Validate judges the whole page as
        // it now stands.
        ReadLimits();
        limits.from = m_from->value();
        limits.through = m_through->value();
        if (!limits.Validate())
            exchange.Fail();
        return;
    }
    // The type, like the range further down, must be one of the ids 0 to 2, as
    // QButtonGroup::button answers null for an unknown id.
    m_types->button(page.type)->setChecked(true);
    m_moveNotes->setChecked(page.moveNotes);
    // The way back from the stored direction: 1 checks the second radio and -1 the third, while 2
    // and other values check the first.
    m_directions[page.direction == 1 ? 1 : (page.direction == -1 ? 2 : 0)]->setChecked(true);
    m_semitones->setValue(page.semitones);
    m_octaves->setValue(page.octaves);
    m_enharmonic->setChecked(page.enharmonic);
    m_adjustStems->setChecked(page.adjustStems);
    m_moveRests->setChecked(page.moveRests);
    m_symbols->setChecked(page.transposeSymbols);
    m_ask->setChecked(page.askForChordSymbol);
    m_strategy->setCurrentIndex(page.strategy);
    m_ranges->button(limits.range)->setChecked(true);
    m_from->setValue(limits.from);
    m_through->setValue(limits.through);
    m_part->setCurrentIndex(limits.partChoice);
    m_voice->setCurrentIndex(limits.voiceChoice);
    m_filling = false;
}

void CTransposeSheet::OnType(int type) {
    m_command.TypePage().SetType(type);
    // Part and voice are set one after the other. Without the flag the change of part would start
    // ReadLimits while the voice list still shows its old row, and that row would be stored.
    m_filling = true;
    m_part->setCurrentIndex(m_command.LimitsPage().partChoice);
    m_voice->setCurrentIndex(m_command.LimitsPage().voiceChoice);
    m_filling = false;
    ShowKey();
    UpdateEnabled();
}

void CTransposeSheet::OnScroll(int position) {
    // ShowKey moves the scroll bar itself; without this test its own setRange and setValue would
    // be stored as a new position.
    if (m_filling)
        return;
    m_command.TypePage().SetScrollPosition(position);
    ShowKey();
}

void CTransposeSheet::ShowKey() {
    const CTransposeTypePage& page = m_command.TypePage();
    m_filling = true;
    // The range comes before the value, which would otherwise be clamped to the old limits.
    // setRange can itself move the thumb and signal, so it is inside the flag too.
    m_scroll->setRange(page.GetScrollMinimum(), page.GetScrollMaximum());
    // A click beside the thumb moves by one position instead of Qt's default ten.
    m_scroll->setPageStep(1);
    m_scroll->setValue(page.GetScrollPosition());
    m_filling = false;
    m_major->setText(QString::fromStdString(page.GetMajorText()));
    m_minor->setText(QString::fromStdString(page.GetMinorText()));
    m_thumb->update();
}

// Run after each choice that can switch other controls on or off. The two boxes are stored first
// because the page answers the questions below from its own fields, not from the widgets.
void CTransposeSheet::UpdateEnabled() {
    CTransposeTypePage& page = m_command.TypePage();
    CTransposeRangePage& limits = m_command.LimitsPage();
    page.moveNotes = m_moveNotes->isChecked();
    page.transposeSymbols = m_symbols->isChecked();
    m_major->setEnabled(page.IsKeyEnabled());
    m_minor->setEnabled(page.IsKeyEnabled());
    m_scroll->setEnabled(page.IsKeyEnabled());
    m_octaves->setEnabled(page.IsOctavesEnabled());
    m_moveNotes->setEnabled(page.IsMoveNotesEnabled());
    for (QRadioButton* radio : m_directions)
        radio->setEnabled(page.IsDirectionEnabled());
    m_semitones->setEnabled(page.IsSemitonesEnabled());
    m_enharmonic->setEnabled(page.IsSemitonesEnabled());
    m_ask->setEnabled(page.IsAskEnabled());
    m_ranges->button(CTransposeRangePage::kSelectedArea)->setEnabled(limits.IsSelectedAreaEnabled());
    m_from->setEnabled(limits.IsFromThroughEnabled());
    m_through->setEnabled(limits.IsFromThroughEnabled());
    m_part->setEnabled(limits.IsPartEnabled());
    // The voice also depends on the type chosen on the other tab, which is why OnType ends with
    // this method.
    m_voice->setEnabled(limits.IsVoiceEnabled(page.type));
}

void CTransposeSheet::ReadLimits() {
    if (m_filling)
        return;
    CTransposeRangePage& limits = m_command.LimitsPage();
    // checkedId is -1 while no radio is checked, and the stored range then stays.
    if (m_ranges->checkedId() >= 0)
        limits.range = m_ranges->checkedId();
    limits.partChoice = std::max(m_part->currentIndex(), 0);
    limits.voiceChoice = std::max(m_voice->currentIndex(), 0);
    // The limits page may settle on another voice for this type and range, so the list is compared
    // with it afterwards and moved to the row that now holds.
    limits.UpdateEnabled(m_command.TypePage().type);
    if (m_voice->currentIndex() != limits.voiceChoice) {
        m_filling = true;
        m_voice->setCurrentIndex(limits.voiceChoice);
        m_filling = false;
    }
    // Comes last, since what is enabled depends on the range and part just stored.
    UpdateEnabled();
}

}  // namespace corv
