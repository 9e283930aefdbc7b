// The document's playback, recording and MIDI-view commands. They act on the document's MIDI model whichever
// view is active: the transport goes to the playback window, recording is armed by record views (piano-roll
// windows of the tracks to record into) and, when it stops, what was recorded is brought onto the beat grid in
// one edit that a score follows.

#include <algorithm>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/FrameTitle.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/IDocumentPlayback.h"
#include "app/shell/IDocumentView.h"
#include "app/shell/MidiDialogValues.h"
#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentList.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiNoteGroup.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiQuantizer.h"
#include "midi/CMidiStyles.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/IMidiPlayControl.h"
#include "midi/MidiResync.h"
#include "model/CScore.h"

namespace corv {

namespace {
// Answers and runs the playback, recording and MIDI-view commands of a document.
// GetPlaybackCommandState tells the menu what is enabled and ticked, and OnPlaybackCommand passes
// the same ids to their handlers. Recording takes two steps: an arming handler opens piano-roll
// views and fills m_recordView, m_recordTracks and the mode flags, then OnPlayPause starts
// recording from that state. StopRecording puts the recorded notes on the grid, carries them into
// a score if there is one, and disarms. The model and the playback object can both be null, so
// handlers check for them before use.
constexpr int kStrNewTrack = 44187;  // "new track"
constexpr int kViewPianoRoll = 0;
constexpr int kViewEventList = 1;
constexpr int kViewOverview = 2;
constexpr int kViewKaraoke = 3;
constexpr int kRecordMidi = 0;
constexpr int kRecordDrumKit = 1;
constexpr int kRecordStep = 2;

// A score's playback style preference turns over; the playback styles and the views follow.
void TogglePlaybackStyle(CCorvanelle4Doc& document, std::int32_t pref) {
    if (!document.GetMidi() || !document.IsScoreDocument())
        return;
    // The preference is written first because ApplyPlaybackStyles reads it back to decide which
    // style to add or remove.
    document.SetPrefBool(pref, !document.GetPrefBool(pref));
    document.ApplyPlaybackStyles();
    document.UpdateAllViews(nullptr);
}
}  // namespace

IDocumentPlayback* CCorvanelle4Doc::Playback() const {
    return m_host.DocumentPlayback();
}

bool CCorvanelle4Doc::IsPlaybackReady() {
    IDocumentPlayback* playback = Playback();
    return playback != nullptr && playback->IsPlaybackReady();
}

bool CCorvanelle4Doc::CanRecord() {
    IDocumentPlayback* playback = Playback();
    return playback != nullptr && playback->IsPlaybackReady() && playback->CanRecord();
}

bool CCorvanelle4Doc::GetPlaybackCommandState(int command, bool& enabled, bool& checked) {
    IDocumentPlayback* playback = Playback();
    const bool model = m_midi != nullptr;
    // A playing jukebox blocks the transport. The transport handlers repeat this test themselves,
    // so a call that does not come through the menu is held back too.
    const bool transport = model && playback != nullptr && !playback->IsJukeboxPlaying();
    // Every model of this program belongs to its document: a score's twin, or the model of a MIDI document.
    const bool ownModel = model;
    const bool armed = m_recordView != nullptr;
    checked = false;
    switch (command) {
        case kCmdPlaybackPlayPause:
        case kCmdPlaybackSpace:
        case kCmdPlaybackStop:
        case kCmdPlaybackRewind:
        case kCmdPlaybackSetPlayRange:
            enabled = transport;
            return true;
        case kCmdPlaybackConsole:
            enabled = transport;
            // The test of enabled also protects the dereference: it is true only when both m_midi
            // and playback are set.
            checked = enabled && playback->IsConsoleShowing(*m_midi);
            return true;
        case kCmdPlaybackRandomizer:
        case kCmdPlaybackSwing:
            enabled = IsScoreDocument() && ownModel;
            // The tick shows the stored preference, so it can be set even while the command is
            // disabled.
            checked = GetPrefBool(command == kCmdPlaybackSwing ? kPrefSwing : kPrefRandomizer);
            return true;
        case kCmdOpenMidiOverview:
        case kCmdOpenKaraokeView:
        case kCmdOpenPianoRollView:
        case kCmdOpenEventListView:
        case kCmdNewMidiView:
            enabled = true;
            return true;
        case kCmdRecord:
            // Only the mini console's record button records, calling the handler itself.
            enabled = false;
            return true;
        case kCmdRecordNewTrack:
            enabled = ownModel && CanRecord();
            // StopRecording leaves m_newTrackRecording set, so the flag counts only together with
            // an armed view.
            checked = armed && m_newTrackRecording;
            return true;
        case kCmdStepTimeRecording:
            // Step recording is not offered in drum-kit mode, because OnPlayPause picks the drum
            // kit first and would ignore the step flag.
            enabled = ownModel && CanRecord() && !m_drumKitRecording;
            checked = armed && m_stepRecording;
            return true;
        case kCmdRecordDrumKit:
            enabled = model && !IsScoreDocument() && IsPlaybackReady();
            checked = armed && m_drumKitRecording;
            return true;
        case kCmdMetronomeSettings:
            // The settings reach the next recording: not while one runs.
            enabled = model && playback != nullptr && !playback->IsRecording(*m_midi);
            return true;
        default:
            // False means the command is not one of these. The caller's enabled is then untouched,
            // but checked has already been cleared.
            return false;
    }
}

bool CCorvanelle4Doc::OnPlaybackCommand(int command) {
    switch (command) {
        case kCmdPlaybackPlayPause:
        case kCmdPlaybackSpace:
            OnPlayPause();
            return true;
        case kCmdPlaybackStop:
            OnStop();
            return true;
        case kCmdPlaybackRewind:
            OnRewind();
            return true;
        case kCmdPlaybackSetPlayRange:
            OnSetPlayRange();
            return true;
        case kCmdPlaybackConsole:
            OnPlaybackConsole();
            return true;
        case kCmdPlaybackRandomizer:
            OnRandomizer();
            return true;
        case kCmdPlaybackSwing:
            OnSwing();
            return true;
        case kCmdOpenMidiOverview:
            OnOpenOverview();
            return true;
        case kCmdOpenKaraokeView:
            OnOpenKaraokeView();
            return true;
        case kCmdOpenPianoRollView:
            OnOpenPianoRollView();
            return true;
        case kCmdOpenEventListView:
            OnOpenEventListView();
            return true;
        case kCmdNewMidiView:
            OnNewMidiView();
            return true;
        case kCmdRecord:
            OnRecord();
            return true;
        case kCmdRecordNewTrack:
            OnRecordNewTrack();
            return true;
        case kCmdStepTimeRecording:
            OnStepRecord();
            return true;
        case kCmdRecordDrumKit:
            OnRecordDrumKit();
            return true;
        case kCmdMetronomeSettings:
            if (IDocumentPlayback* playback = Playback(); playback && m_midi && !playback->IsRecording(*m_midi))
                playback->RunMetronomeDialog();
            // The result says that the command was recognised, not that it had an effect: it is
            // true even when the dialog was not opened.
            return true;
        default:
            return false;
    }
}

void CCorvanelle4Doc::StartPlayback() {
    IDocumentPlayback* playback = Playback();
    if (m_midi && playback && !playback->IsJukeboxPlaying())
        m_midi->StartPlayback();
}

IMidiPlayWindow* CCorvanelle4Doc::GetPlayWindow() {
    IDocumentPlayback* playback = Playback();
    return playback ? playback->PlayWindow() : nullptr;
}

void CCorvanelle4Doc::PausePlayback() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback || playback->IsJukeboxPlaying())
        return;
    // A recording cannot be paused: it ends here and its notes are processed as they are for Stop.
    if (playback->IsRecording(*m_midi))
        StopRecording();
    else
        m_midi->StopIfOwnPlayback();  // the controller keeps its place
}

