// Turning a staff into a standard, percussion or tablature staff and back, and the key-signature passes along a
// staff that recognition's finish runs. A conversion rewrites every measure's lines and staff space so that the
// staff keeps its height, replaces the clefs, and lets go of the notes the old notation wrote: a fret cannot be
// read as a staff position, nor a staff position as a string.

#include "model/CStaff.h"

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/CMidiInstrument.h"
#include "model/CMeasure.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <vector>

namespace corv {

namespace {

constexpr int kStaffSpaceParam = 2;
constexpr int kLineCountParam = 4;
constexpr int kBottomStepParam = 5;
constexpr std::int32_t kMiddleLineStep = 0x8005;  // lines stay centred: the bottom step is this less the count
constexpr std::int32_t kSixStringTemplate = 9;
constexpr std::int32_t kOtherStringTemplate = 13;

// An undo group of its own when the recorder keeps a history; the conversions nest inside a caller's.
class CConversionGroup {
public:
    explicit CConversionGroup(COperationRecorder* recorder) : m_recorder(KeepsHistory(recorder) ? recorder : nullptr) {
        if (m_recorder)
            m_recorder->Begin(kUndoInsertClef);
    }
    bool End(bool done) { return m_recorder ? m_recorder->End() && done : done; }

private:
    COperationRecorder* m_recorder;
};

std::vector<CVerticalEventChunk*> EventsOf(const CMeasure& measure) {
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : measure.GetChunks())
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            events.push_back(event);
    return events;
}

// The measure's geometry parameters that differ from the wanted ones are set; false when one was refused.
bool SetLines(CMeasure& measure, COperationRecorder* recorder, std::int32_t space, std::int32_t lines) {
    const std::int32_t wanted[][2] = {
        {kStaffSpaceParam, space}, {kLineCountParam, lines}, {kBottomStepParam, kMiddleLineStep - lines}};
    bool done = true;
    for (const auto& [param, value] : wanted)
        if (measure.GetParam(param) != value)
            done = measure.SetParamWithUndo(recorder, param, value) && done;
    return done;
}

bool DeleteVoices(CMeasure& measure, COperationRecorder* recorder, bool emptyEventsToo) {
    bool done = true;
    for (CVerticalEventChunk* event : EventsOf(measure))
        done = event->DeleteVoices(recorder) && done;
    if (emptyEventsToo)
        for (CVerticalEventChunk* event : EventsOf(measure))
            if (!event->HasVoices() && event->GetLyricCount() == 0)
                done = event->Delete(recorder) && done;
    return done;
}

// The chords' cached MIDI keys follow their pitches again before the conversion deletes the voices. The keys are
// saved with the notes but the refresh is not an undoable change: under an undo history the deletions would keep
// the refreshed keys and undo would give back notes that differ from the ones the user had. Every voice of the
// staff goes, so with a history the notes are left as they are and undo restores them exactly.
void RefreshKeysOfDeletedNotes(CStaff& staff, COperationRecorder* recorder) {
    if (!KeepsHistory(recorder))
        staff.RefreshNoteKeys();
}

// The markings that hold chords or notes themselves (beams, tuplets, ties, glissandi, two-note tremolos) would
// keep the notes a conversion lets go of from being deleted with undo. With a history they go first, newest first,
// each as an undoable deletion whose undo links the same chords and notes again; without one the notes take them
// along at once.
bool DeleteNoteMarkings(CStaff& staff, COperationRecorder* recorder) {
    if (!KeepsHistory(recorder))
        return true;
    const std::vector<CLongChunkData*> markings = staff.GetSpanningData();
    bool done = true;
    for (auto it = markings.rbegin(); it != markings.rend(); ++it) {
        auto* span = dynamic_cast<CAnchoredSpanData*>(*it);
        if (span == nullptr)
            continue;
        const std::vector<CChunk*> members = span->GetLinkedMembers();
        const bool holdsNotes = dynamic_cast<CTupletChunkData*>(span) != nullptr ||
                                std::any_of(members.begin(), members.end(), [](CChunk* m) { return m != nullptr; });
        if (holdsNotes)
            done = span->DeleteWithUndo(recorder) && done;
    }
    return done;
}

// A new clef of the kind at the start of the staff's first bar; null when it could not be made.
CClefChunk* InsertFirstClef(CStaff& staff, COperationRecorder* recorder, std::int32_t kind) {
    CMeasure* first = staff.GetMeasure(0);
    CSystemManager* manager = staff.GetSystemManager();
    if (!first || (!recorder && !manager))
        return nullptr;
    const auto id = static_cast<TObjectId>(recorder ? recorder->NewObjectId() : manager->NewId());
    CClefChunk* clef = InsertClef(recorder, *first, 0, id);
    if (clef && clef->GetClefKind() != kind)
        clef->SetClefWithUndo(recorder, kind);
    return clef && clef->GetClefKind() == kind ? clef : nullptr;
}

}  // namespace

