#pragma once
// One staff of a part, running through all of its systems: the row of measures, one per system, that a single
// instrument line occupies. The staff refers to its measures by system index (their systems own them) and
// owns what belongs to the line as a whole: names, instrument template, ossia kind, bracket grouping, the four
// MIDI instruments of its voices and its drum-key maps. Owned by the system manager of its part.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/DrumKeyMaps.h"
#include "doctables/IInstrumentStaff.h"
#include "model/CScoreObject.h"
#include "symbols/PitchGroups.h"

namespace corv {
class CChunk;
class CMidiTrack;
class CDizWriteStream;
class CDurationChunk;
class CInstrumentList;
class CInstrumentTemplateTable;
class CLongChunkData;
class CMeasureChunk;
class CMeasure;
class CMetaEvChunk;
class CMidiInstrument;
class CNoteChunk;
class COperationRecorder;
class CPart;
class CPasteAssociations;
class CSystemManager;
class CTupletChunkData;
class CVerticalEventChunk;
struct TEventSnapshot;

class CStaff : public CScoreObject, public IInstrumentStaff {
public:
    static constexpr int kVoiceCount = 4;
    static constexpr std::uint32_t kDefaultGrouping = 7;
    // Ossia kinds.
    static constexpr std::int32_t kNormal = 0;
    static constexpr std::int32_t kOssiaAbove = 1;
    static constexpr std::int32_t kOssiaBelow = 2;

    explicit CStaff(TObjectId id);
    ~CStaff() override;
    CStaff(const CStaff&) = delete;
    CStaff& operator=(const CStaff&) = delete;

    // Manager, index, one empty slot per system and the four voice instruments.
    void Init(CSystemManager* manager, int index, int systemCount);
    CSystemManager* GetSystemManager() const { return m_manager; }
    void SetSystemManager(CSystemManager* manager) { m_manager = manager; }
    CPart* GetPart() const;
    // The staff's MIDI twin, null without one (ScoreMidiTwins.cpp).
    CMidiTrack* GetMidiTrack() const;
    // The document's object-id counter, reached through the part; null when the staff is in no part. Callers
    // take the next id by incrementing it.
    std::int32_t* GetIdCounter() const;
    // The next chunk of the kind (0: any) after `after` along the staff, going on into the staff's measures of
    // the following bars; null at the staff's end or when `after` is in no measure of the staff.
    CMeasureChunk* FindNextChunkOfKind(const CMeasureChunk& after, TKindCode kind) const;
    // The duration chunk of voice slot `voice` in the nearest non-grace vertical event after (before) the
    // chunk's event along the staff, going on into the measures of the following (preceding) slots; from the
    // start of slot 0's measure (the end of the last slot's) for null. A duration chunk stands for its vertical
    // event. None at the staff's end, for a voice outside 0..3, or for a chunk in no measure of the staff
    // (CStaffNavigation.cpp).
    CDurationChunk* FindNextChunkInVoice(const CChunk* chunk, int voice) const;
    CDurationChunk* FindPreviousChunkInVoice(const CChunk* chunk, int voice) const;
    // The duration chunk of the chunk's voice after it (before it with `backward`) along the staff, going on into
    // the measures of the following (preceding) bars: FindNextChunkInVoice or FindPreviousChunkInVoice with the
    // chunk's own voice slot.
    CDurationChunk* FindNextDurationChunk(const CDurationChunk& chunk, bool backward) const;
    // Walks along the staff measure by measure (CStaffNavigation.cpp): from just after (before) the chunk in its
    // measure, or from the start of slot 0's measure (the end of the last slot's) for null, on through the
    // following (preceding) slots. Each answers what the measure's own finder of the same name finds first:
    // the next "vert" chunk, the next (previous) non-grace vertical event, the previous chunk of the kind (0:
    // any), the next filled voice of the chunk's column or of a later one. None at the staff's end, and none
    // for a chunk in no measure of this staff.
    CMeasureChunk* FindNextVerticalEventChunk(const CMeasureChunk* chunk) const;
    CVerticalEventChunk* FindNextVerticalEvent(const CMeasureChunk* chunk) const;
    CVerticalEventChunk* FindPreviousVerticalEvent(const CMeasureChunk* chunk) const;
    CMeasureChunk* FindPreviousChunkOfKind(const CMeasureChunk* chunk, TKindCode kind) const;
    CDurationChunk* FindNextVoiceChunk(const CDurationChunk* chunk) const;
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    // -1 for an ossia staff, else the position among the part's normal staves.
    int GetNonOssiaIndex() const;
    CStaff* GetNextStaff() const;
    CStaff* GetPreviousStaff() const;

