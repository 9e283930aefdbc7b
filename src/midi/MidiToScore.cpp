/*
 * Turns a parsed MIDI part into score bars, staves and systems. Systems get their time signature
 * first; then, staff by staff, clefs are chosen from average pitch, notes are spread over up to
 * four voices, and the voices are written bar by bar as notes and rests. MIDI times are rounded to
 * 64ths and cut into lengths that one note or rest can show. TMidiScoreBuild travels through the
 * whole run, holding the heads built for each MIDI note and the ties that cross bar lines, which
 * are made once the staff's bars are built.
 */
#include "midi/MidiToScore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/IStagedProgress.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"

namespace corv {

namespace {

// Score units per whole note, so a quarter is 128. With a power of two, plain values are single
// bits and dotted values are runs of adjacent bits, which IsSingleValue relies on.
constexpr std::int32_t kWholeUnits = 512;
constexpr std::int32_t kShortestUnits = 8;  // a 64th, the shortest value a score holds
// Sizes the per-voice arrays here. AssignVoices and BuildMeasureFromMidi take their busy flags and
// voice lists by index 0 to 3.
constexpr int kVoiceCount = 4;

// Largest power of two not above value, for example 256 for 448. Comparing with value / 2 keeps
// the shift from overflowing. Values below 1 give 1, so callers test the length first.
std::int32_t HighestBit(std::int32_t value) {
    std::int32_t bit = 1;
    while (bit <= value / 2)
        bit <<= 1;
    return bit;
}

// Algorithm of the value split: Cut at split points, Place as one value or split at half the grid, Split at grid
// lines. A length that no grid line divides any more (the grid has halved to nothing) is written greedily in
// single values, so that no part of a note or rest is lost.
class CValueSplitter {
public:
    // Keeps a reference, so the list must outlive the splitter, and it must be ascending because
    // Cut walks it once from left to right.
    explicit CValueSplitter(const std::vector<std::int32_t>& splitPoints) : m_points(splitPoints) {}

    // Cuts at the points strictly inside the span; points on its edges would give empty pieces. A
    // value at 0 of length 256 with a point at 128 becomes 128 and 128, so a tied chord note can
    // meet a note that starts in the middle of it.
    void Cut(std::int32_t x, std::int32_t length, std::int32_t grid) {
        std::int32_t from = x;
        for (std::int32_t point : m_points) {
            if (point > from && point < x + length) {
                Piece(from, point - from, grid);
                from = point;
            }
        }
        Piece(from, x + length - from, grid);
    }

    // Halving the grid for lengths that need more than one value is what ends the recursion with
    // Split: the grid drops from 128 to 64 and so on down to 0, where Greedy takes over.
    void Place(std::int32_t x, std::int32_t length, std::int32_t grid) {
        if (length <= 0)
            return;
        if (grid <= 0) {
            Greedy(x, length);
            return;
        }
        if (IsSingleValue(length))
            Cut(x, length, grid);
        else
            Split(x, length, grid / 2);
    }

    // Divides a span at grid lines, so that its parts show where the beats fall. Each part goes
    // back through Place, which keeps it whole if one value can hold it.
    void Split(std::int32_t x, std::int32_t length, std::int32_t grid) {
        if (length <= 0)
            return;
        if (grid <= 0) {
            Greedy(x, length);
            return;
        }
        // Clears the bits below the grid, which rounds down to a grid line. This holds only if
        // grid is a power of two.
        const std::int32_t mask = ~(grid - 1);
        const std::int32_t p = x & mask;
        const std::int32_t q = (x + length) & mask;
        // Both ends lie in the same cell, so this grid has nothing to cut and Place tries the next
        // finer one. At 0 with length 80 and grid 128, grid 64 then gives 64 and 16.
        if (p == q) {
            Place(x, length, grid);
        } else if (q == p + grid) {
            Place(x, q - x, grid);
            Place(q, x + length - q, grid);
        } else {
            // The span crosses several lines: c is the first line at or after x and q the last one
            // at or before the end. From 96 with length 320 and grid 128, c is 128 and q is 384,
            // giving 32, 256 and 32. If x is already on a line, the first part has length 0 and
            // Place drops it.
            const std::int32_t c = (x + grid - 1) & mask;
            Place(x, c - x, grid);
            Place(c, q - c, grid);
            Place(q, x + length - q, grid);
        }
    }

    // Moves the pieces out, so call it once, after the splitting is done.
    std::vector<TValuePiece> Take() { return std::move(m_pieces); }

private:
    void Piece(std::int32_t x, std::int32_t length, std::int32_t grid) {
        if (length <= 0)
            return;
        if (IsSingleValue(length)) {
            // A value below a 64th cannot be written and is left out. Callers that round with
            // WritableUnits first pass whole 64ths.
            if (length >= kShortestUnits)
                m_pieces.push_back({x, length});
        } else {
            // A cut can leave a length that no single value holds, such as 320 (256 + 64), so it
            // goes back to the grid.
            Split(x, length, grid);
        }
    }
    // Takes the largest plain value again and again: 640 becomes 512 and 128. Split points are not
    // looked at here.
    void Greedy(std::int32_t x, std::int32_t length) {
        while (length >= kShortestUnits) {
            const std::int32_t bit = HighestBit(length);
            m_pieces.push_back({x, bit});
            x += bit;
            length -= bit;
        }
    }

