/*
 * Ties a track event to the instrument it plays through and writes it as channel messages. An
 * instrument change moves the use count and the track's booking first and stores the field last.
 * The stored instrument then supplies port and channel for the status, the channel for file bytes
 * and a shift for keys; without one these fall back to the bare status, channel 0 and no shift.
 */
#include "midi/CMidiEvent.h"

#include "doctables/CMidiInstrument.h"
#include "midi/CMidiFileBuffer.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "model/CScoreSyncObject.h"
#include "model/IMidiScoreNote.h"

#include <algorithm>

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
    // Either side may be null, which leaves only the booking or only the release. m_instrument is
    // not written here, so during SetInstrument the track's calls still find the old instrument in
    // the event.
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
        // A voice outside 0..3 falls through to the instrument's channel.
        if (voice >= 0 && voice <= 3)
            return voice;
    }
    return m_instrument ? m_instrument->GetChannel() : -1;
}

std::uint32_t CMidiEvent::GetStatus(int index) const {
    const std::uint32_t status = CMidiTrackEvent::GetStatus(index);
    if (!m_instrument)
        return status;
    // Port 1, channel 2 and status 0x90 give 0x01000092.
    return (m_instrument->GetPort() & 0xFFu) << 24 | (m_instrument->GetChannel() & 0x0Fu) | status;
}

int CMidiEvent::GetFileChannel() const {
    return m_instrument ? m_instrument->GetChannel() & 0x0F : 0;
}

int CMidiEvent::TransposedKey(int key) const {
    const int shift = m_instrument && m_instrument->HasOwnTransposition() ? m_instrument->GetTransposition() : 0;
    // Key 120 with a shift of 12 gives 132, which is held at 127.
    return std::clamp(key + shift, 0, 127);
}

bool CMidiEvent::WriteChannelMessage(CMidiFileBuffer& buffer, int status, int data1, int data2, int count) const {
    // A channel already in the status is replaced: 0x93 with file channel 5 becomes 0x95. With a
    // count of 1, data2 is prepared but not written.
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>((status & 0xF0) | GetFileChannel()),
                                   static_cast<std::uint8_t>(data1 & 0x7F), static_cast<std::uint8_t>(data2 & 0x7F)};
    return buffer.WriteBytes(static_cast<std::size_t>(1 + count), bytes);
}

bool CMidiEvent::WriteToFile(CMidiFileBuffer& buffer, int /*mode*/) const {
    for (int i = 1; i <= GetMessageCount(); ++i) {
        const std::uint32_t message = GetMessage(i);
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
                                       static_cast<std::uint8_t>(message >> 16)};
        if ((i > 1 && !buffer.WriteVarLen(0)) || !buffer.WriteBytes(3, bytes))
            return false;
    }
    return true;
}

bool CMidiEvent::RefreshInstrument(COperationRecorder* recorder) {
    CMidiTrack* track = GetTrack();
    const CMidiPart* part = track ? track->GetPart() : nullptr;
    const CMidiInstrument* own = GetInstrument();
    if (!part || !own)
        return true;
    CMidiInstrument* inForce = part->GetInstrumentInForce(*this, own->GetChannel(), own->GetPort());
    // No instrument in force, or the same one, counts as success and changes nothing.
    return !inForce || inForce == own || SetInstrumentWithUndo(recorder, inForce);
}

}  // namespace corv
