// Undoable changes of a channel event's MIDI channel.

#include "midi/COpMidiEventChanChg.h"

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiEvent.h"
#include "midi/MidiStatus.h"

namespace corv {

// The mask wraps the channel into range instead of refusing it: with MIDI's 16 channels, 17
// becomes 1.
COpMidiEventChanChg::COpMidiEventChanChg(const CMidiEvent& event, int channel)
    : COpMidiEvent(event), m_channel(channel & (kMidiChannelCount - 1)) {}

COpMidiEventChanChg::COpMidiEventChanChg(const CMidiAtomOperation& other, int channel, int oldChannel,
                                         std::int32_t instrumentId)
    : COpMidiEvent(other), m_channel(channel), m_oldChannel(oldChannel), m_instrumentId(instrumentId) {}

bool COpMidiEventChanChg::Apply() {
    auto* event = dynamic_cast<CMidiEvent*>(GetEvent());
    auto* midi = dynamic_cast<CMidi*>(GetRoot());
    CInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    if (!event || !list)
        return false;
    CMidiInstrument* instrument = FindInstrument(midi, m_instrumentId);
    // The remembered instrument counts only while it still plays on the wanted channel, since its
    // channel may have been changed in between. Otherwise the channel's first instrument is taken,
    // and a new one is made only when the channel has none.
    if (!instrument || instrument->GetChannel() != m_channel)
        instrument = list->FindByChannel(m_channel);
    if (!instrument)
        instrument = midi->CreateInstrumentForChannel(m_channel);
    // The old channel and instrument must be read before SetInstrument replaces them, because the
    // inverse is built from them.
    const CMidiInstrument* old = event->GetInstrument();
    m_oldChannel = old ? old->GetChannel() : m_channel;
    m_oldInstrumentId = old ? old->GetId() : 0;
    event->SetInstrument(instrument);
    m_applied = true;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiEventChanChg::CreateAtomInverse() const {
    if (!m_applied)
        return nullptr;
    // After a move from channel 2 to 5 the inverse aims at 2 with the old instrument's id.
    // Executing it records the instrument used on 5, so a redo asks for that same one.
    return std::unique_ptr<CAtomOperation>(new COpMidiEventChanChg(*this, m_oldChannel, m_channel, m_oldInstrumentId));
}

}  // namespace corv
