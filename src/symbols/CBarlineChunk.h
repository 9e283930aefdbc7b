#pragma once
// A barline: the boundary between two neighbouring systems of a part (one more before the first and after the
// last system). The end barline of one system is the start barline of the next; the barline knows both. It
// carries its kind, the bar number of the bar that starts at it, ending-bracket data, the repeat count of the
// section that opens at it, a page-layout hint and the jump symbols written at it, which it owns.
//
// A barline belongs to the systems that name it: it deletes itself when the last of them lets go.

#include <array>
#include <cstdint>
#include <vector>

#include "model/CChunk.h"

namespace corv {

class CJumpChunk;
class CPart;
class CSystem;

class CBarlineChunk : public CChunk {
public:
    enum Kind : std::int32_t {
        kPlain = 1,
        kDouble = 2,
        kFinal = 3,
        kLeftRepeat = 4,
        kRightRepeat = 5,
        kDoubleRepeat = 6,
        kLeftRepeatAfterDouble = 7,
        kLeftRepeatAfterFinal = 8
    };
    // Page-layout hints.
    static constexpr std::int32_t kLayoutDefault = 0;
    static constexpr std::int32_t kLayoutBreakPage = 1;
    static constexpr std::int32_t kLayoutKeepTogether = 2;

    explicit CBarlineChunk(TObjectId id);
    CBarlineChunk(TObjectId id, CPart* part, std::int32_t kind);
    ~CBarlineChunk() override;

    CSystem* GetLeftSystem() const { return m_leftSystem; }
    CSystem* GetRightSystem() const { return m_rightSystem; }
    CPart* GetPart() const { return m_part; }
    void SetPart(CPart* part) { m_part = part; }
    // Tells the system that this is its start barline (right) or its end barline, and keeps the system on
    // that side. The system first lets go of the barline it had there.
    void SetSystem(CSystem* system, bool right);
    // The system lets go of this barline: the side that names it is cleared and the system forgets the
    // barline. A barline left with no system appends itself and its jumps to `deleted` (when given) and
    // deletes itself. A system on neither side changes nothing.
    void UnlinkSystem(CSystem* system, std::vector<CScoreObject*>* deleted);
    // Stores a side without telling the system; used by the system manager while it rebuilds a chain.
    void SetSideRef(CSystem* system, bool right);

    std::int32_t GetBarNumber() const { return m_barNumber; }
    void SetBarNumber(std::int32_t number) { m_barNumber = number; }
    std::int32_t GetBarlineKind() const { return m_barlineKind; }
    std::uint32_t GetEndingNumbers() const { return m_endingNumbers; }
    void SetEndingNumbers(std::uint32_t mask) { m_endingNumbers = mask; }
    bool IsEndingEnd() const { return m_endingEnd; }
    void SetEndingEnd(bool end) { m_endingEnd = end; }
    std::int32_t GetRepeatCount() const { return m_repeatCount; }
    std::int32_t GetPageLayout() const { return m_pageLayout; }

    // Parameters by index: 0 kind, 1 hidden, 2 page layout, 3 repeat count; other indexes read 0, write nothing.
    static constexpr int kParamCount = 4;
    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    // Kind 5 for an ending that closes here, 1 for one that opens here, 3 for a closing hook on a plain or
    // double barline; other kinds stay.
    void AdjustKindToEnding();

    // Undoable forms, recorded with an undo history and direct without (defined in model/UndoableSetters.cpp).
    bool SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value);
    bool SetAltRepeatNumWithUndo(COperationRecorder* recorder, std::uint32_t numbers);
    bool SetAltRepeatEndWithUndo(COperationRecorder* recorder, bool end);
    // Gives `target` this barline's kind, ending end and ending numbers, then a copy of every jump in list order
    // (CJumpChunk::CopyToBarlineWithUndo). False when a change was refused.
    bool CopyPropertiesWithUndo(CBarlineChunk& target, COperationRecorder* recorder) const;
    // A new jump of the type with a fresh id, at the end of the list; null when it could not be made.
    CJumpChunk* InsertJumpWithUndo(COperationRecorder* recorder, std::int32_t type);
    // Deletes every jump (each with its position and hidden flag recorded first).
    bool DeleteJumpsWithUndo(COperationRecorder* recorder);
    // Removes this barline by joining the two bars it separates, in the caller's transaction: the jumps, the
    // ending and the repeat count go, the left bar takes the right one's content (CSystem::AppendNextWithUndo) and
    // both widths, and the right system is deleted. False without both systems (CSystemManagerRecognition.cpp).
    bool MergeSystemsWithUndo(COperationRecorder* recorder);
    // Ending numbers and ending end or'ed, repeat count the larger, the other barline's jumps moved here.
    void MergeFrom(CBarlineChunk& other);
    // The ending numbers of the ending that closes here, and the barline where it opened.
    std::uint32_t FindEndingStart(CBarlineChunk** start) const;
    // The barline where the ending that opens here closes, or null.
    CBarlineChunk* FindEndingEnd() const;

