// The ...WithUndo members of the score, its parts, system manager, systems, staves, measures and measure
// chunks: each either records its operation through a recorder that keeps an undo history, or changes the
// model directly (no recorder, or a recorder without history: loaders, importers, recognition).

#include <algorithm>
#include <memory>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/COpGridValue.h"
#include "model/COpMeasureChunkDel.h"
#include "model/COpMeasureCreate.h"
#include "model/COpMeasureDel.h"
#include "model/COpSystemDel.h"
#include "model/COpSystemIns.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreValueOperation.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoGroups.h"
#include "model/UndoRecording.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpJumpSymbolDel.h"
#include "symbols/COpJumpSymbolIns.h"
#include "symbols/COpKeySignatureDel.h"
#include "symbols/COpKeySignatureIns.h"
#include "symbols/COpTimeSignatureDel.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"
#include "symbols/SymbolValueOperations.h"

namespace corv {

// Both strings travel together in one operation, so a single undo takes back title and composer at
// once.
bool CScore::SetTitleComposerWithUndo(COperationRecorder* recorder, std::string title, std::string composer) {
    // RecordOrApply runs the lambda before it returns or not at all, so capturing the parameters
    // by reference is enough here and in the setters below. The arguments after the lambda go to
    // the operation's constructor.
    return RecordOrApply<COpScoreTitleComposer>(
        recorder, [&] { SetTitle(title), SetComposer(composer); }, this, title, composer);
}

bool CScore::SetParamWithUndo(COperationRecorder* recorder, int index, bool value) {
    return RecordOrApply<COpScoreParam>(
        recorder, [&] { SetParam(index, value); }, this, index, value);
}

// Begin and End are called only with a history; otherwise the change runs bare and no step is
// opened, so a null recorder is accepted.
bool CScore::SetDefaultTempoWithUndo(COperationRecorder* recorder, const TDefaultTempo& tempo) {
    // Its own undo step "Set default tempo", or part of the caller's.
    const bool group = KeepsHistory(recorder);
    if (group)
        recorder->Begin(kUndoSetDefaultTempo);
    const bool done = RecordOrApply<COpScoreDefaultTempo>(
        recorder, [&] { SetDefaultTempo(tempo); }, this, tempo);
    // End stands on the left of && so that it also runs when the change failed: a step that was
    // begun has to be closed. The result is true only if both succeeded.
    return (!group || recorder->End()) && done;
}

bool CPart::SetNameWithUndo(COperationRecorder* recorder, std::string name) {
    // The direct path goes through the operation class's static ApplyDirect instead of a setter of
    // the part; SetParamWithUndo below does the same.
    return RecordOrApply<COpPartName>(
        recorder, [&] { COpPartName::ApplyDirect(*this, name); }, this, name);
}

bool CPart::SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value) {
    return RecordOrApply<COpPartParam>(
        recorder, [&] { COpPartParam::ApplyDirect(*this, index, value); }, this, index, value);
}

// Inserts a system at index and gives it one measure for each staff of the manager. It needs a
// recorder even when no history is kept, because the ids of the new objects come from it. The
// result is null without a recorder or a part, or when a step fails.
CSystem* CSystemManager::InsertSystemWithUndo(COperationRecorder* recorder, int index, bool keepRight) {
    if (!recorder || !m_part)
        return nullptr;
    // Both ids are drawn before the branch, so the recorded and the direct path create the system
    // and its start barline under ids known here.
    const auto systemId = static_cast<TObjectId>(recorder->NewObjectId());
    const auto barlineId = static_cast<TObjectId>(recorder->NewObjectId());
    if (KeepsHistory(recorder)) {
        if (!recorder->Do(std::make_unique<COpSystemIns>(m_part, systemId, barlineId, index, keepRight)))
            return nullptr;
    } else {
        InsertSystem(systemId, barlineId, index, keepRight);
    }
    // Do returns only success or failure, so the new system is looked up by the id chosen above.
    // The lookup serves both paths.
    CSystem* system = FindSystemById(systemId);
    if (!system)
        return nullptr;
    // The system has to exist before this loop, since each measure is attached to it and to its
    // staff. With a history each measure is an operation of its own, recorded after the one for
    // the system.
    for (CStaff* staff : m_staves) {
        const auto measureId = static_cast<TObjectId>(recorder->NewObjectId());
        if (!KeepsHistory(recorder))
            (new CMeasure(measureId))->AttachToSystemAndStaff(system, staff);
        else if (!recorder->Do(std::make_unique<COpMeasureCreate>(staff, system, measureId)))
            return nullptr;
    }
    return system;
}