    const std::vector<std::int32_t>& m_points;
    std::vector<TValuePiece> m_pieces;
};

// A place in the bar as the score can write it: the nearest 64th (kShortestUnits), the bar's end staying its end.
// Notes, rests and split points all go through this one rounding, which keeps their order, so the values of a voice
// add up to the times between its notes: nothing shorter than a 64th is left over to shift the voice, and a note
// tied over the bar line ends on it.
std::int32_t WritableUnits(std::int32_t ticks, std::int32_t division, std::int32_t measureUnits,
                           std::int32_t measureTicks) {
    // Zero also stands for positions before the bar and for a missing division, which keeps the
    // division below from failing.
    if (division <= 0 || ticks <= 0)
        return 0;
    // The bar end maps straight to measureUnits instead of being rounded, so a note that reaches
    // the bar line ends exactly there.
    if (ticks >= measureTicks)
        return measureUnits;
    // Units are ticks * 128 / division; in 64ths that is ticks * 16 / division, rounded to the nearest.
    const std::int64_t sixtyFourths = (std::int64_t{ticks} * 32 + division) / (std::int64_t{division} * 2);
    // Rounding up near the bar line could pass the bar's length, so the result is capped. At
    // division 480, 100 ticks are 3.33 sixty-fourths, rounded to 3, which gives 24 units.
    return static_cast<std::int32_t>(std::min<std::int64_t>(sixtyFourths * kShortestUnits, measureUnits));
}

// True for the end of whatever event owns the duration, while NoteOfEnd also requires that the
// owner is a note.
bool IsNoteEnd(const CMidiTrackEvent& event) {
    return dynamic_cast<const CMidiDurationEndEvent*>(&event) != nullptr;
}

const CMidiNote* NoteOfEnd(const CMidiTrackEvent& event) {
    const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(&event);
    return end ? dynamic_cast<const CMidiNote*>(end->GetOwner()) : nullptr;
}

// The notated end of a note inside its measure.
std::int32_t NotatedEnd(const CMidiNote& note, const CMidiMeasure& measure) {
    // A negative duration counts as zero, and a note that sounds past the bar is clipped at the
    // bar line, since its continuation belongs to the next bar.
    return std::min(note.GetNotatedOffset() + std::max(note.GetNotatedDuration(), 0), measure.GetLength());
}

std::int32_t Division(const CMidiMeasure& measure) {
    const CMidi* midi = measure.GetTrack() ? measure.GetTrack()->GetMidi() : nullptr;
    return midi ? midi->GetDivision() : CMidi::kDefaultDivision;
}

// The first note found decides for the whole track. Index 9 is MIDI channel 10, the percussion
// channel of General MIDI. A track without notes counts as pitched.
bool IsPercussionTrack(const CMidiTrack& track) {
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        for (const CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
            if (const auto* note = dynamic_cast<const CMidiNote*>(event))
                return note->GetChannelIndex() == 9;
        }
    }
    return false;
}

}  // namespace

// A quarter is 128 units and division is the ticks per quarter, so 1920 ticks at 480 give 512. The
// product is taken in 64 bits, because a long tick count times 128 can overflow 32. The result is
// cut off, not rounded; WritableUnits does the rounding for places in a bar.
std::int32_t MidiTicksToUnits(std::int32_t ticks, std::int32_t division) {
    if (division <= 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(ticks) * 128 / division);
}

// True if the set bits form one unbroken run, that is a plain value or one with dots. For 384 (256
// + 128), adding the lowest bit 128 carries to 512, which shares no bit with 384. For 320 (256 +
// 64), adding 64 gives 384, which still shares 256, so it needs two values. Zero passes and
// negative lengths fail.
bool IsSingleValue(std::int32_t length) {
    if (length <= 0)
        return length == 0;
    const auto bits = static_cast<std::uint32_t>(length);
    const std::uint32_t low = bits & (~bits + 1);  // lowest set bit
    const std::uint32_t run = bits + low;          // carries through the run of ones
    return (run & bits) == 0;
}

