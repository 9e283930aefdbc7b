/*
 * Implements a spanning marking that ties together two anchors, a list of member chunks and one
 * drawn piece per measure. Linking or AttachAnchor sets the anchors, RebuildPieces makes the
 * pieces from them, and LayoutPieces then gives the pieces their extents. Members and pieces point
 * back at the data object, so each removal has to clear both sides without running in circles. The
 * rest visits the vertical events of a part and supplies a kind factory that knows the extra
 * kinds.
 */
#include "support/TestScoreSymbols.h"

#include <algorithm>
#include <climits>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

// Null for a null chunk, a chunk in no measure, or a measure object that is not a CMeasure.
CMeasure* MeasureOf(const CMeasureChunk* chunk) {
    return chunk && chunk->GetMeasure() ? dynamic_cast<CMeasure*>(&chunk->GetMeasure()->GetMeasureObject()) : nullptr;
}

}  // namespace

CTestSpanPiece::CTestSpanPiece(CTestSpanData& data, bool starts, bool ends)
    : CLongChunk(MakeKind("tup~"), 0), m_data(&data), m_starts(starts), m_ends(ends) {}

// A piece deleted from outside takes itself off the data's list; after Forget there is no data
// left to tell.
CTestSpanPiece::~CTestSpanPiece() {
    if (m_data)
        m_data->ForgetPiece(*this);
}

// A piece has no id of its own and answers with that of its data, or 0 once forgotten.
TObjectId CTestSpanPiece::GetId() const {
    return m_data ? m_data->GetId() : 0;
}

CLongChunkData* CTestSpanPiece::GetData() const {
    return m_data;
}

CTestSpanData::CTestSpanData(TObjectId id) : CLongChunkData(MakeKind("tup-"), id) {}

CTestSpanData::~CTestSpanData() {
    DeletePieces();
    // The loop ends only because each RemoveTuplet call shortens m_members, which happens in
    // RemoveMember.
    while (!m_members.empty())
        m_members.back()->RemoveTuplet(*this);
}

void CTestSpanData::ForgetPiece(CTestSpanPiece& piece) {
    m_pieces.erase(std::remove(m_pieces.begin(), m_pieces.end(), &piece), m_pieces.end());
}

void CTestSpanData::DeletePieces() {
    // The list is emptied before any piece goes, and Forget cuts the link back, so no destructor
    // changes the vector being walked.
    const std::vector<CTestSpanPiece*> pieces = std::move(m_pieces);
    m_pieces.clear();
    for (CTestSpanPiece* piece : pieces) {
        piece->Forget();
        // An attached piece belongs to its measure and has to leave through it; only a loose one
        // is deleted directly.
        if (IChunkMeasure* measure = piece->GetMeasure())
            piece->DetachFromMeasure(*measure, true, nullptr);
        else
            delete piece;
    }
}

void CTestSpanData::AddMember(CDurationChunk& chunk) {
    if (std::find(m_members.begin(), m_members.end(), &chunk) == m_members.end()) {
        // Listed before the chunk is told, so a call back from AddTuplet finds the entry and
        // stops.
        m_members.push_back(&chunk);
        chunk.AddTuplet(*this);
    }
}

void CTestSpanData::RemoveMember(CDurationChunk& chunk) {
    const auto found = std::find(m_members.begin(), m_members.end(), &chunk);
    if (found == m_members.end())
        return;
    // Erased first for the same reason: a nested call from RemoveTuplet no longer finds the chunk
    // and returns.
    m_members.erase(found);
    chunk.RemoveTuplet(*this);
}

// Old pieces go in every case, so a span with a missing anchor, or with anchors on different
// staves, ends up with none. Anchors in slots 2 and 4 give pieces for 2, 3 and 4, of which the
// first starts and the last ends the span; anchors in one measure give a single piece that does
// both.
void CTestSpanData::RebuildPieces() {
    DeletePieces();
    const CMeasure* first = MeasureOf(GetStartAnchor());
    const CMeasure* last = MeasureOf(GetEndAnchor());
    CStaff* staff = first ? first->GetStaff() : nullptr;
    if (!staff || !last || last->GetStaff() != staff)
        return;
    const int from = staff->IndexOfMeasure(first);
    const int to = staff->IndexOfMeasure(last);
    // A negative start slot, or an end before the start, makes no pieces.
    for (int slot = from; slot >= 0 && slot <= to; ++slot) {
        CMeasure* measure = staff->GetMeasure(slot);
        if (!measure)
            continue;
        auto* piece = new CTestSpanPiece(*this, slot == from, slot == to);
        m_pieces.push_back(piece);
        piece->AttachToMeasure(*measure);
    }
}