bool CSystem::SetWidthWithUndo(COperationRecorder* recorder, std::int32_t width) {
    return RecordOrApply<COpSystemResize>(
        recorder, [&] { SetWidth(width); }, this, width);
}

bool CSystem::SetSpacingParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value) {
    return RecordOrApply<COpSystemFavSysParam>(
        recorder, [&] { SetSpacingParam(index, value); }, this, index, value);
}

bool CSystem::SetMultiRestWithUndo(COperationRecorder* recorder, std::int32_t count) {
    return RecordOrApply<COpSystemSetMultiRest>(
        recorder, [&] { SetMultiRestCount(count); }, this, count);
}

// Moves this system's own time signature to the next system. When there is none to move, or next
// already starts its own, nothing changes and the result is still true, so the caller can go on
// with its deletion.
bool CSystem::CarrySignaturesToWithUndo(CSystem& next, COperationRecorder* recorder) {
    if (!OwnsTimeSignature() || next.OwnsTimeSignature())
        return true;
    // This refers to the chunk that is deleted a few lines below, so its values are copied into
    // locals first and not read again afterwards.
    const CTimeSignatureChunk& signature = *m_timeSignature;
    const std::int32_t numerator = signature.GetNumerator();
    const std::int32_t denominator = signature.GetDenominator();
    const bool courtesy = signature.HasCourtesy();
    const bool hidden = signature.IsHidden();
    // Through the operation: the part's first signature, which its own delete refuses, moves on here.
    if (!recorder || !RecordOrExecute<COpTimeSignatureDel>(recorder, m_timeSignature))
        return false;
    // The signature on the next system is a new object with a new id, not the old one moved
    // across; numerator, denominator, courtesy flag and hidden state are put onto it one after
    // another.
    CTimeSignatureChunk* carried = InsertTimeSignature(recorder, static_cast<TObjectId>(recorder->NewObjectId()), next);
    if (!carried || !carried->SetSignatureWithUndo(recorder, numerator, denominator, courtesy))
        return false;
    // Only a hidden signature needs this extra step; for a visible one the carried chunk is left
    // as it was inserted.
    return !hidden || carried->SetHiddenWithUndo(recorder, true);
}

// Deletes this system together with its measures. It refuses, changing nothing, when the system
// has no manager or start barline, or is the last one left: with a count of 1 the test 1 < 2
// returns false.
bool CSystem::DeleteWithUndo(COperationRecorder* recorder) {
    if (!m_manager || m_manager->GetSystemCount() < 2 || !m_startBarline)
        return false;
    if (!KeepsHistory(recorder)) {
        // Signatures governing later bars pass to the first of those as this system and its measures leave
        // their lists.
        m_manager->RemoveSystem(this, true, nullptr);
        // The object ends here, so no member may be used after this line, and a caller without
        // history must drop its pointer once the call returns true.
        delete this;
        return true;
    }
    // The signatures this bar starts go on at the next bar: the time signature here, each key signature with
    // its measure's deletion.
    if (CSystem* next = GetNext(); next && !CarrySignaturesToWithUndo(*next, recorder))
        return false;
    // The system's own deletion is recorded last. Undo runs backwards, so it brings the system
    // back first, and the steps recorded by PrepareDeleteWithUndo then have an object to restore
    // their values to.
    return PrepareDeleteWithUndo(recorder) && recorder->Do(std::make_unique<COpSystemDel>(this, true));
}