// One button with four outcomes, tried in this order: end a recording, pause playback, start the
// armed recording, start playback. An armed view therefore turns the next press into a recording,
// unless the model is already playing, in which case the press only pauses it.
void CCorvanelle4Doc::OnPlayPause() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback || playback->IsJukeboxPlaying())
        return;
    if (playback->IsRecording(*m_midi)) {
        StopRecording();
        return;
    }
    if (playback->IsPlaying(*m_midi)) {
        PausePlayback();
        return;
    }
    if (m_recordView) {
        // Recording runs on the clock: the shuttle goes off, and a position it left waiting becomes the start.
        if (playback->IsShuttleOn())
            playback->SendToMainWindow(kCmdToggleShuttle);
        if (IMidiPlayControl* control = m_midi->GetPlayControl(); control && control->IsWaitingForSync()) {
            m_midi->SetPlayStartTick(control->ScorePosition());
            control->SetWaitForSync(false);
            UpdateAllViews(nullptr, kHintPlayPosition);
        }
        playback->BringToTop(m_recordView);
        TRecordRequest request;
        request.recordChannel = m_recordChannel;
        if (m_drumKitRecording) {
            // A drum kit records into one track only. If two views were armed and the mode was
            // then switched to drum kit, the second track is left out of the request.
            request.kind = kRecordDrumKit;
            if (!m_recordTracks.empty())
                request.tracks.push_back(m_recordTracks.front());
        } else {
            if (m_secondRecordView)
                playback->BringToTop(m_secondRecordView);
            request.kind = m_stepRecording ? kRecordStep : kRecordMidi;
            request.tracks = m_recordTracks;
        }
        // With no track nothing starts, but the method still returns, so a press while armed never
        // falls through to ordinary playback.
        if (!request.tracks.empty())
            playback->StartRecording(*this, request);
        return;
    }
    // From a MIDI view, a paused model goes on from the position marker set there.
    const std::int32_t marker = m_midi->GetPlayStartTick();
    // OnRewind sets the marker to -1, and neither that nor 0 causes a move. A marker of 960 moves
    // the position there before playback starts, provided that a MIDI view is active and the model
    // can start.
    if (marker > 0 && playback->IsMidiViewActive() && m_midi->CanStartPlayback())
        playback->MoveToPosition(*m_midi, marker);
    StartPlayback();
}

