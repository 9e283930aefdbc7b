/*
 * Reads a part's file settings into values, checks the typed ticks per quarter, and writes the
 * values back as one recorded step. FromPart and ApplyMidiFileSettings both look up the tempo with
 * TempoInForce at the first system's start, so the event that was read is also the one changed.
 * Applying first works out which values differ and opens the recorder only if at least one does;
 * from then on each change depends on the success of those before it.
 */
#include "app/shell/MidiFileSettingsValues.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

#include "base/COperationRecorder.h"
#include "midi/CMidi.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/COpMidiDivisionChg.h"
#include "midi/COpMidiEventValueChg.h"
#include "midi/COpMidiTimeSignatureChg.h"

namespace corv {

namespace {

constexpr std::int32_t kUndoFileSettings = 44201;
// The largest ticks-per-quarter value that the 15 bits of a standard MIDI file's division field
// can hold.
constexpr std::int32_t kMaxDivision = 32767;

// The tempo in force at the tick, a tempo event on the tick itself included; else the model's default tempo.
CMidiTempo* TempoInForce(const CMidi& midi, std::int32_t tick) {
    // Searching from tick + 1 lets an event on the tick itself count; at INT32_MAX the sum would
    // overflow, so the tick is used as it is.
    CMidiTempo* tempo = midi.FindTempoAt(tick < INT32_MAX ? tick + 1 : tick);
    return tempo ? tempo : midi.GetDefaultTempo();
}

}  // namespace

TMidiFileValues TMidiFileValues::FromPart(const CMidiPart& part) {
    TMidiFileValues values;
    const CMidiSystem* first = part.GetFirstSystem();
    if (first)
        values.system = TMidiSystemValues::FromSystem(*first);
    // Without a model the division keeps its default of 120.
    if (const CMidi* midi = part.GetMidi()) {
        values.division = midi->GetDivision();
        const CMidiTempo* tempo = TempoInForce(*midi, first ? first->GetStartTick() : 0);
        values.system.tempo = tempo ? tempo->GetBpm() : 0;
        values.system.tempoMin = std::min(20, std::max(values.system.tempo, 0));
        values.system.tempoMax = std::max(300, values.system.tempo);
    }
    return values;
}

bool TMidiFileValues::LeaveDivision(const std::string& text) {
    // The character is taken as unsigned because std::isdigit is undefined for negative values
    // other than EOF.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    long long value = 0;
    // The value is capped after every digit, so a text of any length cannot overflow: "99999"
    // reaches 9999 and then stays at 32767.
    for (const char c : text)
        value = std::min<long long>(value * 10 + (c - '0'), kMaxDivision);
    if (value < 1)
        return false;
    division = static_cast<std::int32_t>(value);
    return true;
}

bool ApplyMidiFileSettings(CMidiPart& part, const TMidiFileValues& values, COperationRecorder* recorder) {
    CMidi* midi = part.GetMidi();
    CMidiSystem* first = part.GetFirstSystem();
    if (!midi || !first || !recorder)
        return false;
    const TMidiSystemValues& system = values.system;
    const TMidiTimeSignature signature{system.Numerator(), system.Denominator()};
    CMidiMetaKeySignature* key = first->GetKeySignature(0);
    CMidiTempo* tempo = TempoInForce(*midi, first->GetStartTick());
    // All comparisons are made before Begin, so that an OK without changes leaves no empty step in
    // the undo list.
    const bool signatureChanges =
        signature.numerator != first->GetNumerator() || signature.denominator != first->GetDenominator();
    const bool keyChanges = key && (key->GetKey() != system.Key() || key->GetMode() != system.mode);
    const bool tempoChanges = tempo && system.tempo > 0 && tempo->GetBpm() != system.tempo;
    const bool divisionChanges = values.division > 0 && values.division != midi->GetDivision();
    if (!signatureChanges && !keyChanges && !tempoChanges && !divisionChanges)
        return true;
    recorder->Begin(kUndoFileSettings);
    bool ok = true;
    if (signatureChanges)
        ok = recorder->Do(std::make_unique<COpMidiTimeSignatureChg>(*first, signature));
    if (ok && keyChanges)
        ok = recorder->Do(std::make_unique<COpMidiKeySignatureChg>(*key, TMidiValuePair{system.Key(), system.mode}));
    if (ok && tempoChanges)
        ok = recorder->Do(std::make_unique<COpMidiTempoChg>(*tempo, TempoBpmToMicroseconds(system.tempo)));
    if (ok && divisionChanges)
        ok = recorder->Do(std::make_unique<COpMidiDivisionChg>(*midi, values.division));
    // A refusal part of the way through also takes back the changes already made in this step.
    if (!ok) {
        recorder->Abort();
        return false;
    }
    recorder->End();
    return true;
}

}  // namespace corv
