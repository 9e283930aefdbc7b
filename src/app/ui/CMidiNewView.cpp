#include "app/ui/CMidiNewView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QListWidget>

#include <algorithm>

#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"

namespace corv {

namespace {
constexpr int kTrackRole = Qt::UserRole;

CMidiTrack* TrackOf(const QListWidgetItem* item) {
    return item ? reinterpret_cast<CMidiTrack*>(item->data(kTrackRole).value<quintptr>()) : nullptr;
}
}  // namespace

CMidiNewView::CMidiNewView(CMidi& midi, int kind, QWidget* parent)
    : CDialog(parent),
      m_midi(midi),
      m_kind(std::clamp(kind, kPianoRoll, kKaraoke)),
      m_kindCombo(new QComboBox(this)),
      m_list(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("MIDI Views"));
    for (const char* name : {"Piano Roll View", "Event List View", "Overview", "Karaoke View"})
        m_kindCombo->addItem(QString::fromUtf8(name));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("View"), m_kindCombo);
    layout->addRow(m_list);
    AddOkCancelRow(*layout);
    m_kindCombo->setCurrentIndex(m_kind);
    OnKindChange();
    QObject::connect(m_kindCombo, &QComboBox::currentIndexChanged, this, [this] { OnKindChange(); });
}

void CMidiNewView::OnKindChange() {
    m_kind = std::max(0, m_kindCombo->currentIndex());
    // The first track of the model; the piano roll takes the first that is no conductor track.
    CMidiTrack* remembered = nullptr;
    for (CMidiTrack* track = m_midi.GetNextTrack(nullptr); track && !remembered; track = m_midi.GetNextTrack(track))
        if (m_kind != kPianoRoll || !track->IsConductor())
            remembered = track;
    const bool separateConductor = m_midi.GetFileFormat() != 0;
    m_list->clear();
    for (int p = 0; p < m_midi.GetPartCount(); ++p) {
        CMidiPart* part = m_midi.GetPart(p);
        if (part == nullptr || part->GetTrackCount(false) == 0)
            continue;
        if (m_kind == kOverview) {
            auto* item = new QListWidgetItem(QString::fromStdString(part->GetName()), m_list);
            item->setData(kTrackRole, QVariant::fromValue(reinterpret_cast<quintptr>(part->GetTrack(0))));
            continue;
        }
        for (int t = 0; t < part->GetTrackCount(false); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (track == nullptr)
                continue;
            // A conductor track is listed in the first part only, for the piano roll only without a separate one.
            if (track->IsConductor() && (p > 0 || (m_kind == kPianoRoll && separateConductor)))
                continue;
            auto* item = new QListWidgetItem(QString::fromStdString(track->GetCaption(false)), m_list);
            item->setData(kTrackRole, QVariant::fromValue(reinterpret_cast<quintptr>(track)));
        }
    }
    int chosen = 0;
    for (int row = 0; row < m_list->count(); ++row)
        if (TrackOf(m_list->item(row)) == remembered) {
            chosen = row;
            break;
        }
    if (m_list->count() > 0)
        m_list->setCurrentRow(chosen);
    m_list->setEnabled(m_kind != kKaraoke);
}

void CMidiNewView::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving())
        return;
    m_kind = std::max(0, m_kindCombo->currentIndex());
    m_track = TrackOf(m_list->currentItem());
}

}  // namespace corv
