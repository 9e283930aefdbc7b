/*
 * Computes a tie's curve from its two notes and draws it piece by piece. LayoutPieces lets the
 * base lay out the pieces, then ComputeShape stores the insets, control offsets and end heights.
 * Drawing reuses the stored insets and heights but works out bend and controls again from the
 * width on the line, so a layout has to come before it. For a tie over several lines,
 * LinesOfPieces makes one TTieLine per piece, which the caller hands to DrawOnLine with that
 * piece.
 */
#include "spans/CTieChunkData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "layout/CScorePainter.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/StaffPosition.h"
#include "spans/LinkedMembers.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv {
namespace {

constexpr int kBelowProperty = 1;
// The ends sit a little more than a step beyond their notes.
constexpr std::int32_t kHeightOffset = 288;
// The spacing unit a continued tie starts half of before the bar's content, when the bar gives none.
constexpr std::int32_t kDefaultSpacingUnit = 609;

// The fraction is cut off towards zero: at a space of 512, a factor of 1.2 gives 614 and 0.2 gives
// 102.
std::int32_t InsetOf(std::int32_t space, double factor) {
    return ClampPosition(static_cast<std::int64_t>(std::trunc(space * factor)));
}

// One pitch step is 256 units, multiplied in 64 bits so that clamping sees the true result. Pitch
// 4 is 1024, giving 736 below and 1312 above.
std::int32_t HeightAt(const CNoteChunk& note, bool below) {
    return ClampPosition(std::int64_t{note.GetPitch()} * 256 + (below ? -kHeightOffset : kHeightOffset));
}

}  // namespace

void CTieChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                     std::int32_t space) const {
    // The fourth value fills lead with 0, and continues keeps its default of false. With both
    // flags false the curve uses the insets at both ends.
    DrawOnLine(painter, boxLeft, boxRight, flags, space, {GetRawLengthBefore(), GetRawLengthAfter(), false, false});
}

std::array<ArcPoint, 4> CTieChunk::CurveOnLine(std::int32_t boxLeft, std::int32_t boxRight, std::int32_t space,
                                               const TTieLine& line) const {
    const auto* tie = dynamic_cast<const CTieChunkData*>(GetData());
    if (!tie)
        return {};
    // Going back by the widths before the piece and forward by those after it gives every piece of
    // the line the same ends. Boxes 0 to 1000 and 1000 to 3000, with before 0 and 1000 and after
    // 2000 and 0, both yield 0 and 3000.
    std::int64_t x0 = std::int64_t{boxLeft} - line.before;
    x0 += line.continued ? line.lead : InsetOf(space, tie->GetStartInset());
    std::int64_t x3 = std::int64_t{boxRight} + line.after;
    if (!line.continues)
        x3 -= InsetOf(space, tie->GetEndInset());
    // This is the full width on the line without insets or lead; it decides both the bend and the
    // thirds.
    const std::int64_t length = std::int64_t{boxRight} - boxLeft + line.before + line.after;
    const std::int32_t bend = CTieChunkData::Curvature(length, space, tie->GetBelow());
    std::int64_t x1 = x0 + length / 3;
    std::int64_t x2 = x3 - length / 3;
    // On a short tie the insets can make the controls cross, so both move to the middle. With
    // length 900 and insets 614 and 102, the ends are 614 and 798, the controls would be 914 and
    // 498, and both become 706.
    if (x2 < x1)
        x1 = x2 = (x0 + x3) / 2;
    const std::int32_t y0 = tie->GetEndHeight(true);
    const std::int32_t y3 = tie->GetEndHeight(false);
    return {{{ClampPosition(x0), y0},
             {ClampPosition(x1), ClampPosition(std::int64_t{y0} + bend)},
             {ClampPosition(x2), ClampPosition(std::int64_t{y3} + bend)},
             {ClampPosition(x3), y3}}};
}

void CTieChunk::DrawOnLine(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                           std::int32_t space, const TTieLine& line) const {
    const auto* tie = dynamic_cast<const CTieChunkData*>(GetData());
    if (!tie)
        return;
    const std::array<ArcPoint, 4> curve = CurveOnLine(boxLeft, boxRight, space, line);
    const CPoint points[4] = {
        {curve[0].x, curve[0].y}, {curve[1].x, curve[1].y}, {curve[2].x, curve[2].y}, {curve[3].x, curve[3].y}};
    painter.PushColor(flags | (IsSelected() ? kSpanSelectedColor : 0), tie->GetVoice());
    painter.DrawArc(points, boxLeft, boxRight);
    painter.PopColor(1);
}

