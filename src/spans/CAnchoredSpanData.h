#pragma once
// The common scheme of the spanning markings that run from a start anchor ('xxx[') to an end anchor ('xxx]'):
// the data object ('xxx-') keeps its anchors and its visible pieces ('xxx~'), one piece in every bar from the
// start anchor's bar to the end anchor's. A rebuild keeps the pieces of bars still covered (same objects, same
// ids), adds pieces for newly covered bars and deletes the rest; the lay-out gives every piece its share of one
// continuous length, so a shape drawn across bars and line breaks continues from piece to piece.
//
// Families derive from CAnchoredSpanData and CAnchoredSpanPiece and add their values and record fields.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "model/CLongChunk.h"
#include "model/CLongChunkData.h"
#include "model/ChunkFilter.h"

namespace corv {

class CAnchoredSpanData;
class CDurationChunk;
class CMeasure;
class COperationRecorder;
class CPasteAssociations;
class CScorePainter;
class CStemChunk;
class CVerticalEventChunk;

// Drawing flags the pieces read: the selection colour, and the editor's nudge and hidden-symbols modes, in which
// the dashed extents of the text markings show.
constexpr int kSpanSelectedColor = 0x1;
constexpr int kSpanNudgeMode = 0x1000;
constexpr int kSpanHiddenSymbolsMode = 0x2000;

// Drag handle kinds of the pieces, read as bits: the start anchor, the end anchor and the base position follow
// the handle; a hairpin's leg handles also set its opening.
constexpr std::int32_t kSpanHandleStartAnchor = 0x1;
constexpr std::int32_t kSpanHandleEndAnchor = 0x2;
constexpr std::int32_t kSpanHandleBase = 0x4;
constexpr std::int32_t kSpanHandleOpening = 0x8;
constexpr std::int32_t kSpanStartHandle = kSpanHandleBase | kSpanHandleStartAnchor;  // 5
constexpr std::int32_t kSpanEndHandle = kSpanHandleBase | kSpanHandleEndAnchor;      // 6
constexpr std::int32_t kSpanHandleMode = 3;

class CAnchoredSpanPiece : public CLongChunk {
public:
    CAnchoredSpanPiece(TKindCode kind, TObjectId id, CAnchoredSpanData& data);
    // Leaves its data object's piece list.
    ~CAnchoredSpanPiece() override;

