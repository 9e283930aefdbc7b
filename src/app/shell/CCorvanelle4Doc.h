#pragma once
// The document of score and MIDI documents: it owns the score (none for a MIDI document) and the MIDI model (the
// score's twin, or the model of a MIDI document), the instrument list, the undo history and the edit recorder,
// keeps the object-id counter, the palette state and its own property store, builds itself for the pending request
// when new, and opens and saves files by type (CCorvanelle4DocRecognition.cpp defines its recognition run). Views
// and frames only refer to it; the application's document list owns it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/FileTypes.h"
#include "base/COperationHistory.h"
#include "base/CPaletteState.h"
#include "base/IDizDocument.h"
#include "base/IEditDocument.h"
#include "model/CRasterPageImageReader.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

class CAutosaveFile;
class CInstrumentList;
class IAutosaveDocument;
class IAutosaveSettings;
class CMidi;
class CMidiPart;
class CMidiTrack;
class CMultithreadProgressDlg;
class CMidiDocumentLink;
class COperationRecorder;
class CProgressTask;
class CRecogList;
class CScore;
class IDocumentHost;
class IDocumentPlayback;
class IDocumentInterchange;
class IDocumentView;
class IMidiPlayWindow;
class IUiThreadServices;
struct NewScoreSettings;
struct TNewTrackChoice;
struct TRecogTotals;

class CCorvanelle4Doc : public IDizDocument, public IEditDocument, public IPropertiesOwner {
public:
    // Settings and preferences of the application that open and save read and write.
    static constexpr std::int32_t kSettingLastDizFile = 0x109;
    static constexpr std::int32_t kSettingLastDizFolder = 0x10A;
    static constexpr std::int32_t kSettingLastMidiFolder = 0x10B;
    static constexpr std::int32_t kSettingRecognitions = 0x90;
    static constexpr std::int32_t kSettingMidiConversions = 0x91;
    static constexpr std::int32_t kPrefKeepArticulations = 0x5A2;
    static constexpr std::int32_t kPrefAskArticulations = 0x5A3;

    // `host` and `interchange` must outlive the document.
    CCorvanelle4Doc(IDocumentHost& host, IDocumentInterchange& interchange);
    ~CCorvanelle4Doc() override;

    // Builds the document for the pending request flags; false leaves nothing worth keeping (the caller
    // destroys the document).
    bool OnNewDocument();
    // Reads the file by its extension into this new document.
    bool OnOpenDocument(const std::string& path);
    // The save of a modified document being closed: in its own kind.
    bool OnSaveDocument(const std::string& path);
    // Writes the document as the given type (ESaveType); true when the file was written.
    bool SaveAsType(const std::string& path, int type, bool keepArticulations);
    // File > Save without a dialog: false when the document needs a name first (File > Save As).
    bool SaveToOwnPath();
    // File > Save: under the document's own name, or through Save As while it has none or is a recognition's
    // result. True when written.
    bool OnFileSave();
    // File > Save As: the save-file dialog, then the chosen type under the chosen name (its extension added
    // when missing). True when written; the recognition-result flag is then cleared.
    bool OnFileSaveAs();
    // The name Save As proposes, without extension.
    std::string SuggestSaveName(const std::string& extension) const;
    bool SaveMidiForCdWriter(const std::string& path);
    // Writes the document as a MIDI file for playback elsewhere (articulations kept), leaving its name, modified
    // flag, recent files and folders as they were; false when it could not be written.
    bool WriteMidiCopy(const std::string& path, int smfFormat);
    bool ExportMusicXml(const std::string& path);
    // Writes a copy to `path` without touching the name, the modified flag or the settings (autosave).
    bool SaveCopyTo(const std::string& path);
    // The recovery copy (CCorvanelle4DocAutosave.cpp): a tick of the one-minute timer of the document's window,
    // and the edit, undo and redo the history reports. The copy is deleted when the document closes.
    void OnAutosaveTimer();
    void OnEditAction() override;
    const CAutosaveFile* GetAutosaveFile() const { return m_autosave.get(); }