bool CStaff::DeleteKeySignaturesWithUndo(COperationRecorder* recorder) {
    bool done = true;
    // From the last measure back, so that no deleted signature hands its bars to one about to go.
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it)
        if (*it && (*it)->OwnsKeySignature())
            done = (*it)->GetKeySignature()->DeleteWithUndo(recorder) && done;
    return done;
}

bool CStaff::RemoveRedundantKeySignatures(COperationRecorder* recorder) {
    bool done = true;
    const CKeySignatureChunk* previous = nullptr;
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures)) {
        CKeySignatureChunk* key = measure ? measure->GetKeySignature() : nullptr;
        if (!key || key == previous)
            continue;
        if (previous && measure->OwnsKeySignature() && previous->GetKeyKind() == key->GetKeyKind() &&
            previous->GetCount() == key->GetCount())
            done = key->DeleteWithUndo(recorder) && done;
        else
            previous = key;
    }
    RelinkKeySignatures();
    return done;
}

void CStaff::RefreshNoteKeys() {
    for (CMeasure* measure : m_measures)
        for (CVerticalEventChunk* event : measure ? EventsOf(*measure) : std::vector<CVerticalEventChunk*>())
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)))
                    chord->RefreshNoteKeys();
}

void CStaff::RecalcEventTimes() {
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->RecalcEventTimes(false);
}

bool CStaff::MakeStandardStaff(COperationRecorder* recorder) {
    const bool wasTablature = IsTablature();
    const CMeasure* first = GetMeasure(0);
    const std::int32_t firstLines = first ? first->GetParam(kLineCountParam) : 5;
    CConversionGroup group(recorder);
    RefreshKeysOfDeletedNotes(*this, recorder);
    bool done = DeleteNoteMarkings(*this, recorder);
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        const std::int32_t lines = measure->GetParam(kLineCountParam);
        const std::int32_t space = measure->GetParam(kStaffSpaceParam);
        done = SetLines(*measure, recorder, lines > 2 ? (lines - 1) * space / 4 : space, 5) && done;
    }
    done = DeleteClefsWithUndo(recorder) && done;
    const std::int32_t kind = wasTablature && firstLines < 6 ? CClefChunk::kBass : CClefChunk::kTreble;
    done = InsertFirstClef(*this, recorder, kind) != nullptr && done;
    for (CMeasure* measure : m_measures)
        if (measure)
            done = DeleteVoices(*measure, recorder, false) && done;
    return group.End(done);
}

bool CStaff::MakePercussion(COperationRecorder* recorder) {
    if (IsPercussion())
        return true;
    CConversionGroup group(recorder);
    bool done = !IsTablature() || MakeStandardStaff(recorder);
    done = DeleteClefsWithUndo(recorder) && done;
    done = DeleteKeySignaturesWithUndo(recorder) && done;
    done = InsertFirstClef(*this, recorder, CClefChunk::kPercussion) != nullptr && done;
    return group.End(done);
}

