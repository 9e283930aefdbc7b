#pragma once
// The grid of one part: its systems (bars, left to right) and staves (top to bottom), both owned, and the
// operations that keep the grid complete while systems and staves come and go. Every system holds one measure
// per staff and every staff one measure per system, both the same measure; the end barline of each system is
// the start barline of the next; bar numbers live at the barlines. Owned by its part.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/CScoreObject.h"

namespace corv {

class COperationRecorder;
class CBarlineChunk;
class CClefChunk;
class CDizWriteStream;
class CLongChunkData;
class CMeasure;
class CPasteAssociationsMap;
struct CPasteOptions;
class CPageTemplateList;
class CPart;
class CScorePage;
class CStaff;
class CSystem;
class IScoreChangeListener;

class CSystemManager {
public:
    // What index lookups answer for an object the manager does not hold.
    static constexpr int kAbsent = 2147483647;

    // New ids come from the document's counter; without one (a part outside any document) from a counter of
    // the manager's own.
    explicit CSystemManager(std::int32_t* idCounter);
    virtual ~CSystemManager();
    CSystemManager(const CSystemManager&) = delete;
    CSystemManager& operator=(const CSystemManager&) = delete;

    CPart* GetPart() const { return m_part; }
    void SetPart(CPart* part) { m_part = part; }
    // The counter after adding 1.
    TObjectId NewId();
    // The change channel of the part's score; null while the part belongs to no score.
    IScoreChangeListener* GetChangeChannel() const;

    // One staff and one system of the given ids, the system with its measure and both barlines.
    void InitWithIds(CPart* part, TObjectId staffId, TObjectId systemId, TObjectId measureId, TObjectId startBarlineId,
                     TObjectId endBarlineId);
    // One staff and one system 100 units wide, fresh ids.
    void InitForRecognition(CPart* part);
    // Empty slots for a load to fill through SetStaffAt and SetSystemAt.
    void ResizeForLoad(CPart* part, int staffCount, int systemCount);
    void SetStaffAt(int index, CStaff* staff);
    void SetSystemAt(int index, CSystem* system);
    // After a load has linked: slots a damaged file left empty are dropped, measures missing from the grid are
    // made, staves take their measures from the systems, and the barline chain is re-made where it breaks.
    // Answers whether anything had to be mended.
    bool CompleteGridAfterLoad();

    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    int GetStaffCount() const { return static_cast<int>(m_staves.size()); }
    CSystem* GetSystem(int index) const;
    CStaff* GetStaff(int index) const;
    const std::vector<CSystem*>& GetSystems() const { return m_systems; }
    const std::vector<CStaff*>& GetStaves() const { return m_staves; }
    CSystem* GetFirstSystem() const { return GetSystem(0); }
    CSystem* GetLastSystem() const { return GetSystem(GetSystemCount() - 1); }
    int GetNonOssiaStaffCount() const;
    CStaff* GetNonOssiaStaff(int n) const;
    int IndexOfSystem(const CSystem* system) const;
    int IndexOfStaff(const CStaff* staff) const;
    int IndexOfNonOssiaStaff(const CStaff* staff) const;
    CMeasure* GetFirstMeasure(bool skipHidden) const;

    // Through an index of the systems' places by id: recorded edits find their system again on every step. The
    // index checks each place it answers against the list, so systems inserted, deleted or moved (by an edit or
    // by undo and redo) need not tell it; a stale place makes it again from the list.
    CSystem* FindSystemById(TObjectId id) const;
    CStaff* FindStaffById(TObjectId id) const;
    CMeasure* FindMeasureById(TObjectId id) const;
    CBarlineChunk* FindBarlineById(TObjectId id) const;

    std::int32_t GetFirstBarNumber() const;
    std::int32_t GetLastBarNumber() const;
    // The system that holds bar n (a multi-measure rest holds all its bars), or null.
    CSystem* FindSystemByBarNumber(std::int32_t n) const;
    // Numbers the bars from the document's starting number (0 without a document) and re-stores the
    // systems' indexes.
    void RenumberMeasures();
    void RenumberMeasures(std::int32_t firstNumber);
    void RenumberStaves();
    // Systems without a time signature join the one in force before them.
    void ChainTimeSignatures();
    void PropagateTimeSignatures() { ChainTimeSignatures(); }
    // Each system's start tempo from the last tempo change of the system before it.
    void PropagateTempo();

