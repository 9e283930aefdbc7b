/*
 * Snaps the notes and other events of a measure to a grid, evens out and trims chords, and looks
 * for runs of tuplets that snapping should leave alone. The track, part and document calls all
 * come down to QuantizeMeasure or MergeChords, one measure at a time. A tied chain is handled as
 * one note, from its head and by its summed length. When the recorder keeps history, changes of
 * note time and length become undo operations, after MakeRoom has made the part long enough;
 * otherwise they are applied to the track directly. The results are gathered, so one failure is
 * reported without stopping the rest.
 */
#include "midi/CMidiQuantizer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/COperationRecorder.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventTimeChg.h"
#include "midi/COpMidiNoteChg.h"
#include "midi/MidiStatus.h"
#include "model/UndoRecording.h"

namespace corv {

namespace {

// A grid of zero would divide by zero in the remainders below; a grid of 1 leaves values as they
// are.
std::int32_t AtLeastOne(std::int32_t grid) {
    return std::max<std::int32_t>(grid, 1);
}

bool IsEndOfTrack(const CMidiTrackEvent& event) {
    return event.GetStatusByte() == kMidiMeta && event.GetSubType() == kMetaEndOfTrack;
}

// After its length changed, every note of a chain is notated as played: a pure MIDI note shows what it plays, and
// a score's note is written back into the score from its notated length (a snapped chain kept the length of its
// first piece, and the pieces after it were lost). Notes with groups (articulations, arpeggios) keep the notated
// lengths their groups gave them.
void NotateAsPlayed(CMidiNote& note) {
    for (CMidiNote* n = &note; n; n = n->GetTieNext()) {
        if (!n->HasGroups())
            n->SetNotatedDuration(n->GetDuration());
    }
}

// Makes the part reach `tick` + `length`, appending systems through the recorder as a move past the end needs.
bool MakeRoom(COperationRecorder* recorder, CMidiTrack& track, std::int32_t tick, std::int32_t length) {
    CMidiPart* part = track.GetPart();
    // Appends one system per pass until the range fits. The insertion refuses a score-linked part,
    // which ends the loop with false; systems appended before a failure stay in the part.
    while (part && !MidiPartHolds(*part, tick, length, false)) {
        if (!part->InsertSystemWithUndo(recorder, part->GetSystemCount()))
            return false;
    }
    return true;
}

}  // namespace

// Counts from the given note onward, not from the head of its chain: pieces of 480, 480 and 240
// give 1200 from the first and 720 from the second. The sum runs in 64 bits and is clamped, so a
// long chain cannot overflow.
std::int32_t ChainLengthFrom(const CMidiNote& note) {
    std::int64_t sum = 0;
    for (const CMidiNote* n = &note; n; n = n->GetTieNext())
        sum += n->GetDuration();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::int32_t CMidiQuantizer::QuantizeByMode(std::int32_t value, std::int32_t grid) const {
    grid = AtLeastOne(grid);
    const std::int32_t remainder = value % grid;
    std::int32_t result = value - remainder;
    // With a grid of 120, a value of 70 becomes 120 when justifying or lengthening and 0 when
    // shortening. Exactly half, 60, goes down when justifying. A result of 0 is possible, and
    // callers take it as a note to delete.
    if ((mode == kJustify && remainder > grid / 2) || (mode == kLengthen && remainder > 0))
        result += grid;
    return result;
}

std::int32_t CMidiQuantizer::QuantizeNearest(std::int32_t value, std::int32_t grid) {
    grid = AtLeastOne(grid);
    const std::int32_t remainder = value % grid;
    return value - remainder + (remainder > grid / 2 ? grid : 0);
}

// The remainder takes the sign of the value, so the test has a bound on both sides. With a step of
// 1 only exact multiples pass.
bool CMidiQuantizer::OnGrid(std::int32_t value, std::int32_t grid) const {
    const std::int32_t remainder = value % AtLeastOne(grid);
    return remainder > -step && remainder < step;
}

bool CMidiQuantizer::SetNoteLength(CMidiNote& note, std::int32_t length) const {
    // An unchanged length counts as success and leaves no undo entry.
    if (ChainLengthFrom(note) == length)
        return true;
    CMidiTrack* track = note.GetTrack();
    if (!track)
        return false;
    if (KeepsHistory(recorder)) {
        // Room comes first, since the longer note may reach past the last system. If it cannot be
        // made, the note keeps its length.
        if (!MakeRoom(recorder, *track, note.GetTime(), length))
            return false;
        return recorder->Do(std::make_unique<COpMidiEventDurationChg>(note, length));
    }
    if (!track->ApplyNoteDuration(&note, length))
        return false;
    NotateAsPlayed(note);
    return true;
}

bool CMidiQuantizer::DeleteNote(CMidiNote& note) const {
    // The chain goes from its last note back to this one, so that no continuation is left without its head.
    std::vector<CMidiNote*> chain;
    // The whole chain is collected before anything is removed, so the walk never needs the links
    // of a note already gone. A failed deletion stops here with the later pieces already deleted.
    for (CMidiNote* n = &note; n; n = n->GetTieNext())
        chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        CMidiNote* n = *it;
        if (recorder) {
            if (!n->DeleteWithUndo(recorder))
                return false;
        } else if (CMidiMeasure* holder = n->GetMidiMeasure()) {
            holder->RemoveEvent(n, true);
        }
    }
    return true;
}

bool CMidiQuantizer::QuantizeMeasure(CMidiMeasure& measure, std::int32_t onGrid, std::int32_t secondGrid,
                                     bool byDuration) const {
    onGrid = AtLeastOne(onGrid);
    secondGrid = AtLeastOne(secondGrid);
    CMidiTrack* track = measure.GetTrack();
    if (!track)
        return false;
    // The list is a copy: moves carry events into other measures while it is walked. Note ends follow their
    // notes, continuations their chain heads; the end of track is kept after the events by the track.
    std::vector<CMidiTrackEvent*> events;
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        if (dynamic_cast<CMidiDurationEndEvent*>(event) || IsEndOfTrack(*event))
            continue;
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            if (note->GetTiePrevious())
                continue;
            notes.push_back(note);
        }
        events.push_back(event);
    }
    if (interpretTuplets) {
        std::vector<CMidiNote*> kept = notes;
        // Runs are looked for before anything moves, because they are recognised by the present
        // offsets. The arguments 2 and 3 make the unit two thirds of the smaller grid. Notes found
        // in a run drop out of the work list below; events that are not notes stay in it.
        SkipTripletRuns(FindTripletRuns(measure, 2, 3, std::min(onGrid, secondGrid)), kept);
        events.erase(std::remove_if(events.begin(), events.end(),
                                    [&](CMidiTrackEvent* event) {
                                        auto* note = dynamic_cast<CMidiNote*>(event);
                                        return note && std::find(kept.begin(), kept.end(), note) == kept.end();
                                    }),
                     events.end());
    }
    const std::int32_t systemStart = measure.GetStartTick();
    bool ok = true;
    for (CMidiTrackEvent* event : events) {
        if (selectedOnly && !event->IsSelected())
            continue;
        const std::int32_t start = event->GetOffset();
        const std::int32_t quantized = QuantizeNearest(start, onGrid);
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            const std::int32_t length = ChainLengthFrom(*note);
            // By duration the length is rounded on its own; otherwise the end is rounded and the
            // length follows from both ends. With both grids 120, a note at 50 lasting 100 starts
            // at 0, its end 150 goes to 120, and the new length is 120.
            const std::int32_t newLength = byDuration ? QuantizeByMode(length, secondGrid)
                                                      : QuantizeNearest(start + length, secondGrid) - quantized;
            // Both ends can fall on the same grid line: at grid 120 a note at 70 lasting 40 has
            // its start and its end 110 both rounded to 120, so nothing is left and the whole
            // chain is deleted.
            if (newLength <= 0) {
                ok = DeleteNote(*note) && ok;
                continue;
            }
            if (quantized == start && newLength == length)
                continue;
            const std::int32_t tick = systemStart + quantized;
            if (KeepsHistory(recorder)) {
                // The earlier result stands last in the condition, so this note is still edited
                // after another one failed. Do runs only when there is room for the note at its
                // new tick.
                ok = MakeRoom(recorder, *track, tick, newLength) &&
                     recorder->Do(std::make_unique<COpMidiEventTimeDurationChg>(*note, tick, newLength)) && ok;
            } else {
                ok = track->MoveNote(note, tick, newLength) && ok;
                NotateAsPlayed(*note);
            }
            continue;
        }
        if (quantized == start)
            continue;
        const std::int32_t tick = systemStart + quantized;
        if (recorder)
            ok = event->SetTimeWithUndo(recorder, tick) && ok;
        else
            ok = track->MoveEvent(event, tick, false) && ok;
    }
    // Moves can change the order of events, so the measure is sorted again before the end of track
    // is brought up to date behind them.
    measure.SortEvents(kModePerformed);
    track->UpdateEndOfTrackWithUndo(recorder, false);
    return ok;
}

