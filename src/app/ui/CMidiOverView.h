#pragma once
// The MIDI track overview: one row per track of the shown part, each bar a box in which every note is a small bar
// placed by time and scaled by pitch. It draws off screen and copies the image in one go (the play line, the
// rubber band and a dragged divider are overlays painted after it), answers the document's update hints, turns
// the mouse into selection, zoom, divider drags, the position marker and the shuttle (playback whose position
// the mouse drives), shows the position under the pointer in the status bar, and carries out the MIDI editor's
// commands on the shown part, each edit one undo step with the score brought back in step with it.
//
// The copy, cut, delete and paste commands go through IMidiEditClipboard; without one they are disabled.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "app/shell/CommandIds.h"
#include "app/shell/IDocumentView.h"
#include "app/shell/MidiViewGeometry.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CMidiView.h"

namespace corv {

class CCorvanelle4Doc;
class CDeviceContext;
class CDialog;
class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiPlayController;
class COperationRecorder;
struct CPlayHighlight;
struct CPlayTimeHint;

// The MIDI clipboard as the overview's edit commands use it. Every operation that changes the model runs inside
// the caller's open transaction and adds the measures it changed to `changed`; false aborts the transaction.
class IMidiEditClipboard {
public:
    virtual ~IMidiEditClipboard() = default;
    virtual bool IsEmpty() const = 0;
    // The lowest source track index of what the clipboard holds, -1 when empty.
    virtual int FirstTrackIndex() const = 0;
    virtual bool Copy(CMidiPart& part) = 0;
    virtual bool Cut(CMidiPart& part, COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) = 0;
    virtual bool Delete(CMidiPart& part, COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) = 0;
    // `kind` 0 merge, 1 replace, 2 insert, 3 merge onto new tracks after the last; `option` sends every track
    // of the content onto `track`; `replace` forces kind 1.
    virtual bool Paste(CMidiPart& part, int track, std::int32_t tick, int repeat, int kind, bool option, bool replace,
                       COperationRecorder* recorder, std::vector<CMidiMeasure*>& changed) = 0;
};

class CMidiOverView : public CMidiViewBase, public IDocumentView, public ICommandTarget {
public:
    // Commands the overview answers (besides the Edit menu's).
    static constexpr int kCmdSyncViews = 22400;
    static constexpr int kCmdSnapFirst = 22401;
    static constexpr int kCmdSnapLast = 22410;
    static constexpr int kCmdGlobalSettings = 22418;
    static constexpr int kCmdPasteSpecial = 22457;
    static constexpr int kCmdSelectByRange = 22458;
    static constexpr int kCmdDeleteTrack = 22460;
    static constexpr int kCmdVelocityDuration = 22465;
    static constexpr int kCmdPreviousPage = 32807;
    static constexpr int kCmdNextPage = 32808;
    static constexpr int kCmdToggleShuttle = corv::kCmdToggleShuttle;
    static constexpr int kCmdShowConductor = 32940;
    static constexpr int kCmdShowActualPlayback = 33216;
    static constexpr int kCmdSetPlayRange = 32881;
    static constexpr int kCmdZoomMode = 375;
    static constexpr int kCmdCopy = 57634;
    static constexpr int kCmdCut = 57635;
    static constexpr int kCmdDelete = 57632;
    static constexpr int kCmdPaste = 57637;
    static constexpr int kCmdSelectAll = 57642;
    static constexpr int kCmdUndo = 57643;
    static constexpr int kCmdRedo = 57644;

    // Update hints.
    static constexpr int kHintRefresh = 0;
    static constexpr int kHintHighlight = 1;
    static constexpr int kHintPlayTime = 2;
    static constexpr int kHintPartRemoved = 7;  // the object a CMidiPartRemoveHint
    static constexpr int kHintSelection = 10;
    static constexpr int kHintSynchronize = 11;
    static constexpr int kHintMarker = 12;
    static constexpr int kHintPlayStopped = 13;

    struct TServices {
        // Runs a dialog modally: 1 OK, 2 Cancel.
        std::function<int(CDialog&)> runDialog;
        // Application preference 1444: views of one part scroll together.
        std::function<bool()> syncViews;
        std::function<void(bool)> setSyncViews;
        // The program-wide shuttle switch.
        std::function<bool()> shuttle;
        std::function<void(bool)> setShuttle;
        // The controller that plays the model (null when the program cannot play), and whether the jukebox
        // plays: the shuttle drives the controller's position and stays off while the jukebox plays.
        std::function<CMidiPlayController*(CMidi&)> playController;
        std::function<bool()> jukeboxPlaying;
        // The main window's status bar pane that shows the position under the pointer.
        std::function<void(const std::string&)> setPositionText;
        // The frame closes (the shown part went and no other is left).
        std::function<void()> closeFrame;
        IMidiEditClipboard* clipboard = nullptr;
    };