    bool HasAtMostOneStaff() const { return GetStaffCount() <= 1; }
    bool HasSeveralStaves() const { return GetStaffCount() >= 2; }
    // The spanning marking's data object of that id on any staff, or null.
    CLongChunkData* FindSpanningDataById(TObjectId id) const;

    // Fan-out passes (CSystemManagerPasses.cpp). RecalcEventTimes: every system's vertical events get their
    // start times. RelinkSignatures: every staff links its key signatures again, then propagates its clefs.
    // RebuildSpanningMarkingsAll re-creates every staff's marking pieces (one per system they cross) and lays
    // them out; LayoutSpanningMarkingsAll only lays the existing pieces out again. UnhighlightAll clears the
    // highlight of every system's objects and of every staff's markings. SetLineGapAll sets spacing parameter 0
    // of every system.
    void RecalcEventTimes();
    void RelinkSignatures();
    void RebuildSpanningMarkingsAll();
    void LayoutSpanningMarkingsAll();
    void UnhighlightAll();
    bool SetLineGapAll(COperationRecorder* recorder, std::int32_t gap);
    // Every other system takes the model's line gap (spacing parameter 0) and, slot by slot where the model's
    // measure is shown on its line, its measure's staff geometry (CPart::CopySystemLayoutToAll forwards here).
    void CopySystemLayoutToAll(COperationRecorder* recorder, const CSystem* model);
    // Every system hands its lock-to-time-signature state to its MIDI twin. Every staff chains its clefs again.
    void SyncLockToTimeSignature();
    void RelinkClefsAll();
    // From the first shown measure down the first system (skipping hidden measures), every measure reorders its
    // voices; answers whether any changed. ApplyAutoBeams: every system beams its measures of main staves anew
    // (CSystem::AutoBeamWithUndo); answers whether any system changed.
    bool ReorderVoicesDownward(COperationRecorder* recorder);
    bool ApplyAutoBeams(COperationRecorder* recorder);
    // The "Properties" dialog's "apply to the selection": every staff gives every head of its selected chords
    // the head kind (CStaff::SetHeadKindOfSelectionWithUndo), in the caller's undo step; false when a change was
    // refused.
    bool ApplySelectionProperties(COperationRecorder* recorder, std::int32_t headKind);
    // Symbols of one kind lined up: the lowest staff position any staff holds for the kind (selected symbols
    // only when asked) is taken and every such symbol of every staff moves to it. False, changing nothing,
    // when no staff holds one.
    bool AlignSymbols(COperationRecorder* recorder, TKindCode kind, bool selectedOnly);
    // Every staff puts a tuplet of the numbers and label over each group of the rhythm `pattern`
    // (CStaff::InsertTupletsWithUndo); answers how many were made.
    int InsertTupletPass(COperationRecorder* recorder, const std::string& pattern, std::int32_t actual,
                         std::int32_t normal, const std::string& label);
    // After recognition, every staff settles its spanning markings on what was read
    // (CStaff::FinishSpanningRecognition). No undo.
    void RecognitionStaffPass();
    // After an editing pass: every system has its measures lay their symbols out again (CSystem::RefreshMeasures);
    // answers the system count.
    int RefreshSystems();
    // "Vertical alignment": the time columns holding a selection are counted over all systems. None: nothing
    // happens (false). One: every staff lines up the selected positioned symbols of that column
    // (CStaff::AlignSelectedColumnWithUndo); more: every staff lines them up kind by kind
    // (CStaff::AlignSelectedColumnsWithUndo). In the caller's undo step; answers whether a staff held a selected
    // positioned symbol.
    bool AlignVertically(COperationRecorder* recorder);
    // After new preferences: every staff reads its notes anew (CStaff::RefreshMeasures), directly.
    void ResetStaffPass();
    // After bars moved between staves ("Relink parts"): every staff links its signatures again, and every
    // spanning marking is rebuilt, one that lost an anchor deleted through the recorder.
    void RelinkPartsPass(COperationRecorder* recorder);
    // A change of the score's text styles reaching the texts of every system (CSystemManagerPasses.cpp): with
    // kStyleRemoved every text of `style` falls back to style 0 (run before the style leaves the list); with
    // kStyleChosenForSelection every selected text of another style takes `style`. False when a change was
    // refused.
    enum class TTextStyleChange { kStyleRemoved, kStyleChosenForSelection };
    bool ApplyTextStyleChange(COperationRecorder* recorder, TTextStyleChange change, int style);
    // Every arpeggio of every staff takes the playback value, in the caller's undo step; false when a change
    // was refused.
    bool ApplyArpeggioProperties(COperationRecorder* recorder, std::uint8_t value);
    // Keep flags per staff in manager order, four voices each: every voice flagged 0 loses its content in every
    // measure of its staff; staves past the table keep theirs. False when a deletion was refused.
    bool HideVoices(COperationRecorder* recorder, std::span<const std::array<std::int32_t, 4>> keep);
    // Every system spaces its content by time (CSystem::Respace; SystemRespacing.cpp). RespaceAllWithUndo is the
    // same pass, for callers whose recorder keeps a history. RespaceWhereNeeded ("Apply auto space") spaces only
    // the systems holding a measure selected as a whole, and answers whether there was one.
    void RespaceAll(COperationRecorder* recorder);
    void RespaceAllWithUndo(COperationRecorder* recorder);
    bool RespaceWhereNeeded(COperationRecorder* recorder);

