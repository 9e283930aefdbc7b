// The geometry of a chord: which side of the stem line each head takes, where the stem line stands, how far the
// chord and its flag reach, its stem end inside a beam, the beam lines it shares with its neighbours, whether it
// can share heads with another voice, and the queries recognition makes of its heads' source images.
//
// Vertical places are staff positions (the pitch word times 256, larger is higher); widths are quarters of a
// head width ("units") or page units where a staff space is given.

#include "symbols/CStemChunk.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "model/CLongChunkData.h"
#include "model/StaffPosition.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

constexpr std::int32_t kHeadUnits = 4;
constexpr std::int32_t kStep = 256;
// Where a flag reaches beyond the stem end: six steps, one more for every two values past the eighth.
constexpr std::int32_t kFlagSteps = 6;

// The result indexes the high and low arrays of THeadExtremes. A flag that is neither above nor
// below counts as the chord's own staff.
int HeadStaffOf(std::int32_t pitch) {
    switch (pitchword::StaffFlagOf(pitch)) {
        case pitchword::kStaffAbove:
            return CStemChunk::kHeadsAbove;
        case pitchword::kStaffBelow:
            return CStemChunk::kHeadsBelow;
        default:
            return CStemChunk::kHeadsOwn;
    }
}

constexpr std::uint8_t kLeftOfStem = 1;
constexpr std::uint8_t kRightOfStem = 0;

}  // namespace

// Heads are placed from the one farthest from the stem end towards it: top down for a down stem,
// bottom up for an up stem. This relies on the notes being sorted by rising pitch, since a head is
// compared only with the one placed just before it.
void CStemChunk::LayOut() {
    m_second = 0;
    m_leftHeads = THeadExtremes{};
    m_rightHeads = THeadExtremes{};
    const bool down = IsStemDown();
    const std::uint8_t normal = down ? kRightOfStem : kLeftOfStem;
    const std::uint8_t other = down ? kLeftOfStem : kRightOfStem;
    std::int32_t previous = 0;
    bool pair = false;
    const auto place = [&](CNoteChunk* note) {
        // Whole pitch words are compared, so notes on different staves are never a second apart.
        const std::int32_t pitch = note->GetPitch();
        // A head within one of the previous pitch word, unisons included, changes side unless the
        // previous head has just done so. With an up stem, p, p+1 and p+2 go left, right, left.
        // The 64-bit subtraction keeps distant pitch words from overflowing.
        const bool second = std::llabs(std::int64_t{pitch} - previous) <= 1 && !pair;
        note->SetSide(second ? other : normal);
        pair = second;
        m_second = second ? 1 : m_second;
        previous = pitch;
        THeadExtremes& side = note->GetSide() == kLeftOfStem ? m_leftHeads : m_rightHeads;
        const auto staff = static_cast<std::size_t>(HeadStaffOf(pitch));
        const std::int32_t step = pitchword::StepOf(pitch);
        side.high[staff] = std::max(side.high[staff], step);
        side.low[staff] = std::min(side.low[staff], step);
    };
    const std::vector<CNoteChunk*>& notes = GetNotes();
    if (down)
        std::for_each(notes.rbegin(), notes.rend(), place);
    else
        std::for_each(notes.begin(), notes.end(), place);
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->ResolveCollisions();
}

// Reads the sides that LayOut last stored, so a changed chord needs a new layout before the answer
// holds. Without notes it is false.
bool CStemChunk::HasHeadsLeft() const {
    return std::any_of(GetNotes().begin(), GetNotes().end(),
                       [](const CNoteChunk* note) { return note->GetSide() == kLeftOfStem; });
}

bool CStemChunk::HasHeadsRight() const {
    return std::any_of(GetNotes().begin(), GetNotes().end(),
                       [](const CNoteChunk* note) { return note->GetSide() == kRightOfStem; });
}

bool CStemChunk::NeedsFlag() const {
    return GetDurationCode() >= kEighth && !IsInBeam();
}

