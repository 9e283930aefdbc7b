// What the documents' playback, recording and MIDI-view commands reach in the program: the playback object with
// the play controllers and recorders of the models, the jukebox, the MIDI windows of the documents, the play-range
// dialog and the mini console. The Playback menu's document commands are routed to the active document.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <unordered_set>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/IDocumentPlayback.h"
#include "app/shell/MidiDialogValues.h"
#include "app/ui/CCVMiniConsole.h"
#include "app/ui/CMidiBaseFrame.h"
#include "app/ui/CMidiConsole.h"
#include "app/ui/CMidiNewView.h"
#include "app/ui/CStepRecWnd.h"
#include "app/ui/IDialogScript.h"
#include "app/ui/MidiEditorDialogs.h"
#include "app/ui/MidiRecordingDialogs.h"
#include "doctables/CInstrumentList.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CMidiRecorder.h"

namespace corv {

namespace {
// A split recording: keys up to this one go to the first (lower) track, the others to the second.
constexpr int kSplitKey = 59;

// Every measure of the model, to tell a measure the model still holds from one an edit took away.
std::unordered_set<const CMidiMeasure*> MeasuresOf(const CMidi& model) {
    // Only addresses are collected, so a pointer can be looked up here without being dereferenced.
    // Null parts and tracks are passed over by the loop conditions.
    std::unordered_set<const CMidiMeasure*> measures;
    for (int p = 0; p < model.GetPartCount(); ++p) {
        const CMidiPart* part = model.GetPart(p);
        for (int t = 0; part && t < part->GetTrackCount(false); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            for (int m = 0; track && m < track->GetMeasureCount(); ++m)
                measures.insert(track->GetMeasure(m));
        }
    }
    return measures;
}
}  // namespace

// Answers the documents' playback requests with the application's own objects. Being nested, it
// may use the application's private members. It keeps no playback state itself: the playback
// object and the main window can be absent, so methods test for them at each call instead of
// storing pointers.
class CCorvanelle4App::CDocumentPlayback : public IDocumentPlayback {
public:
    explicit CDocumentPlayback(CCorvanelle4App& app) : m_app(app) {}

    bool IsJukeboxPlaying() const override { return m_app.IsJukeboxPlaying(); }
    // Asking has a side effect: EnsurePlaybackWindow runs first. Ready then means that the
    // playback object exists, its timer library is loaded and it has a device manager.
    bool IsPlaybackReady() override {
        m_app.EnsurePlaybackWindow();
        return m_app.m_playback && m_app.m_playback->IsTimerLibraryLoaded() &&
               m_app.m_playback->DeviceManager() != nullptr;
    }
    bool CanRecord() override { return IsPlaybackReady(); }
    // A playback object that does not exist yet counts as idle, and asking does not create one.
    bool IsIdle() const override {
        return !m_app.m_playback || (!m_app.m_playback->IsPlaying() && !m_app.m_playback->IsRecording());
    }
    // The playback object serves one attached model at a time, so its playing state says nothing
    // about other models. A running recording is not reported as playing; IsRecording answers for
    // that.
    bool IsPlaying(const CMidi& model) const override {
        return Attached(model) && m_app.m_playback->IsPlaying() && !m_app.m_playback->IsRecording();
    }
    bool IsRecording(const CMidi& model) const override { return model.IsRecording(); }
    IMidiPlayWindow* PlayWindow() override { return IsPlaybackReady() ? m_app.m_playback.get() : nullptr; }

