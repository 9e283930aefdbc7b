#pragma once
// One bar across all staves of a part: the column of measures, one per staff, between two barlines. The system
// owns its measures (the staves only refer to them); it shares its start barline with the previous system and
// its end barline with the next, refers to the time signature in force (owning it when it is the first system
// the signature governs), and carries the bar's width, the line-spacing values the line layout reads and its
// multi-measure-rest count. Owned by the system manager of its part.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "model/CScoreObject.h"

namespace corv {

class COperationRecorder;
class CBarlineChunk;
class CDizWriteStream;
class CMeasure;
class CPart;
class CStaff;
class CSystemManager;
class CHitList;
class CScore;
class IMidiSystemClock;
class CTimeSignatureChunk;
class CPasteAssociationsMap;
struct CPasteOptions;
class IPropertiesOwner;
class CDeviceContext;

class CSystem : public CScoreObject {
public:
    static constexpr std::int32_t kDefaultWidth = 10668;  // page units, 7/6 inch
    static constexpr std::int32_t kDefaultTempo = 120;
    static constexpr int kSpacingParamCount = 5;
    static constexpr int kLockParam = 5;

    explicit CSystem(TObjectId id);
    CSystem(TObjectId id, int staffCount, CSystemManager* manager, int index);
    ~CSystem() override;
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;

    // Fills a new system directly: width, and a new measure per staff, entered in each staff at this index.
    void InitWithStaves(CSystemManager* manager, const std::vector<CStaff*>& staves, int index, std::int32_t width);
    // The first system of a new part: index 0, the width, and one new measure (under `measureId`, a new id for
    // 0) on the first staff only; the other slots stay empty for the caller.
    void InitFirst(CSystemManager* manager, const std::vector<CStaff*>& staves, TObjectId measureId,
                   std::int32_t width);
    // A new measure for every empty slot, attached to the manager's staff of that slot.
    void CreateMissingMeasures();

    // The system's MIDI twin as a clock, null when it has none.
    const IMidiSystemClock* GetMidiSystem() const;
    CSystemManager* GetSystemManager() const { return m_manager; }
    void SetSystemManager(CSystemManager* manager) { m_manager = manager; }
    CPart* GetPart() const;
    IPropertiesOwner* GetDocumentProperties() const;
    // The index the manager last stored; GetIndexInManager asks the manager.
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    // Measure slots, one per staff in the manager's staff order.
    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    CMeasure* GetMeasure(int slot) const;
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }
    // Stores the measure and, when it is not null, records this system in it.
    void SetMeasure(int slot, CMeasure* measure);
    // Empties the slot and answers the measure it held (now owned by the caller).
    CMeasure* TakeMeasure(int slot);
    void InsertMeasureSlot(int slot);
    void RemoveMeasureSlot(int slot);
    // Rebuilds the slots in the given staff order: each measure goes to the slot of its staff; measures of
    // staves not in the list are deleted, since nothing else holds them.
    void ReorderMeasuresByStaves(const std::vector<CStaff*>& staves);
    int IndexOfMeasure(const CMeasure* measure) const;
    CMeasure* FindMeasureById(TObjectId id) const;
    CStaff* GetStaffAt(int slot) const;
    // The n-th measure whose staff is not an ossia staff.
    CMeasure* GetMainMeasure(int n) const;
    int CountShownMainMeasures() const;
    bool AreAllMeasuresHidden() const;
    CMeasure* GetFirstShownMeasure() const;
    CMeasure* GetLastShownMeasure() const;
    bool HasRepeatLastMeasure() const;
    bool HasShownMeasureFrom(int slot) const;
    // The measure of the index-th staff shown in the system (counting shown measures only); null when none.
    CMeasure* GetVisibleMeasure(int index) const;
    // Some measure of the system is selected as a whole (the measure selection that playback starts from).
    bool HasSelectedMeasure() const;
    // The measure of the slot above (below) the given one; with skipHidden, measures whose staff is not shown
    // on their line are passed over.
    CMeasure* GetMeasureAbove(const CMeasure* measure, bool skipHidden) const;
    CMeasure* GetMeasureBelow(const CMeasure* measure, bool skipHidden) const;
    int CountVerticalEvents() const;
    // Sets bit i for every slot whose measure is shown (bits set before stay set).
    void MarkShownStaves(std::vector<bool>& shown) const;
    // Per shown measure the count of each chunk kind, and "tmsg" when the system owns its signature.
    void CountKinds(std::map<TKindCode, int>& counts) const;
    // 2 x unit when the system owns its time signature, else 0.
    std::int32_t GetOwnTimeSignatureWidth(std::int32_t unit) const;
    // Every measure holds only anchors and the system owns no time signature.
    bool IsEmpty() const;
    bool AreFollowingEmpty() const;
    bool ArePrecedingEmpty() const;

