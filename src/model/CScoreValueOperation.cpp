// The value operations of the score, its parts, systems, staves, measures and measure chunks: what each one
// captures from its live target, and how it stores a value.

#include "model/CScoreValueOperation.h"

#include <algorithm>

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

// Building the operation changes nothing: it keeps the new pair and reads the current one for
// undo, and only Apply writes to the score. Title and composer travel as one value, so an undo
// gives back both even when just one of them differed.
COpScoreTitleComposer::COpScoreTitleComposer(CScore* score, std::string title, std::string composer)
    : CScoreValueOperation(0, 0, {std::move(title), std::move(composer)}) {
    SetScoreRoot(score);
    SetOldValue({score->GetTitle(), score->GetComposer()});
}

bool COpScoreTitleComposer::Apply() {
    GetRoot()->SetTitle(m_new.first);
    GetRoot()->SetComposer(m_new.second);
    return true;
}

COpScoreParam::COpScoreParam(CScore* score, int index, bool value) : CScoreValueOperation(0, index, value) {
    SetScoreRoot(score);
    // The old value is read when the operation is built, so build it before the score is touched;
    // otherwise the inverse would carry the new value in both places and undo nothing.
    SetOldValue(score->GetParam(index));
}

bool COpScoreParam::Apply() {
    GetRoot()->SetParam(m_index, m_new);
    return true;
}

COpScoreDefaultTempo::COpScoreDefaultTempo(CScore* score, const CScore::TDefaultTempo& tempo)
    : CScoreValueOperation(0, 0, tempo) {
    SetScoreRoot(score);
    SetOldValue(score->GetDefaultTempo());
}

bool COpScoreDefaultTempo::Apply() {
    GetRoot()->SetDefaultTempo(m_new);
    return true;
}

// CanMerge in the base template compares values, so this type needs an equality even though the
// drum track operation has merge kind 0 and never folds. Entries are compared in list order: the
// same entries in another order count as different.
bool TDrumTrackSetting::operator==(const TDrumTrackSetting& other) const {
    // Equal counts are settled first, because the loop reads both lists with one index.
    if (partId != other.partId || list.GetCount() != other.list.GetCount())
        return false;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CDrumData& mine = list.GetAt(i);
        const CDrumData& theirs = other.list.GetAt(i);
        if (mine.GetName() != theirs.GetName() || mine.GetFirstMeasure() != theirs.GetFirstMeasure() ||
            mine.GetLastMeasure() != theirs.GetLastMeasure())
            return false;
    }
    return true;
}

// The part is kept as its id rather than as a pointer, with 0 for none, and is looked up again at
// each execution.
COpScoreDrumTrack::COpScoreDrumTrack(CScore* score, const CDrumTrackList& list, IScorePart* part)
    : CScoreValueOperation(0, 0, {list, part ? part->GetPartObject().GetId() : 0}) {
    SetScoreRoot(score);
    IScorePart* current = score->GetDrumTrackPart();
    SetOldValue({score->GetDrumTrack(), current ? current->GetPartObject().GetId() : 0});
}

bool COpScoreDrumTrack::Apply() {
    IScorePart* part = nullptr;
    // Id 0 is a valid request and passes a null part on. An id that no longer resolves returns
    // before SetDrumTrack, so a failed execution leaves both the plan and the part as they were.
    if (m_new.partId != 0) {
        part = GetRoot()->FindPartById(m_new.partId);
        if (!part)
            return false;
    }
    GetRoot()->SetDrumTrack(&m_new.list, part);
    return true;
}

COpScoreTextStylesChange::COpScoreTextStylesChange(CScore* score, const CETextStyleMgr& styles)
    : CScoreValueOperation(0, 0, styles) {
    SetScoreRoot(score);
    SetOldValue(score->GetTextStyles());
}

bool COpScoreTextStylesChange::Apply() {
    // The assignment goes through the reference the getter returns, replacing the score's whole
    // style set rather than merging single styles into it.
    GetRoot()->GetTextStyles() = m_new;
    return true;
}

COpScoreVoicesChange::COpScoreVoicesChange(CScore* score, const CInstrumentTemplateTable& table)
    : CScoreValueOperation(0, 0, table) {
    SetScoreRoot(score);
    SetOldValue(score->GetInstrumentTemplates());
}

bool COpScoreVoicesChange::Apply() {
    GetRoot()->SetInstrumentTemplates(m_new);
    return true;
}

