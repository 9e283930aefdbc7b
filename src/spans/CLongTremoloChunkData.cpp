/*
 * Joins two chords of one part in a tremolo, draws its beams from stem tip to stem tip, and loads
 * and saves it. Both ways of making one pass the same test in StaffForTremolo, then add the first
 * chord before the second. The tremolo refers to its chords and each chord refers back through
 * Link, so the two sides must change together. Voice, hiding and marking are not stored choices
 * but follow from the chords. Layout takes the stem tips after the base class has laid out the
 * pieces.
 */
#include "spans/CLongTremoloChunkData.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "layout/CScorePainter.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/UndoRecording.h"
#include "spans/COpLongChunkCreate.h"
#include "spans/LinkedMembers.h"
#include "symbols/CStemChunk.h"

namespace corv {
namespace {

// Null in gives null out, so callers can pass a missing stem; the kind is compared before the cast
// is tried.
CStemChunk* AsChord(CDurationChunk* stem) {
    return stem && stem->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(stem) : nullptr;
}

// Where the tremolo's beams meet the stem.
// The staff two chords can share a tremolo on: both chords, two of them, neither in a tremolo yet, on a staff of
// a part that hands out ids. Null otherwise.
CStaff* StaffForTremolo(CDurationChunk& first, CDurationChunk& second) {
    CStemChunk* chords[2] = {AsChord(&first), AsChord(&second)};
    const CMeasure* measure = first.GetMeasure();
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    CPart* part = staff ? staff->GetPart() : nullptr;
    // The order matters: both chords are known to exist before their tremolo is asked for, and the
    // part before its counter. Only the first chord's measure is consulted for the staff.
    if (!chords[0] || !chords[1] || chords[0] == chords[1] || chords[0]->GetTremoloData() ||
        chords[1]->GetTremoloData() || !part || !part->GetIdCounter())
        return nullptr;
    return staff;
}

// The free end of the stem: the bottom for a down stem, the top otherwise.
std::int32_t TipOf(const CDurationChunk& stem) {
    return stem.IsStemDown() ? stem.GetBottomY(true) : stem.GetTopY(true);
}

}  // namespace

void CLongTremoloChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                             std::int32_t) const {
    const auto* tremolo = dynamic_cast<const CLongTremoloChunkData*>(GetData());
    if (!tremolo || !tremolo->IsComplete())
        return;
    const std::int32_t first = tremolo->GetTip(0);
    // Subtracted in 64 bits, since tips far apart overflow 32: from -2000000000 to 2000000000 the
    // rise is 4000000000, which is clamped to 2147483647.
    const auto rise =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{tremolo->GetTip(1)} - first, INT_MIN, INT_MAX));
    // The first chord alone decides the direction, even when the second stem points the other way.
    const bool upward = tremolo->GetFirstStem()->IsStemDown();
    painter.PushColor(flags | (IsSelected() ? kSpanSelectedColor : 0), tremolo->GetVoice());
    // Every piece passes the full length and rise with its own box edges, so the slope stays one
    // line across boxes.
    painter.DrawTremoloBeams(tremolo->GetBeamCount(), tremolo->GetTotalLength(), rise, SpanStart(boxLeft), boxLeft,
                             boxRight, first, upward);
    painter.PopColor(1);
}

CLongTremoloChunkData::CLongTremoloChunkData(TObjectId id) : CLinkedPairSpan("tre", id) {}

// Released here and not left to a base destructor, where virtual calls would no longer reach this
// class's Link.
CLongTremoloChunkData::~CLongTremoloChunkData() {
    ReleaseMembers();
}

TKindCode CLongTremoloChunkData::MemberKind() const {
    return kStemKind;
}

const CLongChunkData* CLongTremoloChunkData::LinkOf(const CDurationChunk& stem, int) const {
    return stem.GetTremoloData();
}

void CLongTremoloChunkData::Link(CDurationChunk& stem, int, CLongChunkData* span) {
    if (CStemChunk* chord = AsChord(&stem))
        chord->SetTremolo(span);
}