    std::int32_t GetOssiaKind() const { return m_ossiaKind; }
    void SetOssiaKind(std::int32_t kind) { m_ossiaKind = kind; }
    bool IsOssia() const { return m_ossiaKind != kNormal; }
    // Whether the clef in force at the start of the first bar is the tablature clef.
    bool IsTablature() const;
    // A percussion staff: its first clef is the percussion clef.
    bool IsPercussion() const;
    // Whether some measure of the staff holds a duration chunk in voice slot `voice` (0..3).
    bool IsVoiceUsed(int voice) const;
    // Sets used[key] for the MIDI key of every note of every vertical event of the staff.
    void MarkUsedKeys(std::array<bool, 256>& used) const;
    // The name of the voice's instrument: its own program's name when it has one, else the staff template's.
    std::string GetVoiceInstrumentName(int voice);
    int CountOssiasAbove() const;
    int CountOssiasBelow() const;
    CStaff* GetOssiaAbove(int n) const;
    CStaff* GetOssiaBelow(int n) const;
    // The n-th ossia staff above (below) a normal staff; for n equal to the count a new one is made through the
    // recorder, directly above this staff (below the ossia staves below it), with a measure in every system,
    // each taking the staff geometry of the model staff's slot-0 measure (CStaffNavigation.cpp). None for an
    // ossia staff, for n past the count, or when a step is refused.
    CStaff* GetOrCreateOssiaAbove(COperationRecorder* recorder, int n, const CStaff& modelStaff);
    CStaff* GetOrCreateOssiaBelow(COperationRecorder* recorder, int n, const CStaff& modelStaff);

    // Measure slots, one per system.
    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    CMeasure* GetMeasure(int slot) const;
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }
    // One list per measure slot (empty for an empty slot), each with a snapshot of every vertical event of that
    // measure (CMeasure::CollectEventSnapshots).
    void CollectEventSnapshots(std::vector<std::vector<TEventSnapshot>>& lists) const;
    // Stores the measure and tells it its staff.
    void SetMeasure(int slot, CMeasure* measure);
    // Inserts before the slot (past the end appends).
    void InsertMeasure(int slot, CMeasure* measure);
    // Empties the slot and answers its measure; without keepSlots the empty slots close up.
    CMeasure* TakeMeasure(int slot, bool keepSlots);
    void RemoveMeasureSlot(int slot);
    void ResizeMeasureSlots(int count);
    int IndexOfMeasure(const CMeasure* measure) const;
    CMeasure* FindMeasureById(TObjectId id) const;
    CMeasure* GetFirstShownMeasure() const;
    // The measure in the slot after the given one; slot 0's for null; null after the last.
    CMeasure* GetNextMeasure(const CMeasure* measure) const;
    // Whether some measure of the staff is present, that is shown: a measure is made shown.
    bool HasPresentMeasure() const;
    bool AllMeasuresHoldOnlyAnchors() const;
    // Whether some measure has its staff lines visible, is shown, holds a selection of the kind
    // (CMeasure::HasSelection, 0: any), holds a chunk of the voice (CMeasure::HasVoice); empty slots count as
    // no measure (CStaffNavigation.cpp).
    bool AnyMeasureLineVisible() const;
    bool AnyMeasureShown() const;
    bool AnyMeasureHasSelection(TKindCode kind) const;
    bool AnyMeasureHasVoice(int voice) const;
    // The least common multiple of CMeasure::GetDivisionsNeeded over the measures, from 1; held at the largest
    // 32-bit value as the part's is.
    std::int32_t GetDivisionsLcm() const;
    // One slot per system of the part; every empty slot gets a new measure.
    void CreateMissingMeasures();
    // The measures of a staff just added to a part, one in every system: CreateMissingMeasures. The new ids come
    // from the document's counter that the recorder hands out too.
    void CreateMeasures(COperationRecorder* /*recorder*/) { CreateMissingMeasures(); }
    // A new measure in the staff's empty slot of the system (CSystemManager::CreateMeasureWithUndo); null when
    // the slot is taken or out of range.
    CMeasure* CreateMeasureWithUndo(COperationRecorder* recorder, int systemIndex);
    // Appends the other staff's measures after this staff's own (each told its new staff; the other's slots are
    // emptied) and takes over its spanning markings. For two parts being joined (CStaffNavigation.cpp).
    void AppendMeasuresFrom(CStaff& other);
    // Every measure drops its chunks and goes with its system slot, the staff leaves the part; all of it is
    // reported in `deleted` and deleted.
    void RemoveAndDelete(std::vector<CScoreObject*>* deleted);
    // RemoveAndDelete when every measure holds only anchors; answers whether the staff went.
    bool RemoveIfEmpty(std::vector<CScoreObject*>* deleted);
    // Passes of a copy into the score clipboard (CopyPasses.cpp). PullSpanAnchorsInside: the anchors of
    // spanning markings that lie before the staff's first vertical event (after its last) move to just before
    // (after) it; a marking wholly outside goes with its anchors, all reported in `deleted`. RemoveInto:
    // RemoveAndDelete, reporting in `deleted` everything the staff held, down to the notes of its chords.
    bool PullSpanAnchorsInside(COperationRecorder* recorder, std::vector<CScoreObject*>* deleted);
    void RemoveInto(std::vector<CScoreObject*>* deleted);
    // The spanning markings alone of PasteInto (CPartPaste.cpp).
    bool PasteSpans(CStaff& target, COperationRecorder* recorder, CPasteAssociations& associations, int systemIndex,
                    std::int32_t offset) const;

