#include "symbols/CTabulatureStemChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "layout/CScorePainter.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

constexpr int kBeamRow = 1;
constexpr int kNotesRow = 2;

}  // namespace

CTabulatureStemChunk::CTabulatureStemChunk(TObjectId id, int code, int dots)
    : CDurationChunk(id, kTabulatureStemKind, code, dots) {}

CTabulatureStemChunk::~CTabulatureStemChunk() {
    if (CLongChunkData* beam = GetBeam())
        beam->ForgetMember(*this);
    const std::vector<CTabulatureNoteChunk*> notes = std::move(m_notes);
    m_notes.clear();
    for (CTabulatureNoteChunk* note : notes) {
        note->StoreStem(nullptr);
        delete note;
    }
}

CTabulatureNoteChunk* CTabulatureStemChunk::AddNewNote(TObjectId id) {
    auto* note = new CTabulatureNoteChunk(id);
    note->SetStem(this);
    return note;
}

CTabulatureNoteChunk* CTabulatureStemChunk::FindNoteOnString(std::int32_t string) const {
    const auto it = std::find_if(m_notes.begin(), m_notes.end(),
                                 [string](const CTabulatureNoteChunk* note) { return note->GetString() == string; });
    return it != m_notes.end() ? *it : nullptr;
}

std::int32_t CTabulatureStemChunk::GetLowestFret() const {
    std::int32_t lowest = kNoFret;
    for (const CTabulatureNoteChunk* note : m_notes) {
        if (note->GetFret() > 0)
            lowest = std::min(lowest, note->GetFret());
    }
    return lowest;
}

void CTabulatureStemChunk::SortNotes() {
    // From the notes alone (string, then id), so that a note an undo puts back takes its old place.
    std::stable_sort(m_notes.begin(), m_notes.end(), [](const CTabulatureNoteChunk* a, const CTabulatureNoteChunk* b) {
        if (a->GetString() != b->GetString())
            return a->GetString() < b->GetString();
        return a->CScoreObject::GetId() < b->CScoreObject::GetId();
    });
}

void CTabulatureStemChunk::NotesChanged() {
    SortNotes();
    for (CTabulatureNoteChunk* note : m_notes)
        note->RefreshMidiKey();
    if (CMeasure* measure = GetMeasure())
        measure->RecalcPitches();
    // The MIDI twin follows the notes: new ones sound, gone ones fall silent, moved ones change key.
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->ReportChanged();
}

bool CTabulatureStemChunk::AddNote(CNoteBaseChunk& note) {
    if (note.GetKind() != kTabulatureNoteKind)
        return false;
    // SetStem calls back here once it points the note at this stem; that inner call does the work.
    if (note.GetStem() != this)
        return note.SetStem(this);
    if (HoldsNote(note))
        return true;
    m_notes.push_back(static_cast<CTabulatureNoteChunk*>(&note));
    NotesChanged();
    return true;
}

bool CTabulatureStemChunk::RemoveNote(CNoteBaseChunk& note) {
    const auto it = std::find(m_notes.begin(), m_notes.end(), &note);
    if (it == m_notes.end())
        return false;
    m_notes.erase(it);
    note.StoreStem(nullptr);
    NotesChanged();
    return true;
}

bool CTabulatureStemChunk::HoldsNote(const CNoteBaseChunk& note) const {
    return std::find(m_notes.begin(), m_notes.end(), &note) != m_notes.end();
}

std::vector<CNoteBaseChunk*> CTabulatureStemChunk::CollectNotes() const {
    return {m_notes.begin(), m_notes.end()};
}

bool CTabulatureStemChunk::IsGrace() const {
    const CVerticalEventChunk* event = GetVerticalEvent();
    return event && event->IsGrace();
}

std::int32_t CTabulatureStemChunk::BottomStep() const {
    const CMeasure* measure = GetMeasure();
    return (measure ? measure->GetParam(5) : CMeasure::kDefaultBottomStep) & pitchword::kStepBits;
}

std::int32_t CTabulatureStemChunk::LineCount() const {
    const CMeasure* measure = GetMeasure();
    return std::max(measure ? measure->GetParam(4) : CMeasure::kDefaultLineCount, 1);
}

std::int32_t CTabulatureStemChunk::GetTopPosition() const {
    return pitchword::kOwnStaff | ((BottomStep() + 2 * (LineCount() - 1)) & pitchword::kStepBits);
}

std::int32_t CTabulatureStemChunk::GetBottomPosition() const {
    return pitchword::kOwnStaff | BottomStep();
}

std::int32_t CTabulatureStemChunk::GetTopY(bool) const {
    return GetTopPosition() << 8;
}

