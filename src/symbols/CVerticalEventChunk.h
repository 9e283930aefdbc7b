#pragma once
// A vertical event ("vert"): one time column of one staff's measure, everything that starts at one moment in
// that bar of that staff. It owns up to four duration chunks, one per voice slot, and the lyric syllables sung
// at it; the measure's time pass gives it its time in ticks, and the spanning markings whose first or last
// associated event it is are listed with it. When a chord has notes drawn on the staff above or below, the
// event keeps a visiting column (CVisitingVe) in that staff's measure, so those notes count in that staff's
// accidental state.
//
// Owned by its measure. An event without any filled slot is an orphan the loader drops.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "doctables/tagETextStyle.h"
#include "model/CLazyVector.h"
#include "symbols/AccidentalState.h"
#include "symbols/CLyricItem.h"
#include "symbols/CVeBaseChunk.h"
#include "symbols/PitchGroups.h"

namespace corv {

class CArpeggioChunk;
class CClefChunk;
class CDeviceContext;
class CDurationChunk;
class CDynaSymbolChunk;
class CLongChunkData;
class CMeasure;
class CNoteChunk;
class COperationRecorder;
class CPasteAssociations;
class CStaffLayout;
class CTabulatureNoteChunk;
class CVisitingVe;

class CVerticalEventChunk : public CVeBaseChunk {
public:
    static constexpr int kVoiceSlots = 4;
    // The record's count is one byte.
    static constexpr int kMaxLyrics = 255;

    explicit CVerticalEventChunk(TObjectId id);
    // Tells every listed marking's data to forget the event and deletes the voices and the visiting columns.
    ~CVerticalEventChunk() override;

    // The event's box: a column at its x from the staff below to the staff above, which each filled voice joins
    // with its own boxes, widened by a unit and to at least a head width (ChordDrawing.cpp). Hidden voices take
    // part only with kBoxWithHidden. The event itself draws nothing: its voices draw through their boxes.
    static constexpr int kBoxWithHidden = 0x10000;
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                          int flags) override;
    void DrawLedgerLines(CScorePainter& painter, int staff) const override;

    // Lyrics on the page (PointSymbolDrawing.cpp). MeasureLyrics gives every item the width of its text at zoom
    // 100 in the lyric style (0 for "_" and "-"). BuildLyricBox lists, for an event that sings and is not
    // hidden, one box in the row's lyric list (flag kLayoutBoxLyricList): its value is the event's x in the row
    // (`x` is its measure's), and it spans the widest syllable across and the lyric lines from the measure's
    // lyric baseline down. DrawLyrics draws every line but the one being
    // edited at the box's value, on the row's lyric baseline, between the events of the neighbouring lyric boxes of the
    // row (null at its ends, where the row's width closes the last syllable's room).
    void MeasureLyrics(CDeviceContext& device, const std::vector<tagETextStyle>& styles);
    void BuildLyricBox(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list);
    void DrawLyrics(CScorePainter& painter, const CLayoutBox& own, const CLayoutBox* previous,
                    const CLayoutBox* next) const;
    // The handle through which the user drags a row's lyric lines up or down: at x 0 and the row's lyric
    // baseline, only on a row that has lyrics. Dragged, it stores the new baseline in the row's first bar (its
    // low position), with undo.
    static constexpr std::int32_t kLyricBaselineHandle = 8;
    void AddLyricBaselineHandle(CDragHandlePool& pool, std::vector<int>& handles, CStaffLayout& row);
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // The lyric line the in-place editor shows, -1 when none.
    int GetEditedLyricLine() const { return m_editedLyricLine; }
    void SetEditedLyricLine(int line) { m_editedLyricLine = line; }

    // The arpeggio before the event's chords (owned), or null. SetArpeggio only keeps the link: the arpeggio
    // tells the event (CArpeggioChunk::SetVerticalEvent).
    CArpeggioChunk* GetArpeggio() const { return m_rare ? m_rare->arpeggio : nullptr; }
    // The dynamic mark in force at the event, set by its measure's dynamics pass (CMeasure::PropagateDynamic);
    // the mark lists the event while it governs it. Not owned.
    CDynaSymbolChunk* GetDynamic() const { return m_dynamic; }
    void SetDynamic(CDynaSymbolChunk* dynamic);
    void SetArpeggio(CArpeggioChunk* arpeggio) {
        if (arpeggio || m_rare)
            RareLinks().arpeggio = arpeggio;
    }

