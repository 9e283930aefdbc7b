#pragma once
// Beams ("bea-"): the stems of two or more short notes of one staff joined by beam lines. A beam has no anchors:
// it keeps the ordered list of its stems (sorted by bar, then by place in the bar) and the vertical positions of
// its outer edge at the first and the last stem. Its pieces ("bea~", one per bar from the first stem's bar to
// the last stem's) hold the stems of their bar and the level table that says how many lines run between
// neighbouring stems and where partial beams (hooks) go. The beam is one straight line over all its bars laid
// end to end, so a beam over a barline or a line break keeps its slope.
//
// Every stem in the list names this beam as its beam; the beam links both sides, so adding a stem and setting
// the stem's beam never call each other. The beam does not own its stems; its pieces are owned by their
// measures.
//
// Record body after the base fields (anchor ids 0): stem count (u16), the stems' ids (u32 each), begin and end
// position (u32 each). No version gates.
//
// Automatic beaming and the importers make a beam with CBeamChunkData::Create over a list of stems.

#include <cstdint>
#include <span>
#include <vector>

#include "spans/CAnchoredSpanData.h"

namespace corv {

class CBeamChunkData;
class CDurationChunk;
class CPasteAssociations;

// One row of a piece's level table: the stem's x in its bar (page units), the number of beam lines that run
// to its left and to its right, its own number of lines (eighth 1, sixteenth 2, ...), and whether a partial
// beam it alone has points left (its half-beam direction is 0).
struct TBeamLevel {
    std::int32_t x = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t own = 0;
    bool hookLeft = false;
    bool operator==(const TBeamLevel&) const = default;
};

class CBeamChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;

    // The beam's stems that lie in this piece's bar, in beam order.
    const std::vector<CDurationChunk*>& GetStems() const { return m_stems; }
    void AddStem(CDurationChunk& stem) { m_stems.push_back(&stem); }
    void RemoveStem(const CDurationChunk& stem) { std::erase(m_stems, &stem); }
    void ClearStems() { m_stems.clear(); }
    CDurationChunk* GetFirstStem() const { return m_stems.empty() ? nullptr : m_stems.front(); }
    CDurationChunk* GetLastStem() const { return m_stems.empty() ? nullptr : m_stems.back(); }
    // n + 2 rows for n stems: row 0 stands for the last stem of the nearest earlier piece with stems, the last
    // row for the first stem of the nearest later one (all zero when there is none).
    const std::vector<TBeamLevel>& GetLevels() const { return m_levels; }
    // Fills the level table from the piece's stems and the neighbouring pieces' stems (either may be null);
    // `width` is the piece's width, the x of the last row.
    void BuildLevels(const CDurationChunk* before, const CDurationChunk* after, std::int32_t width);

    // Beam pieces keep their own selection and belong to no single voice.
    int GetVoice() const override { return -1; }
    // Full lines between neighbouring stems, hooks where a stem has lines its neighbours lack, and the lines that
    // run on to the box edges towards the neighbouring pieces, all on the beam's one slope.
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // The first piece has a handle for the beam's begin (kind kBeginHandle) at the box's left edge, the last
    // piece one for its end (kEndHandle) at the right edge; none for a beam of tablature stems, which sits at a
    // fixed height. Dragging one sets that end to the dragged staff position, undoably; x is ignored.
    static constexpr std::int32_t kBeginHandle = 0;
    static constexpr std::int32_t kEndHandle = 1;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // A fixed band from its first stem's bar position to its last; the editor picks the stems, not the beam.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t) const override { return {0x800C00, 0x800E00}; }
    bool BoxTakesStartExtension() const override { return false; }
    bool BoxTakesEndExtension() const override { return false; }
    bool MatchesFilter(int, int, int) const override { return false; }

private:
    std::vector<CDurationChunk*> m_stems;  // not owned
    std::vector<TBeamLevel> m_levels;
};

class CBeamChunkData : public CAnchoredSpanData {
public:
    // Own staff, 16 steps above the bottom line.
    static constexpr std::int32_t kDefaultPosition = 0x8801000;

    explicit CBeamChunkData(TObjectId id);
    // Every stem still listed forgets the beam.
    ~CBeamChunkData() override;