    bool IsScoreDocument() const { return m_score != nullptr; }
    bool IsMidiDocument() const { return m_hasMidiModel; }
    bool IsBusy() const { return m_busy; }
    bool IsReady() const { return m_ready; }
    bool IsRecognitionResult() const { return m_recognitionResult; }
    void SetRecognitionResult(bool value) { m_recognitionResult = value; }
    // Set once a window of the document has run the after-recognition step (CAfterRecognitionStep) for it.
    bool IsAfterRecognitionDone() const { return m_afterRecognitionDone; }
    void SetAfterRecognitionDone() { m_afterRecognitionDone = true; }
    // Built from a recovery file left by a run that ended abnormally.
    bool IsRetrieved() const { return m_retrieved; }
    // The recognition run of a new document (CCorvanelle4DocRecognition.cpp): asks for the pages, recognises
    // them into a new score of this document on one worker per processor under the multi-thread progress
    // window, and names the document after the list's first item with ".diz" appended, in the first page's
    // folder, without adding it to the recent files. False, with no score, when the dialog was cancelled (the
    // recognition's request flags are then cleared), the list has no page, or the run failed or was cancelled;
    // when a page's preparation asked for a rescan, the Scan command is posted.
    bool RunRecognition();
    // The Begin Recognition dialog's page list, with its largest page measured; null when it did not end with OK.
    std::unique_ptr<CRecogList> AskRecognitionPages();
    // The run's coordinator (`document` is the document): 1 when the score was built, else 0.
    static std::int32_t RecognitionWorker(CMultithreadProgressDlg& runner, void* document);
    // The coordinator's work: the pages recognised into a new score held for the document; non-zero on success.
    std::int32_t RecognizeIntoNewScore(CMultithreadProgressDlg& runner);
    // What the last successful run found: systems and pages, the largest and the smallest system; null before.
    const TRecogTotals* GetRecognitionTotals() const { return m_recognitionTotals.get(); }