    // Spanning markings: the data objects of the markings that live on this staff, in the order they were
    // added; owned. A data object joins and leaves through CLongChunkData::SetStaff.
    const std::vector<CLongChunkData*>& GetSpanningData() const { return m_spanning; }
    // Pastes this (clipboard) staff into `target` (CStaffPaste.cpp): unless spanningOnly, each measure in slot
    // order into the target's measure of the systems from systemIndex on (a system the target part lacks, or
    // one without width, is inserted and sized like the source's), with the time signature its system starts
    // and its system's spacing; then every spanning marking, placed positionOffset further and linking the
    // pasted copies; then, unless spanningOnly, the grouping, template and names. The associations learn that
    // the target stands for this staff. False when a system could not be found or made, or a step refused.
    bool PasteInto(CStaff& target, COperationRecorder* recorder, CPasteAssociations& associations, int systemIndex,
                   std::int32_t positionOffset, bool spanningOnly) const;
    CLongChunkData* FindSpanningDataById(TObjectId id) const;
    // The property dialogs' staff-wide setters (CScoreSetAll.cpp), in the caller's undo step. From `from` on,
    // in staff order, every tuplet whose numbers are `division` and `value` takes the hidden flag. Every note head
    // of the staff written like the model (pitch, accidental, note value and dots of its chord, grace or not)
    // takes the head kind. Each answers false when a change was refused.
    bool SetFollowingTupletsHiddenWithUndo(COperationRecorder* recorder, std::int32_t division, std::int32_t value,
                                           const CTupletChunkData& from, bool hidden);
    bool SetMatchingNoteHeadTypeWithUndo(COperationRecorder* recorder, const CNoteChunk& model, std::int32_t kind);
    // From the tuplet `from` on, along the staff, every tuplet whose numbers are `division` and `value` takes the
    // hidden flag, as long as each such tuplet lies in the bar of the one before it or in the next bar: the walk
    // ends at the first tuplet further away (`from`'s own bar counts as the first). False when a change was
    // refused.
    bool SetTupletsHiddenWithUndo(COperationRecorder* recorder, std::int32_t division, std::int32_t value,
                                  const CTupletChunkData& from, bool hidden);
    // Appends the data object unless the list holds it; the data object's SetStaff calls it.
    void AddSpanningData(CLongChunkData& data);
    // Takes it out of the list without deleting it.
    void RemoveSpanningData(CLongChunkData& data);
    // Moves a listed data object to place `index` of the list (the end when past it), so that a marking brought
    // back by undo is saved where it was.
    void MoveSpanningDataTo(const CLongChunkData& data, int index);
    int IndexOfSpanningData(const CLongChunkData& data) const;
    // Every data object goes to the other staff and this staff's list is emptied.
    void MoveSpanningMarkingsTo(CStaff& other);
    // Every marking is deleted whole (CLongChunkData::DeleteWithUndo), newest first so that undo brings them
    // back in their list order. No pagination here: the caller's edit paginates, recording what it shows or
    // hides. False, at the first refusal, when a marking could not go.
    bool DeleteSpanningMarkingsWithUndo(COperationRecorder* recorder);
    // During a load: the data object joins the list when the staff's record lists it and its own record names
    // this staff, and it is on no staff yet. Both sides' LinkByKind ask it, whichever is offered first.
    bool TakeLoadedSpanningData(CLongChunkData& data);
    // Re-creates and lays out the visible pieces of every marking.
    void RebuildSpanningMarkings();
    // Every marking fills the notes of its MIDI twin again (CLongChunkData::RefillMidiPeer).
    void RefillMidiPeers();
    // Lays the existing pieces of every marking out again.
    void LayoutSpanningMarkings();
    // Every marking of the staff hears of a change in the measure that may change the notes it covers. Calls made
    // while the markings are being told, or while the staff is being deleted, are dropped.
    void CoveredNotesMayHaveChanged(const CMeasure& measure);
    // While the part indexes coverage (CSystemManager::BeginCoverageIndex), a change in a measure tells only the
    // markings that keep covered notes and have an anchor or a piece in it or no end anchor yet, in list order,
    // instead of asking every marking of the staff: an importer appending bars stays linear. The index is made
    // when first asked and dropped when the list is reordered or the pass ends (CStaffCoverage.cpp).
    void DropCoverageIndex();
    // The same, then every marking that can no longer stand (a beam without stems, a tie or glissando without
    // both notes, a slur without both anchors, ...) is deleted: through the recorder (one step with a history),
    // or at once without one.
    void PruneIncompleteSpanningMarkingsWithUndo(COperationRecorder* recorder);