// Works in two passes, since a piece's remaining length needs the total of all. Lengths of 100,
// 300 and 50 total 450, so the middle piece gets 100 before it and 450 - 100 - 300 = 50 after it.
// Pieces must be attached to measures, as RebuildPieces leaves them.
void CTestSpanData::LayoutPieces() {
    // A damaged document can give anchors any x: the sums are taken wide and held to the 32-bit range.
    const auto clamp32 = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    std::vector<std::int64_t> lengths;
    for (CTestSpanPiece* piece : m_pieces) {
        const IChunkMeasure* measure = piece->GetMeasure();
        // Only the outer ends follow the anchors; elsewhere a piece reaches to the edge of its
        // measure's content.
        const std::int64_t left =
            piece->StartsHere() && GetStartAnchor() ? GetStartAnchor()->GetX() : measure->GetContentLeft();
        const std::int64_t right = piece->EndsHere() && GetEndAnchor()
                                       ? GetEndAnchor()->GetX()
                                       : std::int64_t{measure->GetContentLeft()} + measure->GetContentWidth();
        piece->SetExtent(clamp32(left), clamp32(right));
        // The unclamped length is kept, so the total and the running sum stay exact until they are
        // handed over.
        lengths.push_back(right - left);
    }
    std::int64_t total = 0;
    for (std::int64_t length : lengths)
        total += length;
    std::int64_t before = 0;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        m_pieces[i]->SetLengths(clamp32(before), clamp32(total - before - lengths[i]));
        before += lengths[i];
    }
}

// Sets both directions of the link; an anchor of any other kind is left untouched.
void CTestSpanData::AttachAnchor(CLongChunkEnd& anchor) {
    if (anchor.GetKind() == MakeKind("tup["))
        SetStartAnchor(&anchor);
    else if (anchor.GetKind() == MakeKind("tup]"))
        SetEndAnchor(&anchor);
    else
        return;
    anchor.SetData(this);
}

void CTestSpanData::DetachAnchor(CLongChunkEnd& anchor) {
    if (GetStartAnchor() == &anchor)
        SetStartAnchor(nullptr);
    if (GetEndAnchor() == &anchor)
        SetEndAnchor(nullptr);
    // The back link is cleared only if it still names this object, so an anchor that has moved to
    // other data keeps it.
    if (anchor.GetData() == this)
        anchor.SetData(nullptr);
}

void CTestSpanData::CollectMembers(std::vector<CScoreObject*>& list) const {
    list.insert(list.end(), m_members.begin(), m_members.end());
}

CChunk* CTestSpanData::GetFirstMember() const {
    return m_members.empty() ? nullptr : m_members.front();
}

CChunk* CTestSpanData::GetLastMember() const {
    return m_members.empty() ? nullptr : m_members.back();
}

// Takes over voice and ratio only; members, anchors and pieces stay as they are, and data of
// another class changes nothing.
void CTestSpanData::CopyPropertiesFrom(const CLongChunkData& other) {
    if (const auto* span = dynamic_cast<const CTestSpanData*>(&other)) {
        m_voice = span->m_voice;
        m_actual = span->m_actual;
        m_normal = span->m_normal;
    }
}

// Must read in the order WriteBody writes: normal count before actual, the reverse of SetRatio's
// arguments. The signed byte brings a voice of -1, stored as 0xFF, back as -1.
void CTestSpanData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    m_voice = static_cast<std::int8_t>(in.ReadBE(1));
    m_normal = static_cast<std::int32_t>(in.ReadBE(2));
    m_actual = static_cast<std::int32_t>(in.ReadBE(2));
}

void CTestSpanData::LinkByKind(CScoreObject* object) {
    CLongChunkData::LinkByKind(object);
    auto* anchor = dynamic_cast<CLongChunkEnd*>(object);
    // An anchor that already has data is not taken over.
    if (!anchor || anchor->GetData())
        return;
    // An anchor is accepted only for an end that is still free and only if the record names it
    // there: index 0 is the start, 1 the end.
    if ((anchor->GetKind() == MakeKind("tup[") && !GetStartAnchor() && IsRecordedAnchor(*anchor, 0)) ||
        (anchor->GetKind() == MakeKind("tup]") && !GetEndAnchor() && IsRecordedAnchor(*anchor, 1)))
        AttachAnchor(*anchor);
}

void CTestSpanData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint8_t>(m_voice), 1);
    out.WriteBE(static_cast<std::uint32_t>(m_normal), 2);
    out.WriteBE(static_cast<std::uint32_t>(m_actual), 2);
}

void ForEachVerticalEvent(const CPart& part, const std::function<void(CVerticalEventChunk&)>& visit) {
    for (const CStaff* staff : part.GetSystemManager()->GetStaves()) {
        for (const CMeasure* measure : staff->GetMeasures()) {
            // A staff's measure list can have empty slots.
            if (!measure)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                    visit(*event);
            }
        }
    }
}

// Extends a copy of the score's factory, made once on the first call, so ScoreKindFactory itself
// does not learn these kinds. The piece kind "tup~" is not added, as RebuildPieces makes the
// pieces from the anchors.
const CKindFactory& ScoreKindFactoryWithTestSpans() {
    static const CKindFactory factory = [] {
        CKindFactory made = ScoreKindFactory();
        made.Register(MakeKind("tup-"), &CKindFactory::Make<CTestSpanData>);
        made.Register(MakeKind("tup["), &CKindFactory::Make<CLongChunkEnd>);
        made.Register(MakeKind("tup]"), &CKindFactory::Make<CLongChunkEnd>);
        return made;
    }();
    return factory;
}

}  // namespace corv::test