bool CMidiQuantizer::QuantizeNoteOnOff(CMidiMeasure& measure, std::int32_t onGrid, std::int32_t offGrid) const {
    return QuantizeMeasure(measure, onGrid, offGrid, false);
}

bool CMidiQuantizer::QuantizeNoteOnDuration(CMidiMeasure& measure, std::int32_t onGrid, std::int32_t lengthGrid) const {
    return QuantizeMeasure(measure, onGrid, lengthGrid, true);
}

namespace {

// Every measure of the track in order; the list is taken afresh after each measure, since a move may append.
template <typename TVisit>
bool ForEachMeasure(CMidiTrack& track, TVisit visit) {
    bool ok = true;
    // The count is read again on each pass, so appended measures are visited too. An event rounded
    // up to the end of its measure can move into the next one and be met there a second time.
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        if (CMidiMeasure* measure = track.GetMeasure(i))
            ok = visit(*measure) && ok;
    }
    return ok;
}

template <typename TVisit>
bool ForEachPartMeasure(CMidiPart& part, TVisit visit) {
    bool ok = true;
    // The conductor track in slot 0 is included, so when quantizing, its tempo and signature
    // events are snapped as well.
    for (int t = 0; t < part.GetTrackCount(false); ++t) {
        if (CMidiTrack* track = part.GetTrack(t))
            ok = ForEachMeasure(*track, visit) && ok;
    }
    return ok;
}

}  // namespace

