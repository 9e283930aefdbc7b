/*
 * Keeps a beam as an ordered list of stems plus the positions of its two ends, and draws it
 * through one or more pieces along the score. AddStem and RemoveStem keep a stem's link and the
 * beam's list in step and then rebuild the pieces. LayoutPieces deals the stems out to the pieces,
 * lets the base class lay them out, fits the chords' stems to the sloped line and has each piece
 * work out the line counts that Draw reads later. Loading notes stem ids first, links the stems as
 * their objects turn up and sorts them at the end.
 */
#include "spans/CBeamChunkData.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/StaffPosition.h"
#include "model/UndoRecording.h"
#include "spans/COpBeamPitchEx.h"
#include "spans/COpLongChunkChangeStaff.h"
#include "spans/LinkedMembers.h"
#include "spans/TablatureBeam.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/SmallStableSort.h"

namespace corv {
namespace {

// Positions hold 256 units per step, so the five steps of clearance come to 1280 units.
constexpr std::int32_t kStep = 256;
// Every end lies at least this many steps beyond every note of the beam.
constexpr std::int32_t kClearanceSteps = 5;
// A beam line's distance from the next; a stem that meets the beam from the other side reaches through all
// its lines, less half a line's thickness.
constexpr std::int32_t kLineDistance = 375;
// Half of 375 is 187.5, rounded up here.
constexpr std::int32_t kHalfLine = 188;
// The ends' drag handles: moved vertically only.
constexpr std::int32_t kBeamHandleMode = 1;
constexpr std::int32_t kBeamHandleFlags = 0x1;

// A position packs staff-selecting bits together with the height, so the two parts are split
// before heights are compared or one part is replaced.
std::int32_t SelectorOf(std::int32_t position) {
    return position & kPositionSelectorMask;
}

std::int32_t WithoutSelector(std::int32_t position) {
    return position & ~kPositionSelectorMask;
}

bool IsBeamableKind(TKindCode kind) {
    return kind == kStemKind || kind == kTabulatureStemKind;
}

CMeasure* MeasureOfStem(const CDurationChunk* stem) {
    return stem ? stem->GetMeasure() : nullptr;
}

// Bar index, then place in the bar; a stem outside a vertical event sorts with both keys -1.
std::pair<int, std::int32_t> StemPlace(const CDurationChunk* stem) {
    const CMeasure* measure = MeasureOfStem(stem);
    if (!stem->GetVerticalEvent() || !measure || !measure->GetStaff())
        return {-1, -1};
    // Pairs compare the bar first, so (2, 900) sorts before (3, 0) although its place in the bar
    // is larger.
    return {measure->GetStaff()->IndexOfMeasure(measure), stem->GetPosition()};
}

bool IsBeforeInScore(const CDurationChunk* a, const CDurationChunk* b) {
    return StemPlace(a) < StemPlace(b);
}

// Gives null for tablature stems as well as for null, which is how the slope and stem-length steps
// pass over stems that are not chords.
CStemChunk* AsChord(CDurationChunk* stem) {
    return stem && stem->GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(stem) : nullptr;
}

// Where a stem meets the beam: its stored length from the top note (up) or the bottom note (down).
std::int32_t TipOf(const CStemChunk& stem) {
    // The sign of the stored length is the direction. A top note at 2560 with length 1792 meets
    // the beam at 4352; a bottom note at 512 with length -1792 meets it at -1280. The sum is made
    // in 64 bits and clamped, so extreme values cannot wrap.
    const std::int32_t length = stem.GetStoredStemLength();
    return ClampPosition(std::int64_t{length >= 0 ? stem.GetTopY(false) : stem.GetBottomY(false)} + length);
}

std::int32_t* IdCounterOf(const CStaff& staff) {
    return staff.GetIdCounter();
}

}  // namespace

// Fills one entry per stem plus a border entry at each end: entry 0 stands for the nearest stem
// before the piece, entry n + 1 for the nearest after it. A missing neighbour leaves its border at
// zero lines, so the formulas below need no special case for the first and last stem.
void CBeamChunk::BuildLevels(const CDurationChunk* before, const CDurationChunk* after, std::int32_t width) {
    const std::size_t n = m_stems.size();
    m_levels.assign(n + 2, TBeamLevel{});
    if (before) {
        m_levels[0].right = CBeamChunkData::BeamLines(*before);
        // The sharing loop compares the own counts, so a border needs this value as well as its
        // side facing the piece.
        m_levels[0].own = m_levels[0].right;
    }
    if (after) {
        m_levels[n + 1].left = CBeamChunkData::BeamLines(*after);
        m_levels[n + 1].own = m_levels[n + 1].left;
        m_levels[n + 1].x = width;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        const CDurationChunk* stem = m_stems[k - 1];
        m_levels[k].x = StemXInBar(stem);
        m_levels[k].own = CBeamChunkData::BeamLines(*stem);
        m_levels[k].hookLeft = stem->GetHalfBeamDirection() == 0;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        // Each side gets the lines both neighbours have. Own counts of 1, 2, 1 leave the middle
        // stem with 1 on the left and 1 on the right, so its second line still has to become a
        // hook.
        m_levels[k].left = std::min(m_levels[k - 1].own, m_levels[k].own);
        m_levels[k].right = std::min(m_levels[k + 1].own, m_levels[k].own);
    }
    // Lines that neither neighbour shares become a hook: towards the beam's inside at its ends, else the way
    // the stem's half-beam direction says.
    for (std::size_t k = 1; k <= n; ++k) {
        TBeamLevel& level = m_levels[k];
        // A side that already carries all of the stem's lines shows them in full, so no hook is
        // needed.
        if (level.left == level.own || level.right == level.own)
            continue;
        // With counts 1 and 2 and nothing after the piece, the last stem gets left = 2 while its
        // neighbour keeps right = 1. Draw turns that difference into a short stub before the last
        // stem.
        if (k == n && m_levels[n + 1].left == 0)
            level.left = level.own;
        else if (k == 1 && m_levels[0].right == 0)
            level.right = level.own;
        else if (level.hookLeft)
            level.left = level.own;
        else
            level.right = level.own;
    }
}

void CBeamChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                      std::int32_t space) const {
    const auto* beam = dynamic_cast<const CBeamChunkData*>(GetData());
    // The levels hold at least the two borders once BuildLevels has run, so a shorter list means
    // the piece has not been laid out yet.
    if (!beam || m_levels.size() < 2)
        return;
    const int beamStart = SpanStart(boxLeft);
    const bool below = beam->FirstAssociatedStemGoesDown();
    bool small = beam->FirstAssociatedIsGrace();
    std::int32_t base = beam->GetBeginPosition();
    // This is the height difference between the two ends, not a ratio; it goes to the painter
    // along with the total width over which it applies.
    int slope = ClampPosition(std::int64_t{beam->GetEndPosition()} - base);
    if (const std::optional<std::int32_t> tablature = TablatureBeamBase(*beam, below)) {
        // Without printed note values a tablature beam shows only on screen, on the active staff, as hidden.
        if (!painter.PrintNoteValues()) {
            if (painter.Printing() || (flags & kColorActiveStaff) == 0)
                return;
            flags |= kColorHidden;
        }
        small = true;
        base = *tablature;
        slope = 0;
    }
    // A hook is 9/8 of a space long, or half that on a small beam: a space of 800 gives 900 or
    // 450. Multiplying before dividing keeps the integer result from losing more than it must.
    const std::int32_t hook = small ? space * 9 / 8 / 2 : space * 9 / 8;
    const int total = beam->GetTotalWidth();
    // The bar's origin: the box starts at the piece's start x in its bar.
    const std::int64_t origin = std::int64_t{boxLeft} - GetLeftX();
    const auto at = [origin](std::int32_t x) { return ClampPosition(origin + x); };
    // Drops strokes with no lines or no width, so the calls below can pass a shared count of zero
    // without testing it.
    const auto stroke = [&](std::int32_t count, std::int32_t x1, std::int32_t x2) {
        if (count > 0 && x1 < x2)
            painter.DrawBeam(count, total, slope, beamStart, x1, x2, base, below, small);
    };

    // The early returns all lie above this push, so it is always matched by the pop at the end.
    painter.PushColor(flags | (IsSelected() ? kSpanSelectedColor : 0), beam->GetVoice());
    const std::size_t n = m_levels.size() - 2;
    const std::vector<TBeamLevel>& level = m_levels;
    // A piece without stems of its own, as in a bar the beam merely crosses, carries the lines
    // shared by the stems on either side across its whole box.
    if (n == 0) {
        stroke(std::min(level[0].right, level[1].left), boxLeft, boxRight);
    } else {
        // Shared lines run from stem to stem; the side with more lines then adds a stub with its
        // full count over the hook's length. Counts of 2 and 1 give one line across the gap and
        // two lines over the first hook length.
        for (std::size_t k = 1; k < n; ++k) {
            const std::int32_t xk = at(level[k].x);
            const std::int32_t xNext = at(level[k + 1].x);
            stroke(std::min(level[k].right, level[k + 1].left), xk, xNext);
            if (level[k].right > level[k + 1].left)
                stroke(level[k].right, xk, ClampPosition(std::int64_t{xk} + hook));
            if (level[k].right < level[k + 1].left)
                stroke(level[k + 1].left, ClampPosition(std::int64_t{xNext} - hook), xNext);
        }
        const std::int32_t x1 = at(level[1].x);
        const std::int32_t xn = at(level[n].x);
        // The outer strokes reach the box edges to meet the neighbouring pieces. At the beam's
        // real ends the border count is zero, so nothing is drawn beyond the outer stems.
        stroke(std::min(level[0].right, level[1].left), boxLeft, x1);
        stroke(std::min(level[n].right, level[n + 1].left), xn, boxRight);
        if (level[n].right > level[n + 1].left)
            stroke(level[n].right, xn, ClampPosition(std::int64_t{xn} + hook));
        if (level[0].right < level[1].left)
            stroke(level[1].left, ClampPosition(std::int64_t{x1} - hook), x1);
    }
    painter.PopColor(1);
}

void CBeamChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    const auto* beam = dynamic_cast<const CBeamChunkData*>(GetData());
    // Tablature stems sit at a fixed height: their beams have no ends to drag.
    if (!beam || beam->GetStems().empty() || beam->GetStems().front()->GetKind() == kTabulatureStemKind)
        return;
    const auto add = [&](std::int32_t x, std::int32_t y, std::int32_t kind) {
        const int index = pool.Alloc();
        CDragHandle& handle = pool[index];
        handle.Set(x, y, kBeamHandleMode, this, kind);
        handle.SetFlags(kBeamHandleFlags);
        handles.push_back(index);
    };
    // On a beam of several pieces each end's handle is offered once, by the piece that covers that
    // end. A beam in a single piece gets both.
    if (beam->GetFirstCovered() == this)
        add(box.GetX1(), beam->GetBeginPosition(), kBeginHandle);
    if (beam->GetLastCovered() == this)
        add(box.GetX2(), beam->GetEndPosition(), kEndHandle);
}

// Takes y as the end's new position itself, not as a distance moved, and ignores x because the
// handles move vertically.
void CBeamChunk::DragHandle(CDragHandle& handle, std::int32_t, std::int32_t y, COperationRecorder* recorder) {
    auto* beam = dynamic_cast<CBeamChunkData*>(GetData());
    if (!beam)
        return;
    if (handle.GetKind() == kBeginHandle)
        beam->SetBeginPositionWithUndo(recorder, y);
    else if (handle.GetKind() == kEndHandle)
        beam->SetEndPositionWithUndo(recorder, y);
}

