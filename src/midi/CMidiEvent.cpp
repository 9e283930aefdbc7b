#include "midi/CMidiEvent.h"

#include "midi/CMidiTrack.h"
#include "model/CScoreSyncObject.h"
#include "model/IMidiScoreNote.h"
#include "setup/tables/CMidiInstrument.h"

namespace corv {

CMidiEvent::~CMidiEvent() {
    if (m_instrument)
        m_instrument->RemoveUse();
    m_instrument = nullptr;
}

void CMidiEvent::SetInstrument(CMidiInstrument* instrument) {
    if (instrument == m_instrument)
        return;
    ChangeInstrumentUse(m_instrument, instrument);
    m_instrument = instrument;
}

void CMidiEvent::ChangeInstrumentUse(CMidiInstrument* from, CMidiInstrument* to) {
    CMidiTrack* track = GetTrack();
    if (from) {
        from->RemoveUse();
        if (track)
            track->ReleaseEventUse(*this, *from);
    }
    if (to) {
        to->AddUse();
        if (track)
            track->BookEventUse(*this, *to);
    }
}

int CMidiEvent::GetChannelIndex() const {
    if (const auto* note = dynamic_cast<const IMidiScoreNote*>(GetScoreObject())) {
        const int voice = note->GetMidiVoice();
        if (voice >= 0 && voice <= 3)
            return voice;
    }
    return m_instrument ? m_instrument->GetChannel() : -1;
}

std::uint32_t CMidiEvent::GetStatus(int index) const {
    const std::uint32_t status = CMidiTrackEvent::GetStatus(index);
    if (!m_instrument)
        return status;
    return (m_instrument->GetPort() & 0xFFu) << 24 | (m_instrument->GetChannel() & 0x0Fu) | status;
}

}  // namespace corv