    // An empty beam on the staff, its id from the part's counter; null when the staff is in no part. With a
    // recorder that keeps a history the creation is an undoable step of the recorder's open group.
    static CBeamChunkData* CreateBeamData(CStaff& staff, COperationRecorder* recorder = nullptr);
    // A beam on the staff over the given stems (each leaves any beam it had), its ends placed by ComputeSlope.
    // Null, creating nothing, with fewer than two stems or when the staff is in no part.
    static CBeamChunkData* Create(CStaff& staff, std::span<CDurationChunk* const> stems,
                                  COperationRecorder* recorder = nullptr);
    // The same beam with its ends not yet placed: the stems are linked and nothing is recorded.
    static CBeamChunkData* CreateUnsloped(CStaff& staff, std::span<CDurationChunk* const> stems);

    // The stems, sorted by bar and by place in the bar (stable: equal places keep their order of arrival).
    const std::vector<CDurationChunk*>& GetStems() const { return m_stems; }
    // The stem leaves any other beam and names this one; it stands once in the list; the pieces are rebuilt.
    void AddStem(CDurationChunk& stem);
    // The stem forgets the beam and leaves the list; the pieces are rebuilt. A stem not listed changes nothing.
    void RemoveStem(CDurationChunk& stem);
    // The neighbour in the list; null at either end and for a stem not in the list.
    CDurationChunk* GetNextStem(const CDurationChunk& stem) const;
    CDurationChunk* GetPreviousStem(const CDurationChunk& stem) const;
    // Every stem takes the voice slot (its undoable voice setter, which leaves a stem already there alone), or
    // the permanent voice, in the caller's edit: a stem whose voice changes takes its whole beam along. False when
    // a stem refused.
    bool SetStemsVoiceWithUndo(COperationRecorder* recorder, int voice);
    bool SetStemsPermanentVoice(COperationRecorder* recorder, int voice);
    // Whether the first and the last stem lie in different bars.
    bool SpansMeasures() const;
    // The last stem of the nearest earlier piece with stems, the first of the nearest later one; null when
    // there is none or the piece is not this beam's.
    CDurationChunk* GetStemBefore(const CBeamChunk& piece) const;
    CDurationChunk* GetStemAfter(const CBeamChunk& piece) const;
    // Whether the first stem points down (or is absent from the drawing), whether it is a grace chord; false
    // without stems.
    bool FirstAssociatedStemGoesDown() const override;
    bool FirstAssociatedIsGrace() const override;
    // A stem's number of beam lines: its note-value code minus 4 (eighth 1, sixteenth 2, ...), at least 0.
    static std::int32_t BeamLines(const CDurationChunk& stem);
    // How far a stem meeting the beam from the other side than its first chord reaches on through it: all its
    // lines (375 units apart) less half a line, halved for a grace chord; a stem with no lines stops 188 short.
    static std::int32_t ReachThroughLines(const CDurationChunk& stem);

    // Staff positions of the outer edge at the first and last stem. Setting one end gives the other end this
    // one's staff-selection bits when they differ, so both ends always lie on one staff.
    std::int32_t GetBeginPosition() const { return m_begin; }
    std::int32_t GetEndPosition() const { return m_end; }
    void SetBeginPosition(std::int32_t position);
    void SetEndPosition(std::int32_t position);
    // The same through a COpBeamPitchEx when the recorder keeps a history, else directly; the operation also
    // lays the beam out. False when the recorder refused the change.
    bool SetBeginPositionWithUndo(COperationRecorder* recorder, std::int32_t position);
    bool SetEndPositionWithUndo(COperationRecorder* recorder, std::int32_t position);
    // The summed widths of the pieces from the first stem to the last, at least 1; -1 before the first lay-out.
    std::int32_t GetTotalWidth() const { return m_totalWidth; }