CBeamChunkData::CBeamChunkData(TObjectId id) : CAnchoredSpanData("bea", id) {}

// Empties the list before touching the stems, and clears a stem's link only if it still points
// here, since the stem may belong to another beam by now. The pieces hold stem pointers of their
// own and must drop them too.
CBeamChunkData::~CBeamChunkData() {
    const std::vector<CDurationChunk*> stems = std::move(m_stems);
    m_stems.clear();
    for (CDurationChunk* stem : stems) {
        if (stem->GetBeam() == this)
            stem->StoreBeamLink(nullptr);
    }
    for (CAnchoredSpanPiece* piece : GetPieces()) {
        if (auto* beamPiece = dynamic_cast<CBeamChunk*>(piece))
            beamPiece->ClearStems();
    }
}

// Raises the staff's id counter and uses the new value, so a counter at 41 gives id 42. Returns
// null when the staff has no counter. With history on, the result comes from RemakeWithUndo, so
// callers must go on with the returned pointer.
CBeamChunkData* CBeamChunkData::CreateBeamData(CStaff& staff, COperationRecorder* recorder) {
    std::int32_t* counter = IdCounterOf(staff);
    if (!counter)
        return nullptr;
    auto* beam = new CBeamChunkData(static_cast<TObjectId>(++*counter));
    beam->SetStaff(&staff);
    if (!KeepsHistory(recorder))
        return beam;
    return dynamic_cast<CBeamChunkData*>(RemakeWithUndo(*beam, *recorder));
}

// The recorder reaches the slope step alone; making the beam and adding its stems take place
// without it.
CBeamChunkData* CBeamChunkData::Create(CStaff& staff, std::span<CDurationChunk* const> stems,
                                       COperationRecorder* recorder) {
    CBeamChunkData* beam = CreateUnsloped(staff, stems);
    if (beam)
        beam->ComputeSlope(recorder);
    return beam;
}

// Filters out nulls, other kinds and repeats before counting, so one stem passed twice does not
// make a beam. With fewer than two stems left it returns null before any id is used up.
CBeamChunkData* CBeamChunkData::CreateUnsloped(CStaff& staff, std::span<CDurationChunk* const> stems) {
    std::vector<CDurationChunk*> joined;
    for (CDurationChunk* stem : stems) {
        if (stem && IsBeamableKind(stem->GetKind()) && std::find(joined.begin(), joined.end(), stem) == joined.end())
            joined.push_back(stem);
    }
    if (joined.size() < 2)
        return nullptr;
    CBeamChunkData* beam = CreateBeamData(staff);
    if (!beam)
        return nullptr;
    for (CDurationChunk* stem : joined)
        beam->AddStem(*stem);
    return beam;
}

// Moves the stem here from whatever beam holds it, so that it is on one beam's list at a time.
// Adding a stem already listed leaves the list's members as they are but still rebuilds the
// pieces.
void CBeamChunkData::AddStem(CDurationChunk& stem) {
    if (CLongChunkData* other = stem.GetBeam(); other && other != this) {
        if (auto* otherBeam = dynamic_cast<CBeamChunkData*>(other))
            otherBeam->RemoveStem(stem);
        else
            stem.StoreBeamLink(nullptr);
    }
    stem.StoreBeamLink(this);
    if (std::find(m_stems.begin(), m_stems.end(), &stem) == m_stems.end())
        m_stems.push_back(&stem);
    RebuildPieces();
}

// The link is cleared if it points here, and a chord's beam-fitted stem end is reset, even when
// the stem is not on the list; the list and pieces change only when it is.
void CBeamChunkData::RemoveStem(CDurationChunk& stem) {
    if (stem.GetBeam() == this)
        stem.StoreBeamLink(nullptr);
    if (auto* chord = AsChord(&stem))
        chord->SetBeamStemEnd(CStemChunk::kNoBeamStemEnd);
    const auto listed = std::find(m_stems.begin(), m_stems.end(), &stem);
    if (listed == m_stems.end())
        return;
    m_stems.erase(listed);
    // The pieces' own lists are cleared of the stem before the rebuild, so no piece is left
    // pointing at a stem the beam has let go.
    for (CAnchoredSpanPiece* piece : GetPieces()) {
        if (auto* beamPiece = dynamic_cast<CBeamChunk*>(piece))
            beamPiece->RemoveStem(stem);
    }
    RebuildPieces();
}

// Null means either that the stem is the last one or that it is not in this beam; callers cannot
// tell the two apart.
CDurationChunk* CBeamChunkData::GetNextStem(const CDurationChunk& stem) const {
    const auto found = std::find(m_stems.begin(), m_stems.end(), &stem);
    return found == m_stems.end() || found + 1 == m_stems.end() ? nullptr : *(found + 1);
}