    CMidiOverView(CCorvanelle4Doc& document, TServices services, QWidget* parent = nullptr);
    ~CMidiOverView() override;

    CCorvanelle4Doc* GetDocument() const { return m_document; }
    // CMidiView and CMidiPerPartView.
    CMidi* GetMidi() const override;
    void Update(IDocumentView* sender, int hint, const void* object) override {
        OnDocumentUpdate(sender, hint, object);
    }
    // Shows the part (null: none) and renews the title; a format-0 model's one track is then always shown.
    void SetPart(CMidiPart* part) override;
    bool IsConductorShown() const { return m_showConductor; }
    bool IsZoomMode() const { return m_zoomMode; }
    void SetZoomMode(bool on) { m_zoomMode = on; }
    const CMidiViewScales& Scales() const { return m_scales; }
    const CMidiOverviewModel& Rows() const { return m_rows; }
    std::int32_t PlayLine() const { return m_playLine; }
    void SetClipboard(IMidiEditClipboard* clipboard) { m_services.clipboard = clipboard; }

    // The first update: the model's snap step renewed, the first part shown, notated placement for a plain MIDI
    // document.
    void OnInitialUpdate();
    // Rebuilds every box and the scroll sizes.
    void Rebuild();
    // The whole picture (without overlays) into the device context, for a client of `client` pixels.
    void Render(CDeviceContext& dc, CSize client) const;
    // The picture as the window shows it, overlays included.
    QImage Grab();

    // The edits: each one undo step with the score re-synchronised; false when nothing was done.
    bool ScaleVelocityDuration(int velocityPercent, int durationPercent);
    bool SnapNotes(int snapCommand);
    bool DeleteSelectedTrack();
    void SelectAll();
    void SelectTrack(int track);

    // Mouse, in client pixels (the widget's events call these; tests may too).
    void MouseDown(CPoint at);
    void MouseMove(CPoint at);
    void MouseUp(CPoint at);
    void RightButtonUp(CPoint at);

    // ICommandTarget.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& state) override;

    // IDocumentView.
    void OnDocumentUpdate(IDocumentView* sender, int hint, const void* object) override;
    void OnDocumentClosing() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void ZoomIn() override;
    void ZoomOut() override;

private:
    enum class EDrag { None, Band, RowDivider, BarDivider, Shuttle };

    CSize Client() const;
    void ApplyScales();
    void TakeScroll();
    void RenewTitle();
    void NotifyAll(int hint, const void* object = nullptr);
    // Finishes an edit: the open transaction ends and every view is told.
    bool FinishEdit(bool ok, const std::vector<CMidiMeasure*>* changed);
    bool ClipboardEdit(int command);
    bool Paste(int track, std::int32_t tick, int repeat, int kind, bool option, bool replace);
    void RunPasteSpecial();
    void RunVelocityDurationDialog();
    void RunSelectionDialog();
    void RunTrackDialog(int track);
    void RunSystemDialog(CPoint at);
    // Global settings: the file dialog on the shown part, its OK one undoable step.
    void RunFileDialog();
    void RunPlayRangeDialog();
    void SelectInBand(const CRect& band);
    // The tick under a client point; 0 left of the grid.
    std::int32_t TickAt(CPoint at) const;
    CMidiPlayController* PlayController() const;
    // Shuttle: a press starts playback driven from here at the pointer, a drag moves the position, the
    // release stops where it got to.
    void StartShuttle(CPoint at);
    void EndShuttle();
    // The divider under a client point: row divider (0 header, r+1 row) or bar divider (0 labels, k bar), -1.
    void FindDivider(CPoint at, int& rowDivider, int& barDivider) const;
    void OnPlayTime(const CPlayTimeHint& hint);
    void OnPlayHighlight(const CPlayHighlight& hint);
    void ChangePage(int index);
    bool HasSeparateConductor() const;
    bool EditsAllowed() const;

    CCorvanelle4Doc* m_document;
    TServices m_services;
    bool m_showConductor = false;
    bool m_zoomMode = false;
    bool m_initialised = false;
    CMidiViewScales m_scales;
    CMidiOverviewModel m_rows;
    std::int32_t m_playLine = -1;
    CMidiRect* m_hot = nullptr;
    // Mouse.
    EDrag m_drag = EDrag::None;
    int m_rowDivider = -1;
    int m_barDivider = -1;
    CPoint m_press;
    CPoint m_last;
    bool m_synchronising = false;
};

}  // namespace corv
