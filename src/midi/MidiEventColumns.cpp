// The cells the MIDI events show in the MIDI event list: the text of each column, the parameter that edits it
// (CMidiParam.h) and how an edited parameter comes back as one named undoable edit. The base edits the time;
// channel events add the channel, duration events the duration, and each kind its values from column 5 on.

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/StringTable.h"
#include "base/UndoNames.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "doctables/InstrumentNames.h"
#include "midi/CMidi.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiDurationEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiParam.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeParam.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiCaptions.h"
#include "midi/MidiStatus.h"
#include "midi/MidiStrings.h"
#include "midi/MidiUndoGroup.h"
#include "midi/NoteNames.h"

namespace corv {

namespace {

// Divided by beats per minute this gives the length of a beat in microseconds: 120 gives 500000.
// CMidiTempo::ApplyParam does this division in integers.
constexpr std::int32_t kMicrosecondsPerMinute = 60000000;
// Upper bound of the tempo parameter. Even here the division gives 60000000 / 16777215 = 3, so the
// resulting beat length stays above zero.
constexpr std::int32_t kMaxBpm = 0xFFFFFF;
// Hours, minutes, seconds, frames, fractional frames.
constexpr std::array<std::int32_t, 5> kSmpteMaxima = {127, 59, 59, 29, 99};

// A temporary parameter without an event does the formatting, so the cell text and the parameter
// that edits it write the bytes in the same form.
std::string HexText(const std::vector<std::uint8_t>& bytes) {
    return CMidiHexDataParam(nullptr, 0, {}, bytes).GetText();
}

// The value of a numeric parameter of the column; null for another column or kind of parameter.
const CMidiNumericParam* NumericOf(const CMidiParam& param, int column) {
    // Both tests count: several events have two or more numeric columns, and the column alone
    // tells the fine byte of a controller from the coarse one. The cast also accepts parameter
    // classes derived from the numeric one.
    return param.GetColumn() == column ? dynamic_cast<const CMidiNumericParam*>(&param) : nullptr;
}

std::string Caption(int id) {
    return std::string(GetString(id));
}

// Key and time signatures use this to withhold the parameter for their time. An event outside a
// measure, or in a measure without a system, counts as not linked.
bool IsSystemScoreLinked(const CMidiTrackEvent& event) {
    const CMidiMeasure* measure = event.GetMidiMeasure();
    return measure && measure->GetSystem() && measure->GetSystem()->GetScoreSystem();
}

}  // namespace

// The base: the time.

std::string CMidiTrackEvent::GetColumnText(int column, int mode) const {
    // End of the chain for column texts: derived events answer their own columns and hand the
    // others down to here. The status needs no measure, while the time does; whatever is left
    // comes back empty.
    if (column == kColumnStatus)
        return GetMidiStatusName(GetStatusByte());
    if (column != kColumnTime || !m_measure)
        return {};
    // The mode chooses which time is shown, through GetModeTime. Without a MIDI object to format
    // it, the bare tick number is the text.
    const std::int32_t tick = GetModeTime(mode);
    const CMidi* midi = GetMidi();
    return midi ? midi->FormatTime(tick) : std::to_string(tick);
}

// The second argument is true when the event's measure has a score measure behind it, which turns
// the caption "Channel" into "Voice".
std::string CMidiTrackEvent::GetColumnCaption(int column) const {
    return MidiColumnCaption(column, m_measure && m_measure->GetMeasure());
}

std::unique_ptr<CMidiParam> CMidiTrackEvent::CreateParam(int column) {
    // Null stands for a column that has no parameter. The derived versions end here too, so an
    // event outside a measure gets none for its time.
    if (column != kColumnTime || !m_measure)
        return nullptr;
    return std::make_unique<CMidiTimeParam>(this, column, std::string());
}

bool CMidiTrackEvent::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const auto* time = dynamic_cast<const CMidiTimeParam*>(&param);
    // A duration parameter is turned away explicitly, because it can pass the cast to a time
    // parameter and its length would then be set as a start time. False means that no edit was
    // begun.
    if (!time || dynamic_cast<const CMidiDurationParam*>(&param) || param.GetColumn() != kColumnTime || !m_measure)
        return false;
    return InUndoGroup(recorder, kUndoChangeNoteStartTime, [&] { return SetTimeWithUndo(recorder, time->GetValue()); });
}

