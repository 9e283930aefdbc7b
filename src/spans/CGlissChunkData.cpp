/*
 * Draws a glissando as one straight line that its pieces share, and tells the linked-pair base how
 * notes keep their links. Linking, pasting, loading and releasing run in that base, which calls
 * back into MemberKind, LinkOf and Link here. LayoutPieces turns the notes' head sides into two
 * stored factors, and Draw reads those later, so a changed side shows only after the next lay-out.
 */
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
#include "model/StaffPosition.h"
#include "spans/LinkedMembers.h"
#include "symbols/CNoteChunk.h"

namespace corv {
namespace {

// A head left of its stem (side 1) starts the line close to the stem; one on the right starts it a head
// further on. At the end the other way round.
constexpr double kNearFactor = 0.3;
constexpr double kFarFactor = 1.3;

// One step below the note's staff position.
std::int32_t LineHeight(const CNoteChunk* note) {
    // Widening to 64 bits before the multiplication keeps a large pitch from overflowing; the
    // clamp then brings it into range. Pitch 4 gives 4 * 256 - 256 = 768.
    return note ? ClampPosition(std::int64_t{note->GetPitch()} * 256 - 256) : 0;
}

}  // namespace

void CGlissChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int,
                       std::int32_t space) const {
    const auto* gliss = dynamic_cast<const CGlissChunkData*>(GetData());
    if (!gliss || !gliss->IsComplete())
        return;
    const auto scaled = [space](double factor) { return static_cast<std::int64_t>(std::trunc(space * factor)); };
    // Each piece works out the ends of the whole line, not of its own share. With space 8, factor
    // 1.3, box left 100 and 50 of length before the piece, x1 is 10 + 100 - 50 = 60.
    const std::int32_t x1 = ClampPosition(scaled(gliss->GetStartFactor()) + boxLeft - GetRawLengthBefore());
    const std::int32_t x2 = ClampPosition(std::int64_t{GetRawLengthAfter()} + boxRight - scaled(gliss->GetEndFactor()));
    painter.DrawGlissando(x1, LineHeight(gliss->GetStartNote()), x2, LineHeight(gliss->GetEndNote()), boxLeft,
                          boxRight);
}

CGlissChunkData::CGlissChunkData(TObjectId id) : CLinkedPairSpan("gli", id) {}

CGlissChunkData::~CGlissChunkData() {
    // This has to happen here: ReleaseMembers calls the virtual LinkOf and Link, which no longer
    // reach this class once the base destructor runs.
    ReleaseMembers();
}

TKindCode CGlissChunkData::MemberKind() const {
    return kNoteKind;
}

const CLongChunkData* CGlissChunkData::LinkOf(const CNoteChunk& note, int index) const {
    // The getter's argument runs opposite to the place (place 0 asks for 1), while Link passes
    // true for place 1.
    return note.GetGliss(index == 0 ? 1 : 0);
}

void CGlissChunkData::Link(CNoteChunk& note, int index, CLongChunkData* span) {
    note.SetGlissLink(span, index == 1);
}

CGlissChunkData* CGlissChunkData::PasteTo(CStaff& target, const CPasteAssociations& pasted) const {
    return PasteBetweenCopies(*this, target, pasted);
}

bool CGlissChunkData::UpdateMarked() {
    CScoreObject::SetMarked(false);
    for (CNoteChunk* note : {GetStartNote(), GetEndNote()}) {
        if (note && note->IsSelected())
            note->SetMarked(true);
    }
    // A note that was already marked counts here even when it is not selected, since the loop sets
    // marks but clears none.
    CScoreObject::SetMarked(GetStartNote() && GetEndNote() && GetStartNote()->IsMarked() && GetEndNote()->IsMarked());
    return IsMarked();
}

void CGlissChunkData::LayoutPieces() {
    CAnchoredSpanData::LayoutPieces();
    // A missing note falls to the field defaults, 1.3 at the start and 0.3 at the end.
    m_startFactor = GetStartNote() && GetStartNote()->GetSide() != 0 ? kNearFactor : kFarFactor;
    m_endFactor = GetEndNote() && GetEndNote()->GetSide() != 0 ? kFarFactor : kNearFactor;
}

void CGlissChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    LoadMemberPair(in, *this);
}

void CGlissChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    WriteMemberPair(out, GetStartNote(), GetEndNote());
}

CAnchoredSpanPiece* CGlissChunkData::MakePiece(TObjectId id) {
    return new CGlissChunk(GetPieceKind(), id, *this);
}

}  // namespace corv
