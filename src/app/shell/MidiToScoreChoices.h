#pragma once
// The choices of the "MIDI To DIZ" dialog without its window: the two quantisation grids kept of one kind (both
// triplet or both straight) with the note-on grid at least as fine as the duration grid, "None" for no
// quantisation, how note lengths are read and adjusted, tuplets, the split by MIDI channel, voices and
// measures per system. The dialog shows these and hands every click to them; OK gives the conversion's options.

#include <cstdint>
#include <string>

#include "app/shell/MidiToScoreConverter.h"

namespace corv {

class CMidi;

class CMidiToScoreChoices {
public:
    // Items of the two grid lists.
    static constexpr int kGridNone = 0;  // "1/128"
    static constexpr int kGridSixteenth = 6;
    static constexpr int kGridCount = 10;
    static const char* GridItemText(int item);
    static bool IsTripletItem(int item);

    // The dialog as it opens: None checked and both grids "1/128"; the split by MIDI channel checked for a
    // model whose tracks are still to be separated (a format-0 file), else cleared and disabled.
    explicit CMidiToScoreChoices(const CMidi& midi);

    bool None() const { return m_none; }
    int NoteOnItem() const { return m_noteOn; }
    int DurationItem() const { return m_duration; }
    // 0 lengths from note-off, 1 from the duration grid.
    int LengthReading() const { return m_lengthReading; }
    // 0 shorten, 1 lengthen, 2 justify.
    int Adjustment() const { return m_adjustment; }
    bool InterpretTuplets() const { return m_tuplets; }
    bool ByChannel() const { return m_byChannel; }
    bool ByChannelEnabled() const { return m_byChannelEnabled; }
    int MeasuresPerSystemIndex() const { return m_measuresIndex; }
    int MaxVoiceIndex() const { return m_voicesIndex; }
    // The grids, their labels and the length radios work only without None; the adjustment only for lengths
    // read on the duration grid.
    bool GridsEnabled() const { return !m_none; }
    bool AdjustmentEnabled() const { return !m_none && m_lengthReading == 1; }
    // The duration grid's label: "NoteOff" or "NoteDuration".
    const char* DurationLabel() const;
    // The grids in ticks of the model's division (at least one tick).
    std::int32_t NoteOnGrid() const;
    std::int32_t DurationGrid() const;

    void ClickNone(bool checked);
    void ChooseLengthReading(int reading);
    void ChooseAdjustment(int adjustment);
    // A note-on grid chosen: the duration grid follows (and the note-on grid again) until both are of one
    // kind and the note-on grid is the finer or equal one; "1/128" checks None.
    void ChooseNoteOnGrid(int item);
    // A duration grid chosen alone is taken as it is.
    void ChooseDurationGrid(int item);
    void SetByChannel(bool on);
    void SetMeasuresPerSystemIndex(int index);
    void SetMaxVoiceIndex(int index);

    TMidiToScoreOptions Options() const;

private:
    const CMidi& m_midi;
    bool m_none = true;
    int m_noteOn = kGridNone;
    int m_duration = kGridNone;
    int m_lengthReading = 0;
    int m_adjustment = 2;
    bool m_tuplets = false;
    bool m_byChannel = false;
    bool m_byChannelEnabled = false;
    int m_measuresIndex = 3;
    int m_voicesIndex = 0;
};

}  // namespace corv