std::int32_t CStemChunk::GetWidthUnits() const {
    std::int32_t units = GetHorizontalShift();
    if (HasHeadsLeft())
        units += kHeadUnits;
    // A flag and right-hand heads share one column and add four units together, not eight. With no
    // shift, an up-stem eighth has 4 for its heads and 4 for its flag, and stays at 8 when a
    // second moves a head to the right.
    if (HasHeadsRight() || NeedsFlag())
        units += kHeadUnits;
    return units;
}

std::int32_t CStemChunk::GetRightExtent() const {
    // The chord's width counts only the columns beside its main heads.
    return CDurationChunk::GetRightExtent() + kHeadUnits;
}

std::int32_t CStemChunk::GetAccidentalSpace() const {
    std::int32_t space = 0;
    for (const CNoteChunk* note : GetNotes()) {
        if (note->GetAccidental() == 0)
            continue;
        // A smaller column value means a longer reach: an accidental 5 wide reaches 5 at column 0
        // and 10 at column -5. The maximum starts at 0, so the space is never negative.
        const std::int64_t reach =
            std::int64_t{CNoteChunk::GetAccidentalMetrics(note->GetAccidental()).width} - note->GetAccidentalColumn();
        space = std::max(space, ClampPosition(reach));
    }
    return space;
}

std::int32_t CStemChunk::GetX(std::int32_t space) const {
    const std::int64_t x = std::int64_t{CDurationChunk::GetX(space)} + (HasHeadsLeft() ? GetHeadWidth(space) : 0);
    return ClampPosition(x);
}

// The stored length is signed and measured from the head nearest the stem end. A top head at
// position 4 with a length of 1792 ends at 4 * 256 + 1792 = 2816; a down stem needs a negative
// length to end below its bottom head.
std::int32_t CStemChunk::GetStemEndY() const {
    const std::int32_t head = IsStemDown() ? GetBottomPosition() : GetTopPosition();
    return ClampPosition(std::int64_t{GetStoredStemLength()} + std::int64_t{head} * kStep);
}

void CStemChunk::SetStemEndY(std::int32_t y) {
    const std::int32_t head = IsStemDown() ? GetBottomPosition() : GetTopPosition();
    m_beamStemEnd = ClampPosition(std::int64_t{y} - std::int64_t{head} * kStep);
    LayOut();
    const CLongChunkData* beam = GetBeam();
    // Only a chord whose stem runs against the beam's first stem goes on from here. Its end is
    // moved by the reach through the beam lines, up for an up stem and down for a down stem.
    if (!beam || beam->FirstAssociatedStemGoesDown() == IsStemDown())
        return;
    const std::int32_t through = CBeamChunkData::ReachThroughLines(*this);
    m_beamStemEnd = ClampPosition(std::int64_t{m_beamStemEnd} + (IsStemDown() ? -through : through));
}

std::int32_t CStemChunk::GetFlagTop() const {
    const int code = GetDurationCode();
    if (code < kEighth)
        return 0;
    if (!IsStemDown())
        return GetTopY(true);
    // The division drops the remainder, so the reach grows at every second code: kEighth and
    // kEighth + 1 give six steps, kEighth + 2 gives seven, or 1792. GetFlagBottom mirrors this for
    // up stems.
    return ClampPosition(std::int64_t{GetBottomY(true)} + (code - kEighth) / 2 * kStep + kFlagSteps * kStep);
}

std::int32_t CStemChunk::GetFlagBottom() const {
    const int code = GetDurationCode();
    if (code < kEighth)
        return 0;
    if (IsStemDown())
        return GetBottomY(true);
    return ClampPosition(std::int64_t{GetTopY(true)} - (code - kEighth) / 2 * kStep - kFlagSteps * kStep);
}

void CStemChunk::GetBeamLevels(std::int32_t& previous, std::int32_t& next, bool noHooks) const {
    previous = 0;
    next = 0;
    const auto* beam = dynamic_cast<const CBeamChunkData*>(GetBeam());
    if (!beam)
        return;
    const CDurationChunk* before = beam->GetPreviousStem(*this);
    const CDurationChunk* after = beam->GetNextStem(*this);
    const std::int32_t own = GetDurationCode() - kQuarter;
    const std::int32_t prev = before ? before->GetDurationCode() - kQuarter : 0;
    const std::int32_t nxt = after ? after->GetDurationCode() - kQuarter : 0;
    // A chord with more beam lines than both neighbours has lines left over for a hook; a missing
    // neighbour counts as 0. With 2 lines between neighbours of 1, half-beam direction 0 gives
    // previous 2 and next 1, direction 1 gives 1 and 2, and noHooks gives 1 and 1.
    const bool hooks = prev < own && nxt < own;
    if (before)
        previous = hooks ? (GetHalfBeamDirection() != 0 || noHooks ? prev : own) : std::min(own, prev);
    if (after)
        next = hooks ? (GetHalfBeamDirection() != 1 || noHooks ? nxt : own) : std::min(own, nxt);
}