// Group length by time signature: 3/4 gives 1, 6/4 gives 3 and 5/4 gives 2; 6/8 gives 3 and 4/8
// gives 2. Uneven eighth meters such as 5/8 and 7/8 take 3, and denominators not listed take 2.
int BeamGroupUnits(int numerator, int denominator) {
    switch (denominator) {
        case 2:
            return 1;
        case 4:
            if (numerator >= 2 && numerator <= 4)
                return 1;
            return numerator == 6 ? 3 : 2;
        case 8:
            if (numerator == 3 || numerator == 6 || numerator == 9 || numerator == 12)
                return 3;
            return numerator == 4 || numerator == 8 ? 2 : 3;
        default:
            return 2;
    }
}

// A length that one value can hold stays whole even across a beat, unless a split point lies
// inside it: 128 starting at 64 in 4/4 remains one value. Other lengths are cut at beats first, so
// 320 starting at 64 becomes 64 and 256.
std::vector<TValuePiece> SplitNoteValues(std::int32_t start, std::int32_t length, int denominator,
                                         const std::vector<std::int32_t>& splitPoints) {
    CValueSplitter splitter(splitPoints);
    // The beat is the first grid, 128 for a denominator of 4. A denominator below 1 is taken as 1
    // to avoid dividing by zero.
    const std::int32_t beat = kWholeUnits / std::max(denominator, 1);
    if (IsSingleValue(length))
        splitter.Place(start, length, beat);
    else
        splitter.Split(start, length, beat);
    return splitter.Take();
}

// Rests start from a grid of a whole note rather than a beat, which gives them fewer and longer
// values. From 128 with length 320, the whole grid cuts nothing, then the grid of 256 gives 128
// and 192 (a dotted quarter).
std::vector<TValuePiece> SplitRestValues(std::int32_t start, std::int32_t length,
                                         const std::vector<std::int32_t>& splitPoints) {
    CValueSplitter splitter(splitPoints);
    splitter.Split(start, length, kWholeUnits);
    return splitter.Take();
}

// An average of 0.0 means a bar without notes: it gives treble in the first bar and keeps the
// current clef later.
std::int32_t ClefForAverage(double average, bool firstMeasure, std::int32_t currentClef, bool percussion) {
    if (percussion)
        return CClefChunk::kPercussion;
    if (firstMeasure)
        return average >= 60.0 || average == 0.0 ? CClefChunk::kTreble : CClefChunk::kBass;
    if (average <= 0.0)
        return currentClef;
    // The two limits overlap on purpose of stability: treble holds down to 50 and bass holds until
    // 70. An average of 60 therefore keeps whichever of the two is current, so a line around
    // middle C does not switch clef from bar to bar.
    if ((currentClef == CClefChunk::kTreble && average >= 50.0) ||
        (currentClef == CClefChunk::kBass && average >= 70.0))
        return CClefChunk::kTreble;
    return CClefChunk::kBass;
}

