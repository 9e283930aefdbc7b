// A measure on its staff entry: the layout boxes of its signs and symbols, its staff lines, and the neighbours a
// cross-staff chord is joined to.

#include <algorithm>
#include <climits>

#include "base/ScoreKinds.h"
#include "layout/CScorePainter.h"
#include "layout/ILayoutItem.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CSystem.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVeBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr int kParamBottomStep = 5;
constexpr int kParamLineCount = 4;
constexpr int kParamInvisibleLines = 6;
// The box flag of a clef repeated at a line start from an earlier bar.
constexpr int kInheritedClef = 0x80;

// Callers add up positions in 64 bits and narrow them here, so a sum past the 32-bit range stops
// at the nearest limit instead of wrapping round to the opposite sign.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Null is accepted for either pointer and answers false, so a measure outside a system or without
// a time signature needs no test of its own before the call.
bool SystemStartsSignature(const CSystem* system, const CTimeSignatureChunk* signature) {
    return system && signature && signature->IsFirstSystem(system);
}

}  // namespace

std::int32_t CMeasure::GetStartClefWidth(std::int32_t unit) const {
    // Position 0 also finds a clef carried in from an earlier measure, which is why the owner is
    // compared with this measure below.
    const CClefChunk* clef = GetClefAt(0);
    if (!clef)
        return 0;
    // A clef carried in from an earlier measure is not repeated when clefs show in the first system only.
    const IPropertiesOwner* properties = GetDocumentProperties();
    if (properties && properties->GetPrefInt(kPropClefsFirstSystemOnly) == 1 && clef->GetMeasure() != this)
        return 0;
    return CClefChunk::GetWidth(unit, false);
}

// With `always` the key in force counts even when this measure merely inherits it, as at a line
// start. Without it, only a key the measure owns takes room, measured in the same form
// GetSignOffsets uses away from a line start.
std::int32_t CMeasure::GetKeySignatureWidth(std::int32_t unit, bool always) const {
    const CKeySignatureChunk* key = GetKeySignature();
    if (!key)
        return 0;
    if (always)
        return key->GetWidth(unit, false);
    return OwnsKeySignature() ? key->GetWidth(unit, true) : 0;
}

// Offsets are relative to the measure's left edge and come from one running position. With space
// 100, a clef 250 wide and a key 120 wide at a line start: clef at 50, key at 50 + 250 + 50 = 350,
// time at 350 + 120 = 470. Away from a line start the clef takes no room and its offset keeps its
// initial value.
CMeasure::TSignOffsets CMeasure::GetSignOffsets(std::int32_t space, bool lineStart) const {
    TSignOffsets offsets;
    const std::int64_t gap = space / 2;
    std::int64_t at = gap;
    if (lineStart) {
        offsets.clef = Clamp32(at);
        if (GetClefAt(0))
            at += CClefChunk::GetWidth(space, false) + gap;
    }
    offsets.key = Clamp32(at);
    if (const CKeySignatureChunk* key = GetKeySignature(); key && (lineStart || OwnsKeySignature()))
        at += key->GetWidth(space, !lineStart);
    offsets.time = Clamp32(at);
    return offsets;
}

