#pragma once
// The MIDI editor's Global settings: tempo, ticks per quarter, the first time signature and key signature of a part,
// and the instrument naming scheme of the score. The values the dialog starts from, the checks of its texts, and
// their application to the model as one undoable step.

#include <optional>
#include <string>
#include <vector>

#include "app/shell/MidiDialogValues.h"

namespace corv {

class CMidi;
class CMidiPart;
class COperationRecorder;
class CScore;

struct TMidiFileValues {
    TMidiSystemValues system;  // the part's first system; tempo 0 when the model has no tempo event
    int division = 120;        // ticks per quarter
    int namingScheme = 0;      // 0..5 of the score's instrument template table

    // From the part's first system (none: the defaults), the model's tempo event and division, and the scheme of
    // `score` (0 without one).
    static TMidiFileValues FromPart(const CMidiPart& part, const CScore* score);
    // Ticks per quarter typed into the combo, read as a decimal number: a value the model can take, else none.
    static std::optional<int> ParseDivision(const std::string& text);
};

// The ticks-per-quarter values the combo offers.
const std::vector<int>& MidiDivisionChoices();
// The naming schemes the combo offers, in scheme order.
const std::vector<std::string>& MidiNamingSchemeNames();

// Sets the part's first system's time signature, key signature and mode where it has a key event, the tempo where
// the model has a tempo event in force at the system's start, and the model's division, as one step "Chagne file
// settings"; the part then re-links its events to their instruments. A score-linked part asks its score part to lay
// itself out again; `score`, when given, takes the naming scheme. False, with nothing changed, when the part has no
// system or a change was refused.
bool ApplyMidiFileValues(COperationRecorder* recorder, CMidiPart& part, const TMidiFileValues& values, CScore* score);

}  // namespace corv