    // A piece answers with its data object's id; its own id is the one the rebuild gave it.
    TObjectId GetId() const override;
    TObjectId GetPieceId() const { return CScoreObject::GetId(); }
    CLongChunkData* GetData() const override;
    CAnchoredSpanData* GetSpanData() const { return m_data; }
    bool StartsHere() const override;
    bool EndsHere() const override;
    std::int32_t GetHandleY() const override;
    const CLongChunkData* GetExtentData() const override { return GetData(); }
    int GetVoice() const override;
    // Raw lengths of the earlier and the later pieces, as the lay-out set them.
    std::int32_t GetRawLengthBefore() const { return m_before; }
    std::int32_t GetRawLengthAfter() const { return m_after; }
    void SetRawLengths(std::int32_t before, std::int32_t after);
    // Where the whole marking starts and ends in unrolled page units, seen from this piece's box edges: the
    // lengths of the other pieces, and the end extension when the marking ends in a later piece.
    int SpanStart(std::int32_t boxLeft) const;
    int SpanEnd(std::int32_t boxRight, std::int32_t space) const;
    // The data object forgets the piece before deleting it.
    void Forget() { m_data = nullptr; }
    // One layout box: from the bar's x plus start x (less the start extension in the first piece) to the bar's
    // x plus end x (plus the end extension in the last; both at the start when that would turn the box round),
    // between the family's BoxHeights; its value is the bar's x plus start x.
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                          int flags) override;
    // The lower and upper staff position of the box for a staff space: a text's, from a step below the base
    // position to two steps above it.
    virtual std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t space) const;
    // Whether the box reaches over the start and end extensions; ossias, beams, glissandi and tremolos end at
    // their anchors or notes, pedal lines reach only over the end.
    virtual bool BoxTakesStartExtension() const { return true; }
    virtual bool BoxTakesEndExtension() const { return true; }
    // Drawing through the box: the piece's share between the box's edges, at the box's staff space.
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    // The start handle (kind 5) at the box's left edge in the first piece and the end handle (kind 6) at its
    // right edge in the last, at the handle height, each standing for its anchor at the extension's distance.
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    // Reads the kind as bits: the base position follows y (kSpanHandleBase), and the start or the end anchor
    // moves to x less the handle's x offset. x is taken from the staff entry's left edge.
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    bool KeepsXInOwnMeasure() const override { return true; }
    // While a handle is dragged the members of the whole marking light up.
    void SetAssociatedHighlight(bool on) override;
    // Whether the editor may pick the piece: everything with the all option; the family's tools (or no tool)
    // when the filter asks what the symbol shows; markings, texts and everything; anything when no tool is
    // chosen. Families that are never picked on their own, and those with other rules, override it.
    bool MatchesFilter(int filter, int tool, int options) const override;
    // The box of a line marking (octave lines, trills): a step below and above the base position.
    std::pair<std::int32_t, std::int32_t> LineBoxHeights() const;
    // Whether `tool` is one of the palette commands that make the family; none by default.
    virtual bool IsFamilyTool(int /*tool*/) const { return false; }
    // Draws the piece's share of the marking between the layout box's left and right edges (page units from
    // the painter's origin), for a staff space of `space`. `flags` are the drawing flags; a selected marking
    // adds the selection colour. Pieces without a data object draw nothing.
    virtual void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                      std::int32_t space) const;

protected:
    // The drawing flags with the selection colour added when the marking is selected.
    int ColorFlags(int flags) const;
    // The rule of MatchesFilter, with the text filter asked or not (accelerandos are not texts to it).
    bool MatchesCommonFilter(int filter, int tool, int options, bool asksTexts) const;
    // A handle of the pool at (x, y) for this piece, of mode 3 and taken from the entry's left edge, standing for
    // a point `xOffset` to its left; listed in `handles` and in the box's staff entry. Answers the index.
    int AddHandle(CDragHandlePool& pool, std::vector<int>& handles, const CLayoutBox& box, std::int32_t x,
                  std::int32_t y, std::int32_t kind, std::int32_t xOffset);
    // The anchor part of a drag: the end (or start) anchor moves to `anchorX` along the line of bars of the
    // handle's staff entry, and the marking rebuilds its pieces, which may delete this one.
    void MoveAnchorOfHandle(const CDragHandle& handle, bool end, std::int32_t anchorX,
                            COperationRecorder* recorder) const;
    static bool ShowsContinuation(int flags) { return (flags & (kSpanNudgeMode | kSpanHiddenSymbolsMode)) != 0; }

private:
    CAnchoredSpanData* m_data;
    std::int32_t m_before = 0;
    std::int32_t m_after = 0;
};

class CAnchoredSpanData : public CLongChunkData {
public:
    // `family` is the three letters the family's kinds share ("slu", "cre", "dyn", ...).
    CAnchoredSpanData(const char (&family)[4], TObjectId id);
    ~CAnchoredSpanData() override;

    TKindCode GetStartKind() const { return m_startKind; }
    TKindCode GetEndKind() const { return m_endKind; }
    TKindCode GetPieceKind() const { return m_pieceKind; }
    const std::vector<CAnchoredSpanPiece*>& GetPieces() const { return m_pieces; }
    // The first and the last piece, null without pieces.
    CAnchoredSpanPiece* GetFirstCovered() const { return m_pieces.empty() ? nullptr : m_pieces.front(); }
    CAnchoredSpanPiece* GetLastCovered() const { return m_pieces.empty() ? nullptr : m_pieces.back(); }
    // Sum of the pieces' lengths after the last lay-out, at least 1.
    std::int32_t GetTotalLength() const { return m_totalLength; }
    void ForgetPiece(CAnchoredSpanPiece& piece);

