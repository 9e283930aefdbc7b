/*
 * Holds the dialog's choices as list indexes and turns them into the converter's options at the
 * end. Choosing a note-on grid may move both grids, and the tuplet flag is set along with them,
 * while the other setters change their own value within its range. None is kept both as a flag and
 * as item 0 in the two grids.
 */
#include "app/shell/MidiToScoreChoices.h"

#include <algorithm>

#include "midi/CMidi.h"

namespace corv {

const char* CMidiToScoreChoices::GridItemText(int item) {
    static const char* const kTexts[kGridCount] = {"1/128",       "1/1",  "1/2",          "1/4",  "1/8",
                                                   "1/8 Triplet", "1/16", "1/16 Triplet", "1/32", "1/32 Triplet"};
    return item >= 0 && item < kGridCount ? kTexts[item] : "";
}

// The numbers are positions in the text table above and must change with its order.
bool CMidiToScoreChoices::IsTripletItem(int item) {
    return item == 5 || item == 7 || item == 9;
}

CMidiToScoreChoices::CMidiToScoreChoices(const CMidi& midi) : m_midi(midi) {
    m_noteOn = kGridSixteenth;
    m_duration = kGridSixteenth;
    // A model read from a format-0 file still has its channels in one track: splitting them is offered.
    const bool separated = midi.GetFileFormat() != 0;
    m_byChannel = !separated;
    m_byChannelEnabled = !separated;
    // Moves both grids to item 0, which is no triplet, so the tuplet flag below starts clear.
    ClickNone(true);
    m_tuplets = IsTripletItem(m_noteOn);
}

const char* CMidiToScoreChoices::DurationLabel() const {
    return m_lengthReading == 0 ? "NoteOff" : "NoteDuration";
}

std::int32_t CMidiToScoreChoices::NoteOnGrid() const {
    return MidiGridTicks(m_midi, m_noteOn);
}

std::int32_t CMidiToScoreChoices::DurationGrid() const {
    return MidiGridTicks(m_midi, m_duration);
}

// Unchecking puts both grids on the sixteenth; grids chosen before None was checked do not come
// back.
void CMidiToScoreChoices::ClickNone(bool checked) {
    m_none = checked;
    m_noteOn = m_duration = checked ? kGridNone : kGridSixteenth;
    if (!checked)
        ChooseLengthReading(m_lengthReading);
}

void CMidiToScoreChoices::ChooseLengthReading(int reading) {
    m_lengthReading = reading != 0 ? 1 : 0;
}

void CMidiToScoreChoices::ChooseAdjustment(int adjustment) {
    m_adjustment = std::clamp(adjustment, 0, 2);
}

// With both grids at 6, choosing 9 moves the duration to 7, and the pair 9 and 7 is kept. With the
// duration at 3, choosing 5 moves it to 4, which is still straight, so the note-on grid steps back
// to 4 and the next round accepts 4 and 4.
void CMidiToScoreChoices::ChooseNoteOnGrid(int item) {
    int n = std::clamp(item, 0, kGridCount - 1);
    // Each round moves one grid a step toward the other's kind or fineness; the rounds end within the list's
    // length, the bound only guards against a loop.
    for (int round = 0; round < 2 * kGridCount; ++round) {
        m_noteOn = n;
        if (n == kGridNone) {
            ClickNone(true);
            n = m_noteOn;
        }
        m_tuplets = IsTripletItem(n);
        int d = m_duration;
        if (IsTripletItem(n) && !IsTripletItem(d))
            d = std::min(n, d + 1);
        else if (!IsTripletItem(n) && IsTripletItem(d))
            d = std::min(n, d - 1);
        else if (n >= d)
            return;
        else
            d = n;
        m_duration = std::clamp(d, 0, kGridCount - 1);
        if (m_noteOn == kGridNone || m_duration == kGridNone) {
            ClickNone(true);
            n = m_noteOn;
        }
        // Either return is reached only when both grids are of one kind, so the flag fits both.
        m_tuplets = IsTripletItem(m_duration);
        d = m_duration;
        int next = n;
        if (IsTripletItem(n) && !IsTripletItem(d))
            next = std::max(d, n - 1);
        else if (!IsTripletItem(n) && IsTripletItem(d))
            next = std::max(n + 1, d);
        else if (n >= d)
            return;
        else
            next = d;
        n = std::clamp(next, 0, kGridCount - 1);
    }
}

void CMidiToScoreChoices::ChooseDurationGrid(int item) {
    m_duration = std::clamp(item, 0, kGridCount - 1);
}

// Ignored for a model that is already separated, which keeps the choice off.
void CMidiToScoreChoices::SetByChannel(bool on) {
    if (m_byChannelEnabled)
        m_byChannel = on;
}

void CMidiToScoreChoices::SetMeasuresPerSystemIndex(int index) {
    m_measuresIndex = std::clamp(index, 0, 6);
}

void CMidiToScoreChoices::SetMaxVoiceIndex(int index) {
    m_voicesIndex = std::clamp(index, 0, 3);
}

// None has no field of its own: it travels as item 0, which MidiGridTicks reads as a 128th.
TMidiToScoreOptions CMidiToScoreChoices::Options() const {
    TMidiToScoreOptions options;
    options.noteOnGridItem = m_noteOn;
    options.secondGridItem = m_duration;
    options.noteOnDuration = m_lengthReading == 1;
    options.lengthMode = m_adjustment;
    options.interpretTuplets = m_tuplets;
    options.byChannel = m_byChannel;
    options.maxVoiceIndex = m_voicesIndex;
    options.measuresPerSystemIndex = m_measuresIndex;
    return options;
}

}  // namespace corv