// Gives each note of the bar a voice, or -1 if none is free. Notes with the same start and end
// form a chord and share a voice; a note at the same start with another end needs its own. The
// second part then spreads chords over voices that would otherwise be silent. It reads the events
// in their stored order, so an end listed after a start at the same tick frees its voice too late
// for that start.
void AssignVoices(CMidiMeasure& measure, std::array<bool, 4>& busy, int maxVoiceIndex) {
    const int top = std::clamp(maxVoiceIndex, 0, kVoiceCount - 1);
    struct TGroup {
        std::int32_t end = 0;
        int voice = -1;
        std::vector<CMidiNote*> notes;
    };
    // Change in the number of sounding notes at one tick: starts add and ends subtract. Summing
    // the changes in time order gives the state from that tick to the next one.
    struct TChangePoint {
        int sounding = 0;
        std::array<int, kVoiceCount> perVoice{};
    };
    std::map<std::int32_t, std::vector<TGroup>> buckets;
    std::map<std::int32_t, TChangePoint> deltas;
    std::array<bool, kVoiceCount> used{};
    auto firstFree = [&]() {
        for (int v = 0; v <= top; ++v) {
            if (!busy[static_cast<std::size_t>(v)])
                return v;
        }
        return -1;
    };
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            const std::int32_t start = note->GetOffset();
            const std::int32_t end = start + note->GetDuration();
            std::vector<TGroup>& bucket = buckets[start];
            auto group = std::find_if(bucket.begin(), bucket.end(), [&](const TGroup& g) { return g.end == end; });
            if (group == bucket.end()) {
                bucket.push_back({end, -1, {}});
                group = bucket.end() - 1;
            }
            // Also reached when an earlier note of this chord found no voice, so the chord tries
            // again.
            if (group->voice < 0) {
                group->voice = firstFree();
                if (group->voice >= 0)
                    busy[static_cast<std::size_t>(group->voice)] = true;
            }
            // The same key twice in one chord cannot share a voice, so the chord moves on to
            // another free one. Notes added later follow to the new voice, while those already
            // placed keep theirs. With no free voice the duplicate stays where it is.
            for (const CMidiNote* other : group->notes) {
                if (other->GetKey() != note->GetKey())
                    continue;
                const int free = firstFree();
                if (free >= 0) {
                    group->voice = free;
                    busy[static_cast<std::size_t>(free)] = true;
                }
            }
            group->notes.push_back(note);
            note->SetVoice(group->voice);
            if (group->voice >= 0) {
                used[static_cast<std::size_t>(group->voice)] = true;
                TChangePoint& delta = deltas[start];
                ++delta.sounding;
                ++delta.perVoice[static_cast<std::size_t>(group->voice)];
            }
        } else if (const CMidiNote* owner = NoteOfEnd(*event)) {
            // An owner without a voice holds nothing that could be freed, and its -1 must not be
            // used as an index.
            const int voice = owner->GetVoice();
            if (voice < 0 || voice >= kVoiceCount)
                continue;
            busy[static_cast<std::size_t>(voice)] = false;
            TChangePoint& delta = deltas[event->GetOffset()];
            --delta.sounding;
            --delta.perVoice[static_cast<std::size_t>(voice)];
        }
    }
    // Running counts per change point, with the voices used in the measure that are silent there.
    struct TPoint {
        std::int32_t time = 0;
        std::vector<int> idle;
    };
    std::vector<TPoint> points;
    TChangePoint running;
    for (const auto& [time, delta] : deltas) {
        running.sounding += delta.sounding;
        TPoint point{time, {}};
        for (int v = 0; v < kVoiceCount; ++v) {
            running.perVoice[static_cast<std::size_t>(v)] += delta.perVoice[static_cast<std::size_t>(v)];
            // Only voices that hold notes somewhere in this bar count as idle, so spreading a
            // chord does not open a further voice.
            if (used[static_cast<std::size_t>(v)] && running.perVoice[static_cast<std::size_t>(v)] <= 0)
                point.idle.push_back(v);
        }
        points.push_back(std::move(point));
    }
    // Chords spread over idle voices: the last notes of a group take the lowest idle voices of the change point
    // that holds the group's whole span.
    for (auto& [start, bucket] : buckets) {
        for (TGroup& group : bucket) {
            if (group.notes.size() < 2 || group.voice < 0)
                continue;
            const std::int32_t end = group.notes.front()->GetOffset() + group.notes.front()->GetDuration();
            TPoint* holder = nullptr;
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (points[i].time > start)
                    break;
                // The next change must not come before the chord ends; otherwise a voice idle at
                // the start could be taken halfway through. If a change falls inside the span, no
                // holder is found and the chord stays together.
                const bool nextAfter = i + 1 >= points.size() || points[i + 1].time >= end;
                if (nextAfter) {
                    holder = &points[i];
                    break;
                }
            }
            if (!holder)
                continue;
            // At least one note stays in the chord's own voice. With three notes and one idle
            // voice, the last note moves and the first two remain.
            const std::size_t take = std::min(holder->idle.size(), group.notes.size() - 1);
            for (std::size_t n = 0; n < take; ++n) {
                CMidiNote* note = group.notes[group.notes.size() - take + n];
                note->SetVoice(holder->idle.front());
                // Removed from the list so that another chord at the same change point cannot take
                // the same voice.
                holder->idle.erase(holder->idle.begin());
            }
        }
    }
}

void AssignTrackVoices(CMidiTrack& track, int maxVoiceIndex) {
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        // Voices start out free in each bar, so a note still held at the bar line does not block a
        // voice in the next one.
        std::array<bool, 4> busy{};
        AssignVoices(*track.GetMeasure(m), busy, maxVoiceIndex);
    }
}

// Looks for the key signature in the bar itself, then backwards in the track, then in the
// conductor track; the first one found wins. Without one the bar gets no accidentals.
bool SetMeasureKeyFromMidi(const CMidiMeasure& midiMeasure, CMeasure& scoreMeasure, COperationRecorder* recorder) {
    const auto* signature =
        dynamic_cast<const CMidiMetaKeySignature*>(midiMeasure.FindNextOfKind(nullptr, kMidiMeta, kMetaKeySignature));
    if (!signature && midiMeasure.GetTrack())
        signature = dynamic_cast<const CMidiMetaKeySignature*>(
            midiMeasure.GetTrack()->FindLastEventBefore(midiMeasure.GetStartTick() + 1, kMidiMeta, kMetaKeySignature));
    // A file may keep its key signatures in the conductor track only.
    const CMidiTrack* conductor = midiMeasure.GetTrack() && midiMeasure.GetTrack()->GetPart()
                                      ? midiMeasure.GetTrack()->GetPart()->GetConductorTrack()
                                      : nullptr;
    if (!signature && conductor)
        signature = dynamic_cast<const CMidiMetaKeySignature*>(
            conductor->FindLastEventBefore(midiMeasure.GetStartTick() + 1, kMidiMeta, kMetaKeySignature));
    int key = signature ? signature->GetKey() : 0;
    // Brings keys outside -7 to 7 back into range with the sign kept: 9 becomes 1 and -9 becomes
    // -1.
    if (key > 7 || key < -7)
        key = key % 8;
    // The score holds the number of accidentals and their kind apart. A negative MIDI key counts
    // flats and a positive one sharps, so -3 gives count 3 with kind 0x20.
    const auto count = static_cast<std::uint8_t>(key < 0 ? -key : key);
    const std::uint8_t kind = key < 0 ? 0x20 : key > 0 ? 0x80 : 0;
    return scoreMeasure.SetKeySignatureWithUndo(recorder, count, kind);
}

