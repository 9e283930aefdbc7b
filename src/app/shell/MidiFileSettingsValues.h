#pragma once
// The MIDI view's settings of a whole file without windows: the first system's time signature and key, the
// tempo and the ticks per quarter, read from one part and written back as one undoable edit.

#include <cstdint>
#include <string>

#include "app/shell/MidiDialogValues.h"

namespace corv {

class CMidiPart;
class COperationRecorder;

struct TMidiFileValues {
    // Indexes and tempo as the system dialog keeps them; the tempo bar 20 .. 300, widened to hold the value.
    TMidiSystemValues system;
    std::int32_t division = 120;

    // The part's first system (its signature and key, else 4/4 and no accidentals), the tempo in force there
    // (0 without one) and the model's ticks per quarter.
    static TMidiFileValues FromPart(const CMidiPart& part);
    // The ticks-per-quarter text: digits only; leaving takes its value (1 .. 32767), false for anything else.
    bool LeaveDivision(const std::string& text);
};

// OK: in one edit named "Chagne file settings" the first system takes the time signature, the key (where the
// system has a key signature) and the tempo (where one is in force), and the model the ticks per quarter;
// nothing is recorded when nothing changes. False, with the part as it was, when a change was refused.
bool ApplyMidiFileSettings(CMidiPart& part, const TMidiFileValues& values, COperationRecorder* recorder);

}  // namespace corv