CTieChunkData::CTieChunkData(TObjectId id) : CLinkedPairSpan("tie", id) {}

// The notes are released here because, once a base destructor runs, virtual calls no longer reach
// this class's Link.
CTieChunkData::~CTieChunkData() {
    ReleaseMembers();
}

TKindCode CTieChunkData::MemberKind() const {
    return kNoteKind;
}

// The numbering is reversed between the two sides: a note's tie 1 starts at it and its tie 0 ends
// at it, while member 0 is the start note. Link must keep the same pairing.
const CLongChunkData* CTieChunkData::LinkOf(const CNoteChunk& note, int index) const {
    return note.GetTie(index == 0 ? 1 : 0);
}

void CTieChunkData::Link(CNoteChunk& note, int index, CLongChunkData* span) {
    note.SetTieLink(span, index == 1);
}

bool CTieChunkData::IsInTieChain(const CNoteChunk& note, int direction) const {
    if (&note == GetStartNote() || &note == GetEndNote())
        return true;
    // Each walk remembers the ties it passed, so a cycle of ties from a damaged file ends.
    const auto walk = [&note](const CNoteChunk* from, int side) {
        std::set<const CLongChunkData*> seen;
        for (const CNoteChunk* at = from; at;) {
            const auto* tie = dynamic_cast<const CTieChunkData*>(at->GetTie(side));
            if (!tie || !seen.insert(tie).second)
                return false;
            // Side 0 steps back to the start note of the tie ending here, side 1 forward to the
            // end note of the tie starting here. With ties A-B and B-C, asking the second one
            // about A succeeds for direction -1 and fails for 1. A tie lacking that note ends the
            // walk.
            at = side == 0 ? tie->GetStartNote() : tie->GetEndNote();
            if (at == &note)
                return true;
        }
        return false;
    };
    return ((direction == -1 || direction == 0) && walk(GetStartNote(), 0)) ||
           ((direction == 0 || direction == 1) && walk(GetEndNote(), 1));
}

bool CTieChunkData::NotesAtSamePosition() const {
    return GetStartNote() && GetEndNote() && GetStartNote()->GetPitch() == GetEndNote()->GetPitch();
}

// Limits are strict, and sixteen spaces must be tested before eight or 768 would never be reached.
// At a space of 512, length 511 gives 48, 512 gives 128, 2048 and 4096 give 256, 8192 gives 512
// and 8193 gives 768.
std::int32_t CTieChunkData::Curvature(std::int64_t length, std::int32_t space, bool below) {
    std::int32_t bend = 256;
    if (length < space)
        bend = 48;
    else if (length < std::int64_t{4} * space)
        bend = 128;
    else if (length > std::int64_t{16} * space)
        bend = 768;
    else if (length > std::int64_t{8} * space)
        bend = 512;
    return below ? -bend : bend;
}

void CTieChunkData::ComputeShape(std::int32_t space) {
    // Side 0 puts the wide inset at the start and the narrow one at the end; the other side, or a
    // missing note, does the reverse.
    m_startInset = GetStartNote() && GetStartNote()->GetSide() == 0 ? 1.2 : 0.2;
    m_endInset = GetEndNote() && GetEndNote()->GetSide() == 0 ? 0.2 : 1.2;
    const std::int32_t length = GetTotalLength();
    const std::int32_t bend = Curvature(length, space, m_below);
    // Both offsets are positive because point 2 counts back from the end. A length of 3000 puts
    // the controls 1000 in from either end.
    SetPoint(1, {length / 3, bend});
    SetPoint(2, {length / 3, bend});
    if (GetStartNote())
        SetEndHeight(true, HeightAt(*GetStartNote(), m_below));
    if (GetEndNote())
        SetEndHeight(false, HeightAt(*GetEndNote(), m_below));
}