    // Barlines. SetBarline lets the old barline of that side go first (it may delete itself and is then
    // reported in `deleted`).
    CBarlineChunk* GetStartBarline() const { return m_startBarline; }
    CBarlineChunk* GetEndBarline() const { return m_endBarline; }
    // The start barline, or the end barline when `start` is false.
    CBarlineChunk* GetBarline(bool start) const { return start ? m_startBarline : m_endBarline; }
    void SetBarline(bool start, CBarlineChunk* barline, std::vector<CScoreObject*>* deleted);
    void ClearBarline(bool start, std::vector<CScoreObject*>* deleted) { SetBarline(start, nullptr, deleted); }
    // Stores or clears a side without telling the barline (the barline's own calls and chain rebuilding).
    void SetBarlineRef(bool start, CBarlineChunk* barline) { (start ? m_startBarline : m_endBarline) = barline; }
    void ClearBarlineRef(bool start) { SetBarlineRef(start, nullptr); }

    // Time signature in force. SetTimeSignature lets the old signature drop this system first (it deletes
    // itself when that was its last system); the signature calls it from AddSystem.
    CTimeSignatureChunk* GetTimeSignature() const { return m_timeSignature; }
    void SetTimeSignature(CTimeSignatureChunk* signature);
    void SetTimeSignatureRef(CTimeSignatureChunk* signature) { m_timeSignature = signature; }
    bool OwnsTimeSignature() const;

    // Neighbours through the barlines, else through the manager.
    CSystem* GetNext() const;
    CSystem* GetPrevious() const;
    bool IsFirst() const;
    bool IsKeptWithPrevious() const;
    bool HasForcedBreak() const;
    // Nominal width plus that of the following systems that must stay on this line.
    std::int64_t GetChainWidth() const;
    // The last system of that chain (this one when its end barline lets the line break after it).
    const CSystem* GetChainEnd() const;
    std::int32_t GetBarNumber() const;

    // Sizes, page units. A width of 0 or less becomes 1.
    std::int32_t GetNominalWidth() const { return m_nominalWidth; }
    std::int32_t GetScaledWidth() const { return m_scaledWidth; }
    std::int32_t SetWidth(std::int32_t width);
    // The scaled width becomes nominal width x factor, truncated toward zero (the line shares its width out).
    void ScaleWidth(double factor);
    std::int32_t GetLeftInset() const { return m_leftInset; }
    std::int32_t GetRightInset() const { return m_rightInset; }
    void SetInsets(std::int32_t left, std::int32_t right);
    // Insets come from the layout, which a damaged file can drive to extremes: the difference is taken in 64
    // bits and bounded to what a width can hold.
    std::int32_t GetContentWidth() const;

    std::int32_t GetStartTempo() const { return m_startTempo; }
    void SetStartTempo(std::int32_t tempo) { m_startTempo = tempo; }
    std::int32_t GetMultiRestCount() const { return m_multiRestCount; }
    // Stores the count and has the manager renumber the bars.
    void SetMultiRestCount(std::int32_t count);
    std::int32_t GetSystemLength() const { return m_systemLength; }
    void UpdateSystemLength();
    // Every measure, chord, rest and note head whose source image has a page moves to page index + delta.
    void ShiftImagePages(int delta);
    // Every measure brings its lyric line count up to date and has its texts and the lyrics of its vertical
    // events take their extents on the device, in the score's text styles (CMeasure::MeasureTextsAndLyrics);
    // pagination and layout read them. The part's text measuring pass runs it on every system.
    void DrawTexts(CDeviceContext& device);
    // Marks every measure's rhythm as wrong.
    void FlagAllMeasures();
    // Tidies every measure after recognition (CMeasure::FinishRecognition with the "Join Offset Voices"
    // setting `joinOption`); the recorder is the part's local one.
    void FinishRecognition(COperationRecorder* recorder, std::int32_t joinOption);
    // Clears the selected-as-a-whole flag of every measure.
    void DeselectMeasures();