void CMeasure::LayoutChunks(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, bool lineStart, bool lineEnd,
                            std::vector<int>& list) {
    m_layoutX = x;
    const TSignOffsets offsets = GetSignOffsets(space, lineStart);
    const IPropertiesOwner* properties = GetDocumentProperties();
    const bool firstSystemOnly = properties && properties->GetPrefInt(kPropClefsFirstSystemOnly) == 1;
    // The cast is needed because building boxes is not const. The clef may belong to an earlier
    // measure, yet its boxes are built here at this measure's x.
    auto* startClef = const_cast<CClefChunk*>(GetClefAt(0));
    if (lineStart && startClef) {
        const bool own = startClef->GetMeasure() == this && startClef->GetPosition() == 0;
        if (!firstSystemOnly || startClef->GetMeasure() == this)
            startClef->BuildLayoutBoxes(pool, Clamp32(std::int64_t{x} + offsets.clef), space, list,
                                        CMeasureChunk::kBoxLineStart | (own ? 0 : kInheritedClef));
    }
    if (CKeySignatureChunk* key = GetKeySignature(); key && !key->IsHidden() && (lineStart || OwnsKeySignature()))
        key->BuildLayoutBoxes(pool, Clamp32(std::int64_t{x} + offsets.key), space, list,
                              lineStart ? CMeasureChunk::kBoxLineStart : 0, startClef);
    // Unlike clef and key, a time signature is not repeated at each line start; it is laid out
    // just in the system it starts.
    CTimeSignatureChunk* time = GetTimeSignature();
    if (time && !time->IsHidden() && SystemStartsSignature(m_system, time))
        time->BuildLayoutBoxes(pool, Clamp32(std::int64_t{x} + offsets.time), space, list, IsTablature());
    // The flag tells the chunks that the line-start signs have been laid out above, so a clef in
    // this list can tell that its sign is already placed.
    for (CMeasureChunk* chunk : m_chunks) {
        if (!chunk->IsHidden())
            chunk->BuildLayoutBoxes(pool, x, space, list, lineStart ? CMeasureChunk::kBoxMeasureAtLineStart : 0);
    }
    LayoutLyrics(pool, x, space, list);
    if (!lineEnd)
        return;
    // Courtesy signs at the line's end announce a change at the start of the next line.
    const CMeasure* next = GetMeasureInNextSystem();
    if (!next)
        return;
    // `right` moves leftwards from half a space inside the measure's right edge, so the time
    // signature is placed first and the key to its left. With x 1000, width 5000 and space 100 it
    // starts at 5950; the time signature stands at 5750, and a key 180 wide at 5570.
    std::int64_t right = std::int64_t{x} + GetSystemWidth() - space / 2;
    CTimeSignatureChunk* nextTime = next->GetTimeSignature();
    if (nextTime && nextTime != time && nextTime->HasCourtesy() && !nextTime->IsHidden() &&
        SystemStartsSignature(next->GetSystem(), nextTime)) {
        right -= 2 * std::int64_t{space};
        nextTime->BuildLayoutBoxes(pool, Clamp32(right), space, list, IsTablature());
    }
    // The key is drawn at the end of this bar, so it gets the clef in force there, which can
    // differ from the clef at the bar's start.
    CKeySignatureChunk* nextKey = next->GetKeySignature();
    if (nextKey && nextKey != GetKeySignature() && next->OwnsKeySignature() && nextKey->HasCourtesy() &&
        !nextKey->IsHidden()) {
        right -= nextKey->GetWidth(space, true);
        nextKey->BuildLayoutBoxes(pool, Clamp32(right), space, list, 0, GetClefAt(CMeasureChunk::kMaxPosition));
    }
}

// A pass of its own after the symbols, so lyric boxes follow theirs in `list`. Hidden events are
// not skipped here, unlike in the chunk loop of LayoutChunks.
void CMeasure::LayoutLyrics(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list) {
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kVerticalEventKind)
            static_cast<CVerticalEventChunk*>(chunk)->BuildLyricBox(pool, x, space, list);
    }
}