    // Reference rows for readers that fill them by hand (the reader of old files).
    void InitReferences();
    void SetPartReference(TObjectId id);
    // Appends the id to the measure row and an empty measure slot.
    void AddMeasureReference(TObjectId id);
    void AddSpanningReference(TObjectId id);
    // Every measure without a key signature of its own takes the one in force from the measure before it.
    // Every measure in slot order recomputes its pitches with the clef the measure before it ends with.
    void PropagateClefs();
    // ClearClefs forgets the clef every measure of the part was remembered to carry in, so that each asks the
    // measures before it again, and gives every measure of the staff no start or end clef. RelinkClefs, after
    // clefs were added or removed, does that and PropagateClefs while clef chaining is on, nothing while it is
    // off. RelinkClefsFrom, after measures came, went or changed places, chains the start and end clefs again
    // from the measure in `slot` on until a measure already starts with the clef it is handed (CMeasure::
    // ChainClef); nothing while clef chaining is off.
    void ClearClefs();
    void RelinkClefsFrom(int slot);
    void RelinkClefs() {
        if (!m_clefChaining)
            return;
        ClearClefs();
        PropagateClefs();
    }
    void RelinkKeySignatures();
    // Dynamics along the staff (CMeasureDynamics.cpp): ClearDynamics gives every measure no start or end dynamic;
    // PropagateDynamics walks the measures in slot order, each starting with the end dynamic of the one before;
    // RelinkDynamics does both. A call made while the staff is chaining them already is dropped.
    void ClearDynamics();
    void PropagateDynamics();
    void RelinkDynamics();
    // Every measure refreshes its pedal marks' copies (CMeasure::RefreshPedals).
    void RefreshPedals();

