/*
 * Shows the tracks of one MIDI part as rows of notes over time, and turns mouse gestures, commands
 * and document hints into scrolling, zooming, selection and undoable edits. SetPart chooses the
 * part, Rebuild makes the row model from it, and ApplyScales turns the model's size into scroll
 * ranges and asks for a repaint. An edit runs as a step on the document's recorder, closed by
 * FinishEdit or by the called function, and a refresh hint then makes the view rebuild its rows.
 * The scroll position is held both by the scroll bars and by m_scales, so TakeScroll has to copy
 * it after a move. Hints that come before OnInitialUpdate are ignored.
 */
#include "app/ui/CMidiOverView.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/MidiDialogValues.h"
#include "app/shell/MidiOverviewPainter.h"
#include "app/ui/CMidiFileDialog.h"
#include "app/ui/MidiEditorDialogs.h"
#include "base/COperationRecorder.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventValueChg.h"
#include "midi/COpMidiTimeSignatureChg.h"
#include "midi/MidiResync.h"
#include "midi/MidiVelocityDuration.h"
#include "midi/MidiViewHints.h"
#include "model/CScore.h"
#include "platform/gdi/qt/CQtDeviceContext.h"
#include "playback/CMidiPlayController.h"
#include "playback/PlayHints.h"