std::vector<TTieLine> CTieChunkData::LinesOfPieces(std::span<const bool> newLine) const {
    const auto& pieces = GetPieces();
    std::vector<TTieLine> lines(pieces.size());
    // A flag list shorter than the pieces is allowed: pieces without a flag stay on the current
    // line.
    const auto starts = [&](std::size_t i) { return i == 0 || (i < newLine.size() && newLine[i]); };
    std::size_t first = 0;
    while (first < pieces.size()) {
        std::size_t last = first;
        while (last + 1 < pieces.size() && !starts(last + 1))
            ++last;
        // Widths of 1000, 2000 and 1500 with a new line before the third piece give before 0,
        // 1000, 0 and, from the backward pass below, after 2000, 0, 0.
        std::int64_t before = 0;
        for (std::size_t i = first; i <= last; ++i) {
            lines[i].before = ClampPosition(before);
            before += std::int64_t{pieces[i]->GetRightX()} - pieces[i]->GetLeftX();
        }
        std::int64_t after = 0;
        // The index is unsigned, so it is compared before being decremented; this lets the loop
        // reach piece 0 and stop without wrapping.
        for (std::size_t i = last + 1; i-- > first;) {
            lines[i].after = ClampPosition(after);
            after += std::int64_t{pieces[i]->GetRightX()} - pieces[i]->GetLeftX();
        }
        // The lead stays 0 when the first piece has no measure. With content at 1000 and the
        // default unit of 609 it is 1000 - 304 = 696.
        std::int32_t lead = 0;
        if (const CMeasure* measure = MeasureOfChunk(pieces[first])) {
            const CSystem* system = measure->GetSystem();
            const std::int32_t unit =
                system && system->GetSpacingParam(1) > 0 ? system->GetSpacingParam(1) : kDefaultSpacingUnit;
            lead = measure->GetContentLeft() - unit / 2;
        }
        for (std::size_t i = first; i <= last; ++i) {
            lines[i].continued = first != 0;
            lines[i].lead = lead;
            lines[i].continues = last + 1 != pieces.size();
        }
        first = last + 1;
    }
    return lines;
}

CTieChunkData* CTieChunkData::PasteTo(CStaff& target, const CPasteAssociations& pasted) const {
    return CanPasteOnto(target) ? PasteBetweenCopies(*this, target, pasted) : nullptr;
}

std::int32_t CTieChunkData::GetProperty(int index) const {
    return index == kBelowProperty ? (m_below ? 1 : 0) : CArcChunkData::GetProperty(index);
}

void CTieChunkData::SetProperty(int index, std::int32_t value) {
    if (index == kBelowProperty)
        m_below = value != 0;
    else
        CArcChunkData::SetProperty(index, value);
}

int CTieChunkData::GetVoice() const {
    return GetStartNote() ? GetStartNote()->GetVoice() : -1;
}

// A tie lacking either note counts as hidden, and one hidden note is enough to hide it.
bool CTieChunkData::IsHidden() const {
    return !GetStartNote() || !GetEndNote() || GetStartNote()->IsHidden() || GetEndNote()->IsHidden();
}

bool CTieChunkData::UpdateMarked() {
    // The qualified calls set only the tie's own mark. Selecting both notes marks them, but the
    // tie's mark finally depends on the notes' marks, so notes already marked without being
    // selected mark it too.
    CScoreObject::SetMarked(false);
    if (GetStartNote() && GetEndNote() && GetStartNote()->IsSelected() && GetEndNote()->IsSelected()) {
        GetStartNote()->SetMarked(true);
        GetEndNote()->SetMarked(true);
    }
    CScoreObject::SetMarked(GetStartNote() && GetEndNote() && GetStartNote()->IsMarked() && GetEndNote()->IsMarked());
    return IsMarked();
}

void CTieChunkData::LayoutPieces() {
    // The base layout must come first because ComputeShape reads the total length. Without pieces
    // the previous shape is kept.
    CArcChunkData::LayoutPieces();
    if (!GetPieces().empty())
        ComputeShape(CMeasure::kDefaultStaffSpace);
}

void CTieChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    CArcChunkData::CopyPropertiesFrom(other);
    // A source that is not a tie has no such flag, so this tie keeps its own side.
    if (const auto* source = dynamic_cast<const CTieChunkData*>(&other))
        m_below = source->m_below;
}

void CTieChunkData::Load(CDizReadStream& in) {
    // The reading order must match WriteBody: base fields, note pair, then one byte for the side.
    // The insets are not in the record; ComputeShape sets them.
    CArcChunkData::Load(in);
    LoadMemberPair(in, *this);
    m_below = in.ReadBE(1) != 0;
}

void CTieChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CArcChunkData::WriteBody(out, selectionOnly);
    WriteMemberPair(out, GetStartNote(), GetEndNote());
    out.WriteBE(m_below ? 1 : 0, 1);
}

CAnchoredSpanPiece* CTieChunkData::MakePiece(TObjectId id) {
    return new CTieChunk(GetPieceKind(), id, *this);
}

}  // namespace corv