bool CMidiQuantizer::QuantizeTrackNoteOnDuration(CMidiTrack& track, std::int32_t onGrid,
                                                 std::int32_t lengthGrid) const {
    return ForEachMeasure(track, [&](CMidiMeasure& m) { return QuantizeNoteOnDuration(m, onGrid, lengthGrid); });
}

bool CMidiQuantizer::QuantizePartNoteOnOff(CMidiPart& part, std::int32_t onGrid, std::int32_t offGrid) const {
    return ForEachPartMeasure(part, [&](CMidiMeasure& m) { return QuantizeNoteOnOff(m, onGrid, offGrid); });
}

bool CMidiQuantizer::QuantizePartNoteOnDuration(CMidiPart& part, std::int32_t onGrid, std::int32_t lengthGrid) const {
    return ForEachPartMeasure(part, [&](CMidiMeasure& m) { return QuantizeNoteOnDuration(m, onGrid, lengthGrid); });
}

bool CMidiQuantizer::QuantizeMidiNoteOnOff(CMidi& midi, std::int32_t onGrid, std::int32_t offGrid) const {
    bool ok = true;
    for (int p = 0; p < midi.GetPartCount(); ++p)
        ok = QuantizePartNoteOnOff(*midi.GetPart(p), onGrid, offGrid) && ok;
    return ok;
}

bool CMidiQuantizer::QuantizeMidiNoteOnDuration(CMidi& midi, std::int32_t onGrid, std::int32_t lengthGrid) const {
    bool ok = true;
    for (int p = 0; p < midi.GetPartCount(); ++p)
        ok = QuantizePartNoteOnDuration(*midi.GetPart(p), onGrid, lengthGrid) && ok;
    return ok;
}