CDurationChunk* CBeamChunkData::GetPreviousStem(const CDurationChunk& stem) const {
    const auto found = std::find(m_stems.begin(), m_stems.end(), &stem);
    return found == m_stems.end() || found == m_stems.begin() ? nullptr : *(found - 1);
}

bool CBeamChunkData::SetStemsVoiceWithUndo(COperationRecorder* recorder, int voice) {
    bool done = true;
    // A copy: a stem's new slot may re-sort the list.
    const std::vector<CDurationChunk*> stems = m_stems;
    for (CDurationChunk* stem : stems) {
        // The call stands to the left of &&, so the remaining stems are still changed after one
        // has failed, while the result stays false.
        if (stem->GetVoice() != voice)
            done = stem->SetVoiceWithUndo(recorder, voice) && done;
    }
    return done;
}

bool CBeamChunkData::SetStemsPermanentVoice(COperationRecorder* recorder, int voice) {
    bool done = true;
    const std::vector<CDurationChunk*> stems = m_stems;
    for (CDurationChunk* stem : stems) {
        if (stem->GetPermanentVoice() != voice)
            done = stem->SetPermanentVoiceWithUndo(recorder, voice) && done;
    }
    return done;
}

// Compares the two outer stems alone, which is enough while the list is in score order.
bool CBeamChunkData::SpansMeasures() const {
    return !m_stems.empty() && MeasureOfStem(m_stems.front()) != MeasureOfStem(m_stems.back());
}

// Passes over pieces that hold no stems, so a beam crossing an empty bar still finds the stem
// whose lines continue into this piece.
CDurationChunk* CBeamChunkData::GetStemBefore(const CBeamChunk& piece) const {
    const auto& pieces = GetPieces();
    const auto found = std::find(pieces.begin(), pieces.end(), &piece);
    if (found == pieces.end())
        return nullptr;
    // A reverse iterator made from found refers to the element before it, so the search starts at
    // the preceding piece and leaves out the piece itself.
    for (auto it = std::make_reverse_iterator(found); it != pieces.rend(); ++it) {
        if (const auto* earlier = dynamic_cast<const CBeamChunk*>(*it); earlier && earlier->GetLastStem())
            return earlier->GetLastStem();
    }
    return nullptr;
}

CDurationChunk* CBeamChunkData::GetStemAfter(const CBeamChunk& piece) const {
    const auto& pieces = GetPieces();
    const auto found = std::find(pieces.begin(), pieces.end(), &piece);
    if (found == pieces.end())
        return nullptr;
    for (auto it = found + 1; it != pieces.end(); ++it) {
        if (const auto* later = dynamic_cast<const CBeamChunk*>(*it); later && later->GetFirstStem())
            return later->GetFirstStem();
    }
    return nullptr;
}

// The first stem's direction stands for the whole beam; a beam without stems counts as pointing
// up.
bool CBeamChunkData::FirstAssociatedStemGoesDown() const {
    return !m_stems.empty() && m_stems.front()->IsStemDown();
}

bool CBeamChunkData::FirstAssociatedIsGrace() const {
    return !m_stems.empty() && m_stems.front()->IsGrace();
}

// Each step of the duration code past a quarter adds one line. Quarters and longer values would
// give zero or less and are held at zero.
std::int32_t CBeamChunkData::BeamLines(const CDurationChunk& stem) {
    return std::max(0, stem.GetDurationCode() - CDurationChunk::kQuarter);
}

// Two lines give 2 * 375 - 188 = 562 units, and half of that, 281, on a grace stem.
std::int32_t CBeamChunkData::ReachThroughLines(const CDurationChunk& stem) {
    const std::int32_t through = BeamLines(stem) * kLineDistance - kHalfLine;
    return stem.IsGrace() ? through / 2 : through;
}

// Both ends must carry the same staff bits, because the slope is the plain difference of the two
// values and differing bits would be read as height. The other end keeps its height and takes over
// the new bits; SetEndPosition does the same in reverse.
void CBeamChunkData::SetBeginPosition(std::int32_t position) {
    m_begin = position;
    if (SelectorOf(m_end) != SelectorOf(position))
        m_end = WithoutSelector(m_end) | SelectorOf(position);
}

void CBeamChunkData::SetEndPosition(std::int32_t position) {
    m_end = position;
    if (SelectorOf(m_begin) != SelectorOf(position))
        m_begin = WithoutSelector(m_begin) | SelectorOf(position);
}

bool CBeamChunkData::SetBeginPositionWithUndo(COperationRecorder* recorder, std::int32_t position) {
    return RecordOrApply<COpBeamPitchEx>(
        recorder, [&] { SetBeginPosition(position); }, this, COpBeamPitchEx::kBegin, position);
}

bool CBeamChunkData::SetEndPositionWithUndo(COperationRecorder* recorder, std::int32_t position) {
    return RecordOrApply<COpBeamPitchEx>(
        recorder, [&] { SetEndPosition(position); }, this, COpBeamPitchEx::kEnd, position);
}

