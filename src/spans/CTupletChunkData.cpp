/*
 * Keeps a tuplet's ratio, label, voice and bracket heights, and the list of notes and rests it
 * covers. That list is derived from the anchors and the voice: Reassociate empties it and lets the
 * covered chunks join again, so code that moves an anchor or changes the voice must call it before
 * relying on the members. FitToBeams does so after its steps and then has PlaceBracket set the
 * heights from the final members. The pieces read the data for drawing, box heights and drag
 * handles, and the record holds all but the members.
 */
#include "spans/CTupletChunkData.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "layout/DurationPattern.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/StaffPosition.h"
#include "platform/CodePage.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

struct TCountRatio {
    int count;
    std::int32_t actual;
    std::int32_t normal;
};

// In each row the count is also the actual number; the normal number may be smaller or larger. {3,
// 3, 2} plays three notes in the time of two, {8, 8, 12} eight in the time of twelve.
constexpr TCountRatio kCountRatios[] = {{2, 2, 3}, {3, 3, 2},  {4, 4, 3},  {5, 5, 4},   {6, 6, 4},
                                        {7, 7, 4}, {8, 8, 12}, {9, 9, 12}, {10, 10, 12}};

// The ratios whose label is the count alone, with their palette tools.
struct TNamedRatio {
    std::int32_t actual;
    std::int32_t normal;
    int tool;
};

// TupletRatioText and GetToolCommand both search this table, so a new row changes the label and
// the tool together. It is narrower than kCountRatios: SetDataForCount(8) labels its tuplet "8",
// while TupletRatioText gives "8:12" for the same ratio.
constexpr TNamedRatio kNamedRatios[] = {{2, 3, 16498}, {3, 2, 16499}, {4, 3, 16500},
                                        {5, 4, 16501}, {6, 4, 16502}, {7, 4, 16561}};
constexpr int kCustomRhythmicGroupTool = 16503;

// Heights count 256 to a staff step. The two limits below put the bottom line at 0x8800000 and the
// top line at 0x8800800, eight steps apart, with kMiddleLine halfway at 0x8800400.
constexpr std::int32_t kStep = 256;
constexpr std::int32_t kLowestAbove = 0x8800E00;   // six steps above the top line
constexpr std::int32_t kHighestBelow = 0x87FF700;  // nine steps below the bottom line

}  // namespace

// The normal count comes first in the parameters but last in the text: normal 4 and actual 7 give
// "7", normal 8 and actual 7 give "7:8".
std::string TupletRatioText(std::int32_t normal, std::int32_t actual) {
    for (const TNamedRatio& ratio : kNamedRatios) {
        if (ratio.actual == actual && ratio.normal == normal)
            return std::to_string(actual);
    }
    return std::to_string(actual) + ":" + std::to_string(normal);
}

void CTupletChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                        std::int32_t space) const {
    DrawStyled(painter, boxLeft, boxRight, flags, space, TTupletStyle{});
}

void CTupletChunk::DrawStyled(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                              std::int32_t space, const TTupletStyle& style) const {
    const auto* data = dynamic_cast<const CTupletChunkData*>(GetData());
    if (!data)
        return;
    // With these angles the end height passed on is the begin height, whatever the stored end
    // height says.
    const bool level = style.angle == TTupletStyle::kFlat || style.angle == TTupletStyle::kNone;
    // The span's end as SpanEnd reckons it, with the tablature staff's own extension.
    const std::int64_t extension = EndsHere() ? 0 : CTupletChunkData::EndExtension(space, style.tablature);
    // Summed in 64 bits and then clamped, because the box edge, the length still to come and the
    // extension together could pass the int range.
    const int spanEnd = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{boxRight} + GetRawLengthAfter() + extension, INT_MIN, INT_MAX));
    painter.PushColor(ColorFlags(flags), data->GetVoice());
    painter.DrawTuplet(SpanStart(boxLeft), data->GetPosition(0), boxLeft, boxRight, spanEnd,
                       level ? data->GetPosition(0) : data->GetPosition(1), data->GetLabel(), style.angle,
                       style.tablature, style.labelInside);
    painter.PopColor(1);
}