// Records what the deletion operation itself doesn't bring back. Many steps set a value to what it
// already is: nothing changes now, but the recorded operation lets undo write that value into the
// re-created object. Without a history this has no purpose and returns false. State added to a
// system that should survive delete and undo needs a step here.
bool CSystem::PrepareDeleteWithUndo(COperationRecorder* recorder) {
    if (!m_startBarline || !KeepsHistory(recorder))
        return false;
    // Unlike the steps further down, these really change the system: each spacing parameter goes
    // to 0, and its former value stays with the operation for undo.
    for (int index = 0; index < kSpacingParamCount; ++index) {
        if (!SetSpacingParamWithUndo(recorder, index, 0))
            return false;
    }
    // Recorded as it is: the re-created system starts with its own lock flag and the default width.
    if (!SetSpacingParamWithUndo(recorder, kLockParam, GetSpacingParam(kLockParam)) ||
        !SetMultiRestWithUndo(recorder, m_multiRestCount) || !SetWidthWithUndo(recorder, m_nominalWidth))
        return false;
    // The loop runs over a copy, because deleting a measure changes the list it is in.
    const std::vector<CMeasure*> measures = m_measures;
    for (CMeasure* measure : measures) {
        if (measure && !measure->DeleteWithUndo(recorder))
            return false;
    }
    // The last system has no next one to take its time signature: it goes with the system.
    // Through the operation: this may be the part's first signature, whose own delete is refused, governing
    // only this system.
    if (OwnsTimeSignature() && !recorder->Do(std::make_unique<COpTimeSignatureDel>(m_timeSignature)))
        return false;
    // The start barline goes with the system and comes back bare: its state is recorded as it is.
    CBarlineChunk& barline = *m_startBarline;
    // The barline parameters are written back unchanged, one operation per index, for the same
    // reason as the system's own values above.
    for (int index = 0; index < CBarlineChunk::kParamCount; ++index) {
        if (!barline.SetParamWithUndo(recorder, index, barline.GetParam(index)))
            return false;
    }
    // The chain stops at the first step that fails. The jump symbols are really deleted, each by
    // its own operation, while the ending numbers and ending flag are only recorded as they stand.
    return barline.SetAltRepeatNumWithUndo(recorder, barline.GetEndingNumbers()) &&
           barline.SetAltRepeatEndWithUndo(recorder, barline.IsEndingEnd()) && barline.DeleteJumpsWithUndo(recorder);
}

// A text equal to the one of the staff's instrument template is stored as empty instead of as a
// copy. With a template named "Flute", abbreviated "Fl.", the call ("Flute", "Fl. 1") stores an
// empty name and "Fl. 1". The comparison comes before RecordOrApply so that both paths store the
// same strings.
bool CStaff::SetNameAndAbbreviationWithUndo(COperationRecorder* recorder, std::string name, std::string abbreviation) {
    if (const CInstrumentTemplateTable* templates = GetInstrumentTemplates()) {
        if (name == templates->GetName(m_template))
            name.clear();
        if (abbreviation == templates->GetAbbreviation(m_template))
            abbreviation.clear();
    }
    return RecordOrApply<COpStaffNameAbbr>(
        recorder, [&] { SetName(name), SetAbbreviation(abbreviation); }, this, name, abbreviation);
}

bool CStaff::SetTemplateWithUndo(COperationRecorder* recorder, std::int32_t index) {
    return RecordOrApply<COpStaffTemplate>(
        recorder, [&] { SetTemplate(index); }, this, index);
}

bool CStaff::SetBracketingWithUndo(COperationRecorder* recorder, std::uint32_t flags) {
    return RecordOrApply<COpStaffBracketing>(
        recorder, [&] { SetGrouping(flags); }, this, flags);
}

// Sets the pan by inserting a controller event into the staff's first measure, once for each
// voice. A staff without a measure has no place for the events and gives false before a step is
// opened.
bool CStaff::SetPanWithUndo(COperationRecorder* recorder, std::int32_t pan) {
    CMeasure* first = GetMeasure(0);
    if (!first)
        return false;
    const bool history = KeepsHistory(recorder);
    if (history)
        recorder->Begin(kUndoChangeControllerValue);
    bool done = true;
    // The loop ends at the first insertion that fails, but the step opened above is still closed
    // after it.
    for (int voice = 0; voice < kVoiceCount && done; ++voice) {
        CMidiChunkValues values;
        values.kind = kControlEventKind;
        values.voice = voice;
        values.valueA = kPanController;
        // The low seven bits of pan become the upper half of a 14-bit value: 64 gives 64 << 7 =
        // 8192 and 127 gives 16256. Higher bits are dropped, so 128 would come out as 0.
        values.valueB = (pan & 0x7F) << 7;
        // The id comes from the recorder if there is one, with or without history, else from the
        // manager, and is 0 when neither is there.
        const auto id = static_cast<TObjectId>(recorder ? recorder->NewObjectId() : m_manager ? m_manager->NewId() : 0);
        done = InsertMidiChunk(recorder, *first, id, values) != nullptr;
    }
    return (history ? recorder->End() : true) && done;
}

bool CMeasure::SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value) {
    return RecordOrApply<COpMeasureParam>(
        recorder, [&] { SetParam(index, value); }, this, index, value);
}