bool SetSystemFromMidi(const CMidiSystem& midiSystem, CSystem& system, COperationRecorder* recorder, bool first) {
    if (!system.SetTimeSignatureWithUndo(recorder, midiSystem.GetNumerator(), midiSystem.GetDenominator()))
        return false;
    // The default tempo belongs to the whole score, so it is taken from the first system alone. A
    // missing tempo or score is not a failure, as the time signature has been set by then.
    if (!first)
        return true;
    const CMidiPart* part = midiSystem.GetPart();
    const CMidi* midi = part ? part->GetMidi() : nullptr;
    const CMidiTempo* tempo = midi ? midi->FindTempoAt(midiSystem.GetStartTick() + 1) : nullptr;
    CScore* score = system.GetScore();
    if (!tempo || !score)
        return true;
    CScore::TDefaultTempo value;
    // The beat unit goes up by one each time the note value halves: 4 for a denominator of 4, 5
    // for 8, 6 for 16. Denominators not listed fall back to 4.
    switch (midiSystem.GetDenominator()) {
        case 1:
            value.beatUnit = 2;
            break;
        case 2:
            value.beatUnit = 3;
            break;
        case 8:
            value.beatUnit = 5;
            break;
        case 16:
            value.beatUnit = 6;
            break;
        default:
            value.beatUnit = 4;
            break;
    }
    value.beatsPerMinute = tempo->GetBpm();
    return score->SetDefaultTempoWithUndo(recorder, value);
}

// Carries stem, articulations and head kind from a replaced head to its successor, while the
// velocity comes from the MIDI note. Parameters are compared first, so that equal ones are not set
// again through the recorder.
void CopyNoteProperties(const CNoteChunk& old, CNoteChunk& head, int velocity, COperationRecorder* recorder) {
    const CStemChunk* oldChord = old.GetChord();
    CStemChunk* chord = head.GetChord();
    if (oldChord && chord) {
        chord->SetStemLengthWithUndo(recorder, oldChord->GetRecordedStemLength());
        chord->SetArticulationsWithUndo(recorder, oldChord->GetArticulations());
        // The voice order key, the fermata and its tempo; value and dots are the new head's own.
        for (const int index : {1, 3, 4}) {
            if (chord->GetParam(index) != oldChord->GetParam(index))
                chord->SetParamWithUndo(recorder, index, oldChord->GetParam(index));
        }
    }
    constexpr int kHeadKind = 4;
    if (head.GetParam(kHeadKind) != old.GetParam(kHeadKind))
        head.SetParamWithUndo(recorder, kHeadKind, old.GetParam(kHeadKind));
    head.SetVelocityWithUndo(recorder, velocity);
}

// Writes one MIDI note as one or more tied heads and records the first and last of them for ties
// to other bars. Returns null if nothing could be written, for instance when start and end round
// to the same 64th.
CNoteChunk* BuildNoteChunks(CMidiNote& note, const CMidiMeasure& midiMeasure, CMeasure& scoreMeasure,
                            COperationRecorder* recorder, std::int32_t transposition,
                            const std::vector<std::int32_t>& splitPoints, TMidiScoreBuild& build) {
    // Drops the heads of an earlier build, so that a build that fails here leaves no old pointers
    // for TieAcrossMeasures to find.
    build.chunks.erase(&note);
    const std::int32_t division = Division(midiMeasure);
    const std::int32_t measureUnits = MidiTicksToUnits(midiMeasure.GetLength(), division);
    if (measureUnits <= 0)
        return nullptr;
    const std::int32_t measureTicks = midiMeasure.GetLength();
    const std::int32_t start = WritableUnits(note.GetNotatedOffset(), division, measureUnits, measureTicks);
    // The length is the difference of two rounded places, not a rounded duration. At division 480,
    // a note from 100 to 200 ticks runs from 24 to 56 units and so meets a note starting at 200;
    // its duration rounded alone would give 24 and leave a gap.
    const std::int32_t length =
        WritableUnits(NotatedEnd(note, midiMeasure), division, measureUnits, measureTicks) - start;
    const int denominator = midiMeasure.GetSystem() ? midiMeasure.GetSystem()->GetDenominator() : 4;
    const std::int32_t key = note.GetKey() - transposition;
    CNoteChunk* first = nullptr;
    CNoteChunk* last = nullptr;
    for (const TValuePiece& piece : SplitNoteValues(start, length, denominator, splitPoints)) {
        // The score takes positions as a fraction of the bar: 128 of 512 units is 0.25.
        const double position = static_cast<double>(piece.position) / measureUnits;
        CNoteChunk* head = scoreMeasure.CreateNoteAt(recorder, key, position, static_cast<std::uint32_t>(piece.length),
                                                     note.GetVoice());
        // Heads made before the failure stay in the bar and are still recorded below.
        if (!head)
            break;
        // A note still linked to the head it replaces (a rebuild after MIDI edits) hands that head's
        // properties on.
        if (auto* old = dynamic_cast<CNoteChunk*>(note.GetScoreObject()); old && old != head)
            CopyNoteProperties(*old, *head, note.GetVelocity(), recorder);
        if (last)
            last->TieWithUndo(recorder, head, false);
        if (!first)
            first = head;
        last = head;
    }
    if (first)
        build.chunks[&note] = {first, last};
    return first;
}