bool CStaff::MakeTablature(COperationRecorder* recorder, int strings, const std::vector<std::int32_t>* pitches,
                           bool convertExisting) {
    // Staff spaces are shared out over strings - 1 gaps.
    if (strings < 2 || (pitches && static_cast<int>(pitches->size()) < strings))
        return false;
    CConversionGroup group(recorder);
    bool done = DeleteNoteMarkings(*this, recorder);
    if (IsPercussion() || (convertExisting && IsTablature()))
        done = MakeStandardStaff(recorder) && done;
    RefreshKeysOfDeletedNotes(*this, recorder);
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        const std::int64_t gaps = measure->GetParam(kLineCountParam) - 1;
        const std::int64_t space = std::int64_t{measure->GetParam(kStaffSpaceParam)} * gaps / (strings - 1);
        done = SetLines(*measure, recorder, static_cast<std::int32_t>(space), strings) && done;
    }
    done = DeleteClefsWithUndo(recorder) && done;
    done = DeleteKeySignaturesWithUndo(recorder) && done;
    CClefChunk* clef = InsertFirstClef(*this, recorder, CClefChunk::kTablature);
    done = clef != nullptr && done;
    // The first pitch given belongs to the highest string.
    for (int i = 0; clef && pitches && i < strings; ++i)
        done = clef->SetStringPitchWithUndo(recorder, strings - 1 - i, (*pitches)[static_cast<std::size_t>(i)]) && done;
    for (CMeasure* measure : m_measures)
        if (measure)
            done = DeleteVoices(*measure, recorder, true) && done;
    done = SetNameAndAbbreviationWithUndo(recorder, "", "") && done;
    for (int voice = 0; voice < kVoiceCount; ++voice)
        if (GetVoiceProgram(voice) != CMidiInstrument::kProgramOfStaff)
            done = SetVoiceInstrumentWithUndo(recorder, voice, CMidiInstrument::kProgramOfStaff) && done;
    const std::int32_t templateIndex = strings == 6 ? kSixStringTemplate : kOtherStringTemplate;
    if (GetTemplate() != templateIndex)
        done = SetTemplateWithUndo(recorder, templateIndex) && done;
    RebuildSpanningMarkings();
    LayoutSpanningMarkings();
    RecalcEventTimes();
    return group.End(done);
}

namespace {

constexpr int kLineFlagParam = 6;

// The staff's measures of systems first..last, the last clamped to the staff's last measure.
template <typename Change>
bool ForMeasuresInRange(CStaff& staff, int first, int last, Change change) {
    bool done = true;
    last = std::min(last, staff.GetMeasureCount() - 1);
    for (int system = std::max(first, 0); system <= last; ++system)
        if (CMeasure* measure = staff.GetMeasure(system))
            done = change(*measure) && done;
    return done;
}

bool SetParamIfDifferent(COperationRecorder* recorder, CMeasure& measure, int param, std::int32_t value) {
    return measure.GetParam(param) == value || measure.SetParamWithUndo(recorder, param, value);
}

}  // namespace

bool CStaff::SetStaffSpaceRangeWithUndo(COperationRecorder* recorder, std::int32_t space, int first, int last) {
    return ForMeasuresInRange(*this, first, last, [&](CMeasure& measure) {
        return SetParamIfDifferent(recorder, measure, kStaffSpaceParam, space);
    });
}

bool CStaff::ShowRangeWithUndo(COperationRecorder* recorder, int first, int last, bool addRests) {
    return ForMeasuresInRange(*this, first, last, [&](CMeasure& measure) {
        if (measure.IsShown())
            return true;
        if (!measure.SetShownWithUndo(recorder, true))
            return false;
        // A bar whose first voice is taken half way through keeps what it holds.
        if (addRests)
            measure.AddWholeRest(recorder);
        return true;
    });
}

bool CStaff::SetLinesRangeWithUndo(COperationRecorder* recorder, int first, int last, std::int32_t lines,
                                   std::int32_t base, std::int32_t flag) {
    return ForMeasuresInRange(*this, first, last, [&](CMeasure& measure) {
        bool done = SetParamIfDifferent(recorder, measure, kLineCountParam, lines);
        done = SetParamIfDifferent(recorder, measure, kBottomStepParam, base) && done;
        return SetParamIfDifferent(recorder, measure, kLineFlagParam, flag) && done;
    });
}

void CStaff::RefreshMeasures() {
    PropagateClefs();
    RefreshNoteKeys();
    RecalcEventTimes();
}

}  // namespace corv