namespace corv {

namespace {

constexpr std::int32_t kUndoCut = 44183;
constexpr std::int32_t kUndoPaste = 44093;
constexpr std::int32_t kUndoRemoveTrack = 44171;
constexpr std::int32_t kUndoChangeKeySignature = 44069;
constexpr std::int32_t kUndoChangeStaffName = 44133;
constexpr double kClickZoom = 1.5;
// Pixels on either side of a divider that still catch it: a divider at y = 30 is hit from 28 to
// 32.
constexpr int kDividerSlack = 2;

CPoint PointOf(const QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    return {at.x(), at.y()};
}

// A drag may go up or left, so the corners are sorted: (50, 80) and (20, 10) give left 20, top 10,
// right 50, bottom 80. Width and height are therefore not negative.
CRect Normalised(CPoint a, CPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

CMidiOverView::CMidiOverView(CCorvanelle4Doc& document, TServices services, QWidget* parent)
    : CMidiViewBase(parent), m_document(&document), m_services(std::move(services)) {
    // The overview starts a little larger than the other MIDI views, on white.
    m_scales.SetSx(0.25);
    // At 0.25 pixels per tick, 480 ticks take 120 pixels.
    m_scales.SetSy(0.25);
    // The position text and the hot note need mouse moves with no button pressed, which Qt sends
    // only while tracking is on.
    setMouseTracking(true);
    m_document->AddView(this);
}

// After OnDocumentClosing the document pointer is null, and the view must not be taken off the
// document any more.
CMidiOverView::~CMidiOverView() {
    m_rows.Clear();
    if (m_document)
        m_document->RemoveView(this);
}

CMidi* CMidiOverView::GetMidi() const {
    return m_document ? m_document->GetMidi() : nullptr;
}

bool CMidiOverView::HasSeparateConductor() const {
    const CMidi* midi = GetMidi();
    return midi && midi->GetFileFormat() != 0;
}

// Changes are allowed only in mode 1. OnInitialUpdate sets that mode for a document without a
// score; with a score the user switches it by kCmdShowActualPlayback.
bool CMidiOverView::EditsAllowed() const {
    return m_part && m_mode == 1;
}

// Rebuilds the rows only when it has to turn the conductor track on. Otherwise the rows still
// belong to the former part, so callers follow up with Rebuild.
void CMidiOverView::SetPart(CMidiPart* part) {
    m_part = part;
    m_hot = nullptr;
    RenewTitle();
    // A format-0 file's one track also carries the tempo map: it is never hidden.
    if (m_part && !HasSeparateConductor() && !m_showConductor) {
        m_showConductor = true;
        Rebuild();
    }
}

void CMidiOverView::RenewTitle() {
    if (m_document)
        m_document->SetViewTitleSuffix(*this, m_part ? m_part->GetName() : std::string());
}

void CMidiOverView::OnInitialUpdate() {
    CMidi* midi = GetMidi();
    if (midi)
        midi->SetSnapCommand(midi->GetSnapCommand());
    // A part set before the first update is kept; the model's first part is just the default.
    if (!m_part && midi && midi->GetPartCount() > 0)
        SetPart(midi->GetPart(0));
    if (m_document && !m_document->IsScoreDocument())
        m_mode = 1;
    // From here on OnDocumentUpdate acts on hints.
    m_initialised = true;
    Rebuild();
}

CSize CMidiOverView::Client() const {
    return {viewport()->width(), viewport()->height()};
}

void CMidiOverView::Rebuild() {
    // The hot rectangle belongs to the old rows, so the pointer is dropped before they are
    // replaced.
    m_hot = nullptr;
    m_rows.Rebuild(m_part, m_mode, m_showConductor);
    ApplyScales();
}

// Sizes are rounded up so that the last, partly filled pixel can be scrolled to. A part of 7680
// ticks at 0.25 with a label column of 100 pixels gives a width of 2020.
void CMidiOverView::ApplyScales() {
    const int width = static_cast<int>(std::ceil(m_rows.Length() * m_scales.Sx())) + m_scales.LabelWidth();
    const int height = static_cast<int>(std::ceil(m_rows.ContentHeight() * m_scales.Sy())) + m_scales.HeaderHeight();
    // New scroll ranges can move the scroll bars, which comes back through scrollContentsBy and
    // overwrites the position in m_scales. The wanted position is therefore copied first and set
    // again afterwards.
    const CPoint keep = m_scales.Scroll();
    // One horizontal step is 120 ticks, one vertical step half a row but at least one pixel, so
    // that scrolling still moves when zoomed far out.
    SetScrollSizes(width, height, static_cast<int>(std::ceil(m_scales.Sx() * 120)),
                   std::max(1, static_cast<int>(std::ceil(CMidiOverviewModel::kRowHeight * m_scales.Sy() / 2))));
    ScrollToPosition(keep.x, keep.y);
    // The position really reached is read back, since the scroll bars may have limited the wanted
    // one.
    TakeScroll();
    viewport()->update();
}

void CMidiOverView::TakeScroll() {
    m_scales.SetScroll(GetScrollPosition());
}

// Draws from the scales, the rows and the model's marker, without the overlays. An image from Grab
// thus has no play line, rubber band or dragged divider. Without a model the marker is -1.
void CMidiOverView::Render(CDeviceContext& dc, CSize client) const {
    TMidiOverviewPaint paint;
    paint.scales = &m_scales;
    paint.rows = &m_rows;
    paint.part = m_part;
    paint.client = client;
    const CMidi* midi = GetMidi();
    paint.marker = midi ? midi->GetPlayStartTick() : -1;
    DrawMidiOverview(dc, paint);
}

QImage CMidiOverView::Grab() {
    const CSize client = Client();
    // An image with no width or height is null in Qt and cannot be painted on, hence the minimum
    // of one pixel.
    QImage image(std::max(1, client.cx), std::max(1, client.cy), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&image);
        CQtDeviceContext dc(&painter);
        Render(dc, client);
    }
    return image;
}

void CMidiOverView::paintEvent(QPaintEvent*) {
    TakeScroll();
    const QImage image = Grab();
    QPainter painter(viewport());
    painter.drawImage(0, 0, image);
    // Overlays: the play line, the rubber band, a dragged divider.
    const CSize client = Client();
    if (m_playLine >= 0) {
        const int x = m_scales.TickToX(m_playLine);
        // A play position scrolled away to the left would fall on the label column, so the line is
        // drawn only within the grid.
        if (x >= m_scales.LabelWidth() && x < client.cx) {
            painter.setPen(QPen(QColor(0, 160, 128), 1));
            const int bottom = std::min(client.cy, m_scales.UnitToY(m_rows.ContentHeight()));
            painter.drawLine(x, 0, x, bottom);
        }
    }
    // Only one drag runs at a time, and each has its own overlay. MouseMove keeps m_last up to
    // date and asks for the repaint.
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    if (m_drag == EDrag::Band) {
        const CRect band = Normalised(m_press, m_last);
        painter.drawRect(band.left, band.top, band.Width(), band.Height());
    } else if (m_drag == EDrag::RowDivider) {
        painter.drawLine(0, m_last.y, client.cx, m_last.y);
    } else if (m_drag == EDrag::BarDivider) {
        painter.drawLine(m_last.x, 0, m_last.x, client.cy);
    }
}

void CMidiOverView::resizeEvent(QResizeEvent* event) {
    CMidiViewBase::resizeEvent(event);
    TakeScroll();
}

void CMidiOverView::scrollContentsBy(int dx, int dy) {
    CMidiViewBase::scrollContentsBy(dx, dy);
    // The old position is compared with the new one so that a purely vertical scroll sends no
    // hint. While the view itself is following a hint, m_synchronising keeps it from sending one
    // back, which would make two views answer each other.
    const int before = m_scales.Scroll().x;
    TakeScroll();
    // Views of the same part follow a horizontal scroll while the preference says so.
    if (m_scales.Scroll().x != before && !m_synchronising && m_part && m_services.syncViews && m_services.syncViews()) {
        // The tick at the left edge of the grid is sent, not a pixel position, because the other
        // views may have other scales.
        const std::int32_t tick = m_scales.XToTick(m_scales.LabelWidth());
        if (tick >= 0) {
            const CSynchronizeHint hint(m_part->GetPartIndex(), tick);
            m_document->UpdateAllViews(this, kHintSynchronize, &hint);
        }
    }
}

// With no sender named, this view gets the hint as well. The edit methods rely on that: their
// refresh hint is what rebuilds the rows here.
void CMidiOverView::NotifyAll(int hint, const void* object) {
    if (m_document)
        m_document->UpdateAllViews(nullptr, hint, object);
}

// Update hints.

void CMidiOverView::OnDocumentUpdate(IDocumentView* /*sender*/, int hint, const void* object) {
    // Until OnInitialUpdate there may be no part and the rows have not been built.
    if (!m_initialised)
        return;
    switch (hint) {
        case kHintRefresh:
            Rebuild();
            return;
        case kHintHighlight:
            if (object)
                OnPlayHighlight(*static_cast<const CPlayHighlight*>(object));
            return;
        case kHintPlayTime:
            if (object)
                OnPlayTime(*static_cast<const CPlayTimeHint*>(object));
            return;
        case kMidiHintTrackRemoved:
        case kMidiHintTrackInserted:
            // The rows follow the part's tracks: none is drawn after it left, a new one gets its row.
            if (m_part)
                Rebuild();
            return;
        case kHintPartRemoved: {
            const auto* removal = static_cast<const CMidiPartRemoveHint*>(object);
            // Only the removal of the shown part matters here. The pointer is compared before
            // anything is read from it.
            const CMidiPart* removed = removal ? removal->part : nullptr;
            if (!m_part || removed != m_part)
                return;
            CMidi* midi = GetMidi();
            CMidiPart* next = nullptr;
            if (midi) {
                // Later parts are tried first, then earlier ones, nearest first. With parts 0, 1
                // and 2, removing 1 shows 2, and removing 2 shows 1. The removed part is skipped
                // in both loops because it may still be in the model's list.
                const int index = m_part->GetPartIndex();
                for (int i = index + 1; i < midi->GetPartCount() && !next; ++i)
                    if (midi->GetPart(i) != removed)
                        next = midi->GetPart(i);
                for (int i = index - 1; i >= 0 && !next; --i)
                    if (midi->GetPart(i) != removed)
                        next = midi->GetPart(i);
            }
            // No other part is left. The part and its rows are dropped before the frame is asked
            // to close, so that a repaint in between does not touch them.
            if (!next) {
                m_part = nullptr;
                m_rows.Clear();
                if (m_services.closeFrame)
                    m_services.closeFrame();
                return;
            }
            // SetPart alone does not always renew the rows, so Rebuild follows.
            SetPart(next);
            Rebuild();
            return;
        }
        case 8:
        case 9:
            RenewTitle();
            return;
        case kHintSynchronize: {
            const auto* sync = static_cast<const CSynchronizeHint*>(object);
            // The hint names a part by its index, so views of other parts ignore it.
            if (!sync || !m_part || sync->position < 0 || sync->objectId != m_part->GetPartIndex())
                return;
            m_synchronising = true;
            // The sent tick becomes the left edge of the grid: tick 1200 at 0.25 gives scroll
            // position 300. The vertical position stays. The flag must be set around the move,
            // because scrollContentsBy runs within it.
            ScrollToPosition(static_cast<int>(std::lround(sync->position * m_scales.Sx())), m_scales.Scroll().y);
            TakeScroll();
            m_synchronising = false;
            viewport()->update();
            return;
        }
        case kHintPlayStopped:
            m_playLine = -1;
            viewport()->update();
            return;
        default:
            viewport()->update();
            return;
    }
}

// The part goes together with the document, since several methods test only m_part before they use
// the document. From here on GetMidi returns null.
void CMidiOverView::OnDocumentClosing() {
    m_rows.Clear();
    m_part = nullptr;
    m_document = nullptr;
}

void CMidiOverView::OnPlayHighlight(const CPlayHighlight& hint) {
    if (!m_part)
        return;
    // The hint's note is preferred to its event. The cast gives null for an event that is no note,
    // and such a hint is ignored.
    const auto* note = dynamic_cast<const CMidiNote*>(hint.note ? hint.note : hint.event);
    if (!note || !note->GetTrack() || note->GetTrack()->GetPart() != m_part)
        return;
    // A note may have no rectangle in the rows; then nothing is repainted.
    if (CMidiRect* rect = m_rows.FindRect(note)) {
        rect->Highlight(hint.on);
        viewport()->update();
    }
}

void CMidiOverView::OnPlayTime(const CPlayTimeHint& played) {
    // Playback of another model must not move the line in this view.
    if (played.model != GetMidi() || !m_part)
        return;
    struct {
        std::int32_t tick;
        bool shuttle;
        bool forward;
    } hint{played.GetPartPosition(m_part), played.scrub, played.forward};
    // A negative position means that there is none in this part, so the line is hidden.
    if (hint.tick < 0) {
        m_playLine = -1;
        viewport()->update();
        return;
    }
    const CSize client = Client();
    const int x = m_scales.TickToX(hint.tick);
    // Scrolls only when the line would leave the grid, so the picture stands still in between.
    if (x < m_scales.LabelWidth() || x >= client.cx) {
        const int gridWidth = std::max(0, client.cx - m_scales.LabelWidth());
        // Take a client width of 1100, labels of 100 and tick 8000 at 0.25: the grid is 1000 wide
        // and the line lies at 2000. Playing forward scrolls to 2000, with the line at the grid's
        // left edge, and backward to 1000, with the line at its right edge. The shuttle leaves a
        // tenth of the client width ahead: 1110 forward, 1890 backward.
        const int at = static_cast<int>(std::lround(hint.tick * m_scales.Sx()));
        int scroll = 0;
        if (hint.shuttle)
            scroll = hint.forward ? at - (gridWidth - client.cx / 10) : at - client.cx / 10;
        else
            scroll = hint.forward ? at : at - gridWidth;
        ScrollToPosition(std::max(0, scroll), m_scales.Scroll().y);
        // The line's place is worked out from m_scales when painting, so the new scroll position
        // must be there first.
        TakeScroll();
    }
    m_playLine = hint.tick;
    viewport()->update();
}

// Commands.

bool CMidiOverView::FinishEdit(bool ok, const std::vector<CMidiMeasure*>* changed) {
    COperationRecorder* recorder = m_document->GetOperationRecorder();
    if (ok && m_part) {
        if (m_part->GetScorePart()) {
            if (changed == nullptr)
                ok = ResyncPart(*m_part, recorder);
            else if (!changed->empty())
                ok = ResyncMeasures(*changed, recorder);
        }
    }
    if (!ok) {
        // The refresh is sent after a failure too, because the rows may point at notes that the
        // aborted step had changed.
        recorder->Abort();
        NotifyAll(kHintRefresh);
        return false;
    }
    recorder->End();
    m_document->SetModifiedFlag(true);
    NotifyAll(kHintRefresh);
    return true;
}

// Copying changes nothing and is therefore possible in either mode. The other commands need
// EditsAllowed.
bool CMidiOverView::ClipboardEdit(int command) {
    IMidiEditClipboard* clipboard = m_services.clipboard;
    if (!clipboard || !m_part)
        return false;
    if (command == kCmdCopy)
        return clipboard->Copy(*m_part);
    if (!EditsAllowed())
        return false;
    COperationRecorder* recorder = m_document->GetOperationRecorder();
    std::vector<CMidiMeasure*> changed;
    // Paste opens its own undo step, so it is called before the Begin below. A marker of -1 counts
    // as tick 0.
    if (command == kCmdPaste) {
        const std::int32_t marker = GetMidi()->GetPlayStartTick();
        return Paste(clipboard->FirstTrackIndex(), std::max<std::int32_t>(0, marker), 1, 0, false, false);
    }
    recorder->Begin(kUndoCut);
    // Both calls collect the measures they touch in the list, and FinishEdit passes just these on
    // to the score.
    const bool ok =
        command == kCmdCut ? clipboard->Cut(*m_part, recorder, changed) : clipboard->Delete(*m_part, recorder, changed);
    if (!ok) {
        recorder->Abort();
        return false;
    }
    return FinishEdit(true, &changed);
}

// All conditions are tested before Begin, so a refused paste leaves no open step behind.
bool CMidiOverView::Paste(int track, std::int32_t tick, int repeat, int kind, bool option, bool replace) {
    IMidiEditClipboard* clipboard = m_services.clipboard;
    if (!clipboard || !EditsAllowed() || clipboard->IsEmpty())
        return false;
    COperationRecorder* recorder = m_document->GetOperationRecorder();
    std::vector<CMidiMeasure*> changed;
    recorder->Begin(kUndoPaste);
    if (!clipboard->Paste(*m_part, track, tick, repeat, kind, option, replace, recorder, changed)) {
        recorder->Abort();
        return false;
    }
    return FinishEdit(true, &changed);
}

void CMidiOverView::RunPasteSpecial() {
    // The dialog starts at the marker with the clipboard's first track (or the first shown row).
    IMidiEditClipboard* clipboard = m_services.clipboard;
    if (!clipboard || !m_part || clipboard->IsEmpty() || !m_services.runDialog)
        return;
    int track = clipboard->FirstTrackIndex();
    // A negative index means that the clipboard names no track.
    if (track < 0)
        track = m_rows.FirstRow();
    // The clipboard may come from a part with more tracks: index 5 in a part of 3 tracks becomes
    // 2, the last one.
    track = std::min(track, m_part->GetTrackCount(false) - 1);
    CMidiPasteDialog dialog(*m_part, std::max<std::int32_t>(0, GetMidi()->GetPlayStartTick()), track, GetSnapTicks(),
                            this);
    if (m_services.runDialog(dialog) != 1)
        return;
    const CMidiPasteValues& values = dialog.Values();
    Paste(values.Track(), values.Position(), values.Count(), values.Mode(), values.Option() == 1, false);
}

// 100 percent for both would change nothing, so no step is made. The called function takes the
// duration factor first, the other way round from this method: velocity 80 and duration 100 are
// passed on as 1.0 and 0.8.
bool CMidiOverView::ScaleVelocityDuration(int velocityPercent, int durationPercent) {
    if (!EditsAllowed() || (velocityPercent == 100 && durationPercent == 100))
        return false;
    COperationRecorder* recorder = m_document->GetOperationRecorder();
    // The step opens and closes its own undo step with the score's rebuild inside it.
    const bool ok = ScalePartVelocitiesDurations(recorder, *m_part, durationPercent / 100.0, velocityPercent / 100.0);
    if (ok)
        m_document->SetModifiedFlag(true);
    NotifyAll(kHintRefresh);
    return ok;
}

bool CMidiOverView::SnapNotes(int snapCommand) {
    CMidi* midi = GetMidi();
    if (!midi)
        return false;
    // The snap setting is stored even when no note can be moved. A result of false thus tells only
    // that no notes were changed, not that the setting was refused.
    midi->SetSnapCommand(snapCommand);
    if (!EditsAllowed() || !m_part->HasSelection())
        return false;
    const bool ok = SnapPartNotes(*m_part, MidiSnapTicks(midi), m_document->GetOperationRecorder());
    if (ok)
        m_document->SetModifiedFlag(true);
    NotifyAll(kHintRefresh);
    return ok;
}

bool CMidiOverView::DeleteSelectedTrack() {
    if (!m_part)
        return false;
    // Counting starts at the first shown row, so a hidden conductor track is left out of the
    // search.
    const int index = MidiSingleSelectedTrack(*m_part, m_rows.FirstRow());
    if (index < 0 || !MidiCanDeleteTrack(*m_part, index))
        return false;
    CMidiTrack* track = m_part->GetTrack(index);
    COperationRecorder* recorder = m_document->GetOperationRecorder();
    // RemoveWithUndo makes its own step, so there is no Begin here and FinishEdit is not used.
    if (track->GetStaff()) {
        // A staff's twin goes with its staff, one undo step "Delete staff" of the score, which is laid out again.
        const bool removed = track->RemoveWithUndo(recorder);
        if (removed)
            m_document->SetModifiedFlag(true);
        NotifyAll(kHintRefresh);
        return removed;
    }
    recorder->Begin(kUndoRemoveTrack);
    // A track without a staff has no measure the score must take again.
    const std::vector<CMidiMeasure*> noMeasures;
    // The list is empty rather than null, since null would make FinishEdit take the whole part
    // over into the score.
    return FinishEdit(track->DeleteWithUndo(recorder), &noMeasures);
}

void CMidiOverView::SelectAll() {
    CMidi* midi = GetMidi();
    if (!midi || !m_part)
        return;
    // The selection is cleared in the whole model first, so that nothing stays selected in a part
    // that is not shown.
    midi->DeselectAll(true);
    m_part->SelectWholeRange();
    NotifyAll(kHintSelection);
}

// The index counts all of the part's tracks, the conductor included. An index without a track
// changes nothing, not even the old selection.
void CMidiOverView::SelectTrack(int track) {
    CMidi* midi = GetMidi();
    CMidiTrack* t = m_part ? m_part->GetTrack(track) : nullptr;
    if (!midi || !t)
        return;
    midi->DeselectAll(true);
    t->SelectWholeRange();
    NotifyAll(kHintSelection);
}

// A negative index leaves the view without a part, and the rows are rebuilt for none.
void CMidiOverView::ChangePage(int index) {
    CMidi* midi = GetMidi();
    if (!midi)
        return;
    m_part = nullptr;
    SetPart(index >= 0 ? midi->GetPart(index) : nullptr);
    Rebuild();
}

void CMidiOverView::RunVelocityDurationDialog() {
    if (!EditsAllowed() || !m_services.runDialog)
        return;
    CMidiVelocityDurationDialog dialog(this);
    if (m_services.runDialog(dialog) != 1 || !dialog.Values().ChangesAnything())
        return;
    ScaleVelocityDuration(dialog.Values().velocityPercent, dialog.Values().durationPercent);
}

void CMidiOverView::RunSelectionDialog() {
    CMidi* midi = GetMidi();
    if (!midi || !m_services.runDialog)
        return;
    CMidiSelectionDialog dialog(*midi, GetSnapTicks(), m_document->IsScoreDocument(), this);
    // The dialog works on the model it was given. After OK there is nothing to apply here, only
    // the views to tell.
    if (m_services.runDialog(dialog) == 1)
        NotifyAll(kHintSelection);
}

void CMidiOverView::RunTrackDialog(int index) {
    CMidiTrack* track = m_part ? m_part->GetTrack(index) : nullptr;
    if (!track || !m_services.runDialog)
        return;
    CMidiTrackDialog dialog(*track, this);
    if (m_services.runDialog(dialog) != 1)
        return;
    COperationRecorder* recorder = m_document->GetOperationRecorder();
    // A new track at the end of the part, named as typed.
    if (dialog.NewTrackRequested()) {
        // Only a file with a separate conductor can take another track; a format-0 file has just
        // one. The track count as index puts the new track at the end: with 3 tracks it gets index
        // 3.
        if (HasSeparateConductor() &&
            m_part->InsertTrackWithUndo(recorder, m_part->GetTrackCount(false), dialog.Name()))
            m_document->SetModifiedFlag(true);
    } else if (dialog.Name() != track->GetName() && recorder != nullptr) {
        // Another name for the track, one step "Change staff name".
        recorder->Begin(kUndoChangeStaffName);
        track->SetNameWithUndo(recorder, dialog.Name());
        // The document counts as modified only if End reports success.
        if (recorder->End())
            m_document->SetModifiedFlag(true);
    }
    NotifyAll(kHintRefresh);
}

void CMidiOverView::RunSystemDialog(CPoint at) {
    if (!m_part || !m_services.runDialog)
        return;
    const std::int32_t tick = m_scales.XToTick(at.x);
    // Left of the grid the tick is negative, and no system is looked for.
    CMidiSystem* system = tick >= 0 ? m_part->FindSystemAt(tick, true) : nullptr;
    if (!system)
        return;
    CMidiSystemDialog dialog(TMidiSystemValues::FromSystem(*system), this);
    if (m_services.runDialog(dialog) != 1)
        return;
    const TMidiSystemValues& values = dialog.Values();
    COperationRecorder* recorder = m_document->GetOperationRecorder();
    // Time signature, key and tempo share one step, so a single undo takes all of them back. Each
    // later change is tried only while ok holds, and the first failure aborts the whole step.
    recorder->Begin(kUndoChangeKeySignature);
    bool ok = true;
    // Values are compared with the present ones, so pressing OK without a change records no
    // operation for them.
    const TMidiTimeSignature signature{values.Numerator(), values.Denominator()};
    if (signature.numerator != system->GetNumerator() || signature.denominator != system->GetDenominator())
        ok = recorder->Do(std::make_unique<COpMidiTimeSignatureChg>(*system, signature));
    // The key and the tempo change where the system has events of its own for them.
    if (CMidiMetaKeySignature* key = system->GetKeySignature(0);
        ok && key && (key->GetKey() != values.Key() || key->GetMode() != values.mode))
        ok = recorder->Do(std::make_unique<COpMidiKeySignatureChg>(*key, TMidiValuePair{values.Key(), values.mode}));
    // The tempo is compared in beats per minute but stored as microseconds per quarter note: 120
    // becomes 500000.
    CMidi* midi = GetMidi();
    if (CMidiTempo* tempo = midi ? midi->FindTempoAt(system->GetStartTick()) : nullptr;
        ok && tempo && values.tempo > 0 && tempo->GetBpm() != values.tempo)
        ok = recorder->Do(std::make_unique<COpMidiTempoChg>(*tempo, TempoBpmToMicroseconds(values.tempo)));
    // A changed bar length moves events between bars: each takes the instrument in force where it now lies.
    if (ok)
        ok = m_part->ReassignInstruments(recorder);
    if (!ok) {
        recorder->Abort();
    } else {
        recorder->End();
        // Bars may have new lengths now, so the part's layout is asked for again before the
        // refresh hint rebuilds the rows.
        m_part->RequestRepaginate();
        m_document->SetModifiedFlag(true);
    }
    NotifyAll(kHintRefresh);
}

void CMidiOverView::RunFileDialog() {
    if (!m_part || m_part->GetSystemCount() == 0 || !EditsAllowed() || !m_services.runDialog)
        return;
    // The score stays null for a document without one, and both the dialog values and the change
    // itself are given that null.
    CScore* score = m_document->IsScoreDocument() ? m_document->GetScore() : nullptr;
    CMidiFileDialog dialog(TMidiFileValues::FromPart(*m_part, score), this);
    if (m_services.runDialog(dialog) != 1)
        return;
    if (ApplyMidiFileValues(m_document->GetOperationRecorder(), *m_part, dialog.Values(), score))
        m_document->SetModifiedFlag(true);
    NotifyAll(kHintRefresh);
}

// The play range is a setting for playback: no undo step is opened, and the document is not marked
// as modified here.
void CMidiOverView::RunPlayRangeDialog() {
    CMidi* midi = GetMidi();
    if (!midi || !m_services.runDialog)
        return;
    CMidiPlayRangeDialog dialog(TMidiPlayRange::FromModel(*midi), this);
    if (m_services.runDialog(dialog) != 1 || !dialog.Range().Apply(*midi))
        return;
    // Playback starts again from the range's beginning.
    midi->SetPlayStartTick(midi->GetPlayRangeStartTime());
    NotifyAll(kHintMarker);
}

// True means that the command belongs to this view, not that it changed something: a cut with
// nothing to do still returns true. False is for unknown ids, and for the shuttle when its
// services are not there.
bool CMidiOverView::OnCommand(int id) {
    CMidi* midi = GetMidi();
    if (id >= kCmdSnapFirst && id <= kCmdSnapLast) {
        if (midi)
            SnapNotes(id);
        return true;
    }
    switch (id) {
        case kCmdCopy:
        case kCmdCut:
        case kCmdDelete:
        case kCmdPaste:
            ClipboardEdit(id);
            return true;
        case kCmdPasteSpecial:
            if (EditsAllowed())
                RunPasteSpecial();
            return true;
        case kCmdSelectAll:
            SelectAll();
            return true;
        case kCmdDeleteTrack:
            DeleteSelectedTrack();
            return true;
        case kCmdVelocityDuration:
            RunVelocityDurationDialog();
            return true;
        case kCmdGlobalSettings:
            RunFileDialog();
            return true;
        case kCmdPreviousPage:
            ChangePage(MidiPreviousPartIndex(m_part ? m_part->GetPartIndex() : -1, midi ? midi->GetPartCount() : 0));
            return true;
        case kCmdNextPage:
            ChangePage(MidiNextPartIndex(m_part ? m_part->GetPartIndex() : -1, midi ? midi->GetPartCount() : 0));
            return true;
        case kCmdShowConductor:
            // With a format-0 file the command has no effect, as its one track must stay visible.
            if (HasSeparateConductor()) {
                m_showConductor = !m_showConductor;
                Rebuild();
            }
            return true;
        case kCmdShowActualPlayback:
            if (m_document->IsScoreDocument()) {
                // Rows are built for one mode, so a switch needs a rebuild. Leaving mode 1 also
                // ends editing, see EditsAllowed.
                m_mode = m_mode == 0 ? 1 : 0;
                Rebuild();
            }
            return true;
        case kCmdSyncViews:
            if (m_services.setSyncViews && m_services.syncViews)
                m_services.setSyncViews(!m_services.syncViews());
            return true;
        case kCmdSelectByRange:
            RunSelectionDialog();
            return true;
        case kCmdSetPlayRange:
            RunPlayRangeDialog();
            return true;
        case kCmdZoomMode:
            m_zoomMode = !m_zoomMode;
            return true;
        case kCmdToggleShuttle:
            if (!m_services.shuttle || !m_services.setShuttle)
                return false;
            m_services.setShuttle(!m_services.shuttle());
            // The state is asked for again instead of taken as switched, so the play line goes
            // only when the shuttle is really off.
            if (!m_services.shuttle()) {
                m_playLine = -1;
                viewport()->update();
            }
            return true;
        case kCmdUndo:
        case kCmdRedo:
            // The score is laid out before the refresh hint, so that the rows are built from the
            // new layout.
            if (id == kCmdUndo ? m_document->Undo() : m_document->Redo()) {
                // What came back may lie in other systems: a document with its own score lays out every part.
                if (CScore* score = m_document->IsScoreDocument() ? m_document->GetScore() : nullptr)
                    score->Repaginate();
                NotifyAll(kHintRefresh);
            }
            return true;
        default:
            return false;
    }
}

// The conditions follow those of the command methods, so an enabled entry is one whose command can
// start. Return values work as in OnCommand: false leaves the entry to others.
bool CMidiOverView::OnUpdateCommand(CCmdUI& state) {
    const int id = state.Id();
    const CMidi* midi = GetMidi();
    const bool selection = m_part && m_part->HasSelection();
    IMidiEditClipboard* clipboard = m_services.clipboard;
    if (id >= kCmdSnapFirst && id <= kCmdSnapLast) {
        state.Enable(true);
        // The snap commands form a radio group: just the one stored in the model is marked, or the
        // default one when there is no model.
        state.SetRadio((midi ? midi->GetSnapCommand() : CMidi::kSnapDefaultCommand) == id);
        return true;
    }
    switch (id) {
        case kCmdCopy:
            state.Enable(clipboard && selection);
            return true;
        case kCmdCut:
        case kCmdDelete:
            state.Enable(clipboard && EditsAllowed() && selection);
            return true;
        case kCmdVelocityDuration:
            state.Enable(EditsAllowed() && selection);
            return true;
        case kCmdGlobalSettings:
            state.Enable(EditsAllowed() && m_part && m_part->GetSystemCount() > 0);
            return true;
        case kCmdPaste:
        case kCmdPasteSpecial:
            state.Enable(clipboard && EditsAllowed() && !clipboard->IsEmpty());
            return true;
        case kCmdSelectAll:
        case kCmdPreviousPage:
        case kCmdNextPage:
        case kCmdSelectByRange:
        case kCmdSetPlayRange:
            state.Enable(midi != nullptr);
            return true;
        case kCmdDeleteTrack: {
            const int track = m_part ? MidiSingleSelectedTrack(*m_part, m_rows.FirstRow()) : -1;
            // The index is tested first: it is -1 without a part, and the part is then not
            // dereferenced.
            state.Enable(track >= 0 && MidiCanDeleteTrack(*m_part, track));
            return true;
        }
        case kCmdShowConductor:
            state.Enable(HasSeparateConductor());
            state.SetCheck(m_showConductor ? 1 : 0);
            return true;
        case kCmdShowActualPlayback:
            state.Enable(m_document && m_document->IsScoreDocument() && midi);
            // The check mark stands for mode 0, the one in which nothing can be edited.
            state.SetCheck(m_mode == 0 ? 1 : 0);
            return true;
        case kCmdSyncViews:
            state.Enable(true);
            state.SetCheck(m_services.syncViews && m_services.syncViews() ? 1 : 0);
            return true;
        case kCmdZoomMode:
            state.Enable(true);
            state.SetCheck(m_zoomMode ? 1 : 0);
            return true;
        case kCmdToggleShuttle:
            if (!m_services.shuttle)
                return false;
            state.Enable(true);
            state.SetCheck(m_services.shuttle() ? 1 : 0);
            return true;
        case kCmdUndo:
            state.Enable(m_document && m_document->GetHistory().GetUndoCount() > 0);
            return true;
        case kCmdRedo:
            state.Enable(m_document && m_document->GetHistory().GetRedoCount() > 0);
            return true;
        default:
            return false;
    }
}

// Mouse.

void CMidiOverView::FindDivider(CPoint at, int& rowDivider, int& barDivider) const {
    rowDivider = -1;
    barDivider = -1;
    const int T = m_scales.HeaderHeight();
    const int L = m_scales.LabelWidth();
    if (std::abs(at.y - T) <= kDividerSlack) {
        rowDivider = 0;
        return;
    }
    if (at.x < L && at.y > T) {
        for (int r = m_rows.FirstRow(); r < m_rows.RowCount(); ++r) {
            const int bottom = m_scales.UnitToY(m_rows.RowTop(r) + CMidiOverviewModel::kRowHeight);
            if (std::abs(at.y - bottom) <= kDividerSlack) {
                // Counts from the first shown row, not from the part's first track: with first row
                // 1, a hit on row 2 gives 2.
                rowDivider = r - m_rows.FirstRow() + 1;
                return;
            }
        }
    }
    if (std::abs(at.x - L) <= kDividerSlack) {
        barDivider = 0;
        return;
    }
    // Bars are read from the first shown row, and without any row there is nothing to drag. Their
    // right edges are ticks and must be turned into pixels before the comparison.
    if (at.y < T && m_rows.RowCount() > m_rows.FirstRow()) {
        const auto& row = m_rows.Row(m_rows.FirstRow());
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (std::abs(at.x - m_scales.TickToX(row[k]->Rect().right)) <= kDividerSlack) {
                barDivider = static_cast<int>(k) + 1;
                return;
            }
        }
    }
}

void CMidiOverView::MouseDown(CPoint at) {
    m_press = at;
    m_last = at;
    const bool inGrid = at.x >= m_scales.LabelWidth() && at.y >= m_scales.HeaderHeight();
    // In zoom mode neither dividers nor the shuttle react; a press in the grid can only begin a
    // band.
    if (m_zoomMode) {
        if (inGrid)
            m_drag = EDrag::Band;
        return;
    }
    FindDivider(at, m_rowDivider, m_barDivider);
    const bool shuttle = m_services.shuttle && m_services.shuttle();
    // Dividers come before the shuttle, so sizes can be changed while it is on. Outside mode 1 no
    // band begins, and MouseUp takes the press as a plain click.
    if (m_rowDivider >= 0)
        m_drag = EDrag::RowDivider;
    else if (m_barDivider >= 0)
        m_drag = EDrag::BarDivider;
    else if (shuttle)
        StartShuttle(at);
    else if (inGrid && m_mode == 1)
        m_drag = EDrag::Band;
}

// Points on the label column count as the start of the piece.
std::int32_t CMidiOverView::TickAt(CPoint at) const {
    return at.x < m_scales.LabelWidth() ? 0 : std::max(0, m_scales.XToTick(at.x));
}

CMidiPlayController* CMidiOverView::PlayController() const {
    CMidi* midi = GetMidi();
    return midi && m_services.playController ? m_services.playController(*midi) : nullptr;
}

void CMidiOverView::StartShuttle(CPoint at) {
    CMidi* midi = GetMidi();
    // When the shuttle cannot start, m_drag stays None, and the release is handled as a click.
    if (!midi || at.x <= m_scales.LabelWidth() || (m_services.jukeboxPlaying && m_services.jukeboxPlaying()))
        return;
    // Playback that already runs is taken over and only moved to the new position.
    if (!midi->IsPlaying()) {
        midi->StopAndRewind();
        midi->StartShuttlePlayback();
    }
    if (CMidiPlayController* controller = PlayController())
        controller->SetPlayPosition(TickAt(at));
    m_drag = EDrag::Shuttle;
}

void CMidiOverView::EndShuttle() {
    CMidi* midi = GetMidi();
    CMidiPlayController* controller = PlayController();
    if (!midi || !controller)
        return;
    // Stopping would leave the controller where its clock was: it goes back to where the shuttle took it.
    const std::int32_t reached = controller->ScorePosition();
    midi->StopIfOwnPlayback();
    if (reached >= 0)
        controller->SetPlayPosition(reached);
}

void CMidiOverView::MouseMove(CPoint at) {
    if (m_services.setPositionText)
        m_services.setPositionText(m_part ? m_part->FormatTime(TickAt(at)) : std::string());
    // The shuttle moves the playback, not an overlay, so no repaint is asked for here. The line
    // follows through the play-time hints.
    if (m_drag == EDrag::Shuttle) {
        m_last = at;
        CMidi* midi = GetMidi();
        CMidiPlayController* controller = PlayController();
        if (midi && controller && midi->IsPlaying())
            controller->SetPlayPosition(TickAt(at));
        return;
    }
    if (m_drag != EDrag::None) {
        m_last = at;
        viewport()->update();
        return;
    }
    // The hot note: highlighted, and its description as the tooltip.
    const CPoint logical{m_scales.XToTick(at.x), m_scales.YToUnit(at.y)};
    CMidiRect* hot =
        at.x >= m_scales.LabelWidth() && at.y >= m_scales.HeaderHeight() ? m_rows.HitTest(logical) : nullptr;
    // Most moves stay on the same note or on none. Leaving here saves a repaint for each of them.
    if (hot == m_hot)
        return;
    if (m_hot)
        m_hot->Highlight(false);
    m_hot = hot;
    if (m_hot) {
        m_hot->Highlight(true);
        const CMidiNote* note = m_hot->GetNote();
        std::string text;
        // Empty columns are left out, and two spaces stand only between texts: "A", "" and "B"
        // give "A  B". Without a note the loop does not run.
        for (int column = 0; note && column < note->GetColumnCount(); ++column) {
            const std::string part = note->GetColumnText(column, m_mode);
            if (part.empty())
                continue;
            if (!text.empty())
                text += "  ";
            text += part;
        }
        setToolTip(QString::fromStdString(text));
    } else {
        setToolTip(QString());
    }
    viewport()->update();
}

void CMidiOverView::MouseUp(CPoint at) {
    // The drag is ended before anything else, so that the repaint no longer draws its overlay. The
    // local copy decides what the release means.
    const EDrag drag = m_drag;
    m_drag = EDrag::None;
    m_last = at;
    const CRect band = Normalised(m_press, at);
    const CSize client = Client();
    CMidi* midi = GetMidi();
    if (drag == EDrag::Shuttle) {
        EndShuttle();
    } else if (drag == EDrag::RowDivider) {
        // The header's edge goes to where the mouse was released, while a row divider takes the
        // distance moved. Subtracting 1 turns FindDivider's count back into an index from 0.
        if (m_rowDivider == 0) {
            m_scales.SetHeaderHeight(at.y);
        } else {
            m_scales.DragRowDivider(m_rowDivider - 1, CMidiOverviewModel::kRowHeight, at.y - m_press.y);
        }
        ApplyScales();
    } else if (drag == EDrag::BarDivider) {
        if (m_barDivider == 0) {
            m_scales.SetLabelWidth(at.x);
        } else if (m_rows.RowCount() > m_rows.FirstRow()) {
            const auto& row = m_rows.Row(m_rows.FirstRow());
            // Bar n of FindDivider is element n - 1 of the row. If the bar has no system, its own
            // right edge serves as the system's end.
            const CMidiMeasureRect& bar = *row[static_cast<std::size_t>(m_barDivider - 1)];
            const CMidiSystem* system = bar.GetMeasure() ? bar.GetMeasure()->GetSystem() : nullptr;
            const std::int32_t systemEnd = system ? system->GetEndTime() : bar.Rect().right;
            m_scales.DragBarDivider(bar.Rect().right, systemEnd, at.x - m_press.x);
        }
        ApplyScales();
    } else if (m_zoomMode) {
        // A band too small for zooming counts as a click and enlarges by 1.5 around the point. So
        // does a press outside the grid, which never began a band.
        if (drag == EDrag::Band && CMidiViewScales::IsZoomBand(band))
            m_scales.ZoomToBand(band, client);
        else
            m_scales.ZoomClick(kClickZoom, at, client);
        ApplyScales();
        ScrollToPosition(m_scales.Scroll().x, m_scales.Scroll().y);
    } else if (drag == EDrag::Band && (band.Width() > 0 || band.Height() > 0) && CMidiViewScales::IsZoomBand(band)) {
        SelectInBand(band);
    } else if (at.x < m_scales.LabelWidth() && at.y > m_scales.HeaderHeight()) {
        // A click on a row label selects that track.
        const int row = m_rows.RowAtUnit(m_scales.YToUnit(at.y));
        if (row >= 0)
            SelectTrack(row);
    } else if (midi && at.x >= m_scales.LabelWidth()) {
        // A plain click sets the marker and clears the selection. The header area right of the
        // labels counts too, as only x is tested.
        midi->SetPlayStartTick(Snap(std::max(0, m_scales.XToTick(at.x)), 0));
        midi->DeselectAll(true);
        NotifyAll(kHintSelection);
    }
    m_rowDivider = -1;
    m_barDivider = -1;
    viewport()->update();
}

void CMidiOverView::RightButtonUp(CPoint at) {
    if (m_zoomMode) {
        // The reciprocal of the left click's factor, so that one right click takes back the
        // enlargement of one left click.
        m_scales.ZoomClick(1 / kClickZoom, at, Client());
        ApplyScales();
        return;
    }
    if (at.x < m_scales.LabelWidth() && at.y > m_scales.HeaderHeight()) {
        const int row = m_rows.RowAtUnit(m_scales.YToUnit(at.y));
        if (row >= 0)
            RunTrackDialog(row);
    }
}

void CMidiOverView::SelectInBand(const CRect& band) {
    CMidi* midi = GetMidi();
    if (!midi || !m_part)
        return;
    midi->DeselectAll(true);
    // The band is turned into ticks and row units, the coordinates in which the rectangles are
    // kept.
    const CRect logical{m_scales.XToTick(band.left), m_scales.YToUnit(band.top), m_scales.XToTick(band.right),
                        m_scales.YToUnit(band.bottom)};
    std::int32_t earliest = -1;
    for (int r = m_rows.FirstRow(); r < m_rows.RowCount(); ++r) {
        for (const auto& bar : m_rows.Row(r)) {
            // A bar wholly before or after the band is skipped together with its notes, which
            // saves testing each of them.
            if (bar->Rect().right < logical.left || bar->Rect().left > logical.right)
                continue;
            for (const auto& rect : bar->Notes()) {
                const CRect a = rect->AbsoluteRect();
                // Touching edges count as a hit: a note from 480 to 960 is still taken by a band
                // that begins at 960, if their heights overlap too.
                if (a.right < logical.left || a.left > logical.right || a.bottom < logical.top ||
                    a.top > logical.bottom)
                    continue;
                CMidiNote* note = rect->GetNote();
                note->Select();
                // The measure and the track are selected with the note, as far as it has them.
                if (CMidiMeasure* measure = note->GetMidiMeasure())
                    measure->Select();
                if (CMidiTrack* track = note->GetTrack())
                    track->Select();
                // In mode 1 the drawn left edge is the start, otherwise the note's own time. The
                // smallest is searched for over all rows, since an upper row may begin later than
                // a lower one.
                const std::int32_t start = m_mode == 1 ? a.left : note->GetTime();
                if (earliest < 0 || start < earliest)
                    earliest = start;
            }
        }
    }
    // The marker goes to the earliest note taken, even if it begins before the band: a band from
    // 1000 that catches a note from 960 gives 960 before snapping. With no note the band's left
    // edge is used, but not below 0.
    midi->SetPlayStartTick(Snap(earliest >= 0 ? earliest : std::max(0, logical.left), 0));
    NotifyAll(kHintMarker);
}

void CMidiOverView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        MouseDown(PointOf(event));
}

