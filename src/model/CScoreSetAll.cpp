// The property dialogs' "apply to all" setters: the score-wide ones of CScore, the staff-wide ones of CStaff, the
// selected-chords one of CSystemManager and the measure's beaming after a note value changed. Each walks the
// symbols of one kind and hands every one to that symbol's own undoable setter.

#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

std::vector<CStaff*> StavesOf(const CScore& score) {
    std::vector<CStaff*> staves;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        IScorePart* scorePart = score.GetPart(p);
        auto* part = scorePart != nullptr ? dynamic_cast<CPart*>(&scorePart->GetPartObject()) : nullptr;
        CSystemManager* manager = part != nullptr ? part->GetSystemManager() : nullptr;
        if (manager == nullptr)
            continue;
        for (CStaff* staff : manager->GetStaves())
            if (staff != nullptr)
                staves.push_back(staff);
    }
    return staves;
}

// Every chunk of the staff's measures that is a T, in staff order, to `apply`; false when one refused.
template <typename T, typename Apply>
bool ForEachChunkOfStaff(const CStaff& staff, Apply apply) {
    bool done = true;
    for (CMeasure* measure : staff.GetMeasures()) {
        if (measure == nullptr)
            continue;
        // A copy: the walk stays safe should a setter re-sort the measure's chunks.
        const std::vector<CMeasureChunk*> chunks(measure->GetChunks().begin(), measure->GetChunks().end());
        for (CMeasureChunk* chunk : chunks)
            if (auto* each = dynamic_cast<T*>(chunk))
                done = apply(*each) && done;
    }
    return done;
}

template <typename T, typename Apply>
bool ForEachChunkOfScore(const CScore& score, Apply apply) {
    bool done = true;
    for (const CStaff* staff : StavesOf(score))
        done = ForEachChunkOfStaff<T>(*staff, apply) && done;
    return done;
}

// Every spanning marking of the score that is a T and passes `matches`, to `apply`.
template <typename T, typename Matches, typename Apply>
bool ForEachSpanOfScore(const CScore& score, Matches matches, Apply apply) {
    bool done = true;
    for (const CStaff* staff : StavesOf(score)) {
        // The setters add and remove no markings, but a copy keeps the walk safe if one does.
        const std::vector<CLongChunkData*> spans = staff->GetSpanningData();
        for (CLongChunkData* each : spans)
            if (auto* span = dynamic_cast<T*>(each); span != nullptr && matches(*span))
                done = apply(*span) && done;
    }
    return done;
}

// The changes inside one undo step of their own when the recorder keeps a history (nested in the caller's
// when one is open).
template <typename Change>
bool InOwnStep(COperationRecorder* recorder, std::int32_t undoName, Change change) {
    const bool group = KeepsHistory(recorder);
    if (group)
        recorder->Begin(undoName);
    const bool done = change();
    return (!group || recorder->End()) && done;
}

// Every note head of the chords in the duration chunks the walk finds, to `apply`.
template <typename Apply>
bool ForEachHead(const CVerticalEventChunk& event, Apply apply) {
    bool done = true;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
        if (auto* chord = dynamic_cast<CStemChunk*>(event.GetVoiceChunk(slot)))
            for (CNoteChunk* head : std::vector<CNoteChunk*>(chord->GetNotes()))
                done = apply(*chord, *head) && done;
    return done;
}

bool WrittenAlike(const CStemChunk& chord, const CNoteChunk& head, const CNoteChunk& model) {
    const CStemChunk* modelChord = model.GetChord();
    return modelChord != nullptr && head.GetPitch() == model.GetPitch() &&
           head.GetAccidental() == model.GetAccidental() && chord.GetDurationCode() == modelChord->GetDurationCode() &&
           chord.GetDots() == modelChord->GetDots() && chord.IsGrace() == modelChord->IsGrace();
}

}  // namespace

bool CScore::SetAllArpeggioPropertiesWithUndo(COperationRecorder* recorder, std::uint8_t playback) {
    return ForEachChunkOfScore<CVerticalEventChunk>(*this, [&](CVerticalEventChunk& event) {
        CArpeggioChunk* arpeggio = event.GetArpeggio();
        return arpeggio == nullptr || arpeggio->SetPropertyWithUndo(recorder, playback);
    });
}

bool CScore::SetAllTrillValuesWithUndo(COperationRecorder* recorder, int level) {
    return InOwnStep(recorder, kUndoTrillProperties, [&] {
        return ForEachSpanOfScore<CTrillChunkData>(
            *this, [](const CTrillChunkData&) { return true; },
            [&](CTrillChunkData& trill) { return trill.SetValueWithUndo(recorder, level); });
    });
}

bool CScore::SetAllTupletDataWithUndo(COperationRecorder* recorder, std::int32_t division, std::int32_t value,
                                      const std::string& label) {
    return ForEachSpanOfScore<CTupletChunkData>(
        *this, [](const CTupletChunkData&) { return true; },
        [&](CTupletChunkData& tuplet) { return tuplet.SetDataWithUndo(recorder, division, value, label); });
}