std::int32_t CTabulatureStemChunk::GetBottomY(bool) const {
    return GetBottomPosition() << 8;
}

void CTabulatureStemChunk::UnhighlightAll() {
    Unhighlight();
    for (CTabulatureNoteChunk* note : m_notes)
        note->Unhighlight();
}

void CTabulatureStemChunk::Select() {
    CDurationChunk::Select();
    for (CTabulatureNoteChunk* note : m_notes)
        note->Select();
}

void CTabulatureStemChunk::Deselect() {
    CDurationChunk::Deselect();
    for (CTabulatureNoteChunk* note : m_notes)
        note->Deselect();
}

void CTabulatureStemChunk::SetMarked(bool marked) {
    CDurationChunk::SetMarked(marked);
    for (CTabulatureNoteChunk* note : m_notes)
        note->SetMarked(marked);
}

bool CTabulatureStemChunk::TakeLoadedNote(CTabulatureNoteChunk& note) {
    const TObjectId id = note.CScoreObject::GetId();
    if (id == 0 || note.GetStem() || !HasReference(kNotesRow, id) || !note.HasReference(0, CScoreObject::GetId()))
        return false;
    note.StoreStem(this);
    m_notes.push_back(&note);
    return true;
}

bool CTabulatureStemChunk::MustFindRow(int row) const {
    return row == kNotesRow;
}

void CTabulatureStemChunk::Load(CDizReadStream& in) {
    CDurationChunk::Load(in);
    std::vector<std::uint32_t> ids;
    in.ReadIdList(ids);
    for (const std::uint32_t id : ids)
        AddReference(kNotesRow, id);
    if (in.GetVersion() < kBeamVersion)
        return;
    in.ReadIdList(ids);
    // A stem is in one beam at most.
    if (ids.size() > 1)
        in.MarkDamaged();
    for (const std::uint32_t id : ids)
        AddReference(kBeamRow, id);
}

void CTabulatureStemChunk::LinkByKind(CScoreObject* object) {
    if (object->GetKind() == kTabulatureNoteKind) {
        if (auto* note = dynamic_cast<CTabulatureNoteChunk*>(object))
            TakeLoadedNote(*note);
        return;
    }
    // The beam links both sides from its own record, so that a stem never keeps a link to a beam that does
    // not list it (and that a damaged file's load may drop).
    if (object->GetKind() == kBeamDataKind)
        return;
    CDurationChunk::LinkByKind(object);
}

void CTabulatureStemChunk::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (CTabulatureNoteChunk* note : m_notes)
        note->CollectLeafObjects(list);
    list.push_back(this);
}

CChunk* CTabulatureStemChunk::FindChildById(TObjectId id) const {
    const auto it = std::find_if(m_notes.begin(), m_notes.end(),
                                 [id](const CTabulatureNoteChunk* note) { return note->CScoreObject::GetId() == id; });
    return it != m_notes.end() ? *it : nullptr;
}

void CTabulatureStemChunk::SaveDependants(CDizWriteStream& out, bool selectionOnly) {
    for (CTabulatureNoteChunk* note : m_notes)
        note->Save(out, selectionOnly);
}

void CTabulatureStemChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CDurationChunk::WriteBody(out, selectionOnly);
    std::vector<std::uint32_t> ids;
    for (const CTabulatureNoteChunk* note : m_notes)
        ids.push_back(note->CScoreObject::GetId());
    out.WriteIdList(ids);
    ids.clear();
    if (const CLongChunkData* beam = GetBeam())
        ids.push_back(beam->GetId());
    out.WriteIdList(ids);
}

void CTabulatureStemChunk::Draw(CScorePainter& painter, std::int32_t x, int flags, bool printNoteValues,
                                bool children) const {
    if (children) {
        for (const CTabulatureNoteChunk* note : m_notes)
            note->Draw(painter, x, flags);
    }
    int styled = flags | (IsSelected() ? kColorSelected : 0) | (IsHidden() ? kColorHidden : 0);
    if (!printNoteValues) {
        // On screen only, as a hidden symbol, and only where hidden symbols are asked for.
        if (painter.Printing() || (flags & kColorActiveStaff) == 0)
            return;
        styled |= kColorHidden;
    }
    const CLongChunkData* beam = GetBeam();
    const bool beamed = beam && beam->GetFirstMember() != beam->GetLastMember();
    painter.PushColor(styled, GetVoice());
    painter.DrawTabStem(x, beamed ? kQuarter : GetDurationCode(), GetDots(), GetVoice() == 0);
    painter.PopColor(1);
}

}  // namespace corv