    // Returns false before changing anything when there is no model or track, playback is not
    // ready, or something already plays or records. Otherwise the recorder is built with its
    // callbacks, given its targets, handed to the model's controller, and only then started.
    bool StartRecording(CCorvanelle4Doc& document, const TRecordRequest& request) override {
        CMidi* model = document.GetMidi();
        if (!model || request.tracks.empty() || !IsPlaybackReady() || !IsIdle())
            return false;
        CMidiPlayback& playback = *m_app.m_playback;
        CMidiPlayController& controller = *playback.GetPlayController(*model);
        CMidiRecorder::TEnvironment environment;
        environment.document = &document;
        environment.documentRecorder = document.GetOperationRecorder();
        environment.scoreLinked = document.IsScoreDocument();
        // A negative count is raised to 0, so the recorder sees either no count-in or a positive
        // number of measures.
        environment.countInMeasures = [&playback](int kind) { return std::max(0, playback.GetCountInMeasures(kind)); };
        environment.updateViews = [&document] { document.UpdateAllViews(nullptr); };
        // The recorder asks while it drains its input, and tells when it has finished: the document's own stop
        // runs afterwards, once the recorder is out of its work, and only while the document is still open.
        CCorvanelle4App& app = m_app;
        // The queued connection makes the call run from the event loop, even when it is posted
        // from the main thread. Called directly, the stop could act on the recorder while one of
        // its own methods is still running.
        auto later = [&app, &document](bool onlyWhenArmed) {
            QMetaObject::invokeMethod(
                app.m_mainFrame.get(),
                [&app, &document, onlyWhenArmed] {
                    // The document may have been closed between the post and this call, so its
                    // address is looked up among the open entries before anything in it is used.
                    if (app.EntryOf(&document) == nullptr)
                        return;
                    // A stop asked for by the recorder runs the document's full stop. The notice
                    // after recording acts only while a record view is still set, so it does
                    // nothing when an earlier stop has already cleared that view.
                    if (!onlyWhenArmed)
                        document.OnStop();
                    else if (document.GetRecordView() != nullptr)
                        document.StopRecording();
                },
                Qt::QueuedConnection);
        };
        environment.stopPlayback = [later] { later(false); };
        // Step recording shows the keypad window while it runs; its keys and clicks reach the recorder.
        auto keypad = std::make_shared<QPointer<CStepRecWnd>>();
        // The keypad pointer above sits in shared storage because copies of the callback must all
        // see the same window. Being a QPointer, it turns null when Qt deletes the window along
        // with its parent, which prevents a second delete. The owner is guarded likewise, since
        // the main window may close first.
        QPointer<CMainFrame> owner = m_app.m_mainFrame.get();
        environment.showKeypad = [keypad, owner, &controller](bool open) {
            // Opening and closing both begin by removing the old keypad. Its command handler is
            // unset before the delete, so no key can reach a window that is gone.
            if (CStepRecWnd* old = *keypad) {
                SetStepKeypad(nullptr, {});
                delete old;
            }
            if (!open || owner.isNull())
                return;
            auto* window = new CStepRecWnd(owner.data());
            // A window that failed to create is deleted at once and never stored, so the slot
            // stays null and the next call starts afresh.
            if (!window->IsCreated()) {
                delete window;
                return;
            }
            *keypad = window;
            // The recorder is fetched from the controller at each key press, because the
            // controller may have replaced or dropped it since the keypad opened.
            SetStepKeypad(window, [&controller](int command) {
                if (CMidiRecorder* recorder = controller.Recorder())
                    recorder->StepCommand(command);
            });
            window->show();
        };
        environment.afterRecording = [later] { later(true); };
        auto recorder = std::make_unique<CMidiRecorder>(controller, playback.Library(), std::move(environment));
        // There is one entry per track: two tracks give 59 and kNoSplit, so key 59 goes to the
        // first and key 60 to the second. A single track gets kNoSplit and takes every key.
        std::vector<int> splitKeys(request.tracks.size(), CMidiRecorder::kNoSplit);
        if (splitKeys.size() > 1)
            splitKeys.front() = kSplitKey;
        recorder->SetTargets(request.tracks, splitKeys);
        // A track of a MIDI document records on the chosen channel.
        for (CMidiTrack* track : request.tracks)
            if (track && !track->GetStaff())
                recorder->SetTargetVoice(*track, request.recordChannel & 0xF);
        // The controller takes ownership here. The recorder has to be in place, and the controller
        // set on the playback object, before Record is called.
        controller.SetRecorder(std::move(recorder));
        playback.SetController(&controller);
        return playback.Record(request.kind);
    }