// Starts from the line through the outer chords' tips and then pushes both ends outwards until
// they clear the notes. It changes nothing when either outer stem is not a chord, as in tablature.
void CBeamChunkData::ComputeSlope(COperationRecorder* recorder) {
    if (m_stems.empty())
        return;
    CStemChunk* first = AsChord(m_stems.front());
    CStemChunk* last = AsChord(m_stems.back());
    if (!first || !last)
        return;
    const bool above = first->GetStoredStemLength() > 0;
    const std::int32_t firstTip = TipOf(*first);
    if ((last->GetStoredStemLength() < 0) != (first->GetStoredStemLength() < 0))
        last->FlipStemWithUndo(recorder, true);
    // Read after the flip above; taken earlier it would be the tip on the wrong side of the last
    // chord.
    const std::int32_t lastTip = TipOf(*last);

    std::int32_t staffBits = 0;
    for (const CDurationChunk* stem : m_stems)
        staffBits |= SelectorOf(above ? stem->GetTopY(false) : stem->GetBottomY(false));
    // The bits of all stems were joined above. If that gives neither plain staff value, as when
    // the notes do not all select the same staff, the beam falls back to its own staff.
    if (staffBits != kPositionStaffBelow && staffBits != kPositionStaffAbove)
        staffBits = kPositionOwnStaff;
    std::int32_t begin = staffBits | WithoutSelector(firstTip);
    std::int32_t end = staffBits | WithoutSelector(lastTip);
    for (const CDurationChunk* stem : m_stems) {
        // With stems up, a top note at 2560 asks for at least 2560 + 1280 = 3840. Each note is
        // held against both ends, so a straight line between them is clear of it wherever the note
        // stands.
        const std::int32_t clear = above
                                       ? ClampPosition(std::int64_t{stem->GetTopY(false)} + kClearanceSteps * kStep)
                                       : ClampPosition(std::int64_t{stem->GetBottomY(false)} - kClearanceSteps * kStep);
        // Heights compare only within one staff, so a note with other staff bits does not move the
        // end.
        if (SelectorOf(clear) == SelectorOf(begin))
            begin = above ? std::max(begin, clear) : std::min(begin, clear);
        if (SelectorOf(clear) == SelectorOf(end))
            end = above ? std::max(end, clear) : std::min(end, clear);
    }
    // Both values carry the same staff bits, so setting the end does not rewrite the begin just
    // set. The layout follows once both are in place.
    SetBeginPositionWithUndo(recorder, begin);
    SetEndPositionWithUndo(recorder, end);
    LayoutPieces();
}

void CBeamChunkData::FitToEndStems(COperationRecorder* recorder) {
    if (m_stems.empty())
        return;
    const CDurationChunk* first = m_stems.front();
    const CDurationChunk* last = m_stems.back();
    const bool firstDown = first->IsStemDown();
    const bool lastDown = last->IsStemDown();
    // Reflects a position about the middle of the chord. With top 2560 and bottom 2048, a beam end
    // at 4352 goes to 256, so 1792 above the top note becomes 1792 below the bottom note.
    const auto mirrored = [](const CDurationChunk* stem, std::int32_t position) {
        return ClampPosition(std::int64_t{stem->GetTopY(false)} + stem->GetBottomY(false) - position);
    };
    SetBeginPositionWithUndo(recorder, mirrored(first, m_begin));
    SetEndPositionWithUndo(recorder, mirrored(last, m_end));
    if (firstDown == lastDown && !firstDown) {
        for (CDurationChunk* stem : m_stems) {
            CStemChunk* chord = AsChord(stem);
            if (chord && chord->GetStoredStemLength() > 0)
                chord->SetStemLengthWithUndo(recorder, -chord->GetStoredStemLength());
        }
    }
    LayoutPieces();
}

// The list must not be empty, as its first stem picks the staff, and it must be separate from
// m_stems, which shrinks as the stems leave.
CBeamChunkData* CBeamChunkData::MoveStemsToNewBeam(const std::vector<CDurationChunk*>& moving,
                                                   COperationRecorder* recorder) {
    CMeasure* measure = MeasureOfStem(moving.front());
    CStaff* staff = measure && measure->GetStaff() ? measure->GetStaff() : GetStaff();
    CBeamChunkData* other = staff ? CreateBeamData(*staff, recorder) : nullptr;
    if (!other)
        return nullptr;
    for (CDurationChunk* stem : moving) {
        Deassociate(recorder, *stem);
        other->Associate(recorder, *stem);
    }
    // Both beams have a new outer stem after the split, so both need their slope worked out again.
    other->ComputeSlope(recorder);
    ComputeSlope(recorder);
    return other;
}

// With stems A B C D, splitting after B moves C and D to the returned beam and leaves A and B
// here. Null if the stem is the last or not listed. The braces build a fresh vector, which the
// move relies on.
CBeamChunkData* CBeamChunkData::SplitAfter(CDurationChunk& stem, COperationRecorder* recorder) {
    const auto found = std::find(m_stems.begin(), m_stems.end(), &stem);
    if (found == m_stems.end() || found + 1 == m_stems.end())
        return nullptr;
    return MoveStemsToNewBeam({found + 1, m_stems.end()}, recorder);
}

// Here it is the earlier stems that move to the returned beam; this one keeps the given stem and
// those after it.
CBeamChunkData* CBeamChunkData::SplitBefore(CDurationChunk& stem, COperationRecorder* recorder) {
    const auto found = std::find(m_stems.begin(), m_stems.end(), &stem);
    if (found == m_stems.end() || found == m_stems.begin())
        return nullptr;
    return MoveStemsToNewBeam({m_stems.begin(), found}, recorder);
}

