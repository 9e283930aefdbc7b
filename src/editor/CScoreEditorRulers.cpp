// The score editor's ruler markers: the layout values of the current page, line and staves shown on the view's
// two rulers, and a dragged marker turned into an undoable change of its value ("Change position").

#include <algorithm>
#include <cstdint>

#include "app/shell/CPaletteManager.h"
#include "app/shell/CViewRuler.h"
#include "base/COperationRecorder.h"
#include "editor/CScoreEditor.h"
#include "layout/CPageSpacingSnapshot.h"
#include "layout/CPageTemplateList.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "progress/CProgressTask.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

namespace corv {

namespace {

// Marker kinds, in the high byte of a marker's identifier; the staff markers carry the entry's index in the low
// byte.
enum EMarker : int {
    // The kinds are multiples of 256, so adding an index from 0 to 255 leaves the high byte
    // intact, and MoveRulerMarker can split the two with masks. A new kind has to keep to that
    // spacing and stay within 0xFF00.
    kMarkerLeftIndent = 256,
    kMarkerRightIndent = 512,
    kMarkerNameIndent = 768,
    kMarkerTopOffset = 1024,
    kMarkerStaffTop = 1280,
    kMarkerStaffSize = 1536,
    kMarkerLastSpace = 1792,
    kMarkerTopMargin = 2048,
    kMarkerBottomMargin = 2304,
    kMarkerHeaderBand1 = 2560,
    kMarkerHeaderBand2 = 2816,
    kMarkerLeftMargin = 3072,
    kMarkerRightMargin = 3328,
};

constexpr std::int32_t kUndoChangePosition = 44134;
constexpr std::int32_t kPropMinimizeReformatting = 0x203B;
// The part parameters that hold the offsets of the two header bands.
constexpr int kParamHeaderBand1 = 2;
constexpr int kParamHeaderBand2 = 3;
// The staff markers' colours: red for a staff's top and the space under the last, blue for its size.
constexpr ColorRef kRedOutline = 0x0000FF;
// The lowest byte of these values is red and the highest of the three is blue, so 0x0000FF is pure
// red and 0xFF0000 pure blue.
constexpr ColorRef kRedShade = 0x000033;
constexpr ColorRef kRedFill = 0xCCCCFF;
constexpr ColorRef kBlueOutline = 0xFF0000;
constexpr ColorRef kBlueShade = 0x330000;
constexpr ColorRef kBlueFill = 0xFFCCCC;
// A staff's top and bottom line as staff steps: the staff space is the height over half their distance.
constexpr std::int32_t kLineStepSpan = CStaffLayout::kTopLineStep - CStaffLayout::kBottomLineStep;

// Without a document the setting counts as 0, which shows the marker on each line. Values 1 and 3
// show it only on the first line of a part, and values outside 0 to 4 hide it.
bool ShowsPartNameMarker(const IPropertiesOwner* document, const CSystemLayout& line) {
    const std::int32_t show = document != nullptr ? document->GetPrefInt(kPropShowPartNames) : 0;
    if (show == 0 || show == 2 || show == 4)
        return true;
    return (show == 1 || show == 3) && line.IsFirstOfPart();
}

}  // namespace

// Rebuilds both rulers from scratch. The old markers go before the check for a page and line, so
// none stay behind when there is nothing to show. The layout markers and the margin markers
// exclude each other, because the first need the page preview off and the second need it on. Each
// position formula here has its inverse in the Move methods, so the two must change together.
void CScoreEditor::UpdateRulerMarkers(CViewRuler& vertical, CViewRuler& horizontal) {
    EnsureInSync();
    vertical.ClearMarkers();
    horizontal.ClearMarkers();
    if (m_page == nullptr || m_line == nullptr)
        return;
    const TPageMargins& margins = m_page->GetTemplate().GetMargins();
    const std::int32_t width = m_page->GetWidth();
    const std::int32_t height = m_page->GetHeight();
    const std::uint32_t mode = EditMode();
    const bool layoutMarkers =
        !IsPagePreview() && !m_bitmapRender && (mode & kModeZoom) == 0 && (mode & kModeHand) == 0;
    if (layoutMarkers) {
        horizontal.AddDefaultMarker(margins.left + m_line->GetLeftIndent(), kMarkerLeftIndent, true, false);
        // The right indent counts inwards from the right margin: with a width of 2000, a margin of
        // 100 and an indent of 50 the marker stands at 1850.
        horizontal.AddDefaultMarker(width - margins.right - m_line->GetRightIndent(), kMarkerRightIndent, true, false);
        if (ShowsPartNameMarker(m_score.GetDocumentProperties(), *m_line))
            horizontal.AddDefaultMarker(margins.left + m_line->GetNameOffset(), kMarkerNameIndent, false, false);
        const std::int32_t band1 = m_page->GetTitleHeight();
        const std::int32_t band2 = m_page->GetComposerHeight();
        // A band of zero height gets no marker. The offset is a parameter of the part, hence the
        // test for one.
        if (band1 != 0 && m_part != nullptr)
            vertical.AddDefaultMarker(margins.top + band1 + m_part->GetParam(kParamHeaderBand1), kMarkerHeaderBand1,
                                      false, true);
        if (band2 != 0 && m_part != nullptr)
            vertical.AddDefaultMarker(margins.top + band1 + band2 + m_part->GetParam(kParamHeaderBand2),
                                      kMarkerHeaderBand2, false, true);
        vertical.AddDefaultMarker(m_line->GetTop() + m_line->GetTopOffset(), kMarkerTopOffset, true, true);
        // The index has only the low byte of the identifier. A 257th entry would turn
        // kMarkerStaffTop + 256 into 1536, which is kMarkerStaffSize for entry 0.
        const int entries = std::min(m_line->GetStaffCount(), 256);
        for (int i = 0; i < entries; ++i) {
            const CStaffLayout* entry = m_line->GetStaff(i);
            const std::int32_t top = m_line->GetStaffTop(entry);
            vertical.AddMarker(top, kMarkerStaffTop + i, true, false, kRedOutline, kRedShade, kRedFill);
            vertical.AddMarker(top + entry->GetStaffHeight(), kMarkerStaffSize + i, false, false, kBlueOutline,
                               kBlueShade, kBlueFill);
            // Only the last entry shown gets a marker for the space below it; between two staves,
            // the top marker of the lower one sets the gap.
            if (i == entries - 1)
                vertical.AddMarker(top + entry->GetStaffHeight() + entry->GetSpaceBelow(), kMarkerLastSpace + i, true,
                                   false, kRedOutline, kRedShade, kRedFill);
        }
    }
    if (IsPagePreview() && m_part != nullptr && m_part->GetPageTemplates().GetLayoutKind() == kLayoutCenterOnPage) {
        vertical.AddDefaultMarker(margins.top, kMarkerTopMargin, true, false);
        vertical.AddDefaultMarker(height - margins.bottom, kMarkerBottomMargin, true, false);
        horizontal.AddDefaultMarker(margins.left, kMarkerLeftMargin, true, false);
        horizontal.AddDefaultMarker(width - margins.right, kMarkerRightMargin, true, false);
    }
}

// Tests the parameter first, so that nothing is recorded for undo when it is already off.
void CScoreEditor::ClearAsScannedFlag() {
    if (m_score.GetParam(0))
        m_score.SetParamWithUndo(&m_recorder, 0, false);
}

// Needs a part, which MoveRulerMarker has checked. The work runs inside a progress task, whose
// result carries success back as 1 or 0.
bool CScoreEditor::MoveLineIndent(bool left, std::int32_t position) {
    const IPropertiesOwner* document = m_score.GetDocumentProperties();
    const bool keepSpacing = document != nullptr && document->GetPrefBool(kPropMinimizeReformatting);
    CPart& part = *m_part;
    // Two steps: the snapshot of the other lines' spacing (when it is kept), then the indent.
    CProgressTask task([&](CProgressTask& running, void*) -> std::int32_t {
        running.PushStage(2);
        CPageSpacingSnapshot snapshot(&running, part);
        if (keepSpacing) {
            // The capture has to come before the indent changes, or it would hold the new spacing
            // instead of the one to keep. The page and line are tested again after the resync, and
            // the margins are read only then.
            snapshot.Capture(true);
            ForceResync();
        }
        running.Step(1);
        if (m_page == nullptr || m_line == nullptr) {
            // The early exit has to pop the stage as well, to balance PushStage.
            running.PopStage();
            return 0;
        }
        const TPageMargins& margins = m_page->GetTemplate().GetMargins();
        const bool done =
            left ? m_line->SetLeftIndentWithUndo(&m_recorder, position - margins.left)
                 : m_line->SetRightIndentWithUndo(&m_recorder, m_page->GetWidth() - margins.right - position);
        if (keepSpacing)
            snapshot.Apply(&m_recorder);
        else
            ClearAsScannedFlag();
        running.Step(1);
        running.PopStage();
        return done ? 1 : 0;
    });
    return task.Run() != 0;
}

// An index beyond the line's staves returns false before anything is changed. For the other cases,
// the values that the drag does not touch are passed back as they were.
bool CScoreEditor::MoveStaffMarker(int kind, int index, std::int32_t position) {
    CStaffLayout* entry = index < m_line->GetStaffCount() ? m_line->GetStaff(index) : nullptr;
    if (entry == nullptr)
        return false;
    const std::int32_t top = m_line->GetStaffTop(entry);
    std::int32_t above = entry->GetSpaceAbove();
    std::int32_t below = entry->GetSpaceBelow();
    std::int32_t space = entry->GetStaffSpace();
    bool done = true;
    if (kind == kMarkerStaffTop) {
        // The gap above the staff, shared out evenly with the space under the staff above.
        std::int64_t gap = static_cast<std::int64_t>(position) + above - top;
        // With the old top at 500, 40 above it and 60 below the upper staff, a drag to 530 gives
        // 530 + 40 - 500 + 60 = 130, so each side gets 65. An odd total loses one unit in the
        // halving. A negative gap becomes 0, and the first staff takes the whole gap as its space
        // above.
        CStaffLayout* upper = index > 0 ? m_line->GetStaff(index - 1) : nullptr;
        if (upper != nullptr)
            gap += upper->GetSpaceBelow();
        const auto d = static_cast<std::int32_t>(std::clamp<std::int64_t>(gap, 0, INT32_MAX));
        if (upper != nullptr) {
            above = d / 2;
            done = m_line->SetStaffGeometryWithUndo(&m_recorder, index - 1, upper->GetSpaceAbove(), d / 2,
                                                    upper->GetStaffSpace(), false);
        } else {
            above = d;
        }
    } else if (kind == kMarkerStaffSize) {
        // Turns the dragged height back into a staff space, multiplying in 64 bits before the
        // division. If the step span is 8, a marker 40 below the top gives 40 * 2 / 8 = 10. A
        // marker dragged above the top ends at the minimum of 2.
        space = std::max<std::int32_t>(
            static_cast<std::int32_t>((static_cast<std::int64_t>(position) - top) * 2 / kLineStepSpan), 2);
    } else {
        below = std::max<std::int32_t>(position - top - entry->GetStaffHeight(), 0);
    }
    // The call stands before the && so that this staff is still set when the change to the upper
    // one has failed.
    done = m_line->SetStaffGeometryWithUndo(&m_recorder, index, above, below, space, false) && done;
    ClearAsScannedFlag();
    return done;
}

// Edits a copy of the part's templates and hands it back in one undoable call. The Adjust methods
// receive the change in a margin, not its new size.
bool CScoreEditor::MovePageMargin(int kind, std::int32_t position) {
    const TPageMargins& margins = m_page->GetTemplate().GetMargins();
    CPageTemplateList templates = m_part->GetPageTemplates();
    const int page = m_page->GetPageIndex();
    templates.EnsureEntry(page);
    switch (kind) {
        case kMarkerTopMargin:
            templates.AdjustTop(page, position - margins.top);
            break;
        case kMarkerBottomMargin:
            // Positive when the marker moves up: with a height of 3000 and a margin of 200, a drag
            // from 2800 to 2750 passes 50.
            templates.AdjustBottom(page, m_page->GetHeight() - margins.bottom - position);
            break;
        case kMarkerLeftMargin:
            templates.AdjustLeft(page, position - margins.left);
            break;
        default:
            templates.AdjustRight(page, m_page->GetWidth() - margins.right - position);
            break;
    }
    // The other lines keep their proportions when the width changes and the document asks for it.
    const IPropertiesOwner* document = m_score.GetDocumentProperties();
    const bool keepSpacing = (kind == kMarkerLeftMargin || kind == kMarkerRightMargin) && document != nullptr &&
                             document->GetPrefBool(kPropMinimizeReformatting);
    CPageSpacingSnapshot snapshot(nullptr, *m_part);
    // Capture and Apply must enclose the template change, since the spacing has to be read before
    // the width changes. Top and bottom margins leave the width alone and skip both.
    if (keepSpacing)
        snapshot.Capture(true);
    const bool done = m_part->SetPageTemplatesWithUndo(&m_recorder, templates);
    if (keepSpacing)
        snapshot.Apply(&m_recorder);
    ClearAsScannedFlag();
    return done;
}

// Takes an identifier and a position as UpdateRulerMarkers hands them out. There is no return
// between Begin and End, which keeps the recorder balanced even when nothing is moved.
bool CScoreEditor::MoveRulerMarker(int identifier, std::int32_t position) {
    EnsureInSync();
    m_recorder.Begin(kUndoChangePosition);
    bool done = false;
    // For example, 1539 splits into 1536, kMarkerStaffSize, and entry 3.
    const int kind = identifier & 0xFF00;
    const int index = identifier & 0xFF;
    // The helpers use the page, line and part without testing them, so this check has to stay
    // ahead of them.
    if (m_page != nullptr && m_line != nullptr && m_part != nullptr) {
        const TPageMargins& margins = m_page->GetTemplate().GetMargins();
        switch (kind) {
            case kMarkerLeftIndent:
            case kMarkerRightIndent:
                done = MoveLineIndent(kind == kMarkerLeftIndent, position);
                break;
            case kMarkerNameIndent:
                done = m_line->SetNameOffsetWithUndo(&m_recorder, position - margins.left);
                break;
            case kMarkerTopOffset:
                done = m_line->SetTopOffsetAllWithUndo(&m_recorder, position - m_line->GetTop());
                // Cleared here because this case calls the line directly; the staff and margin
                // helpers do it themselves.
                ClearAsScannedFlag();
                break;
            case kMarkerStaffTop:
            case kMarkerStaffSize:
            case kMarkerLastSpace:
                done = MoveStaffMarker(kind, index, position);
                break;
            case kMarkerHeaderBand1:
                // With a margin of 100 and a title height of 120, a marker dropped at 245 stores
                // an offset of 25.
                done = m_part->SetParamWithUndo(&m_recorder, kParamHeaderBand1,
                                                position - m_page->GetTitleHeight() - margins.top);
                break;
            case kMarkerHeaderBand2:
                done = m_part->SetParamWithUndo(
                    &m_recorder, kParamHeaderBand2,
                    position - m_page->GetComposerHeight() - m_page->GetTitleHeight() - margins.top);
                break;
            case kMarkerTopMargin:
            case kMarkerBottomMargin:
            case kMarkerLeftMargin:
            case kMarkerRightMargin:
                done = MovePageMargin(kind, position);
                break;
            default:
                break;
        }
    }
    // Repagination is requested whenever there is a part, even if the move returned false, and the
    // resync follows before the recorder is closed.
    if (m_part != nullptr)
        m_part->RequestRepaginate();
    ResyncIfNeeded();
    m_recorder.End();
    return done;
}

}  // namespace corv
