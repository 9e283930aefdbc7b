#include "spans/CGlissChunkData.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "layout/CScorePainter.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "spans/LinkedMembers.h"
#include "symbols/CNoteChunk.h"

namespace corv {
namespace {

// A head left of its stem (side 1) starts the line close to the stem; one on the right starts it a head
// further on. At the end the other way round.
constexpr double kNearFactor = 0.3;
constexpr double kFarFactor = 1.3;

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// One step below the note's staff position.
std::int32_t LineHeight(const CNoteChunk* note) {
    return note ? Clamp32(std::int64_t{note->GetPitch()} * 256 - 256) : 0;
}

}  // namespace

void CGlissChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int,
                       std::int32_t space) const {
    const auto* gliss = dynamic_cast<const CGlissChunkData*>(GetData());
    if (!gliss || !gliss->IsComplete())
        return;
    const auto scaled = [space](double factor) { return static_cast<std::int64_t>(std::trunc(space * factor)); };
    const std::int32_t x1 = Clamp32(scaled(gliss->GetStartFactor()) + boxLeft - GetRawLengthBefore());
    const std::int32_t x2 = Clamp32(std::int64_t{GetRawLengthAfter()} + boxRight - scaled(gliss->GetEndFactor()));
    painter.DrawGlissando(x1, LineHeight(gliss->GetStartNote()), x2, LineHeight(gliss->GetEndNote()), boxLeft,
                          boxRight);
}

CGlissChunkData::CGlissChunkData(TObjectId id) : CAnchoredSpanData("gli", id) {}

CGlissChunkData::~CGlissChunkData() {
    SetNote(1, nullptr);
    SetNote(0, nullptr);
}

void CGlissChunkData::SetNote(int index, CNoteChunk* note) {
    const bool end = index == 1;
    if (CNoteChunk* old = m_notes[index]; old && old->GetGliss(end ? 0 : 1) == this)
        old->SetGlissLink(nullptr, end);
    m_notes[index] = note;
    if (note)
        note->SetGlissLink(this, end);
}

void CGlissChunkData::AddNote(CNoteChunk& note) {
    SetNote(m_notes[0] ? 1 : 0, &note);
}

void CGlissChunkData::RemoveNote(CNoteChunk& note) {
    for (int index = 0; index < 2; ++index) {
        if (m_notes[index] == &note)
            SetNote(index, nullptr);
    }
}

CGlissChunkData* CGlissChunkData::PasteTo(CStaff& target, const CPasteAssociations& pasted) const {
    CPart* part = target.GetPart();
    std::int32_t* counter = part ? part->GetIdCounter() : nullptr;
    CNoteChunk* copies[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        if (m_notes[i])
            copies[i] = dynamic_cast<CNoteChunk*>(pasted.Find(m_notes[i]->CScoreObject::GetId()));
    }
    if (!counter || !copies[0] || !copies[1])
        return nullptr;
    auto* gliss = new CGlissChunkData(static_cast<TObjectId>(++*counter));
    gliss->SetStaff(&target);
    gliss->AddNote(*copies[0]);
    gliss->AddNote(*copies[1]);
    gliss->RebuildPieces();
    return gliss;
}

bool CGlissChunkData::UpdateMarked() {
    CScoreObject::SetMarked(false);
    for (CNoteChunk* note : m_notes) {
        if (note && note->IsSelected())
            note->SetMarked(true);
    }
    CScoreObject::SetMarked(m_notes[0] && m_notes[1] && m_notes[0]->IsMarked() && m_notes[1]->IsMarked());
    return IsMarked();
}

void CGlissChunkData::LayoutPieces() {
    CAnchoredSpanData::LayoutPieces();
    m_startFactor = m_notes[0] && m_notes[0]->GetSide() != 0 ? kNearFactor : kFarFactor;
    m_endFactor = m_notes[1] && m_notes[1]->GetSide() != 0 ? kFarFactor : kNearFactor;
}

void CGlissChunkData::CollectMembers(std::vector<CScoreObject*>& list) const {
    for (CNoteChunk* note : m_notes) {
        if (note)
            list.push_back(note);
    }
}

CChunk* CGlissChunkData::GetFirstMember() const {
    return m_notes[0];
}

CChunk* CGlissChunkData::GetLastMember() const {
    return m_notes[1];
}

void CGlissChunkData::ForgetMember(CChunk& member) {
    for (CNoteChunk*& note : m_notes) {
        if (note == &member)
            note = nullptr;
    }
}

void CGlissChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    LoadMemberPair(in, *this);
}

void CGlissChunkData::LinkByKind(CScoreObject* object) {
    CLongChunkData::LinkByKind(object);
    if (object->GetKind() != kNoteKind)
        return;
    const int index = RecordedMemberIndex(*this, *object);
    auto* note = dynamic_cast<CNoteChunk*>(object);
    if (index < 0 || !note || m_notes[index])
        return;
    // A note that a damaged file gives two glissandi on one side stays with the first.
    if (const CLongChunkData* held = note->GetGliss(index == 0 ? 1 : 0); held && held != this)
        return;
    SetNote(index, note);
}

void CGlissChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    WriteMemberPair(out, m_notes[0], m_notes[1]);
}

CAnchoredSpanPiece* CGlissChunkData::MakePiece(TObjectId id) {
    return new CGlissChunk(GetPieceKind(), id, *this);
}

const CMeasureChunk* CGlissChunkData::FirstEnd() const {
    return EventOfNote(m_notes[0]);
}

const CMeasureChunk* CGlissChunkData::LastEnd() const {
    return EventOfNote(m_notes[1]);
}

}  // namespace corv