// Fills one voice of a bar with notes and with rests between them. The events must be in notated
// order, because rests are written from a position that moves only forward.
void BuildVoiceFromMidi(const std::vector<CMidiTrackEvent*>& events, const CMidiMeasure& midiMeasure,
                        CMeasure& scoreMeasure, COperationRecorder* recorder, int voice, std::int32_t transposition,
                        TMidiScoreBuild& build) {
    const std::int32_t division = Division(midiMeasure);
    const std::int32_t measureUnits = MidiTicksToUnits(midiMeasure.GetLength(), division);
    bool hasNotes = false;
    std::vector<std::int32_t> splitPoints;
    auto writable = [&](std::int32_t ticks) {
        return WritableUnits(ticks, division, measureUnits, midiMeasure.GetLength());
    };
    // Starts and ends of the voice's notes become split points, so that overlapping notes are cut
    // at the same places and their tied parts line up.
    auto addPoint = [&](std::int32_t ticks) {
        const std::int32_t unit = writable(ticks);
        if (splitPoints.empty() || splitPoints.back() != unit)
            splitPoints.push_back(unit);
    };
    for (const CMidiTrackEvent* event : events) {
        if (const auto* note = dynamic_cast<const CMidiNote*>(event)) {
            hasNotes = true;
            addPoint(note->GetNotatedOffset());
        } else if (IsNoteEnd(*event)) {
            hasNotes = true;
            addPoint(event->GetNotatedOffset());
        }
    }
    // Cut needs ascending points, and two different ticks can round to the same 64th, so the list
    // is sorted and made unique after rounding.
    std::sort(splitPoints.begin(), splitPoints.end());
    splitPoints.erase(std::unique(splitPoints.begin(), splitPoints.end()), splitPoints.end());
    if (!hasNotes) {
        constexpr std::uint32_t kWholeBit = 0x200;
        // An empty bar gets one whole rest in its middle, in voice 0, whatever voice was asked for
        // and however long the bar is.
        scoreMeasure.CreateRestAt(recorder, 0.5, kWholeBit, 0);
        return;
    }
    auto writeRests = [&](std::int32_t from, std::int32_t to) {
        const std::int32_t a = writable(from);
        const std::int32_t b = writable(to);
        // A gap that rounds to nothing gets no rest. The test on measureUnits also guards the
        // division below.
        if (b <= a || measureUnits <= 0)
            return;
        for (const TValuePiece& piece : SplitRestValues(a, b - a, splitPoints)) {
            scoreMeasure.CreateRestAt(recorder, static_cast<double>(piece.position) / measureUnits,
                                      static_cast<std::uint32_t>(piece.length), voice);
        }
    };
    // Tick up to which the voice is filled. It stays in MIDI ticks and is rounded only when a rest
    // is written, so rounding does not add up along the bar.
    std::int32_t current = 0;
    for (CMidiTrackEvent* event : events) {
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            if (note->GetNotatedOffset() > current)
                writeRests(current, note->GetNotatedOffset());
            BuildNoteChunks(*note, midiMeasure, scoreMeasure, recorder, transposition, splitPoints, build);
            // The maximum keeps a short chord note from pulling the position back behind a longer
            // one, which would put a rest under a sounding note.
            current = std::max(current, NotatedEnd(*note, midiMeasure));
        } else if (IsNoteEnd(*event) && event->GetNotatedOffset() > current) {
            current = event->GetNotatedOffset();
        }
    }
    if (current < midiMeasure.GetLength())
        writeRests(current, midiMeasure.GetLength());
}