bool CMeasure::SetShownWithUndo(COperationRecorder* recorder, bool shown) {
    // The operation takes the opposite sense of this method, hidden instead of shown, hence the
    // negation in its last argument.
    return RecordOrApply<COpHideMeasure>(
        recorder, [&] { SetShown(shown); }, this, !shown);
}

bool CMeasure::SetRepeatLastWithUndo(COperationRecorder* recorder, bool repeatLast) {
    return RecordOrApply<COpMeasureMakeRepeatLast>(
        recorder, [&] { SetRepeatLast(repeatLast); }, this, repeatLast);
}

// Takes the measure out of its system and staff. A key signature it starts is dealt with first on
// both paths. With a history its chunks go next, then its own values are recorded unchanged, as in
// CSystem::PrepareDeleteWithUndo, and the measure's deletion comes last so that undo begins with
// it.
bool CMeasure::DeleteWithUndo(COperationRecorder* recorder) {
    // A key this measure starts goes on at the same staff's measure in the next system, unless that one starts
    // its own.
    if (OwnsKeySignature()) {
        // As with the time signature, count, kind and courtesy flag are read before Delete,
        // because the key is gone afterwards.
        CKeySignatureChunk& key = *m_keySignature;
        const std::uint8_t count = key.GetCount();
        const std::uint8_t kind = key.GetKeyKind();
        const bool courtesy = key.HasCourtesy();
        if (!key.Delete(recorder))
            return false;
        CMeasure* next = GetMeasureInNextSystem();
        // The carried key is a new chunk and takes its id from the recorder, so without a
        // recorder, or without a following measure on this staff, this block is passed over.
        if (recorder && next && !next->OwnsKeySignature()) {
            CKeySignatureChunk* carried =
                InsertKeySignature(recorder, static_cast<TObjectId>(recorder->NewObjectId()), *next);
            if (!carried || !carried->SetKeyWithUndo(recorder, count, kind, courtesy))
                return false;
        }
    }
    if (!KeepsHistory(recorder)) {
        RemoveFromSystemAndStaff(nullptr);
        return true;
    }
    // The chunks have operations of their own, recorded ahead of the measure's, so on undo the
    // measure is back before they return to it.
    if (!DeleteSavedChunksWithUndo(recorder))
        return false;
    for (int index = 0; index < kParamCount; ++index) {
        if (!SetParamWithUndo(recorder, index, GetParam(index)))
            return false;
    }
    if (!SetShownWithUndo(recorder, m_shown) || !SetRepeatLastWithUndo(recorder, m_repeatLast) ||
        !SetSourceImageRectWithUndo(recorder, m_sourceRect))
        return false;
    // This must stay the last operation: the ones above work on a measure that is still in place.
    return recorder->Do(std::make_unique<COpMeasureDel>(this));
}

bool CMeasureChunk::SetHiddenWithUndo(COperationRecorder* recorder, bool hidden) {
    // InGroup and RecordOrApply test the same recorder, so both take the same path: either a named
    // step with one operation in it, or the direct change alone.
    return InGroup(recorder, kUndoChangeChunkVisibility, [&] {
        return RecordOrApply<COpHideChunk>(
            recorder, [&] { SetHidden(hidden); }, this, hidden);
    });
}

// Moves the chunk within its measure. A span anchor sent to -5 is placed at 0 and gets rank 0
// there; another chunk sent to -5 keeps that position and gets no rank, which the operation
// receives as -1.
bool CMeasureChunk::SetPositionWithUndo(COperationRecorder* recorder, std::int32_t position) {
    // An anchor sent before the bar's start (just before an event at 0) stands at 0 ahead of the saved chunks
    // there: it keeps covering that event, and the saved bar reads back as it was.
    const bool beforeBar = position < 0 && IsSpanAnchor();
    const std::int32_t place = beforeBar ? 0 : position;
    return RecordOrApply<COpMeasureChunkMove>(
        recorder,
        [&] {
            SetPosition(place);
            // A chunk that is in no measure gives a null pointer here and only has its position
            // set. Otherwise the chunks are sorted first, since the rank counts among those at
            // position 0 and these must already stand together.
            if (auto* measure = dynamic_cast<CMeasure*>(m_measure ? &m_measure->GetMeasureObject() : nullptr)) {
                measure->SortChunks();
                if (beforeBar)
                    measure->MoveChunkToRankAtPosition(*this, 0);
            }
        },
        this, place, beforeBar ? 0 : -1);
}

