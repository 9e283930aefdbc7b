// The staff-wide passes: each walks the staff's measures in slot order, or its spanning markings in list order,
// and applies one measure, symbol or marking operation to each. The passes that may delete or add what they walk
// walk a copy of the list.

#include <algorithm>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {

namespace {

// Indices for CMeasure::SetParam, used by the SetSpaceAbove, SetSpaceBelow and SetStaffSpace
// passes. MakeOssia reads the same three slots, in this order, from a model measure to give a new
// ossia staff its geometry, so the numbers must stay in step with it.
constexpr int kSpaceAboveParam = 0;
constexpr int kSpaceBelowParam = 1;
constexpr int kStaffSpaceParam = 2;

// Beams join eighths and shorter values.
constexpr int kFirstBeamedCode = CDurationChunk::kEighth;

// The selected voice chunks of the staff, in staff order: measure by measure, event by event, voice slot by voice
// slot.
std::vector<CDurationChunk*> SelectedVoiceChunksOf(const CStaff& staff) {
    // The result is a snapshot of pointers taken before the caller changes anything, so chunks
    // that a later edit adds or deselects do not disturb the caller's walk. An absent measure
    // counts as one with no chunks.
    std::vector<CDurationChunk*> chunks;
    for (const CMeasure* measure : staff.GetMeasures())
        for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>()) {
            // Null for a chunk that is no vertical event; the slot loop tests it first and so does
            // not run at all for such chunks.
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (CDurationChunk* voice = event->GetVoiceChunk(slot); voice && voice->IsSelected())
                    chunks.push_back(voice);
        }
    return chunks;
}

// Of those the stems, "stem" and "tstm".
std::vector<CDurationChunk*> SelectedStemsOf(const CStaff& staff) {
    std::vector<CDurationChunk*> stems = SelectedVoiceChunksOf(staff);
    // The test goes by kind code, so selected rests and other voice chunks drop out while the
    // stems keep their staff order.
    std::erase_if(stems, [](const CDurationChunk* chunk) {
        return chunk->GetKind() != kStemKind && chunk->GetKind() != kTabulatureStemKind;
    });
    return stems;
}

// Every marking of the family that passes the filter takes the setter, in list order; false when one refused.
template <typename TData, typename TFilter, typename TSetter>
bool ApplyToFamily(const std::vector<CLongChunkData*>& markings, TKindCode family, TFilter filter, TSetter setter) {
    // Stays true when no marking matches: having nothing to set counts as success.
    bool done = true;
    // The copy keeps the walk valid should a setter change the staff's own list.
    for (CLongChunkData* data : std::vector<CLongChunkData*>(markings)) {
        // Class and kind are both tested because one class can serve several families:
        // CDynamicsChunkData holds hairpins as well as crescendo words. The setter stands left of
        // the && so that it still runs after an earlier marking refused.
        auto* marking = dynamic_cast<TData*>(data);
        if (marking && data->GetKind() == family && filter(*marking))
            done = setter(*marking) && done;
    }
    return done;
}

// The measure pass on every measure present, in slot order; answers whether every measure did its part.
template <typename TPass>
bool EveryMeasure(const std::vector<CMeasure*>& measures, TPass pass) {
    // A staff without measures answers true. The pass stands left of the &&, so one refusal lowers
    // the answer but the later bars still get their turn; with the operands swapped the first
    // false would skip them.
    bool done = true;
    for (CMeasure* measure : measures)
        if (measure)
            done = pass(*measure) && done;
    return done;
}

// The same for the passes that answer whether they changed something: whether any measure did.
template <typename TPass>
bool AnyMeasure(const std::vector<CMeasure*>& measures, TPass pass) {
    // Here false means that nothing changed, not that something failed. The pass stands left of
    // the ||; with the operands swapped, the first bar that changed would keep all later ones from
    // being visited.
    bool changed = false;
    for (CMeasure* measure : measures)
        if (measure)
            changed = pass(*measure) || changed;
    return changed;
}

