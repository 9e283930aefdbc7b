// CScore's passes over every part in order (those of the editor's whole-score commands recorded as one undo
// step), its page and tempo queries, and its copy.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreEdits.h"
#include "model/UndoRecording.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// Null entries and parts whose object is no CPart are passed over, so `pass` always gets a valid
// part. The walk runs over the live list, so a pass must not add or remove parts of the score.
template <typename TPass>
void ForEachPart(const std::vector<std::unique_ptr<IScorePart>>& parts, TPass pass) {
    for (const auto& each : parts) {
        if (auto* part = each ? dynamic_cast<CPart*>(&each->GetPartObject()) : nullptr)
            pass(*part);
    }
}

// A part without a system manager counts as one with no systems. The pointers are dereferenced
// unchecked, so a manager's list must hold no null system.
template <typename TPass>
void ForEachSystem(const std::vector<std::unique_ptr<IScorePart>>& parts, TPass pass) {
    ForEachPart(parts, [&](CPart& part) {
        for (CSystem* system :
             part.GetSystemManager() ? part.GetSystemManager()->GetSystems() : std::vector<CSystem*>{})
            pass(*system);
    });
}

// Runs the pass on every part, inside one undo step named `undoName` when the recorder keeps a history (0: in
// the caller's transaction). Answers whether any part changed something; false when the step was taken back.
template <typename TPass>
bool ChangeEveryPart(const std::vector<std::unique_ptr<IScorePart>>& parts, COperationRecorder* recorder,
                     std::int32_t undoName, TPass pass) {
    // With a name of 0, or a recorder that keeps no history, neither Begin nor End is called here,
    // and the passes record into whatever the caller has open.
    const bool group = undoName != 0 && KeepsHistory(recorder);
    if (group)
        recorder->Begin(undoName);
    bool changed = false;
    // The pass stands left of the ||, so it still runs on the remaining parts once one has
    // changed. The other way round, the walk would do nothing after the first change.
    ForEachPart(parts, [&](CPart& part) { changed = pass(part) || changed; });
    // End comes before `changed` is looked at, so a step that was begun is closed even when no
    // part changed. If End answers false, the result is false although the passes reported
    // changes.
    return (!group || recorder->End()) && changed;
}

}  // namespace

std::int32_t CScore::GetDefaultQuarterTempo() const {
    // The tempo is kept per beat unit and converted to quarters here: a beat of one and a half
    // quarters at 80 a minute gives 80 * 1.5 = 120 quarters a minute.
    std::int64_t beat = CTempoMarkChunk::BeatUnitLength(m_defaultTempo.beatUnit, m_defaultTempo.dotted ? 1 : 0);
    // A unit without a positive length counts as a quarter, so the stored number goes through
    // unscaled.
    if (beat <= 0)
        beat = CTempoMarkChunk::kQuarterLength;
    // The product is taken in 64 bits, before the division, so it can't overflow and loses only
    // the final fraction: a beat of half a quarter at 61 gives 30. The clamp below lifts a result
    // of 0 or less to 1 and caps one too large for 32 bits.
    const std::int64_t tempo = std::int64_t{m_defaultTempo.beatsPerMinute} * beat / CTempoMarkChunk::kQuarterLength;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(tempo, 1, std::numeric_limits<std::int32_t>::max()));
}

int CScore::GetPageIndex(const CScorePage* page) const {
    const auto found = std::find(m_pageList.begin(), m_pageList.end(), page);
    // A null page answers -1 even if the list should hold a null entry. Found pages are counted
    // from 0.
    return page && found != m_pageList.end() ? static_cast<int>(found - m_pageList.begin()) : -1;
}

// Each manager numbers its own measures. No count is carried from one part into the next.
void CScore::RenumberMeasures() {
    ForEachPart(m_parts, [](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            manager->RenumberMeasures();
    });
}

void CScore::RelinkSignatures() {
    ForEachPart(m_parts, [](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            manager->RelinkSignatures();
    });
}

void CScore::SyncLockToTimeSignature() {
    ForEachPart(m_parts, [](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            manager->SyncLockToTimeSignature();
    });
}

void CScore::RefreshSystems() {
    ForEachPart(m_parts, [](CPart& part) { part.RefreshSystems(); });
}