bool CMidiQuantizer::MergeChords(CMidiMeasure& measure, bool oneVoice) const {
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        // A continuation inside this measure belongs to its head and is left out. One tied over
        // from an earlier measure stays in, and its length counts from this piece onward.
        if (note && !(note->GetTiePrevious() && note->GetTiePrevious()->GetMidiMeasure() == &measure))
            notes.push_back(note);
    }
    bool ok = true;
    std::size_t first = 0;
    while (first < notes.size()) {
        const std::int32_t chordStart = notes[first]->GetOffset();
        std::size_t last = first;
        // Notes form a chord only at exactly equal offsets and when they stand next to each other,
        // so the events must be in offset order. An earlier offset after a later one would also
        // make the room below negative and delete the notes.
        while (last < notes.size() && notes[last]->GetOffset() == chordStart)
            ++last;
        std::vector<CMidiNote*> chord(notes.begin() + static_cast<std::ptrdiff_t>(first),
                                      notes.begin() + static_cast<std::ptrdiff_t>(last));
        const bool hasNext = last < notes.size();
        const std::int32_t nextStart = hasNext ? notes[last]->GetOffset() : 0;
        std::vector<bool> gone(chord.size(), false);
        auto apply = [&](std::size_t i, std::int32_t length) {
            // An unselected note is not changed, yet its length still counts towards the common
            // length of the chord.
            if (selectedOnly && !chord[i]->IsSelected())
                return;
            if (length <= 0) {
                ok = DeleteNote(*chord[i]) && ok;
                // Marks the note as deleted, so that the trimming pass below does not touch it
                // again.
                gone[i] = true;
            } else {
                ok = SetNoteLength(*chord[i], length) && ok;
            }
        };
        if (oneVoice && chord.size() > 1) {
            std::int64_t sum = 0;
            std::int32_t longest = INT32_MIN;
            std::int32_t shortest = INT32_MAX;
            for (const CMidiNote* note : chord) {
                const std::int32_t length = ChainLengthFrom(*note);
                sum += length;
                longest = std::max(longest, length);
                shortest = std::min(shortest, length);
            }
            // Lengths 100, 110 and 130 give 130 when lengthening, 100 when shortening and
            // otherwise the average, 340 / 3 = 113, rounded down.
            const std::int32_t length = mode == kLengthen ? longest
                                        : mode == kShorten
                                            ? shortest
                                            : static_cast<std::int32_t>(sum / static_cast<std::int64_t>(chord.size()));
            for (std::size_t i = 0; i < chord.size(); ++i)
                apply(i, length);
        }
        if (hasNext) {
            // The chord may last until the next one starts: at 0 with the next at 240, a note of
            // 300 is cut to 240 and one of 200 keeps its length. The last chord of the measure has
            // no such limit.
            const std::int32_t room = nextStart - chordStart;
            for (std::size_t i = 0; i < chord.size(); ++i) {
                if (!gone[i] && ChainLengthFrom(*chord[i]) > room)
                    apply(i, room);
            }
        }
        first = last;
    }
    measure.SortEvents(kModePerformed);
    return ok;
}

bool CMidiQuantizer::MergeChordsInPart(CMidiPart& part, bool oneVoice) const {
    return ForEachPartMeasure(part, [&](CMidiMeasure& m) { return MergeChords(m, oneVoice); });
}

bool CMidiQuantizer::MergeChordsInMidi(CMidi& midi, bool oneVoice) const {
    bool ok = true;
    for (int p = 0; p < midi.GetPartCount(); ++p)
        ok = MergeChordsInPart(*midi.GetPart(p), oneVoice) && ok;
    return ok;
}