CTupletChunkData::CTupletChunkData(TObjectId id) : CAnchoredSpanData("tup", id) {}

// The covered chunks keep this tuplet in their own lists, so they have to let go of it before it
// is destroyed.
CTupletChunkData::~CTupletChunkData() {
    DropMembers();
}

void CTupletChunkData::SetData(std::int32_t actual, std::int32_t normal, const std::string& label) {
    m_actual = actual;
    m_normal = normal;
    m_label = label;
}

bool CTupletChunkData::SetDataForCount(int count) {
    for (const TCountRatio& ratio : kCountRatios) {
        if (ratio.count == count) {
            SetData(ratio.actual, ratio.normal, std::to_string(count));
            return true;
        }
    }
    return false;
}

std::int32_t CTupletChunkData::GetPosition(int index) const {
    return index == 0 || index == 1 ? m_heights[index] : 0;
}

void CTupletChunkData::SetPosition(int index, std::int32_t height) {
    if (index == 0 || index == 1)
        m_heights[index] = height;
}

// Integer arithmetic, rounded down at each division: a space of 1024 gives 1152 + 576 = 1728, or
// 576 + 288 = 864 on a tablature staff.
std::int32_t CTupletChunkData::EndExtension(std::int32_t space, bool tablature) {
    const std::int32_t b = tablature ? space * 9 / 16 : space * 9 / 8;
    return b + b / 2;
}

int CTupletChunkData::GetToolCommand() const {
    for (const TNamedRatio& ratio : kNamedRatios) {
        if (ratio.actual == m_actual && ratio.normal == m_normal)
            return ratio.tool;
    }
    return kCustomRhythmicGroupTool;
}

// A chunk already listed is not added again. New ones go to the end, so the list has the order of
// joining, and the neighbour lookups, the first and last member and FitToBeams all depend on that
// order.
void CTupletChunkData::AddMember(CDurationChunk& chunk) {
    if (std::find(m_members.begin(), m_members.end(), &chunk) == m_members.end())
        m_members.push_back(&chunk);
}

void CTupletChunkData::RemoveMember(CDurationChunk& chunk) {
    m_members.erase(std::remove(m_members.begin(), m_members.end(), &chunk), m_members.end());
}

void CTupletChunkData::DropMembers() {
    // Works on a copy, since a member that leaves may call RemoveMember, which erases from
    // m_members and would upset a loop over it.
    const std::vector<CDurationChunk*> members = m_members;
    for (CDurationChunk* member : members)
        member->RemoveTuplet(*this);
    m_members.clear();
}

void CTupletChunkData::Reassociate() {
    // All leave before the covered ones join, so chunks that now lie outside the anchors or in
    // another voice do not linger, and the order is built afresh.
    DropMembers();
    for (CDurationChunk* occupant : CoveredOccupants(m_voice))
        occupant->AddTuplet(*this);
}

void CTupletChunkData::PlaceBracket() {
    if (m_members.empty())
        return;
    // The present heights choose the side, so a bracket stays on the side it was on; a mean
    // exactly on the middle line counts as below.
    const std::int64_t mean = (std::int64_t{m_heights[0]} + m_heights[1]) / 2;
    std::int32_t height = 0;
    if (mean > kMiddleLine) {
        std::int32_t highest = INT_MIN;
        for (const CDurationChunk* member : m_members)
            highest = std::max(highest, member->GetTopY(true));
        // The limit wins when the notes lie low: a highest extreme of 0x8800A00 plus three steps
        // is 0x8800D00, so the bracket goes to 0x8800E00.
        height = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{highest} + 3 * kStep, kLowestAbove));
    } else {
        std::int32_t lowest = INT_MAX;
        for (const CDurationChunk* member : m_members)
            lowest = std::min(lowest, member->GetBottomY(true));
        // Mirrors the case above: a lowest extreme of 0x87FFE00 less six steps is 0x87FF800, so
        // the limit 0x87FF700 is taken.
        height = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{lowest} - 6 * kStep, kHighestBelow));
    }
    m_heights[0] = height;
    m_heights[1] = height;
}