    std::vector<CMidiMeasure*> RecordedMeasures(CMidi& model) override {
        std::vector<CMidiMeasure*> written;
        // Without a playback object or a recorder for this model the result is an empty list.
        const CMidiRecorder* recorder =
            m_app.m_playback ? m_app.m_playback->GetPlayController(model)->Recorder() : nullptr;
        if (!recorder)
            return written;
        // The recorder may still list measures that an edit has since removed. They are compared
        // by address only, and those still in the model keep the order in which they were
        // recorded.
        const auto held = MeasuresOf(model);
        for (CMidiMeasure* measure : recorder->WrittenMeasures())
            if (held.count(measure) != 0)
                written.push_back(measure);
        return written;
    }

    // The choice comes from the dialog, shown or answered by the script, or from plain numbers the
    // script supplies when it answers the dialog with 0. On false the recording should not begin.
    bool RunNewTrackDialog(CCorvanelle4Doc& document, bool recordMode, TNewTrackChoice& choice) override {
        CMidi* model = document.GetMidi();
        if (!model)
            return false;
        // The dialog can change the model while it is open; its callback marks the document as
        // modified and redraws the views.
        CMidiNewTrackDialog dialog(
            *model, recordMode, document.GetOperationRecorder(),
            [&document] {
                document.SetModifiedFlag(true);
                document.UpdateAllViews(nullptr);
            },
            m_app.m_mainFrame.get());
        int answer = 0;
        if (m_app.m_script == nullptr) {
            answer = dialog.DoModal();
        } else {
            // DoModal is not run for a script, so the controls have to be filled here before the
            // script looks at them.
            dialog.UpdateData(false);
            answer = m_app.m_script->MidiNewTrackDialog(dialog);
        }
        if (answer != 0) {
            // An answer other than 1, or OK without a target track, counts as cancelled. On
            // success this path leaves recordChannel as the caller set it.
            if (answer != 1 || !dialog.Values().TargetTrack())
                return false;
            choice.first = dialog.Values().TargetTrack();
            // With the second track's box clear the dialog names the target twice: one track is recorded.
            choice.second = dialog.Values().UseSecond() ? dialog.Values().SecondTrack() : nullptr;
            choice.splitKey = dialog.Values().Key();
            return true;
        }
        // A track number the script leaves at -1 gives a null track, which is how it asks for no
        // second track.
        int channel = 0;
        int first = -1;
        int second = -1;
        if (!m_app.m_script->MidiNewTrack(recordMode, channel, first, second))
            return false;
        // The channel is limited rather than refused: 20 becomes 15 and -3 becomes 0.
        choice.recordChannel = std::clamp(channel, 0, 15);
        choice.first = NoteTrack(*model, first);
        choice.second = NoteTrack(*model, second);
        return true;
    }

    // The dialog also opens before any playback object exists; it is then given a null device
    // manager.
    bool RunMetronomeDialog() override {
        CMidiMetronomeDialog dialog(m_app.AppProperties(),
                                    m_app.m_playback ? m_app.m_playback->DeviceManager() : nullptr,
                                    m_app.m_mainFrame.get());
        return RunDialog(dialog);
    }

    // The caller's range is overwritten only on OK, so cancelling leaves it untouched.
    bool RunPlayRangeDialog(TMidiPlayRange& range) override {
        CMidiPlayRangeDialog dialog(range, m_app.m_mainFrame.get());
        if (!RunDialog(dialog))
            return false;
        range = dialog.Range();
        return true;
    }

    IDocumentView* OpenMidiView(CCorvanelle4Doc& document, int /*kind*/, CMidiPart* part, CMidiTrack* track) override {
        // The MIDI window of the document: its track overview is the one MIDI view the program has, on the part
        // chosen or the chosen track's part.
        CMidiBaseFrame* frame = m_app.AddMidiFrame(document);
        if (frame == nullptr)
            return nullptr;
        // A given part wins over the track's part. With neither, the view keeps the part it
        // already shows.
        if (CMidiPart* shown = part ? part : (track ? track->GetPart() : nullptr))
            frame->View().SetPart(shown);
        return &frame->View();
    }