// Builds one bar: key signature, voices, then order and beams as the steps ask. Voices must have
// been assigned before, since notes without one are skipped. The events are sorted by notated time
// for this work and put back in performed order before returning.
CMeasure* BuildMeasureFromMidi(CMidiMeasure& midiMeasure, CMeasure& scoreMeasure, COperationRecorder* recorder,
                               const TMeasureBuildSteps& steps, std::int32_t transposition, TMidiScoreBuild& build) {
    midiMeasure.SortEvents(kModeNotated);
    SetMeasureKeyFromMidi(midiMeasure, scoreMeasure, recorder);
    std::array<std::vector<CMidiTrackEvent*>, kVoiceCount> voices;
    std::array<bool, kVoiceCount> used{};
    bool anyNote = false;
    for (CMidiTrackEvent* event : midiMeasure.GetEvents()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            const int voice = note->GetVoice();
            // Notes with an owner group are passed over here, and their ends below, so neither
            // fills time in a voice.
            if (note->GetOwnerGroup() || voice < 0 || voice >= kVoiceCount)
                continue;
            voices[static_cast<std::size_t>(voice)].push_back(note);
            used[static_cast<std::size_t>(voice)] = true;
            anyNote = true;
            // The next bar may not be built yet, so the tie is noted down here and made later by
            // TieAcrossMeasures.
            if (CMidiNote* next = note->GetTieNext(); next && next->GetMidiMeasure() != &midiMeasure)
                build.crossMeasureTies.emplace_back(note, next);
        } else if (const CMidiNote* owner = NoteOfEnd(*event)) {
            const int voice = owner->GetVoice();
            if (!owner->GetOwnerGroup() && voice >= 0 && voice < kVoiceCount) {
                voices[static_cast<std::size_t>(voice)].push_back(event);
                anyNote = true;
            }
        } else if (event->GetStatusByte() == kMidiMeta) {
            voices[0].push_back(event);
        }
    }
    if (steps.buildVoices) {
        bool built = false;
        for (int v = 0; v < kVoiceCount; ++v) {
            if (!used[static_cast<std::size_t>(v)])
                continue;
            BuildVoiceFromMidi(voices[static_cast<std::size_t>(v)], midiMeasure, scoreMeasure, recorder, v,
                               transposition, build);
            built = true;
        }
        // Without a voice that has a note starting in the bar, voice 0 is still written, so that
        // the bar gets its rest.
        if (!built)
            BuildVoiceFromMidi(voices[0], midiMeasure, scoreMeasure, recorder, 0, transposition, build);
    }
    if (steps.reorderVoices)
        scoreMeasure.ReorderVoices(recorder);
    if (steps.autoBeam)
        scoreMeasure.AutoBeamWithUndo(recorder);
    // Bars without notes are hidden for now; BuildStaffFromTrack shows them again if the staff has
    // a shown bar.
    scoreMeasure.SetShownWithUndo(recorder, anyNote);
    midiMeasure.SortEvents(kModePerformed);
    return &scoreMeasure;
}

// Joins the ties collected by BuildMeasureFromMidi, from the last head of one note to the first
// head of the next. Pairs that lack a head or are already tied are skipped without counting as
// failures.
bool TieAcrossMeasures(COperationRecorder* recorder, TMidiScoreBuild& build) {
    bool ok = true;
    for (const auto& [note, next] : build.crossMeasureTies) {
        // A note built in this run ties from its last head; one that was not rebuilt from its own score head.
        const auto from = build.chunks.find(note);
        const auto to = build.chunks.find(next);
        CNoteChunk* last =
            from != build.chunks.end() ? from->second.second : dynamic_cast<CNoteChunk*>(note->GetScoreObject());
        CNoteChunk* first =
            to != build.chunks.end() ? to->second.first : dynamic_cast<CNoteChunk*>(next->GetScoreObject());
        if (!last || !first || last == first || last->GetNextTiedNote() == first)
            continue;
        // The call stands before ok in the condition, so the remaining ties are still made after
        // one has failed.
        ok = last->TieWithUndo(recorder, first, false) != nullptr && ok;
    }
    build.crossMeasureTies.clear();
    return ok;
}