COpPartName::COpPartName(CPart* part, std::string name) : CScoreValueOperation(0, 0, std::move(name)) {
    // Records where the part sits in the score. Apply works on what GetPart answers for this path,
    // not on the pointer passed in here, and the inverse gets the same path copied.
    SetPathFromPart(part, Ids(), Objects());
    SetOldValue(part->GetName());
}

void COpPartName::ApplyDirect(CPart& part, const std::string& name) {
    part.SetName(name);
}

bool COpPartName::Apply() {
    ApplyDirect(*GetPart(), m_new);
    return true;
}

COpPartParam::COpPartParam(CPart* part, int index, std::int32_t value) : CScoreValueOperation(0, index, value) {
    SetPathFromPart(part, Ids(), Objects());
    SetOldValue(part->GetParam(index));
}

void COpPartParam::ApplyDirect(CPart& part, int index, std::int32_t value) {
    part.SetParam(index, value);
}

bool COpPartParam::Apply() {
    ApplyDirect(*GetPart(), m_index, m_new);
    return true;
}

// Successive widths fold by the base Merge, which replaces only the new value: 1000 to 1100
// followed by 1100 to 1200 becomes 1000 to 1200. The layout in m_before stays that of the first
// step, which is the one undoing the whole drag has to bring back.
COpSystemResize::COpSystemResize(CSystem* system, std::int32_t width)
    : CScoreValueOperation(kMergeSystemResize, 0, width) {
    SetPathFromSystem(system, Ids(), Objects(), true);
    SetOldValue(system->GetNominalWidth());
}

bool COpSystemResize::Apply() {
    CSystem& system = *GetSystem();
    // Must come before SetWidth, which resets the laid-out width. An inverse copies this snapshot
    // when it is built, so it has a layout to put back only if it is made after this operation has
    // run.
    m_before = TLaidOut{system.GetScaledWidth(), system.GetLeftInset(), system.GetRightInset()};
    system.SetWidth(m_new);
    // Empty in an operation built from a live system, which then just sets the width; filled in an
    // inverse of an executed one.
    if (m_restored) {
        // The scale truncates toward zero: half a unit further out gives the kept width back exactly.
        const std::int32_t scaled = m_restored->scaledWidth;
        // The factor is taken against the nominal width just set, so SetWidth has to run first.
        // With a nominal width of 1000 and a kept width of 333 it is 333.5 / 1000 = 0.3335;
        // scaling 1000 by it gives 333.5, which truncates to 333. Without the half, a rounding
        // error in the division could land just under 333 and yield 332.
        system.ScaleWidth((scaled + (scaled < 0 ? -0.5 : 0.5)) / system.GetNominalWidth());
        system.SetInsets(m_restored->leftInset, m_restored->rightInset);
    }
    return true;
}

COpSystemFavSysParam::COpSystemFavSysParam(CSystem* system, int index, std::int32_t value)
    : CScoreValueOperation(0, index, value) {
    SetPathFromSystem(system, Ids(), Objects(), true);
    SetOldValue(system->GetSpacingParam(index));
}

bool COpSystemFavSysParam::Apply() {
    GetSystem()->SetSpacingParam(m_index, m_new);
    return true;
}

COpSystemSetMultiRest::COpSystemSetMultiRest(CSystem* system, std::int32_t count) : CScoreValueOperation(0, 0, count) {
    SetPathFromSystem(system, Ids(), Objects(), true);
    SetOldValue(system->GetMultiRestCount());
}

bool COpSystemSetMultiRest::Apply() {
    GetSystem()->SetMultiRestCount(m_new);
    return true;
}

COpStaffBracketing::COpStaffBracketing(CStaff* staff, std::uint32_t flags) : CScoreValueOperation(0, 0, flags) {
    SetPathFromStaff(staff, Ids(), Objects());
    SetOldValue(staff->GetGrouping());
}

bool COpStaffBracketing::Apply() {
    GetStaff()->SetGrouping(m_new);
    // Pedal marks keep copies on the staves of their grand-staff group: they follow undo and redo too.
    if (CSystemManager* manager = GetStaff()->GetSystemManager())
        manager->RefreshPedalsAll();
    return true;
}

COpStaffTemplate::COpStaffTemplate(CStaff* staff, std::int32_t index) : CScoreValueOperation(0, 0, index) {
    SetPathFromStaff(staff, Ids(), Objects());
    SetOldValue(staff->GetTemplate());
}

bool COpStaffTemplate::Apply() {
    GetStaff()->SetTemplate(m_new);
    return true;
}

