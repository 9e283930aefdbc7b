#pragma once
// An anchor of a spanning marking: the measure chunk that fixes where the marking starts (kind ending in '[')
// or ends (kind ending in ']'). Saved with its measure's chunks; its record names its data object, which links
// it back after a load.
//
// Owned by its measure. When it dies it tells its data object to forget it.

#include <cstdint>
#include <span>

#include "model/CMeasureChunk.h"

namespace corv {

class CLongChunkData;
class CMeasure;
class COperationRecorder;

class CLongChunkEnd : public CMeasureChunk {
public:
    CLongChunkEnd(TKindCode kind, TObjectId id) : CMeasureChunk(kind, id) {}
    ~CLongChunkEnd() override;

    CLongChunkData* GetData() const { return m_data; }
    // Plain store, for the data object's AttachAnchor and DetachAnchor.
    void SetData(CLongChunkData* data) { m_data = data; }
    // Whether the kind is a start anchor's ('[') or an end anchor's (']').
    static bool IsStartKind(TKindCode kind) { return (kind & 0xFF) == '['; }
    static bool IsEndKind(TKindCode kind) { return (kind & 0xFF) == ']'; }
    // Whether the anchor is its data object's start or end anchor.
    bool IsStartAnchor() const;
    bool IsEndAnchor() const;
    void SetDataReference(TObjectId id);

    // Sets its own flag and, when the data object's differs, the data object's (which marks both anchors).
    void SetMarked(bool marked) override;
    void Load(CDizReadStream& in) override;
    // The data object of reference row 1; other offers go to the measure-chunk linking.
    void LinkByKind(CScoreObject* object) override;
    void InitReferences() override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    int GetVoice() const override;
    bool IsSpanAnchor() const override { return true; }
    // An anchor takes its whole marking along (CLongChunkData::DeleteWithUndo). One that a damaged file left
    // without a marking goes on its own, as a plain symbol: nothing else could ever delete it.
    bool Delete(COperationRecorder* recorder) override;
    // The marking lays out its pieces again: a curve saves the length its lay-out gives it.
    void PlaceChanged() override;
    // Sets the marked flag when the anchor's voice is one of the voices.
    virtual void MarkIfInVoices(std::span<const int> voices);

    // Moves the anchor to position p of its measure, given the measures of its line in order. p may lie
    // outside 0..0x8000: below 0 the anchor goes to the previous measure of the line at p AND 0x7FFF (0 in the
    // line's first), past 0x8000 to the next measure with the whole multiples of 0x8000 taken off (0x8000 in
    // the line's last); a hidden measure it enters is shown. In one measure a start anchor stays left of its
    // end anchor and an end anchor right of its start anchor. False, changing nothing, when the anchor's
    // measure is not in the line.
    bool MoveTo(std::span<CMeasure* const> lineMeasures, std::int32_t p);
    // The same move as undoable steps: the measure shown, the change of measure, the new position, then the
    // data object's clamp of its anchors. Without an undo history it is MoveTo.
    bool MoveWithUndo(std::span<CMeasure* const> lineMeasures, std::int32_t p, COperationRecorder* recorder);

    // A drag of the anchor to x, page units from the left edge of the line whose measures are given in order:
    // x becomes a position of the anchor's own measure, or of the neighbouring measure it lies in (taken in
    // that measure's own frame), and the anchor moves there with undo (MoveWithUndo); then the marking rebuilds and
    // lays out its pieces, and what the anchor sounds is reported changed. False, changing nothing, when the anchor's
    // measure is not in the line or its content has no width.
    bool MoveToX(std::int32_t x, std::span<CMeasure* const> lineMeasures, COperationRecorder* recorder);

private:
    // Where a move to p lands (the rules of MoveTo); false when the anchor's measure is not in the line.
    bool ResolveMove(std::span<CMeasure* const> lineMeasures, std::int32_t p, CMeasure*& target,
                     std::int32_t& position) const;

    CLongChunkData* m_data = nullptr;
};

}  // namespace corv