// Channel events: the channel, or the voice of a linked score note.

std::string CMidiEvent::GetColumnText(int column, int mode) const {
    // Channels are counted from 0 inside and shown from 1, so index 9 reads "10".
    if (column == kColumnChannel)
        return std::to_string(GetChannelIndex() + 1);
    return CMidiTrackEvent::GetColumnText(column, mode);
}

std::unique_ptr<CMidiParam> CMidiEvent::CreateParam(int column) {
    // The parameter receives the index counted from 0, not the number GetColumnText shows.
    if (column == kColumnChannel)
        return std::make_unique<CMidiChannelParam>(this, column, std::string(), GetChannelIndex());
    return CMidiTrackEvent::CreateParam(column);
}

std::string CMidiDurationEvent::GetColumnText(int column, int mode) const {
    const CMidiMeasure* measure = GetMidiMeasure();
    // Without a measure in a system the duration is not formatted; the column then goes down the
    // chain and ends as empty text.
    if (column != kColumnDuration || !measure || !measure->GetSystem())
        return CMidiEvent::GetColumnText(column, mode);
    // The parameter only reads the event to format the duration.
    CMidiDurationParam duration(const_cast<CMidiDurationEvent*>(this), column, {}, GetModeDuration(mode));
    // Must come before GetText, so that the text is formatted in the same mode the duration was
    // read in.
    duration.SetMode(mode);
    return duration.GetText();
}

// Pressure.

std::string CMidiChannelPressure::GetColumnText(int column, int mode) const {
    return column == kColumnValue ? std::to_string(m_pressure) : CMidiEvent::GetColumnText(column, mode);
}

std::string CMidiChannelPressure::GetColumnCaption(int column) const {
    return column == kColumnValue ? Caption(kStrMidiColumnPressure) : CMidiEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiChannelPressure::CreateParam(int column) {
    // The bounds are those of a MIDI data byte, which has seven bits.
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(this, column, std::string(), m_pressure, 0, 127);
    return CMidiEvent::CreateParam(column);
}

bool CMidiChannelPressure::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    // A parameter of another column or kind gives null here and goes on to the base class, which
    // is how a change of the time still reaches its handler.
    if (const CMidiNumericParam* value = NumericOf(param, kColumnValue)) {
        return InUndoGroup(recorder, kUndoChangeChannelPressure,
                           [&] { return SetPressureWithUndo(recorder, value->GetValue()); });
    }
    return CMidiEvent::ApplyParam(recorder, param);
}

std::string CMidiKeyPressure::GetColumnText(int column, int mode) const {
    // The key takes the pitch column and the pressure stays in the value column, so the inherited
    // code serves the pressure unchanged.
    return column == kColumnPitch ? FormatNoteName(m_key) : CMidiChannelPressure::GetColumnText(column, mode);
}

std::unique_ptr<CMidiParam> CMidiKeyPressure::CreateParam(int column) {
    if (column == kColumnPitch)
        return std::make_unique<CMidiPitchParam>(this, column, std::string(), m_key);
    return CMidiChannelPressure::CreateParam(column);
}

bool CMidiKeyPressure::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    // Key and pressure both arrive as numeric parameters and are told apart by column: the pitch
    // column sets the key here, the value column sets the pressure in the base class.
    if (const CMidiNumericParam* key = NumericOf(param, kColumnPitch)) {
        return InUndoGroup(recorder, kUndoChangeKeyPressure, [&] { return SetKeyWithUndo(recorder, key->GetValue()); });
    }
    return CMidiChannelPressure::ApplyParam(recorder, param);
}

// Control change: column 5 the coarse part (controllers 0..31) or the value, column 6 the fine part.