    // Slots. GetVoiceChunk answers none for a slot outside 0..3.
    CDurationChunk* GetVoiceChunk(int slot) const;
    // Slot of the chunk, -1 when the event does not hold it.
    int SlotOf(const CDurationChunk& chunk) const;
    // Takes the chunk into `slot` (-1: the first empty slot, written back); false when that slot is filled or
    // no slot is empty. A chunk of another event is handed over through CDurationChunk::SetVerticalEvent.
    bool AddDurationChunk(CDurationChunk& chunk, int& slot);
    // Empties the slot that holds the chunk.
    void RemoveDurationChunk(CDurationChunk& chunk);
    // The occupant of the new slot moves to the old one, the chunk to the new one; both are told their slot.
    bool PlaceInVoice(CDurationChunk& chunk, int newSlot, int oldSlot);
    // The chunk in `slot` keeps it as its permanent voice; every other chunk whose permanent voice is set and
    // differs from its slot loses it.
    void SyncPermanentVoices(int slot);
    // Slot i receives the chunk that was in slot order[i]; each chunk is told its slot. A permutation with an
    // index outside 0..3 or a repeated index changes nothing and answers false.
    bool ReorderVoices(const std::array<int, kVoiceSlots>& order);
    // Orders the slots so each voice continues the voice of the same slot in the events before it
    // (CVoiceOrderer) and applies the order. Answers the order applied.
    std::array<int, kVoiceSlots> ReorderVoicesByContext();
    int GetFreeVoice() const;
    bool IsVoiceFree(int slot) const;
    // The chunk of the next filled slot after `chunk`; the first filled one for none.
    CDurationChunk* GetNextVoiceChunk(const CDurationChunk* chunk) const;
    bool HasVoices() const { return CountVoices(false) > 0; }
    // Filled slots; only those holding chords ("stem") with stemsOnly.
    int CountVoices(bool stemsOnly) const;
    // Entries 0..3 of reference row 2 name the voices, entry 4 the arpeggio; for readers that fill them by hand.
    void SetVoiceReference(TObjectId id, int entry);
    // During a load: the chunk goes into the slot whose reference names it, when its own record names this
    // event and it is in no event yet. Both sides' LinkByKind ask it.
    bool TakeLoadedVoice(CDurationChunk& chunk);

    // Voice order keys: the filled slots sorted by their chunks' keys (an exchange sort keeping slot order
    // among equal keys); answers how many were filled.
    int SortVoicesByOrderKey(std::array<int, kVoiceSlots>& slots) const;
    // Gives the voices with source-image rectangles the keys 10, 11, ... in the order of their left edges.
    void RenumberVoicesByImage();

    // Time in the measure, and the ticks that grace events placed before this one take from its voices; both
    // set by the measure's time pass.
    std::int32_t GetTime() const { return m_time; }
    void SetTime(std::int32_t ticks) { m_time = ticks; }
    std::int32_t GetGraceLeadIn() const { return m_graceLeadIn; }
    void SetGraceLeadIn(std::int32_t ticks) { m_graceLeadIn = ticks; }
    // Grace lead-in and every voice's time cut back to 0, before the time pass recomputes them.
    void ClearTimeCuts();
    bool IsGrace() const { return m_grace; }
    void SetGrace(bool grace) { m_grace = grace; }
    // The palette filter: what the Insert tools can add to the event (a voice in a free slot, a lyric, a tempo
    // change), and the event as the place of a paste. Nothing with the every-symbol option.
    bool AcceptsTool(int filter, int tool, int options) const;
    bool MatchesFilter(int filter, int tool, int options) const override { return AcceptsTool(filter, tool, options); }

    // Markings that associate the event (tempo changes); not owned. Each is told when the event goes away.
    const std::vector<CLongChunkData*>& GetSpanData() const { return m_spanData.Items(); }
    void AddSpanData(CLongChunkData& data);
    void RemoveSpanData(CLongChunkData& data);