    const std::string& GetPathName() const { return m_pathName; }
    // The title views show: the file name of the path, or "Untitled".
    std::string GetTitle() const;
    void SetPathName(std::string path) { m_pathName = std::move(path); }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }

    CScore* GetScore() const { return m_score.get(); }
    CScore* GetScore() override { return m_score.get(); }
    // Gives the document a score (recognition and MIDI conversion build one); it becomes the score's document.
    // A MIDI twin built for the old score lets it go first.
    void SetScore(std::unique_ptr<CScore> score);
    // The MIDI twin of the score, made when a score document is opened, created, recognised or converted and
    // kept in step with the score from then on; null before that and for a MIDI document.
    CMidi* GetMidi() const { return m_midi.get(); }
    CMidi* GetMidi() override { return m_midi.get(); }
    // The model a Standard MIDI File is read into: a new empty MIDI model of this document, which has no score.
    CMidi& CreateMidiModel();
    void SetMidiModel(bool present, int smfFormat);
    int GetSmfFormat() const { return m_smfFormat; }

    std::int32_t* GetIdCounter() override { return &m_idCounter; }
    IPropertiesOwner* GetDocumentProperties() override { return this; }
    CPaletteState* GetPaletteState() override { return &m_paletteState; }
    CInstrumentList* GetInstrumentList() override { return m_instruments.get(); }
    // The scans of the score's page images, when a document is opened and after a recognition, are read with
    // the raster library.
    IPageImageReader* GetPageImageReader() override { return &m_pageImageReader; }

    // The undo history and the recorder every undoable edit of this document goes through.
    COperationHistory& GetHistory() { return m_history; }
    COperationRecorder* GetOperationRecorder() const { return m_recorder.get(); }
    // Edit > Undo and Edit > Redo: false when there was nothing to take back or do again, or the edit could
    // not be applied in full.
    bool Undo();
    bool Redo();
    // The name of the edit the next Undo (or Redo) handles, empty when there is none.
    std::string GetUndoName() const;
    std::string GetRedoName() const;

    // The windows that show this document (CCorvanelle4DocViews.cpp). A view adds itself when it is made and
    // removes itself before it goes; UpdateAllViews tells every view but `sender` (null: all of them).
    void AddView(IDocumentView* view);
    void RemoveView(IDocumentView* view);
    void UpdateAllViews(IDocumentView* sender, int hint = 0, const void* object = nullptr);
    const std::vector<IDocumentView*>& GetViews() const { return m_views; }
    // Long work on a worker thread sets the flag; views then show that the document is busy.
    void SetBusy(bool busy) { m_busy = busy; }
    // Edit > Default Tempo after the dialog's OK: one undoable edit; false without a score or when unchanged.
    bool SetDefaultTempo(int beatUnit, bool dotted, int beatsPerMinute);
    // Edit > Default Tempo: the Tempo dialog over the score's default tempo; OK sets it as one edit.
    void OnDefaultTempo();

    // The playback, recording and MIDI-view commands (CCorvanelle4DocPlayback.cpp). Each does nothing without a
    // MIDI model; the transport also waits while the jukebox plays a list.
    static constexpr std::int32_t kPrefSwing = 0x2082;
    static constexpr std::int32_t kPrefRandomizer = 0x2083;
    static constexpr std::int32_t kPrefRandomStartTime = 0x2084;
    static constexpr std::int32_t kPrefRandomVelocity = 0x2086;
    static constexpr int kHintPlayPosition = 12;
    static constexpr int kHintPlayState = 13;
    // Whether the command is enabled, and in `checked` whether it shows checked; false for a command that is
    // not one of these.
    bool GetPlaybackCommandState(int command, bool& enabled, bool& checked);
    // Runs the command; false for a command that is not one of these.
    bool OnPlaybackCommand(int command);
    void OnPlayPause();
    void OnStop();
    void OnRewind();
    void OnSetPlayRange();
    void OnPlaybackConsole();
    void OnRandomizer();
    void OnSwing();
    void OnOpenOverview();
    void OnOpenKaraokeView();
    void OnOpenPianoRollView();
    void OnOpenEventListView();
    void OnNewMidiView();
    // The new-view dialog, offered with the view kind; the view it chooses opens.
    void OpenViewChosenInDialog(int kind);
    void OnRecord();
    void OnRecordNewTrack();
    void OnStepRecord();
    void OnRecordDrumKit();
    void StartPlayback();
    void PausePlayback();
    // The program's playback window the model plays through, made on first use; null when it is not ready.
    IMidiPlayWindow* GetPlayWindow();
    // Ends a recording: the model stops, the measures the recording wrote into are quantised in one edit (and
    // a score follows them), and the recording state is cleared.
    void StopRecording();
    bool IsPlaybackReady();
    bool CanRecord();
    // The model's styles follow the swing and randomizer preferences.
    void ApplyPlaybackStyles();
    // After the output devices changed: every instrument sends its set-up again, and the model keeps fixed
    // channels exactly when the software-instrument player is the output.
    void ReassignInstruments();
    void NotifyMidiViews(int hint);
    // The frame of the view shows the document's title followed by " : text", or the title alone for an empty
    // text.
    void SetViewTitleSuffix(IDocumentView& view, std::string_view text);
    IDocumentView* OpenMidiView(int kind, CMidiPart* part, CMidiTrack* track);
    // The recording state: the armed record views (null: disarmed), the record channel and the flags.
    // The application's property store, as the document's host keeps it.
    IPropertiesOwner& GetAppProperties() const;
    IDocumentView* GetRecordView() const { return m_recordView; }
    IDocumentView* GetSecondRecordView() const { return m_secondRecordView; }
    int GetRecordChannel() const { return m_recordChannel; }
    bool IsDrumKitRecording() const { return m_drumKitRecording; }
    bool IsStepRecording() const { return m_stepRecording; }
    bool IsNewTrackRecording() const { return m_newTrackRecording; }
    // Disarms: every recording state goes (a new or opened document starts so).
    void ClearRecordingState();

    // View > Convert MIDI to DIZ (CCorvanelle4DocMidiToScore.cpp): the options dialog, then the model is quantised
    // in place (outside the undo history) and a new untitled score document is built from it. Offered for a
    // model that is not the twin of the document's own score.
    bool CanConvertMidiToScore() const { return m_midi != nullptr && m_score == nullptr; }
    void OnConvertMidiToScore();
    // The score of a new document asked for by View > Convert MIDI to DIZ: built by the current converter and
    // paginated; false (and no score to keep) when the conversion fails or is cancelled.
    bool BuildScoreFromConverter();

    // IEditDocument
    IMidiPathRoot* GetMidiPathRoot() override;
    void SetModified(bool modified) override { m_modified = modified; }