CLongTremoloChunkData* CLongTremoloChunkData::Create(CDurationChunk& first, CDurationChunk& second) {
    CStaff* staff = StaffForTremolo(first, second);
    if (!staff)
        return nullptr;
    // The counter is raised before it is read: at 41 the tremolo gets 42 and the counter stays at
    // 42.
    auto* tremolo = new CLongTremoloChunkData(static_cast<TObjectId>(++*staff->GetPart()->GetIdCounter()));
    tremolo->SetStaff(staff);
    tremolo->AddChunk(first);
    tremolo->AddChunk(second);
    tremolo->RebuildPieces();
    return tremolo;
}

CLongTremoloChunkData* CLongTremoloChunkData::CreateTremoloSpanWithUndo(COperationRecorder* recorder,
                                                                        CDurationChunk& first, CDurationChunk& second) {
    if (!KeepsHistory(recorder))
        return Create(first, second);
    // Tested before an id is drawn, so a refused pair leaves the recorder untouched.
    CStaff* staff = StaffForTremolo(first, second);
    if (!staff)
        return nullptr;
    const auto id = static_cast<TObjectId>(recorder->NewObjectId());
    if (!recorder->Do(std::make_unique<COpLongChunkCreate>(staff, MakeKind("tre-"), id, 0)))
        return nullptr;
    // The operation does the creating, so the new object is fetched from the staff by its id. From
    // here on a null result no longer means that nothing was recorded.
    auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(staff->FindSpanningDataById(id));
    if (!tremolo || !tremolo->Associate(recorder, first) || !tremolo->Associate(recorder, second))
        return nullptr;
    return tremolo;
}

// Any stem other than the first, even one outside this tremolo, yields the first.
CDurationChunk* CLongTremoloChunkData::GetOtherStem(const CDurationChunk& stem) const {
    return GetFirstStem() == &stem ? GetSecondStem() : GetFirstStem();
}

CLongTremoloChunkData* CLongTremoloChunkData::PasteTo(CStaff& target, const CPasteAssociations& pasted) const {
    return PasteBetweenCopies(*this, target, pasted);
}

std::int32_t CLongTremoloChunkData::GetProperty(int index) const {
    return index == kBeamCountProperty ? m_beamCount : CAnchoredSpanData::GetProperty(index);
}

void CLongTremoloChunkData::SetProperty(int index, std::int32_t value) {
    if (index == kBeamCountProperty) {
        m_beamCount = value;
        RefreshTwin();
    } else {
        CAnchoredSpanData::SetProperty(index, value);
    }
}

int CLongTremoloChunkData::GetVoice() const {
    const CDurationChunk* stem = GetFirstStem() ? GetFirstStem() : GetSecondStem();
    return stem ? stem->GetVoice() : -1;
}

// Completeness is tested first because both stems are dereferenced after it; one hidden chord is
// enough to hide the beams.
bool CLongTremoloChunkData::IsHidden() const {
    return !IsComplete() || GetFirstStem()->IsHidden() || GetSecondStem()->IsHidden();
}

bool CLongTremoloChunkData::UpdateMarked() {
    CScoreObject::SetMarked(IsComplete() && GetFirstStem()->IsMarked() && GetSecondStem()->IsMarked());
    return IsMarked();
}

void CLongTremoloChunkData::LayoutPieces() {
    CAnchoredSpanData::LayoutPieces();
    for (int i = 0; i < 2; ++i)
        m_tips[i] = GetMember(i) ? TipOf(*GetMember(i)) : 0;
}

// Only the beam count is taken over, never the chords; a source of another type changes nothing.
void CLongTremoloChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    if (const auto* source = dynamic_cast<const CLongTremoloChunkData*>(&other))
        m_beamCount = source->m_beamCount;
}

// Reads in the order WriteBody writes: base fields, member pair, beam count.
void CLongTremoloChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    LoadMemberPair(in, *this);
    m_beamCount = static_cast<std::int32_t>(in.ReadBE(1));
}

void CLongTremoloChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    WriteMemberPair(out, GetFirstStem(), GetSecondStem());
    // One byte holds the count, so only 0 to 255 survive saving; 259 would come back as 3.
    out.WriteBE(static_cast<std::uint8_t>(m_beamCount), 1);
}

CAnchoredSpanPiece* CLongTremoloChunkData::MakePiece(TObjectId id) {
    return new CLongTremoloChunk(GetPieceKind(), id, *this);
}

}  // namespace corv