// Chords or events that changed may change which voice reads as the upper one, from the first bar on; a pass
// that changed nothing leaves the voices as they are. Answers `changed`.
bool ReorderVoicesIfChanged(CStaff& staff, COperationRecorder* recorder, bool changed) {
    // Called once, after the whole staff has been edited. With no measure in slot 0 the reordering
    // is left out, and the answer is still `changed`.
    if (changed && staff.GetMeasure(0))
        staff.GetMeasure(0)->ReorderVoicesEx(recorder, false, false);
    return changed;
}

// Hairpins and crescendo words carry their direction as their subtype; only directions 1 and 2 are applied.
bool IsDirection(int direction) {
    // For any other value the callers answer true without touching a marking: direction 0, say, is
    // a successful pass that sets nothing.
    return direction == 1 || direction == 2;
}

}  // namespace

// Setting the flag links nothing by itself, so the clefs are relinked at once. RemoveUselessClefs
// relies on this to restore the chain after its deletions.
void CStaff::EnableClefChaining() {
    m_clefChaining = true;
    RelinkClefs();
}

// There must be no early return between the two chaining calls, or the staff would be left
// unchained; a bar that fails therefore only lowers the answer. Chaining is on afterwards,
// whatever it was before the call.
bool CStaff::RemoveUselessClefs(COperationRecorder* recorder) {
    // The chain is linked once at the end rather than after every deletion.
    DisableClefChaining();
    bool done = true;
    {
        // Bar by bar: each reads the clef in force from the bars before, as they are once their useless clefs
        // went; the memo answers each bar from the one before it.
        const CClefCarryPass carry(m_manager);
        for (CMeasure* measure : m_measures) {
            if (measure)
                done = measure->RemoveUselessClefs(recorder) && done;
        }
    }
    // The carry pass has ended with its block, so its memo is no longer in force while the clefs
    // are relinked.
    EnableClefChaining();
    return done;
}

void CStaff::RecalcPitches() {
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->RecalcPitches();
}

// The first track name in slot and chunk order wins; any later one is ignored, by
// UpdateTrackNameEvent too. Null when the staff has none.
CMetaEvChunk* CStaff::FindTrackNameEvent() const {
    for (const CMeasure* measure : m_measures)
        for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>())
            if (auto* event = dynamic_cast<CMetaEvChunk*>(chunk); event && event->IsTrackName())
                return event;
    return nullptr;
}

// Brings the track name event in line with the staff: an ossia staff loses it, an existing one
// gets the current name, and a missing one is made in the first bar. A null recorder selects the
// unrecorded way of doing each of these. The answer is the event now in place, or null when there
// is none.
CMetaEvChunk* CStaff::UpdateTrackNameEvent(COperationRecorder* recorder) {
    CMetaEvChunk* event = FindTrackNameEvent();
    if (IsOssia()) {
        // An ossia staff plays no track of its own.
        if (event && recorder)
            event->Delete(recorder);
        else if (event && event->GetMeasure())
            event->GetMeasure()->RemoveChunk(*event, true, nullptr);
        return nullptr;
    }
    const std::string name = GetName();
    // The text is written only when it differs, so calling this again with an unchanged name
    // records no further undo step.
    if (event) {
        if (event->GetText() != name) {
            if (recorder)
                event->SetTextWithUndo(recorder, name);
            else
                event->SetText(name);
        }
        return event;
    }
    // The event can only be made in slot 0; when that measure is absent nothing is made, even if
    // later bars exist.
    CMeasure* first = GetMeasure(0);
    if (!first)
        return nullptr;
    // The recorded way describes the event by its values and leaves the making to InsertMidiChunk,
    // with an id drawn from the recorder. The cast answers null if no meta event comes back.
    if (recorder) {
        CMidiChunkValues values;
        values.kind = kMetaEventKind;
        values.subtype = CMidiChunk::kTrackNameMetaType;
        // The name goes in character by character, without a terminating zero.
        values.data.assign(name.begin(), name.end());
        return dynamic_cast<CMetaEvChunk*>(
            InsertMidiChunk(recorder, *first, static_cast<TObjectId>(recorder->NewObjectId()), values));
    }
    // The unrecorded way takes its id from the manager, so a staff without one, or without an id
    // counter, gets no event.
    if (!GetIdCounter() || !m_manager)
        return nullptr;
    auto* made = new CMetaEvChunk(m_manager->NewId());
    // The new event's own values are read first and written back with only the subtype changed,
    // which keeps its other defaults.
    CMidiChunkValues values = made->GetValues();
    values.subtype = CMidiChunk::kTrackNameMetaType;
    made->SetValues(values);
    // Must follow SetValues: the values written back there were read before the name was set.
    made->SetText(name);
    first->AddChunk(*made);
    return made;
}