void CBeamChunkData::MergeFrom(CBeamChunkData& other, COperationRecorder* recorder) {
    // Merging a beam with itself would keep taking its front stem off and adding it again, without
    // end.
    if (&other == this)
        return;
    while (!other.m_stems.empty()) {
        CDurationChunk& stem = *other.m_stems.front();
        // The loop ends by emptying the other list, so a stem that cannot be removed has to stop
        // it. The other beam then stays, with the stems it has left.
        if (!other.Deassociate(recorder, stem))
            return;
        Associate(recorder, stem);
    }
    other.DeleteWithUndo(recorder);
}

// Takes the pasted copies of this beam's stems out of the spans that hold them, through the
// recorder so that it can be undone. Stems without a copy, and copies in no span, are passed over.
void CBeamChunkData::FreePastedMembers(const CPasteAssociations& pasted, COperationRecorder& recorder) const {
    // A copy: a map that names this beam's own stems empties it on the way.
    const std::vector<CDurationChunk*> stems = m_stems;
    for (const CDurationChunk* stem : stems) {
        auto* copy = dynamic_cast<CDurationChunk*>(pasted.Find(stem->CScoreObject::GetId()));
        if (auto* holder = copy ? dynamic_cast<CAnchoredSpanData*>(copy->GetBeam()) : nullptr)
            holder->Deassociate(&recorder, *copy);
    }
}

CBeamChunkData* CBeamChunkData::PasteTo(CStaff& target, const CPasteAssociations& pasted) const {
    std::vector<CDurationChunk*> copies;
    for (const CDurationChunk* stem : m_stems) {
        auto* copy = dynamic_cast<CDurationChunk*>(pasted.Find(stem->CScoreObject::GetId()));
        if (copy && IsBeamableKind(copy->GetKind()))
            copies.push_back(copy);
    }
    // Testing the counter here means that CreateBeamData, called without a recorder, cannot return
    // null, so its result is used below without a check.
    if (copies.size() < 2 || !IdCounterOf(target))
        return nullptr;
    CBeamChunkData* beam = CreateBeamData(target);
    for (CDurationChunk* copy : copies)
        beam->AddStem(*copy);
    const CStemChunk* sourceFirst = m_stems.empty() ? nullptr : AsChord(m_stems.front());
    const CStemChunk* copyFirst = AsChord(beam->m_stems.front());
    if (sourceFirst && copyFirst && sourceFirst->GetLowestNote() && copyFirst->GetLowestNote()) {
        // Both ends move by the pasted chord's change of step, the staff selection left out.
        const auto step = [](const CStemChunk& chord) {
            return chord.GetLowestNote()->GetPitch() & ~kStepSelectorMask;
        };
        // A first chord pasted three steps higher moves both ends by 3 * 256 = 768 units, which
        // keeps the slope. Left in, the selector bits of the pitch would count as steps.
        const std::int64_t delta = (std::int64_t{step(*copyFirst)} - step(*sourceFirst)) * kStep;
        beam->SetBeginPosition(ClampPosition(m_begin + delta));
        beam->SetEndPosition(ClampPosition(m_end + delta));
        beam->LayoutPieces();
    } else if (copyFirst) {
        // Without a lowest note in both first chords there is no shift to measure, so the slope is
        // worked out anew from the copies.
        beam->ComputeSlope(nullptr);
    }
    return beam;
}

void CBeamChunkData::Delete() {
    DeleteWithEnds(nullptr);
}

// Brings the beam in line with where its stems now are: if they share one staff the beam follows
// them there, and if they do not, or a stem has no measure, the beam is deleted.
bool CBeamChunkData::RecreatePieces(COperationRecorder* recorder) {
    if (m_stems.empty())
        return true;
    CMeasure* firstMeasure = MeasureOfStem(m_stems.front());
    CStaff* staff = firstMeasure ? firstMeasure->GetStaff() : nullptr;
    for (const CDurationChunk* stem : m_stems) {
        const CMeasure* measure = MeasureOfStem(stem);
        if (staff && measure && measure->GetStaff() == staff)
            continue;
        // The stems leave one by one first: undoing the deletion finds each again on its own staff.
        if (KeepsHistory(recorder)) {
            const std::vector<CDurationChunk*> stems = m_stems;
            for (CDurationChunk* leaving : stems)
                Deassociate(recorder, *leaving);
        }
        // The loop must end here, since taking the stems off has changed the list it was walking.
        return DeleteWithUndo(recorder);
    }
    if (staff == GetStaff())
        return true;
    return RecordOrExecute<COpLongChunkChangeStaff>(recorder, this, staff);
}

int CBeamChunkData::GetVoice() const {
    return m_stems.empty() ? -1 : m_stems.front()->GetVoice();
}

bool CBeamChunkData::IsHidden() const {
    return m_stems.empty() || m_stems.front()->IsHidden();
}

// A beam counts as marked once two of its stems are; a single marked stem is not enough.
bool CBeamChunkData::UpdateMarked() {
    const auto marked =
        std::count_if(m_stems.begin(), m_stems.end(), [](const CDurationChunk* stem) { return stem->IsMarked(); });
    CScoreObject::SetMarked(marked >= 2);
    return IsMarked();
}

void CBeamChunkData::SortStems() {
    // Each stem's place is worked out once, not twice per comparison: it asks the stem's column, measure and
    // staff, and the staves' after-load steps sort every beam of the score while its chords lie far apart.
    std::vector<std::pair<std::pair<int, std::int32_t>, CDurationChunk*>> placed;
    placed.reserve(m_stems.size());
    for (CDurationChunk* stem : m_stems)
        placed.emplace_back(StemPlace(stem), stem);
    // Stems with equal places keep the order they had.
    SmallStableSort(placed, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < placed.size(); ++i)
        m_stems[i] = placed[i].second;
}

