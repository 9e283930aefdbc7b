#pragma once
// The conversion of a MIDI document into a new score document: the MIDI model is prepared (note starts and
// lengths quantised, chords merged into one voice when only one is wanted, a format-0 model split into
// tracks), then a converter made for it is handed to the new document, which builds its score from the model
// on the progress task's worker.
//
// The worker changes the MIDI model (the measure builder sorts events and gives notes their voices): while it
// runs, the MIDI document is marked busy and its views do not read the model.

#include <cstdint>

namespace corv {

class CCorvanelle4Doc;
class CMidi;
class CMidiQuantizer;
class IProgressDisplay;

// The options of a conversion, as the "MIDI To DIZ" dialog gives them.
struct TMidiToScoreOptions {
    // Items of the two grid lists: "1/128", "1/1", "1/2", "1/4", "1/8", "1/8 Triplet", "1/16", "1/16 Triplet",
    // "1/32", "1/32 Triplet".
    int noteOnGridItem = 6;
    int secondGridItem = 6;
    bool noteOnDuration = false;  // lengths on the second grid, else note ends on it
    int lengthMode = 2;           // 0 shorten, 1 lengthen, 2 justify
    bool interpretTuplets = false;
    bool byChannel = false;
    int maxVoiceIndex = 0;           // 0 .. 3
    int measuresPerSystemIndex = 3;  // 0 automatic, else measures per line
};

// The ticks of a grid list item in the model's division (at least one tick).
std::int32_t MidiGridTicks(const CMidi& midi, int item);

// The quantiser of a conversion: the Shorten, Lengthen or Justify choice, tuplets as chosen, and a tolerance of a
// third of the finer grid (at least one tick).
CMidiQuantizer MidiToScoreQuantizer(const CMidi& midi, const TMidiToScoreOptions& options);

// Quantises, merges chords and converts to format 1; false when a step failed.
bool PrepareMidiForScore(CMidi& midi, const TMidiToScoreOptions& options);

class MidiToScoreConverter {
public:
    MidiToScoreConverter(CMidi& midi, int measuresPerSystemIndex, int maxVoiceIndex)
        : m_midi(midi), m_measuresPerSystem(measuresPerSystemIndex), m_maxVoiceIndex(maxVoiceIndex) {}

    // Gives `document` a new score built from the model, one score part per MIDI part, on the worker of a
    // progress task shown on `display` (none: the calling thread). False when a part could not be built or the
    // run was cancelled; the document then keeps what was built.
    bool BuildScore(CCorvanelle4Doc& document, IProgressDisplay* display);

    CMidi& GetMidi() const { return m_midi; }

private:
    CMidi& m_midi;
    int m_measuresPerSystem;
    int m_maxVoiceIndex;
};

}  // namespace corv