// Fails for a chunk that is in no measure. Without a history it is detached directly; with one,
// its deletion is recorded as an operation.
bool CMeasureChunk::Delete(COperationRecorder* recorder) {
    if (!m_measure)
        return false;
    if (!KeepsHistory(recorder))
        return DetachFromMeasure(*m_measure, true, nullptr);
    // Showing the chunk first puts its hidden state on record: undo brings the chunk back and
    // then, undoing this step, hides it again if it was hidden.
    if (!SetHiddenWithUndo(recorder, false))
        return false;
    return recorder->Do(std::make_unique<COpMeasureChunkDel>(this));
}

bool CBarlineChunk::SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value) {
    return RecordOrApply<COpBarlineParam>(
        recorder, [&] { SetParam(index, value); }, this, index, value);
}

bool CBarlineChunk::SetAltRepeatNumWithUndo(COperationRecorder* recorder, std::uint32_t numbers) {
    return RecordOrApply<COpBarlineAltRepeatNum>(
        recorder,
        [&] {
            SetEndingNumbers(numbers);
            // Measure numbers are recomputed after the new ending numbers are set, so that they
            // take these into account. A barline without a part or system manager skips this.
            if (m_part && m_part->GetSystemManager())
                m_part->GetSystemManager()->RenumberMeasures();
        },
        this, numbers);
}

bool CBarlineChunk::SetAltRepeatEndWithUndo(COperationRecorder* recorder, bool end) {
    return RecordOrApply<COpBarlineAltRepeatEnd>(
        recorder,
        [&] {
            SetEndingEnd(end);
            // The end of an ending calls for the same renumbering as its numbers do.
            if (m_part && m_part->GetSystemManager())
                m_part->GetSystemManager()->RenumberMeasures();
        },
        this, end);
}

// Adds a jump symbol of the given type to this barline. The id comes from the recorder, so a null
// recorder gives null, while one without history still inserts directly.
CJumpChunk* CBarlineChunk::InsertJumpWithUndo(COperationRecorder* recorder, std::int32_t type) {
    if (!recorder)
        return nullptr;
    const auto id = static_cast<TObjectId>(recorder->NewObjectId());
    if (!KeepsHistory(recorder)) {
        auto* jump = new CJumpChunk(id);
        jump->SetJumpType(type);
        jump->SetBarline(this);
        return jump;
    }
    if (!recorder->Do(std::make_unique<COpJumpSymbolIns>(this, id, type)))
        return nullptr;
    // As with a new system, the operation reports only success, so the jump is found again through
    // its id.
    return FindJumpById(id);
}

// Copies parameter 0, the ending data and the jump symbols onto target. The jumps are added to
// those target already has; none are removed first.
bool CBarlineChunk::CopyPropertiesWithUndo(CBarlineChunk& target, COperationRecorder* recorder) const {
    // Besides saving work, this protects the loop below: copying onto itself would insert into the
    // same m_jumps that is being walked.
    if (&target == this)
        return true;
    if (!target.SetParamWithUndo(recorder, 0, GetParam(0)) ||
        !target.SetAltRepeatEndWithUndo(recorder, IsEndingEnd()) ||
        !target.SetAltRepeatNumWithUndo(recorder, GetEndingNumbers()))
        return false;
    for (const CJumpChunk* jump : m_jumps) {
        if (jump && !jump->CopyToBarlineWithUndo(target, recorder))
            return false;
    }
    return true;
}

// The copy takes over type and hidden state, not the position. Null means that there was no
// recorder or that a step failed.
CJumpChunk* CJumpChunk::CopyToBarlineWithUndo(CBarlineChunk& barline, COperationRecorder* recorder) const {
    constexpr std::int32_t kUndoInsertJumpSymbol = 44083;
    if (!recorder)
        return nullptr;
    recorder->Begin(kUndoInsertJumpSymbol);
    CJumpChunk* copy = barline.InsertJumpWithUndo(recorder, m_type);
    // A failure only clears the result and doesn't return, so that End below still closes the
    // step.
    if (copy && !copy->SetHiddenWithUndo(recorder, IsHidden()))
        copy = nullptr;
    return recorder->End() ? copy : nullptr;
}

bool CBarlineChunk::DeleteJumpsWithUndo(COperationRecorder* recorder) {
    // Newest first; each deletion keeps the jump's place in the list for undo.
    const std::vector<CJumpChunk*> jumps = m_jumps;
    for (auto jump = jumps.rbegin(); jump != jumps.rend(); ++jump) {
        if (!(*jump)->Delete(recorder))
            return false;
    }
    return true;
}