void CStaff::RecreateSpanningPieces() {
    // Without an id counter the pass stops here, before any marking is asked to rebuild its
    // pieces.
    std::int32_t* counter = GetIdCounter();
    if (!counter)
        return;
    // A marking that moves to another staff leaves this list.
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanning))
        data->RecreatePieces(*counter);
}

// Walks the list itself rather than a copy, so Unhighlight must not add or remove markings of this
// staff.
void CStaff::UnhighlightSpanningMarkings() {
    for (CLongChunkData* data : m_spanning)
        data->Unhighlight();
}

bool CStaff::RemoveInvalidSpanningMarkingsWithUndo(COperationRecorder* recorder) {
    // Markings that are not CAnchoredSpanData are passed over unjudged. A deletion that fails
    // lowers the answer without stopping the walk, and a staff with nothing invalid answers true.
    bool done = true;
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanning)) {
        auto* marking = dynamic_cast<CAnchoredSpanData*>(data);
        if (marking && !marking->IsValid())
            done = marking->DeleteWithUndo(recorder) && done;
    }
    return done;
}

bool CStaff::ApplyDynamicsProperties(COperationRecorder* recorder, int begin, int end, int direction) {
    return !IsDirection(direction) ||
           ApplyToFamily<CDynamicsChunkData>(
               m_spanning, kHairpinDataKind, [&](const CDynamicsChunkData& d) { return d.GetSubtype() == direction; },
               [&](CDynamicsChunkData& d) { return d.SetBeginEndVelocityWithUndo(recorder, begin, end); });
}

// Same class and setter as for hairpins; only the kind code keeps the two families apart, so
// changing one leaves the other alone.
bool CStaff::ApplyCrescendoProperties(COperationRecorder* recorder, int begin, int end, int direction) {
    return !IsDirection(direction) ||
           ApplyToFamily<CDynamicsChunkData>(
               m_spanning, kCrescendoDataKind, [&](const CDynamicsChunkData& d) { return d.GetSubtype() == direction; },
               [&](CDynamicsChunkData& d) { return d.SetBeginEndVelocityWithUndo(recorder, begin, end); });
}

bool CStaff::ApplySlurProperties(COperationRecorder* recorder, int percent, bool on) {
    return ApplyToFamily<CSlurChunkData>(
        m_spanning, kSlurDataKind, [](const CSlurChunkData&) { return true; },
        [&](CSlurChunkData& d) { return d.SetExtendDurationWithUndo(recorder, percent, on); });
}

bool CStaff::ApplyTrillProperties(COperationRecorder* recorder, int value) {
    return ApplyToFamily<CTrillChunkData>(
        m_spanning, kTrillDataKind, [](const CTrillChunkData&) { return true; },
        [&](CTrillChunkData& d) { return d.SetValueWithUndo(recorder, value); });
}

// The type is compared with the subtype as it stands, with no range check: a type that no marking
// carries changes nothing and answers true.
bool CStaff::ApplyAccelerandoProperties(COperationRecorder* recorder, int begin, int end, int type) {
    return ApplyToFamily<CAccelerandoChunkData>(
        m_spanning, kAccelerandoDataKind, [&](const CAccelerandoChunkData& d) { return d.GetSubtype() == type; },
        [&](CAccelerandoChunkData& d) { return d.SetBeginEndValuesWithUndo(recorder, begin, end); });
}

// Only tuplets with exactly these counts match: 3 and 2 finds a 3:2 tuplet but not a 6:4 one.
// Since the same counts are then written back, the label is the part that can change.
bool CStaff::ApplyTupletProperties(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                                   const std::string& label) {
    return ApplyToFamily<CTupletChunkData>(
        m_spanning, kTupletDataKind,
        [&](const CTupletChunkData& d) { return d.GetActualCount() == actual && d.GetNormalCount() == normal; },
        [&](CTupletChunkData& d) { return d.SetDataWithUndo(recorder, actual, normal, label); });
}

