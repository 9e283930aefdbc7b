#pragma once
// The base of the two duration chunks that own note heads: the chord (CStemChunk, staff notes) and the
// tablature stem (CTabulatureStemChunk, tablature notes). It keeps the owned list of heads and everything that
// only walks that list: adding, removing and finding a head, selection and marking passed on to the heads, the
// load's linking of heads to their stem, and the heads' ids in the record. The kind decides the order of its
// heads (SortNotes) and what follows a change of them (NotesChanged).
//
// Instantiated for CNoteChunk and CTabulatureNoteChunk only (CNoteListStemChunk.cpp).

#include <vector>

#include "symbols/CDurationChunk.h"

namespace corv {

class CDizReadStream;
class CDizWriteStream;
class CNoteChunk;
class CTabulatureNoteChunk;

template <class TNote>
class CNoteListStemChunk : public CDurationChunk {
public:
    // The heads, owned, in the kind's order.
    const std::vector<TNote*>& GetNotes() const { return m_notes; }
    // Puts the heads in the kind's order; equal keys keep the order of their ids, so that the order follows
    // from the heads alone and an undone change gives back the order it found.
    virtual void SortNotes() = 0;
    // After a head came, went or moved: the order and whatever the kind derives from its heads follow.
    virtual void NotesChanged() = 0;

    // During a load: takes the note when the stem's record lists it, the note's record names the stem and the
    // note has no stem yet. Both sides' LinkByKind ask it.
    bool TakeLoadedNote(TNote& note);

    // CDurationChunk. AddNote takes only heads of this stem's note kind.
    bool CanHoldNotes() const override { return true; }
    bool AddNote(CNoteBaseChunk& note) override;
    bool RemoveNote(CNoteBaseChunk& note) override;
    bool HoldsNote(const CNoteBaseChunk& note) const override;
    std::vector<CNoteBaseChunk*> CollectNotes() const override;
    // A stem of a grace event is a grace stem.
    bool IsGrace() const override;
    void UnhighlightAll() override;

    // The stem and every head.
    void Select() override;
    void Deselect() override;
    void SetMarked(bool marked) override;
    void AfterLoad() override { SortNotes(); }
    // The heads, then the stem.
    void CollectLeafObjects(std::vector<CScoreObject*>& list) override;
    bool HasContent() const override { return !m_notes.empty(); }
    CChunk* FindChildById(TObjectId id) const override;
    // The heads are saved with the stem.
    void SaveDependants(CDizWriteStream& out, bool selectionOnly) override;

protected:
    // Reference row of the heads' ids; a head the record lists must be found at load.
    static constexpr int kNotesRow = 2;

    CNoteListStemChunk(TObjectId id, TKindCode kind, int code, int dots);
    // Deletes every head (after the kind let go of its beam and other links).
    ~CNoteListStemChunk() override;

    std::vector<TNote*>& MutableNotes() { return m_notes; }
    bool MustFindRow(int row) const override { return row == kNotesRow; }
    // The record's list of head ids, read into the notes row and written from the heads.
    void ReadNoteIds(CDizReadStream& in);
    void WriteNoteIds(CDizWriteStream& out) const;
    // The load's link of an object of this stem's note kind: takes it when it is its head. True for any object
    // of the note kind, which the kind's LinkByKind then passes over.
    bool LinkLoadedNote(CScoreObject* object);

private:
    std::vector<TNote*> m_notes;  // owned
};

extern template class CNoteListStemChunk<CNoteChunk>;
extern template class CNoteListStemChunk<CTabulatureNoteChunk>;

}  // namespace corv
