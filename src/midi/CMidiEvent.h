#pragma once
// A channel event: an event that plays through an instrument, which gives it its output port and channel.
// The instrument belongs to the document's instrument list; the event only counts itself in the instrument's
// use count and books the use with its track.

#include <cstdint>

#include "midi/CMidiTrackEvent.h"

namespace corv {

class CMidiInstrument;

class CMidiEvent : public CMidiTrackEvent {
public:
    using CMidiTrackEvent::CMidiTrackEvent;
    ~CMidiEvent() override;

    CMidiInstrument* GetInstrument() const { return m_instrument; }
    virtual void SetInstrument(CMidiInstrument* instrument);
    // The voice (0..3) of the linked score note, else the instrument's channel, -1 without instrument.
    virtual int GetChannelIndex() const;

    // Port << 24 | channel | status with an instrument; the bare status without.
    std::uint32_t GetStatus(int index) const override;

protected:
    // Moves the event's counts and its track's booking from one instrument to another.
    void ChangeInstrumentUse(CMidiInstrument* from, CMidiInstrument* to);
    // Only the instrument field, for the notes, which move the counts of a whole chain themselves.
    void StoreInstrument(CMidiInstrument* instrument) { m_instrument = instrument; }

private:
    CMidiInstrument* m_instrument = nullptr;  // not owned
};

}  // namespace corv
