#pragma once
// The window of a score document: a child frame whose client area is the image/score splitter. It handles View >
// Split screen (stacked or side by side), View > View Panes (image and score, image only, score only) and "Close
// Overlay", and hands the View > Zoom commands to its active pane. The main window's window area owns it.

#include "app/shell/ViewPanes.h"
#include "app/ui/CChildFrame.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZSplitter.h"

class QMdiArea;

namespace corv {

class ICheckedMessageBoxView;
class IPropertiesOwner;

// View > Split screen and the overlay's close button (View > View Panes: ViewPanes.h).
constexpr int kCmdSplitHorizontal = 852;
constexpr int kCmdSplitVertical = 853;
constexpr int kCmdCloseOverlay = 865;

// The overlay question's texts.
constexpr int kStrOverlayCaption = 90900;
constexpr int kStrOverlayQuestion = 90901;
constexpr int kStrDontShowAgain = 90902;

class CDIZFrame : public CChildFrame, public ICommandTarget {
public:
    // `app` (not owned) keeps the overlay preference and setting; `boxes` shows the overlay question.
    CDIZFrame(CDIZSplitter::ViewFactory factory, IPropertiesOwner& app, ICheckedMessageBoxView& boxes,
              QWidget* parent = nullptr);

    CDIZSplitter& Splitter() const { return *m_splitter; }
    // Adds the frame to `area`, maximised when no document window is active there yet.
    void ShowIn(QMdiArea& area);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& state) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SwitchOrientation(int orientation);
    void CloseOverlay();
    // The splitter's length along its split, pixels.
    int SplitLength() const;

    CDIZSplitter* m_splitter;
    IPropertiesOwner& m_app;
    ICheckedMessageBoxView& m_boxes;
};

}  // namespace corv
