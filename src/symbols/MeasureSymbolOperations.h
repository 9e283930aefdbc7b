#pragma once
// The undoable insertion and deletion of the simple measure symbols (breath marks, dynamics, expressions,
// rehearsal numbers, pedal marks, tempo words) and of guitar chords. An insertion makes a bare symbol of the kind,
// number and position under the id its path keeps at level 4; whatever else the symbol held (staff position,
// hidden flag, text, volume, tempo, chord record) comes back through the value operations that the deleting
// caller records before the deletion, so that undo first re-creates the symbol and then gives it its values.
// A deletion also keeps the symbol's place among the measure's saved chunks, so that a symbol sharing its
// position with others comes back in its old order. Bodies in MeasureSymbolOperations.cpp.

#include <cstdint>
#include <memory>

#include "base/KindCode.h"
#include "model/CScoreAtomOperation.h"

namespace corv {

class CGuitarChordChunk;
class CSimpleMeasureChunk;

// What brings a simple symbol back: its kind, its number (CSimpleMeasureChunk::GetSymbolNumber), its position in
// the measure and its index among the measure's saved chunks (-1: placed by position alone).
struct TSimpleSymbolPlace {
    TKindCode kind = 0;
    std::int32_t subtype = 0;
    std::int32_t position = 0;
    int index = -1;
};

class COpSimpleMeasureChunkIns : public CScoreAtomOperation {
public:
    COpSimpleMeasureChunkIns(CMeasure* measure, TKindCode kind, std::int32_t subtype, TObjectId id,
                             std::int32_t position);
    // The inverse of a deletion: `path` names the measure and the symbol's id.
    COpSimpleMeasureChunkIns(const CScoreAtomOperation& path, const TSimpleSymbolPlace& place);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The kinds an insertion can make.
    static bool MakesKind(TKindCode kind);
    // The insertion itself, also the direct path of an edit without a history: a new symbol of the kind with
    // the number, attached to the measure at the position (and at the place's index when it has one). Null,
    // changing nothing, for a kind outside the six, an id of 0 or one the measure holds already.
    static CSimpleMeasureChunk* ApplyDirect(CMeasure& measure, const TSimpleSymbolPlace& place, TObjectId id);

protected:
    bool Apply() override;

private:
    TSimpleSymbolPlace m_place;
};

class COpSimpleMeasureChunkDel : public CScoreAtomOperation {
public:
    explicit COpSimpleMeasureChunkDel(CSimpleMeasureChunk* symbol);
    // The deletion of the symbol an insertion made: the insertion's path.
    COpSimpleMeasureChunkDel(const CScoreAtomOperation& insertion, const TSimpleSymbolPlace& place);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, changing nothing, when the chunk at the path is no simple symbol.
    bool Apply() override;

private:
    TSimpleSymbolPlace m_place;
};

// A guitar chord with the default record (no strings shown, string-count byte 0x65) and the document's display
// mode, under the path's id at the position.
class COpGuitarChordChunkIns : public CScoreAtomOperation {
public:
    COpGuitarChordChunkIns(CMeasure* measure, TObjectId id, std::int32_t position);
    // The inverse of a deletion; `index` is the chord's place among the measure's saved chunks.
    COpGuitarChordChunkIns(const CScoreAtomOperation& path, std::int32_t position, int index);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // Also the direct path of an edit without a history; null for an id of 0 or one the measure holds.
    static CGuitarChordChunk* ApplyDirect(CMeasure& measure, TObjectId id, std::int32_t position, int index = -1);

protected:
    bool Apply() override;

private:
    std::int32_t m_position;
    int m_index = -1;
};

class COpGuitarChordChunkDel : public CScoreAtomOperation {
public:
    explicit COpGuitarChordChunkDel(CGuitarChordChunk* chord);
    explicit COpGuitarChordChunkDel(const CScoreAtomOperation& insertion, std::int32_t position);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, changing nothing, when the chunk at the path is no guitar chord.
    bool Apply() override;

private:
    std::int32_t m_position;
    int m_index = -1;
};

}  // namespace corv
