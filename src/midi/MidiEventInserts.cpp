// The InsertWithUndo members of the meta and system events: a new event of the kind at an offset of a measure
// (ticks from the start of the measure's system), given its values, in one edit named "Insert midi event". In a
// measure twinned with a score measure the score's own symbol is made instead, and the model's twin of it
// answers once the model is in step with the score. And every kind's InsertCopyAt, which inserts an event of
// its own kind and values so.

#include <cstdint>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "midi/MidiUndoGroup.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {

namespace {

// The model's event that a score symbol is the twin of; null before the model caught up with the score.
CMidiTrackEvent* TwinOf(const CScoreObject* symbol) {
    // The cast also gives null when the symbol's MIDI object is missing or is no track event, so
    // callers can pass the result straight into their own dynamic_cast.
    return symbol ? dynamic_cast<CMidiTrackEvent*>(symbol->GetMidiObject()) : nullptr;
}

// A score-side MIDI symbol of the kind at the offset of the measure's score twin; null when none was made.
CMidiTrackEvent* InsertScoreSymbolWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                           TKindCode kind, int subtype, std::vector<std::uint8_t> data) {
    // Needs a recorder, a score twin of the measure and a system for the time conversion; if one
    // of them is missing, nothing is recorded and the answer is null.
    CMeasure* scoreMeasure = measure.GetMeasure();
    const CMidiSystem* system = measure.GetSystem();
    if (!recorder || !scoreMeasure || !system)
        return nullptr;
    CMidiChunkValues values;
    values.kind = kind;
    // The offset counts ticks from the start of the system, whereas the symbol is placed in score
    // time, so the system has to convert it.
    values.time = static_cast<std::int32_t>(system->TicksToScoreTime(offset));
    values.subtype = subtype;
    values.data = std::move(data);
    CMidiChunk* symbol = nullptr;
    // The symbol is created inside the undo group and kept in the outer variable, since the twin
    // is looked up only after the group has closed. The new object id is drawn from the same
    // recorder that records the insertion.
    InUndoGroup(recorder, kUndoInsertMidiEvent, [&] {
        symbol = InsertMidiChunk(recorder, *scoreMeasure, recorder->NewObjectId(), values);
        return symbol != nullptr;
    });
    // Null here does not prove that nothing was inserted: the symbol may exist while its twin is
    // not linked yet. Callers that need to know whether the score changed can't tell it from this
    // result.
    return TwinOf(symbol);
}

// The MIDI path: a new event of the status and type, then its values through `set`, all in one edit.
template <class TEvent, class TSet>
TEvent* InsertModelEventWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset, int status,
                                 int type, TSet set) {
    // Filled in by the lambda below and read after the group ends, which is why it lives outside
    // the lambda.
    TEvent* event = nullptr;
    const bool inserted = InUndoGroup(recorder, kUndoInsertMidiEvent, [&] {
        // The measure's repeat-last setting is switched off first, within the same edit, so
        // undoing the insertion covers that change too. If this step fails, no event is created.
        if (!measure.SetRepeatLastWithUndo(recorder, false))
            return false;
        // The cast ties the status and type to TEvent: if the event made for them is of another
        // class, the pointer is null, the setter is skipped and the group reports failure.
        event = dynamic_cast<TEvent*>(CMidiTrackEvent::InsertWithUndo(recorder, measure, offset, status, type));
        return event && set(*event);
    });
    // An event whose values could not be set is not handed out, even though the pointer was
    // already filled in. Callers therefore get either an event with its values or null.
    return inserted ? event : nullptr;
}

// The file bytes of a meta event of the kind holding the values, for the score symbol that stands for it.
template <class TEvent, class TSet>
std::vector<std::uint8_t> DataOf(TEvent&& scratch, TSet set) {
    set(scratch);
    // The scratch event never joins a measure and is not recorded. It only lets the event class
    // encode its own values, so the byte layout isn't repeated here; the bytes are returned by
    // value because the scratch object is a temporary of the caller.
    return scratch.GetData();
}

}  // namespace

