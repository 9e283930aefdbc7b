/*
 * Owns MIDI instruments in list order and manages their ids, channels and playback state.
 * Instruments enter through InsertInstrument, which sets owner and id, and leave through
 * RemoveInstrument, which hands ownership back and clears the solo and percussion pointers if they
 * point to the one removed. UpdateChannels acts on the instruments' changed marks: it sorts the
 * list and has the devices assign channels, so an index may not hold across it. Without a device
 * object, the methods that work on the devices return at once.
 */
#include "doctables/CInstrumentList.h"

#include <algorithm>
#include <atomic>

#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/TableStrings.h"

namespace corv {

CInstrumentList::CInstrumentList(std::int32_t* idCounter) : m_idCounter(idCounter) {}

CInstrumentList::~CInstrumentList() = default;

int CInstrumentList::GetNamingScheme() const {
    return m_templates ? m_templates->GetInstrumentScheme() : 0;
}

void CInstrumentList::SetSoloInstrument(CMidiInstrument* instrument) {
    // Null ends the solo; an instrument owned elsewhere is ignored and the present solo stays.
    if (!instrument || instrument->GetOwner() == this)
        m_solo = instrument;
}

CMidiInstrument* CInstrumentList::FindById(std::int32_t id) const {
    const auto it = std::find_if(m_instruments.begin(), m_instruments.end(),
                                 [id](const auto& instrument) { return instrument->GetId() == id; });
    return it != m_instruments.end() ? it->get() : nullptr;
}

// The new id is the counter's value after the step: a counter at 7 gives id 8 and is left at 8.
std::int32_t CInstrumentList::NextId() {
    // A list without a document has no counter; its instruments come with ids already. The counter is the
    // document's, which recognition workers draw from on their own threads: one atomic step.
    return m_idCounter ? std::atomic_ref<std::int32_t>(*m_idCounter).fetch_add(1) + 1 : -1;
}

CMidiInstrument* CInstrumentList::CreateInstrument() {
    return AddInstrument(std::make_unique<CMidiInstrument>(NextId(), this));
}

CMidiInstrument* CInstrumentList::AddInstrument(std::unique_ptr<CMidiInstrument> instrument) {
    return InsertInstrument(GetCount(), std::move(instrument));
}

CMidiInstrument* CInstrumentList::InsertInstrument(int index, std::unique_ptr<CMidiInstrument> instrument) {
    if (!instrument)
        return nullptr;
    instrument->SetOwner(this);
    // -1 means no id yet. An instrument that brings its own id keeps it, so one taken out with
    // RemoveInstrument can be put back under the same id.
    if (instrument->GetId() == -1)
        instrument->SetId(NextId());
    // An index outside the list goes to the nearer end: in a list of 3, 99 appends and -2 inserts
    // at the front.
    const auto place = m_instruments.begin() + std::clamp(index, 0, GetCount());
    return m_instruments.insert(place, std::move(instrument))->get();
}

int CInstrumentList::IndexOf(const CMidiInstrument* instrument) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_instruments[static_cast<std::size_t>(i)].get() == instrument)
            return i;
    }
    return -1;
}

CMidiInstrument* CInstrumentList::FindByChannel(int channel) {
    // Brings the channels up to date first, which may reorder the list. While a device is in use
    // that is put off, and the search goes by the present channels.
    UpdateChannels();
    for (const auto& instrument : m_instruments) {
        if (instrument->GetChannel() == channel)
            return instrument.get();
    }
    return nullptr;
}

bool CInstrumentList::Contains(const CMidiInstrument* instrument) const {
    return std::any_of(m_instruments.begin(), m_instruments.end(),
                       [instrument](const auto& listed) { return listed.get() == instrument; });
}

std::unique_ptr<CMidiInstrument> CInstrumentList::RemoveInstrument(CMidiInstrument* instrument) {
    const auto it = std::find_if(m_instruments.begin(), m_instruments.end(),
                                 [instrument](const auto& listed) { return listed.get() == instrument; });
    if (it == m_instruments.end())
        return nullptr;
    // Ownership is moved out before the erase, which would otherwise destroy the instrument.
    std::unique_ptr<CMidiInstrument> removed = std::move(*it);
    m_instruments.erase(it);
    // Neither reference may outlive the instrument's place in this list.
    if (m_solo == instrument)
        m_solo = nullptr;
    if (m_percussion == instrument)
        m_percussion = nullptr;
    removed->SetOwner(nullptr);
    return removed;
}