// Gathers the selected stems of one voice, all grace or all not, that are short enough for a beam,
// and joins them in staff order, across barlines too. Null when fewer than two qualify or no beam
// could be made.
CLongChunkData* CStaff::BeamSelectedWithUndo(COperationRecorder* recorder, int voice, bool grace) {
    std::vector<CDurationChunk*> stems;
    for (CDurationChunk* stem : SelectedStemsOf(*this))
        if (stem->GetDurationCode() >= kFirstBeamedCode && stem->GetVoice() == voice && stem->IsGrace() == grace)
            stems.push_back(stem);
    // A beam needs two stems; with fewer nothing is made.
    if (stems.size() < 2)
        return nullptr;
    // Made only after the count is known, so a selection that is too small leaves no empty beam
    // and no undo step behind.
    CBeamChunkData* beam = CBeamChunkData::CreateBeamData(*this, recorder);
    if (!beam)
        return nullptr;
    // Each stem leaves its old beam before it joins the new one, so that it is not listed in two
    // beams at once.
    for (CDurationChunk* stem : stems) {
        if (auto* old = dynamic_cast<CAnchoredSpanData*>(stem->GetBeam()); old && old != beam)
            old->Deassociate(recorder, *stem);
        beam->Associate(recorder, *stem);
    }
    // Comes after the loop so that the slope is worked out with all the stems in the beam.
    beam->ComputeSlope(recorder);
    return beam;
}

// The answer does not tell success but whether all the selected stems shared one beam. Stems in
// beams A and A answer true; A and B answer false, although both were taken out; so do an empty
// selection and one whose first stem has no beam.
bool CStaff::UnbeamSelectedWithUndo(COperationRecorder* recorder) {
    const std::vector<CDurationChunk*> stems = SelectedStemsOf(*this);
    // Read before the loop starts taking stems out of their beams. It is only compared afterwards
    // and never dereferenced, so it does not matter whether that beam outlives the loop.
    const CLongChunkData* first = stems.empty() ? nullptr : stems.front()->GetBeam();
    bool oneBeam = first != nullptr;
    for (CDurationChunk* stem : stems) {
        auto* beam = dynamic_cast<CAnchoredSpanData*>(stem->GetBeam());
        oneBeam = oneBeam && beam == first;
        if (beam)
            beam->Deassociate(recorder, *stem);
    }
    return oneBeam;
}

// Taking selected stems out of a beam, as the two functions above do, may leave a single one
// behind. Here that last stem is taken out as well, through the same Deassociate.
bool CStaff::DropSingleStemBeamsWithUndo(COperationRecorder* recorder) {
    bool done = true;
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanning)) {
        auto* beam = dynamic_cast<CBeamChunkData*>(data);
        if (beam && beam->GetStems().size() == 1)
            done = beam->Deassociate(recorder, *beam->GetStems().front()) && done;
    }
    return done;
}

bool CStaff::SplitSelectedChordsWithUndo(COperationRecorder* recorder) {
    bool done = true;
    // The stems are collected before the first split, so chunks that a split adds are not split
    // again. A selected stem that is no CStemChunk is passed over.
    for (CDurationChunk* stem : SelectedStemsOf(*this))
        if (auto* chord = dynamic_cast<CStemChunk*>(stem))
            done = chord->SplitWithUndo(recorder) && done;
    return done;
}

// Works on every selected voice chunk, with no filter by kind, unlike the passes that start from
// SelectedStemsOf.
bool CStaff::ClearPermanentVoiceOfSelectionWithUndo(COperationRecorder* recorder) {
    bool done = true;
    for (CDurationChunk* chunk : SelectedVoiceChunksOf(*this))
        done = chunk->ClearPermanentVoiceWithUndo(recorder) && done;
    return done;
}

// Tabulature stems are selected along with the others but not flipped. True means that at least
// one stem turned, in which case the voices are put in order once at the end.
bool CStaff::FlipSelectedStemsWithUndo(COperationRecorder* recorder) {
    bool flipped = false;
    for (CDurationChunk* stem : SelectedStemsOf(*this))
        if (auto* chord = stem->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(stem) : nullptr)
            flipped = chord->FlipStemWithUndo(recorder, false) || flipped;
    return ReorderVoicesIfChanged(*this, recorder, flipped);
}