// Unlike the other kinds, this one opens no undo group of its own, leaves the measure's
// repeat-last setting alone and has no values to set afterwards.
CMidiMetaEOT* CMidiMetaEOT::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset) {
    // The end of track belongs to the track itself, never to a score symbol; its insertion is the event alone.
    auto* event = dynamic_cast<CMidiMetaEOT*>(
        CMidiTrackEvent::InsertWithUndo(recorder, measure, offset, kMidiMeta, kMetaEndOfTrack));
    return event;
}

CMidiMetaData* CMidiMetaData::InsertWithUndo(COperationRecorder* recorder, int type, CMidiMeasure& measure,
                                             std::int32_t offset, const std::vector<std::uint8_t>& bytes) {
    // With a score twin the meta type travels as the symbol's subtype and the bytes as its data.
    // Without one, the type selects the event class, and the bytes are set as a second step of the
    // same edit. A type that has a class not derived from CMidiMetaData fails the cast and gives
    // null.
    if (measure.GetMeasure())
        return dynamic_cast<CMidiMetaData*>(
            InsertScoreSymbolWithUndo(recorder, measure, offset, kMetaEventKind, type, bytes));
    return InsertModelEventWithUndo<CMidiMetaData>(recorder, measure, offset, kMidiMeta, type,
                                                   [&](auto& event) { return event.SetDataWithUndo(recorder, bytes); });
}

CMidiMetaNumber* CMidiMetaNumber::InsertWithUndo(COperationRecorder* recorder, int type, CMidiMeasure& measure,
                                                 std::int32_t offset, std::uint32_t value) {
    // Used on the model path only. The score path sets the value on a scratch event instead, where
    // there is nothing to undo.
    const auto set = [&](auto& event) { return event.SetValueWithUndo(recorder, value); };
    if (measure.GetMeasure()) {
        // The scratch event needs its width up front because it doesn't come from the factory. A
        // sequence number takes 2 and the other types 1, matching CreateMidiMetaEvent; a new
        // numeric type of another width has to be added in both places.
        const int width = type == kMetaSequenceNumber ? 2 : 1;
        return dynamic_cast<CMidiMetaNumber*>(InsertScoreSymbolWithUndo(
            recorder, measure, offset, kMetaEventKind, type, DataOf(CMidiMetaNumber(0, type, width), [&](auto& event) {
                event.SetValue(static_cast<std::int32_t>(value));
            })));
    }
    return InsertModelEventWithUndo<CMidiMetaNumber>(recorder, measure, offset, kMidiMeta, type, set);
}

CMidiMetaSMPTE* CMidiMetaSMPTE::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                               std::uint32_t packed, int fractional) {
    // The four packed bytes are taken lowest first and the fractional part becomes the fifth:
    // packed 0x04030201 with fractional 5 gives 1, 2, 3, 4, 5. InsertCopyAt packs in the same
    // order, so both must change together.
    if (measure.GetMeasure()) {
        const std::uint8_t bytes[5] = {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                                       static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24),
                                       static_cast<std::uint8_t>(fractional)};
        return dynamic_cast<CMidiMetaSMPTE*>(
            InsertScoreSymbolWithUndo(recorder, measure, offset, kMetaEventKind, kMetaSmpteOffset,
                                      DataOf(CMidiMetaSMPTE(0), [&](auto& event) { event.SetOffset(bytes); })));
    }
    return InsertModelEventWithUndo<CMidiMetaSMPTE>(
        recorder, measure, offset, kMidiMeta, kMetaSmpteOffset,
        [&](auto& event) { return event.SetOffsetWithUndo(recorder, packed, fractional); });
}