    // Neighbours in time: the next (previous) event of this measure, or with inMeasure false of the staff's
    // following (preceding) measures; skipGrace passes over grace events. None without a measure.
    CVerticalEventChunk* GetNext(bool inMeasure, bool skipGrace) const;
    CVerticalEventChunk* GetPrevious(bool inMeasure, bool skipGrace) const;

    // Aggregates over the filled slots.
    std::int32_t GetVoiceDuration(int slot, bool nominal) const;
    std::int32_t GetLongestDuration(bool nominal) const;
    std::int32_t GetTopExtreme() const;     // 0 when empty
    std::int32_t GetBottomExtreme() const;  // INT_MAX when empty
    std::int32_t GetWidthUnits() const;
    std::int32_t GetAccidentalSpace() const;
    // The largest left (right) extent of the four voices, quarter head widths; 0 for an empty event.
    std::int32_t GetLeftExtent() const;
    std::int32_t GetRightExtent() const;
    // Note heads of every chord, and the mean of their velocities (integer division), 0 without notes.
    int CountNotes() const;
    // The note heads of every voice, slot by slot, each chunk's in its own order.
    std::vector<CNoteBaseChunk*> CollectNotes() const;
    // Over the voices' source-image rectangles (CDurationChunk::GetImageLeft ...): the smallest left and top,
    // INT_MAX for an empty event, and the largest right and bottom, 0 for an empty event.
    std::int32_t GetImageLeft() const;
    std::int32_t GetImageTop() const;
    std::int32_t GetImageRight() const;
    std::int32_t GetImageBottom() const;
    std::int32_t GetAverageVelocity() const;
    // The note whose source-image rectangle lies nearest the point, as each chord finds it
    // (CStemChunk::FindNearestNoteInImage); the smallest squared distance wins, the lower slot on ties.
    // `distance` gets it; none, with INT64_MAX, when no chord has a note near enough.
    CNoteChunk* FindNearestNote(std::int32_t x, std::int32_t y, bool toLeft, bool below, std::int64_t& distance) const;
    // Marks the voices of the listed slots (and so the event); with unmarkOthers the other voices are unmarked.
    // Slots outside 0..3 are passed over.
    void MarkVoices(std::span<const int> slots, bool unmarkOthers);
    // Appends every voice (every selected voice), in slot order, to a hit list.
    void CollectVoices(std::vector<CScoreObject*>& hits) const;
    void CollectSelectedVoices(std::vector<CScoreObject*>& hits) const;

    // Lyrics, index = lyric line. GetLyric answers an empty item past the end.
    int GetLyricCount() const { return static_cast<int>(m_lyrics.size()); }
    CLyricItem GetLyric(int line) const;
    std::int32_t GetLyricWidth(int line) const;
    int CountFilledLyrics() const;
    // Sets item `line`, growing the list with empty items; an empty item past the end changes nothing, and
    // setting an empty item drops the trailing empty items. False, changing nothing, for a line below 0 or one
    // that would grow the list past 255 items.
    bool SetLyric(int line, const CLyricItem& item);
    // Drops every empty item after the last non-empty one.
    void TrimLyrics();
    // Moves the items from `line` on one line down (line i + 1 gets item i) and empties `line`; false when
    // the list would pass 255 items.
    bool InsertLyricLine(int line);
    // Removes item `line`, moving the later items up.
    void DeleteLyricLine(int line);