int CMidiControlEvent::GetColumnCount() const {
    // The columns count from 0 and the value is column 5, so a plain controller needs 6 and one
    // with a fine part in column 6 needs 7.
    return IsCoarseController(m_controller) ? 7 : 6;
}

std::string CMidiControlEvent::GetColumnText(int column, int mode) const {
    // The controller's name replaces the general status name, so that control changes can be told
    // apart in the list.
    if (column == kColumnStatus)
        return MidiControllerName(m_controller);
    if (column == kColumnValue)
        return std::to_string(CoarseByte());
    // The fine part is the low seven bits: a value of 12850 is 100 * 128 + 50 and shows 50 here.
    if (column == kColumnValue + 1 && IsCoarseController(m_controller))
        return std::to_string(m_value & 0x7F);
    return CMidiEvent::GetColumnText(column, mode);
}

std::string CMidiControlEvent::GetColumnCaption(int column) const {
    const bool coarse = IsCoarseController(m_controller);
    if (column == kColumnValue)
        return Caption(coarse ? kStrMidiColumnMsb : kStrMidiColumnControlValue);
    if (column == kColumnValue + 1 && coarse)
        return Caption(kStrMidiColumnLsb);
    return CMidiEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiControlEvent::CreateParam(int column) {
    // Each half is offered as its own number from 0 to 127; ApplyParam joins the edited half with
    // the one left alone.
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(this, column, std::string(), CoarseByte(), 0, 127);
    if (column == kColumnValue + 1 && IsCoarseController(m_controller))
        return std::make_unique<CMidiNumericBoundParam>(this, column, std::string(), m_value & 0x7F, 0, 127);
    return CMidiEvent::CreateParam(column);
}

bool CMidiControlEvent::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const bool coarse = IsCoarseController(m_controller);
    std::int32_t value = 0;
    // Editing one half keeps the other. With 12850 stored (100 and 50), a coarse edit to 64 gives
    // 64 * 128 + 50 = 8242, and a fine edit to 10 gives 12800 + 10 = 12810. The mask 0x3FFF holds
    // the result to 14 bits. A controller without a fine part takes the number as it is.
    if (const CMidiNumericParam* edited = NumericOf(param, kColumnValue))
        value = coarse ? ((edited->GetValue() << 7) & 0x3FFF) | (m_value & 0x7F) : edited->GetValue();
    else if (const CMidiNumericParam* fine = coarse ? NumericOf(param, kColumnValue + 1) : nullptr)
        value = (m_value & ~0x7F) | (fine->GetValue() & 0x7F);
    else
        return CMidiEvent::ApplyParam(recorder, param);
    return InUndoGroup(recorder, kUndoChangeControllerValue,
                       [&] { return SetControlWithUndo(recorder, m_controller, value); });
}

// Pitch bend.

std::string CMidiPitchBend::GetColumnText(int column, int mode) const {
    return column == kColumnValue ? std::to_string(m_bend) : CMidiEvent::GetColumnText(column, mode);
}

std::string CMidiPitchBend::GetColumnCaption(int column) const {
    return column == kColumnValue ? Caption(kStrMidiColumnPitchBend) : CMidiEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiPitchBend::CreateParam(int column) {
    // The bend is signed with its rest position at 0, so the 16384 steps of its 14 bits run from
    // -8192 to 8191.
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(this, column, std::string(), m_bend, -8192, 8191);
    return CMidiEvent::CreateParam(column);
}

bool CMidiPitchBend::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    if (const CMidiNumericParam* bend = NumericOf(param, kColumnValue))
        return InUndoGroup(recorder, kUndoChangePitchBend, [&] { return SetBendWithUndo(recorder, bend->GetValue()); });
    return CMidiEvent::ApplyParam(recorder, param);
}

// Program change: the program by its patch name.

std::string CMidiProgramChange::GetColumnText(int column, int mode) const {
    if (column != kColumnValue)
        return CMidiEvent::GetColumnText(column, mode);
    const CMidiInstrument* instrument = GetInstrument();
    const CInstrumentList* list = instrument ? instrument->GetOwner() : nullptr;
    // The list is null whenever the instrument is, so the test stops before IsPercussion is called
    // on a null pointer. A percussion instrument shows no patch name.
    if (!list || instrument->IsPercussion())
        return {};
    return GetInstrumentName(GetProgram(), list->GetNamingScheme());
}