bool CJumpChunk::SetHiddenWithUndo(COperationRecorder* recorder, bool hidden) {
    return RecordOrApply<COpHideJumpSymbol>(
        recorder, [&] { SetHidden(hidden); }, this, hidden);
}

bool CJumpChunk::SetPositionWithUndo(COperationRecorder* recorder, std::uint32_t staffPosition, std::int32_t xOffset) {
    return RecordOrApply<COpJumpSymbolPos>(
        recorder, [&] { SetPosition(staffPosition, xOffset); }, this, staffPosition, xOffset);
}

// Fails for a jump that isn't on a barline. With a history its position and hidden state are
// recorded before the deletion, so that undo can apply them once the jump is back.
bool CJumpChunk::Delete(COperationRecorder* recorder) {
    if (!m_barline)
        return false;
    if (!KeepsHistory(recorder)) {
        Detach(true);
        return true;
    }
    // A re-inserted jump starts visible at the default position; these bring back what it had.
    if (!SetPositionWithUndo(recorder, m_staffPosition, m_xOffset) || !SetHiddenWithUndo(recorder, IsHidden()))
        return false;
    return recorder->Do(std::make_unique<COpJumpSymbolDel>(this));
}

bool CNoteBaseChunk::SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value) {
    return RecordOrApply<COpNoteParam>(
        recorder, [&] { SetParam(index, value); }, this, index, value);
}

// With alone set, only this note changes. Otherwise its tied neighbours follow, either through the
// kParamPitch setter when there is no history, or through one operation per note collected below.
bool CNoteChunk::SetPitchWithUndo(COperationRecorder* recorder, std::int32_t pitch, bool alone) {
    if (alone || !KeepsHistory(recorder)) {
        const bool done = SetParamWithUndo(recorder, alone ? kParamPitchAlone : kParamPitch, pitch);
        // The MIDI key is derived from the pitch and kept with the note, so it is refreshed after
        // each pitch change, here and in the loop below.
        RefreshMidiKey();
        return done;
    }
    // The new pitch goes along the ties both ways as far as a note that has it already, as SetPitch does; each
    // of those notes is set on its own, so that undo gives every one its own pitch back: the notes of a chain
    // need not share one.
    std::vector<CNoteChunk*> chain{this};
    // Four tied notes with pitches 5, 5, 7, 5 show the walk when the second is set to 7: forward
    // it stops at once at the third, which has 7 already, so the fourth stays at 5; backward it
    // adds the first. The search in chain ends the walk if ties lead back to a note already
    // collected.
    for (const bool forward : {true, false}) {
        auto* next = static_cast<CNoteChunk*>(forward ? GetNextTiedNote() : GetPrevTiedNote());
        while (next && next->m_pitch != pitch && std::find(chain.begin(), chain.end(), next) == chain.end()) {
            chain.push_back(next);
            next = static_cast<CNoteChunk*>(forward ? next->GetNextTiedNote() : next->GetPrevTiedNote());
        }
    }
    bool done = true;
    for (CNoteChunk* note : chain) {
        // The call stands before && done so that the remaining notes are still set after one has
        // failed; the failure shows only in the result.
        done = note->SetParamWithUndo(recorder, kParamPitchAlone, pitch) && done;
        note->RefreshMidiKey();
    }
    return done;
}

bool CNoteChunk::SetAccidentalWithUndo(COperationRecorder* recorder, std::uint8_t accidental) {
    return InGroup(recorder, kUndoInsertAccidental, [&] {
        // An accidental has no operation class of its own: it is recorded as a note parameter
        // change, under the index kParamAccidental.
        return RecordOrApply<COpNoteParam>(
            recorder, [&] { SetAccidental(accidental); }, this, kParamAccidental, accidental);
    });
}

bool CStemChunk::SetStemLengthWithUndo(COperationRecorder* recorder, std::int32_t length) {
    return RecordOrApply<COpStemHeight>(
        recorder, [&] { SetStemLength(length); }, this, length);
}

// Turns the stem over by changing the sign of its length, so a stored 35 becomes -35 and a second
// flip restores it. A beamed stem is refused with false unless force is set.
bool CStemChunk::FlipStemWithUndo(COperationRecorder* recorder, bool force) {
    // A beamed stem turns with its beam, which fits all its stems at once.
    if (IsInBeam() && !force)
        return false;
    return SetStemLengthWithUndo(recorder, -GetStoredStemLength());
}