void CCorvanelle4Doc::OnStop() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback || playback->IsJukeboxPlaying())
        return;
    if (playback->IsRecording(*m_midi))
        StopRecording();
    else
        m_midi->StopAndRewind();
}

void CCorvanelle4Doc::OnRewind() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback || playback->IsJukeboxPlaying())
        return;
    // Stopping comes first, as it may end a recording and process its notes. The start marker is
    // cleared after that, and the views are told last so that they draw the cleared position.
    OnStop();
    m_midi->SetPlayStartTick(-1);
    NotifyMidiViews(kHintPlayPosition);
}

void CCorvanelle4Doc::SetViewTitleSuffix(IDocumentView& view, std::string_view text) {
    m_host.SetViewTitleSuffix(view, FrameTitleSuffix(text));
}

void CCorvanelle4Doc::NotifyMidiViews(int hint) {
    UpdateAllViews(nullptr, hint);
}

void CCorvanelle4Doc::StopRecording() {
    IDocumentPlayback* playback = Playback();
    // The flag stops re-entry: should stopping the model or updating the views lead back here, the
    // inner call returns at once and the notes are not processed twice.
    if (!m_midi || !playback || m_stoppingRecording)
        return;
    m_stoppingRecording = true;
    m_midi->StopAndRewind();
    // Without an armed view the model is only stopped and rewound, and no notes are quantised.
    if (m_recordView) {
        // The grid is a quarter, or the snap of a per-track record view.
        std::int32_t grid = m_midi->GetDivision();
        if (const std::int32_t snap = playback->ViewSnapGrid(m_recordView); snap > 0)
            grid = snap;
        grid = std::max<std::int32_t>(1, grid);
        const bool scoreDocument = IsScoreDocument();
        CMidiQuantizer quantizer;
        // The step is a third of the grid. With a division of 480 and no snap, the grid is 480 and
        // the step 160; with a snap of 120 they are 120 and 40. A grid of 2 would give 0 by
        // integer division, so the step is raised to 1.
        quantizer.step = std::max<std::int32_t>(1, grid / 3);
        quantizer.mode = scoreDocument ? CMidiQuantizer::kJustify : CMidiQuantizer::kLengthen;
        // A score's twin changes directly: the rebuild of its score measures is what the edit records, and
        // undo gives the twin back from the restored score.
        quantizer.recorder = scoreDocument ? nullptr : m_recorder.get();
        std::vector<CMidiMeasure*> measures;
        // Null entries are dropped and a measure listed more than once is kept once, in order of
        // first appearance, so that none is quantised twice.
        for (CMidiMeasure* measure : playback->RecordedMeasures(*m_midi))
            if (measure && std::find(measures.begin(), measures.end(), measure) == measures.end())
                measures.push_back(measure);
        // In a score the recording itself changed only the twin: this edit, which brings it into the score, is
        // what undo takes back.
        m_recorder->Begin(0);
        for (CMidiMeasure* measure : measures) {
            // Quantising comes before the score is touched, so the notated durations set below are
            // taken from the values on the grid and not from the raw performance.
            quantizer.QuantizeNoteOnDuration(*measure, grid, grid);
            if (scoreDocument && measure->GetTrack() && measure->GetTrack()->GetStaff()) {
                // A recorded note has no score head yet: it is written as it now plays.
                for (CMidiTrackEvent* event : measure->GetEvents())
                    if (auto* note = dynamic_cast<CMidiNote*>(event);
                        note && !note->HasGroups() && !note->IsScoreLinked())
                        note->SetNotatedDuration(note->GetDuration());
                ResyncMeasures({measure}, m_recorder.get());
            }
        }
        // A measure the score refused keeps its recorded notes; what the others did stays as one edit.
        m_recorder->End();
        if (scoreDocument && m_score) {
            for (int pass = 0; pass < 2; ++pass)
                m_score->Repaginate();
        }
        UpdateAllViews(nullptr);
    }
    // The views and tracks are released only now, because the snap grid above is read from
    // m_recordView. m_stepRecording and m_newTrackRecording keep their values; ClearRecordingState
    // resets those as well.
    m_recordView = nullptr;
    m_secondRecordView = nullptr;
    m_recordTracks.clear();
    m_recordChannel = 0;
    m_drumKitRecording = false;
    m_stoppingRecording = false;
}