    // Structure, without undo. CreateStaff leaves the new staff's measures to the caller.
    CStaff* CreateStaff(TObjectId id, std::int32_t ossiaKind, int index);
    // Deletes the staff and its measures.
    void RemoveStaff(CStaff* staff);
    CSystem* CreateSystemAt(int index, std::int32_t width);
    // A new system with empty measure slots (the caller fills them) and one new barline; keepRight decides
    // whether the barline at the insertion point stays before the new system (clear) or after it (set).
    CSystem* InsertSystem(TObjectId systemId, TObjectId barlineId, int index, bool keepRight);
    // Takes the system out of the grid (the caller deletes it). With joinPrevious its start barline goes and
    // its end barline ends the previous system; otherwise the end barline goes and the start barline starts
    // the next. Deleted barlines and jumps are reported in `deleted`.
    void RemoveSystem(CSystem* system, bool joinPrevious, std::vector<CScoreObject*>* deleted);
    // Every system that has no measure for the staff gets a new one.
    void CreateMeasuresForStaff(int staffIndex);
    // The measure of staff A in system a and that of staff B in system b change places.
    void SwapMeasures(CStaff* staffA, int systemA, CStaff* staffB, int systemB);

    // Inserts a system with fresh ids at the index, with a new measure for every staff, through the recorder
    // (directly without an undo history); keepRight as for InsertSystem. Answers the new system, null when it
    // could not be made. Defined in UndoableSetters.cpp.
    CSystem* InsertSystemWithUndo(COperationRecorder* recorder, int index, bool keepRight);
    // A new measure under a fresh id from the recorder in the empty slot of the staff in the system (recorded
    // when the recorder keeps a history); answers it, null when the slot is taken or out of range.
    CMeasure* CreateMeasureWithUndo(int systemIndex, int staffIndex, COperationRecorder* recorder);
    // The staff of that id gets a new measure in every system; with `staffBelow` each new measure takes the
    // staff geometry of that staff's measure in the same system. Answers the staff, null when refused
    // (StaffStructureEdits.cpp).
    CStaff* CreateMeasuresForStaffWithUndo(COperationRecorder* recorder, TObjectId staffId, const CStaff* staffBelow);
    // Inserts a staff with a fresh id at the index (past the last staff when out of range) and gives it a measure
    // in every system, through the recorder (directly without an undo history), inside the caller's
    // transaction; with `staffBelow` as for CreateMeasuresForStaffWithUndo. Answers the staff, null when refused
    // (StaffStructureEdits.cpp).
    CStaff* InsertStaffWithUndo(COperationRecorder* recorder, std::int32_t ossiaKind, int index,
                                const CStaff* staffBelow = nullptr);
    // Empties the part inside the caller's transaction (StaffStructureEdits.cpp): every spanning marking is
    // deleted, every system's own time signature and every measure's content; then the staves after the first
    // and the systems after the first go, and the measures of the first system are deselected. Refused,
    // changing nothing, while a staff holds a marking that cannot be deleted with undo.
    bool ClearWithUndo(COperationRecorder* recorder);
    // The "Delete selection" step (SelectionDeletion.cpp): every system's measures delete their selection
    // (CMeasure::DeleteSelectionWithUndo); a system that had a shown measure and has none left goes, except that
    // when it is the only one left the part is emptied instead (ClearWithUndo) and the walk stops. Systems whose
    // measures were all hidden before stay. Then the measures of the first system reorder their voices. Refused
    // as a whole (nothing kept) when a deletion is refused.
    bool DeleteSelectionWithUndo(COperationRecorder* recorder);
    // The score clipboard's paste of this (clipboard) part's grid into the target part (CPartPaste.cpp): each
    // system from systemIndex on (CSystem::PasteInto); after inserted bars the clefs at both joins
    // (JoinPastedClefs); then the spanning markings of every clipboard staff that found a target staff, and the
    // target part's staff grouping. False when a system or staff could not be made or a step was refused.
    bool PasteInto(CSystemManager& target, int systemIndex, COperationRecorder* recorder,
                   CPasteAssociationsMap& associations, CPasteOptions& options) const;
    // The clefs where the bars `first` to `last` were pasted in, for every staff: a clef chunk that starts the
    // first pasted bar with the clef already in force before it is deleted; and a bar after the last pasted
    // bar that takes its clef from the pasted bars, which end in another clef than the one in force before
    // them, starts with that earlier clef again.
    bool JoinPastedClefs(COperationRecorder* recorder, const CSystem& first, const CSystem& last);
    // The clean-up after a paste at a time position (CPartPaste.cpp): every measure of every system works out
    // its event times again from its content; then every staff makes the pieces of its spanning markings again
    // and lays them out. Neither is saved, so nothing is recorded.
    void AfterPasteCleanup();
    // For the score clipboard's paste, through the recorder. RemapStaffTemplates: staves whose template index
    // the map lists take the new one. RemapTextStyles: texts whose style index the map lists take the new one.
    bool RemapStaffTemplates(COperationRecorder* recorder, const std::map<int, int>& remap);
    bool RemapTextStyles(COperationRecorder* recorder, const std::map<int, int>& remap);