CMidiMetaText* CMidiMetaText::InsertWithUndo(COperationRecorder* recorder, int type, CMidiMeasure& measure,
                                             std::int32_t offset, const std::string& text) {
    // Lyrics take the model path even when the measure has a score twin; other text types become
    // score symbols there. The scratch CMidiMetaText serves just to turn the string into the data
    // bytes of the symbol.
    if (measure.GetMeasure() && type != kMetaLyric) {
        return dynamic_cast<CMidiMetaText*>(
            InsertScoreSymbolWithUndo(recorder, measure, offset, kMetaEventKind, type,
                                      DataOf(CMidiMetaText(0, type), [&](auto& event) { event.SetText(text); })));
    }
    // The factory may make a subclass for the type, such as CMidiLyricText for a lyric. The cast
    // to CMidiMetaText accepts it as long as it derives from that class.
    return InsertModelEventWithUndo<CMidiMetaText>(recorder, measure, offset, kMidiMeta, type,
                                                   [&](auto& event) { return event.SetTextWithUndo(recorder, text); });
}

CMidiMetaKeySignature* CMidiMetaKeySignature::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                             std::int32_t offset, int key, int mode) {
    // The test is on the system, not on the measure: in a score-linked system a measure without a
    // score twin gets null rather than a model-only key signature.
    const CMidiSystem* system = measure.GetSystem();
    if (system && system->GetScoreSystem()) {
        // The score measure carries the key; its twin follows when the model is brought in step.
        if (!measure.GetMeasure() || !measure.SetKeySignatureWithUndo(recorder, key, mode))
            return nullptr;
        const CMidiTrack* track = measure.GetTrack();
        // The offset plays no part on this path. The event returned is the one the system holds
        // for the slot of the measure's track, so it can be null although the key was changed.
        return track ? system->GetKeySignature(track->GetSlotIndex()) : nullptr;
    }
    return InsertModelEventWithUndo<CMidiMetaKeySignature>(
        recorder, measure, offset, kMidiMeta, kMetaKeySignature,
        [&](auto& event) { return event.SetWithUndo(recorder, key, mode); });
}

CMidiTempo* CMidiTempo::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                       std::int32_t microseconds) {
    // The tempo of a score-linked model comes from the score's metronome marks: a hidden quarter mark goes into
    // the bar of the system's first shown staff, and its twin answers.
    const CMidiSystem* system = measure.GetSystem();
    // Only the system of the given measure matters here, not the measure itself: whichever track
    // the caller names, the mark goes to the first visible staff. Without a recorder or a visible
    // measure nothing is changed.
    if (const CSystem* scoreSystem = system ? system->GetScoreSystem() : nullptr) {
        CMeasure* scoreMeasure = scoreSystem->GetVisibleMeasure(0);
        if (!recorder || !scoreMeasure)
            return nullptr;
        CTempoMarkChunk* mark = nullptr;
        const bool inserted = InUndoGroup(recorder, kUndoInsertMidiEvent, [&] {
            // Two conversions are needed: ticks to score time by the system, then time to a
            // position by the same measure that receives the mark.
            const auto time = static_cast<std::int32_t>(system->TicksToScoreTime(offset));
            mark =
                InsertTempoMark(recorder, *scoreMeasure, scoreMeasure->PositionFromTime(time), recorder->NewObjectId());
            // The steps are chained, so a failed insertion or data change stops the rest and makes
            // the group report failure. Hiding the mark belongs to the same edit, so one undo
            // removes the mark and its settings together.
            return mark && mark->SetDataWithUndo(recorder, 4, 0, TempoBpmToMicroseconds(microseconds)) &&
                   mark->SetHiddenWithUndo(recorder, true);
        });
        // The twin is asked for only after the group has closed, and it is null if the mark has no
        // tempo event at that point.
        return inserted && mark ? mark->GetMidiTempo() : nullptr;
    }
    return InsertModelEventWithUndo<CMidiTempo>(recorder, measure, offset, kMidiMeta, kMetaTempo, [&](auto& event) {
        return event.SetTempoWithUndo(recorder, microseconds);
    });
}