// Drops all recording state, the step and new-track flags included. It neither stops the model nor
// processes recorded notes; that is the work of StopRecording.
void CCorvanelle4Doc::ClearRecordingState() {
    m_recordView = nullptr;
    m_secondRecordView = nullptr;
    m_recordTracks.clear();
    m_recordChannel = 0;
    m_drumKitRecording = false;
    m_stepRecording = false;
    m_newTrackRecording = false;
}

// Replaces whatever was armed with the tracks of the choice. The old state is cleared first, so a
// missing track or a window that does not open leaves the document disarmed. A track joins
// m_recordTracks only once its view is open, which keeps the list in step with the views.
void CCorvanelle4Doc::ArmRecordViews(const TNewTrackChoice& choice) {
    IDocumentPlayback* playback = Playback();
    m_recordChannel = choice.recordChannel;
    m_recordTracks.clear();
    m_recordView = nullptr;
    m_secondRecordView = nullptr;
    if (!playback || !choice.first)
        return;
    m_recordView = OpenMidiView(kViewPianoRoll, choice.first->GetPart(), choice.first);
    if (m_recordView)
        m_recordTracks.push_back(choice.first);
    // The second track depends on the first view: if that did not open, the second is not tried,
    // and a lone second view cannot arise.
    if (choice.second && m_recordView) {
        m_secondRecordView = OpenMidiView(kViewPianoRoll, choice.second->GetPart(), choice.second);
        if (m_secondRecordView) {
            m_recordTracks.push_back(choice.second);
            playback->ShareClientArea(m_recordView, m_secondRecordView);
        }
    }
}