    // Appends the other part's grid to this one (PartAppend.cpp), as recognition joins its pages. The staves
    // pair up walking both lists from the top (from the bottom with alignFromTheEnd) while ossia kind and being
    // percussion or tablature agree; a staff without a partner gets a new staff with empty measures on the
    // other side, at its place. The other's systems follow this part's last one, whose end barline takes over
    // the other's first start barline (CBarlineChunk::MergeFrom); every staff takes its partner's measures and
    // spanning markings, and the other manager is left without systems. Refused, changing nothing, when either
    // side has no system.
    bool AppendPartSystems(CSystemManager& other, bool alignFromTheEnd);
    // Every ossia staff that fails its ossia check is deleted (OssiaStaffChecks.cpp); false when a deletion was
    // refused.
    bool DeleteUnusedOssiaStaves(COperationRecorder* recorder);

    // Voice usage by staff (the first 100 staves) and voice slot: 1 where a measure of the staff holds a
    // duration chunk in the slot (CSystemManagerVoices.cpp).
    static constexpr int kVoiceUsageStaves = 100;
    using TVoiceUsage = std::array<std::array<std::int32_t, 4>, kVoiceUsageStaves>;
    void GetVoiceUsage(TVoiceUsage& table) const;
    // For every entry 0 of the table, every measure of that staff deletes the duration chunks of that voice
    // slot, and the time columns left without voices. False when a deletion was refused (a chunk a beam or
    // tuplet still lists stays).
    bool RemoveUnusedVoices(COperationRecorder* recorder, const TVoiceUsage& table);

    // Staff groups and piano pairs (CSystemManagerGrouping.cpp).
    // Every measure of every staff refreshes its pedal marks' copies (after a change of the staff groups).
    void RefreshPedalsAll();
    // The pans of a piano pair: the lower staff 14, the upper 114, as controller events in their first measures.
    bool SetPianoPans(COperationRecorder* recorder, CStaff& lower, CStaff& upper);
    // With exactly two non-ossia staves, joins them in one grand-staff group (brace and grand-staff bits of
    // every staff replaced; an ossia staff between them joins too); false, changing nothing, otherwise.
    bool GroupTwoStavesAsGrandStaff(COperationRecorder* recorder);

