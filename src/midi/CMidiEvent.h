#pragma once
// A channel event: an event that plays through an instrument, which gives it its output port and channel.
// The instrument belongs to the document's instrument list; the event only counts itself in the instrument's
// use count and books the use with its track.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiTrackEvent.h"

namespace corv {

class CMidiFileBuffer;
class CMidiInstrument;
class CMidiParam;
class COperationRecorder;

class CMidiEvent : public CMidiTrackEvent {
public:
    using CMidiTrackEvent::CMidiTrackEvent;
    ~CMidiEvent() override;

    CMidiInstrument* GetInstrument() const { return m_instrument; }
    virtual void SetInstrument(CMidiInstrument* instrument);
    // The instrument must belong to the model's instrument list (or be null).
    bool SetInstrumentWithUndo(COperationRecorder* recorder, CMidiInstrument* instrument);
    // Moves the event to the instrument of another channel (0..15): the first one the list has there, or a new
    // one (program 0) whose insertion is recorded in the same edit. Refused for an event without an
    // instrument or linked to a score note (MidiStructureUndo.cpp).
    bool SetChannelWithUndo(COperationRecorder* recorder, int channel);
    // The voice (0..3) of the linked score note, else the instrument's channel, -1 without instrument.
    virtual int GetChannelIndex() const;

    // Port << 24 | channel | status with an instrument; the bare status without.
    std::uint32_t GetStatus(int index) const override;
    // Every message's status and data bytes, a zero delta time before each after the first.
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    bool RefreshInstrument(COperationRecorder* recorder) override;

    // Reads the data bytes that follow the status byte in a file; false when the data ends first.
    virtual bool ReadDataBytes(CMidiFileBuffer& /*reader*/) { return false; }
    // The channel the file carries: the instrument's, 0 without instrument.
    int GetFileChannel() const;
    // A key moved by the instrument's own transposition and kept within 0..127.
    int TransposedKey(int key) const;

    // Column 1: the channel (or the voice of a linked score note) plus one.
    std::string GetColumnText(int column, int mode) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;

protected:
    // The common part of each class's InsertWithUndo: a new event of the class at the offset (ticks from the
    // start of the measure's system), in an edit named "Insert midi event", given the instrument first; the
    // class then sets its values with its undoable setters. Null when none was made.
    template <class TEvent>
    static TEvent* InsertOfClassWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                         CMidiInstrument* instrument, std::int32_t offset, int status) {
        auto* event = dynamic_cast<TEvent*>(CMidiTrackEvent::InsertWithUndo(recorder, measure, offset, status, 0));
        if (event && instrument)
            event->SetInstrumentWithUndo(recorder, instrument);
        return event;
    }

    // Status with the file channel and `count` (1 or 2) data bytes.
    bool WriteChannelMessage(CMidiFileBuffer& buffer, int status, int data1, int data2, int count) const;
    // Moves the event's counts and its track's booking from one instrument to another.
    void ChangeInstrumentUse(CMidiInstrument* from, CMidiInstrument* to);
    // Only the instrument field, for the notes, which move the counts of a whole chain themselves.
    void StoreInstrument(CMidiInstrument* instrument) { m_instrument = instrument; }

private:
    CMidiInstrument* m_instrument = nullptr;  // not owned
};

}  // namespace corv