    // Passes over the measures (CSystemPasses.cpp). RecalcEventTimes gives every measure's vertical events their
    // start times (graces included). DeselectAll deselects every measure with its chunks, and the time signature;
    // UnhighlightAll clears the highlight of every measure and chunk, of the start barline (first system only),
    // the end barline and their jumps, and of the time signature.
    CScore* GetScore() const;
    void RecalcEventTimes();
    // Every chunk of every measure lays itself out again (CMeasureChunk::Relayout): the chords sort their heads
    // and place them beside the stem, after an editing pass changed stems, voices or beams.
    void RefreshMeasures();
    void DeselectAll();
    void UnhighlightAll();
    // The selected measures and chunks of each measure (of the staff at that slot only, unless -1) join the
    // editor's hit list: a selected measure as a measure, a selected chunk as a hit.
    void CollectSelection(CHitList& list) const;
    void CollectStaffSelection(CHitList& list, int staffIndex) const;
    // Whether one of the first n measures carries its rhythm-error flag.
    bool AnyFlaggedAbove(int n) const;
    // Every measure whose staff is not an ossia staff is shown.
    bool ShowAllMeasuresWithUndo(COperationRecorder* recorder);
    // Spacing parameters 0..4 and the nominal width := percent x value / 100, then every measure's staff
    // geometry likewise (CMeasure::ScaleGeometryWithUndo); only what changes is recorded. False, with nothing
    // changed, for a percent that is not positive.
    bool ScaleWithUndo(COperationRecorder* recorder, int percent);
    // This bar takes the next one's content, slot by slot (CMeasure::MergeWithUndo, positions kept when
    // keepPositions); when either bar was a multi-measure rest and the merged bar holds no vertical event, it
    // becomes a rest of the larger count. The next system itself stays: the barline between them removes it.
    bool AppendNextWithUndo(CSystem& next, COperationRecorder* recorder, bool keepPositions);
    // The signature in force when it already reads numerator/denominator; otherwise the system's own signature
    // (a new one, under a fresh id, when it starts none) set to those values. Null when refused.
    CTimeSignatureChunk* SetTimeSignatureWithUndo(COperationRecorder* recorder, std::int32_t numerator,
                                                  std::int32_t denominator);

    // Measure passes with undo (CSystemMeasureEdits.cpp), inside the caller's transaction; those answering a
    // bool answer false when a change was refused, unless said otherwise. The time signature the system owns,
    // and every key signature its measures own, are recorded again with their own values, so that the measures
    // they govern recompute. ReorderVoicesWithUndo reorders each measure's voices (only grace notes with
    // gracesOnly) and answers whether any changed. DeleteSelectedWithUndo: each measure deletes its selection.
    // AutoBeamWithUndo beams every measure of a main staff anew (answering whether a beam came or went);
    // AutoBeamSelectedWithUndo only those selected as a whole, answering whether there was one. The text passes:
    // texts of `style` fall back to style 0 (the style is going); selected texts take `style`; texts whose style
    // the map lists take the mapped one.
    int CountSelectedVerticalEvents() const;
    bool ReapplyTimeSignatureWithUndo(COperationRecorder* recorder);
    bool ReapplyKeySignaturesWithUndo(COperationRecorder* recorder);
    bool ReorderVoicesWithUndo(COperationRecorder* recorder, bool gracesOnly);
    bool DeleteSelectedWithUndo(COperationRecorder* recorder);
    bool AutoBeamWithUndo(COperationRecorder* recorder);
    bool AutoBeamSelectedWithUndo(COperationRecorder* recorder);
    bool ResetTextStyleWithUndo(COperationRecorder* recorder, int style);
    bool ApplyTextStyleToSelectedWithUndo(COperationRecorder* recorder, int style);
    bool RemapTextStylesWithUndo(COperationRecorder* recorder, const std::map<int, int>& remap);
    // Hands the lock-to-time-signature state in effect to the MIDI twin, which recomputes its bar starts when
    // it changed.
    void SyncLockToMidi();