void CBeamChunkData::RebuildPieces() {
    if (m_stems.size() > 1)
        SortStems();
    CAnchoredSpanData::RebuildPieces();
}

// Walks the stems once alongside the pieces, so both must be in score order. Stems in bars 4, 4, 5
// give two to the first piece and one to the next. A stem whose measure matches no remaining piece
// holds back those after it.
void CBeamChunkData::DistributeStems() {
    for (CAnchoredSpanPiece* piece : GetPieces()) {
        if (auto* beamPiece = dynamic_cast<CBeamChunk*>(piece))
            beamPiece->ClearStems();
    }
    std::size_t next = 0;
    for (CAnchoredSpanPiece* piece : GetPieces()) {
        auto* beamPiece = dynamic_cast<CBeamChunk*>(piece);
        if (!beamPiece)
            continue;
        const CMeasure* measure = MeasureOfChunk(beamPiece);
        while (next < m_stems.size() && MeasureOfStem(m_stems[next]) == measure)
            beamPiece->AddStem(*m_stems[next++]);
    }
}

// Sets each chord's stem to end on the sloped line. Changing a length can turn a stem's direction,
// on which the lengths themselves depend; the result is false when that happened, which tells that
// this pass did not settle.
bool CBeamChunkData::PlaceStems() const {
    const bool firstDown = FirstAssociatedStemGoesDown();
    bool settled = true;
    const std::int64_t slope = std::int64_t{m_end} - m_begin;
    for (const CAnchoredSpanPiece* piece : GetPieces()) {
        const auto* beamPiece = dynamic_cast<const CBeamChunk*>(piece);
        if (!beamPiece || beamPiece->GetStems().empty())
            continue;
        const std::int32_t before = beamPiece->GetRawLengthBefore();
        // Distances count from the beam's first stem, so its own x is taken off in the first
        // piece; later pieces add the length before them instead. A first stem at 300 puts one at
        // 900 at distance 600. With begin 1024, slope 512 and total width 2400, that gives 1024 +
        // 600 * 512 / 2400 = 1152.
        const std::int32_t c = before == 0 ? StemXInBar(beamPiece->GetFirstStem()) : 0;
        for (CDurationChunk* stem : beamPiece->GetStems()) {
            CStemChunk* chord = AsChord(stem);
            if (!chord)
                continue;
            const double along = static_cast<double>(std::int64_t{StemXInBar(stem)} + before - c);
            const auto position =
                static_cast<std::int64_t>(m_begin + along * static_cast<double>(slope) / m_totalWidth);
            const bool down = chord->GetStoredStemLength() < 0;
            std::int64_t length = position - (down ? chord->GetBottomY(false) : chord->GetTopY(false));
            const bool turnedDown = chord->IsStemDown();
            // A stem pointing the other way from the first meets the beam from its far side and
            // must pass through the lines. An upward length of 1000 with two lines becomes 1562.
            if (turnedDown != firstDown) {
                const std::int32_t through = ReachThroughLines(*chord);
                length += down ? -through : through;
            }
            chord->SetBeamStemEnd(ClampPosition(length));
            settled = settled && chord->IsStemDown() == turnedDown;
        }
    }
    return settled && FirstAssociatedStemGoesDown() == firstDown;
}

// The order matters: the base layout gives the total width, by which PlaceStems divides, and the
// levels need the stems already dealt out to all pieces, since each looks at its neighbours. An
// empty beam counts as settled.
void CBeamChunkData::LayoutPieces() {
    m_layoutSettled = true;
    DistributeStems();
    CAnchoredSpanData::LayoutPieces();
    if (GetPieces().empty())
        return;
    m_totalWidth = GetTotalLength();
    m_layoutSettled = PlaceStems();
    for (CAnchoredSpanPiece* piece : GetPieces()) {
        if (auto* beamPiece = dynamic_cast<CBeamChunk*>(piece))
            beamPiece->BuildLevels(GetStemBefore(*beamPiece), GetStemAfter(*beamPiece),
                                   beamPiece->GetRightX() - beamPiece->GetLeftX());
    }
}

std::vector<CChunk*> CBeamChunkData::GetLinkedMembers() const {
    return {m_stems.begin(), m_stems.end()};
}

void CBeamChunkData::RelinkMembers(const std::vector<CChunk*>& members) {
    // The stems come back in the order the beam kept, which need not be the sorted one (a column moved since
    // the beam last sorted keeps its stem's place), so that undo gives back the saved list as it was. Stems the
    // beam holds already take their place in that order; stems it holds that are not listed follow them.
    std::vector<CDurationChunk*> ordered;
    for (CChunk* member : members) {
        auto* stem = dynamic_cast<CDurationChunk*>(member);
        if (!stem || !IsBeamableKind(stem->GetKind()) ||
            std::find(ordered.begin(), ordered.end(), stem) != ordered.end())
            continue;
        // Leaves the other beam first, so that the stem does not stay on two lists.
        if (auto* other = dynamic_cast<CBeamChunkData*>(stem->GetBeam()); other && other != this)
            other->RemoveStem(*stem);
        stem->StoreBeamLink(this);
        ordered.push_back(stem);
    }
    // With A B C held and C A listed, the result is C A B.
    for (CDurationChunk* stem : m_stems) {
        if (std::find(ordered.begin(), ordered.end(), stem) == ordered.end())
            ordered.push_back(stem);
    }
    m_stems = std::move(ordered);
    // Calls the base version on purpose: this class's own RebuildPieces would sort the stems and
    // lose the saved order.
    CAnchoredSpanData::RebuildPieces();
}