void CTupletChunkData::MoveAnchorBy(CLongChunkEnd* anchor, const CDurationChunk& member, std::int32_t offset) {
    CMeasure* measure = member.GetMeasure();
    if (!anchor || !measure)
        return;
    // The unclamped value is kept because a result below 0 still matters after the clamp: it tells
    // "before the member at 0" apart from "at 0".
    const std::int32_t wanted = member.GetPosition() + offset;
    const std::int32_t position = std::clamp(wanted, 0, CMeasureChunk::kMaxPosition);
    // An anchor from another bar leaves it first; the check of GetMeasure below then finds none
    // and attaches the anchor to the member's bar. One already in this bar stays and only needs
    // the order restored.
    if (IChunkMeasure* old = anchor->GetMeasure(); old && old != measure)
        anchor->DetachFromMeasure(*old, false, nullptr);
    anchor->SetPosition(position);
    if (!anchor->GetMeasure())
        anchor->AttachToMeasure(*measure);
    else
        measure->SortChunks();
    // Just before a member at the bar's start: 0, ahead of the chunks there, so that the tuplet covers it.
    if (wanted < 0)
        measure->MoveChunkToRankAtPosition(*anchor, 0);
}

void CTupletChunkData::FitToBeams() {
    if (m_members.empty())
        return;
    // The same side test as in PlaceBracket, so the voice is taken from the side where the bracket
    // will end up.
    const bool below = (std::int64_t{m_heights[0]} + m_heights[1]) / 2 <= kMiddleLine;
    const CDurationChunk* outermost = m_members.front();
    // The comparison is strict, so of several members equally far out the earliest in the list
    // decides the voice.
    for (const CDurationChunk* member : m_members) {
        if (below ? member->GetBottomY(true) < outermost->GetBottomY(true)
                  : member->GetTopY(true) > outermost->GetTopY(true))
            outermost = member;
    }
    m_voice = outermost->GetVoice();
    // The new voice selects other occupants, possibly none, hence the second check for an empty
    // list. The first and last member are read only after this.
    Reassociate();
    if (m_members.empty())
        return;
    CDurationChunk* first = m_members.front();
    CDurationChunk* last = m_members.back();
    const auto beamOf = [](const CDurationChunk* member) { return dynamic_cast<CBeamChunkData*>(member->GetBeam()); };
    // Gives null when the beam has too few stems. The members compared with it are not null, so a
    // missing stem simply does not match.
    const auto stemAt = [](const CBeamChunkData* beam, std::size_t index, bool fromEnd) -> const CDurationChunk* {
        const auto& stems = beam->GetStems();
        if (index >= stems.size())
            return nullptr;
        return fromEnd ? stems[stems.size() - 1 - index] : stems[index];
    };
    CBeamChunkData* firstBeam = beamOf(first);
    CBeamChunkData* lastBeam = beamOf(last);
    // Both ends may be off by one stem at most. In a beam of four stems, a tuplet that covers the
    // second and third is widened to all four; one that begins at the third is left alone.
    if (firstBeam && lastBeam == firstBeam &&
        (last == stemAt(firstBeam, 0, true) || last == stemAt(firstBeam, 1, true)) &&
        (first == stemAt(firstBeam, 0, false) || first == stemAt(firstBeam, 1, false))) {
        MoveAnchorBy(GetStartAnchor(), *stemAt(firstBeam, 0, false), -1);
        MoveAnchorBy(GetEndAnchor(), *stemAt(firstBeam, 0, true), 1);
        Reassociate();
    }
    if (lastBeam && lastBeam != firstBeam) {
        const bool firstOfBeam = last == stemAt(lastBeam, 0, false);
        const bool secondToLast = last == stemAt(lastBeam, 1, true);
        // First and second to last at once means a beam of exactly two stems. A quarter followed
        // by the first of two beamed eighths thus takes in the second eighth as well.
        if (m_members.size() < 3 && firstOfBeam && secondToLast) {
            MoveAnchorBy(GetEndAnchor(), *stemAt(lastBeam, 0, true), 1);
            // Here the beam has one stem or more than two, and the tuplet reaches only its first.
            // With three or more members and a beam of two stems neither branch applies, and the
            // end stays.
            Reassociate();
        } else if (firstOfBeam && !secondToLast) {
            // Two moves: the end first goes before the member given up, then, once the members are
            // collected again, just after the new last one. The list can be empty in between,
            // hence the check.
            MoveAnchorBy(GetEndAnchor(), *last, -1);
            Reassociate();
            if (!m_members.empty())
                MoveAnchorBy(GetEndAnchor(), *m_members.back(), 1);
        }
    }
    // The same rules mirrored for the start. `first` and `firstBeam` still come from before the
    // end was moved, but the member count tested below is the current one. This also runs when the
    // last member has no beam.
    if (firstBeam && firstBeam != lastBeam) {
        const bool lastOfBeam = first == stemAt(firstBeam, 0, true);
        const bool second = first == stemAt(firstBeam, 1, false);
        if (m_members.size() < 3 && lastOfBeam && second) {
            MoveAnchorBy(GetStartAnchor(), *stemAt(firstBeam, 0, false), -1);
            Reassociate();
        } else if (lastOfBeam && !second) {
            MoveAnchorBy(GetStartAnchor(), *first, 1);
            Reassociate();
            if (!m_members.empty())
                MoveAnchorBy(GetStartAnchor(), *m_members.front(), -1);
        }
    }
    Reassociate();
    // Comes last because the heights are measured from the members, which the steps above may have
    // changed.
    PlaceBracket();
}