CMidiTimeSignature* CMidiTimeSignature::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                       std::int32_t offset, const TMidiTimeSignature& signature) {
    // A score-linked system takes the signature as a whole, through its own setter, and the offset
    // is not used; the caller gets whatever event that setter answers, or null if it is of another
    // class. Only a system without a score puts a separate event at the offset.
    CMidiSystem* system = measure.GetSystem();
    if (system && system->GetScoreSystem())
        return dynamic_cast<CMidiTimeSignature*>(system->SetTimeSignatureWithUndo(recorder, signature));
    return InsertModelEventWithUndo<CMidiTimeSignature>(
        recorder, measure, offset, kMidiMeta, kMetaTimeSignature,
        [&](auto& event) { return event.SetWithUndo(recorder, signature); });
}

CMidiSysExEvent* CMidiSysExEvent::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                 std::int32_t offset, const std::vector<std::uint8_t>& bytes) {
    // On the score path the status goes along as the symbol's subtype, which is how this symbol
    // differs from a system-common one of the same kind. On the model path the type argument is 0,
    // since the factory ignores it for this status.
    if (measure.GetMeasure())
        return dynamic_cast<CMidiSysExEvent*>(
            InsertScoreSymbolWithUndo(recorder, measure, offset, kSysExEventKind, kMidiSysEx, bytes));
    return InsertModelEventWithUndo<CMidiSysExEvent>(
        recorder, measure, offset, kMidiSysEx, 0, [&](auto& event) { return event.SetDataWithUndo(recorder, bytes); });
}

CMidiSysCommon* CMidiSysCommon::InsertWithUndo(COperationRecorder* recorder, int type, CMidiMeasure& measure,
                                               std::int32_t offset, const std::vector<std::uint8_t>& bytes) {
    // The symbol carries the type as its subtype, so its data are the bytes alone; the model event
    // below has the type inside its data.
    if (measure.GetMeasure())
        return dynamic_cast<CMidiSysCommon*>(
            InsertScoreSymbolWithUndo(recorder, measure, offset, kSysExEventKind, type, bytes));
    // The data of a system-common event starts with its type byte.
    std::vector<std::uint8_t> data{static_cast<std::uint8_t>(type)};
    // Bytes 1, 2 after a type byte T become T, 1, 2. Callers must pass the bytes without the type,
    // or it would appear twice.
    data.insert(data.end(), bytes.begin(), bytes.end());
    return InsertModelEventWithUndo<CMidiSysCommon>(recorder, measure, offset, kMidiSysCommon, type,
                                                    [&](auto& event) { return event.SetDataWithUndo(recorder, data); });
}

// Copies: a new event of the kind with this one's values, through the kind's insertion.

CMidiTrackEvent* CMidiChannelPressure::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                                    std::int32_t offset) const {
    // The instrument goes before the offset in the channel events' insertions, unlike the meta
    // events, which take the offset right after the measure.
    return InsertWithUndo(recorder, measure, GetInstrument(), offset, GetPressure());
}

CMidiTrackEvent* CMidiKeyPressure::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                                std::int32_t offset) const {
    // The pressure is passed before the key. Swapping the two numbers could go unnoticed by the
    // compiler.
    return InsertWithUndo(recorder, measure, GetInstrument(), offset, GetPressure(), GetKey());
}

CMidiTrackEvent* CMidiControlEvent::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                                 std::int32_t offset) const {
    // The copy keeps this event's instrument even if the target measure lies in another track;
    // controller comes first, then value.
    return InsertWithUndo(recorder, measure, GetInstrument(), offset, GetController(), GetValue());
}

CMidiTrackEvent* CMidiPitchBend::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                              std::int32_t offset) const {
    // The bend is passed on exactly as the getter gives it, with no rescaling on the way.
    return InsertWithUndo(recorder, measure, GetInstrument(), offset, GetBend());
}