bool CStemChunk::ToggleHalfBeamWithUndo(COperationRecorder* recorder) {
    // A value other than 0 counts as on and goes to 0, while 0 goes to 1.
    return SetParamWithUndo(recorder, kParamHalfBeam, GetParam(kParamHalfBeam) == 0 ? 1 : 0);
}

// Gives the chord's notes another head kind. Without a model all of them are meant. With one, the
// chord must agree with the model's chord in duration, dots and beaming, and a note must agree
// with the model in pitch, accidental and cached MIDI key. A chord that doesn't match is left
// alone and counts as success, so true doesn't mean that something changed.
bool CStemChunk::SetHeadKindWithUndo(COperationRecorder* recorder, const CNoteChunk* model, std::int32_t kind) {
    const CStemChunk* modelChord = model ? model->GetChord() : nullptr;
    if (model && (!modelChord || modelChord->GetDurationCode() != GetDurationCode() ||
                  modelChord->GetDots() != GetDots() || modelChord->IsInBeam() != IsInBeam()))
        return true;
    for (CNoteChunk* note : std::vector<CNoteChunk*>(GetNotes())) {
        const bool named =
            !model || (note->GetPitch() == model->GetPitch() && note->GetAccidental() == model->GetAccidental() &&
                       note->GetCachedMidiKey() == model->GetCachedMidiKey());
        // Notes that already have the kind are passed over, so they leave no operation behind.
        if (named && note->GetHeadKind() != kind && !note->SetParam4WithUndo(recorder, kind))
            return false;
    }
    return true;
}

bool CStemChunk::SetArticulationsWithUndo(COperationRecorder* recorder, const CStemArticulations& articulations) {
    return RecordOrApply<COpStemArticulationChg>(
        recorder, [&] { SetArticulations(articulations); }, this, articulations.bytes);
}

bool CStemChunk::ChangeArticulationWithUndo(COperationRecorder* recorder, int kind, bool above) {
    CStemArticulations changed = GetArticulations();
    // The change is tried on a copy. If it can't be applied, the stem is untouched and no undo
    // step has been opened yet.
    if (!changed.ApplyPaletteKind(kind, above))
        return false;
    return InGroup(recorder, kUndoChangeArticulation, [&] { return SetArticulationsWithUndo(recorder, changed); });
}

bool CKeySignatureChunk::SetHiddenWithUndo(COperationRecorder* recorder, bool hidden) {
    return InGroup(recorder, kUndoChangeChunkVisibility, [&] {
        return RecordOrApply<COpHideKeySignature>(
            recorder, [&] { SetHidden(hidden); }, this, hidden);
    });
}

bool CTimeSignatureChunk::SetHiddenWithUndo(COperationRecorder* recorder, bool hidden) {
    return InGroup(recorder, kUndoChangeChunkVisibility, [&] {
        return RecordOrApply<COpHideTimeSignature>(
            recorder, [&] { SetHidden(hidden); }, this, hidden);
    });
}

bool CKeySignatureChunk::Delete(COperationRecorder* recorder) {
    return InGroup(recorder, kUndoChangeKeySignature, [&] { return DeleteWithUndo(recorder); });
}

bool CMeasureSimplePosChunk::SetPitchWithUndo(COperationRecorder* recorder, std::uint32_t staffPosition) {
    return RecordOrApply<COpMeasureChunkSimplePosPitch>(
        recorder, [&] { SetPitch(staffPosition); }, this, staffPosition);
}

bool CTempoMarkChunk::SetDataWithUndo(COperationRecorder* recorder, std::int32_t beatValue, std::int32_t dots,
                                      std::int32_t beatsPerMinute) {
    // The caller gives three of the four fields; display is taken from the current data, so that
    // replacing the whole record doesn't alter it.
    const TTempoMarkData data{beatValue, dots, beatsPerMinute, m_data.display};
    return InGroup(recorder, kUndoTempoMarkProperties, [&] {
        return RecordOrApply<COpTempoMarkData>(
            recorder, [&] { SetData(data); }, this, data);
    });
}

bool CDynaSymbolChunk::SetVolumeWithUndo(COperationRecorder* recorder, std::int32_t volume) {
    return InGroup(recorder, kUndoDynamicSymbolProperties, [&] {
        return RecordOrApply<COpDynamicsSymbolVolume>(
            recorder, [&] { SetVolume(volume); }, this, volume);
    });
}