// The barline belongs to the system, so each staff builds its own box from the same object, while
// jumps are laid out for the first staff alone and so appear once per line. `lineEdge` means the
// line's end for an end barline and the line's start for a start barline.
void CMeasure::LayoutBarline(CLayoutBoxPool& pool, bool start, std::int32_t x, std::int32_t space,
                             std::vector<int>& list, bool firstStaffOfLine, bool lineEdge) const {
    CBarlineChunk* barline = m_system ? m_system->GetBarline(start) : nullptr;
    if (!barline || barline->IsHidden())
        return;
    if (!start) {
        barline->BuildLayoutBox(pool, x, space, list,
                                (lineEdge ? CBarlineChunk::kBoxLineEnd : 0) | kLayoutBoxBarlineList);
        if (firstStaffOfLine)
            barline->LayoutJumps(pool, x, list, space, false, false);
        return;
    }
    barline->BuildLayoutBox(pool, x, space, list, CBarlineChunk::kBoxLineStart | kLayoutBoxBarlineList);
    // At a line start the repeat takes a second box, since its dots stand apart from the line
    // itself. With x 1000, space 100 and a time offset of 470 they go to 1470, or to 1670 when a
    // visible time signature begins in this measure.
    if (lineEdge && CBarlineChunk::OpensRepeat(barline->GetBarlineKind())) {
        // The dots stand after the line-start signs, and after a time signature the system starts.
        std::int64_t dots = std::int64_t{x} + GetSignOffsets(space, true).time;
        const CTimeSignatureChunk* time = GetTimeSignature();
        if (time && !time->IsHidden() && time->IsFirstMeasure(*this))
            dots += 2 * std::int64_t{space};
        barline->BuildLayoutBox(pool, Clamp32(dots), space, list,
                                CBarlineChunk::kBoxLineStartRepeat | kLayoutBoxBarlineList);
    }
    // Jumps at a barline that ends a line are written there, not again at the next line's start.
    if (firstStaffOfLine && !barline->GetLeftSystem())
        barline->LayoutJumps(pool, x, list, space, false, false);
}

void CMeasure::DrawStaff(CScorePainter& painter, int flags, bool background) const {
    const std::int32_t width = GetSystemWidth();
    // Drawing in black suppresses both the selection look and the rhythm-error marking, whatever
    // the measure's state.
    const bool black = (flags & kColorBlack) != 0;
    const bool selected = !black && (IsMeasureSelected() || IsMeasureHighlighted());
    const IPropertiesOwner* properties = GetDocumentProperties();
    const bool showErrors = properties && properties->GetPrefInt(kPropShowRhythmErrors) > 0;
    painter.DrawMeasureMarker(GetParam(kParamLineCount), GetParam(kParamBottomStep),
                              static_cast<unsigned>(GetParam(kParamInvisibleLines)), width, IsRepeatLast(), selected,
                              !black && IsRhythmError() && showErrors, background);
    // A multi-measure rest shows its count centred over the bar's content.
    if (m_system && m_system->GetMultiRestCount() != 0) {
        // With a left inset of 300 and content 2000 wide the count goes to 1300; the clamp keeps
        // it within the bar.
        const std::int64_t middle =
            static_cast<std::int64_t>(m_system->GetLeftInset()) + m_system->GetContentWidth() / 2;
        painter.DrawMeasureNumber(static_cast<int>(std::clamp<std::int64_t>(middle, 0, width)),
                                  m_system->GetMultiRestCount());
    }
}

void CMeasure::DrawEventOverlays(CScorePainter& painter) const {
    for (const CMeasureChunk* chunk : m_chunks) {
        // The cast picks out every chunk class derived from CVeBaseChunk, where a comparison of
        // kinds would match a single kind.
        if (const auto* column = dynamic_cast<const CVeBaseChunk*>(chunk))
            column->DrawLedgerLines(painter, 0);
    }
}

// Looks within this measure only, in list order, passing over events whose slot for the voice is
// empty. If events A, C and E of A to E fill the voice and the chunk is in C, the answers are A
// and E. The chunk's event must be listed in this measure: otherwise `previous` ends as the last
// filled chunk and `next` stays null.
void CMeasure::FindVoiceNeighbours(const CDurationChunk& chunk, int voice, CDurationChunk*& previous,
                                   CDurationChunk*& next) const {
    // Cleared before any test, so a chunk without an event or a voice outside the slots leaves
    // both null.
    previous = nullptr;
    next = nullptr;
    const CVerticalEventChunk* own = chunk.GetVerticalEvent();
    if (!own || voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return;
    bool after = false;
    for (CMeasureChunk* listed : m_chunks) {
        if (listed == own) {
            after = true;
            continue;
        }
        if (listed->GetKind() != kVerticalEventKind)
            continue;
        CDurationChunk* filled = static_cast<CVerticalEventChunk*>(listed)->GetVoiceChunk(voice);
        if (!filled)
            continue;
        if (!after) {
            // Overwritten until the chunk's own event is met, which leaves the nearest one before
            // it.
            previous = filled;
        } else {
            next = filled;
            return;
        }
    }
}

}  // namespace corv
