// CMeasure's graphical controllers: the loudness of the measure's time columns (through the note heads' undoable
// velocity setter) and the tempo of its metronome marks, drawn together towards the middle of their range or
// reset.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/MeasureEditRules.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Compression works in two passes: the first collects the columns or marks with their values,
// because the middle of the range must be known before anything moves, and the second records only
// the values that differ. Velocities are judged by column average but written to the single note
// heads, while tempos go through CompressTowardsMiddle. The methods answer whether something was
// changed, so false can simply mean that there was nothing to do.
constexpr std::int32_t kMaxVelocity = 127;
constexpr int kMinMarkTempo = 30;
constexpr int kMaxMarkTempo = 200;

// Gathers the heads of all chords in the column; empty slots and chunks that are not stems fail
// the cast and add nothing.
std::vector<CNoteChunk*> NotesOf(const CVerticalEventChunk& event) {
    std::vector<CNoteChunk*> notes;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const auto* chord = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(slot)))
            notes.insert(notes.end(), chord->GetNotes().begin(), chord->GetNotes().end());
    }
    return notes;
}

}  // namespace

bool CMeasure::CompressVelocitiesWithUndo(COperationRecorder* recorder, double factor) {
    // Both bounds are excluded, and the negated form also refuses NaN.
    if (!(factor > 0 && factor < 1))
        return false;
    std::vector<const CVerticalEventChunk*> events;
    // The range starts inside out, so a measure without notes leaves lo at 127 and hi at 0 and
    // stops at the lo >= hi test, as does one where all columns are equally loud.
    std::int32_t lo = kMaxVelocity;
    std::int32_t hi = 0;
    for (CMeasureChunk* chunk : m_chunks) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        // A column of rests has no loudness; counting it as 0 would pull every note towards silence.
        if (!event || event->CountNotes() == 0)
            continue;
        events.push_back(event);
        const std::int32_t velocity = event->GetAverageVelocity();
        lo = std::min(lo, velocity);
        hi = std::max(hi, velocity);
    }
    if (lo >= hi)
        return false;
    const std::int32_t middle = (lo + hi) / 2;
    bool changed = false;
    for (const CVerticalEventChunk* event : events) {
        const std::int32_t velocity = event->GetAverageVelocity();
        // Adding 0.5 before truncating makes the two sides round differently. With averages of 40
        // and 100, the middle is 70; at factor 0.5 the steps are 15 and -14, giving 55 and 86.
        const auto step = static_cast<std::int32_t>(std::trunc(factor * (middle - velocity) + 0.5));
        const std::int32_t moved = std::clamp(velocity + step, 0, kMaxVelocity);
        if (moved == velocity)
            continue;
        // All heads of the column get the same value, so differences within a chord are levelled
        // out.
        for (CNoteChunk* note : NotesOf(*event))
            note->SetRawVelocityWithUndo(recorder, moved);
        changed = true;
    }
    return changed;
}

bool CMeasure::ResetVelocitiesWithUndo(COperationRecorder* recorder, std::int32_t velocity) {
    bool changed = false;
    for (CMeasureChunk* chunk : m_chunks) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        // Every head is looked at, not the column's mean: heads of 80 and 90 are not at 85 yet.
        for (CNoteChunk* note : NotesOf(*event)) {
            if (note->GetStoredVelocity() != velocity) {
                // A refused head ends the reset at once with false; heads before it have already
                // been set.
                if (!note->SetRawVelocityWithUndo(recorder, velocity))
                    return false;
                changed = true;
            }
        }
    }
    return changed;
}

bool CMeasure::CompressTempoMarksWithUndo(COperationRecorder* recorder, double factor) {
    std::vector<CTempoMarkChunk*> marks;
    std::vector<int> tempos;
    for (CMeasureChunk* chunk : m_chunks) {
        if (auto* mark = chunk->GetKind() == kTempoMarkKind ? dynamic_cast<CTempoMarkChunk*>(chunk) : nullptr) {
            marks.push_back(mark);
            tempos.push_back(mark->GetData().beatsPerMinute);
        }
    }
    // Marks and tempos were filled together, so moved[i] belongs to marks[i]. This relies on the
    // helper answering one value for each tempo, in the same order.
    const std::vector<int> moved = CompressTowardsMiddle(tempos, factor, std::numeric_limits<int>::max(),
                                                         std::numeric_limits<int>::min(), kMinMarkTempo, kMaxMarkTempo);
    bool changed = false;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const TTempoMarkData data = marks[i]->GetData();
        if (moved[i] == data.beatsPerMinute)
            continue;
        // The beat value and dots are handed back unchanged, since the setter takes the mark's
        // data as a whole.
        if (!marks[i]->SetDataWithUndo(recorder, data.beatValue, data.dots, moved[i]))
            return false;
        changed = true;
    }
    return changed;
}

}  // namespace corv