bool CTupletChunkData::CoversOneBeam(bool skipRests, CBeamChunkData** beam) const {
    CBeamChunkData* common = nullptr;
    const CDurationChunk* firstStem = nullptr;
    const CDurationChunk* lastStem = nullptr;
    for (const CDurationChunk* member : m_members) {
        if (member->GetKind() != kStemKind)
            continue;
        auto* own = dynamic_cast<CBeamChunkData*>(member->GetBeam());
        // A stem without a beam, or in a second beam, settles the answer at once; members of other
        // kinds were passed over above.
        if (!own || (common && own != common))
            return false;
        common = own;
        firstStem = firstStem ? firstStem : member;
        lastStem = member;
    }
    if (!common || common->GetStems().empty())
        return false;
    // Without skipRests the outermost members themselves must be the beam's end stems, so a rest
    // before the first stem makes the answer false. A common beam was found, so the member list is
    // not empty here.
    const CDurationChunk* first = skipRests ? firstStem : m_members.front();
    const CDurationChunk* last = skipRests ? lastStem : m_members.back();
    if (first != common->GetStems().front() || last != common->GetStems().back())
        return false;
    // Written only on success; on a false answer the caller's pointer keeps its old value.
    if (beam)
        *beam = common;
    return true;
}

void CTupletChunkData::RebuildPieces() {
    CAnchoredSpanData::RebuildPieces();
    Reassociate();
}

void CTupletChunkData::CollectMembers(std::vector<CScoreObject*>& list) const {
    list.insert(list.end(), m_members.begin(), m_members.end());
}

CDurationChunk* CTupletChunkData::GetNextMember(const CChunk& member) const {
    const auto it = std::find(m_members.begin(), m_members.end(), &member);
    return it == m_members.end() || it + 1 == m_members.end() ? nullptr : *(it + 1);
}

CDurationChunk* CTupletChunkData::GetPreviousMember(const CChunk& member) const {
    const auto it = std::find(m_members.begin(), m_members.end(), &member);
    return it == m_members.end() || it == m_members.begin() ? nullptr : *(it - 1);
}

std::string CTupletChunkData::GetRhythmSignature() const {
    std::string text;
    for (const CDurationChunk* member : m_members)
        AppendDurationCode(text, member->GetKind() == kRestKind, member->GetDurationCode(), member->GetDots());
    return text;
}

CChunk* CTupletChunkData::GetFirstMember() const {
    return m_members.empty() ? nullptr : m_members.front();
}

CChunk* CTupletChunkData::GetLastMember() const {
    return m_members.empty() ? nullptr : m_members.back();
}