private:
    // Builds (or rebuilds) the score's MIDI twin on the calling thread, the one that owns the document; false
    // without a score.
    bool BuildMidiTwins();
    // `rememberAsLastFile`: the path becomes the program's last opened score (File > Open Last File).
    bool OpenScoreFile(const std::string& path, EOpenReader reader, bool rememberAsLastFile = true);
    // The recovery file as an untitled, modified, retrieved score; false when it could not be opened.
    bool OpenRecoveryCopy(const std::string& path);
    bool OpenMusicXml(const std::string& path);
    // The progress worker of ExportMusicXml: one MusicXML writer per part of the score; true when every part
    // was written. What a writer says of a part it left out or refused is added to `notices`.
    bool WriteMusicXmlParts(CProgressTask& task, const std::string& path, std::vector<std::string>& notices);
    bool OpenMidi(const std::string& path);
    bool CreateEmptyMidi();
    bool CreateScoreFromSettings(const NewScoreSettings& settings);
    // Writes the score as a DIZ file, safely; false with the reason when it could not.
    bool WriteScore(const std::string& path, std::string& reason) const;
    bool SaveDiz(const std::string& path);
    bool SaveMidi(const std::string& path, int smfFormat, bool keepArticulations);
    bool AskKeepArticulations();
    bool ExportNiff(const std::string& path);
    bool Quiet() const;
    void Warn(const std::string& text, EMessageIcon icon);
    void IncrementSetting(std::int32_t id);
    void StartAutosave();

    IDocumentPlayback* Playback() const;
    // Arms a recording into the chosen tracks (a piano-roll view each; two share the client area).
    void ArmRecordViews(const TNewTrackChoice& choice);

    IDocumentHost& m_host;
    IDocumentInterchange& m_interchange;
    IDocumentView* m_recordView = nullptr;
    IDocumentView* m_secondRecordView = nullptr;
    std::vector<CMidiTrack*> m_recordTracks;
    int m_recordChannel = 0;
    bool m_drumKitRecording = false;
    bool m_stepRecording = false;
    bool m_newTrackRecording = false;
    bool m_stoppingRecording = false;
    // The pages, the score being built and the run's answers while a recognition runs (a local object of
    // RunRecognition); null otherwise.
    struct TRecognitionRun;
    TRecognitionRun* m_recognition = nullptr;
    std::unique_ptr<TRecogTotals> m_recognitionTotals;
    std::string m_pathName;
    bool m_modified = false;
    bool m_busy = false;
    bool m_recognitionResult = false;
    bool m_afterRecognitionDone = false;
    bool m_retrieved = false;
    bool m_ready = true;
    std::vector<IDocumentView*> m_views;
    std::unique_ptr<IAutosaveSettings> m_autosaveSettings;
    std::unique_ptr<IAutosaveDocument> m_autosaveDocument;
    std::unique_ptr<CAutosaveFile> m_autosave;
    CPaletteState m_paletteState;
    CRasterPageImageReader m_pageImageReader;
    std::int32_t m_idCounter = 0;
    // Before both models: the history's edits and the models' staves and events refer to the instruments, which
    // go last.
    std::unique_ptr<CInstrumentList> m_instruments;
    COperationHistory m_history;
    std::unique_ptr<COperationRecorder> m_recorder;
    std::unique_ptr<CScore> m_score;
    bool m_hasMidiModel = false;
    int m_smfFormat = 1;
    // After the score and the counter: the twins go first and leave the score's change channel while it
    // still lives.
    std::unique_ptr<CMidiDocumentLink> m_midiLink;
    std::unique_ptr<CMidi> m_midi;
};

}  // namespace corv