bool CStaff::SplitSelectedEventsWithUndo(COperationRecorder* recorder) {
    // All bars are split before any voice is reordered, since the reordering starts from slot 0
    // and has to see the finished events.
    const bool split =
        AnyMeasure(m_measures, [&](CMeasure& measure) { return measure.SplitSelectedEventsWithUndo(recorder); });
    return ReorderVoicesIfChanged(*this, recorder, split);
}

bool CStaff::MergeSelectedEventsWithUndo(COperationRecorder* recorder) {
    const bool merged =
        AnyMeasure(m_measures, [&](CMeasure& measure) { return measure.MergeSelectedEventsWithUndo(recorder); });
    return ReorderVoicesIfChanged(*this, recorder, merged);
}

// Does not go through ReorderVoicesIfChanged: the order is left as the measures set it.
bool CStaff::SwapVoiceOrderOfSelectionWithUndo(COperationRecorder* recorder) {
    return AnyMeasure(m_measures,
                      [&](CMeasure& measure) { return measure.SwapVoiceOrderOfSelectionWithUndo(recorder); });
}

bool CStaff::ToggleHalfBeamsOfSelectionWithUndo(COperationRecorder* recorder) {
    return EveryMeasure(m_measures,
                        [&](CMeasure& measure) { return measure.ToggleHalfBeamsOfSelectionWithUndo(recorder); });
}

bool CStaff::ClearArticulationsOfSelectionWithUndo(COperationRecorder* recorder) {
    return EveryMeasure(m_measures,
                        [&](CMeasure& measure) { return measure.ClearArticulationsOfSelectionWithUndo(recorder); });
}

bool CStaff::ChangeArticulationOfSelectionWithUndo(COperationRecorder* recorder, int kind, bool above) {
    return EveryMeasure(m_measures, [&](CMeasure& measure) {
        return measure.ChangeArticulationOfSelectionWithUndo(recorder, kind, above);
    });
}

bool CStaff::ShiftSelectedWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves) {
    return AnyMeasure(m_measures,
                      [&](CMeasure& measure) { return measure.ShiftSelectedWithUndo(recorder, steps, staves); });
}

void CStaff::ResolveCollisions() {
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ResolveCollisions();
}

// A null `first` means slot 0 and a null `last` the last slot, both ends included: in a staff of
// four bars, null and the bar in slot 2 cover slots 0 to 2.
bool CStaff::DeleteVoiceWithUndo(COperationRecorder* recorder, const CMeasure* first, const CMeasure* last, int voice) {
    const int from = first ? IndexOfMeasure(first) : 0;
    const int to = last ? IndexOfMeasure(last) : GetMeasureCount() - 1;
    // A measure that is not in this staff stops the pass before anything is deleted. A staff
    // without measures ends here too, as its last slot works out as -1.
    if (from < 0 || to < 0)
        return false;
    bool done = true;
    // Deleting a voice can take an emptied event along, never a measure: the slots stay where they are.
    for (int slot = from; slot <= to; ++slot)
        if (CMeasure* measure = GetMeasure(slot))
            done = measure->DeleteVoiceWithUndo(recorder, voice) && done;
    return done;
}

// Works inwards from both ends, up to and including the first bar that holds an event. With event
// counts 0, 0, 3, 5, 0 the leading pass visits slots 0, 1 and 2, the trailing pass slots 4 and 3.
// If no bar has an event, both passes visit every bar.
bool CStaff::RelocateEdgeAnchorsWithUndo(COperationRecorder* recorder, std::vector<CScoreObject*>* deleted) {
    bool done = true;
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        // Comes before the count is tested, so the bar that ends the walk is treated as well;
        // anchors may stand ahead of its first event.
        done = measure->RelocateLeadingAnchorsWithUndo(recorder, deleted) && done;
        if (measure->CountVerticalEvents() > 0)
            break;
    }
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it) {
        if (!*it)
            continue;
        done = (*it)->RelocateTrailingAnchorsWithUndo(recorder, deleted) && done;
        if ((*it)->CountVerticalEvents() > 0)
            break;
    }
    return done;
}