COpStaffNameAbbr::COpStaffNameAbbr(CStaff* staff, std::string name, std::string abbreviation)
    : CScoreValueOperation(0, 0, {std::move(name), std::move(abbreviation)}) {
    SetPathFromStaff(staff, Ids(), Objects());
    // The staff's own texts are captured, not the ones displayed. A staff that had an empty name
    // and showed its template's gets the empty name back on undo, instead of a fixed copy of the
    // template's text.
    SetOldValue({staff->GetOwnName(), staff->GetOwnAbbreviation()});
}

bool COpStaffNameAbbr::Apply() {
    GetStaff()->SetName(m_new.first);
    GetStaff()->SetAbbreviation(m_new.second);
    return true;
}

COpStaffOwnValues::COpStaffOwnValues(CStaff* staff, TStaffValues values)
    : CScoreValueOperation(0, 0, std::move(values)) {
    SetPathFromStaff(staff, Ids(), Objects());
    // The saved bytes are a snapshot from the moment of construction; Apply hands them back to
    // RestoreOwnValues as they are, so they must be in the form SaveOwnValues writes.
    SetOldValue({staff->GetOssiaKind(), staff->SaveOwnValues()});
}

bool COpStaffOwnValues::Apply() {
    GetStaff()->SetOssiaKind(m_new.ossiaKind);
    GetStaff()->RestoreOwnValues(m_new.ownValues);
    return true;
}

COpMeasureParam::COpMeasureParam(CMeasure* measure, int index, std::int32_t value)
    : CScoreValueOperation(0, index, value) {
    SetPathFromMeasure(measure, Ids(), Objects());
    SetOldValue(measure->GetParam(index));
}

bool COpMeasureParam::Apply() {
    GetMeasure()->SetParam(m_index, m_new);
    return true;
}

COpHideMeasure::COpHideMeasure(CMeasure* measure, bool hidden) : CScoreValueOperation(0, 0, hidden) {
    SetPathFromMeasure(measure, Ids(), Objects());
    // The operation speaks of hidden and the measure of shown, so both the read here and the write
    // in Apply negate. Hiding a visible measure stores old false and new true and calls
    // SetShown(false); the inverse carries false and calls SetShown(true).
    SetOldValue(!measure->IsShown());
}

bool COpHideMeasure::Apply() {
    GetMeasure()->SetShown(!m_new);
    return true;
}

COpMeasureMakeRepeatLast::COpMeasureMakeRepeatLast(CMeasure* measure, bool repeatLast)
    : CScoreValueOperation(0, 0, repeatLast) {
    SetPathFromMeasure(measure, Ids(), Objects());
    SetOldValue(measure->IsRepeatLast());
}

bool COpMeasureMakeRepeatLast::Apply() {
    GetMeasure()->SetRepeatLast(m_new);
    return true;
}

COpHideChunk::COpHideChunk(CMeasureChunk* chunk, bool hidden) : CScoreValueOperation(0, 0, hidden) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->IsHidden());
}

bool COpHideChunk::Apply() {
    GetChunk()->SetHidden(m_new);
    return true;
}

COpMeasureChunkMove::COpMeasureChunkMove(CMeasureChunk* chunk, std::int32_t position, int rank)
    : CScoreValueOperation(kMergeMeasureChunkMove, 0, {position, rank}) {
    SetPathFromChunk(chunk);
    const CMeasure* measure = GetMeasure();
    // The old rank is kept beside the old position, so the inverse puts the chunk back at an exact
    // place among its neighbours. GetMeasure reads the path set just above; without a measure the
    // rank is -1, which means the sorted place.
    SetOldValue({chunk->GetPosition(), measure ? measure->RankAtPositionOfChunk(*chunk) : -1});
}

// Folds a later step of the same drag into this one. The cast is unchecked, so CanMerge must have
// accepted the other operation first.
bool COpMeasureChunkMove::Merge(const COperation& other) {
    const auto& later = static_cast<const COpMeasureChunkMove&>(other);
    // The earliest spelling of a note wins. If step one re-spelled note A and step two re-spelled
    // A and B, the result keeps A from before step one and adds B from step two, which is how both
    // stood before the drag.
    for (const TKeptSpelling& spelling : later.m_respelled) {
        const bool kept = std::any_of(m_respelled.begin(), m_respelled.end(),
                                      [&spelling](const TKeptSpelling& own) { return own.note == spelling.note; });
        if (!kept)
            m_respelled.push_back(spelling);
    }
    // Takes over the later step's whole place, including the rank its execution found, so a redo
    // of the folded drag goes straight to the final spot.
    return CScoreValueOperation::Merge(other);
}