    // The incoming kind is the dialog's starting choice. Both kind and track are replaced on OK
    // and left alone on cancel.
    bool RunNewViewDialog(CCorvanelle4Doc& document, int& kind, CMidiTrack*& track) override {
        CMidi* model = document.GetMidi();
        if (model == nullptr)
            return false;
        CMidiNewView dialog(*model, kind, m_app.m_mainFrame.get());
        if (!RunDialog(dialog))
            return false;
        kind = dialog.Kind();
        track = dialog.Track();
        return true;
    }

    void BringToTop(IDocumentView* view) override {
        // A view that is not in a MIDI window has no sub-window here, and the call then does
        // nothing.
        if (QMdiSubWindow* window = SubWindowOf(view)) {
            window->raise();
            if (m_app.m_mainFrame)
                m_app.m_mainFrame->MdiArea()->setActiveSubWindow(window);
        }
    }

    // The first view gets the lower half and the second the upper half. Both must have a window,
    // otherwise neither is moved.
    void ShareClientArea(IDocumentView* first, IDocumentView* second) override {
        QMdiSubWindow* lower = SubWindowOf(first);
        QMdiSubWindow* upper = SubWindowOf(second);
        if (!lower || !upper || !m_app.m_mainFrame)
            return;
        const QRect area = m_app.m_mainFrame->MdiArea()->viewport()->rect();
        // The lower window takes the odd pixel: a height of 601 gives 300 above and 301 below,
        // with no gap between them.
        const int half = area.height() / 2;
        // Maximised or minimised windows are restored first, because the sizes set below are meant
        // for their normal state.
        for (QMdiSubWindow* window : {lower, upper})
            window->showNormal();
        upper->setGeometry(0, 0, area.width(), half);
        lower->setGeometry(0, half, area.width(), area.height() - half);
        upper->raise();
    }

    // With no active window the cast receives null and gives null, so the answer is false.
    bool IsMidiViewActive() const override {
        return m_app.m_mainFrame &&
               dynamic_cast<CMidiBaseFrame*>(m_app.m_mainFrame->MdiArea()->activeSubWindow()) != nullptr;
    }
    void MoveToPosition(CMidi& model, std::int32_t tick) override {
        // The position goes to this model's own controller, whether or not the model is the one
        // attached for playback.
        if (m_app.m_playback)
            m_app.m_playback->GetPlayController(model)->SetPlayPosition(tick);
    }
    bool IsShuttleOn() const override { return m_app.m_shuttle; }
    void SendToMainWindow(int command) override {
        if (m_app.m_mainFrame)
            m_app.Router().Route(command);
    }

    // There is a single console for the whole program, so it has to be open, have a document, and
    // have this very model in it.
    bool IsConsoleShowing(const CMidi& model) const override {
        const CMidiConsole* console = CMidiConsole::Instance();
        return console != nullptr && console->Document() != nullptr && console->Document()->GetMidi() == &model;
    }
    void TogglePlaybackConsole(CCorvanelle4Doc& document) override {
        CMidiConsole* console = CMidiConsole::Instance();
        // A console that shows another document is not closed: it is opened for this document
        // instead, and only a second call closes it.
        if (console != nullptr && console->Document() == &document)
            console->OnCloseButton();
        else
            m_app.OpenPlaybackConsole(document);
    }

    void NotifyPlayState(CCorvanelle4Doc& document, int hint) override {
        CCVMiniConsole* console = m_app.m_mainFrame ? m_app.m_mainFrame->MiniConsole() : nullptr;
        CMidi* model = document.GetMidi();
        if (!console || !model)
            return;
        // The last flag is also true when a track is merely armed for recording. During a
        // recording of this model IsPlaying is false, so the console gets false and true, not two
        // true flags.
        console->OnPlayStateHint(hint, IsPlaying(*model), model->IsRecording() || model->HasRecordTrackView());
    }

private:
    // The dialog run modally, or answered by the test script; true on OK.
    bool RunDialog(CDialog& dialog) {
        // All the dialogs here except the new-track one come through this method, so shown and
        // scripted runs share one meaning of OK.
        if (m_app.m_script == nullptr)
            return dialog.DoModal() == 1;
        dialog.UpdateData(false);
        // After a scripted OK the controls are read back into the dialog's values. A refused read
        // counts as not OK, and a cancelled dialog is not read at all.
        return m_app.m_script->ScoreDialog(dialog) == 1 && dialog.UpdateData(true);
    }
    // The model's tracks other than the conductors, numbered part by part from 0; null when out of range.
    static CMidiTrack* NoteTrack(const CMidi& model, int index) {
        // A negative index ends the loop at once and gives null.
        for (int p = 0; p < model.GetPartCount() && index >= 0; ++p) {
            const CMidiPart* part = model.GetPart(p);
            for (int t = 0; part && t < part->GetTrackCount(false); ++t) {
                CMidiTrack* track = part->GetTrack(t);
                // The index drops only for tracks that count, since the tests before it stop at
                // null tracks and conductors. With index 2 and the tracks conductor, A, B and then
                // C in the next part, A lowers it to 1, B lowers it to 0 and C is returned.
                if (track && !track->IsConductor() && index-- == 0)
                    return track;
            }
        }
        return nullptr;
    }