// A staff without measures answers the largest 32-bit value, so a caller must be ready for it
// before using the result as a position.
std::int32_t CStaff::GetMinStaffPositionOfKind(TKindCode kind, bool selectedOnly) const {
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    for (const CMeasure* measure : m_measures)
        if (measure)
            lowest = std::min(lowest, measure->GetMinStaffPositionOfKind(kind, selectedOnly));
    return lowest;
}

bool CStaff::SetStaffPositionOfKindWithUndo(COperationRecorder* recorder, TKindCode kind, std::int32_t position,
                                            bool selectedOnly) {
    // The measure takes `selectedOnly` before `position`, the reverse of this method. A bool and
    // an integer convert into each other silently, so a mix-up would still compile.
    return EveryMeasure(m_measures, [&](CMeasure& measure) {
        return measure.SetStaffPositionOfKindWithUndo(recorder, kind, selectedOnly, position);
    });
}

namespace {

// The staff's selected symbols written at a staff position of their own (texts, dynamics, chord symbols ...), in
// staff order.
std::vector<CMeasureSimplePosChunk*> SelectedPositionedSymbols(const std::vector<CMeasure*>& measures) {
    std::vector<CMeasureSimplePosChunk*> symbols;
    for (const CMeasure* measure : measures) {
        if (measure == nullptr)
            continue;
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (auto* symbol = dynamic_cast<CMeasureSimplePosChunk*>(chunk); symbol && symbol->IsSelected())
                symbols.push_back(symbol);
    }
    return symbols;
}

// Every symbol takes the smallest staff position among them; those already there are left alone.
void AlignToSmallest(COperationRecorder* recorder, std::span<CMeasureSimplePosChunk* const> symbols) {
    // Positions 4, -2 and 7 give -2: the first and third are rewritten, the second records no undo
    // step. An empty list keeps the start value, but then there is no symbol to write it to.
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    for (const CMeasureSimplePosChunk* symbol : symbols)
        lowest = std::min(lowest, symbol->GetStaffPosition());
    for (CMeasureSimplePosChunk* symbol : symbols)
        if (symbol->GetStaffPosition() != lowest)
            symbol->SetStaffPositionWithUndo(recorder, lowest);
}

}  // namespace

// Answers whether anything was selected, not whether anything moved: symbols already level still
// give true.
bool CStaff::AlignSelectedColumnWithUndo(COperationRecorder* recorder) {
    const std::vector<CMeasureSimplePosChunk*> symbols = SelectedPositionedSymbols(m_measures);
    AlignToSmallest(recorder, symbols);
    return !symbols.empty();
}

// Like AlignSelectedColumnWithUndo but separately for each kind. With one kind at 5 and 3 and
// another at -4 and -6, the first goes to 3 and the second to -6, where the single column would
// put all four at -6.
bool CStaff::AlignSelectedColumnsWithUndo(COperationRecorder* recorder) {
    // The map is sorted by kind code, so the groups are aligned, and their undo steps recorded, in
    // that order and not in staff order.
    std::map<TKindCode, std::vector<CMeasureSimplePosChunk*>> byKind;
    for (CMeasureSimplePosChunk* symbol : SelectedPositionedSymbols(m_measures))
        byKind[symbol->GetKind()].push_back(symbol);
    for (const auto& [kind, symbols] : byKind)
        AlignToSmallest(recorder, symbols);
    return !byKind.empty();
}

bool CStaff::CompressVelocitiesWithUndo(COperationRecorder* recorder, double factor) {
    return AnyMeasure(m_measures,
                      [&](CMeasure& measure) { return measure.CompressVelocitiesWithUndo(recorder, factor); });
}

bool CStaff::ResetVelocitiesWithUndo(COperationRecorder* recorder, std::int32_t velocity) {
    return AnyMeasure(m_measures,
                      [&](CMeasure& measure) { return measure.ResetVelocitiesWithUndo(recorder, velocity); });
}