void CCorvanelle4Doc::OnRecord() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback)
        return;
    if (m_recordView) {
        // Pressed again while armed: disarmed, nothing recorded.
        m_recordView = nullptr;
        m_secondRecordView = nullptr;
        m_recordTracks.clear();
        m_newTrackRecording = false;
    } else if (CanRecord() && playback->IsIdle()) {
        TNewTrackChoice choice;
        // A cancelled dialog changes nothing, so the document stays disarmed.
        if (playback->RunNewTrackDialog(*this, true, choice)) {
            ArmRecordViews(choice);
            m_newTrackRecording = false;
            m_drumKitRecording = false;
        }
    }
    // Sent whether the views were armed, disarmed or left alone, so the controls can match the
    // state again even after a cancelled dialog.
    playback->NotifyPlayState(*this, kHintPlayState);
}

void CCorvanelle4Doc::OnRecordNewTrack() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback)
        return;
    if (m_recordView) {
        // With a view armed, OnRecord takes its disarming branch, which also clears
        // m_newTrackRecording.
        OnRecord();
        return;
    }
    if (CanRecord() && playback->IsIdle()) {
        CMidiPart* part = m_midi->GetNextPart(nullptr);
        // The part's track count serves as the index, which puts the new track after the existing
        // ones. Adding it goes through the recorder, so it can be undone. A model without parts
        // gives no track, and nothing is armed.
        CMidiTrack* track = part ? AddMidiTrackWithUndo(m_recorder.get(), *part, part->GetTrackCount(false),
                                                        std::string(GetString(kStrNewTrack)))
                                 : nullptr;
        UpdateAllViews(nullptr);
        if (track) {
            m_recordChannel = 0;
            m_recordView = OpenMidiView(kViewPianoRoll, part, track);
            m_secondRecordView = nullptr;
            m_recordTracks.clear();
            // If the window does not open, the new track stays in the model but is not armed.
            if (m_recordView)
                m_recordTracks.push_back(track);
            m_drumKitRecording = false;
            m_newTrackRecording = true;
        }
    }
    playback->NotifyPlayState(*this, kHintPlayState);
}

void CCorvanelle4Doc::OnStepRecord() {
    if (!m_midi || !Playback())
        return;
    m_stepRecording = !m_stepRecording;
    // Only switching on goes through OnRecord. Switching off leaves an armed view in place, and
    // the next start then records in ordinary MIDI mode, unless the drum-kit mode is on.
    if (m_stepRecording)
        OnRecord();
}

void CCorvanelle4Doc::OnRecordDrumKit() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback)
        return;
    if (m_recordView) {
        // With a view already armed only the mode changes: view and tracks stay, and no dialog
        // appears.
        m_drumKitRecording = !m_drumKitRecording;
    } else {
        TNewTrackChoice choice;
        if (playback->RunNewTrackDialog(*this, false, choice) && choice.first) {
            m_recordView = OpenMidiView(kViewPianoRoll, choice.first->GetPart(), choice.first);
            m_secondRecordView = nullptr;
            m_recordTracks.clear();
            if (m_recordView)
                m_recordTracks.push_back(choice.first);
            // The mode follows the view, so a window that failed to open does not leave the
            // drum-kit flag set.
            m_drumKitRecording = m_recordView != nullptr;
        }
    }
    playback->NotifyPlayState(*this, kHintPlayState);
}

void CCorvanelle4Doc::OnPlaybackConsole() {
    IDocumentPlayback* playback = Playback();
    if (m_midi && playback && !playback->IsJukeboxPlaying())
        playback->TogglePlaybackConsole(*this);
}

void CCorvanelle4Doc::OnSetPlayRange() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback || playback->IsJukeboxPlaying())
        return;
    TMidiPlayRange range = TMidiPlayRange::FromModel(*m_midi);
    range.minimum = 1;
    // The dialog works on a separate range object, so cancelling it leaves the model as it was.
    // The rewind below happens only when Apply reports success.
    if (!playback->RunPlayRangeDialog(range) || !range.Apply(*m_midi))
        return;
    OnRewind();
}

void CCorvanelle4Doc::OnRandomizer() {
    TogglePlaybackStyle(*this, kPrefRandomizer);
}

void CCorvanelle4Doc::OnSwing() {
    TogglePlaybackStyle(*this, kPrefSwing);
}