// Builds one staff in a fixed order: clefs, voices, bars, then the ties between bars. Bars beyond
// the shorter of track and staff are left alone. Returns null when cancelled.
CStaff* BuildStaffFromTrack(CMidiTrack& track, CStaff& staff, COperationRecorder* recorder, TMidiScoreBuild& build) {
    if (build.progress)
        build.progress->PushStage(track.GetMeasureCount());
    const std::string name = track.GetName();
    if (!name.empty())
        staff.SetNameAndAbbreviationWithUndo(recorder, name, name);
    const bool percussion = IsPercussionTrack(track);
    // Clefs from the average key of each measure.
    std::int32_t clef = CClefChunk::kTreble;
    // A clef is written in the first bar and wherever the choice changes. Averages of 65, 55, 45
    // and 60 give treble, treble, bass and bass, so clefs are set in the first and third bars.
    for (int m = 0; m < track.GetMeasureCount() && m < staff.GetMeasureCount(); ++m) {
        CMeasure& measure = *staff.GetMeasure(m);
        std::int64_t sum = 0;
        int count = 0;
        for (const CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
            if (const auto* note = dynamic_cast<const CMidiNote*>(event)) {
                sum += note->GetKey();
                ++count;
            }
        }
        const double average = count > 0 ? static_cast<double>(sum) / count : 0.0;
        const std::int32_t wanted = ClefForAverage(average, m == 0, clef, percussion);
        if (m == 0 || wanted != clef) {
            CClefChunk* chunk = measure.FindStartClefChunk();
            // Without a recorder there is no source of object ids, so 0 is passed.
            if (!chunk)
                chunk = InsertClef(recorder, measure, 0, recorder ? recorder->NewObjectId() : 0);
            if (chunk && chunk->GetClefKind() != wanted)
                chunk->SetClefWithUndo(recorder, wanted);
            clef = wanted;
        }
    }
    // Clefs are spread before notes are created, because a new note looks up the clef that applies
    // to it.
    staff.PropagateClefs();
    // Must come before the bars are built, as they sort their notes by the voice set here.
    AssignTrackVoices(track, build.maxVoiceIndex);
    for (int m = 0; m < track.GetMeasureCount() && m < staff.GetMeasureCount(); ++m) {
        BuildMeasureFromMidi(*track.GetMeasure(m), *staff.GetMeasure(m), recorder, TMeasureBuildSteps{}, 0, build);
        if (build.progress)
            build.progress->Step(1);
        // Checked after a finished bar. The bars written so far stay in the staff; nothing is
        // undone here.
        if (build.isCancelled && build.isCancelled()) {
            if (build.progress)
                build.progress->PopStage();
            return nullptr;
        }
    }
    TieAcrossMeasures(recorder, build);
    bool anyShown = false;
    for (int m = 0; m < staff.GetMeasureCount(); ++m)
        anyShown = anyShown || staff.GetMeasure(m)->IsShown();
    // If one bar has notes, the whole staff is shown, empty bars included. A staff without notes
    // stays hidden.
    if (anyShown)
        staff.ShowAllMeasures(recorder);
    if (build.progress)
        build.progress->PopStage();
    return &staff;
}

// Fills a score part that already has at least one system and one staff, adding more of both as
// the MIDI part needs them. Returns null if that start is missing, if a system or staff cannot be
// made, or if the build is cancelled.
CPart* BuildScorePartFromMidi(CMidiPart& midiPart, CPart& scorePart, COperationRecorder* recorder,
                              TMidiScoreBuild& build) {
    CSystemManager* manager = scorePart.GetSystemManager();
    if (!manager || manager->GetSystemCount() == 0 || manager->GetStaffCount() == 0)
        return nullptr;
    // The part grows bar after bar and staff after staff: the clef memo stays open, so that a note asks the bar
    // before for its clef instead of walking back to the staff's last clef, and a change in a bar tells only the
    // ties and beams that may cover its notes instead of every one of the staff's.
    const CBarAppendPass pass(manager);
    if (build.progress)
        build.progress->PushStage(midiPart.GetTrackCount(true));
    // Systems come before staves, because BuildStaffFromTrack goes no further than the bars the
    // staff has.
    for (int s = 0; s < midiPart.GetSystemCount(); ++s) {
        CSystem* system = s < manager->GetSystemCount()
                              ? manager->GetSystem(s)
                              : manager->InsertSystemWithUndo(recorder, manager->GetSystemCount(), false);
        if (!system)
            return nullptr;
        system->SetSpacingParamWithUndo(recorder, 1, s == 0 ? 6705 : 2133);
        system->SetSpacingParamWithUndo(recorder, 3, -1524);
        system->SetWidthWithUndo(recorder, system->GetNominalWidth());
        system->SetSpacingParamWithUndo(recorder, 0, 304);
        SetSystemFromMidi(*midiPart.GetSystem(s), *system, recorder, s == 0);
    }
    // Counted apart from the track index: a conductor track takes no staff, so if track 0 is the
    // conductor, track 1 goes to staff 0.
    int staffIndex = 0;
    for (int t = 0; t < midiPart.GetTrackCount(false); ++t) {
        CMidiTrack* track = midiPart.GetTrack(t);
        if (!track || track->IsConductor())
            continue;
        CStaff* staff = staffIndex < manager->GetStaffCount()
                            ? manager->GetStaff(staffIndex)
                            : manager->InsertStaffWithUndo(recorder, CStaff::kNormal, manager->GetStaffCount());
        ++staffIndex;
        if (!staff || !BuildStaffFromTrack(*track, *staff, recorder, build)) {
            if (build.progress)
                build.progress->PopStage();
            return nullptr;
        }
        if (build.progress)
            build.progress->Step(1);
    }
    scorePart.RequestRepaginate();
    if (build.progress)
        build.progress->PopStage();
    return &scorePart;
}

}  // namespace corv