    // Names: an ossia staff shows its ossia name; the own texts are empty while the template's are shown.
    const std::string& GetOwnName() const { return m_name; }
    const std::string& GetOwnAbbreviation() const { return m_abbreviation; }
    std::string GetName() const;
    std::string GetAbbreviation() const;
    void SetName(std::string name) { m_name = std::move(name); }
    void SetAbbreviation(std::string abbreviation) { m_abbreviation = std::move(abbreviation); }
    std::int32_t GetTemplate() const { return m_template; }
    void SetTemplate(std::int32_t index) { m_template = index; }
    // Grand-staff grouping bits of the grouping word.
    static constexpr std::uint32_t kGroupMember = 0x100;
    static constexpr std::uint32_t kGroupStart = 0x200;
    static constexpr std::uint32_t kGroupEnd = 0x400;
    std::uint32_t GetGrouping() const { return m_grouping; }
    void SetGrouping(std::uint32_t flags) { m_grouping = flags; }
    bool IsInSameGroup(const CStaff* other) const;
    // Undoable forms (UndoableSetters.cpp); see CScore. Names equal to the template's are stored empty, so
    // that the staff goes on showing its template's texts.
    bool SetNameAndAbbreviationWithUndo(COperationRecorder* recorder, std::string name, std::string abbreviation);
    bool SetTemplateWithUndo(COperationRecorder* recorder, std::int32_t index);
    bool SetBracketingWithUndo(COperationRecorder* recorder, std::uint32_t flags);
    // The staff's pan (0..127) as a pan controller event for each voice at the start of its first measure, in
    // one undo step; nothing without a first measure.
    static constexpr std::int32_t kPanController = 10;
    bool SetPanWithUndo(COperationRecorder* recorder, std::int32_t pan);
    // One key for the whole staff: every own key signature is deleted and one is inserted at the first measure
    // with the key of the first shown measure (no accidentals, sharps, when it has none or none is shown).
    // Defined in symbols/SignatureUndoableSetters.cpp.
    bool UnifyKeySignaturesWithUndo(COperationRecorder* recorder);
    // Every clef of every measure is deleted; UnifyClefsWithUndo then inserts one at the start of the first
    // measure with the start clef of the first shown measure (treble when it has none or none is shown).
    // Defined in symbols/ClefUndoableSetters.cpp.
    bool DeleteClefsWithUndo(COperationRecorder* recorder);
    bool UnifyClefsWithUndo(COperationRecorder* recorder);
    // Staff kinds and the key passes along the staff (StaffKindConversions.cpp). The conversions are one undo
    // step "Insert clef" with a history and nest in the caller's. MakeStandardStaff gives every measure five
    // lines of the staff's height, one treble clef (bass for a tablature staff of fewer than six strings) and
    // no notes; MakePercussion (nothing on a percussion staff) one percussion clef and no key signatures;
    // MakeTablature `strings` lines of the staff's height, the tablature clef tuned by `pitches` (the
    // first for the highest string) when given, no key signatures, no notes, no names of its own, its voices following
    // the template, and the guitar template (6 strings) or the other plucked one. MakeTablature refuses
    // fewer than two strings or fewer pitches than strings, changing nothing.
    bool MakeStandardStaff(COperationRecorder* recorder);
    bool MakePercussion(COperationRecorder* recorder);
    bool MakeTablature(COperationRecorder* recorder, int strings, const std::vector<std::int32_t>* pitches,
                       bool convertExisting);
    // The staff's measures of systems first..last (last clamped to the staff's last measure), each set where it
    // differs, inside the caller's transaction: the staff space and the lines (count, base step and flag).
    bool SetStaffSpaceRangeWithUndo(COperationRecorder* recorder, std::int32_t space, int first, int last);
    bool SetLinesRangeWithUndo(COperationRecorder* recorder, int first, int last, std::int32_t lines, std::int32_t base,
                               std::int32_t flag);
    // After its drum maps changed the staff's notes read their drums anew: every measure recomputes its pitches,
    // every chord caches its notes' keys from the new maps and the event times follow.
    void RefreshMeasures();
    // Every key signature a measure owns is deleted, inside the caller's transaction.
    bool DeleteKeySignaturesWithUndo(COperationRecorder* recorder);
    // A key signature that repeats the one in force is deleted; the measures it governed join the one before.
    bool RemoveRedundantKeySignatures(COperationRecorder* recorder);
    // Every chord of the staff caches its notes' MIDI keys again; every measure recomputes its event times.
    void RefreshNoteKeys();
    void RecalcEventTimes();
    // The ossia check (OssiaStaffChecks.cpp): a bar of an ossia staff holding a piece of an ossia marking is
    // shown, any other shown bar keeps only its clefs and is hidden. Answers whether some bar holds a piece; a
    // normal staff answers true and changes nothing.
    bool CheckOssiaWithUndo(COperationRecorder* recorder);
    // Whether some bar holds a piece of an ossia marking: what the ossia check answers, without changing anything.
    bool HoldsOssiaPiece() const;
    // Staff-row edits of the line commands (StaffRowEdits.cpp), inside the caller's transaction.
    // DeleteVoiceInRange deletes the voice from the measures of slots first..last (clamped), and every time
    // column it leaves without voices. CopyGeometryToLeadingHiddenWithUndo gives the hidden measures before the first
    // shown one that measure's staff geometry.
    bool DeleteVoiceInRange(COperationRecorder* recorder, int voice, int first, int last);
    bool CopyGeometryToLeadingHiddenWithUndo(COperationRecorder* recorder);
    // When the first measure is hidden: the first clef and the first key signature of the hidden measures that
    // follow it move into it (a kind the first measure starts with of its own stays there instead), in a
    // transaction of their own, so that the staff shown from its start reads as it did. False when a move was
    // refused.
    bool PullSignaturesToFirstMeasure(COperationRecorder* recorder);
    // GridUndoableSetters.cpp.
    bool SetDrumSetWithUndo(COperationRecorder* recorder, const TDrumKeyMaps& maps);
    // A program equal to the template's is stored as 255, so that the voice follows the template. False for a
    // voice outside 0..3.
    bool SetVoiceInstrumentWithUndo(COperationRecorder* recorder, int voice, std::uint8_t program);
    // Deletes the staff in one undo step "Delete staff" (StaffStructureEdits.cpp): a normal staff takes the
    // ossia staves directly above and below it along; the spanning markings and the measures go first, with
    // undo, then the staff. Refused (nothing changed) for the last staff of a part and while the staff holds
    // a marking that cannot be deleted with undo.
    bool DeleteWithUndo(COperationRecorder* recorder);
    // Whether DeleteWithUndo would go ahead: the staff is in a part, it and the ossia staves going with it leave
    // at least one staff, and every spanning marking on them can be deleted with undo.
    bool CanDeleteWithUndo() const;
    // Shows every measure present that is hidden (MeasureGeometryEdits.cpp); answers whether any was.
    bool ShowAllMeasures(COperationRecorder* recorder);
    // Every measure takes the space above, space below and staff space (MeasureGeometryEdits.cpp); false when a
    // change was refused.
    bool SetStaffGeometryWithUndo(COperationRecorder* recorder, std::int32_t above, std::int32_t below,
                                  std::int32_t space);
    // Empties the staff inside the caller's transaction, the ossia staves directly above and below a normal staff
    // first (nearest first): every spanning marking is deleted and every measure cleared and hidden; the staves
    // and their measures stay. Refused, changing nothing, while a staff holds a marking that cannot be deleted
    // with undo.
    bool ClearWithUndo(COperationRecorder* recorder);
    // The staff's own values as bytes (names, grouping, template, voices, drum maps) and back: what the
    // re-created staff of an undone deletion takes.
    std::vector<std::uint8_t> SaveOwnValues();
    void RestoreOwnValues(const std::vector<std::uint8_t>& values);