bool CScore::RelayoutPartPages(COperationRecorder* recorder) {
    // Starts true and turns false as soon as one part refuses, but the later parts are still laid
    // out. A score without parts answers true.
    bool done = true;
    ForEachPart(m_parts, [&](CPart& part) { done = part.RelayoutPages(recorder) && done; });
    return done;
}

void CScore::MeasureTextExtents(CDeviceContext& device) {
    ForEachPart(m_parts, [&](CPart& part) { part.MeasureTextExtents(device); });
}

// The texts are measured first, so that both paginations work with the extents taken from this
// device. The second one starts from the layout the first has left.
void CScore::PrepareLayout(CDeviceContext& device) {
    MeasureTextExtents(device);
    Repaginate();
    Repaginate();
}

// True when at least one system reports a change. No undo step is opened here, so the edits of
// several systems form one step only if the caller has one open.
bool CScore::RebeamSelectedMeasures(COperationRecorder* recorder) {
    bool any = false;
    ForEachSystem(m_parts, [&](CSystem& system) { any = system.AutoBeamSelectedWithUndo(recorder) || any; });
    return any;
}

void CScore::ResolveRestCollisions() {
    ForEachPart(m_parts, [](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            for (CStaff* staff : manager->GetStaves())
                if (staff)
                    staff->ResolveCollisions();
    });
}

// Every part is tried even after one has refused, and one refusal makes the answer false. Parts
// without a system manager don't affect it.
bool CScore::SetStyleOfSelectedTexts(COperationRecorder* recorder, int style) {
    bool done = true;
    ForEachPart(m_parts, [&](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            done = manager->ApplyTextStyleChange(recorder, CSystemManager::TTextStyleChange::kStyleChosenForSelection,
                                                 style) &&
                   done;
    });
    return done;
}

// Which systems are respaced is decided inside the manager's RespaceWhereNeeded; no selection is
// passed from here. The answer is true when any part reports a change.
bool CScore::RespaceSelectedSystems(COperationRecorder* recorder) {
    bool any = false;
    ForEachPart(m_parts, [&](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            any = manager->RespaceWhereNeeded(recorder) || any;
    });
    return any;
}

// Answers how many texts of the style were measured again, whether or not their size came out
// different.
int CScore::RefreshTextsOfStyle(int style, CDeviceContext& device) {
    int refreshed = 0;
    ForEachSystem(m_parts, [&](CSystem& system) {
        for (int slot = 0; slot < system.GetMeasureCount(); ++slot) {
            const CMeasure* measure = system.GetMeasure(slot);
            // A slot without a measure yields an empty span, so the inner loop simply does nothing
            // for it.
            for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>{})
                if (auto* text = dynamic_cast<CTextChunk*>(chunk); text && text->GetTextData().StyleIndex() == style) {
                    // The extents are taken from the score's own style table, so a changed style
                    // must be stored in m_textStyles before this is called.
                    text->Measure(device, m_textStyles.Styles());
                    ++refreshed;
                }
        }
    });
    return refreshed;
}

void CScore::RecalcEventTimes() {
    ForEachPart(m_parts, [](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            manager->RecalcEventTimes();
    });
}

void CScore::UnhighlightAll() {
    ForEachPart(m_parts, [](CPart& part) { part.UnhighlightAll(); });
}

// Goes through the part interface instead of ForEachPart, so parts whose object is no CPart are
// collected too. The same list is handed from part to part and isn't cleared here.
void CScore::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (const auto& part : m_parts) {
        if (part)
            part->GetPartObject().CollectLeafObjects(list);
    }
}

bool CScore::NormalizeVelocityControllers(COperationRecorder* recorder, double factor) {
    // Written as a negated range so that NaN is refused as well, since every comparison with it is
    // false. 0.8 passes, while 0 and 1 are turned away before any undo step is opened.
    if (!(factor > 0 && factor < 1))
        return false;
    return ChangeEveryPart(m_parts, recorder, kUndoChangeVelocity,
                           [&](CPart& part) { return part.NormalizeVelocityControllers(recorder, factor); });
}