// Moves the chunk in three stages: note the spellings around the measure, set position and order,
// then collect what was re-spelled. An inverse finally puts its kept spellings back. The measure
// is used without a check, so the path must resolve.
bool COpMeasureChunkMove::Apply() {
    CSystemManager* manager = GetMeasure()->GetSystemManager();
    const std::vector<int> staves = StavesAround({GetMeasure()});
    // Has to be built before the position changes, since it holds the state that Changed compares
    // with further down.
    const CSpellingsBefore before(manager, staves);
    GetChunk()->SetPosition(m_new.position);
    if (m_new.index >= 0) {
        GetMeasure()->MoveChunkToRankAtPosition(*GetChunk(), m_new.index);
    } else {
        // The first execution takes the sorted place and keeps its rank among the chunks of its position: a redo
        // puts the chunk back there even when the move merged several drags, whose sorts one sort alone would not
        // repeat, or when a move merged later took another chunk of the bar past it.
        GetMeasure()->SortChunks();
        // Writes the found rank into the operation's own value: if two saved chunks of that
        // position stand before this one, the rank is 2 and later executions take the branch
        // above. Merging is not disturbed, because places compare by position only.
        m_new.index = GetMeasure()->RankAtPositionOfChunk(*GetChunk());
    }
    GetChunk()->PlaceChanged();
    // Collected once the chunk is in its new place but before any restoring, so the list describes
    // what the move itself did to the notes.
    m_respelled = before.Changed();
    if (manager)
        RestoreSpellings(*manager, m_restore, staves);
    return true;
}

namespace {

// Bar numbers depend on the endings, so the two ending operations call this after their change. A
// null part, or one without a system manager, is accepted and skips the renumbering without
// failing the operation.
void RenumberBars(CPart* part) {
    if (CSystemManager* manager = part ? part->GetSystemManager() : nullptr)
        manager->RenumberMeasures();
}

}  // namespace

COpBarlineParam::COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value)
    : CScoreValueOperation(0, index, value) {
    SetPathFromBarline(barline);
    SetOldValue(barline->GetParam(index));
}

bool COpBarlineParam::Apply() {
    // The barline is looked up anew at each execution; if it is not found, the operation reports
    // failure with nothing changed.
    CBarlineChunk* barline = FindBarline();
    if (!barline)
        return false;
    barline->SetParam(m_index, m_new);
    return true;
}

COpBarlineAltRepeatNum::COpBarlineAltRepeatNum(CBarlineChunk* barline, std::uint32_t numbers)
    : CScoreValueOperation(0, 0, numbers) {
    SetPathFromBarline(barline);
    SetOldValue(barline->GetEndingNumbers());
}

bool COpBarlineAltRepeatNum::Apply() {
    CBarlineChunk* barline = FindBarline();
    if (!barline)
        return false;
    barline->SetEndingNumbers(m_new);
    // Comes after the setter so that the numbering sees the new endings. The inverse runs this
    // same Apply, so undo and redo renumber as well.
    RenumberBars(GetPart());
    return true;
}

COpBarlineAltRepeatEnd::COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool end) : CScoreValueOperation(0, 0, end) {
    SetPathFromBarline(barline);
    SetOldValue(barline->IsEndingEnd());
}

bool COpBarlineAltRepeatEnd::Apply() {
    CBarlineChunk* barline = FindBarline();
    if (!barline)
        return false;
    barline->SetEndingEnd(m_new);
    RenumberBars(GetPart());
    return true;
}

COpHideJumpSymbol::COpHideJumpSymbol(CJumpChunk* jump, bool hidden) : CScoreValueOperation(0, 0, hidden) {
    SetPathFromJump(jump);
    SetOldValue(jump->IsHidden());
}

bool COpHideJumpSymbol::Apply() {
    CJumpChunk* jump = FindJump();
    if (!jump)
        return false;
    jump->SetHidden(m_new);
    return true;
}

COpJumpSymbolPos::COpJumpSymbolPos(CJumpChunk* jump, std::uint32_t staffPosition, std::int32_t xOffset)
    : CScoreValueOperation(kMergeJumpSymbolPos, 0, {staffPosition, xOffset}) {
    SetPathFromJump(jump);
    // Both halves of the pair count when folding: a later drag step merges only if its old staff
    // position and its old offset equal the new ones kept here.
    SetOldValue({jump->GetStaffPosition(), jump->GetXOffset()});
}

bool COpJumpSymbolPos::Apply() {
    CJumpChunk* jump = FindJump();
    if (!jump)
        return false;
    jump->SetPosition(m_new.first, m_new.second);
    return true;
}