    // The voice's instrument, made on first use: in the document's instrument list when there is one,
    // otherwise owned by the staff.
    CMidiInstrument* GetVoice(int voice);
    // Makes `instrument` (held by the document's instrument list or another voice, not owned) the voice's
    // instrument, so that several voices or staves can play through one, and links it back to this staff's
    // voice. The instrument it replaces no longer plays this staff.
    void SetVoiceObject(CMidiInstrument* instrument, int voice) override;
    // An instrument being deleted: the voices playing through it are left empty (GetVoice makes a new one).
    void ForgetVoiceObject(const CMidiInstrument* instrument) override;
    // A new instrument for the voice: from the document's instrument list when there is one, otherwise one the
    // staff owns. GetVoice links it to the voice.
    CMidiInstrument* CreateVoiceInstrument(int voice);
    // The program byte of the voice's instrument: 0..127, or 255 (CMidiInstrument::kProgramOfStaff) while the
    // voice plays its template's program. A voice outside 0..3 reads 255 and sets nothing.
    std::uint8_t GetVoiceProgram(int voice);
    // Whether the voice's instrument has no program of its own, so that its template's program plays.
    bool HasTemplateProgram(int voice);
    void SetVoiceProgram(int voice, std::uint8_t program);
    // Hands the instruments the staff owns to the document's instrument list (nothing without a document).
    void RegisterVoices();
    // The score's instrument templates and the document's instrument list, or null outside a document.
    const CInstrumentTemplateTable* GetInstrumentTemplates() const;
    CInstrumentList* GetInstrumentList() const;
    const TDrumKeyMaps& GetDrumKeyMaps() const { return m_drumKeyMaps; }
    void SetDrumKeyMaps(const TDrumKeyMaps& maps) { m_drumKeyMaps = maps; }