void CInstrumentList::DeleteInstrument(CMidiInstrument* instrument) {
    // Dropping the returned pointer destroys the instrument; one that isn't in this list is left
    // alone.
    RemoveInstrument(instrument);
}

CMidiInstrument* CInstrumentList::GetPercussionInstrument() {
    // Made on the first request and reused after that. Once RemoveInstrument has taken it out, the
    // next call makes a new one.
    if (!m_percussion) {
        m_percussion = CreateInstrument();
        m_percussion->SetName(std::string(GetString(kStrPercussionInstrument)));
        m_percussion->SetPercussion(true);
        m_percussion->SetProgram(0);
        m_percussion->SetTransposition(0);
    }
    return m_percussion;
}

void CInstrumentList::DeleteUnusedWithUndo(COperationRecorder& recorder) {
    recorder.Begin(0);
    // A copy: each deletion takes its instrument out of the list being walked.
    std::vector<CMidiInstrument*> listed;
    for (const auto& instrument : m_instruments)
        listed.push_back(instrument.get());
    // The percussion instrument and those with a staff voice (0 or above) stay even when nothing
    // uses them.
    for (CMidiInstrument* instrument : listed)
        if (instrument->GetUseCount() == 0 && instrument != m_percussion && instrument->GetVoice() < 0)
            instrument->DeleteWithUndo(recorder);
    recorder.End();
}

void CInstrumentList::MarkAllChanged() {
    // Makes the next UpdateChannels that isn't held up by a busy device sort and assign again.
    for (const auto& instrument : m_instruments)
        instrument->SetChanged(true);
}

bool CInstrumentList::UpdateChannels() {
    // A list without a document or devices has no channels to assign and counts as up to date.
    if (m_idCounter == nullptr || m_devices == nullptr)
        return true;
    // Checked before any mark is touched: on false the marks stay set, so a later call still does
    // the work.
    for (const auto& instrument : m_instruments)
        if (m_devices->IsInUse(*instrument))
            return false;
    bool changed = false;
    // The loop doesn't stop at the first change, because every mark has to be cleared or the next
    // call would assign again.
    for (const auto& instrument : m_instruments) {
        changed = changed || instrument->IsChanged();
        instrument->SetChanged(false);
    }
    if (!changed)
        return true;
    // Staff voices come first, the others follow by port and then channel: port 1 channel 9 goes
    // before port 2 channel 1. Two staff voices compare as equal, so their order holds only
    // because the sort is stable.
    std::stable_sort(m_instruments.begin(), m_instruments.end(), [](const auto& a, const auto& b) {
        const bool aStaff = a->GetVoice() >= 0;
        const bool bStaff = b->GetVoice() >= 0;
        if (aStaff != bStaff)
            return aStaff;
        if (aStaff)
            return false;  // staff voices keep the order the score made them in
        if (a->GetPort() != b->GetPort())
            return a->GetPort() < b->GetPort();
        return a->GetChannel() < b->GetChannel();
    });
    return m_devices->AssignChannels();
}

void CInstrumentList::SendSetupOfUsed() {
    if (m_devices == nullptr)
        return;
    for (const auto& instrument : m_instruments)
        if (instrument->GetUseCount() != 0)
            instrument->SendSetup();
}

void CInstrumentList::ReleaseSustain() {
    if (m_devices == nullptr)
        return;
    // Reaches instruments with a use count of 0 as well, unlike SendSetupOfUsed.
    for (const auto& instrument : m_instruments)
        instrument->SendSustainOff();
}

void CInstrumentList::ResetFromTracks(std::int32_t tick) {
    if (m_devices == nullptr)
        return;
    for (const auto& instrument : m_instruments) {
        if (instrument->GetUseCount() == 0)
            continue;
        const TInstrumentTrackState state = m_devices->TrackStateAt(*instrument, tick);
        // Pan and volume go to the instrument and to its device channel from the same track state,
        // so the two agree at this tick.
        instrument->ResetPanVolume(state.pan, state.volume);
        m_devices->SetChannelPan(*instrument, state.pan);
        m_devices->SetChannelVolume(*instrument, state.volume);
        instrument->SetCurrentProgram(state.program);
    }
}

}  // namespace corv
