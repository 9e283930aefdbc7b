#pragma once
// The base of every score symbol (a chunk): the hidden flag, the indices of the chunk's layout boxes and drag
// handles in the score's two record pools, and the protocol every symbol shares for voices, content, finding
// its children and saving itself as a record followed by the records it owns.
//
// A chunk is owned by what it is attached to (a measure, a staff's span list, a chord, a vertical event), which
// deletes it. The chunk gives its pool records back when it dies.

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/ILayoutOwner.h"
#include "layout/LayoutFwd.h"
#include "model/CScoreObject.h"

namespace corv {

class CDizWriteStream;
class CScorePainter;

class CChunk : public CScoreObject, public ILayoutOwner {
public:
    CChunk(TKindCode kind, TObjectId id) : CScoreObject(kind, id) {}
    ~CChunk() override;
    CChunk(const CChunk&) = delete;
    CChunk& operator=(const CChunk&) = delete;

    // A hidden chunk is drawn with the hidden drawing flag.
    virtual bool IsHidden() const { return IsHiddenFlagSet(); }
    virtual void SetHidden(bool hidden) { SetHiddenFlag(hidden); }
    // Deletes the chunk through the recorder; a plain chunk cannot be deleted on its own and answers false.
    virtual bool Delete(COperationRecorder*) { return false; }
    // The id that names this symbol to the user and to operations: the object id; the visible pieces of a
    // spanning marking answer the id of the marking's data object.
    virtual TObjectId GetId() const { return CScoreObject::GetId(); }

    CScoreObject& GetLayoutObject() override { return *this; }
    // Remembers the pool (the first time) and appends the index.
    void AddDragHandle(CDragHandlePool& pool, int index) override;
    // Removes the index from the list; with release set, the handle is released and goes back to the pool.
    void RemoveDragHandle(int index, bool release) override;
    void AddLayoutBox(CLayoutBoxPool& pool, int index) override;
    // When the index is the chunk's, removes it and clears the box's owner; with release set, the box is
    // released and goes back to the pool.
    void RemoveLayoutBox(int index, bool release) override;
    // A plain chunk has no handles and ignores drags.
    void CreateDragHandles(CDragHandlePool&, std::vector<int>&, CLayoutBox&) override {}
    void DragHandle(CDragHandle&, std::int32_t, std::int32_t, COperationRecorder*) override {}
    // Forgets every box index without touching the pool (the pool was reset as a whole).
    virtual void ClearLayoutBoxes() {
        if (m_layout)
            m_layout->boxes.clear();
    }
    // Draws the chunk for one of its layout boxes, at the box's place in the staff entry's frame (the painter's
    // origin is the entry's left edge). The box's flags say which part the box stands for; `flags` are the
    // painter's colour flags. A plain chunk draws nothing.
    virtual void Draw(CScorePainter&, const CLayoutBox&, int /*flags*/) const {}
    // Draws the chunk through every one of its layout boxes; the boxes of `entry` get the active-staff flag.
    void DrawAllBoxes(CScorePainter& painter, const ILayoutItem* entry, int flags) const;
    // Whether the editor may pick the chunk: `filter` and `options` are the selection filter's bit sets, `tool`
    // the current palette command (0 for none). A plain chunk never matches.
    virtual bool MatchesFilter(int /*filter*/, int /*tool*/, int /*options*/) const { return false; }
    // The chunk's i-th layout box, in the order they were added; null past the end or without a pool.
    const CLayoutBox* GetLayoutBox(std::size_t i) const;

    virtual bool HasContent() const { return true; }
    // 0 to 3, or -1 for a symbol that has no voice.
    virtual int GetVoice() const { return -1; }
    // Moves the chunk to another voice in the caller's transaction; a symbol without a voice refuses.
    virtual bool SetVoiceWithUndo(COperationRecorder* /*recorder*/, int /*voice*/) { return false; }
    // The palette commands the chunk stands for, which the editor shows as the current tools when it is picked:
    // its own symbol, and for a note value its beam and dots; 0 for none.
    virtual int GetToolCommand() const { return 0; }
    virtual int GetToolCommand2() const { return 0; }
    virtual int GetToolCommand3() const { return 0; }
    virtual int GetToolCommand4() const { return 0; }
    virtual int GetToolCommand5() const { return 0; }
    // A child owned by this chunk (a chord's note, a vertical event's voice), or null.
    virtual CChunk* FindChildById(TObjectId) const { return nullptr; }
    virtual bool IsSimpleMeasureChunk() const { return false; }
    virtual bool IsMeasureChunk() const { return false; }
    virtual bool IsAnySelected() const { return IsSelected(); }
    // True for the start and end anchors of spanning markings.
    virtual bool IsSpanAnchor() const { return false; }

    // Writes the chunk's record (kind, id, body), then the records of what it owns.
    virtual void Save(CDizWriteStream& out, bool selectionOnly);
    // The records of what the chunk owns, each after its owner's (a chord's notes, a barline's jumps).
    virtual void SaveDependants(CDizWriteStream&, bool) {}
    // The reference table of a freshly loaded chunk: three empty rows.
    virtual void InitReferences();
    // The owner's id in the first reference row, for readers that fill the rows by hand (the reader of old
    // files): the measure of a measure chunk, the vertical event of a rest or chord.
    void SetOwnerReference(TObjectId id);
    // The record body; a plain chunk writes nothing.
    virtual void WriteBody(CDizWriteStream&, bool) {}

    void Load(CDizReadStream& in) override;

    const std::vector<int>& GetLayoutBoxes() const { return m_layout ? m_layout->boxes : NoIndices(); }
    const std::vector<int>& GetDragHandles() const { return m_layout ? m_layout->handles : NoIndices(); }

private:
    // What the chunk keeps of its layout: the pools (each remembered the first time it is given) and the indices
    // of the chunk's records in them. Made when the chunk is first laid out, so that the symbols of a document
    // nobody has drawn yet (a whole long score right after it is opened) carry one pointer for it, not four.
    struct TLayoutRecords {
        CLayoutBoxPool* boxPool = nullptr;
        CDragHandlePool* handlePool = nullptr;
        std::vector<int> boxes;    // indices into boxPool, in the order they were added
        std::vector<int> handles;  // indices into handlePool
    };

    static const std::vector<int>& NoIndices();
    TLayoutRecords& LayoutRecords();

    std::unique_ptr<TLayoutRecords> m_layout;
};

}  // namespace corv
