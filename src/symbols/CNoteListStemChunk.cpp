#include "symbols/CNoteListStemChunk.h"

#include <algorithm>
#include <cstdint>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// The kind of head each stem owns: a chord staff notes, a tablature stem tablature notes.
template <class TNote>
constexpr TKindCode kNoteKindOf = 0;
template <>
constexpr TKindCode kNoteKindOf<CNoteChunk> = kNoteKind;
template <>
constexpr TKindCode kNoteKindOf<CTabulatureNoteChunk> = kTabulatureNoteKind;

}  // namespace

template <class TNote>
CNoteListStemChunk<TNote>::CNoteListStemChunk(TObjectId id, TKindCode kind, int code, int dots)
    : CDurationChunk(id, kind, code, dots) {}

template <class TNote>
CNoteListStemChunk<TNote>::~CNoteListStemChunk() {
    const std::vector<TNote*> notes = std::move(m_notes);
    m_notes.clear();
    for (TNote* note : notes) {
        note->StoreStem(nullptr);
        delete note;
    }
}

template <class TNote>
bool CNoteListStemChunk<TNote>::TakeLoadedNote(TNote& note) {
    const TObjectId id = note.CScoreObject::GetId();
    if (id == 0 || note.GetStem() || !HasReference(kNotesRow, id) || !note.HasReference(0, CScoreObject::GetId()))
        return false;
    note.StoreStem(this);
    m_notes.push_back(&note);
    // Sorted and laid out once, when the last head the record lists is in, instead of once per head; a head
    // the file lacks leaves that to AfterLoad, which sorts every chord again.
    if (static_cast<int>(m_notes.size()) >= GetReferenceCount(kNotesRow))
        SortNotes();
    return true;
}

template <class TNote>
bool CNoteListStemChunk<TNote>::AddNote(CNoteBaseChunk& note) {
    if (note.GetKind() != kNoteKindOf<TNote>)
        return false;
    // SetStem calls back here once it points the note at this stem; that inner call does the work.
    if (note.GetStem() != this)
        return note.SetStem(this);
    if (HoldsNote(note))
        return true;
    m_notes.push_back(static_cast<TNote*>(&note));
    NotesChanged();
    return true;
}

template <class TNote>
bool CNoteListStemChunk<TNote>::RemoveNote(CNoteBaseChunk& note) {
    const auto it = std::find(m_notes.begin(), m_notes.end(), &note);
    if (it == m_notes.end())
        return false;
    m_notes.erase(it);
    note.StoreStem(nullptr);
    NotesChanged();
    return true;
}

template <class TNote>
bool CNoteListStemChunk<TNote>::HoldsNote(const CNoteBaseChunk& note) const {
    return std::find(m_notes.begin(), m_notes.end(), &note) != m_notes.end();
}

template <class TNote>
std::vector<CNoteBaseChunk*> CNoteListStemChunk<TNote>::CollectNotes() const {
    return {m_notes.begin(), m_notes.end()};
}

template <class TNote>
bool CNoteListStemChunk<TNote>::IsGrace() const {
    const CVerticalEventChunk* event = GetVerticalEvent();
    return event && event->IsGrace();
}

template <class TNote>
void CNoteListStemChunk<TNote>::UnhighlightAll() {
    Unhighlight();
    for (TNote* note : m_notes)
        note->Unhighlight();
}

template <class TNote>
void CNoteListStemChunk<TNote>::Select() {
    CDurationChunk::Select();
    for (TNote* note : m_notes)
        note->Select();
}

template <class TNote>
void CNoteListStemChunk<TNote>::Deselect() {
    CDurationChunk::Deselect();
    for (TNote* note : m_notes)
        note->Deselect();
}

template <class TNote>
void CNoteListStemChunk<TNote>::SetMarked(bool marked) {
    CDurationChunk::SetMarked(marked);
    for (TNote* note : m_notes)
        note->SetMarked(marked);
}

template <class TNote>
void CNoteListStemChunk<TNote>::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (TNote* note : m_notes)
        note->CollectLeafObjects(list);
    list.push_back(this);
}

template <class TNote>
CChunk* CNoteListStemChunk<TNote>::FindChildById(TObjectId id) const {
    const auto it = std::find_if(m_notes.begin(), m_notes.end(),
                                 [id](const TNote* note) { return note->CScoreObject::GetId() == id; });
    return it != m_notes.end() ? *it : nullptr;
}

template <class TNote>
void CNoteListStemChunk<TNote>::SaveDependants(CDizWriteStream& out, bool selectionOnly) {
    for (TNote* note : m_notes)
        note->Save(out, selectionOnly);
}

template <class TNote>
void CNoteListStemChunk<TNote>::ReadNoteIds(CDizReadStream& in) {
    // The heads' room is taken now, beside the chord, rather than while linking, when it would land after the
    // whole document, away from the chord.
    m_notes.reserve(static_cast<std::size_t>(this->ReadReferenceRow(in, kNotesRow)));
}

template <class TNote>
void CNoteListStemChunk<TNote>::WriteNoteIds(CDizWriteStream& out) const {
    std::vector<std::uint32_t> ids;
    ids.reserve(m_notes.size());
    for (const TNote* note : m_notes)
        ids.push_back(note->CScoreObject::GetId());
    out.WriteIdList(ids);
}

template <class TNote>
bool CNoteListStemChunk<TNote>::LinkLoadedNote(CScoreObject* object) {
    if (object->GetKind() != kNoteKindOf<TNote>)
        return false;
    if (auto* note = dynamic_cast<TNote*>(object))
        TakeLoadedNote(*note);
    return true;
}

template class CNoteListStemChunk<CNoteChunk>;
template class CNoteListStemChunk<CTabulatureNoteChunk>;

}  // namespace corv
