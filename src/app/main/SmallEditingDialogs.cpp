/*
 * Shows the score editor's small modal dialogs, which work on values held by the caller through a
 * reference. DoModal prepares a dialog and runs it; where a dialog has a DoDataExchange, that one
 * function carries the values to the controls and back, the direction being set by the exchange.
 * Go To instead hands its choice over in accept, and the font window edits a copy that ChosenStyle
 * returns. Rules such as which controls are enabled stay in the value objects, so a dialog saves
 * its controls before it asks them. Some values change before OK is pressed, so the answer of
 * DoModal, not the values, tells whether the user accepted.
 */
#include "app/main/SmallEditingDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/main/TextStyleFont.h"
#include "app/ui/CCVColorDlg.h"

namespace corv {

namespace {

// The radio buttons of one choice: the checked one's index out, or the index's button checked in.
template <std::size_t N>
void ExchangeRadios(CDataExchange& exchange, const std::array<QRadioButton*, N>& radios, int& value) {
    if (!exchange.IsSaving()) {
        // A value outside the array, such as -1, checks no button and leaves the group as it was.
        if (value >= 0 && value < static_cast<int>(N))
            radios[static_cast<std::size_t>(value)]->setChecked(true);
        return;
    }
    // With no button checked, `value` keeps what it had, so a choice that was out of range on
    // loading survives saving unless the user picks one.
    for (std::size_t i = 0; i < N; ++i)
        if (radios[i]->isChecked())
            value = static_cast<int>(i);
}

QSpinBox* NewSpin(int minimum, int maximum) {
    auto* spin = new QSpinBox;
    // A fresh QSpinBox allows 0 to 99 and clamps what it is given, so the range has to be in place
    // before a value is set.
    spin->setRange(minimum, maximum);
    return spin;
}

// A style's font as the font dialog shows it. The style's height is in 1/96 inch (negative: the character
// height); the dialog works in points.
QFont FontOfStyle(const tagETextStyle& style) {
    QFont font = TextStyleFace(style);
    // A height of -16 gives 16 * 72 / 96 = 12 points; the sign is dropped because a point size
    // must be positive. Height 0 names no size, so the face's own size stays.
    if (style.lfHeight != 0)
        font.setPointSizeF(std::abs(style.lfHeight) * 72.0 / 96.0);
    return font;
}

}  // namespace

// The controls are filled before exec shows the window, since exec does not return until the user
// is done. Cancel, Escape and closing the window all answer 2.
int CScoreDialog::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

// Add empty pages.

CAddEmptyPagesDlg::CAddEmptyPagesDlg(TAddEmptyPagesValues& values, QWidget* parent)
    : CScoreDialog(parent), m_values(values), m_lines(new QSpinBox), m_bars(new QSpinBox) {
    setWindowTitle(QStringLiteral("Add empty pages"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Number of systems"), m_lines);
    layout->addRow(QStringLiteral("Number of measures per system"), m_bars);
    AddOkCancelRow(*layout);
}

// The ranges go in before the values are loaded: under the default range of 0 to 99 a larger
// number would be clamped on its way in.
void CAddEmptyPagesDlg::OnInitDialog() {
    m_lines->setRange(TAddEmptyPagesValues::kMinLines, TAddEmptyPagesValues::kMaxLines);
    m_bars->setRange(TAddEmptyPagesValues::kMinBars, TAddEmptyPagesValues::kMaxBars);
    UpdateData(false);
}

void CAddEmptyPagesDlg::DoDataExchange(CDataExchange& exchange) {
    constexpr int kAny = std::numeric_limits<int>::max();
    // The spins keep the numbers in range; the values are taken as they stand.
    exchange.Number(m_lines, m_values.linesPerPage, -kAny, kAny);
    exchange.Number(m_bars, m_values.barsPerLine, -kAny, kAny);
}

// Repeats.

CAltEndRepDlg::CAltEndRepDlg(std::uint32_t& endings, QWidget* parent) : CScoreDialog(parent), m_endings(endings) {
    setWindowTitle(QStringLiteral("Repeats"));
    auto* layout = new QFormLayout(this);
    layout->addRow(new QLabel(QStringLiteral("Select Ending Sequence.")));
    auto* row = new QHBoxLayout;
    // Endings count from 1 and the boxes from 0, hence the `ending - 1`; ending 1 sits in
    // m_boxes[0].
    for (int ending = 1; ending <= kEndingCount; ++ending) {
        m_boxes[static_cast<std::size_t>(ending - 1)] = new QCheckBox(QString::number(ending));
        row->addWidget(m_boxes[static_cast<std::size_t>(ending - 1)]);
    }
    layout->addRow(row);
    AddOkCancelRow(*layout);
}

void CAltEndRepDlg::DoDataExchange(CDataExchange& exchange) {
    // The same loop serves both directions. On loading, `ticked` carries the mask's state to the
    // box; on saving, Check overwrites it with the box's state and SetEnding puts that into the
    // copy. The copy starts from the present mask, not from 0.
    std::uint32_t mask = m_endings;
    for (int ending = 1; ending <= kEndingCount; ++ending) {
        int ticked = IsEndingSet(mask, ending) ? 1 : 0;
        exchange.Check(EndingBox(ending), ticked);
        mask = SetEnding(mask, ending, ticked != 0);
    }
    // Loading leaves the caller's mask alone; it is written in one go after the last box has been
    // read.
    if (exchange.IsSaving())
        m_endings = mask;
}

// Header.

CTextFontDlg::CTextFontDlg(const tagETextStyle& style, QWidget* parent)
    : QDialog(parent),
      m_style(style),
      m_fonts(new QFontDialog),
      m_colourButton(new QPushButton(QStringLiteral("&Color..."))),
      m_colour(style.colour) {
    setWindowTitle(QStringLiteral("Font"));
    // The chooser sits inside this window, which adds the colour; the window's own buttons end it.
    m_fonts->setWindowFlags(Qt::Widget);
    // A native font dialog is a window of the platform and could not be laid out as a row of this
    // form, so Qt's own is asked for. Its buttons are left out because they would end the inner
    // chooser and not this window.
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts);
    m_fonts->setCurrentFont(FontOfStyle(style));
    auto* layout = new QFormLayout(this);
    layout->addRow(m_fonts);
    layout->addRow(QStringLiteral("Color:"), m_colourButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The colour dialog works on a local copy, so cancelling it leaves m_colour as it was.
    connect(m_colourButton, &QPushButton::clicked, this, [this] {
        std::uint32_t colour = m_colour;
        if (CCVColorDlg::Choose(colour, this))
            SetColour(colour);
    });
    ShowColour();
}

void CTextFontDlg::SetColour(std::uint32_t colour) {
    // Keeps the low 24 bits, the three colour bytes: 0x01FF8040 becomes 0xFF8040. Setting a colour
    // goes through here so that the button is repainted with it.
    m_colour = colour & 0xFFFFFF;
    ShowColour();
}

void CTextFontDlg::ShowColour() {
    // QColor's name has the form "#rrggbb", which a style sheet takes as it stands.
    m_colourButton->setStyleSheet(QStringLiteral("background-color: %1").arg(ColourFromColourRef(m_colour).name()));
}

tagETextStyle CTextFontDlg::ChosenStyle() const {
    // Starting from the original style keeps the fields that this window does not offer.
    tagETextStyle style = m_style;
    const QFont chosen = m_fonts->currentFont();
    style.SetFaceName(chosen.family().toStdString());
    // A QFont holds its size either in pixels or in points and answers -1 for the other, so pixels
    // are used when present and points converted otherwise. This reverses FontOfStyle: 12 points
    // give 12 * 96 / 72 = 16, stored as -16.
    const int pixels =
        chosen.pixelSize() > 0 ? chosen.pixelSize() : static_cast<int>(std::lround(chosen.pointSizeF() * 96.0 / 72.0));
    // Without a usable size the style keeps its old height. A style that came in with a positive
    // height leaves with a negative one.
    if (pixels > 0)
        style.lfHeight = -pixels;  // a character height
    style.lfWeight = chosen.weight();
    style.lfItalic = chosen.italic() ? 1 : 0;
    style.lfUnderline = chosen.underline() ? 1 : 0;
    style.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
    style.colour = m_colour;
    return style;
}

CFirstPageDlg::CFirstPageDlg(CFirstPageValues& values, QWidget* parent) : CScoreDialog(parent), m_values(values) {
    setWindowTitle(QStringLiteral("Header"));
    auto* layout = new QFormLayout(this);
    const char* captions[] = {"&Title", "&Composer", "&Part name"};
    // The field number indexes the captions, the edits and the boxes alike, so the order of the
    // captions must follow EField.
    for (int field = CFirstPageValues::kTitle; field <= CFirstPageValues::kPartName; ++field) {
        const auto at = static_cast<std::size_t>(field);
        m_edits[at] = new QLineEdit;
        m_boxes[at] = new QCheckBox(QString::fromUtf8(captions[at]));
        // The part name has no style to choose, so its row goes without a font button.
        if (field == CFirstPageValues::kPartName) {
            layout->addRow(m_boxes[at], m_edits[at]);
        } else {
            auto* row = new QHBoxLayout;
            row->addWidget(m_edits[at]);
            m_fontButtons[at] = new QPushButton(QStringLiteral("Set Font..."));
            row->addWidget(m_fontButtons[at]);
            layout->addRow(m_boxes[at], row);
            // The reference names a member of the caller's values and not a loop variable, so the
            // handler can hold it after this turn of the loop. It stays good as long as the values
            // outlive the dialog.
            tagETextStyle& style = field == CFirstPageValues::kTitle ? m_values.titleStyle : m_values.composerStyle;
            connect(m_fontButtons[at], &QPushButton::clicked, this, [this, &style] { ChooseFont(style); });
        }
        // The signal textEdited comes from the user's typing and not from setText, so filling the
        // edits on loading does not run this handler. The box's present state is stored first,
        // because the user may have clicked it since the last exchange; OnTextChanged then works
        // on that state, and the box is set to whatever it leaves.
        connect(m_edits[at], &QLineEdit::textEdited, this, [this, field](const QString& text) {
            const auto which = static_cast<CFirstPageValues::EField>(field);
            m_values.shown[which] = m_boxes[which]->isChecked() ? 1 : 0;
            m_values.OnTextChanged(which, text.toStdString());
            m_boxes[which]->setChecked(m_values.shown[which] != 0);
        });
    }
    AddOkCancelRow(*layout);
}

void CFirstPageDlg::ChooseFont(tagETextStyle& style) {
    CTextFontDlg chooser(style, this);
    // An accepted font goes into the header's values at once, while the Header dialog is still
    // open; cancelling the chooser leaves the style alone.
    if (chooser.exec() == QDialog::Accepted)
        style = chooser.ChosenStyle();
}

void CFirstPageDlg::DoDataExchange(CDataExchange& exchange) {
    for (std::size_t field = 0; field < 3; ++field) {
        exchange.Text(m_edits[field], m_values.texts[field]);
        exchange.Check(m_boxes[field], m_values.shown[field]);
    }
}

// Go To.

CGotoDlg::CGotoDlg(CGotoValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_kinds(new QButtonGroup(this)),
      m_range(new QLabel),
      m_number(NewSpin(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())),
      m_newView(new QCheckBox(QStringLiteral("Open &target in new view"))) {
    setWindowTitle(QStringLiteral("Go To ..."));
    const char* captions[] = {"&Score Part", "&Page", "&Measure"};
    auto* layout = new QFormLayout(this);
    auto* radios = new QHBoxLayout;
    // The button ids are the kinds themselves, which lets idClicked and checkedId be passed to the
    // values without a table. The captions therefore have to stay in the order of the kinds.
    for (int kind = 0; kind < 3; ++kind) {
        m_radios[static_cast<std::size_t>(kind)] = new QRadioButton(QString::fromUtf8(captions[kind]));
        m_kinds->addButton(m_radios[static_cast<std::size_t>(kind)], kind);
        radios->addWidget(m_radios[static_cast<std::size_t>(kind)]);
    }
    layout->addRow(radios);
    layout->addRow(QStringLiteral("&number:"), m_number);
    layout->addRow(m_range);
    layout->addRow(m_newView);
    AddOkCancelRow(*layout);
    // The signal idClicked follows a click and not setChecked, so the initial choice made in
    // OnInitDialog does not pass through OnKindChanged.
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int kind) { OnKindChanged(kind); });
}

void CGotoDlg::OnInitDialog() {
    m_newView->setChecked(false);
    m_newView->setEnabled(m_values.newViewOffered);
    // The part choice is hidden rather than left out, which keeps the array indexes and button ids
    // of the other kinds unchanged.
    m_radios[CGotoValues::kPart]->hide();
    m_kind = m_values.InitialKind();
    m_radios[static_cast<std::size_t>(m_kind)]->setChecked(true);
    ShowKind(m_kind, m_values.Range(m_kind).value);
}

// The range is shown as text only: the spin box accepts the whole range of int, so what it holds
// may lie outside the limits displayed.
void CGotoDlg::ShowKind(int kind, int value) {
    m_range->setText(QString::fromStdString(m_values.RangeText(kind)));
    m_number->setValue(value);
}

void CGotoDlg::OnKindChanged(int kind) {
    // SwitchKind gets the kind being left with the number typed for it, and answers the number to
    // show for the new kind. m_kind must still name the old kind here, so it is updated
    // afterwards.
    const int value = m_values.SwitchKind(m_kind, m_number->value(), kind);
    m_kind = kind;
    ShowKind(kind, value);
}

void CGotoDlg::accept() {
    // checkedId answers -1 when no button is checked; the last known kind stands in then. The
    // choice is handed over before QDialog::accept ends exec, so the caller finds it when DoModal
    // returns.
    m_values.Ok(m_kinds->checkedId() >= 0 ? m_kinds->checkedId() : m_kind, m_number->value(), m_newView->isChecked());
    QDialog::accept();
}

// Format Score.

CFormatScoreDlg::CFormatScoreDlg(CFormatScoreValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_setMeasures(new QCheckBox(QStringLiteral("Set num of measures per system to"))),
      m_bars(new QSpinBox),
      m_punctuation(new QCheckBox(QStringLiteral("Apply punctuation"))),
      m_setupIndents(new QCheckBox(QStringLiteral("Setup indents"))),
      m_setupSpacing(new QCheckBox(QStringLiteral("Setup spacing"))),
      m_scaleScore(new QCheckBox(QStringLiteral("Scale entire score"))),
      m_scale(new QSpinBox),
      m_findOptimal(new QPushButton(QStringLiteral("Find Optimal"))) {
    setWindowTitle(QStringLiteral("Format Score"));
    for (std::size_t i = 0; i < m_lengths.size(); ++i) {
        m_lengths[i] = new QDoubleSpinBox;
        // The spin box rounds to the decimals it has, so a length of 0.12345 shows as 0.123 and is
        // saved as such. The wide range replaces the default of 0 to 99.99, which would clamp
        // negative and larger lengths.
        m_lengths[i]->setDecimals(3);
        m_lengths[i]->setRange(-100000, 100000);
        m_units[i] = new QLabel;
    }
    auto* layout = new QFormLayout(this);
    layout->addRow(m_setMeasures, m_bars);
    layout->addRow(m_punctuation);
    layout->addRow(m_setupIndents);
    const char* labels[] = {"Indent of first system:", "Over staff:", "Below staff:", "Between systems:"};
    for (std::size_t i = 0; i < m_lengths.size(); ++i) {
        // Length 0 is the indent and belongs under its own check box; the spacing box comes in
        // before length 1, at the head of the three distances it governs.
        if (i == 1)
            layout->addRow(m_setupSpacing);
        auto* row = new QHBoxLayout;
        row->addWidget(m_lengths[i]);
        row->addWidget(m_units[i]);
        layout->addRow(QString::fromUtf8(labels[i]), row);
    }
    auto* scale = new QHBoxLayout;
    scale->addWidget(m_scale);
    scale->addWidget(new QLabel(QStringLiteral("%")));
    scale->addWidget(m_findOptimal);
    layout->addRow(m_scaleScore, scale);
    AddOkCancelRow(*layout);
    // Clicking one of these can change what is enabled. The form is saved first because
    // UpdateEnables looks at the values and not at the boxes.
    for (QCheckBox* box : {m_setMeasures, m_punctuation, m_setupIndents, m_setupSpacing, m_scaleScore})
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateData(true);
            UpdateEnables();
        });
    connect(m_findOptimal, &QPushButton::clicked, this, [this] {
        // The search must work from what the form shows now, so the controls are saved first.
        // Afterwards the scale alone is put back into its control.
        UpdateData(true);
        m_values.FindOptimal();
        m_scale->setValue(m_values.scale);
    });
}

void CFormatScoreDlg::OnInitDialog() {
    m_bars->setRange(CFormatScoreValues::kMinBars, CFormatScoreValues::kMaxBars);
    m_scale->setRange(CFormatScoreValues::kMinScale, CFormatScoreValues::kMaxScale);
    // Loading follows the ranges so that the numbers are not clamped to the spin boxes' defaults,
    // and comes before the enabling, as in the click handler.
    UpdateData(false);
    UpdateEnables();
}

void CFormatScoreDlg::UpdateEnables() {
    const CFormatScoreValues::TEnables enables = m_values.Enables();
    m_bars->setEnabled(enables.measures);
    m_lengths[0]->setEnabled(enables.indent);
    m_units[0]->setEnabled(enables.indent);
    // Starts at 1 because length 0 follows the indent switch handled above.
    for (std::size_t i = 1; i < m_lengths.size(); ++i) {
        m_lengths[i]->setEnabled(enables.spacing);
        m_units[i]->setEnabled(enables.spacing);
    }
    m_scale->setEnabled(enables.scale);
    m_findOptimal->setEnabled(enables.scale);
}

void CFormatScoreDlg::DoDataExchange(CDataExchange& exchange) {
    constexpr int kAny = std::numeric_limits<int>::max();
    exchange.Check(m_setMeasures, m_values.setMeasures);
    exchange.Number(m_bars, m_values.barsPerLine, -kAny, kAny);
    exchange.Check(m_punctuation, m_values.applyPunctuation);
    exchange.Check(m_setupIndents, m_values.setupIndents);
    exchange.Check(m_setupSpacing, m_values.setupSpacing);
    exchange.Check(m_scaleScore, m_values.scaleScore);
    exchange.Number(m_scale, m_values.scale, -kAny, kAny);
    // The order must match the labels of the constructor and the indexes used in UpdateEnables:
    // indent first, then over staff, below staff and between systems.
    double* lengths[] = {&m_values.firstIndent, &m_values.overStaff, &m_values.belowStaff, &m_values.betweenLines};
    for (std::size_t i = 0; i < m_lengths.size(); ++i) {
        // Lengths travel both ways, but the unit's name is only shown, so saving has nothing to
        // take from its label.
        if (exchange.IsSaving()) {
            *lengths[i] = m_lengths[i]->value();
        } else {
            m_lengths[i]->setValue(*lengths[i]);
            m_units[i]->setText(QString::fromStdString(m_values.unit));
        }
    }
}

// Unify Score.

CUnifyScoreDlg::CUnifyScoreDlg(CUnifyScoreValues& values, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_keys(new QCheckBox(QStringLiteral("Unify Key Signatures"))),
      m_times(new QCheckBox(QStringLiteral("Unify Time Signatures"))),
      m_clefs(new QCheckBox(QStringLiteral("Unify Clef Signs"))),
      m_spacing(new QCheckBox(QStringLiteral("Unify System, Staff and Line Spacing"))),
      m_doNotLaunch(new QCheckBox(QStringLiteral("Do not launch Unify Score after Recognition"))),
      m_keyBasis{new QRadioButton(QStringLiteral("Based on Topmost Staffline")),
                 new QRadioButton(QStringLiteral("Based on First Measure"))},
      m_spacingBasis{new QRadioButton(QStringLiteral("Based on active System")),
                     new QRadioButton(QStringLiteral("Based on 1st System"))},
      m_parse(new QCheckBox(QStringLiteral("Parse for changes"))) {
    setWindowTitle(QStringLiteral("Unify Score"));
    // Each pair of radios is a choice of its own.
    for (auto* radios : {&m_keyBasis, &m_spacingBasis}) {
        // Radio buttons under one parent exclude one another by default, so without groups the
        // four would form a single choice and picking a key basis would clear the spacing basis.
        auto* group = new QButtonGroup(this);
        for (QRadioButton* radio : *radios)
            group->addButton(radio);
    }
    auto* layout = new QFormLayout(this);
    layout->addRow(m_keys);
    layout->addRow(m_keyBasis[0]);
    layout->addRow(m_keyBasis[1]);
    layout->addRow(m_times);
    layout->addRow(m_clefs);
    layout->addRow(m_parse);
    layout->addRow(m_spacing);
    layout->addRow(m_spacingBasis[0]);
    layout->addRow(m_spacingBasis[1]);
    layout->addRow(m_doNotLaunch);
    AddOkCancelRow(*layout);
    // These three take the full path of saving and then enabling; the two boxes connected below
    // store just their own value and leave the enabled states as they are.
    for (QCheckBox* box : {m_keys, m_clefs, m_spacing})
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateData(true);
            UpdateEnables();
        });
    connect(m_times, &QCheckBox::clicked, this, [this](bool on) { m_values.timeSignatures = on ? 1 : 0; });
    connect(m_doNotLaunch, &QCheckBox::clicked, this,
            [this](bool on) { m_values.doNotLaunchAfterRecognition = on ? 1 : 0; });
}