// The measure answers with a count of deleted marks, which is turned into the yes or no that
// AnyMeasure gathers.
bool CStaff::DeleteHiddenTempoMarksWithUndo(COperationRecorder* recorder) {
    return AnyMeasure(m_measures,
                      [&](CMeasure& measure) { return measure.DeleteHiddenTempoMarksWithUndo(recorder) > 0; });
}

bool CStaff::CompressTempiWithUndo(COperationRecorder* recorder, double factor) {
    return AnyMeasure(m_measures, [&](CMeasure& measure) { return measure.CompressTempiWithUndo(recorder, factor); });
}

bool CStaff::SetDynamicsVolumeWithUndo(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind) {
    return EveryMeasure(m_measures,
                        [&](CMeasure& measure) { return measure.SetDynamicsVolumeWithUndo(recorder, volume, kind); });
}

bool CStaff::SetTempoWordTempoWithUndo(COperationRecorder* recorder, std::int32_t tempo, std::int32_t word) {
    return EveryMeasure(m_measures,
                        [&](CMeasure& measure) { return measure.SetTempoWordTempoWithUndo(recorder, tempo, word); });
}

bool CStaff::SetArpeggioPropertyWithUndo(COperationRecorder* recorder, std::uint8_t value) {
    return EveryMeasure(m_measures,
                        [&](CMeasure& measure) { return measure.SetArpeggioPropertyWithUndo(recorder, value); });
}

bool CStaff::SetDurationParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value, bool onStems,
                                      bool onRests) {
    return EveryMeasure(m_measures, [&](CMeasure& measure) {
        return measure.SetDurationParamWithUndo(recorder, index, value, onStems, onRests);
    });
}

// The staff does not look at `model`; it reaches each measure as it was given, null included.
bool CStaff::SetHeadKindWithUndo(COperationRecorder* recorder, const CNoteChunk* model, std::int32_t kind) {
    return EveryMeasure(m_measures,
                        [&](CMeasure& measure) { return measure.SetHeadKindWithUndo(recorder, model, kind); });
}

bool CStaff::SetHeadKindOfSelectionWithUndo(COperationRecorder* recorder, std::int32_t kind) {
    return EveryMeasure(m_measures,
                        [&](CMeasure& measure) { return measure.SetHeadKindOfSelectionWithUndo(recorder, kind); });
}

// Takes no recorder. Trills and tupletsare told apart by kind code before the cast, and markings
// of other kinds are left as they are.
void CStaff::FinishSpanningRecognition() {
    // Fitting a tuplet moves its anchors, never a marking to another staff; the copy guards the walk anyway.
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanning)) {
        if (auto* trill = data->GetKind() == kTrillDataKind ? dynamic_cast<CTrillChunkData*>(data) : nullptr)
            trill->SnapToEvent();
        else if (auto* tuplet = data->GetKind() == kTupletDataKind ? dynamic_cast<CTupletChunkData*>(data) : nullptr)
            tuplet->FitToBeams();
    }
}

// Bars already hidden are skipped and record no undo step; a staff with nothing left to hide
// answers true.
bool CStaff::HideAllMeasuresWithUndo(COperationRecorder* recorder) {
    bool done = true;
    for (CMeasure* measure : m_measures)
        if (measure && measure->IsShown())
            done = measure->SetShownWithUndo(recorder, false) && done;
    return done;
}

// Writes straight into the measures with no recorder, as do the next two setters. Only the bars
// present now take the value; the staff keeps no copy for bars added later.
void CStaff::SetSpaceAbove(std::int32_t value) {
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetParam(kSpaceAboveParam, value);
}

void CStaff::SetSpaceBelow(std::int32_t value) {
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetParam(kSpaceBelowParam, value);
}

void CStaff::SetStaffSpace(std::int32_t value) {
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetParam(kStaffSpaceParam, value);
}

// An absent measure still adds an empty entry, so that entry i belongs to slot i and the list is
// as long as the staff has slots.
std::vector<TMeasurePitchGroups> CStaff::CollectPitchGroups() const {
    std::vector<TMeasurePitchGroups> lists;
    for (const CMeasure* measure : m_measures)
        lists.push_back(measure ? measure->CollectPitchGroups() : TMeasurePitchGroups{});
    return lists;
}

}  // namespace corv