// The flag before the program is true only for a measure without a score twin, so the target
// measure decides it and not the one this event came from.
CMidiTrackEvent* CMidiProgramChange::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                                  std::int32_t offset) const {
    // In a bar of the score the copy is the score's own program change; elsewhere it follows its instrument.
    return InsertWithUndo(recorder, measure, GetInstrument(), offset, measure.GetMeasure() == nullptr, GetProgram());
}

CMidiTrackEvent* CMidiNote::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                         std::int32_t offset) const {
    // The note's own duration is handed over unchanged; the rest of the copying is left to
    // InsertCopyWithDuration.
    return InsertCopyWithDuration(recorder, measure, offset, GetDuration());
}

CMidiTrackEvent* CMidiMetaData::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                             std::int32_t offset) const {
    // The type has to go along because this class stands for many meta types; a copy without it
    // could not be told from another kind.
    return InsertWithUndo(recorder, GetType(), measure, offset, GetData());
}

CMidiTrackEvent* CMidiMetaNumber::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                               std::int32_t offset) const {
    // The width isn't passed: the insertion derives it again from the type.
    return InsertWithUndo(recorder, GetType(), measure, offset, GetValue());
}

CMidiTrackEvent* CMidiMetaKeySignature::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                                     std::int32_t offset) const {
    // In a score-linked system this copy changes the key of the target's score measure instead of
    // adding an event at the offset.
    return InsertWithUndo(recorder, measure, offset, GetKey(), GetMode());
}

CMidiTrackEvent* CMidiMetaSMPTE::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                              std::int32_t offset) const {
    const std::uint8_t* bytes = GetBytes();
    // Rebuilds the packed form that InsertWithUndo takes apart: bytes 1, 2, 3, 4 give 0x04030201,
    // and the fifth byte travels separately as the fractional part.
    const auto packed = static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
    return InsertWithUndo(recorder, measure, offset, packed, bytes[4]);
}

CMidiTrackEvent* CMidiMetaText::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                             std::int32_t offset) const {
    // Passing the type keeps a lyric a lyric, and with it the choice between the score path and
    // the model path.
    return InsertWithUndo(recorder, GetType(), measure, offset, GetText());
}

CMidiTrackEvent* CMidiInstrumentNameText::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                                       std::int32_t offset) const {
    // Read before the edit starts, so the choice between instrument and text rests on this event
    // as it was before the insertion.
    CMidiInstrument* instrument = GetInstrument();
    // Goes straight to the model path, also in a measure with a score twin, because the copy may
    // have to refer to an instrument and not just carry text. With an instrument the new event is
    // linked to it; without one the plain text is copied.
    return InsertModelEventWithUndo<CMidiInstrumentNameText>(
        recorder, measure, offset, kMidiMeta, kMetaInstrumentName, [&](auto& event) {
            return instrument ? event.SetInstrumentWithUndo(recorder, instrument)
                              : event.SetTextWithUndo(recorder, GetText());
        });
}

CMidiTrackEvent* CMidiTempo::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                          std::int32_t offset) const {
    // In a score-linked system the copy becomes a hidden metronome mark, as for any tempo inserted
    // there.
    return InsertWithUndo(recorder, measure, offset, GetTempo());
}

CMidiTrackEvent* CMidiTimeSignature::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                                  std::int32_t offset) const {
    // In a score-linked system this sets the signature of the target measure's system, so copying
    // within one system adds no second event through this path.
    return InsertWithUndo(recorder, measure, offset, GetValues());
}

CMidiTrackEvent* CMidiSysExEvent::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                               std::int32_t offset) const {
    // The full data are passed, with no type byte to take off or add for this kind.
    return InsertWithUndo(recorder, measure, offset, GetData());
}

CMidiTrackEvent* CMidiSysCommon::InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                              std::int32_t offset) const {
    // Type and data are handed over separately, as the insertion puts the type in front itself on
    // the model path.
    return InsertWithUndo(recorder, GetType(), measure, offset, Data());
}

}  // namespace corv