    // Pitches. The measure of the staff a pitch word's staff flag names (own, above, below; any other flag, or a
    // side without a staff, the own), the clef in force there at this event's position (none when the staff has
    // no clef up to here), and the alterations in force there just before this event.
    CMeasure* GetMeasureForStaff(std::int32_t staffFlag) const;
    const CClefChunk* GetClefForStaff(std::int32_t staffFlag) const;
    // For the staff above or below, the tables of the visiting column there when it is in place; otherwise
    // what that staff's own events left in force before this position.
    CAccidentalState GetAccidentalTables(std::int32_t staffFlag) const;
    // The measure's pitch pass: keeps the running state as the table before this event, lets the chords write
    // their accidentals on the own staff into it (through `clef`, the clef in force), keeps it as the table
    // after, then gives the chords' own-staff notes their spelling and every note its MIDI key. Notes on the
    // staff above or below count in that staff's pass, through the visiting column.
    void ApplyAccidentals(CAccidentalState& running, const CClefChunk* clef) override;
    // The measure recomputes its pitches.
    void RefreshPitches();
    // Every note of the chords of the four voice slots, grouped by pitch and sorted (PitchGroups.cpp); no partner.
    PitchGroupList GetPitchGroups();
    // Tablature (TabulatureUndoableSetters.cpp). The hand position is the smallest non-zero fret over the
    // tablature stems of the slots, INT_MAX when none. CollectTabNotes appends the notes of every tablature stem,
    // in slot order. AssignTabFingering re-chooses the strings and frets of those notes together
    // (CTabFingeringSolver), from the hand position of the event before; false when the solver refused.
    std::int32_t GetHandPosition() const;
    void CollectTabNotes(std::vector<CTabulatureNoteChunk*>& notes) const;
    // The same two under the event's aggregate names.
    std::int32_t GetLowestFret() const { return GetHandPosition(); }
    void CollectTablatureNotes(std::vector<CTabulatureNoteChunk*>& notes) const { CollectTabNotes(notes); }
    // A slot holds a tablature stem; the event's measure is a tablature measure.
    bool HasTablatureVoice() const;
    bool IsTablature() const;
    bool AssignTabFingering(COperationRecorder* recorder);
    // The tablature stems' name for the same job.
    bool RefingerTablature(COperationRecorder* recorder) { return AssignTabFingering(recorder); }

