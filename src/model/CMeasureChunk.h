#pragma once
// The base of every symbol that sits in a measure at a horizontal position: the link to its measure and the
// position, 0 at the left edge of the system's content and 0x8000 at its right edge. From the position follow
// the symbol's page x, its ordering key across systems and its time within the measure.
//
// The measure owns its chunks; deleting a chunk does not take it out of its measure (DetachFromMeasure does).
// The record body is the measure id and the position; subclasses write theirs after it.

#include <cstdint>
#include <string>
#include <vector>

#include "model/CChunk.h"

namespace corv {

class CMeasure;
class COperationRecorder;
class CPasteAssociations;
class CStaff;
class CSystem;
class IChunkMeasure;
class IPropertiesOwner;

class CMeasureChunk : public CChunk {
public:
    static constexpr std::int32_t kMaxPosition = 0x8000;

    CMeasureChunk(TKindCode kind, TObjectId id) : CChunk(kind, id) {}

    // True for the visible pieces of spanning markings.
    virtual bool IsSpanPiece() const { return false; }
    // Whether the kind is one of the visible pieces of spanning markings ("slu~", "cre~", ...).
    static bool IsSpanPieceKind(TKindCode kind);
    virtual void UnhighlightAll() { Unhighlight(); }
    virtual void SetUncommonName(const std::string&) {}
    virtual std::string GetUncommonName() const { return {}; }

    // Makes the measure this chunk's measure and lets the measure list it. False, changing nothing, when the
    // chunk is in that measure already.
    virtual bool AttachToMeasure(IChunkMeasure& measure);
    // Takes the chunk out of `measure`, appending it to `deleted` when given and deleting it when
    // `deleteChunk` is set. False, changing nothing, when the chunk is not in that measure.
    virtual bool DetachFromMeasure(IChunkMeasure& measure, bool deleteChunk, std::vector<CScoreObject*>* deleted);
    // Tells the measure's change channel that what the chunk sounds has changed; nothing outside a measure.
    void ReportChanged();