std::vector<TTripletRun> CMidiQuantizer::FindTripletRuns(const CMidiMeasure& measure, int actual, int normal,
                                                         std::int32_t grid) const {
    grid = AtLeastOne(grid);
    // The length of one tuplet member: 2 and 3 at a grid of 240 give 2 * 240 / 3 = 160, so three
    // members fill 480, two grid steps. Both floors keep the divisions away from zero.
    const std::int32_t unit = AtLeastOne(actual * grid / std::max(normal, 1));
    auto q = [&](std::int32_t x) { return QuantizeByMode(x, unit); };
    auto within = [&](std::int32_t x) { return x > -step && x < step; };

    // All notes are kept here, tied continuations too, because they are needed to measure the gaps
    // between notes; a run is built from chain heads.
    std::vector<const CMidiNote*> measureNotes;
    std::vector<CMidiNote*> candidates;
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note)
            continue;
        measureNotes.push_back(note);
        if (!note->GetTiePrevious() && OnGrid(note->GetTieChainLength(kModePerformed), grid))
            candidates.push_back(note);
    }

    std::vector<TTripletRun> runs;
    std::size_t next = 0;
    // The index is shared with the inner loop, so a note taken into one run is not tried as the
    // head of another, even when that run is dropped.
    while (next < candidates.size()) {
        CMidiNote* head = candidates[next++];
        TTripletRun run;
        run.actual = actual;
        run.normal = normal;
        const std::int32_t headLength = q(head->GetTieChainLength(kModePerformed));
        run.start = head->GetOffset();
        run.total = headLength;
        run.entries.push_back({head, headLength});
        if (!OnGrid(run.start, grid)) {
            std::int32_t previousEnd = 0;
            // The last note before the head in event order decides where the gap begins. Without
            // one, it begins at the start of the measure.
            for (const CMidiNote* note : measureNotes) {
                if (note->GetOffset() < run.start)
                    previousEnd = note->GetOffset() + note->GetDuration();
            }
            const std::int32_t gap = run.start - previousEnd;
            // A head off the grid can only belong to a run that opened with a rest of whole units.
            // At unit 160, a first note at 160 leaves a gap of 160, which becomes a leading rest
            // and moves the start of the run to 0.
            if (gap <= 0 || !OnGrid(gap, unit) || gap < step)
                continue;
            const std::int32_t rest = q(gap);
            if (rest > 0) {
                run.entries.insert(run.entries.begin(), {nullptr, rest});
                run.start -= rest;
                run.total += rest;
            }
        }
        // Goes on taking notes until the total reaches the grid with at least two entries, since a
        // single note that fits the grid does not make a tuplet.
        while ((!OnGrid(run.total, grid) || run.entries.size() < 2) && next < candidates.size()) {
            CMidiNote* candidate = candidates[next++];
            if (!within(candidate->GetOffset() - run.start - run.total)) {
                const std::int32_t rest = q(candidate->GetOffset() + run.total - run.start);
                run.entries.push_back({nullptr, rest});
                run.total += rest;
            }
            const std::int32_t length = q(candidate->GetTieChainLength(kModePerformed));
            run.entries.push_back({candidate, length});
            run.total += length;
        }
        if (!OnGrid(run.total, grid)) {
            std::int32_t following = measure.GetLength();
            for (const CMidiNote* note : measureNotes) {
                if (note->GetOffset() >= run.start + run.total) {
                    following = note->GetOffset();
                    break;
                }
            }
            const std::int32_t rest = q(following - run.start);
            if (rest <= 0)
                continue;
            run.entries.push_back({nullptr, rest});
            run.total += rest;
        }
        // A run whose total misses the grid is dropped, and QuantizeMeasure then snaps its notes
        // like any others.
        if (OnGrid(run.total, grid) && !run.entries.empty())
            runs.push_back(std::move(run));
    }
    return runs;
}

void CMidiQuantizer::SkipTripletRuns(const std::vector<TTripletRun>& runs, std::vector<CMidiNote*>& notes) {
    for (const TTripletRun& run : runs) {
        for (const TTripletEntry& entry : run.entries) {
            // A null note stands for a rest in the run, with nothing to take out of the list.
            if (entry.note)
                notes.erase(std::remove(notes.begin(), notes.end(), entry.note), notes.end());
        }
    }
}

void NotateNotesAsPlayed(CMidi& midi) {
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        ForEachPartMeasure(*midi.GetPart(p), [](CMidiMeasure& measure) {
            for (CMidiTrackEvent* event : measure.GetEvents()) {
                auto* note = dynamic_cast<CMidiNote*>(event);
                // Each piece of a chain is judged on its own here, and notes linked to a score are
                // left alone. No recorder takes part, so the change is made directly.
                if (note && !note->HasGroups() && !note->IsScoreLinked())
                    note->SetNotatedDuration(note->GetDuration());
            }
            return true;
        });
    }
}

std::int32_t NoteValueTicksWithRatio(const CMidi& midi, int numerator, int denominator, int value, int dots,
                                     std::int32_t* remainder) {
    std::int64_t length = midi.GetNoteValueTicks(value);
    std::int64_t half = length;
    // Each dot adds half of what was added before: 480 with two dots gives 480 + 240 + 120 = 840.
    for (int i = 0; i < dots; ++i) {
        half /= 2;
        length += half;
    }
    // Multiplying before dividing keeps the precision: 480 at 2 to 3 gives 960 / 3 = 320 with
    // remainder 0, while 100 gives 66 with remainder 2. A denominator of zero or less counts as 1.
    const std::int64_t product = static_cast<std::int64_t>(numerator) * length;
    const std::int64_t divisor = denominator > 0 ? denominator : 1;
    if (remainder)
        *remainder = static_cast<std::int32_t>(product % divisor);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(product / divisor, INT32_MIN, INT32_MAX));
}

}  // namespace corv