COpNoteParam::COpNoteParam(CNoteBaseChunk* note, int index, std::int32_t value)
    : CScoreValueOperation(kMergeNoteParam, index, value) {
    // The path runs through the note's chord, with the note one level below it. The parameter
    // index is part of the merge test, so a pitch change followed by a velocity change on the same
    // note stays two steps.
    SetPathFromVoice(note->GetStem(), note);
    SetOldValue(note->GetParam(index));
}

bool COpNoteParam::Apply() {
    // Reads the resolved object at the note's level. The cast gives null both for an empty slot
    // and for an object of another kind, and either one fails the operation.
    auto* note = dynamic_cast<CNoteBaseChunk*>(Objects()[kGrandChild]);
    if (!note)
        return false;
    note->SetParam(m_index, m_new);
    return true;
}

COpStemHeight::COpStemHeight(CStemChunk* chord, std::int32_t length)
    : CScoreValueOperation(kMergeStemHeight, 0, length) {
    // The chord itself is the target, so no note is named below it and Apply reads the child slot.
    // As an example of folding, 768 to 896 and then 896 to 1024 becomes 768 to 1024, that is, from
    // 3 to 4 staff steps.
    SetPathFromVoice(chord, nullptr);
    SetOldValue(chord->GetRecordedStemLength());
}

bool COpStemHeight::Apply() {
    auto* chord = dynamic_cast<CStemChunk*>(Objects()[kChild]);
    if (!chord)
        return false;
    chord->SetStemLength(m_new);
    return true;
}

// All fifteen bytes are replaced together, so a caller changing one articulation must pass the
// other fourteen with their current values.
COpStemArticulationChg::COpStemArticulationChg(CStemChunk* chord, const TArticulationBytes& bytes)
    : CScoreValueOperation(0, 0, bytes) {
    SetPathFromVoice(chord, nullptr);
    SetOldValue(chord->GetArticulations().bytes);
}

bool COpStemArticulationChg::Apply() {
    auto* chord = dynamic_cast<CStemChunk*>(Objects()[kChild]);
    if (!chord)
        return false;
    CStemArticulations articulations;
    articulations.bytes = m_new;
    chord->SetArticulations(articulations);
    return true;
}

namespace {

// Finds a key signature through a measure it governs. If another signature governs that measure by
// now, the ids differ and the answer is null, so the caller fails instead of changing the wrong
// signature. A null measure also answers null.
CKeySignatureChunk* KeyAt(const CMeasure* measure, TObjectId id) {
    CKeySignatureChunk* key = measure ? measure->GetKeySignature() : nullptr;
    return key && key->GetId() == id ? key : nullptr;
}

// The same lookup for time signatures, which are asked from the system instead of the measure.
CTimeSignatureChunk* TimeAt(const CSystem* system, TObjectId id) {
    CTimeSignatureChunk* time = system ? system->GetTimeSignature() : nullptr;
    return time && time->GetId() == id ? time : nullptr;
}

}  // namespace

COpHideKeySignature::COpHideKeySignature(CKeySignatureChunk* signature, bool hidden)
    : CScoreValueOperation(0, 0, hidden) {
    SetPathFromMeasure(signature->GetFirstMeasure(), Ids(), Objects());
    // Written after the path, which leads only as far as the measure. Just the id is stored at the
    // chunk level, without an object, which is why Apply goes through KeyAt.
    Ids()[kChunk] = signature->GetId();
    SetOldValue(signature->IsHidden());
}

bool COpHideKeySignature::Apply() {
    CKeySignatureChunk* key = KeyAt(GetMeasure(), Ids()[kChunk]);
    if (!key)
        return false;
    key->SetHidden(m_new);
    return true;
}

COpHideTimeSignature::COpHideTimeSignature(CTimeSignatureChunk* signature, bool hidden)
    : CScoreValueOperation(0, 0, hidden) {
    // The first governed system serves as the anchor. A signature that governs no system passes
    // null instead of calling front on an empty list, which would be undefined.
    SetPathFromSystem(signature->GetSystems().empty() ? nullptr : signature->GetSystems().front(), Ids(), Objects(),
                      true);
    Ids()[kChunk] = signature->GetId();
    SetOldValue(signature->IsHidden());
}

bool COpHideTimeSignature::Apply() {
    // Looking up by id at each execution lets the operation fail cleanly when the system is gone
    // or has a different time signature.
    CTimeSignatureChunk* time = TimeAt(GetSystem(), Ids()[kChunk]);
    if (!time)
        return false;
    time->SetHidden(m_new);
    return true;
}

}  // namespace corv