    // Spacing by time (SystemRespacing.cpp): the event times are recomputed, then every staff's symbols take
    // positions in proportion to the time between them after each has the room it needs; a bar too narrow
    // is widened. Every move and the widening go through the recorder.
    void Respace(COperationRecorder* recorder);

    // Parameters 0..4 and the lock flag (5); other indexes read 0 and are ignored. A change of the lock
    // recomputes the bar's event times and reaches the MIDI twin (SyncLockToMidi).
    std::int32_t GetSpacingParam(int index) const;
    void SetSpacingParam(int index, std::int32_t value);

    // Undoable forms (UndoableSetters.cpp); see CScore.
    bool SetWidthWithUndo(COperationRecorder* recorder, std::int32_t width);
    bool SetSpacingParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value);
    // Every measure takes the key signature that the first shown measure (the first measure when none is shown)
    // starts: own signatures are changed to it, or deleted when that measure starts none; measures without
    // one get a new one. Defined in symbols/SignatureUndoableSetters.cpp.
    bool UnifyKeySignaturesWithUndo(COperationRecorder* recorder);
    bool SetMultiRestWithUndo(COperationRecorder* recorder, std::int32_t count);
    // Deletes the system inside the caller's transaction: its spacing, width, measures and start barline (with
    // its jumps) are recorded so that undo brings all of it back, then the system goes with its start barline
    // (its end barline ends the previous system). The time signature it owns and the key signatures its
    // measures own move to the next system when that one does not start its own. Refused (false, nothing
    // changed) for the last system of a part.
    bool DeleteWithUndo(COperationRecorder* recorder);
    // The recorded half of a deletion, inside the caller's transaction and only with an undo history: the
    // spacing, lock flag, multi-measure-rest count and width, every measure, the time signature the system owns,
    // and the start barline's values and jumps are recorded as they are and then emptied, so that the system
    // can go and undo brings it back whole. False when a step was refused.
    bool PrepareDeleteWithUndo(COperationRecorder* recorder);
    // Splits the bar at x (page units from its left edge) inside the caller's transaction: a new system after
    // this one takes the content right of x in every staff, this system's end barline and the width beyond
    // x, and this bar's staff geometry, shown flags and spacing; a multi-measure rest split left of its middle
    // goes with the new system. Answers the new system, none when refused.
    CSystem* SplitAtWithUndo(std::int32_t x, COperationRecorder* recorder);
    // Part linking (SystemStaffLinking.cpp). MoveStavesIntoWithUndo joins this bar's staves to `target`
    // (which must show a measure): slot by slot while a shown measure remains here, the measure changes places
    // with a hidden one of `target` on its first free staff (a new staff, taking the source staff's bracketing
    // and template, when `target` shows its last slot); then this system is deleted. Refused while a measure
    // of either system is under a key signature, whose run a swap cannot carry yet.
    bool MoveStavesIntoWithUndo(CSystem& target, COperationRecorder* recorder);
    // The staff of the first hidden measure after this system's last shown measure; when the last measure is
    // shown, a new staff appended to the part (one measure per system), and `added` is set. Null when the
    // system shows no measure or the staff could not be made.
    CStaff* FindOrAddFreeStaff(COperationRecorder* recorder, bool& added);

    // Paste (CSystemPaste.cpp). PasteInto puts this (clipboard) system into the target part at `index`: into a
    // new system there in insert mode, else into the system at the index (a new one after the last), and
    // advances the index. Each shown measure (hidden ones too with includeHiddenMeasures or plainCopy) goes to
    // the target measure FindOrCreateTargetMeasure gives, emptied first in replace mode; an own time signature
    // comes along; the target takes spacing parameters 0 and 3 (1 and 2 too for a plain copy, else from its
    // neighbour) and the multi-measure-rest count. Answers the target system, null when it could not be made.
    CSystem* PasteInto(CSystemManager& target, int& index, COperationRecorder* recorder,
                       CPasteAssociationsMap& associations, CPasteOptions& options) const;
    // For a clipboard staff, this target system's measure on the n-th target staff of the template the
    // clipboard staff's template maps to, n counted in `taken` by target template; without one a new staff at
    // the bottom of the part, given the clipboard staff's template, names and bracketing. Null when refused.
    CMeasure* FindOrCreateTargetMeasure(const CStaff& source, COperationRecorder* recorder, CPasteOptions& options,
                                        std::map<std::int32_t, int>& taken);
    // The k-th shown measure on a non-ossia staff moves to the non-ossia staff order[k] (order ascending),
    // together with the measures of its ossia staves; with scope kRelinkOnward the following systems do the
    // same. A system whose count of shown main measures is not order.size() stops the walk unchanged; a walk
    // over a measure under a key signature is refused.
    static constexpr int kRelinkOnward = 8;
    bool RelinkStavesWithUndo(std::span<const int> order, COperationRecorder* recorder, int scope);
    // When this system owns its time signature and `next` does not, the signature is deleted here and one of
    // the same values inserted at `next` (a new id from the recorder).
    bool CarrySignaturesToWithUndo(CSystem& next, COperationRecorder* recorder);
    // The target takes this system's spacing parameters 0..4 and, staff by staff, its measures' space above,
    // space below, staff space and lyric baseline (StaffRowEdits.cpp).
    bool ApplyLayoutTo(COperationRecorder* recorder, CSystem& target) const;
    // The own lock flag, unless the document plays every measure as written.
    bool GetLockToTimeSignature() const;

    void SetMarked(bool marked) override;
    bool UpdateMarked() override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    // Drops a barline that does not name this system on the matching side: a damaged file may pair them one
    // way only, and a one-way link would outlive the barline.
    void AfterLoad() override;
    void CollectLeafObjects(std::vector<CScoreObject*>& list) override;
    // The part whose manager holds the system.
    CScoreObject* GetOwner() const override;
    // The "syst" record, each measure's records, then the time signature when the system owns it.
    void Save(CDizWriteStream& out, bool selectionOnly);
    // The manager takes the system out (with keepEnd the end barline joins the previous system, else the
    // start barline the next); the system, its measures with their chunks, and a time signature that only
    // it held are reported in `deleted`; then the system is deleted.
    void RemoveAndDelete(bool keepEnd, std::vector<CScoreObject*>* deleted);
    // RemoveAndDelete (false) when the system is empty and, with onlyAtEnds, every system after it or every
    // system before it is empty too. Answers whether it went.
    bool RemoveIfEmpty(std::vector<CScoreObject*>* deleted, bool onlyAtEnds);
    // In an empty system, each measure whose clef in force at its end differs from that of the staff's measure
    // in the previous system (or that has none before it) gives that clef, as a new clef at 0, to the staff's
    // measure in the next system unless that one starts with a clef (CopyPasses.cpp).
    void CarryClefChangesToNext(COperationRecorder* recorder);

    // Reference rows for readers that fill them by hand (the reader of old files, paste).
    void InitReferences();
    void SetPartReference(TObjectId id);
    // Appends the id to the measure row and an empty measure slot.
    void AddMeasureReference(TObjectId id);
    void SetStartBarlineReference(TObjectId id);
    void SetEndBarlineReference(TObjectId id);
    void SetTimeSignatureReference(TObjectId id);
    bool HasTimeSignatureReference() const;

    // Part id, barline and time-signature ids as read, until the load has linked them.
    TObjectId GetPartIdReference() const;

protected:
    // The record names its measures and barlines, which are saved with it.
    bool MustFindRow(int row) const override;

private:
    // The end barline keeps the next system on this one's line.
    bool KeepsNextOnLine() const;

    std::int32_t m_multiRestCount = 0;
    int m_index = 0;
    std::int32_t m_startTempo = kDefaultTempo;
    std::int32_t m_systemLength = 0;  // here, not by the flag below, where it would leave padding on both sides
    CSystemManager* m_manager = nullptr;
    std::vector<CMeasure*> m_measures;  // owned
    std::int32_t m_nominalWidth = kDefaultWidth;
    std::int32_t m_scaledWidth = 0;  // written by the line layout
    std::int32_t m_leftInset = 0;
    std::int32_t m_rightInset = 0;
    std::int32_t m_spacing[kSpacingParamCount] = {0, 0, 0, 0, 0};
    bool m_lockToTimeSignature = true;
    CBarlineChunk* m_startBarline = nullptr;
    CBarlineChunk* m_endBarline = nullptr;
    CTimeSignatureChunk* m_timeSignature = nullptr;
};

}  // namespace corv