void CBeamChunkData::CollectMembers(std::vector<CScoreObject*>& list) const {
    list.insert(list.end(), m_stems.begin(), m_stems.end());
}

CChunk* CBeamChunkData::GetFirstMember() const {
    return m_stems.empty() ? nullptr : m_stems.front();
}

CChunk* CBeamChunkData::GetLastMember() const {
    return m_stems.empty() ? nullptr : m_stems.back();
}

// Drops the pointers without touching the member's own link or rebuilding the pieces, unlike
// RemoveStem. The member must be a duration chunk, as the cast does not check it.
void CBeamChunkData::ForgetMember(CChunk& member) {
    std::erase(m_stems, &member);
    for (CAnchoredSpanPiece* piece : GetPieces()) {
        if (auto* beamPiece = dynamic_cast<CBeamChunk*>(piece))
            beamPiece->RemoveStem(static_cast<const CDurationChunk&>(member));
    }
}

bool CBeamChunkData::AssociateChunk(CChunk& chunk, int) {
    auto* stem = IsBeamableKind(chunk.GetKind()) ? dynamic_cast<CDurationChunk*>(&chunk) : nullptr;
    if (!stem || std::find(m_stems.begin(), m_stems.end(), stem) != m_stems.end())
        return false;
    AddStem(*stem);
    return true;
}

bool CBeamChunkData::DeassociateChunk(CChunk& chunk) {
    const auto listed = std::find(m_stems.begin(), m_stems.end(), &chunk);
    if (listed == m_stems.end())
        return false;
    // The reference is to the stem itself, not to its slot in the list, so it stays valid while
    // RemoveStem erases the slot.
    RemoveStem(**listed);
    return true;
}

// Linking appends stems in the order their objects are offered, so score order has to be restored
// here.
void CBeamChunkData::AfterLoad() {
    if (m_stems.size() > 1)
        SortStems();
}

void CBeamChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    if (const auto* source = dynamic_cast<const CBeamChunkData*>(&other)) {
        m_begin = source->m_begin;
        m_end = source->m_end;
    }
}

void CBeamChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    const auto count = static_cast<std::uint32_t>(in.ReadBE(2));
    // The stems' room is taken now, beside the beam, rather than while linking, when it would land after the whole
    // document; never more than the ids the data still holds.
    m_stems.reserve(std::min<std::size_t>(count, static_cast<std::size_t>(in.Size() - in.Position()) / 4));
    // Only ids are noted here; LinkByKind finds the stems later. The fields must be read in the
    // order WriteBody writes them: a two-byte count, four-byte ids, then the two ends.
    for (std::uint32_t i = 0; i < count && !in.IsDamaged(); ++i)
        AddMemberReference(static_cast<TObjectId>(in.ReadBE(4)));
    m_begin = static_cast<std::int32_t>(in.ReadBE(4));
    m_end = static_cast<std::int32_t>(in.ReadBE(4));
}

void CBeamChunkData::LinkByKind(CScoreObject* object) {
    CLongChunkData::LinkByKind(object);
    if (!IsBeamableKind(object->GetKind()) || !HasMemberReference(object->GetId()))
        return;
    auto* stem = dynamic_cast<CDurationChunk*>(object);
    // A stem two beams of a damaged file both list stays with the first.
    if (!stem || (stem->GetBeam() && stem->GetBeam() != this) ||
        std::find(m_stems.begin(), m_stems.end(), stem) != m_stems.end())
        return;
    // Sets the link and list directly, because AddStem would sort and rebuild the pieces for each
    // stem while loading is still under way.
    stem->StoreBeamLink(this);
    m_stems.push_back(stem);
}

void CBeamChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    // The stems are written in score order. The list in memory is sorted again only when the beam's pieces are
    // rebuilt, so after a column moved it may still hold the old order; loading sorts the list anyway, and
    // writing the sorted order keeps the file a function of the score, whatever edits or layouts came before.
    std::vector<const CDurationChunk*> stems(m_stems.begin(), m_stems.end());
    std::stable_sort(stems.begin(), stems.end(), IsBeforeInScore);
    // The count has 16 bits, so it and the loop below stop at the same limit. If they differed, a
    // reader would take leftover ids for the end positions.
    out.WriteBE(static_cast<std::uint16_t>(std::min<std::size_t>(stems.size(), UINT16_MAX)), 2);
    for (std::size_t i = 0; i < stems.size() && i < UINT16_MAX; ++i)
        out.WriteBE(stems[i]->CScoreObject::GetId(), 4);
    // Negative positions are written as their unsigned bit pattern, and Load casts them back: -256
    // goes out as 0xFFFFFF00.
    out.WriteBE(static_cast<std::uint32_t>(m_begin), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_end), 4);
}

CAnchoredSpanPiece* CBeamChunkData::MakePiece(TObjectId id) {
    return new CBeamChunk(GetPieceKind(), id, *this);
}

// The beam is anchored at its stems' vertical events, not at the stems, so a first stem outside a
// vertical event gives null just as an empty beam does.
const CMeasureChunk* CBeamChunkData::FirstEnd() const {
    return m_stems.empty() ? nullptr : m_stems.front()->GetVerticalEvent();
}

const CMeasureChunk* CBeamChunkData::LastEnd() const {
    return m_stems.empty() ? nullptr : m_stems.back()->GetVerticalEvent();
}

}  // namespace corv