    // Places both ends from the stems: on the side the first stem points to, on the staff all stems' outer
    // notes share (else the own staff), each end at least 5 steps beyond every note; the last stem turns to
    // the first one's side first. Then lays the beam out. Nothing without two chord stems at the ends.
    void ComputeSlope(COperationRecorder* recorder);
    // Moves the beam to the other side of its notes: each end mirrored about its stem's chord middle; when the
    // end stems both point up, every upward stem turns down.
    void FitToEndStems(COperationRecorder* recorder);
    // Splits after (before) the stem: the stems after it (before it) go to a new beam on the stem's staff; both
    // beams get fresh ends. Answers the new beam, null when the stem is the last (first) or not listed. With a
    // history every step (the new beam, each stem's move, the ends) is recorded in the recorder's open group.
    CBeamChunkData* SplitAfter(CDurationChunk& stem, COperationRecorder* recorder);
    CBeamChunkData* SplitBefore(CDurationChunk& stem, COperationRecorder* recorder);
    // Every stem of the other beam joins this one and the other beam is deleted; the ends stay. Recorded like
    // the splits.
    void MergeFrom(CBeamChunkData& other, COperationRecorder* recorder = nullptr);
    // A copy on the target staff over the pasted copies of the stems, its ends moved by the pasted first chord's
    // step change. Null when fewer than two stems have copies or the staff is in no part.
    CBeamChunkData* PasteTo(CStaff& target, const CPasteAssociations& pasted) const;
    CAnchoredSpanData* PasteLinkedTo(CStaff& target, const CPasteAssociations& pasted) const override {
        return PasteTo(target, pasted);
    }
    // A pasted stem that already sits in a beam leaves it through the recorder.
    void FreePastedMembers(const CPasteAssociations& pasted, COperationRecorder& recorder) const override;
    // Deletes the beam at once: every stem forgets it.
    void Delete();
    // After stems moved to another staff: a beam whose stems now lie on two staves is deleted, one whose stems
    // all lie on one other staff moves to that staff's list (COpLongChunkChangeStaff); otherwise, and without
    // stems, nothing. Answers false when the recorder refused a change. Anchored markings use the base's form.
    using CAnchoredSpanData::RecreatePieces;
    bool RecreatePieces(COperationRecorder* recorder);

    // A beam's voice is its first stem's; -1 without stems.
    int GetVoice() const override;
    void SetVoice(int) override {}
    // Hidden with its first stem; without stems always.
    bool IsHidden() const override;
    bool IsComplete() const override { return !m_stems.empty() || !GetPieces().empty(); }
    bool IsValid() const override { return m_stems.size() > 1; }
    void AttachAnchor(CLongChunkEnd&) override {}
    bool UpdateMarked() override;
    // Sorts the stems, re-creates one piece per bar from the first stem's to the last's, and lays out.
    void RebuildPieces() override;
    // Pieces from the first stem's x to the last stem's, every stem's end on the beam's line, level tables.
    void LayoutPieces() override;
    // False when the last layout turned a stem: its new end passed its heads, and the directions it read changed.
    bool IsLayoutSettled() const override { return m_layoutSettled; }
    std::vector<CChunk*> GetLinkedMembers() const override;
    void RelinkMembers(const std::vector<CChunk*>& members) override;
    void CollectMembers(std::vector<CScoreObject*>& list) const override;
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    // A stem that is going away leaves the list and every piece; nothing is rebuilt.
    void ForgetMember(CChunk& member) override;
    // A stem ("stem" or "tstm") joins through AddStem and leaves through RemoveStem; the place is ignored (the
    // list is sorted).
    bool AssociateChunk(CChunk& chunk, int place) override;
    bool DeassociateChunk(CChunk& chunk) override;
    // After a load a beam without stems, or one whose stems a damaged file left on another staff, is dropped.
    bool IsOrphan(std::vector<CScoreObject*>* deleted) override { return DropIfIncomplete(deleted); }
    void AfterLoad() override;
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;
    // The first and last stems' vertical events: the pieces run between their bars.
    const CMeasureChunk* FirstEnd() const override;
    const CMeasureChunk* LastEnd() const override;

private:
    void SortStems();
    void DistributeStems();
    // Answers whether every stem points the way it did before (see IsLayoutSettled).
    bool PlaceStems() const;
    // The stems move to a new beam on the first one's staff; both beams get fresh ends.
    CBeamChunkData* MoveStemsToNewBeam(const std::vector<CDurationChunk*>& moving, COperationRecorder* recorder);

    std::vector<CDurationChunk*> m_stems;  // not owned
    std::int32_t m_totalWidth = -1;
    std::int32_t m_begin = kDefaultPosition;
    std::int32_t m_end = kDefaultPosition;
    bool m_layoutSettled = true;
};

}  // namespace corv