    // Staff passes (CStaffPasses.cpp): walks over the measures in slot order, or over the spanning markings in
    // list order, applying one measure, symbol or marking operation to each. A pass that may change the list it
    // walks walks a copy of it. The ...WithUndo passes record in the caller's transaction.
    //
    // While clef chaining is off (a score being built from MIDI data) PropagateClefs leaves the clefs alone;
    // turning it on again chains them at once.
    void DisableClefChaining() { m_clefChaining = false; }
    void EnableClefChaining();
    bool IsClefChaining() const { return m_clefChaining; }
    // A clef at the start of a bar that repeats the clef in force is deleted; the chain is linked again after.
    bool RemoveUselessClefs(COperationRecorder* recorder);
    // Every measure recomputes its pitches with the clef it carries in.
    void RecalcPitches();
    // The staff's name as a track-name MIDI event in its first measure: FindTrackNameEvent answers the first
    // track-name meta event along the staff. UpdateTrackNameEvent deletes it on an ossia staff; otherwise it
    // gives it the staff's name, or inserts one at the start of the first measure (with a recorder through it,
    // without one directly with an id of the document's counter; nothing without either). Answers the event.
    CMetaEvChunk* FindTrackNameEvent() const;
    CMetaEvChunk* UpdateTrackNameEvent(COperationRecorder* recorder);
    // Spanning markings. RecreateSpanningPieces moves every marking whose anchors went to another staff there
    // (ids from the document's counter; nothing without one); UnhighlightSpanningMarkings clears every
    // marking's highlight; RemoveInvalidSpanningMarkingsWithUndo deletes every marking that cannot stand (a beam
    // of fewer than two stems).
    void RecreateSpanningPieces();
    void UnhighlightSpanningMarkings();
    bool RemoveInvalidSpanningMarkingsWithUndo(COperationRecorder* recorder);
    // The property dialogs' "apply to all": every marking of the family on the staff, in list order, takes the
    // values through its undoable setter. Hairpins and crescendo words only for direction 1 or 2, and only
    // those of that direction; tuplets only those of the two numbers given.
    bool ApplyDynamicsProperties(COperationRecorder* recorder, int begin, int end, int direction);
    bool ApplyCrescendoProperties(COperationRecorder* recorder, int begin, int end, int direction);
    bool ApplySlurProperties(COperationRecorder* recorder, int percent, bool on);
    bool ApplyTrillProperties(COperationRecorder* recorder, int value);
    // Tempo-change spans only those whose type (subtype) is the one given.
    bool ApplyAccelerandoProperties(COperationRecorder* recorder, int begin, int end, int type);
    bool ApplyTupletProperties(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                               const std::string& label);
    // Tuplets by pattern (StaffTuplets.cpp): every beam of the staff lying in one bar, taken with as many rests
    // of its voice before and after it in the bar as the pattern (a duration pattern text, DurationPattern.h)
    // begins and ends with, whose values read exactly the pattern and none of which is in a tuplet yet, gets a
    // tuplet of the numbers and label over it. Answers how many were made.
    int InsertTupletsWithUndo(COperationRecorder* recorder, const std::string& pattern, std::int32_t actual,
                              std::int32_t normal, const std::string& label);
    // Selection passes over the selected stems ("stem" and "tstm") of the staff, in staff order.
    // BeamSelectedWithUndo makes one new beam over those of the voice and grace kind that are eighths or
    // shorter (each leaving the beam it was in) and answers it, null when it would hold fewer than two stems.
    // UnbeamSelectedWithUndo takes every selected stem out of its beam and answers whether all of them were
    // beamed, by one beam. DropSingleStemBeamsWithUndo lets the stem of a beam of one stem go.
    // SplitSelectedChordsWithUndo splits every selected chord; ClearPermanentVoiceOfSelectionWithUndo gives
    // every selected voice chunk its voice back to the voice orderer.
    CLongChunkData* BeamSelectedWithUndo(COperationRecorder* recorder, int voice, bool grace);
    bool UnbeamSelectedWithUndo(COperationRecorder* recorder);
    bool DropSingleStemBeamsWithUndo(COperationRecorder* recorder);
    bool SplitSelectedChordsWithUndo(COperationRecorder* recorder);
    bool ClearPermanentVoiceOfSelectionWithUndo(COperationRecorder* recorder);
    // FlipSelectedStemsWithUndo turns the stem of every selected chord (a beamed one turns with its beam) and,
    // when one turned, orders the voices again from the first bar on; it answers whether one turned.
    // SplitSelectedEventsWithUndo (MergeSelectedEventsWithUndo) has every measure split (merge) its events with
    // selected voices, then, when one did, orders the voices again from the first bar on.
    bool FlipSelectedStemsWithUndo(COperationRecorder* recorder);
    bool SplitSelectedEventsWithUndo(COperationRecorder* recorder);
    bool MergeSelectedEventsWithUndo(COperationRecorder* recorder);
    // The measure's selection pass of the same name on every measure, in slot order. SwapVoiceOrderOfSelection
    // and ShiftSelected answer whether any measure changed; the others whether every measure did its part.
    bool SwapVoiceOrderOfSelectionWithUndo(COperationRecorder* recorder);
    bool ToggleHalfBeamsOfSelectionWithUndo(COperationRecorder* recorder);
    bool ClearArticulationsOfSelectionWithUndo(COperationRecorder* recorder);
    bool ChangeArticulationOfSelectionWithUndo(COperationRecorder* recorder, int kind, bool above);
    bool ShiftSelectedWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves);
    // Every measure places the voices of its events clear of each other.
    void ResolveCollisions();
    // Deletes the voice from the measures first..last of the staff (null: the first and the last slot); nothing
    // when a measure given is not on the staff.
    bool DeleteVoiceWithUndo(COperationRecorder* recorder, const CMeasure* first, const CMeasure* last, int voice);
    // Anchors of spanning markings lying before the first vertical event of the staff move onto it, from the
    // first bar up to the first bar holding an event; then those after the last event, from the last bar back.
    // Anchors listed in `deleted` are left alone.
    bool RelocateEdgeAnchorsWithUndo(COperationRecorder* recorder, std::vector<CScoreObject*>* deleted);
    // The smallest staff position of the chunks of the kind over the measures (selected ones only when asked),
    // INT32_MAX without one; the setter gives each such chunk of every measure the position.
    std::int32_t GetMinStaffPositionOfKind(TKindCode kind, bool selectedOnly) const;
    bool SetStaffPositionOfKindWithUndo(COperationRecorder* recorder, TKindCode kind, std::int32_t position,
                                        bool selectedOnly);
    // "Vertical alignment" on the staff's selected positioned symbols (texts, dynamics, chord symbols ...): with
    // the selection in one time column they all take the smallest staff position among them
    // (AlignSelectedColumnWithUndo); across several columns the symbols of each kind take the smallest of that
    // kind (AlignSelectedColumnsWithUndo). In the caller's transaction; each answers whether the staff held a
    // selected positioned symbol.
    bool AlignSelectedColumnWithUndo(COperationRecorder* recorder);
    bool AlignSelectedColumnsWithUndo(COperationRecorder* recorder);
    // Measure-wide value passes: the measure operation of the same name on every measure, in slot order.
    // CompressVelocities, ResetVelocities, DeleteHiddenTempoMarks and CompressTempi answer whether any measure
    // changed; the others whether every measure did its part.
    bool CompressVelocitiesWithUndo(COperationRecorder* recorder, double factor);
    bool ResetVelocitiesWithUndo(COperationRecorder* recorder, std::int32_t velocity);
    bool DeleteHiddenTempoMarksWithUndo(COperationRecorder* recorder);
    bool CompressTempiWithUndo(COperationRecorder* recorder, double factor);
    bool SetDynamicsVolumeWithUndo(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind);
    bool SetTempoWordTempoWithUndo(COperationRecorder* recorder, std::int32_t tempo, std::int32_t word);
    bool SetArpeggioPropertyWithUndo(COperationRecorder* recorder, std::uint8_t value);
    bool SetDurationParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value, bool onStems,
                                  bool onRests);
    bool SetHeadKindWithUndo(COperationRecorder* recorder, const CNoteChunk* model, std::int32_t kind);
    bool SetHeadKindOfSelectionWithUndo(COperationRecorder* recorder, std::int32_t kind);
    // After recognition: every trill moves its anchors onto the event it was read at, and every tuplet fits
    // itself to the beams of its members. No undo.
    void FinishSpanningRecognition();
    // Measure-wide settings. HideAllMeasuresWithUndo hides every measure present; ShowRangeWithUndo shows the
    // hidden measures of systems first..last (last clamped), with addRests each with a whole rest.
    // SetSpaceAbove, SetSpaceBelow and SetStaffSpace store the value in every measure directly, for a new part.
    bool HideAllMeasuresWithUndo(COperationRecorder* recorder);
    bool ShowRangeWithUndo(COperationRecorder* recorder, int first, int last, bool addRests);
    void SetSpaceAbove(std::int32_t value);
    void SetSpaceBelow(std::int32_t value);
    void SetStaffSpace(std::int32_t value);
    // One list per measure slot (empty for an empty slot): CMeasure::CollectPitchGroups.
    std::vector<TMeasurePitchGroups> CollectPitchGroups() const;

    void SetMarked(bool marked) override;
    bool UpdateMarked() override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    void CollectLeafObjects(std::vector<CScoreObject*>& list) override;
    // Rebuilds the spanning markings' pieces, hands the voices to the document's list and gives every measure
    // the key in force.
    void AfterLoad() override;
    // The part whose manager holds the staff.
    CScoreObject* GetOwner() const override;
    void Save(CDizWriteStream& out, bool selectionOnly);

    // The measure ids the record listed, until the load has linked them.
    int GetMeasureReferenceCount() const;

