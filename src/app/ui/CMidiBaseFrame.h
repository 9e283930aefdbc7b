#pragma once
// The window of a MIDI document (and of a score document's MIDI side): a child frame holding the track overview,
// first in the command chain while it is active so that the MIDI editor's commands reach its view.

#include "app/ui/CChildFrame.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CMidiOverView.h"

class QMenu;
class QMenuBar;

namespace corv {

class CMidiBaseFrame : public CChildFrame, public ICommandTarget {
public:
    CMidiBaseFrame(CCorvanelle4Doc& document, CMidiOverView::TServices services, QWidget* parent = nullptr);

    CMidiOverView& View() const { return *m_view; }

    bool OnCommand(int id) override { return m_view->OnCommand(id); }
    bool OnUpdateCommand(CCmdUI& state) override { return m_view->OnUpdateCommand(state); }

private:
    CMidiOverView* m_view;
};

// The MIDI menu of the main window: the snap grid, synchronised views, selection by range, paging, the conductor
// track, actual playback, paste special, delete track, velocity and duration, zoom mode and the shuttle. Its
// entries are enabled only while a MIDI frame is active.
QMenu* AddMidiEditorMenu(CCommandRouter& router, QMenuBar& bar);

}  // namespace corv