namespace {

template <typename T>
bool SetAllVelocities(const CScore& score, COperationRecorder* recorder, int begin, int end, int kind) {
    return InOwnStep(recorder, kUndoDynamicsProperties, [&] {
        return ForEachSpanOfScore<T>(
            score, [&](const T& span) { return span.GetSubtype() == kind; },
            [&](T& span) { return span.SetBeginEndVelocityWithUndo(recorder, begin, end); });
    });
}

}  // namespace

bool CScore::SetAllHairpinVelocitiesWithUndo(COperationRecorder* recorder, int begin, int end, int kind) {
    return SetAllVelocities<CHairpinChunkData>(*this, recorder, begin, end, kind);
}

bool CScore::SetAllCrescendoWordVelocitiesWithUndo(COperationRecorder* recorder, int begin, int end, int kind) {
    return SetAllVelocities<CCrescendoChunkData>(*this, recorder, begin, end, kind);
}

bool CScore::SetAllSlurExtensionsWithUndo(COperationRecorder* recorder, int percent, bool enabled) {
    return InOwnStep(recorder, kUndoSlurProperties, [&] {
        return ForEachSpanOfScore<CSlurChunkData>(
            *this, [](const CSlurChunkData&) { return true; },
            [&](CSlurChunkData& slur) { return slur.SetExtendDurationWithUndo(recorder, percent, enabled); });
    });
}

bool CScore::SetAllTempoSpanValuesWithUndo(COperationRecorder* recorder, int begin, int end, int kind) {
    return InOwnStep(recorder, kUndoAccelerandoProperties, [&] {
        return ForEachSpanOfScore<CAccelerandoChunkData>(
            *this, [&](const CAccelerandoChunkData& span) { return span.GetSubtype() == kind; },
            [&](CAccelerandoChunkData& span) { return span.SetBeginEndValuesWithUndo(recorder, begin, end); });
    });
}

bool CScore::SetAllDynamicVolumesWithUndo(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind) {
    return InOwnStep(recorder, kUndoDynamicSymbolProperties, [&] {
        return ForEachChunkOfScore<CDynaSymbolChunk>(*this, [&](CDynaSymbolChunk& mark) {
            return mark.GetDynamicKind() != kind || mark.SetVolumeWithUndo(recorder, volume);
        });
    });
}

bool CScore::SetAllTempoWordTemposWithUndo(COperationRecorder* recorder, std::int32_t tempo, std::int32_t kind) {
    return InOwnStep(recorder, kUndoTempoProperties, [&] {
        return ForEachChunkOfScore<CTempoSymbolChunk>(*this, [&](CTempoSymbolChunk& word) {
            return word.GetWord() != kind || word.SetTempoWithUndo(recorder, tempo);
        });
    });
}

bool CScore::SetAllDurationParamsWithUndo(COperationRecorder* recorder, int index, std::int32_t value, bool stems,
                                          bool rests) {
    return ForEachChunkOfScore<CVerticalEventChunk>(*this, [&](CVerticalEventChunk& event) {
        bool done = true;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* chunk = event.GetVoiceChunk(slot);
            if (chunk == nullptr)
                continue;
            const bool rest = dynamic_cast<CRestChunk*>(chunk) != nullptr;
            if (rest ? rests : stems)
                done = chunk->SetParamWithUndo(recorder, index, value) && done;
        }
        return done;
    });
}

bool CStaff::SetFollowingTupletsHiddenWithUndo(COperationRecorder* recorder, std::int32_t division, std::int32_t value,
                                               const CTupletChunkData& from, bool hidden) {
    bool reached = false;
    return ForEachChunkOfStaff<CLongChunkEnd>(*this, [&](CLongChunkEnd& anchor) {
        auto* tuplet = dynamic_cast<CTupletChunkData*>(anchor.GetData());
        if (tuplet == nullptr || !anchor.IsStartAnchor())
            return true;
        reached = reached || tuplet == &from;
        if (!reached || tuplet->GetActualCount() != division || tuplet->GetNormalCount() != value)
            return true;
        return tuplet->SetHiddenWithUndo(recorder, hidden);
    });
}

bool CStaff::SetMatchingNoteHeadTypeWithUndo(COperationRecorder* recorder, const CNoteChunk& model, std::int32_t kind) {
    return ForEachChunkOfStaff<CVerticalEventChunk>(*this, [&](CVerticalEventChunk& event) {
        return ForEachHead(event, [&](const CStemChunk& chord, CNoteChunk& head) {
            return !WrittenAlike(chord, head, model) || head.SetParam4WithUndo(recorder, kind);
        });
    });
}

bool CSystemManager::SetSelectedNoteHeadTypeWithUndo(COperationRecorder* recorder, std::int32_t kind) {
    bool done = true;
    for (const CStaff* staff : m_staves) {
        if (staff == nullptr)
            continue;
        done = ForEachChunkOfStaff<CVerticalEventChunk>(
                   *staff,
                   [&](CVerticalEventChunk& event) {
                       return ForEachHead(event, [&](const CStemChunk& chord, CNoteChunk& head) {
                           return !chord.IsSelected() || head.SetParam4WithUndo(recorder, kind);
                       });
                   }) &&
               done;
    }
    return done;
}

bool CMeasure::ApplyAutoBeamsWithUndo(COperationRecorder* recorder) {
    return AutoBeamWithUndo(recorder);
}

}  // namespace corv