    // Jumps, owned, in list order.
    const std::vector<CJumpChunk*>& GetJumps() const { return m_jumps; }
    void AddJump(CJumpChunk* jump);
    void RemoveJump(CJumpChunk* jump);
    // The jump's index in the list, -1 when it is not there; MoveJumpTo puts a listed jump at the index
    // (clamped to the end), as undo does for a jump that comes back.
    int IndexOfJump(const CJumpChunk* jump) const;
    void MoveJumpTo(CJumpChunk* jump, int index);
    CJumpChunk* GetJump(int index) const;
    CJumpChunk* FindJumpById(TObjectId id) const;
    CJumpChunk* FindJumpByType(std::int32_t type) const;
    bool HasJump(std::int32_t type) const { return FindJumpByType(type) != nullptr; }
    // One flag per jump type 0..12: MarkJumpTypes sets the flag of every jump at the barline and clears none.
    using TJumpTypeFlags = std::array<bool, 13>;
    void MarkJumpTypes(TJumpTypeFlags& flags) const;
    // Clears the highlight of the barline and of its jumps.
    void UnhighlightAll();

    int GetToolCommand() const override;
    bool MatchesFilter(int filter, int tool, int options) const override;

    // Layout and drawing (BarlineDrawing.cpp). The staff rows of a line give the barline one box each at its x
    // (the box's value): kBoxLineStartRepeat marks the left repeat drawn after the signs at a line start,
    // kBoxLineStart the barline at the line's left edge, kBoxLineEnd the one at its right edge. Drawn once per
    // line, from the line's first row; the line draws the left edge's join itself.
    static constexpr int kBoxLineEnd = 0x08;
    static constexpr int kBoxLineStartRepeat = 0x40;
    static constexpr int kBoxLineStart = 0x100;
    // Handle kinds: the line's systems scale together (line end), or the two neighbours trade width.
    static constexpr int kLineHandleKind = 2;
    static constexpr int kNeighbourHandleKind = 4;
    void BuildLayoutBox(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list, int flags);
    // The jumps' boxes at the barline's x; jumps drawn in words or as glyphs may be left out.
    void LayoutJumps(CLayoutBoxPool& pool, std::int32_t x, std::vector<int>& list, std::int32_t unit, bool skipWords,
                     bool skipGlyphs);
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // Whether the kind opens a repeated section (left and double repeats).
    static bool OpensRepeat(std::int32_t kind);

    // Stores the system ids (each only when not 0) and the part id in the reference rows, and appends a
    // jump id; for readers that fill the rows by hand (the reader of old files, paste).
    void SetReferenceIds(TObjectId left, TObjectId right, TObjectId part);
    // The barline kind of a type code that recognition and the old page layout give barlines (131..146); 1
    // for any other code.
    static std::int32_t KindFromTypeCode(int code);
    void AddJumpReference(TObjectId id);

    void InitReferences() override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    void SaveDependants(CDizWriteStream& out, bool selectionOnly) override;
    void LinkByKind(CScoreObject* object) override;
    // The jumps a barline lists are saved right after it: a file that lacks one was cut or damaged, and loading
    // it would lose the D.C., D.S. and coda marks without a word.
    bool MustFindRow(int row) const override;
    // Drops a system that does not name this barline on the matching side (see CSystem::AfterLoad).
    void AfterLoad() override;
    void CollectLeafObjects(std::vector<CScoreObject*>& list) override;
    void SetMarked(bool marked) override;
    // The left system when it ends here, else the right system when it starts here.
    CScoreObject* GetOwner() const override;

private:
    CSystem* m_leftSystem = nullptr;
    CSystem* m_rightSystem = nullptr;
    CPart* m_part = nullptr;
    std::int32_t m_barNumber = 0;
    std::int32_t m_barlineKind = kPlain;
    std::uint32_t m_endingNumbers = 0;
    std::int32_t m_repeatCount = 2;
    bool m_endingEnd = false;
    std::int32_t m_pageLayout = kLayoutDefault;
    std::vector<CJumpChunk*> m_jumps;
};

}  // namespace corv
