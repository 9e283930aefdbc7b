/*
 * Builds a drum style from a span of bars in a MIDI model and saves it under the name typed.
 * OnInitDialog fills the controls from the presets. After that, a change of track, beginning or
 * length runs UpdateRanges, which reads the controls into members, clamps the span and writes it
 * back. OnOK reads the controls once more, checks, generates and saves. The handlers act only
 * while m_initialised is true, so code that sets the controls must clear it first.
 */
#include "app/ui/CDrumTrackCreateDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include "doctables/CDrumData.h"
#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"

namespace corv {

namespace {

// The length is passed along, so a zero byte inside the text does not cut it short.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kStyleKindCount = 24;

}  // namespace

CDrumTrackCreateDialog::CDrumTrackCreateDialog(CMidi& midi, const CDataFolders& folders,
                                               TDrumTrackCreateServices services, QWidget* parent)
    : CDialog(parent), m_midi(midi), m_folders(folders), m_services(std::move(services)) {
    setWindowTitle(QStringLiteral("Generate Automatic Drumtrack Pattern"));
    auto* form = new QFormLayout(this);
    m_nameEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Name:"), m_nameEdit);
    m_styleCombo = new QComboBox(this);
    form->addRow(QStringLiteral("Style:"), m_styleCombo);
    m_trackCombo = new QComboBox(this);
    form->addRow(QStringLiteral("Track:"), m_trackCombo);
    m_beginning = new QSpinBox(this);
    form->addRow(QStringLiteral("Begining measure:"), m_beginning);
    m_length = new QSpinBox(this);
    form->addRow(QStringLiteral("Length (in measures):"), m_length);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Generate >>>"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    // setRange and setValue emit valueChanged themselves; without the flag UpdateRanges would call
    // itself again from its own writes.
    const auto changed = [this] {
        if (m_initialised)
            UpdateRanges();
    };
    connect(m_beginning, &QSpinBox::valueChanged, this, changed);
    connect(m_length, &QSpinBox::valueChanged, this, changed);
    connect(m_trackCombo, &QComboBox::currentIndexChanged, this, changed);
}

void CDrumTrackCreateDialog::OnInitDialog() {
    m_initialised = false;
    m_nameEdit->setText(Q(m_name));
    m_trackCombo->clear();
    for (int p = 0; p < m_midi.GetPartCount(); ++p) {
        const CMidiPart* part = m_midi.GetPart(p);
        // The null test sits in the loop condition, so a missing part adds no rows.
        for (int t = 0; part != nullptr && t < part->GetTrackCount(false); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (track == nullptr || track->IsConductor())
                continue;
            // The row keeps the bare track pointer, so the tracks must outlive the list.
            m_trackCombo->addItem(Q(track->GetCaption(false)), QVariant::fromValue(static_cast<void*>(track)));
        }
    }
    m_trackCombo->addItem(QStringLiteral("All"), QVariant::fromValue(static_cast<void*>(nullptr)));
    m_trackCombo->setCurrentIndex(m_trackCombo->count() - 1);
    m_styleCombo->clear();
    for (int kind = 0; kind < kStyleKindCount; ++kind)
        m_styleCombo->addItem(Q(GetDrumStyleKindName(kind)), kind);
    // findData answers -1 for a kind that is not listed; the first row is taken then.
    m_styleCombo->setCurrentIndex(std::max(0, m_styleCombo->findData(m_kind)));
    // The limits are first opened up to the presets. A spin box stops at 99 by default, so a
    // preset of 120 would be cut before UpdateRanges could read it back.
    m_beginning->setRange(1, std::max(1, m_range.beginning));
    m_beginning->setValue(m_range.beginning);
    m_length->setRange(1, std::max(1, m_range.length));
    m_length->setValue(m_range.length);
    UpdateRanges();
    m_initialised = true;
}

CMidiTrack* CDrumTrackCreateDialog::ChosenTrack() const {
    return m_trackCombo->currentIndex() < 0 ? nullptr
                                            : static_cast<CMidiTrack*>(m_trackCombo->currentData().value<void*>());
}

void CDrumTrackCreateDialog::ReadControls() {
    m_name = m_nameEdit->text().toStdString();
    m_kind = m_styleCombo->currentData().isValid() ? m_styleCombo->currentData().toInt() : 0;
    m_range = {m_beginning->value(), m_length->value()};
}

void CDrumTrackCreateDialog::UpdateRanges() {
    // The earlier state is restored instead of true, because OnInitDialog calls this with the
    // handlers still off.
    const bool initialised = m_initialised;
    m_initialised = false;
    ReadControls();
    // A source without bars counts as one bar, which keeps the spin box limits valid.
    const int bars = std::max(1, DrumSourceBarCount(m_midi, ChosenTrack()));
    m_range = ClampDrumGenerateRange(bars, m_range);
    m_beginning->setRange(1, bars);
    m_beginning->setValue(m_range.beginning);
    // The length may reach the last bar and no further: with 16 bars and beginning 5 the limit is
    // 12, bars 5 to 16.
    m_length->setRange(1, bars - m_range.beginning + 1);
    m_length->setValue(m_range.length);
    m_initialised = initialised;
}

void CDrumTrackCreateDialog::ShowError(const std::string& text) {
    if (m_services.showError)
        m_services.showError(text);
    else
        QMessageBox::warning(this, windowTitle(), Q(text));
}

bool CDrumTrackCreateDialog::AskYesNo(const std::string& text) {
    if (m_services.askYesNo)
        return m_services.askYesNo(text);
    return QMessageBox::question(this, windowTitle(), Q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CDrumTrackCreateDialog::OnOK() {
    ReadControls();
    if (m_name.empty()) {
        ShowError(kDrumStyleNameMissing);
        return;
    }
    // The name becomes a file name in the style folder: one that could leave it is asked for again.
    if (!CDrumData::IsSafeStyleName(m_name)) {
        ShowError(kDrumStyleUnsafeName);
        return;
    }
    CDrumData style;
    style.SetName(m_name);
    if (style.Exists(m_folders) && !AskYesNo(kDrumStyleExists))
        return;
    style.SetKind(m_kind);
    if (!GenerateDrumStyle(m_midi, ChosenTrack(), m_range, style)) {
        ShowError(kDrumStyleNoEvents);
        return;
    }
    std::string error;
    if (!style.Save(m_folders, &error)) {
        ShowError("The style could not be saved:\n" + error);
        return;
    }
    // Replaced after a successful save, so a failed attempt leaves the previous style in Style().
    m_style = std::move(style);
    // The base is named on purpose: this class's accept() calls OnOK, which would recurse without
    // end.
    QDialog::accept();
}

}  // namespace corv
