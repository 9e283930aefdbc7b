// Reading and writing the values of the MIDI event value operations.

#include "midi/COpMidiEventValueChg.h"

#include <algorithm>

#include "doctables/CMidiInstrument.h"

namespace corv {

// Read runs before Write in the template's Apply, and its result becomes the old value only once
// Write has succeeded.
int COpMidiChannelPressureChg::Read(const CMidiChannelPressure& event) {
    return event.GetPressure();
}

// A false from SetValue makes Apply fail before it stores an old value, so a first execution that
// is refused yields no inverse.
bool COpMidiChannelPressureChg::Write(CMidiChannelPressure& event, const int& value) {
    return event.SetValue(value);
}

TMidiValuePair COpMidiKeyPressureChg::Read(const CMidiKeyPressure& event) {
    return {event.GetPressure(), event.GetKey()};
}

// The pressure goes first because only that setter can refuse. On refusal the key has not been
// touched, so the event does not end up with the new key beside its old pressure.
bool COpMidiKeyPressureChg::Write(CMidiKeyPressure& event, const TMidiValuePair& value) {
    if (!event.SetValue(value.first))
        return false;
    event.SetKey(value.second);
    return true;
}

// The order of the pair must match Write, which takes first as the controller and second as its
// value; both are ints, so the compiler would not notice a swap.
TMidiValuePair COpMidiControlChg::Read(const CMidiControlEvent& event) {
    return {event.GetController(), event.GetValue()};
}

bool COpMidiControlChg::Write(CMidiControlEvent& event, const TMidiValuePair& value) {
    // The controller first: the value is then masked to the width the new controller takes.
    if (!event.SetValue(value.first))
        return false;
    event.SetControlValue(value.second);
    return true;
}

int COpMidiPitchBendChg::Read(const CMidiPitchBend& event) {
    return event.GetBend();
}

bool COpMidiPitchBendChg::Write(CMidiPitchBend& event, const int& value) {
    return event.SetValue(value);
}

// Program and follow flag are read together, since Write sets both: an inverse holding just one of
// them could not restore the event.
TMidiProgramValue COpMidiPChChg::Read(const CMidiProgramChange& event) {
    return {event.GetOwnProgram(), event.FollowsInstrument()};
}

bool COpMidiPChChg::Write(CMidiProgramChange& event, const TMidiProgramValue& value) {
    event.SetProgram(value.first);
    event.SetFollowInstrument(value.second);
    return true;
}

// The bytes are returned by value, so the old data kept for the inverse does not change when Write
// replaces the data of the event.
TMidiBytes COpMidiSysExChg::Read(const CMidiSysExEvent& event) {
    return event.GetData();
}

bool COpMidiSysExChg::Write(CMidiSysExEvent& event, const TMidiBytes& value) {
    event.SetData(value);
    return true;
}

TMidiBytes COpMidiMetaDataChg::Read(const CMidiMetaData& event) {
    return event.GetData();
}

// Unlike the system-exclusive write above, this one can be refused, and the result is passed on so
// that the execution fails with it.
bool COpMidiMetaDataChg::Write(CMidiMetaData& event, const TMidiBytes& value) {
    return event.SetData(value);
}

std::uint32_t COpMidiMetaNumberChg::Read(const CMidiMetaNumber& event) {
    return event.GetValue();
}

bool COpMidiMetaNumberChg::Write(CMidiMetaNumber& event, const std::uint32_t& value) {
    return event.SetValue(static_cast<std::int32_t>(value));
}

// Exactly five bytes are copied, the size of TMidiSmpteBytes, so GetBytes must point at no fewer
// than that.
TMidiSmpteBytes COpMidiSMPTEChg::Read(const CMidiMetaSMPTE& event) {
    TMidiSmpteBytes bytes{};
    std::copy_n(event.GetBytes(), bytes.size(), bytes.begin());
    return bytes;
}

bool COpMidiSMPTEChg::Write(CMidiMetaSMPTE& event, const TMidiSmpteBytes& value) {
    // The size must stay equal to that of TMidiSmpteBytes: the copy below runs over the whole of
    // value and does not check the room here.
    std::uint8_t bytes[5];
    std::copy(value.begin(), value.end(), bytes);
    event.SetOffset(bytes);
    return true;
}

std::string COpMidiTextChg::Read(const CMidiMetaText& event) {
    return event.GetText();
}

bool COpMidiTextChg::Write(CMidiMetaText& event, const std::string& value) {
    event.SetText(value);
    return true;
}

TMidiValuePair COpMidiKeySignatureChg::Read(const CMidiMetaKeySignature& event) {
    return {event.GetKey(), event.GetMode()};
}

bool COpMidiKeySignatureChg::Write(CMidiMetaKeySignature& event, const TMidiValuePair& value) {
    event.SetKey(value.first);
    event.SetMode(value.second);
    return true;
}

std::int32_t COpMidiTempoChg::Read(const CMidiTempo& event) {
    return event.GetTempo();
}

// Passes on the verdict of SetValue; a refused tempo leaves the operation without a new old value.
bool COpMidiTempoChg::Write(CMidiTempo& event, const std::int32_t& value) {
    return event.SetValue(value);
}

std::int32_t COpMidiEventInstrChg::Read(const CMidiEvent& event) {
    return InstrumentIdOf(event);
}

// The id is resolved at each write instead of keeping a pointer. Undoing an instrument's deletion
// builds a new object under the old id, which a kept pointer would miss and this lookup can find.
bool COpMidiEventInstrChg::Write(CMidiEvent& event, const std::int32_t& value) {
    event.SetInstrument(FindInstrument(event.GetMidi(), value));
    return true;
}

std::int32_t COpMidiTextInstrChg::Read(const CMidiInstrumentNameText& event) {
    const CMidiInstrument* instrument = event.GetInstrument();
    // 0 is free to stand for no instrument, because COpMidiInstrumentIns refuses ids of 0 or less.
    return instrument ? instrument->GetId() : 0;
}

bool COpMidiTextInstrChg::Write(CMidiInstrumentNameText& event, const std::int32_t& value) {
    event.SetInstrument(FindInstrument(event.GetMidi(), value));
    return true;
}

}  // namespace corv