void CMidiOverView::mouseMoveEvent(QMouseEvent* event) {
    CMidiViewBase::mouseMoveEvent(event);
    MouseMove(PointOf(event));
}

// The right button acts on release only and never starts a drag.
void CMidiOverView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        MouseUp(PointOf(event));
    else if (event->button() == Qt::RightButton)
        RightButtonUp(PointOf(event));
}

// Qt sends this event in place of the second press, so MouseDown does not run for it. The header
// above the grid opens the settings of the system there, the corner above the labels those of the
// file.
void CMidiOverView::mouseDoubleClickEvent(QMouseEvent* event) {
    const CPoint at = PointOf(event);
    if (m_zoomMode || m_drag != EDrag::None)
        return;
    if (at.y < m_scales.HeaderHeight() && at.x >= m_scales.LabelWidth())
        RunSystemDialog(at);
    else if (at.y < m_scales.HeaderHeight() && at.x >= 0)
        RunFileDialog();
}

// Doubles both scales about the middle of the window, so 0.25 becomes 0.5; ZoomOut halves them
// about the same point. ApplyScales must follow, to bring the scroll ranges in line.
void CMidiOverView::ZoomIn() {
    const CSize client = Client();
    m_scales.ZoomAbout(m_scales.Sx() * 2, m_scales.Sy() * 2, {client.cx / 2, client.cy / 2}, client);
    ApplyScales();
}

void CMidiOverView::ZoomOut() {
    const CSize client = Client();
    m_scales.ZoomAbout(m_scales.Sx() / 2, m_scales.Sy() / 2, {client.cx / 2, client.cy / 2}, client);
    ApplyScales();
}

// A given part comes first, then the track's part, then the model's first. With none of these the
// view is set to no part. A view that is not tied to a part is only updated.
void SetViewPartAndTrack(CMidiView& view, CMidiPart* part, CMidiTrack* track) {
    if (auto* perPart = dynamic_cast<CMidiPerPartView*>(&view)) {
        CMidi* midi = view.GetMidi();
        if (!part && track)
            part = track->GetPart();
        if (!part && midi && midi->GetPartCount() > 0)
            part = midi->GetPart(0);
        perPart->SetPart(part);
    }
    view.Update(nullptr, 0, nullptr);
}

}  // namespace corv