    // The finish of a part that recognition built (CSystemManagerRecognition.cpp), through a recorder that keeps
    // no history in recognition. FinishRecognition, in order: every staff relinks its clefs, keys and markings
    // and becomes the percussion or tablature staff its line counts show; every measure is tidied (with the "Join
    // Offset Voices" setting); MergeBarlines; NumberUnreadEndings; every staff's key signatures that repeat the
    // key in force go; the time signatures are chained again; RemoveUselessClefs; the voices are ordered, the
    // pedal copies refreshed, the voices ordered again; MatchTablatureStaves. False when a change was refused.
    bool FinishRecognition(COperationRecorder* recorder, std::int32_t joinOffsetVoices);
    // Courtesy bars, bars without a time column: one holding a clef before a left repeat joins the bar the repeat
    // opens (its start barline then opens the repeat too); one holding key or time signatures, or one holding
    // neither before a bar that starts a key, joins the bar before it and keeps its own start barline's kind at
    // its end. Bars showing or following a repeat-last sign stay.
    bool MergeBarlines(COperationRecorder* recorder);
    // Endings whose numbers were not read (255): each one after an ending that closes where it opens plays the
    // next pass (1, 2, 4, ...); one that opens where no ending closes is the first.
    bool NumberUnreadEndings(COperationRecorder* recorder);
    // On every staff, a clef at the start of a bar that repeats the clef in force is deleted; the pitches follow.
    bool RemoveUselessClefs(COperationRecorder* recorder);
    // Of two neighbouring ossia staves, the upper hands its spanning markings to the lower.
    void LinkOssiaPairs();
    // Every tablature staff right below a staff that is neither tablature nor percussion takes that staff's
    // rhythm (CStaffTupletMatcher), directly. Answers how many tablature staves matched.
    int MatchTablatureStaves();

    // Saving, in the part's order.
    void WriteStaffIds(CDizWriteStream& out) const;
    void WriteSystemIds(CDizWriteStream& out) const;
    void SaveStaves(CDizWriteStream& out, bool selectionOnly);
    // The first system's start barline, then each system followed by its end barline.
    void SaveSystems(CDizWriteStream& out, bool selectionOnly);

    void SetMarkedAll(bool marked);
    bool UpdateMarkedAll();
    void CollectLeafObjects(std::vector<CScoreObject*>& list);
    // Sum of the nominal widths plus the first system's insets (spacing parameters 1 and 2).
    std::int64_t GetTotalWidth() const;
    // Every system's width := percent x nominal width / 100 (importers, without undo).
    void ScaleWidths(int percent);
    // Another part's page images come after this part's: the source pages of bars, chords, rests, heads move by n.
    void ShiftPageImageIndexes(int n);
    // Rebuilds the page list: systems fill lines as long as their widths fit the page's content width, lines
    // fill pages as long as their heights fit; barlines force a page break or keep two systems on one line. In
    // long view the part forms one line on one page as wide as all its systems (CPaginationPass).
    void Paginate(std::vector<std::unique_ptr<CScorePage>>& pages, const CPageTemplateList& templates, bool longView);
    // Every system holds a measure for every staff, each staff's measures are all shown or all hidden, and some
    // staff is shown: pagination, which shows a staff on a whole line when it is shown in any bar of it, then
    // changes no measure's flag however the bars fall into lines.
    bool HasUniformShownStaves() const;

    // While a pass over the whole part recomputes pitches, the measures remember the clef each one carries in
    // (CMeasure::GetClefCarriedIn), so the pass walks every staff back once instead of once per note. Passes
    // open and close it in pairs (they nest) and change no clef, measure or system meanwhile; a clef that
    // comes or goes, a system inserted before others, or a measure placed in the grid other than at the end of
    // its staff, forgets what was remembered all the same. An importer keeps it open while it appends bars.
    void BeginClefCarry() { ++m_clefCarryDepth; }
    void EndClefCarry();
    bool IsCarryingClefs() const { return m_clefCarryDepth > 0; }
    // The memo's entries are kept in the measures themselves (CMeasure::RememberCarriedClef), each with the
    // stamp of the memo it belongs to: a long part's measures are looked up without hashing or allocating, and
    // forgetting them all takes a fresh stamp, which no measure of any part holds yet.
    std::uint64_t ClefCarryStamp() const { return m_clefCarryStamp; }
    void CountClefCarryEntry(bool added) {
        if (added)
            ++m_clefCarryEntries;
        else
            --m_clefCarryEntries;
    }
    std::size_t ClefCarryMemoSize() const { return m_clefCarryEntries; }
    void ForgetClefCarry();