    // Visiting columns. FindVisitingVe answers the column in the staff above (pitchword::kStaffAbove) or below
    // (kStaffBelow), none for any other flag or when there is none. GetVisitingVe makes it when missing, in the
    // same system's measure of that staff at this event's position, and that measure recomputes its pitches;
    // none for the own staff, another flag, an event outside a measure, or no measure on that side.
    CVisitingVe* FindVisitingVe(std::int32_t staffFlag) const;
    CVisitingVe* GetVisitingVe(std::int32_t staffFlag);
    // The pitch pass of the event's measure, before it walks the columns: a column exists on each side where a
    // chord has notes drawn on that staff, at this event's position, and goes where none has. Every measure
    // whose pitches follow (one that holds or lost a column) is appended to `touched`.
    void SyncVisitingColumns(std::vector<CMeasure*>& touched);
    // Called by a visiting column that goes first.
    void ForgetVisitingVe(const CVisitingVe& visitor);
    // Undoable forms (DurationUndoableSetters.cpp). InsertDurationChunkWithUndo makes an empty chunk of a
    // kind ("stem", "tstm", "rest") with a note-value code in `voice` (-1: the first free slot) under a new id
    // and answers it, null when refused. DeleteVoices deletes every chunk of the event, each beamed one with its
    // beam.
    bool SetGraceWithUndo(COperationRecorder* recorder, bool grace);
    bool SetLyricWithUndo(COperationRecorder* recorder, int line, const CLyricItem& item);
    bool ReorderVoicesWithUndo(COperationRecorder* recorder, const std::array<int, kVoiceSlots>& order);
    // Puts the voices into the slots that continue the voices of the events before it (CVoiceOrderer), recorded.
    // With fixSpans, every marking that begins at a voice's chunk and belongs to one other voice (not to all)
    // then takes the chunk's new voice. Whatever the order, a chord whose beam keeps another voice brings every
    // chord of the beam, from the first, into its own voice.
    bool ReorderVoicesWithUndo(COperationRecorder* recorder, bool fixSpans);
    CDurationChunk* InsertDurationChunkWithUndo(COperationRecorder* recorder, TKindCode kind, int voice, int code);
    bool DeleteVoices(COperationRecorder* recorder);
    // Deletes the event in the caller's edit: its arpeggio (with the chain it links) and its voices go first, each
    // through its own deletion, so that undo brings them back; then the event itself (CMeasureChunk::Delete).
    bool Delete(COperationRecorder* recorder) override;
    // CStemChunk::RepairTiesWithUndo of every chord; false when one failed.
    bool RepairTiesWithUndo(COperationRecorder* recorder);
    // ShiftWithUndo of every selected voice; false when none moved.
    bool ShiftSelectedWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves);
    // Line `line` from a text and its separator.
    bool SetLyricTextWithUndo(COperationRecorder* recorder, int line, std::string text, char separator);
    // Moves the event; first the start anchors of the markings it begins go to position - 1 and the end
    // anchors of those it ends to position + 1 (MoveSpanStarts, MoveSpanEnds), so they keep enclosing it.
    // With an arpeggio the whole chain of events it links moves (CArpeggioChunk::MoveChainWithUndo).
    bool SetPositionWithUndo(COperationRecorder* recorder, std::int32_t position) override;
    // Stores the position; each voice lays its beam out again for the place it has now.
    void SetPosition(std::int32_t position) override;
    // This event alone, with its marking anchors; the arpeggio chain moves each of its events so.
    bool MoveOwnPositionWithUndo(COperationRecorder* recorder, std::int32_t position);
    // Each voice's rule (CDurationChunk::MoveSpanStarts), then the same for the markings of the span data
    // list whose first (last) associated chunk is this event: a start anchor of this measure moves when it
    // lies after the position or, without keep, when the marking has two or more associated chunks; an end
    // anchor when it lies before the position, under the same other conditions.
    bool MoveSpanStarts(COperationRecorder* recorder, std::int32_t position, bool anyMeasure, bool keep);
    bool MoveSpanEnds(COperationRecorder* recorder, std::int32_t position, bool anyMeasure, bool keep);
    // The anchors of the markings this event begins and ends fitted around it: used after the measure moved
    // the event while rescaling or splitting its content.
    bool FitSpanAnchorsWithUndo(COperationRecorder* recorder);

    // Voice editing (VoiceEditing.cpp), each change through the recorder.
    // Every note head of the chords takes the velocity; false when there is none.
    bool SetNotesVelocityWithUndo(COperationRecorder* recorder, std::int32_t velocity);
    // Deletes the selected voices, then the arpeggio when it is selected. Answers the first slot still filled;
    // when none is left the event deletes itself and answers kEventDeleted (the caller must not touch it
    // again), and kDeleteRefused when a deletion failed.
    static constexpr int kEventDeleted = -1;
    static constexpr int kDeleteRefused = -2;
    int DeleteSelectedWithUndo(COperationRecorder* recorder);
    // Deletes every voice without content.
    bool DeleteEmptyVoices(COperationRecorder* recorder);
    // The two events hold four voices at most between them and no voice of one shares a beam with the other's.
    bool CanMergeWith(const CVerticalEventChunk& other) const;
    // Each selected voice, in the order of the order keys, moves into a new event between this one and its
    // neighbours: the k-th of n voices at left + (right - left) x k / n, with left and right a third of the way
    // to the previous and next events (0 and 0x8000 without one). New events keep the grace state; an event
    // left without voices is deleted. False when nothing moved.
    bool SplitVoices(COperationRecorder* recorder);
    // The selected voices, in slot order, move to the target's free slots until it is full, each deselected
    // and its order key raised by 4; a voice whose beam a target voice shares stays. False when nothing changed.
    bool MoveSelectedVoicesTo(COperationRecorder* recorder, CVerticalEventChunk& target);
    // The first two selected voices exchange their order keys; with equal keys the one with the smaller
    // horizontal shift (the first on a tie) moves its key on by 4. False with fewer than two selected.
    bool SwapVoiceOrderKeys(COperationRecorder* recorder);
    // Every voice moves into the target until it is full; of two voices with the same order key the one
    // without a downward stem (this event's on a tie) moves its key on by 4. A voice sharing a beam with a
    // target voice stays. False when a change failed.
    bool MergeInto(COperationRecorder* recorder, CVerticalEventChunk& target);

    // Pasting (EventPasting.cpp): a copy at this event's position + offset in the target, continuing in the
    // staff's measures of the following systems past the bar's end, with copies of the voices, the arpeggio
    // and the lyrics, each registered under its source's id. Nothing across a tablature boundary or past the
    // staff's last system. A copy that lands within a note-head width of an event of the same grace kind
    // hands its voices over to that event, which is answered, unless a voice is beamed, tied or slid, or the
    // copy has lyrics or an arpeggio. Null when nothing was pasted or a step was refused.
    CVerticalEventChunk* Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                               std::int32_t offset) const;

    // Places overlapping voices side by side and stacks the chords' accidentals (CRestStemCollisionResolver).
    void ResolveCollisions();
    // Every chord of the four voice slots sorts its heads again and lays itself out (its heads beside the
    // stem, then the collisions of the column); rests have nothing to lay out.
    void Relayout() override;
    // Every voice's notes with their cached MIDI keys, in slot order; RefreshNoteKeys has them compute the keys
    // again.
    void CollectNoteKeys(std::vector<std::pair<CNoteBaseChunk*, std::int32_t>>& list) const override;
    void RefreshNoteKeys();

    void Deselect() override;
    void SetMarked(bool marked) override;
    bool UpdateMarked() override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    bool IsOrphan(std::vector<CScoreObject*>* deleted) override;
    void CollectLeafObjects(std::vector<CScoreObject*>& list) override;
    bool HasContent() const override { return HasVoices(); }
    CChunk* FindChildById(TObjectId id) const override;
    void SaveDependants(CDizWriteStream& out, bool selectionOnly) override;
    void InitReferences() override;
    bool IsAnySelected() const override { return IsSelectedOfKind(0); }
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    void UnhighlightAll() override;
    // The voices go into `deleted` with the event.
    bool DetachFromMeasure(IChunkMeasure& measure, bool deleteChunk, std::vector<CScoreObject*>* deleted) override;
    bool IsSelectedOfKind(TKindCode kind) const override;
    // An event keeps 1.25 note-head widths from the vertical events and clefs beside it in its measure, and
    // stays right of position 0. When `position` breaks that, `allowed` holds the nearest position that keeps
    // it (the current one when the limit lies behind it) and the answer is false.
    // With an arpeggio, every event of its chain must accept the position too (the allowed one when this event
    // refused); when one does not, the allowed position is the current one.
    bool CanMoveTo(std::int32_t position, std::int32_t& allowed) const override;
    // The rule for this event alone.
    bool CanMoveAloneTo(std::int32_t position, std::int32_t& allowed) const;