bool CScore::ResetVelocityControllers(COperationRecorder* recorder) {
    return ChangeEveryPart(m_parts, recorder, kUndoChangeVelocity,
                           [&](CPart& part) { return part.ResetVelocityControllers(recorder); });
}

bool CScore::ResetTempoControllers(COperationRecorder* recorder) {
    return ChangeEveryPart(m_parts, recorder, kUndoEditTempo,
                           [&](CPart& part) { return part.ResetTempoControllers(recorder); });
}

bool CScore::NormalizeTempoControllers(COperationRecorder* recorder, double factor) {
    if (!(factor > 0 && factor < 1))
        return false;
    return ChangeEveryPart(m_parts, recorder, kUndoEditTempo,
                           [&](CPart& part) { return part.NormalizeTempoControllers(recorder, factor); });
}

bool CScore::RemoveUselessClefs(COperationRecorder* recorder) {
    return ChangeEveryPart(m_parts, recorder, kUndoRemoveUselessClefs,
                           [&](CPart& part) { return part.RemoveUselessClefs(recorder); });
}

// The name 0 keeps this from opening a step, so the clean-up becomes part of the caller's
// transaction.
bool CScore::CleanUpSystems(COperationRecorder* recorder) {
    return ChangeEveryPart(m_parts, recorder, 0, [&](CPart& part) { return part.CleanUpSystems(recorder); });
}

// The first measure present in each staff is the model for the rest of that staff. With a first
// parameter of 10, 10 and 12 in three measures, only the third is set. Ossia staves and staves
// without a measure stay as they are.
bool CScore::UnifyStaffGeometry(COperationRecorder* recorder) {
    bool changed = false;
    ForEachPart(m_parts, [&](CPart& part) {
        for (CStaff* staff : part.GetSystemManager() ? part.GetSystemManager()->GetStaves() : std::vector<CStaff*>{}) {
            const auto& measures = staff->GetMeasures();
            const auto model = std::find_if(measures.begin(), measures.end(), [](const CMeasure* m) { return m; });
            if (staff->IsOssia() || model == measures.end())
                continue;
            const std::int32_t above = (*model)->GetParam(0);
            const std::int32_t below = (*model)->GetParam(1);
            const std::int32_t space = (*model)->GetParam(2);
            for (CMeasure* measure : measures) {
                if (measure &&
                    (measure->GetParam(0) != above || measure->GetParam(1) != below || measure->GetParam(2) != space)) {
                    measure->SetStaffGeometryWithUndo(recorder, above, below, space);
                    changed = true;
                }
            }
        }
    });
    return changed;
}

// Works in two stages on each ossia staff: shown measures without chunks are hidden, then a staff
// with no shown measure left is deleted. One shown measure with content is enough to keep the
// staff.
bool CScore::TidyOssiaStaves(COperationRecorder* recorder) {
    bool changed = false;
    ForEachPart(m_parts, [&](CPart& part) {
        CSystemManager* manager = part.GetSystemManager();
        // Over a copy: a staff that goes leaves the manager's list.
        for (CStaff* staff : manager ? manager->GetStaves() : std::vector<CStaff*>{}) {
            if (!staff->IsOssia())
                continue;
            bool anyShown = false;
            for (CMeasure* measure : staff->GetMeasures()) {
                if (measure && measure->IsShown() && measure->GetChunks().empty()) {
                    measure->SetShownWithUndo(recorder, false);
                    changed = true;
                }
                // Asked after the hiding above, so that a measure hidden just now no longer keeps
                // its staff.
                anyShown = anyShown || (measure && measure->IsShown());
            }
            // The count is read anew for each staff, so earlier deletions matter: of two empty
            // ossia staves that are a part's only staves, the first goes and the second stays.
            if (!anyShown && manager->GetStaffCount() > 1 && staff->DeleteWithUndo(recorder))
                changed = true;
        }
    });
    return changed;
}

