// The vertical event's voice editing: reordering its voices by context with the markings and beams that follow
// them, splitting its selected voices into events of their own, moving voices into another event and merging two
// events, deleting the selected voices, and setting the velocity of every note head. All of it goes through the
// recorder, so each command is one undo step under its caller's group.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CStaff.h"
#include "model/CVoiceOrderer.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/ITuplet.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {

namespace {

// A voice that is merged beside one with the same order key is moved this far along the keys.
constexpr std::int32_t kOrderKeyStep = 4;

CMeasure* MeasureOfEvent(const CVerticalEventChunk& event) {
    return event.GetMeasure() ? dynamic_cast<CMeasure*>(&event.GetMeasure()->GetMeasureObject()) : nullptr;
}

// Whether `chunk` shares its beam with a voice of `event`.
bool SharesBeamWith(const CDurationChunk& chunk, const CVerticalEventChunk& event) {
    const CLongChunkData* beam = chunk.GetBeam();
    if (!beam)
        return false;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* other = event.GetVoiceChunk(slot);
        if (other && other->GetBeam() == beam)
            return true;
    }
    return false;
}

bool RaiseOrderKey(COperationRecorder* recorder, CDurationChunk& chunk) {
    return chunk.SetParam1WithUndo(recorder, (chunk.GetOrderKey() + kOrderKeyStep) & 0xFF);
}

// The markings that begin at the chunk: its tuplets and every marking of its staff (slurs, hairpins, ...) whose
// first member it is.
std::vector<CLongChunkData*> MarkingsBeginningAt(const CDurationChunk& chunk) {
    std::vector<CLongChunkData*> found;
    const auto add = [&found, &chunk](CLongChunkData* data) {
        if (data && data->GetFirstMember() == &chunk && std::find(found.begin(), found.end(), data) == found.end())
            found.push_back(data);
    };
    for (int i = 0; i < chunk.GetTupletCount(); ++i)
        add(dynamic_cast<CLongChunkData*>(chunk.GetTuplet(i)));
    const CMeasure* measure = chunk.GetMeasure();
    if (const CStaff* staff = measure ? measure->GetStaff() : nullptr) {
        for (CLongChunkData* data : staff->GetSpanningData())
            add(data);
    }
    return found;
}

}  // namespace

bool CVerticalEventChunk::ReorderVoicesWithUndo(COperationRecorder* recorder, bool fixSpans) {
    if (!GetMeasure())
        return false;
    constexpr TVoiceOrder kUnchanged{0, 1, 2, 3};
    TVoiceOrder order = kUnchanged;
    CVoiceOrderer orderer;
    orderer.ComputeOrder(*this, order);
    bool done = true;
    if (order != kUnchanged) {
        if (!ReorderVoicesWithUndo(recorder, order))
            return false;
        for (const CDurationChunk* chunk : m_voices) {
            if (!fixSpans || !chunk)
                continue;
            // A marking of all voices (-1) follows every voice and stays as it is.
            for (CLongChunkData* data : MarkingsBeginningAt(*chunk)) {
                if (data->GetVoice() != -1 && data->GetVoice() != chunk->GetVoice())
                    done = data->SetVoiceWithUndo(recorder, chunk->GetVoice()) && done;
            }
        }
    }
    // A beam's voice is its first chord's: a chord that left that voice takes the whole beam along.
    const std::array<CDurationChunk*, kVoiceSlots> voices = m_voices;
    for (CDurationChunk* chunk : voices) {
        const CLongChunkData* beam = chunk && chunk->GetKind() == kStemKind ? chunk->GetBeam() : nullptr;
        if (!beam || beam->GetVoice() == chunk->GetVoice())
            continue;
        const int voice = chunk->GetVoice();
        std::vector<CScoreObject*> members;
        beam->CollectMembers(members);
        for (CScoreObject* member : members) {
            auto* chord = dynamic_cast<CDurationChunk*>(member);
            if (chord && chord->GetVoice() != voice)
                done = chord->SetVoiceWithUndo(recorder, voice) && done;
        }
    }
    return done;
}

bool CVerticalEventChunk::SetNotesVelocityWithUndo(COperationRecorder* recorder, std::int32_t velocity) {
    bool any = false;
    for (CDurationChunk* chunk : m_voices) {
        auto* chord = dynamic_cast<CStemChunk*>(chunk);
        if (!chord)
            continue;
        const std::vector<CNoteChunk*> notes = chord->GetNotes();
        for (CNoteChunk* note : notes) {
            if (!note->SetVelocityWithUndo(recorder, velocity))
                return false;
            any = true;
        }
    }
    return any;
}

int CVerticalEventChunk::DeleteSelectedWithUndo(COperationRecorder* recorder) {
    if (!GetMeasure())
        return kDeleteRefused;
    for (CDurationChunk* chunk : m_voices) {
        if (chunk && chunk->IsSelected() && !chunk->DeleteWithUndo(recorder))
            return kDeleteRefused;
    }
    if (CArpeggioChunk* arpeggio = GetArpeggio(); arpeggio && arpeggio->IsSelected() && !arpeggio->Delete(recorder))
        return kDeleteRefused;
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (m_voices[static_cast<std::size_t>(slot)])
            return slot;
    }
    return Delete(recorder) ? kEventDeleted : kDeleteRefused;
}

bool CVerticalEventChunk::DeleteEmptyVoices(COperationRecorder* recorder) {
    bool done = true;
    for (CDurationChunk* chunk : m_voices) {
        if (chunk && !chunk->HasContent())
            done = chunk->DeleteWithUndo(recorder) && done;
    }
    return done;
}