bool CTempoSymbolChunk::SetTempoWithUndo(COperationRecorder* recorder, std::int32_t tempo) {
    return RecordOrApply<COpChangeTempo>(
        recorder, [&] { SetTempo(tempo); }, this, tempo);
}

bool CTextChunk::SetTextDataWithUndo(COperationRecorder* recorder, const CTextData& text) {
    return InGroup(recorder, kUndoChangeText, [&] {
        return RecordOrApply<COpTextChangeData>(
            recorder, [&] { SetTextData(text); }, this, text);
    });
}

bool CGuitarChordChunk::SetChordWithUndo(COperationRecorder* recorder, const CGuitarChordData& chord,
                                         std::uint8_t displayMode) {
    return RecordOrApply<COpGuitarChordChunkChange>(
        recorder, [&] { SetChord(chord, displayMode); }, this, chord, displayMode);
}

bool CMidiChunk::SetValuesWithUndo(COperationRecorder* recorder, const CMidiChunkValues& values) {
    return RecordOrApply<COpMidiChunkChg>(
        recorder, [&] { SetValues(values); }, this, values);
}

bool CMidiChunk::SetVoiceWithUndo(COperationRecorder* recorder, std::int32_t voice) {
    return SetFieldWithUndo(recorder, &CMidiChunkValues::voice, voice);
}

// Changes one integer field, chosen by a member pointer, by copying the whole value set and
// recording the changed copy. One operation class thus serves every field set this way.
bool CMidiChunk::SetFieldWithUndo(COperationRecorder* recorder, std::int32_t CMidiChunkValues::*field,
                                  std::int32_t value) {
    // An unchanged value succeeds without recording, so it leaves no empty entry in the undo
    // history.
    if (m_values.*field == value)
        return true;
    CMidiChunkValues values = m_values;
    values.*field = value;
    return SetValuesWithUndo(recorder, values);
}

bool CMidiChunk::SetDataWithUndo(COperationRecorder* recorder, std::vector<std::uint8_t> data) {
    CMidiChunkValues values = m_values;
    values.data = std::move(data);
    return SetValuesWithUndo(recorder, values);
}

// With a history the current values are recorded unchanged before the base class records the
// deletion, so that undo can write them back into the re-created chunk.
bool CMidiChunk::Delete(COperationRecorder* recorder) {
    if (KeepsHistory(recorder) && !SetValuesWithUndo(recorder, m_values))
        return false;
    return CMeasureChunk::Delete(recorder);
}

bool CChanPressureChunk::SetPressureWithUndo(COperationRecorder* recorder, std::int32_t pressure) {
    return SetFieldWithUndo(recorder, &CMidiChunkValues::valueB, pressure);
}

bool CControlEvChunk::SetValueWithUndo(COperationRecorder* recorder, std::int32_t value) {
    // For a controller event valueB is the value, while valueA holds the controller number, as
    // CStaff::SetPanWithUndo fills them.
    return SetFieldWithUndo(recorder, &CMidiChunkValues::valueB, value);
}

// Moves the event to another system first and sets its time there. If the move fails, the time
// stays as it was.
bool CMidiChunk::MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) {
    if (!MoveToSystemWithUndo(recorder, system))
        return false;
    if (GetValues().time == time)
        return true;
    // The values are read after the move, not before it, so that writing them back can't undo what
    // the move may have changed in them.
    CMidiChunkValues values = GetValues();
    values.time = time;
    return SetValuesWithUndo(recorder, values);
}

bool CPitchBendChunk::SetBendWithUndo(COperationRecorder* recorder, std::int32_t bend) {
    return SetFieldWithUndo(recorder, &CMidiChunkValues::valueA, bend);
}

bool CProgramChangeChunk::SetProgramWithUndo(COperationRecorder* recorder, std::int32_t program) {
    // A program outside 0 to kMaxProgram is refused before anything is recorded or changed.
    if (program < 0 || program > kMaxProgram)
        return false;
    return SetFieldWithUndo(recorder, &CMidiChunkValues::valueA, program);
}

bool CMetaEvChunk::SetTextWithUndo(COperationRecorder* recorder, const std::string& text) {
    // The characters are copied as bytes with no terminating zero, so the data is exactly as long
    // as the text.
    return SetDataWithUndo(recorder, {text.begin(), text.end()});
}

}  // namespace corv
