/*
 * Puts a splitter into a document window and turns the split, view-pane and overlay commands into
 * calls on it. Commands it does not know go on to a pane, whose answer is returned to the router.
 * The pane commands rebuild the split from a single pane each time, so they work the same from any
 * starting layout. The splitter holds the layout; the frame keeps no copy and reads it again for
 * every command and state request.
 */
#include "app/ui/CDIZFrame.h"

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/ViewPanes.h"
#include "app/ui/CScrollZoomView.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <QMdiArea>

#include <algorithm>

namespace corv {

namespace {

// "View TIFF only" leaves the score this much: 20 pixels on the left, 40 pixels below.
constexpr int kScoreStripSideBySide = 20;
constexpr int kScoreStripStacked = 40;

}  // namespace

CDIZFrame::CDIZFrame(CDIZSplitter::ViewFactory factory, IPropertiesOwner& app, ICheckedMessageBoxView& boxes,
                     QWidget* parent)
    : CChildFrame(parent), m_splitter(new CDIZSplitter(std::move(factory))), m_app(app), m_boxes(boxes) {
    setWidget(m_splitter);
}

void CDIZFrame::ShowIn(QMdiArea& area) {
    // Asked before the frame is added, so the answer concerns only the windows that were already
    // there.
    const bool first = area.activeSubWindow() == nullptr;
    area.addSubWindow(this);
    if (first)
        showMaximized();
    else
        show();
}

int CDIZFrame::SplitLength() const {
    return m_splitter->Orientation() == CDIZSplitter::kStacked ? m_splitter->height() : m_splitter->width();
}

void CDIZFrame::resizeEvent(QResizeEvent* event) {
    CChildFrame::resizeEvent(event);
    // Every resize centres the split again.
    if (m_splitter->PaneCount() == 2 && !isMinimized()) {
        // The handle's width is taken off before halving: a length of 605 with a handle of 5 gives
        // two panes of 300.
        const int half = std::max(20, (SplitLength() - m_splitter->handleWidth()) / 2);
        m_splitter->setSizes({half, half});
    }
}

void CDIZFrame::SwitchOrientation(int orientation) {
    m_splitter->SetOrientation(orientation);
}

bool CDIZFrame::OnCommand(int id) {
    const bool sideBySide = m_splitter->Orientation() == CDIZSplitter::kSideBySide;
    switch (id) {
        case kCmdSplitHorizontal:
            SwitchOrientation(CDIZSplitter::kStacked);
            return true;
        case kCmdSplitVertical:
            SwitchOrientation(CDIZSplitter::kSideBySide);
            return true;
        case kCmdViewImageAndScore:
            // SplitAt refuses to work with two panes, so the old image pane has to go first; the
            // new one is a fresh view from the factory.
            m_splitter->DeleteImagePane();
            m_splitter->SplitAt(SplitLength() / 2);
            return true;
        case kCmdViewImageOnly:
            m_splitter->DeleteImagePane();
            // SplitAt takes the length of the top or left pane. Side by side that is the score, so
            // its strip is passed directly; stacked it is the image, so a height of 600 gives 560
            // and leaves 40 for the handle and the score.
            m_splitter->SplitAt(sideBySide ? kScoreStripSideBySide : SplitLength() - kScoreStripStacked);
            return true;
        case kCmdViewScoreOnly:
            m_splitter->DeleteImagePane();
            return true;
        case kCmdCloseOverlay:
            CloseOverlay();
            return true;
        default:
            break;
    }
    // The zoom commands belong to the pane the user works in.
    for (int index = m_splitter->PaneCount() - 1; index >= 0; --index)
        if (CScrollZoomView* pane = m_splitter->Pane(index); pane != nullptr && pane->hasFocus())
            return pane->OnCommand(id);
    // Reached only when no pane has the focus, since a focused pane's answer is final even when it
    // is false. The last index is the score: 1 of two panes, or 0 when it is alone. Without panes
    // the index is -1 and Pane answers null.
    CScrollZoomView* score = m_splitter->Pane(m_splitter->PaneCount() - 1);
    return score != nullptr && score->OnCommand(id);
}

bool CDIZFrame::OnUpdateCommand(CCmdUI& state) {
    const bool stacked = m_splitter->Orientation() == CDIZSplitter::kStacked;
    switch (state.Id()) {
        case kCmdSplitHorizontal:
            state.Enable();
            state.SetCheck(stacked ? 1 : 0);
            return true;
        case kCmdSplitVertical:
            state.Enable();
            state.SetCheck(stacked ? 0 : 1);
            return true;
        case kCmdViewImageAndScore:
        case kCmdViewImageOnly:
        case kCmdViewScoreOnly:
            state.Enable();
            state.SetRadio(
                IsViewPanesItemMarked(state.Id(), stacked, m_splitter->PaneCount(), m_splitter->FirstPaneShare()));
            return true;
        case kCmdCloseOverlay:
            state.Enable();
            return true;
        default:
            break;
    }
    CScrollZoomView* score = m_splitter->Pane(m_splitter->PaneCount() - 1);
    return score != nullptr && score->OnUpdateCommand(state);
}

// The question appears only while its setting is on, and ticking the box turns that setting off.
// The answer is stored as a preference and does not steer the rest of this call.
void CDIZFrame::CloseOverlay() {
    if (m_app.GetSettingBool(kSettingAskOverlay)) {
        CCheckedMessageBox box;
        const int result = box.ShowCustom(m_boxes, kStrOverlayCaption, kStrOverlayQuestion, kStrDontShowAgain,
                                          "Keep  Overlay", "Split screen ", "", 0);
        m_app.SetPrefBool(kPrefOverlayDefault, result == kIdYes);
        if (box.Check() != 0)
            m_app.SetSettingBool(kSettingAskOverlay, false);
    }
    if (m_splitter->Orientation() == CDIZSplitter::kSideBySide)
        SwitchOrientation(CDIZSplitter::kStacked);
}

}  // namespace corv