protected:
    // The record names its measures and spanning markings, which are saved with it.
    bool MustFindRow(int row) const override;

private:
    // The score's template table when it has a row for this staff's template, else null.
    const CInstrumentTemplateTable* GetOwnTemplateTable() const;
    void ReadVoiceBlock(CDizReadStream& in, int voice);
    void WriteVoiceBlock(CDizWriteStream& out, int voice);

    bool m_clefChaining = true;
    CSystemManager* m_manager = nullptr;
    int m_index = 0;
    std::vector<CMeasure*> m_measures;  // not owned
    std::int32_t m_ossiaKind = kNormal;
    std::int32_t m_template = 0;
    std::string m_name;
    std::string m_abbreviation;
    std::uint32_t m_grouping = kDefaultGrouping;
    std::array<CMidiInstrument*, kVoiceCount> m_voices{};
    // The voices no instrument list holds.
    std::array<std::unique_ptr<CMidiInstrument>, kVoiceCount> m_ownedVoices;
    // Solo is the instrument list's state: a loaded solo flag waits until the voices join the list.
    std::array<bool, kVoiceCount> m_pendingSolo{};
    // Where the next measure of a load most likely goes: the loader offers them in slot order.
    int m_nextLinkSlot = 0;
    int m_nextSpanningSlot = 0;  // where the load looks first for the next marking of the spanning row
    TDrumKeyMaps m_drumKeyMaps{};
    std::vector<CLongChunkData*> m_spanning;  // owned
    bool m_tellingCoverage = false;
    bool m_chainingDynamics = false;
    struct TCoverageIndex {
        std::unordered_map<const CLongChunkData*, std::uint64_t> order;  // rises with the place in the list
        std::uint64_t next = 0;
        std::vector<CLongChunkData*> open;  // keep covered notes and had no end anchor when last looked at
    };
    std::optional<TCoverageIndex> m_coverageIndex;
    std::vector<CLongChunkData*> MarkingsThatMayCover(const CMeasure& measure);
    void IndexAddedMarking(CLongChunkData& data);
    void UnindexMarking(const CLongChunkData& data);
};

}  // namespace corv
