#pragma once
// What a score or MIDI document needs of the application and of subsystems that arrive later: the request flags,
// the program's settings, the recent-file list, messages, the New Document dialog, the recognition run, the MIDI
// conversion, the recovery of autosaved copies, the readers and writers of MIDI and NIFF, and the MusicXML
// reader. The application implements both interfaces; tests give doubles.

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/CCheckedMessageBox.h"
#include "doctables/CInstrumentTemplateTable.h"

namespace corv {

class CCorvanelle4Doc;
class CProgressTask;
class CRecogList;
class CScore;
class IProgressDisplay;
class IPropertiesOwner;
class IUiThreadServices;
struct NewScoreSettings;

class IDocumentPlayback;
class IDocumentView;
class MidiToScoreConverter;
struct TMidiToScoreOptions;

class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;
    virtual std::uint32_t& RequestFlags() = 0;
    virtual IPropertiesOwner& AppProperties() = 0;
    virtual void AddToRecentFiles(const std::string& path) = 0;
    // An OK box; the document's own errors and warnings.
    virtual void ShowMessage(const std::string& text, const std::string& caption, EMessageIcon icon) = 0;
    virtual ICheckedMessageBoxView& CheckedMessageBoxView() = 0;
    // Shows progress windows; null runs long work inline.
    virtual IProgressDisplay* ProgressDisplay() = 0;
    // The New Document dialog; false when cancelled.
    virtual bool RunNewDocumentDialog(NewScoreSettings& settings) = 0;
    // The Tempo dialog, filled with the values given (beat unit as a note-value code); false when cancelled,
    // else the values are the user's.
    virtual bool RunTempoDialog(int& beatUnit, bool& dotted, int& beatsPerMinute) = 0;
    // The save-file dialog of the document's kind over the proposed name (without extension); the chosen path,
    // and in `filterIndex` the 1-based index of the chosen file type, or nothing when cancelled.
    virtual std::optional<std::string> RunSaveFileDialog(const std::string& proposed, bool scoreDocument,
                                                         int& filterIndex) = 0;
    // Builds a new score from the dialog's settings.
    virtual bool BuildScore(CScore& score, const NewScoreSettings& settings) = 0;
    // The recognition run of a new document: the program runs the document's own (CCorvanelle4Doc::
    // RunRecognition); doubles may answer without one.
    virtual bool RunRecognition(CCorvanelle4Doc& document) = 0;
    // The Begin Recognition dialog filling `pages`; false when it did not end with OK.
    virtual bool RunBeginRecognitionDialog(CRecogList& /*pages*/) { return false; }
    // The recognition's worker threads: one per processor.
    virtual int RecognitionWorkerCount() {
        const unsigned processors = std::thread::hardware_concurrency();
        return processors > 0 ? static_cast<int>(processors) : 1;
    }
    // Where the recognition's workers ask their questions; null: nothing can be asked (each page is taken as
    // it is and a failed page stops the run).
    virtual IUiThreadServices* RecognitionUiServices() { return nullptr; }
    // Posts a command to the main window, run once the current one has returned.
    virtual void PostCommand(int /*commandId*/) {}
    // The recognition's two-button warning with the caller's texts, on the UI thread: 1 for the first button, 2
    // for the second or the close box; 0 when no window can ask (the question then goes to an OK / Cancel box).
    virtual int RunRecognitionWarning(const std::string& /*text*/, const std::string& /*first*/,
                                      const std::string& /*second*/) {
        return 0;
    }
    virtual bool ConvertMidiToScore(CCorvanelle4Doc& document) = 0;
    // The "MIDI To DIZ" options of a conversion, edited in place; false when the dialog did not end with OK.
    virtual bool RunMidiToScoreDialog(CCorvanelle4Doc& /*document*/, TMidiToScoreOptions& /*options*/) { return false; }
    // File > New of a score built by the converter (request kMidiToScore) while it is the current one; false when
    // no document was made.
    virtual bool NewScoreFromConverter(MidiToScoreConverter& /*converter*/) { return false; }
    // The recovery file being retrieved: a new document opens it in place of an empty score while the request
    // flag kReopenAutosave is set. Empty when none is.
    virtual std::string RecoveryPath() { return {}; }
    // The score of a new document made from a part of an open one while the request flag kCopyOfPart is set:
    // the host gives the document its score. False when there is nothing to copy or the copy failed.
    virtual bool CopyPendingPart(CCorvanelle4Doc& /*document*/) { return false; }
    // The folder that takes the documents' recovery copies (ends with '/'); empty: no copies are kept.
    virtual std::string AutosaveFolder() { return {}; }
    // A score document became active (the main window arranges its tool boxes).
    virtual void ScoreDocumentActive() = 0;
    // The playback window, its dialogs and the MIDI windows the playback commands reach; null: none.
    virtual IDocumentPlayback* DocumentPlayback() { return nullptr; }
    // The child frame showing the view takes the suffix after the document's title, and every caption of the
    // document is composed again; nothing when no frame shows the view.
    virtual void SetViewTitleSuffix(IDocumentView& /*view*/, const std::string& /*suffix*/) {}
    // The instrument templates a new score starts with: the user's file, else the program's; empty without either.
    virtual CInstrumentTemplateTable ProgramInstrumentTemplates() { return {}; }
};

// The readers and writers of the exchange formats. Each reports its own failure through the answer; none shows
// a message.
class IDocumentInterchange {
public:
    virtual ~IDocumentInterchange() = default;
    // Reads a Standard MIDI File into the document's MIDI model; on failure `error` says why and `offset` where.
    virtual bool ReadMidi(CCorvanelle4Doc& document, const std::string& path, std::string& error,
                          std::uint32_t& offset) = 0;
    virtual bool WriteMidi(CCorvanelle4Doc& document, const std::string& path, int smfFormat,
                           bool stripArticulations) = 0;
    // Reads a MusicXML file into a new part of the score; on failure `error` says why.
    virtual bool ImportMusicXml(CScore& score, const std::string& path, CProgressTask& task, std::string& error) = 0;
    // Reads a NIFF file into a new part of the score; on failure NiffImportError says why.
    virtual bool ImportNiff(CScore& score, const std::string& path) = 0;
    virtual std::string NiffImportError() const { return {}; }
    // 0 written, 1 not built, 2 file error.
    virtual int ExportNiff(CScore& score, const std::string& path) = 0;
    // Why the last NIFF export failed, naming the part; empty when nothing is known.
    virtual std::string NiffExportError() const { return {}; }
};

}  // namespace corv
