// CMeasure's tablature questions and note entry: whether the bar belongs to a tablature staff, the pitch of a
// fret on one of its strings, and adding a tablature note at a time.

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/CClefChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Tablature note entry works in two phases. AddTabNoteAtFraction first checks its arguments, the
// event at the fraction and what already fills the voice there. Only then does it record the
// event, the stem with its dots, the note and the fret, in that order, because each step needs the
// object the one before it answered. Pitch questions go to the tablature clef when there is one
// and otherwise to a default tuning chosen by the line count.
constexpr int kTablatureVoices = 2;

}  // namespace

bool CMeasure::IsTablature() const {
    return m_staff && m_staff->IsTablature();
}

TMeasurePitchGroups CMeasure::CollectPitchGroups() const {
    TMeasurePitchGroups lists;
    for (CMeasureChunk* chunk : GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            lists.push_back(event->GetPitchGroups());
    }
    return lists;
}

// A fret raises the open string by one pitch step: an open string of 40 at fret 3 answers 43. The
// string is not range-checked here, unlike in AddTabNoteAtFraction.
std::int32_t CMeasure::GetTabStringPitch(std::int32_t string, std::int32_t fret) const {
    const CClefChunk* clef = GetClefAt(0);
    if (clef && clef->GetClefKind() == CClefChunk::kTablature)
        return fret + clef->GetStringPitch(string);
    return fret + CClefChunk::DefaultStringPitch(m_lineCount, string);
}

CTabulatureNoteChunk* CMeasure::AddTabNoteAtFraction(COperationRecorder* recorder, std::int32_t string,
                                                     std::int32_t fret, double fraction, std::uint32_t bits,
                                                     int voice) {
    // The fraction test is written as a negated range so that NaN, which fails both comparisons,
    // is refused too.
    if (!recorder || fret < 0 || fret > CTabulatureNoteChunk::kMaxFret || string < 0 || string >= m_lineCount ||
        voice < 0 || voice >= kTablatureVoices || !(fraction >= 0.0 && fraction <= 1.0))
        return nullptr;
    int code = 0;
    int dots = 0;
    DecodeDurationBits(bits, code, dots);
    // Everything that can refuse is asked before the first change, so that a refusal records nothing.
    CVerticalEventChunk* found = FindVerticalEventAtFraction(fraction, true);
    CDurationChunk* occupant = found ? found->GetVoiceChunk(voice) : nullptr;
    auto* stem =
        occupant && occupant->GetKind() == kTabulatureStemKind ? static_cast<CTabulatureStemChunk*>(occupant) : nullptr;
    // A note can join a filled voice only when the occupant is a tablature stem of exactly the
    // requested duration and dots; a rest or another length refuses.
    if (occupant && (!stem || stem->GetDurationCode() != code || stem->GetDots() != dots))
        return nullptr;
    if (stem && stem->HasNoteOnString(string))
        return nullptr;
    CVerticalEventChunk* event = GetOrInsertEventAtFraction(recorder, fraction, found);
    if (!event)
        return nullptr;
    // A reused stem already has the right duration and dots, so only a new one needs them set.
    if (!stem) {
        stem = dynamic_cast<CTabulatureStemChunk*>(GetOrCreateTabulatureStem(recorder, *event, voice, code));
        if (!stem || (dots > 0 && !stem->SetDotsWithUndo(recorder, dots, false)))
            return nullptr;
    }
    CTabulatureNoteChunk* note = CreateTabulatureNote(recorder, *stem, string);
    if (!note || !note->SetParamWithUndo(recorder, CTabulatureNoteChunk::kParamFret, fret))
        return nullptr;
    return note;
}

}  // namespace corv