std::string CMidiProgramChange::GetColumnCaption(int column) const {
    return column == kColumnValue ? Caption(kStrMidiColumnInstrument) : CMidiEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiProgramChange::CreateParam(int column) {
    // Comes before the test below, so the program keeps its parameter even on a change whose
    // channel and time are withheld.
    if (column == kColumnValue)
        return std::make_unique<CMidiInstrumentParam>(this, column, std::string(), GetProgram());
    // A change that follows its instrument in a score's model sits where the score's instrument puts it.
    const CMidi* midi = GetMidi();
    if (m_follows && midi && midi->GetScore() && (column == kColumnChannel || column == kColumnTime))
        return nullptr;
    return CMidiEvent::CreateParam(column);
}

bool CMidiProgramChange::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    // The instrument parameter is read through its numeric base, and its value is the program
    // number, as CreateParam passed it in.
    if (const CMidiNumericParam* program = NumericOf(param, kColumnValue)) {
        return InUndoGroup(recorder, kUndoChangeInstrument,
                           [&] { return SetProgramWithUndo(recorder, program->GetValue()); });
    }
    return CMidiEvent::ApplyParam(recorder, param);
}

// System exclusive and system common: the data bytes (after the type byte of a system-common message).

std::string CMidiSysExEvent::GetColumnText(int column, int mode) const {
    // The name comes from the message's own type byte and not from the event's status byte, which
    // can be shared by several system messages.
    if (column == kColumnStatus)
        return MidiSystemTypeName(m_type);
    if (column != kColumnValue)
        return CMidiTrackEvent::GetColumnText(column, mode);
    return m_data.empty() ? std::string() : HexText(m_data);
}

std::string CMidiSysExEvent::GetColumnCaption(int column) const {
    return column == kColumnValue ? Caption(kStrMidiColumnSysExData) : CMidiTrackEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiSysExEvent::CreateParam(int column) {
    if (column == kColumnValue)
        return std::make_unique<CMidiHexDataParam>(this, column, std::string(), m_data);
    return CMidiTrackEvent::CreateParam(column);
}

bool CMidiSysExEvent::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const auto* data = dynamic_cast<const CMidiHexDataParam*>(&param);
    // Hex data for another column is not taken as the message's bytes but handed to the base
    // class, which accepts a time parameter and nothing else.
    if (!data || param.GetColumn() != kColumnValue)
        return CMidiTrackEvent::ApplyParam(recorder, param);
    // The column shows a system-common message without its type: the type stays.
    std::vector<std::uint8_t> bytes = data->GetBytes();
    // SetDataWithUndo gets the type in front for these messages: bytes 00 10 entered for a message
    // of type F2 are passed as F2 00 10. Other messages pass the entered bytes unchanged.
    if (GetStatusByte() == kMidiSysCommon)
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(m_type));
    return InUndoGroup(recorder, kUndoChangeMidiEvent, [&] { return SetDataWithUndo(recorder, bytes); });
}

// Meta events.

std::string CMidiMetaEvent::GetColumnText(int column, int mode) const {
    // Meta events share one status byte, FF, so the type is what gives each a name of its own.
    return column == kColumnStatus ? MidiMetaTypeName(m_type) : CMidiTrackEvent::GetColumnText(column, mode);
}

std::string CMidiMetaData::GetColumnText(int column, int mode) const {
    if (column != kColumnValue)
        return CMidiMetaEvent::GetColumnText(column, mode);
    return m_data.empty() ? std::string() : HexText(m_data);
}