QCheckBox* CUnifyScoreDlg::Box(int index) const {
    QCheckBox* const boxes[] = {m_keys, m_times, m_clefs, m_spacing, m_doNotLaunch};
    // The index follows the array above: 0 is the key signatures and 4 the launch choice. Anything
    // else answers null, which the caller has to allow for.
    return index >= 0 && index < 5 ? boxes[index] : nullptr;
}

void CUnifyScoreDlg::OnInitDialog() {
    UpdateData(false);
    UpdateEnables();
}

void CUnifyScoreDlg::UpdateEnables() {
    // The values decide from what was last saved into them, so a changed box has to be saved by
    // UpdateData(true) before this is called.
    const CUnifyScoreValues::TEnables enables = m_values.UpdateEnables();
    for (QRadioButton* radio : m_keyBasis)
        radio->setEnabled(enables.keyBasis);
    m_parse->setEnabled(enables.parseForChanges);
    for (QRadioButton* radio : m_spacingBasis)
        radio->setEnabled(enables.spacingBasis);
}

void CUnifyScoreDlg::DoDataExchange(CDataExchange& exchange) {
    exchange.Check(m_keys, m_values.keySignatures);
    exchange.Check(m_times, m_values.timeSignatures);
    exchange.Check(m_clefs, m_values.clefSigns);
    exchange.Check(m_spacing, m_values.spacing);
    exchange.Check(m_doNotLaunch, m_values.doNotLaunchAfterRecognition);
    // The two bases are stored as indexes into their pairs: 0 for the topmost staff line or the
    // active system, 1 for the first measure or the first system.
    ExchangeRadios(exchange, m_keyBasis, m_values.keyBasis);
    ExchangeRadios(exchange, m_spacingBasis, m_values.spacingBasis);
    exchange.Check(m_parse, m_values.parseForChanges);
}

}  // namespace corv