    bool Attached(const CMidi& model) const {
        return m_app.m_playback && m_app.m_playback->GetAttachedModel() == &model;
    }

    // Finds the window by comparing views, and gives null for a null view, a missing main window
    // or a view outside the MIDI windows.
    QMdiSubWindow* SubWindowOf(IDocumentView* view) const {
        if (!view || !m_app.m_mainFrame)
            return nullptr;
        for (QMdiSubWindow* window : m_app.m_mainFrame->MdiArea()->subWindowList()) {
            auto* frame = dynamic_cast<CMidiBaseFrame*>(window->widget());
            // The MIDI frame may be the widget inside the sub-window or the sub-window itself, so
            // both are tried.
            if (frame == nullptr)
                frame = dynamic_cast<CMidiBaseFrame*>(window);
            // Both sides are compared as IDocumentView pointers, because that base may lie at
            // another address than the start of the view object.
            if (frame != nullptr && static_cast<IDocumentView*>(&frame->View()) == view)
                return window;
        }
        return nullptr;
    }

    CCorvanelle4App& m_app;
};

// The object is made at the first request and kept by the application; callers borrow the pointer
// and must not delete it.
IDocumentPlayback* CCorvanelle4App::DocumentPlayback() {
    if (!m_documentPlayback)
        m_documentPlayback = std::make_shared<CDocumentPlayback>(*this);
    return m_documentPlayback.get();
}

// These commands share one pair of handlers that pass the command number on, so what a command
// does and when it is enabled is decided by the active document.
void CCorvanelle4App::SetUpDocumentPlaybackCommands() {
    for (const int command :
         {kCmdPlaybackPlayPause, kCmdPlaybackSpace, kCmdPlaybackStop, kCmdPlaybackRewind, kCmdPlaybackSetPlayRange,
          kCmdPlaybackConsole, kCmdPlaybackRandomizer, kCmdPlaybackSwing, kCmdOpenMidiOverview, kCmdOpenKaraokeView,
          kCmdOpenPianoRollView, kCmdOpenEventListView, kCmdNewMidiView, kCmdRecord, kCmdRecordNewTrack,
          kCmdStepTimeRecording, kCmdRecordDrumKit, kCmdMetronomeSettings}) {
        m_documentCommands.On(
            command,
            [this, command] {
                if (CCorvanelle4Doc* document = ActiveDocument())
                    document->OnPlaybackCommand(command);
            },
            [this, command](CCmdUI& state) {
                // The document is looked up at each state query, so the menu follows the active
                // window. Without a document both flags stay false and the item is greyed and
                // unchecked.
                CCorvanelle4Doc* document = ActiveDocument();
                bool enabled = false;
                bool checked = false;
                if (document != nullptr)
                    document->GetPlaybackCommandState(command, enabled, checked);
                state.Enable(enabled);
                state.SetCheck(checked ? 1 : 0);
            });
    }
    // The shuttle switch: an active MIDI window toggles it as its own command, and so does the program without one,
    // so that the document's Play can always switch it off.
    m_appCommands.On(
        kCmdToggleShuttle, [this] { m_shuttle = !m_shuttle; },
        [this](CCmdUI& state) {
            state.Enable(true);
            state.SetCheck(m_shuttle ? 1 : 0);
        });
}

}  // namespace corv