private:
    // MoveSpanStarts (starts true) and MoveSpanEnds.
    bool MoveSpanAnchors(COperationRecorder* recorder, std::int32_t position, bool anyMeasure, bool keep, bool starts);
    // The visiting column on the flag's side is made in `neighbour`, or taken out of its measure and deleted.
    CVisitingVe* CreateVisitingVe(std::int32_t staffFlag, CMeasure& neighbour);
    void DeleteVisitingVe(std::int32_t staffFlag);

    // What few events have: the visiting columns of notes written on the staff above or below, and an
    // arpeggio. Made when the first of them is set and kept until the event goes, so that the other events
    // carry one pointer for the three.
    struct TRareLinks {
        std::array<CVisitingVe*, 2> visitors{};  // above, below; owned by the measures that list them
        CArpeggioChunk* arpeggio = nullptr;      // owned
    };
    TRareLinks& RareLinks() {
        if (!m_rare)
            m_rare = std::make_unique<TRareLinks>();
        return *m_rare;
    }

    // The voices and the rare links, which the pitch pass reads together, share a cache line; the small
    // fields close the object without padding between them.
    std::array<CDurationChunk*, kVoiceSlots> m_voices{};  // owned
    std::unique_ptr<TRareLinks> m_rare;
    CDynaSymbolChunk* m_dynamic = nullptr;  // not owned; lists the event
    CLazyVector<CLongChunkData*> m_spanData;
    CLazyVector<CLyricItem> m_lyrics;
    std::int32_t m_time = 0;
    std::int32_t m_graceLeadIn = 0;
    int m_editedLyricLine = -1;
    bool m_grace = false;
};

}  // namespace corv
