/*
 * Lets the user pick the kind of a new MIDI view and the part or track it shows. Each change of
 * kind refills the list through OnKindChange, which keeps m_entries in step with the list, so that
 * an entry's value finds its track. The chosen track is stored only when the dialog saves its
 * data, and stays null until then.
 */
#include "app/ui/CMidiNewView.h"

#include <QFormLayout>

#include <algorithm>

#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"

namespace corv {

CMidiNewView::CMidiNewView(CMidi& midi, int kind, QWidget* parent)
    : CDialog(parent),
      m_midi(midi),
      m_kind(std::clamp(kind, kPianoRoll, kKaraoke)),
      m_kindCombo(new CComboBox(this)),
      m_list(new CListBox(this)) {
    // The combo is filled and preset before its signal is connected, so OnKindChange runs once
    // here, by the direct call, and not for each added string.
    setWindowTitle(QStringLiteral("MIDI Views"));
    for (const char* name : {"Piano Roll View", "Event List View", "Overview", "Karaoke View"})
        m_kindCombo->AddString(name, static_cast<std::uint32_t>(m_kindCombo->GetCount()));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("View"), m_kindCombo);
    layout->addRow(m_list);
    AddOkCancelRow(*layout);
    m_kindCombo->SetCurSel(m_kind);
    OnKindChange();
    QObject::connect(m_kindCombo, &QComboBox::currentIndexChanged, this, [this] { OnKindChange(); });
}

void CMidiNewView::OnKindChange() {
    m_kind = std::max(0, m_kindCombo->GetCurSel());
    // The first track of the model; the piano roll takes the first that is no conductor track.
    CMidiTrack* remembered = nullptr;
    for (CMidiTrack* track = m_midi.GetNextTrack(nullptr); track && !remembered; track = m_midi.GetNextTrack(track))
        if (m_kind != kPianoRoll || !track->IsConductor())
            remembered = track;
    const bool separateConductor = m_midi.GetFileFormat() != 0;
    m_list->ResetContent();
    m_entries.clear();
    // The value is the size before the push, so the first entry gets 0 and matches m_entries[0].
    auto add = [this](const std::string& text, CMidiTrack* track) {
        m_list->AddString(text, static_cast<std::uint32_t>(m_entries.size()));
        m_entries.push_back(track);
    };
    for (int p = 0; p < m_midi.GetPartCount(); ++p) {
        CMidiPart* part = m_midi.GetPart(p);
        if (part == nullptr || part->GetTrackCount(false) == 0)
            continue;
        if (m_kind == kOverview) {
            add(part->GetName(), part->GetTrack(0));
            continue;
        }
        for (int t = 0; t < part->GetTrackCount(false); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (track == nullptr)
                continue;
            // A conductor track is listed in the first part only, for the piano roll only without a separate one.
            if (track->IsConductor() && (p > 0 || (m_kind == kPianoRoll && separateConductor)))
                continue;
            add(track->GetCaption(false), track);
        }
    }
    // The remembered track may have no entry: the overview lists just the first track of each
    // part. The first entry is selected then.
    const auto found = std::find(m_entries.begin(), m_entries.end(), remembered);
    if (!m_entries.empty())
        m_list->SetCurSel(found == m_entries.end() ? 0 : static_cast<int>(found - m_entries.begin()));
    m_list->setEnabled(m_kind != kKaraoke);
}

void CMidiNewView::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving())
        return;
    m_kind = std::max(0, m_kindCombo->GetCurSel());
    // A negative selection, as with an empty list, gives a null track.
    const int entry = m_list->GetCurSel();
    m_track = entry >= 0 ? m_entries[m_list->GetItemData(entry)] : nullptr;
}

}  // namespace corv