    // Whether the chunk accepts `position`; when not, `alternative` holds the position it proposes.
    virtual bool CanMoveTo(std::int32_t position, std::int32_t& alternative) const;
    // Measure-position symbols answer their vertical staff position; others 0.
    virtual std::int32_t GetStaffPosition() const { return 0; }
    // Their undoable setter; chunks without a staff position of their own change nothing.
    virtual bool SetStaffPositionWithUndo(COperationRecorder*, std::int32_t) { return true; }
    virtual void SetPosition(std::int32_t position) { m_position = position; }
    // Undoable forms (UndoableSetters.cpp). SetHiddenWithUndo is one edit, "Change chunk visibility", nested
    // in the caller's transaction when one is open; SetPositionWithUndo merges with the chunk's previous move
    // in the same transaction, so a drag is one step (a vertical event takes its markings' anchors along).
    bool SetHiddenWithUndo(COperationRecorder* recorder, bool hidden);
    virtual bool SetPositionWithUndo(COperationRecorder* recorder, std::int32_t position);
    // GridUndoableSetters.cpp: ChangeMeasureWithUndo moves the chunk into another measure of the part, keeping id
    // and position (false, changing nothing, when it is there already); MoveToMeasureWithUndo also gives it the
    // position, in its own measure too. SetUncommonNameWithUndo: the custom text of a dynamic or tempo word, the
    // text of an expression.
    bool ChangeMeasureWithUndo(COperationRecorder* recorder, CMeasure& destination);
    bool MoveToMeasureWithUndo(COperationRecorder* recorder, CMeasure& destination, std::int32_t position);
    // ChunkTimeMoves.cpp: when `system` is not the system of the chunk's measure, the chunk moves into its
    // staff's measure there (ChangeMeasureWithUndo); MoveToTimePositionWithUndo then moves it to the measure's
    // position for `time` (ticks from the measure's start), or to the nearest position the chunk accepts. Null
    // `system` keeps the measure. False when the chunk has no measure, the system has no measure on its staff,
    // or a change was refused; true when nothing needed to change.
    bool MoveToSystemWithUndo(COperationRecorder* recorder, CSystem* system);
    bool MoveToTimePositionWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time);
    bool SetUncommonNameWithUndo(COperationRecorder* recorder, std::string name);
    // With an undo history: un-hides the chunk with undo (so that undo of the deletion re-creates it visible
    // and then hides it again), then records its deletion. Without one: detaches and deletes it at once.
    bool Delete(COperationRecorder* recorder) override;
    virtual void Relayout() {}
    // Called after each execution of an operation that moves the chunk inside or between measures (its first
    // run, undo and redo alike), so that what is laid out from the chunk's place follows an undo as it followed
    // the edit. Nothing by default.
    virtual void PlaceChanged() {}
    // Builds the chunk's layout boxes in the score's pool and appends their indices to `list`: x is the left
    // edge of the chunk's measure in the staff entry's frame, `space` the entry's staff space (page units).
    // Flag kBoxLineStart: the measure starts its line; kBoxMeasureAtLineStart: the measure starts its line and
    // the line-start signs are laid out by the measure. A chunk without boxes adds none.
    static constexpr int kBoxLineStart = 1;
    static constexpr int kBoxMeasureAtLineStart = 2;
    virtual void BuildLayoutBoxes(CLayoutBoxPool&, std::int32_t /*x*/, std::int32_t /*space*/,
                                  std::vector<int>& /*list*/, int /*flags*/) {}
    virtual bool IsSelectedOfKind(TKindCode) const { return IsSelected(); }
    // Ticks from the start of the measure, interpolated between the vertical events around the chunk.
    virtual std::int32_t GetTimeOffset() const;
    // Pastes a copy of this (clipboard) chunk into `target` at its position plus `offset`, under a new id
    // registered in the associations under this chunk's id, through the paste of its kind (vertical events,
    // clefs, measure-position symbols, MIDI events; MeasureChunkInsertion.cpp), which says where a position
    // past the bar's end goes; another kind comes over as a copy of its record, kept within the bar. Answers
    // the copy, null when nothing was pasted.
    CMeasureChunk* Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                         std::int32_t offset) const;

    bool IsMeasureChunk() const override { return true; }
    void InitReferences() override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    CScoreObject* GetOwner() const override;

    IChunkMeasure* GetMeasure() const { return m_measure; }
    // The document's property store through the measure; a symbol outside a measure (a chord drawn in a
    // dialog) answers the store it was given, none unless one was.
    IPropertiesOwner* GetDocumentProperties() const;
    void SetDocumentProperties(IPropertiesOwner* properties) { m_documentProperties = properties; }
    // The staff of the chunk's measure; null outside a measure.
    CStaff* GetStaff() const;
    std::int32_t GetPosition() const { return m_position; }
    // Page x: content left + content width x position / 0x8000, cut toward zero; 0 without a measure.
    int GetX() const;
    // The system's index in the high 32 bits, the position in the low 32 bits.
    std::int64_t GetOrderKey() const;
    // During a load: the measure whose list takes the chunk becomes its measure. False, changing nothing, when
    // the chunk has another measure already (a damaged file can give two measures one id).
    bool TakeLoadedMeasure(IChunkMeasure& measure);
    // The measure id read from the record, until the load has linked it.
    TObjectId GetMeasureIdReference() const;
    // The position a horizontal drag to page x asks for: clamped to 0..0x8000 and replaced by the chunk's
    // proposal when it does not accept it. The current position without a measure.
    std::int32_t PositionForDrag(int x) const;

private:
    // The position comes last: a subclass whose first field has four bytes or fewer puts it in the four
    // bytes after it, which would otherwise be padding.
    IChunkMeasure* m_measure = nullptr;
    IPropertiesOwner* m_documentProperties = nullptr;
    std::int32_t m_position = 0;
};

}  // namespace corv