bool CVerticalEventChunk::CanMergeWith(const CVerticalEventChunk& other) const {
    if (CountVoices(false) + other.CountVoices(false) > kVoiceSlots)
        return false;
    for (const CDurationChunk* chunk : m_voices) {
        if (chunk && SharesBeamWith(*chunk, other))
            return false;
    }
    return true;
}

bool CVerticalEventChunk::SplitVoices(COperationRecorder* recorder) {
    CMeasure* measure = MeasureOfEvent(*this);
    if (!measure || !recorder)
        return false;
    const std::int64_t own = GetPosition();
    const CVerticalEventChunk* previous = GetPrevious(true, false);
    const CVerticalEventChunk* next = GetNext(true, false);
    const std::int64_t left = ((previous ? previous->GetPosition() : 0) + 2 * own) / 3;
    const std::int64_t right = ((next ? next->GetPosition() : CMeasureChunk::kMaxPosition) + 2 * own) / 3;
    std::array<int, kVoiceSlots> sorted{};
    const int count = SortVoicesByOrderKey(sorted);
    std::array<CDurationChunk*, kVoiceSlots> chunks{};
    for (int k = 0; k < count; ++k)
        chunks[static_cast<std::size_t>(k)] = m_voices[static_cast<std::size_t>(sorted[static_cast<std::size_t>(k)])];
    bool moved = false;
    for (int k = 0; k < count; ++k) {
        CDurationChunk* chunk = chunks[static_cast<std::size_t>(k)];
        if (!chunk->IsSelected())
            continue;
        const auto position = static_cast<std::int32_t>(left + (right - left) * k / count);
        auto* event = dynamic_cast<CVerticalEventChunk*>(InsertMeasureChunk(
            recorder, *measure, kVerticalEventKind, static_cast<TObjectId>(recorder->NewObjectId()), position));
        // The new column keeps the grace state, so a grace voice stays a grace voice.
        if (!event || (IsGrace() && !event->SetGraceWithUndo(recorder, true)) ||
            !chunk->ChangeVerticalEventWithUndo(recorder, *event))
            return false;
        // Setting the positions again fits the anchors of the markings the two events begin and end.
        if (!SetPositionWithUndo(recorder, GetPosition()) || !event->SetPositionWithUndo(recorder, position) ||
            !SetPositionWithUndo(recorder, GetPosition()))
            return false;
        moved = true;
    }
    // An event whose every voice left would be an orphan the next load drops: it goes now.
    if (moved && !HasVoices())
        return Delete(recorder);
    return moved;
}

bool CVerticalEventChunk::MoveSelectedVoicesTo(COperationRecorder* recorder, CVerticalEventChunk& target) {
    if (&target == this || !target.GetMeasure())
        return false;
    // Answers whether anything changed: a voice that shares a beam with the target, or that the target cannot
    // take, keeps its place but has its key raised all the same.
    bool changed = false;
    const std::array<CDurationChunk*, kVoiceSlots> voices = m_voices;
    for (CDurationChunk* chunk : voices) {
        if (!chunk || !chunk->IsSelected())
            continue;
        if (target.CountVoices(false) >= kVoiceSlots)
            break;
        chunk->Deselect();
        if (!RaiseOrderKey(recorder, *chunk))
            return changed;
        changed = true;
        if (!SharesBeamWith(*chunk, target))
            chunk->ChangeVerticalEventWithUndo(recorder, target);
    }
    return changed;
}

bool CVerticalEventChunk::SwapVoiceOrderKeys(COperationRecorder* recorder) {
    std::vector<CDurationChunk*> selected;
    for (CDurationChunk* chunk : m_voices) {
        if (chunk && chunk->IsSelected())
            selected.push_back(chunk);
    }
    if (selected.size() < 2)
        return false;
    CDurationChunk& a = *selected[0];
    CDurationChunk& b = *selected[1];
    const std::uint8_t keyA = a.GetOrderKey();
    const std::uint8_t keyB = b.GetOrderKey();
    bool done = false;
    if (keyA == keyB) {
        // Equal keys: the voice shifted less to the right goes first by taking the later key.
        CDurationChunk& raised = b.GetHorizontalShift() < a.GetHorizontalShift() ? b : a;
        done = RaiseOrderKey(recorder, raised);
    } else {
        done = a.SetParam1WithUndo(recorder, keyB) && b.SetParam1WithUndo(recorder, keyA);
    }
    ResolveCollisions();
    return done;
}

bool CVerticalEventChunk::MergeInto(COperationRecorder* recorder, CVerticalEventChunk& target) {
    if (&target == this || !target.GetMeasure())
        return false;
    const std::array<CDurationChunk*, kVoiceSlots> voices = m_voices;
    for (CDurationChunk* chunk : voices) {
        if (!chunk)
            continue;
        if (target.CountVoices(false) >= kVoiceSlots)
            return true;
        for (CDurationChunk* other : target.m_voices) {
            if (!other || other->GetOrderKey() != chunk->GetOrderKey())
                continue;
            // The downward voice keeps its key; the other one moves past it.
            CDurationChunk& raised = (other->IsStemDown() || !chunk->IsStemDown()) ? *chunk : *other;
            if (!RaiseOrderKey(recorder, raised))
                return false;
            break;
        }
        if (!SharesBeamWith(*chunk, target) && !chunk->ChangeVerticalEventWithUndo(recorder, target))
            return false;
    }
    return true;
}

}  // namespace corv