// Text styles come first, then the parts. Neither opens an undo step here, so both land in one
// step only if the caller has opened it. A percentage of 0 or less is refused before anything
// changes.
bool CScore::ScaleAll(COperationRecorder* recorder, int percent) {
    if (percent <= 0)
        return false;
    CETextStyleMgr styles = m_textStyles;
    // Works on a copy and leaves the leading fixed styles at their size; scaling begins with the
    // style after them.
    for (int i = CETextStyleMgr::kFixedStyleCount; i < styles.GetSize(); ++i) {
        std::int32_t& height = styles.GetAt(i).lfHeight;
        // The sign of the height survives and fractions are cut toward zero: -20 at 150 percent
        // becomes -30, -15 at 50 percent becomes -7.
        const std::int64_t scaled = std::int64_t{height} * percent / 100;
        height = static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, std::numeric_limits<std::int32_t>::min(),
                                                                    std::numeric_limits<std::int32_t>::max()));
    }
    // At 100 percent the tables are equal and no style edit is made. If the style edit fails, the
    // method returns before any part is scaled.
    const bool stylesChanged = !(styles == m_textStyles);
    if (stylesChanged && !SetTextStylesWithUndo(*this, recorder, styles))
        return false;
    // The parts stand left of the ||, so they are scaled even when the styles have already
    // changed.
    return ChangeEveryPart(m_parts, recorder, 0, [&](CPart& part) { return part.ScaleAll(recorder, percent); }) ||
           stylesChanged;
}

bool CScore::AdjustDefaultTempo(COperationRecorder* recorder) {
    // Only the first entry of the part list counts. If it is null or no CPart, the tempo stays as
    // it is and no later part is asked.
    const auto* part =
        m_parts.empty() || !m_parts.front() ? nullptr : dynamic_cast<CPart*>(&m_parts.front()->GetPartObject());
    const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
    const CSystem* first = manager ? manager->GetSystem(0) : nullptr;
    const CTimeSignatureChunk* signature = first ? first->GetTimeSignature() : nullptr;
    // A numerator of 2 with a denominator of 2 passes, and a denominator of 0 is taken the same
    // way; 2/4 and 4/4 don't pass.
    const bool allaBreve = signature && signature->GetNumerator() == 2 &&
                           (signature->GetDenominator() == 0 || signature->GetDenominator() == 2);
    if (!allaBreve)
        return false;
    // Replaces the default tempo whatever it was before, so a tempo set earlier is lost once this
    // condition holds.
    return SetDefaultTempoWithUndo(recorder, TDefaultTempo{kHalfNoteCode, false, kAllaBreveTempo});
}

// Each manager aligns its own symbols, so parts don't influence each other's height. True when any
// part's pass answers true.
bool CScore::AlignChunksOfKind(COperationRecorder* recorder, TKindCode kind, bool selectedOnly) {
    bool found = false;
    ForEachPart(m_parts, [&](CPart& part) {
        if (CSystemManager* manager = part.GetSystemManager())
            found = manager->AlignSymbols(recorder, kind, selectedOnly) || found;
    });
    return found;
}

// Copies all parts, or just `only` when it is given. The caller owns the result; null means that a
// part could not be copied, and the half-built clone is dropped with the parts it already had. The
// kind factory is dereferenced, so this score must have one.
std::unique_ptr<CScore> CScore::Clone(IDizDocument* document, const CPart* only) const {
    auto clone = std::make_unique<CScore>();
    clone->SetDocument(document);
    clone->SetKindFactory(*m_kindFactory);
    clone->CopySetupFrom(*this);
    clone->m_drumTrack = m_drumTrack;
    clone->m_defaultTempo = m_defaultTempo;
    clone->m_title = m_title;
    clone->m_composer = m_composer;
    clone->m_firstEdit = m_firstEdit;
    IScorePart* drumTrackPart = nullptr;
    for (const auto& each : m_parts) {
        auto* part = each ? dynamic_cast<CPart*>(&each->GetPartObject()) : nullptr;
        if (!part || (only && part != only))
            continue;
        std::unique_ptr<CPart> copy = part->Clone(clone.get());
        if (!copy)
            return nullptr;
        // The drum track part has to be the clone's own copy, since this score's pointer would
        // lead back into the original. The address stays valid after the move below, which hands
        // over ownership and not the object. It remains null when `only` leaves that part out.
        if (each.get() == m_drumTrackPart)
            drumTrackPart = copy.get();
        clone->AddPart(std::move(copy));
    }
    clone->SetDrumTrackPart(drumTrackPart);
    clone->Repaginate();
    return clone;
}

}  // namespace corv
