/*
 * Carries a part's global settings from the model into plain values and back. FromPart reads the
 * first system, the tempo that StartTempo finds and the model's division; ApplyMidiFileValues
 * compares the edited values with the model again and runs a recorded change where they differ.
 * Both directions use StartTempo, so the tempo event whose value was shown is the one that gets
 * changed. The recorder's Begin is paired with End on success and with Abort after a refusal, and
 * the naming scheme goes to the score only once the step is closed.
 */
#include "app/shell/MidiFileSettings.h"

#include <algorithm>
#include <memory>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/InstrumentNames.h"
#include "midi/CMidi.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/COpMidiEventValueChg.h"
#include "midi/COpMidiTimeSignatureChg.h"
#include "model/CScore.h"

namespace corv {

namespace {
// The tempo event in force at the part's first system: one of its own, else the model's leading tempo.
CMidiTempo* StartTempo(const CMidiPart& part) {
    const CMidi* midi = part.GetMidi();
    if (midi == nullptr)
        return nullptr;
    const CMidiSystem* first = part.GetSystemCount() > 0 ? part.GetSystem(0) : nullptr;
    // The last tempo event up to and including the system's start tick.
    CMidiTempo* tempo = midi->FindTempoAt((first ? first->GetStartTick() : 0) + 1);
    return tempo ? tempo : midi->GetDefaultTempo();
}
}  // namespace

TMidiFileValues TMidiFileValues::FromPart(const CMidiPart& part, const CScore* score) {
    TMidiFileValues values;
    const CMidiSystem* first = part.GetSystemCount() > 0 ? part.GetSystem(0) : nullptr;
    if (first != nullptr)
        values.system = TMidiSystemValues::FromSystem(*first);
    const CMidi* midi = part.GetMidi();
    // The tempo event in force at the start (0 without one).
    const CMidiTempo* tempo = StartTempo(part);
    values.system.tempo = tempo ? tempo->GetBpm() : 0;
    // The range always holds the value: a tempo of 0 gives 0 .. 300, one of 350 gives 20 .. 350.
    values.system.tempoMin = std::min(20, values.system.tempo);
    values.system.tempoMax = std::max(300, values.system.tempo);
    values.division = midi ? midi->GetDivision() : 120;
    values.namingScheme = score ? std::clamp(score->GetInstrumentTemplates().GetInstrumentScheme(), 0, 5) : 0;
    return values;
}

std::optional<int> TMidiFileValues::ParseDivision(const std::string& text) {
    // At most six digits get past this test, so std::stoi can neither throw nor overflow: "000480"
    // gives 480, while a text of seven digits gives nothing.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > CMidi::kMaxDivision)
        return std::nullopt;
    return value;
}

const std::vector<int>& MidiDivisionChoices() {
    static const std::vector<int> choices = {24, 48, 96, 120, 192, 240, 384, 480, 960};
    return choices;
}

const std::vector<std::string>& MidiNamingSchemeNames() {
    // Filled once, on the first call; entry i names scheme kSchemeGeneralMidi + i, so a position
    // in the list stands for a scheme.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int scheme = kSchemeGeneralMidi; scheme <= kSchemeCustomInstruments; ++scheme)
            all.push_back(GetNamingSchemeName(scheme));
        return all;
    }();
    return names;
}

bool ApplyMidiFileValues(COperationRecorder* recorder, CMidiPart& part, const TMidiFileValues& values, CScore* score) {
    CMidi* midi = part.GetMidi();
    CMidiSystem* system = part.GetSystemCount() > 0 ? part.GetSystem(0) : nullptr;
    if (recorder == nullptr || midi == nullptr || system == nullptr)
        return false;
    const TMidiSystemValues& wanted = values.system;
    recorder->Begin(kUndoChangeFileSettings);
    bool ok = true;
    const TMidiTimeSignature signature{wanted.Numerator(), wanted.Denominator()};
    if (signature.numerator != system->GetNumerator() || signature.denominator != system->GetDenominator())
        ok = recorder->Do(std::make_unique<COpMidiTimeSignatureChg>(*system, signature));
    // Here and below, ok is tested before the values are compared, so the first refused change
    // skips all the later ones and leads to Abort.
    if (CMidiMetaKeySignature* key = system->GetKeySignature(0);
        ok && key && (key->GetKey() != wanted.Key() || key->GetMode() != wanted.mode))
        ok = recorder->Do(std::make_unique<COpMidiKeySignatureChg>(*key, TMidiValuePair{wanted.Key(), wanted.mode}));
    // A wanted tempo of 0, which FromPart gives when there is no tempo event, is never written.
    if (CMidiTempo* tempo = StartTempo(part); ok && tempo && wanted.tempo > 0 && tempo->GetBpm() != wanted.tempo)
        ok = recorder->Do(std::make_unique<COpMidiTempoChg>(*tempo, TempoBpmToMicroseconds(wanted.tempo)));
    if (ok && values.division != midi->GetDivision())
        ok = midi->SetDivisionWithUndo(recorder, values.division);
    // Runs before End with the same recorder, so that the re-linking belongs to the same undo
    // step.
    if (ok)
        part.ReassignInstruments(recorder);
    if (!ok) {
        recorder->Abort();
        return false;
    }
    recorder->End();
    if (part.GetScorePart() != nullptr) {
        part.RequestRepaginate();
        part.RequestRepaginate();
    }
    // Reached only after a successful step, so a refused change leaves the score's scheme as it
    // was.
    if (score != nullptr)
        score->GetInstrumentTemplates().SetInstrumentScheme(std::clamp(values.namingScheme, 0, 5));
    return true;
}

}  // namespace corv