    // One piece per bar from the start anchor's measure to the end anchor's along the staff's next-system
    // measures; pieces of bars still covered are kept. Without either anchor, or when the end lies in no later
    // bar of the staff, or the anchors lie on another staff than the marking, every piece goes. New pieces take ids
    // from the part's counter; without one no piece is made. Ends with the lay-out.
    void RebuildPieces() override;
    // Undo of a deletion: the pieces become exactly the listed ones, each made under its id in its measure (at
    // the end of the measure's list), in the listed order, and are laid out. A listed id that another chunk of
    // the measure holds now is passed over. The pieces there were go.
    void RestorePieces(const std::vector<std::pair<CMeasure*, TObjectId>>& pieces);
    // Start x and end x of every piece (anchor x in the first and last, else 0 and the bar's width), then the
    // lengths before and after and the total.
    void LayoutPieces() override;
    bool IsComplete() const override { return true; }
    void AttachAnchor(CLongChunkEnd& anchor) override;
    void DetachAnchor(CLongChunkEnd& anchor) override;
    void LinkByKind(CScoreObject* object) override;
    // The chunks in measures that hold the marking in place: its anchors, or its steps.
    virtual std::vector<CLongChunkEnd*> GetEnds() const;
    // Whether a damaged file left an end outside every measure, in a measure of another staff (or part) than
    // the marking's, or the end before the start.
    bool HasBrokenEnds() const;
    // After a load a marking with broken ends is dropped with its ends, and its part notes the mend; the ends
    // are never followed into the other staff.
    bool IsOrphan(std::vector<CScoreObject*>* deleted) override;
    // After a load: a marking that cannot stand (IsComplete answers false) or whose ends are broken is dropped
    // with its ends, and its part notes the mend. The families that link notes or stems use it as IsOrphan.
    bool DropIfIncomplete(std::vector<CScoreObject*>* deleted);
    // Deletes the marking at once with every end (start anchor first), appending each deleted object to
    // `deleted` when given. The members it collected let go of it first.
    void DeleteWithEnds(std::vector<CScoreObject*>* deleted);
    // The members the marking collected let go of it, as before a deletion: every covered chord (the twin drops
    // its notes); families with members of their own add theirs.
    virtual void ReleaseMembers();
    // With an undo history: one undo step, named by the family, that deletes the marking with its ends and whose
    // undo brings back every value. Without one the marking goes at once and nothing is recorded.
    bool DeleteWithUndo(COperationRecorder* recorder) override;
    // The subtype a new marking is made with (COpLongChunkCreate): the kind of an octave line, a crescendo or a
    // pedal line, the subtype of a tempo change. Families without one ignore it.
    virtual void InitSubtype(int) {}
    // The family's name for the deletion step; 0 leaves the name to the enclosing step.
    virtual int GetDeleteUndoName() const { return 0; }
    // The chunks the marking links directly, in its own order, null for an empty place (beams: their stems;
    // ties and glissandi: start and end note; tremolos: both chords); anchored families link none. A deletion
    // keeps their ids so that undoing it links the same chunks again through RelinkMembers.
    virtual std::vector<CChunk*> GetLinkedMembers() const { return {}; }
    virtual void RelinkMembers(const std::vector<CChunk*>&) {}
    // Makes a restored end (an anchor of either kind, or a step) one of the marking's.
    virtual void TakeEnd(CLongChunkEnd& end) { AttachAnchor(end); }
    // Membership of the families that link their members directly (COpLongChunkAssociate): a beam takes or
    // gives up a stem, a tie or a glissando a note, a two-note tremolo a chord, a pedal line a step. `place` is
    // the member's place where the family keeps one (a tie's start note 0, its end note 1), -1 to let the
    // family choose. Each answers false, changing nothing, for a chunk the family cannot link or (when taking
    // one out) does not hold; anchored families link none.
    virtual bool AssociateChunk(CChunk&, int /*place*/) { return false; }
    virtual bool DeassociateChunk(CChunk&) { return false; }
    // The member's place for a later AssociateChunk, -1 when the family keeps none or does not hold it.
    virtual int PlaceOfMember(const CChunk&) const { return -1; }
    // Their undoable forms are CLongChunkData::Associate and Deassociate.
    // PasteTo as one undoable change: with a history the copy is made through an operation whose undo removes it.
    // Answers the copy, or null when the paste found no place (nothing is recorded then).
    CAnchoredSpanData* PasteWithUndo(CStaff& target, std::int32_t offset, COperationRecorder* recorder);
    // The same for the families that link their members directly (beams, ties, glissandi, two-note tremolos):
    // the copy links the pasted copies of the members (PasteLinkedTo). Null when the family links none or the
    // copies are missing; nothing is recorded then.
    CAnchoredSpanData* PasteWithUndo(CStaff& target, const CPasteAssociations& pasted, COperationRecorder* recorder);
    virtual CAnchoredSpanData* PasteLinkedTo(CStaff&, const CPasteAssociations&) const { return nullptr; }
    // Before PasteWithUndo links the copies: records taking each pasted copy of a member out of a marking that
    // already holds it (a beam's stems), so that undoing the paste gives it back there.
    virtual void FreePastedMembers(const CPasteAssociations&, COperationRecorder&) const {}
    // Records, in the caller's edit, the creation of a marking of the data kind with the subtype on the start
    // measure's staff under a new id from the recorder (COpLongChunkCreate), then of its start and end anchors at
    // the two places, each with a new id (COpLongChunkEndCreate). Answers the new marking; null when the staff
    // refused it, and then what was recorded before stays.
    static CAnchoredSpanData* CreateWithUndo(COperationRecorder& recorder, TKindCode kind, int subtype,
                                             CMeasure& startMeasure, std::int32_t startPosition, CMeasure& endMeasure,
                                             std::int32_t endPosition);
    // A marking made directly on its staff becomes an undoable creation: it is deleted, and an operation
    // through the recorder makes it again under the same ids. Answers the re-made marking, null when the
    // recorder refused (the marking is gone then).
    static CAnchoredSpanData* RemakeWithUndo(CAnchoredSpanData& aside, COperationRecorder& recorder);
    // The covered chords of the families that collect them (slurs, hairpins, crescendo words, octave lines,
    // trills): the chords ("stem" occupants) of the marking's voice, or of all four slots, in the vertical events
    // from the start anchor up to the end anchor, in staff order. Each chord lists the marking among its
    // covering lines and tells it when it goes away. The list is empty for the other families.
    const std::vector<CStemChunk*>& GetAssociatedStems() const { return m_stems; }
    CStemChunk* GetFirstStem() const { return m_stems.empty() ? nullptr : m_stems.front(); }
    CStemChunk* GetLastStem() const { return m_stems.empty() ? nullptr : m_stems.back(); }
    // Whether the first (last) covered chord belongs to the event; false without chords.
    bool StartsAtEvent(const CVerticalEventChunk& event) const;
    bool EndsAtEvent(const CVerticalEventChunk& event) const;
    // Runs of consecutive covered chords that share one vertical event; 0 without chords.
    int CountStemGroups() const;
    // A chord joins (leaves) the covered chords: the list, the chord's covering lines, and the MIDI twin, when
    // there is one, takes (drops) the MIDI notes of the chord's heads and rebuilds the chord's MIDI measure.
    // Adding a listed chord or removing an unlisted one changes nothing.
    void AddAssociated(CStemChunk& stem);
    void RemoveAssociated(CStemChunk& stem);
    // Families that collect covered notes collect them again (every current one leaves first); others do
    // nothing. A family that overrides it answers true to KeepsCoveredNotes, or the staff's coverage index
    // leaves it out.
    virtual void RefreshCoveredNotes() {}
    // After a symbol of the measure came, went, moved or changed its voices: a marking that collects covered
    // notes and lies in the measure (a piece or an anchor there) or runs on to the end of its staff collects
    // them again.
    void CoveredNotesMayHaveChanged(const CMeasure& measure) override;
    // A covered chord that is going away leaves the list; the chord clears its own list.
    void ForgetMember(CChunk& member) override;
    void CollectMembers(std::vector<CScoreObject*>& list) const override;
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    void HighlightMembers(bool on) override;