// Brings the model's styles into line with the preferences. A style is added only when missing and
// removed only when present, so repeated calls do not pile up duplicates.
void CCorvanelle4Doc::ApplyPlaybackStyles() {
    if (!m_midi)
        return;
    CMidiStylesGroup& styles = m_midi->GetStyles();
    const bool swing = GetPrefBool(kPrefSwing);
    if (swing && !styles.FindStyle(CMidiNoteGroup::kSwingKind))
        m_midi->AddStyle(new CStyleSwing());
    else if (!swing && styles.FindStyle(CMidiNoteGroup::kSwingKind))
        m_midi->RemoveStyle(CMidiNoteGroup::kSwingKind);
    // Negative preferences are raised to 0 before the cast, since -1 would turn into 4294967295 as
    // an unsigned maximum.
    const auto startTime = static_cast<std::uint32_t>(std::max(0, GetPrefInt(kPrefRandomStartTime)));
    const auto velocity = static_cast<std::uint32_t>(std::max(0, GetPrefInt(kPrefRandomVelocity)));
    CMidiStyle* random = styles.FindStyle(CMidiNoteGroup::kRandomKind);
    if (GetPrefBool(kPrefRandomizer)) {
        // A randomizer already in place is kept and given the new maxima, and the styles are then
        // applied again so that the change reaches the notes. A new one is created only if no
        // style of that kind exists.
        if (auto* randomizer = dynamic_cast<CMidiRandomStyle*>(random)) {
            randomizer->SetMaxima(startTime, velocity);
            m_midi->ApplyStyles();
        } else if (random == nullptr) {
            m_midi->AddStyle(new CMidiRandomStyle(startTime, velocity, nullptr));
        }
    } else if (random) {
        m_midi->RemoveStyle(CMidiNoteGroup::kRandomKind);
    }
}

void CCorvanelle4Doc::ReassignInstruments() {
    if (CInstrumentList* list = GetInstrumentList())
        list->MarkAllChanged();
    if (m_midi) {
        IDocumentPlayback* playback = Playback();
        // Without a playback object the channels are set as not fixed, the same as for an output
        // that is not the software player.
        m_midi->SetFixedChannels(playback != nullptr && playback->IsSoftwarePlayerOutput());
    }
}

// The common way to open a MIDI view. A null result means that no view was opened, and the arming
// methods take it as not armed.
IDocumentView* CCorvanelle4Doc::OpenMidiView(int kind, CMidiPart* part, CMidiTrack* track) {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback)
        return nullptr;
    return playback->OpenMidiView(*this, kind, part, track);
}

void CCorvanelle4Doc::OnOpenOverview() {
    IDocumentPlayback* playback = Playback();
    if (!m_midi || !playback || m_midi->GetPartCount() == 0)
        return;
    // A single part leaves nothing to choose, so its overview opens directly. With two or more the
    // dialog asks first, and with none the method has already returned.
    if (m_midi->GetPartCount() < 2) {
        OpenMidiView(kViewOverview, m_midi->GetPart(0), nullptr);
        return;
    }
    int kind = kViewOverview;
    CMidiTrack* track = nullptr;
    if (playback->RunNewViewDialog(*this, kind, track))
        OpenMidiView(kind, nullptr, track);
}

void CCorvanelle4Doc::OnOpenKaraokeView() {
    // Opened for the model as a whole, with neither part nor track, and without a dialog.
    OpenMidiView(kViewKaraoke, nullptr, nullptr);
}

// Shared by the piano-roll, event-list and new-view commands, which differ only in the kind they
// pass in. The view is opened with kind and track as they stand after the dialog, and cancelling
// opens nothing.
void CCorvanelle4Doc::OpenViewChosenInDialog(int kind) {
    IDocumentPlayback* playback = Playback();
    CMidiTrack* track = nullptr;
    if (m_midi && playback && playback->RunNewViewDialog(*this, kind, track))
        OpenMidiView(kind, nullptr, track);
}

void CCorvanelle4Doc::OnOpenPianoRollView() {
    OpenViewChosenInDialog(kViewPianoRoll);
}

void CCorvanelle4Doc::OnOpenEventListView() {
    OpenViewChosenInDialog(kViewEventList);
}

void CCorvanelle4Doc::OnNewMidiView() {
    OpenViewChosenInDialog(kViewOverview);
}

}  // namespace corv