// Neither this nor PastePropertiesFrom collects members: the voice is assigned directly, and the
// list stays as it was until the next Reassociate.
void CTupletChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    const auto* source = dynamic_cast<const CTupletChunkData*>(&other);
    if (!source)
        return;
    SetData(source->m_actual, source->m_normal, source->m_label);
    m_voice = source->m_voice;
    m_heights[0] = source->m_heights[0];
    m_heights[1] = source->m_heights[1];
}

void CTupletChunkData::PastePropertiesFrom(const CLongChunkData& source) {
    const auto* tuplet = dynamic_cast<const CTupletChunkData*>(&source);
    if (!tuplet)
        return;
    SetData(tuplet->m_actual, tuplet->m_normal, tuplet->m_label);
    m_voice = tuplet->m_voice;
}

// Fields an older record lacks keep their present values: version 520 has the heights but no
// voice, and version 510 has neither. The normal count precedes the actual one, the reverse of
// SetData's parameters.
void CTupletChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    const std::uint16_t version = in.GetVersion();
    if (version > kLastVersionWithoutVoice)
        m_voice = ReadVoice(in);
    m_normal = static_cast<std::int32_t>(in.ReadBE(2));
    m_actual = static_cast<std::int32_t>(in.ReadBE(2));
    m_label = in.ReadString(kTextCodeUtf8);
    if (version >= kFirstVersionWithHeights) {
        m_heights[0] = static_cast<std::int32_t>(in.ReadBE(4));
        m_heights[1] = static_cast<std::int32_t>(in.ReadBE(4));
    }
}

void CTupletChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    // The casts cut each field to its width in the record: a voice of -1 is written as the byte
    // 0xFF, and the two counts must fit in 16 bits to come back unchanged.
    out.WriteBE(static_cast<std::uint8_t>(m_voice), 1);
    out.WriteBE(static_cast<std::uint16_t>(m_normal), 2);
    out.WriteBE(static_cast<std::uint16_t>(m_actual), 2);
    out.WriteString(m_label, kTextCodeUtf8);
    out.WriteBE(static_cast<std::uint32_t>(m_heights[0]), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_heights[1]), 4);
}

CAnchoredSpanPiece* CTupletChunkData::MakePiece(TObjectId id) {
    return new CTupletChunk(GetPieceKind(), id, *this);
}

std::int32_t CTupletChunk::DrawnEndHeight() const {
    const auto* data = dynamic_cast<const CTupletChunkData*>(GetData());
    return data ? data->GetPosition(0) : 0;
}

std::pair<std::int32_t, std::int32_t> CTupletChunk::BoxHeights(std::int32_t) const {
    const auto* data = dynamic_cast<const CTupletChunkData*>(GetData());
    const std::int64_t begin = data ? data->GetPosition(0) : 0;
    const std::int64_t end = DrawnEndHeight();
    // Two steps of 256 on either side, reckoned in 64 bits before clamping. A level bracket at
    // 0x8801000 gives a box from 0x8800E00 to 0x8801200.
    return {ClampPosition(std::min(begin, end) - 512), ClampPosition(std::max(begin, end) + 512)};
}

void CTupletChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    const auto* data = dynamic_cast<const CTupletChunkData*>(GetData());
    if (!data)
        return;
    // A piece gets a handle only for an end that lies in it, so a piece with both ends gets both
    // handles and one in the middle of a longer span gets none.
    if (StartsHere())
        AddHandle(pool, handles, box, box.GetX1(), data->GetPosition(0), kBeginHandle, 0);
    if (EndsHere())
        AddHandle(pool, handles, box, box.GetX2(), DrawnEndHeight(), kEndHandle, GetEndExtension(box.GetStaffSpace()));
}

// Which handle is dragged makes no difference to the heights, as both take y; the handle and x
// matter only to the base call, which comes after them with the same recorder.
void CTupletChunk::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) {
    auto* data = dynamic_cast<CTupletChunkData*>(GetData());
    if (!data)
        return;
    // The level bracket drawn keeps both ends at one height.
    data->SetPositionWithUndo(recorder, 0, y);
    data->SetPositionWithUndo(recorder, 1, y);
    CAnchoredSpanPiece::DragHandle(handle, x, y, recorder);
}

}  // namespace corv