    // Whether a copy of the marking may be pasted onto the staff; slurs and ties stay off tablature staves.
    virtual bool CanPasteOnto(const CStaff&) const { return true; }
    // The values a pasted copy takes from its source: every family value (CopyPropertiesFrom) unless the family
    // leaves some at their defaults (octave lines, trills and tuplets keep their own heights).
    virtual void PastePropertiesFrom(const CLongChunkData& source) { CopyPropertiesFrom(source); }
    // A copy of this marking on the target staff (the values PastePropertiesFrom takes), its anchors placed at
    // the source anchors' positions plus `offset` in the target staff's measures of the same bars; a position
    // past 0x8000 steps into the following bar. Ids come from the counter. Answers null, creating nothing, when
    // either end falls beyond the staff's last bar, an anchor is missing or the family is not pasted there.
    CAnchoredSpanData* PasteTo(CStaff& target, std::int32_t offset, std::int32_t& idCounter,
                               const CKindFactory& factory = ScoreKindFactory()) const;

protected:
    // A voice byte of a record: -1 (all voices) or 0..3; any other value, which only a damaged file holds, reads
    // as -1 so that no voice slot is ever looked up out of range.
    static int ReadVoice(CDizReadStream& in);
    // Tells the MIDI twin, when there is one, that a value it reads changed, then refreshes the staff's track.
    void RefreshTwin() const;
    // The occupants of the vertical events the marking covers, walked bar by bar from the start anchor up to,
    // not including, the end anchor: every voice slot for voice -1, else that slot only. Nothing without a start
    // anchor, when both anchors are one chunk or when the start lies on another staff than the marking (a
    // damaged file's); without an end anchor the walk runs to the end of the staff.
    std::vector<CDurationChunk*> CoveredOccupants(int voice) const;
    // The vertical events that walk passes, in staff order.
    std::vector<CVerticalEventChunk*> CoveredEvents() const;
    // Reassociate for the chord-collecting families: every covered chord leaves, then the chords of
    // CoveredOccupants (voice) join, each once, in staff order.
    void ReassociateStems(int voice);
    // The family's piece for a fresh id.
    virtual CAnchoredSpanPiece* MakePiece(TObjectId id) = 0;
    // The chunks the marking runs between: its start and end anchors, or the first and last of its steps.
    virtual const CMeasureChunk* FirstEnd() const;
    virtual const CMeasureChunk* LastEnd() const;
    // Where the marking begins in its first piece's bar and ends in its last piece's bar, given the bar's left
    // edge (0) and its width: the anchors' x by default.
    virtual std::int32_t FirstPieceStartX(std::int32_t barLeft) const;
    virtual std::int32_t LastPieceEndX(std::int32_t barWidth) const;

private:
    void DeletePieces(std::vector<CAnchoredSpanPiece*>& pieces);

    TKindCode m_startKind;
    TKindCode m_endKind;
    TKindCode m_pieceKind;
    // The twin takes (joined) or drops the MIDI notes of the chord's heads and rebuilds its MIDI measure.
    void TellTwinAboutChord(const CStemChunk& chord, bool joined) const;

    std::vector<CAnchoredSpanPiece*> m_pieces;  // each owned by its measure
    std::vector<CStemChunk*> m_stems;           // not owned; each lists this marking
    std::int32_t m_totalLength = 1;
};

// The measure of an anchor or piece as the score's measure class, null when it sits in none.
CMeasure* MeasureOfChunk(const CMeasureChunk* chunk);

}  // namespace corv