std::string CMidiMetaData::GetColumnCaption(int column) const {
    return column == kColumnValue ? Caption(kStrMidiColumnMetaValue) : CMidiMetaEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiMetaData::CreateParam(int column) {
    if (column == kColumnValue)
        return std::make_unique<CMidiHexDataParam>(this, column, std::string(), m_data);
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaData::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const auto* data = dynamic_cast<const CMidiHexDataParam*>(&param);
    if (!data || param.GetColumn() != kColumnValue)
        return CMidiMetaEvent::ApplyParam(recorder, param);
    // The bytes are passed exactly as entered; the type is not part of them, unlike in a
    // system-common message.
    return InUndoGroup(recorder, kUndoChangeMidiEvent, [&] { return SetDataWithUndo(recorder, data->GetBytes()); });
}

std::string CMidiMetaNumber::GetColumnText(int column, int mode) const {
    if (column != kColumnValue)
        return CMidiMetaEvent::GetColumnText(column, mode);
    // The number is stored unsigned but shown signed, so FFFFFFFF reads "-1".
    return std::to_string(static_cast<std::int32_t>(m_value));
}

std::string CMidiMetaNumber::GetColumnCaption(int column) const {
    return column == kColumnValue ? Caption(kStrMidiColumnMetaValue) : CMidiMetaEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiMetaNumber::CreateParam(int column) {
    if (column == kColumnValue) {
        // Given the same signed form as the text, and no bounds, so any 32-bit number can come
        // back.
        return std::make_unique<CMidiNumericParam>(this, column, std::string(), static_cast<std::int32_t>(m_value));
    }
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaNumber::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const CMidiNumericParam* value = NumericOf(param, kColumnValue);
    if (!value)
        return CMidiMetaEvent::ApplyParam(recorder, param);
    // The cast reverses the one made for the parameter: -1 goes back to FFFFFFFF.
    return InUndoGroup(recorder, kUndoChangeMidiEvent,
                       [&] { return SetValueWithUndo(recorder, static_cast<std::uint32_t>(value->GetValue())); });
}

int CMidiMetaKeySignature::GetColumnCount() const {
    // The five common columns, then the key in column 5 and the tonality in column 6.
    return 7;
}

std::string CMidiMetaKeySignature::GetColumnText(int column, int mode) const {
    // Parameters without an event write the key and the tonality, so the cell reads the same as
    // the parameter that edits it.
    if (column == kColumnValue)
        return CMidiKeySignatureParam(nullptr, column, {}, m_key).GetText();
    if (column == kColumnValue + 1)
        return CMidiTonalityParam(nullptr, column, {}, m_mode).GetText();
    return CMidiMetaEvent::GetColumnText(column, mode);
}

std::string CMidiMetaKeySignature::GetColumnCaption(int column) const {
    if (column == kColumnValue)
        return Caption(kStrMidiColumnKey);
    if (column == kColumnValue + 1)
        return Caption(kStrMidiColumnTonality);
    return CMidiMetaEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiMetaKeySignature::CreateParam(int column) {
    if (column == kColumnValue)
        return std::make_unique<CMidiKeySignatureParam>(this, column, std::string(), m_key);
    if (column == kColumnValue + 1)
        return std::make_unique<CMidiTonalityParam>(this, column, std::string(), m_mode);
    // A key signature of a score's system stays where the score's key signature is.
    if (column == kColumnTime && IsSystemScoreLinked(*this))
        return nullptr;
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaKeySignature::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    // The column decides which of the two numbers is meant; each edit sets one and leaves the
    // other, and both go under the same undo name.
    if (const CMidiNumericParam* key = NumericOf(param, kColumnValue)) {
        return InUndoGroup(recorder, kUndoChangeKeySignature,
                           [&] { return SetKeyWithUndo(recorder, key->GetValue()); });
    }
    if (const CMidiNumericParam* mode = NumericOf(param, kColumnValue + 1)) {
        return InUndoGroup(recorder, kUndoChangeKeySignature,
                           [&] { return SetModeWithUndo(recorder, mode->GetValue()); });
    }
    return CMidiMetaEvent::ApplyParam(recorder, param);
}

int CMidiMetaSMPTE::GetColumnCount() const {
    // The five common columns followed by one for each of the five bytes of the offset.
    return 10;
}

std::string CMidiMetaSMPTE::GetColumnText(int column, int mode) const {
    // Turns the column into an index into the bytes: column 5 is 0, the hours, and column 9 is 4,
    // the fractional frames. Columns outside that span go to the base class.
    const int field = column - kColumnValue;
    if (field >= 0 && field < 5)
        return std::to_string(m_bytes[field]);
    return CMidiMetaEvent::GetColumnText(column, mode);
}

// The captions are reached by adding the field to the id of the first one, so the five string ids
// must stay consecutive and in the order of the bytes.
std::string CMidiMetaSMPTE::GetColumnCaption(int column) const {
    // Hours, minutes, seconds, frames and fractional frames.
    if (column >= kColumnValue && column < kColumnValue + 5)
        return Caption(kStrMidiColumnSmpteHours + column - kColumnValue);
    return CMidiMetaEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiMetaSMPTE::CreateParam(int column) {
    const int field = column - kColumnValue;
    if (field >= 0 && field < 5) {
        // The maximum is looked up with the same index as the byte, so kSmpteMaxima must keep the
        // order of m_bytes.
        return std::make_unique<CMidiNumericBoundParam>(this, column, std::string(), m_bytes[field], 0,
                                                        kSmpteMaxima[static_cast<std::size_t>(field)]);
    }
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaSMPTE::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const int field = param.GetColumn() - kColumnValue;
    // The range test settles the column, so NumericOf is asked with the parameter's own column and
    // checks just its kind.
    const CMidiNumericParam* value = field >= 0 && field < 5 ? NumericOf(param, param.GetColumn()) : nullptr;
    if (!value)
        return CMidiMetaEvent::ApplyParam(recorder, param);
    std::uint8_t bytes[5];
    // The offset is set as a whole, so the four bytes that were not edited are copied from the
    // event first.
    std::copy(m_bytes, m_bytes + 5, bytes);
    bytes[field] = static_cast<std::uint8_t>(value->GetValue());
    // The hours go into the lowest byte: 1, 2, 3 and 4 for hours to frames pack to 04030201 in
    // hex. The top byte is widened to unsigned before the shift so that it cannot run into a sign
    // bit. The fifth byte travels separately.
    const std::uint32_t packed = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return InUndoGroup(recorder, kUndoChangeSmpteOffset, [&] { return SetOffsetWithUndo(recorder, packed, bytes[4]); });
}

std::string CMidiTempo::GetColumnText(int column, int mode) const {
    return column == kColumnValue ? std::to_string(GetBpm()) : CMidiMetaEvent::GetColumnText(column, mode);
}

std::string CMidiTempo::GetColumnCaption(int column) const {
    return column == kColumnValue ? Caption(kStrMidiColumnTempo) : CMidiMetaEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiTempo::CreateParam(int column) {
    // The lower bound of 1 keeps zero away from the division in ApplyParam.
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(this, column, std::string(), GetBpm(), 1, kMaxBpm);
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiTempo::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const CMidiNumericParam* bpm = NumericOf(param, kColumnValue);
    if (!bpm)
        return CMidiMetaEvent::ApplyParam(recorder, param);
    // The order of the tests matters: values below 1 are refused before anything is divided by
    // them. The second test refuses a rate so high that the beat length would round down to 0,
    // such as 60000001.
    if (bpm->GetValue() < 1 || kMicrosecondsPerMinute / bpm->GetValue() < 1)
        return false;
    // The fraction is dropped: 120 gives exactly 500000 microseconds, 130 gives 461538.
    return InUndoGroup(recorder, kUndoTempoProperties,
                       [&] { return SetTempoWithUndo(recorder, kMicrosecondsPerMinute / bpm->GetValue()); });
}

int CMidiTimeSignature::GetColumnCount() const {
    // The five common columns followed by the four fields of the signature.
    return 9;
}

namespace {

// Maps a field number to the member itself, so reading and writing a column share one mapping.
// Anything but 0 to 2 means the last member, so callers check for 0 to 3 first. The reference
// points into the signature passed in and lasts no longer than it.
std::int32_t& SignatureField(TMidiTimeSignature& signature, int field) {
    switch (field) {
        case 0:
            return signature.numerator;
        case 1:
            return signature.denominator;
        case 2:
            return signature.clocksPerClick;
        default:
            return signature.thirtySecondsPerQuarter;
    }
}

}  // namespace

std::string CMidiTimeSignature::GetColumnText(int column, int mode) const {
    const int field = column - kColumnValue;
    if (field < 0 || field >= 4)
        return CMidiMetaEvent::GetColumnText(column, mode);
    // A local copy, because SignatureField needs a signature it may change and this method is
    // const.
    TMidiTimeSignature values = GetValues();
    return std::to_string(SignatureField(values, field));
}

// As with the SMPTE captions, the four string ids must be consecutive and in the order of the
// fields.
std::string CMidiTimeSignature::GetColumnCaption(int column) const {
    // Numerator, denominator, MIDI clocks and notated 32nds.
    if (column >= kColumnValue && column < kColumnValue + 4)
        return Caption(kStrMidiColumnNumerator + column - kColumnValue);
    return CMidiMetaEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiTimeSignature::CreateParam(int column) {
    const TMidiTimeSignature values = GetValues();
    // The numerator and denominator have parameter classes of their own; the other two fields are
    // plain numbers limited to one byte. Columns outside the four fields leave the switch and are
    // handled below.
    switch (column - kColumnValue) {
        case 0:
            return std::make_unique<CMidiMetrumNumerator>(this, column, std::string(), values.numerator);
        case 1:
            return std::make_unique<CMidiMetrumDenominator>(this, column, std::string(), values.denominator);
        case 2:
            return std::make_unique<CMidiNumericBoundParam>(this, column, std::string(), values.clocksPerClick, 0, 255);
        case 3:
            return std::make_unique<CMidiNumericBoundParam>(this, column, std::string(), values.thirtySecondsPerQuarter,
                                                            0, 255);
        default:
            break;
    }
    // As for key signatures, in a system linked to the score the time gets no parameter.
    if (column == kColumnTime && IsSystemScoreLinked(*this))
        return nullptr;
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiTimeSignature::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const int field = param.GetColumn() - kColumnValue;
    const CMidiNumericParam* value = field >= 0 && field < 4 ? NumericOf(param, param.GetColumn()) : nullptr;
    if (!value)
        return CMidiMetaEvent::ApplyParam(recorder, param);
    // One field is replaced in a copy of all four, and the whole is set in one edit: changing the
    // numerator of 3/4 to 6 sets 6/4 and keeps the clocks and 32nds.
    TMidiTimeSignature signature = GetValues();
    SignatureField(signature, field) = value->GetValue();
    return InUndoGroup(recorder, kUndoChangeTimeSignature, [&] { return SetWithUndo(recorder, signature); });
}

std::string CMidiMetaText::GetColumnText(int column, int mode) const {
    return column == kColumnValue ? GetText() : CMidiMetaEvent::GetColumnText(column, mode);
}

std::string CMidiMetaText::GetColumnCaption(int column) const {
    return column == kColumnValue ? Caption(kStrMidiColumnMetaValue) : CMidiMetaEvent::GetColumnCaption(column);
}

std::unique_ptr<CMidiParam> CMidiMetaText::CreateParam(int column) {
    if (column == kColumnValue)
        return std::make_unique<CMidiStringParam>(this, column, std::string(), GetText());
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaText::ApplyParam(COperationRecorder* recorder, CMidiParam& param) {
    const auto* text = dynamic_cast<const CMidiStringParam*>(&param);
    // A string parameter for another column is not the event's text, so it goes to the base class.
    if (!text || param.GetColumn() != kColumnValue)
        return CMidiMetaEvent::ApplyParam(recorder, param);
    // Unchanged text returns before the undo group is opened, so it leaves no step behind; false
    // therefore also means that there was nothing to change.
    if (text->GetText() == GetText())
        return false;
    return InUndoGroup(recorder, kUndoChangeText, [&] { return SetTextWithUndo(recorder, text->GetText()); });
}

}  // namespace corv