    // While an importer adds bar after bar, a change in a measure tells only the markings that may cover its
    // notes (CStaff::CoveredNotesMayHaveChanged) instead of asking all of the staff's. Passes open and close it
    // in pairs (they nest); when the last closes, the staves drop their indexes.
    void BeginCoverageIndex() { ++m_coverageIndexDepth; }
    void EndCoverageIndex();
    bool IsIndexingCoverage() const { return m_coverageIndexDepth > 0; }

    // While a pass removes many clefs, the staves put off recomputing their pitches (CStaff::PropagateClefs)
    // and each staff it touched recomputes them once when the pass ends: a recomputation per clef would walk
    // the whole staff once per clef. Such passes read no pitch meanwhile. Passes open and close it in pairs.
    void BeginPitchDeferral() { ++m_pitchDeferralDepth; }
    void EndPitchDeferral();
    bool IsDeferringPitches() const { return m_pitchDeferralDepth > 0; }
    void DeferPitchesOf(CStaff* staff);

private:
    // Re-makes the barline chain: system 0 keeps its start barline, every end barline is the next system's
    // start barline, missing barlines are made. Answers whether anything changed.
    bool RelinkBarlineChain();

    CPart* m_part = nullptr;
    std::vector<CSystem*> m_systems;  // owned
    std::vector<CStaff*> m_staves;    // owned
    std::int32_t* m_idCounter;
    std::int32_t m_ownCounter = 0;
    int m_clefCarryDepth = 0;
    std::uint64_t m_clefCarryStamp;      // the stamp of the measures' entries that the memo holds
    std::size_t m_clefCarryEntries = 0;  // how many measures hold an entry with that stamp
    int m_pitchDeferralDepth = 0;
    int m_coverageIndexDepth = 0;
    std::vector<CStaff*> m_pitchesStale;  // staves whose pitches wait for the end of the deferral
    mutable std::unordered_map<TObjectId, int> m_systemPlaceById;  // id: the system's place when last indexed
};

// Defers the pitch recomputation of the part's staves for one pass (CSystemManager::BeginPitchDeferral).
class CPitchDeferralPass {
public:
    explicit CPitchDeferralPass(CSystemManager& manager) : m_manager(manager) { m_manager.BeginPitchDeferral(); }
    ~CPitchDeferralPass() { m_manager.EndPitchDeferral(); }
    CPitchDeferralPass(const CPitchDeferralPass&) = delete;
    CPitchDeferralPass& operator=(const CPitchDeferralPass&) = delete;

private:
    CSystemManager& m_manager;
};

// Holds the part's clef memo open for one pass (CSystemManager::BeginClefCarry).
class CClefCarryPass {
public:
    explicit CClefCarryPass(CSystemManager* manager) : m_manager(manager) {
        if (m_manager)
            m_manager->BeginClefCarry();
    }
    ~CClefCarryPass() {
        if (m_manager)
            m_manager->EndClefCarry();
    }
    CClefCarryPass(const CClefCarryPass&) = delete;
    CClefCarryPass& operator=(const CClefCarryPass&) = delete;

private:
    CSystemManager* m_manager;
};

// An importer's pass over a part it builds bar after bar: the clef memo stays open and the staves index their
// markings' coverage, so that each bar costs the same however many came before it.
class CBarAppendPass {
public:
    explicit CBarAppendPass(CSystemManager* manager) : m_clefs(manager), m_manager(manager) {
        if (m_manager)
            m_manager->BeginCoverageIndex();
    }
    ~CBarAppendPass() {
        if (m_manager)
            m_manager->EndCoverageIndex();
    }
    CBarAppendPass(const CBarAppendPass&) = delete;
    CBarAppendPass& operator=(const CBarAppendPass&) = delete;

private:
    CClefCarryPass m_clefs;
    CSystemManager* m_manager;
};

}  // namespace corv