bool CStemChunk::CanShareHeads(const CStemChunk& other) const {
    if (IsStemDown() == other.IsStemDown())
        return false;
    const std::vector<CNoteChunk*>& mine = GetNotes();
    const std::vector<CNoteChunk*>& theirs = other.GetNotes();
    if (mine.empty() || theirs.empty())
        return false;
    if (GetBottomPosition() > other.GetTopPosition() || other.GetBottomPosition() > GetTopPosition())
        return false;
    // Notes are paired by index from the start of both lists, and only as far as the shorter one
    // goes. With two notes against three, the third is not compared and cannot prevent sharing.
    const std::size_t pairs = std::min(mine.size(), theirs.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        if (!mine[i]->SharesHeadWith(*theirs[i]))
            return false;
    }
    return true;
}

CNoteChunk* CStemChunk::FindNearestNoteInImage(std::int32_t x, std::int32_t y, bool toLeft, bool below,
                                               std::int64_t& best) const {
    best = INT64_MAX;
    CNoteChunk* found = nullptr;
    for (CNoteChunk* note : GetNotes()) {
        const SourceImageRect& rect = note->GetSourceImageRect();
        const std::int64_t left = rect.left;
        const std::int64_t right = rect.right;
        const std::int64_t top = rect.top;
        const std::int64_t bottom = rect.bottom;
        const std::int64_t w = right - left;
        const std::int64_t h = bottom - top;
        // Only one side is bounded here; the distance test below limits the other. For a head from
        // 100 to 110, toLeft accepts any x from 70 up, and otherwise any x up to 140.
        const bool nearAcross = toLeft ? x >= left - 3 * w : x <= right + 3 * w;
        const bool nearDown = below ? y >= top - h / 2 && y <= bottom + h : y >= top - h && y <= bottom + h / 2;
        if (!nearAcross || !nearDown)
            continue;
        const std::int64_t centreX = (left + right) / 2;
        const std::int64_t centreY = (top + bottom) / 2;
        const std::int64_t dx = x - centreX;
        std::int64_t dy = y - centreY;
        // Doubling dy makes a point on the side named by below count as twice as far from the
        // centre, so a head needs to be closer to win there.
        if (below ? y > centreY : y < centreY)
            dy *= 2;
        // Rectangles read from files may span the whole 32-bit range; no scan is 2^28 pixels across, and clamping
        // there keeps 25 (h^2 + w^2) inside 64 bits.
        const auto square = [](std::int64_t v) {
            constexpr std::int64_t kLimit = std::int64_t{1} << 28;
            v = std::clamp<std::int64_t>(v, -kLimit, kLimit);
            return v * v;
        };
        const std::int64_t distance = square(dx) + square(dy);
        // The limit is five times the rectangle's diagonal, compared as squares to avoid a root.
        // An empty rectangle has a limit of 0 and cannot be chosen. On equal distances the earlier
        // note stays, and with no match best remains INT64_MAX.
        if (distance < best && distance < 25 * (square(h) + square(w))) {
            best = distance;
            found = note;
        }
    }
    return found;
}

// Adds to the caller's totals without resetting them, so one pair can gather several chords. The
// caller must set both beforehand and allow for a count of zero before dividing.
void CStemChunk::SumImageNoteWidths(double& sum, int& count) const {
    for (const CNoteChunk* note : GetNotes()) {
        const SourceImageRect& rect = note->GetSourceImageRect();
        if (!rect.HasImage())
            continue;
        sum += static_cast<double>(std::int64_t{rect.right} - rect.left);
        ++count;
    }
}

}  // namespace corv
