/*
 * Carries out a document's file commands: it creates a document as the host's request flags ask,
 * opens files by kind, and saves or exports them. A score is read or built in a local CScore and
 * moved into m_score only after success, so a refused file leaves the previous score in place; the
 * MIDI model is then built from it. Most saves go through SaveAsType, which picks the writer.
 * Dialogs, messages and application settings are reached through the host, foreign formats mostly
 * through the interchange object. While a document is being created, opened or saved, m_ready is
 * down.
 */
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/IDocumentView.h"

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/CommandIds.h"
#include "app/shell/FileTypes.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/ShellStrings.h"
#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "base/UndoNames.h"
#include "doctables/CInstrumentList.h"
#include "interchange/musicxml/CMusicXmlWriter.h"
#include "midi/CMidi.h"
#include "midi/IMidiDocument.h"
#include "model/CAutosaveFile.h"
#include "model/CScore.h"
#include "progress/CProgressTask.h"
#include "properties/DocumentPropertyDeclarations.h"
#include "recognition/driver/CScoreBuilder.h"
#include "settings/FolderPaths.h"
#include "settings/NewScoreSettings.h"

#include <cstdio>

namespace corv {

namespace {

// Clears the document's ready flag for one operation and restores it on every way out.
class CNotReady {
public:
    // The old value is kept before the flag is cleared. A guard nested in another one saves false
    // and puts false back, so the flag rises again only when the outermost guard ends.
    explicit CNotReady(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = false; }
    ~CNotReady() { m_flag = m_saved; }
    CNotReady(const CNotReady&) = delete;
    CNotReady& operator=(const CNotReady&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

std::string Str(int id) {
    return std::string(GetString(id));
}

// Fills one placeholder and leaves the text as it is when the marker is missing. The inserted
// value is not searched again, so a path that itself contains "%1" comes through unchanged.
std::string ReplaceFirst(std::string text, std::string_view marker, std::string_view value) {
    const auto at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), value);
    return text;
}

}  // namespace

// What the MIDI model asks of its document: the one id counter, the instrument list and the edit recorder; its
// structure hints (tracks and parts removed or inserted, a track's instruments) go to the document's MIDI views
// and the playback console, with the hint as the object.
class CMidiDocumentLink : public IMidiDocument {
public:
    // Holds only a reference; the document owns the link through m_midiLink and keeps the same one
    // for each later model.
    explicit CMidiDocumentLink(CCorvanelle4Doc& document) : m_document(document) {}
    std::int32_t* GetIdCounter() override { return m_document.GetIdCounter(); }
    CInstrumentList* GetInstrumentList() override { return m_document.GetInstrumentList(); }
    COperationRecorder* GetOperationRecorder() override { return m_document.GetOperationRecorder(); }
    // The document's views are its MIDI views and the playback console's listener.
    void NotifyMidiViews(const CHint& hint) override { m_document.UpdateAllViews(nullptr, hint.code, &hint); }
    bool HasRecordTrackView() const override { return m_document.GetRecordView() != nullptr; }
    IMidiPlayWindow* GetPlayWindow() override { return m_document.GetPlayWindow(); }
    std::uint32_t GetAppSettingDword(std::int32_t id) const override {
        return m_document.GetAppProperties().GetSettingDword(id);
    }
    std::uint32_t GetAppPrefDword(std::int32_t id) const override {
        return m_document.GetAppProperties().GetPrefDword(id);
    }

private:
    CCorvanelle4Doc& m_document;
};

// The instrument list, the recorder and, through the link, the MIDI model all work with the
// address of the same m_idCounter, so they draw on one sequence of ids.
CCorvanelle4Doc::CCorvanelle4Doc(IDocumentHost& host, IDocumentInterchange& interchange)
    : IPropertiesOwner(host.AppProperties().GetSettingsStore()),
      m_host(host),
      m_interchange(interchange),
      m_instruments(std::make_unique<CInstrumentList>(&m_idCounter)),
      m_recorder(std::make_unique<COperationRecorder>(this, &m_history, &m_idCounter)) {
    m_history.SetDocument(this);
    DeclareDocumentPreferences(*this, {});
    DeclareDocumentSettings(*this);
    StartAutosave();
}

CCorvanelle4Doc::~CCorvanelle4Doc() {
    // Reached only when the document is destroyed normally. A crash skips this, which is what
    // leaves a recovery copy to be offered later.
    if (m_autosave)
        m_autosave->Delete();
    // The list is moved out before the loop, so a view that detaches itself from the document
    // while it is told of the closing can't upset the iteration.
    const std::vector<IDocumentView*> views = std::move(m_views);
    for (IDocumentView* view : views)
        view->OnDocumentClosing();
}

IPropertiesOwner& CCorvanelle4Doc::GetAppProperties() const {
    return m_host.AppProperties();
}

std::string CCorvanelle4Doc::GetTitle() const {
    return m_pathName.empty() ? std::string("Untitled") : GetFileNameOfPath(m_pathName);
}

void CCorvanelle4Doc::SetScore(std::unique_ptr<CScore> score) {
    // The model lets go of the old score while that score still exists; the assignment below
    // destroys it.
    if (m_midi)
        m_midi->BuildFromScore(nullptr);
    m_score = std::move(score);
    if (m_score)
        m_score->SetDocument(this);
}

// Only records that the document has MIDI data and its file format; the CMidi object itself comes
// from CreateMidiModel.
void CCorvanelle4Doc::SetMidiModel(bool present, int smfFormat) {
    m_hasMidiModel = present;
    m_smfFormat = smfFormat;
}

CMidi& CCorvanelle4Doc::CreateMidiModel() {
    if (!m_midiLink)
        m_midiLink = std::make_unique<CMidiDocumentLink>(*this);
    // The assignment destroys any earlier model, so pointers taken from GetMidiPathRoot before
    // this call no longer hold.
    m_midi = std::make_unique<CMidi>();
    m_midi->SetDocument(m_midiLink.get());
    return *m_midi;
}

IMidiPathRoot* CCorvanelle4Doc::GetMidiPathRoot() {
    return m_midi.get();
}

// Makes the MIDI model match the score, reusing a model already built from a score. The answer is
// false only without a score, and callers store it in m_hasMidiModel.
bool CCorvanelle4Doc::BuildMidiTwins() {
    if (!m_score)
        return false;
    // A model read from a MIDI file is replaced by one built from the score.
    if (!m_midi || !m_midi->IsBuiltFromScore())
        CreateMidiModel();
    // A score met for the first time links itself and has the model build from it; the same pair builds again.
    if (m_score->GetMidi() == m_midi.get())
        m_midi->BuildFromScore(m_score.get());
    else
        m_score->AttachMidi(m_midi.get(), true);
    return true;
}

bool CCorvanelle4Doc::Undo() {
    return m_history.Undo();
}

bool CCorvanelle4Doc::Redo() {
    return m_history.Redo();
}

std::string CCorvanelle4Doc::GetUndoName() const {
    const std::vector<std::string> names = m_history.GetListTexts(COperationHistory::kCommandUndo);
    return names.empty() ? std::string() : names.front();
}

std::string CCorvanelle4Doc::GetRedoName() const {
    const std::vector<std::string> names = m_history.GetListTexts(COperationHistory::kCommandRedo);
    return names.empty() ? std::string() : names.front();
}

bool CCorvanelle4Doc::SetDefaultTempo(int beatUnit, bool dotted, int beatsPerMinute) {
    if (!m_score)
        return false;
    CScore::TDefaultTempo tempo;
    tempo.beatUnit = beatUnit;
    tempo.dotted = dotted;
    tempo.beatsPerMinute = beatsPerMinute;
    // An unchanged tempo ends here, so it leaves no empty step in the undo list.
    if (tempo == m_score->GetDefaultTempo())
        return false;
    // Begin and End enclose the change so that it becomes one named undo step; a return added
    // between them would leave the operation open.
    m_recorder->Begin(kUndoSetDefaultTempo);
    m_score->SetDefaultTempoWithUndo(m_recorder.get(), tempo);
    return m_recorder->End();
}

void CCorvanelle4Doc::OnDefaultTempo() {
    if (!m_score)
        return;
    // The dialog works on a copy, so cancelling it touches neither the score nor the history.
    // SetDefaultTempo makes the change and also drops an OK that altered nothing.
    CScore::TDefaultTempo tempo = m_score->GetDefaultTempo();
    if (m_host.RunTempoDialog(tempo.beatUnit, tempo.dotted, tempo.beatsPerMinute))
        SetDefaultTempo(tempo.beatUnit, tempo.dotted, tempo.beatsPerMinute);
}

bool CCorvanelle4Doc::Quiet() const {
    return (m_host.RequestFlags() & RequestFlags::kQuiet) != 0;
}

// In quiet mode the text is dropped and the caller's return value alone tells of the failure.
void CCorvanelle4Doc::Warn(const std::string& text, EMessageIcon icon) {
    if (!Quiet())
        m_host.ShowMessage(text, Str(kStrAppTitle), icon);
}

void CCorvanelle4Doc::IncrementSetting(std::int32_t id) {
    IPropertiesOwner& app = m_host.AppProperties();
    app.SetSettingInt(id, app.GetSettingInt(id) + 1);
}

// Serves the first request flag found, in the order tested here, and shows the New dialog when
// none is set. False means that no usable document came about: a failed reader or builder, or a
// cancelled dialog.
bool CCorvanelle4Doc::OnNewDocument() {
    CNotReady notReady(m_ready);
    m_pathName.clear();
    m_modified = false;
    // A reference to the host's own flags: clearing a bit here ends the request for the next new
    // document too.
    std::uint32_t& flags = m_host.RequestFlags();

    if (flags & RequestFlags::kRecognize) {
        // Cleared before the run, so a recognition that fails does not start again with the next
        // new document.
        flags &= ~RequestFlags::kRecognize;
        const bool built = m_host.RunRecognition(*this);
        // From here on a plain Save goes to Save As, until a Save As has succeeded.
        m_recognitionResult = true;
        if (!built)
            return false;
        IncrementSetting(kSettingRecognitions);
    } else if (flags & RequestFlags::kMidiToScore) {
        // The converter step clears its own flag, on failure as well.
        if (!BuildScoreFromConverter())
            return false;
        IncrementSetting(kSettingMidiConversions);
    } else if (flags & RequestFlags::kCopyOfPart) {
        flags &= ~RequestFlags::kCopyOfPart;
        if (!m_host.CopyPendingPart(*this))
            return false;
        ResetAllToDefaults();
        ReloadAllFromRegistry();
    } else if (flags & RequestFlags::kReopenAutosave) {
        // The recovery file opens in place of an empty score. What to do with a file that can't be opened is
        // the offer's business; the request ends here either way.
        flags &= ~RequestFlags::kReopenAutosave;
        // This also sets the modified flag again, which was cleared at the top of this method.
        if (!OpenRecoveryCopy(m_host.RecoveryPath()))
            return false;
    } else if (flags & RequestFlags::kNewMidi) {
        if (!CreateEmptyMidi())
            return false;
    } else if (flags & RequestFlags::kDrumScore) {
        flags &= ~RequestFlags::kDrumScore;
        // No dialog here: the settings keep the values they are constructed with.
        NewScoreSettings settings;
        CreateScoreFromSettings(settings);
        ResetAllToDefaults();
        ReloadAllFromRegistry();
    } else if (flags & RequestFlags::kDrumMidi) {
        // Raised for CreateEmptyMidi, which clears it again; the drum flags are cleared here,
        // before the result is looked at.
        flags |= RequestFlags::kNewMidi;
        const bool built = CreateEmptyMidi();
        flags &= ~(RequestFlags::kDrumMidi | RequestFlags::kDrumScore);
        if (!built)
            return false;
    } else {
        NewScoreSettings settings;
        if (!m_host.RunNewDocumentDialog(settings))
            return false;
        if (!CreateScoreFromSettings(settings))
            return false;
        ResetAllToDefaults();
        ReloadAllFromRegistry();
    }
    // Gives new scores their MIDI model in one place. A recovery file skips this, since
    // OpenScoreFile has already built the model for it.
    if (m_score && !m_hasMidiModel)
        m_hasMidiModel = BuildMidiTwins();
    return true;
}

bool CCorvanelle4Doc::BuildScoreFromConverter() {
    const bool built = m_host.ConvertMidiToScore(*this);
    if (built && m_score) {
        // Paginated twice, as a score is after a recording into it.
        for (int pass = 0; pass < 2; ++pass)
            m_score->Repaginate();
    }
    // Cleared after the conversion, so the host still sees the request while it converts, and
    // cleared whether or not that worked.
    m_host.RequestFlags() &= ~RequestFlags::kMidiToScore;
    return built;
}

bool CCorvanelle4Doc::CreateEmptyMidi() {
    // A new MIDI document starts as format 1; one that already has a model keeps its format.
    if (!m_hasMidiModel)
        SetMidiModel(true, 1);
    m_host.RequestFlags() &= ~(RequestFlags::kNewMidi | RequestFlags::kMidiInput);
    return true;
}

bool CCorvanelle4Doc::CreateScoreFromSettings(const NewScoreSettings& settings) {
    // The score knows its document before the host fills it, and it replaces m_score only when the
    // host succeeds. The default text styles are set after that.
    auto score = std::make_unique<CScore>();
    score->SetDocument(this);
    if (!m_host.BuildScore(*score, settings))
        return false;
    m_score = std::move(score);
    m_score->GetTextStyles().SetDefaultStyles();
    return true;
}

bool CCorvanelle4Doc::OnOpenDocument(const std::string& path) {
    CNotReady notReady(m_ready);
    // Set before reading, so the document already has its name while the reader runs.
    m_pathName = path;
    m_modified = false;
    const EOpenReader reader = ReaderForPath(path);
    bool opened = false;
    switch (reader) {
        case EOpenReader::Unsupported:
            return false;
        case EOpenReader::MusicXml:
            opened = OpenMusicXml(path);
            break;
        case EOpenReader::Diz:
        case EOpenReader::Niff:
            opened = OpenScoreFile(path, reader);
            break;
        case EOpenReader::Midi:
            opened = OpenMidi(path);
            break;
    }
    // Without a name, a plain Save asks where to write instead of writing over the file that could
    // not be read.
    if (!opened)
        m_pathName.clear();
    return opened;
}

bool CCorvanelle4Doc::OpenMusicXml(const std::string& path) {
    auto score = std::make_unique<CScore>();
    score->SetDocument(this);
    std::string error;
    // The task runs the import with a progress display and passes its 1 or 0 back from Run. The
    // lambda captures locals by reference, so it must not be called after this method returns.
    CProgressTask task(
        [&](CProgressTask& t, void*) { return m_interchange.ImportMusicXml(*score, path, t, error) ? 1 : 0; }, nullptr,
        m_host.ProgressDisplay());
    if (task.Run() == 0) {
        // An import that fails without an error text ends without a message.
        if (!error.empty())
            Warn(ReplaceFirst(Str(kStrCannotOpenFile), "%1", path) + "\n" + error, EMessageIcon::Exclamation);
        return false;
    }
    m_score = std::move(score);
    m_hasMidiModel = BuildMidiTwins();
    m_host.ScoreDocumentActive();
    return true;
}

bool CCorvanelle4Doc::OpenRecoveryCopy(const std::string& path) {
    // The last argument keeps the recovery file's path out of the setting for the last .diz file.
    if (path.empty() || !OpenScoreFile(path, EOpenReader::Diz, false))
        return false;
    // Untitled and modified: the user decides where it goes, and closing it asks first. Its own copy is
    // written at once, so that the retrieved work survives another crash before the first autosave.
    m_pathName.clear();
    m_modified = true;
    m_retrieved = true;
    if (m_autosave)
        m_autosave->SaveCopy();
    return true;
}

// Reads into a score of its own and takes it over only at the end; each refusal before that
// returns with m_score untouched. A NIFF file goes through the interchange object, any other
// reader value through the .diz stream.
bool CCorvanelle4Doc::OpenScoreFile(const std::string& path, EOpenReader reader, bool rememberAsLastFile) {
    auto score = std::make_unique<CScore>();
    score->SetDocument(this);
    if (reader == EOpenReader::Niff) {
        if (!m_interchange.ImportNiff(*score, path)) {
            // The document the user had stays: the refused file's score is dropped here.
            const std::string reason = m_interchange.NiffImportError();
            Warn(ReplaceFirst(Str(kStrCannotOpenFile), "%1", path) + (reason.empty() ? "" : "\n" + reason),
                 EMessageIcon::Exclamation);
            return false;
        }
    } else {
        CDizReadStream in(path, this);
        std::string error;
        // Loading has two stages with separate errors: LoadFile reports a text of its own when the
        // file can't be read, and LoadFromStream answers a status when the contents can't become a
        // score.
        if (!in.LoadFile(&error)) {
            Warn(ReplaceFirst(Str(kStrCannotOpenFile), "%1", path) + "\n" + error, EMessageIcon::Exclamation);
            return false;
        }
        const ScoreLoadStatus status = score->LoadFromStream(this, in);
        if (status != ScoreLoadStatus::Loaded) {
            // The status values are the string ids of the messages that explain the refusal.
            Warn(path + "\n" + Str(static_cast<int>(status)), EMessageIcon::Exclamation);
            return false;
        }
        // Placed after both load checks, so a refused file is never remembered as the last one.
        if (rememberAsLastFile)
            m_host.AppProperties().SetSettingString(kSettingLastDizFile, path);
        // Missing page images bring a warning only: the score opens without them.
        if (!score->AllPageImagesLoaded())
            Warn(Str(kStrInvalidImageAssociations), EMessageIcon::Exclamation);
    }
    m_score = std::move(score);
    // Follows the move above, because the model is built from m_score.
    m_hasMidiModel = BuildMidiTwins();
    m_host.ScoreDocumentActive();
    return true;
}

bool CCorvanelle4Doc::OpenMidi(const std::string& path) {
    std::string error;
    std::uint32_t offset = 0;
    // Raised before the read, so the reader meets a document that already counts as MIDI, and
    // taken back if the read fails.
    m_hasMidiModel = true;
    if (!m_interchange.ReadMidi(*this, path, error, offset)) {
        m_hasMidiModel = false;
        std::string text = error.empty() ? Str(kStrMidiOpenError) : error;
        char at[32];
        // The offset is formatted first and then put in place of the literal "%X" in the message:
        // offset 26 shows as 1A. Eight hex digits and the terminator fit easily in the buffer.
        std::snprintf(at, sizeof at, "%X", offset);
        text += ReplaceFirst(Str(kStrMidiAtPosition), "%X", at);
        m_host.ShowMessage(text, Str(kStrMidiFileCaption), EMessageIcon::Stop);
        return false;
    }
    return true;
}

bool CCorvanelle4Doc::OnSaveDocument(const std::string& path) {
    // A score comes before the MIDI model, which a score document has as well: such a document is
    // written as .diz.
    if (m_score) {
        if (!SaveDiz(path))
            return false;
        m_pathName = path;
        m_host.AddToRecentFiles(path);
        m_host.AppProperties().SetSettingString(kSettingLastDizFolder, GetFolderOfPath(path, false));
        return true;
    }
    if (m_hasMidiModel) {
        // Save type 1 stands for MIDI file format 0 and type 2 for format 1; SaveAsType turns them
        // back.
        const bool written = SaveAsType(path, m_smfFormat == 0 ? 1 : 2, false);
        return written;
    }
    return false;
}

// Saves without asking for a name, so it refuses an untitled document and a recognition result not
// yet saved under a chosen name. OnFileSave makes the same test first and sends those two to Save
// As.
bool CCorvanelle4Doc::SaveToOwnPath() {
    if (m_pathName.empty() || m_recognitionResult)
        return false;
    if (m_score)
        return SaveAsType(m_pathName, static_cast<int>(ESaveType::Diz), false);
    if (m_hasMidiModel)
        return SaveAsType(m_pathName, m_smfFormat == 0 ? 1 : 2, false);
    return false;
}

bool CCorvanelle4Doc::OnFileSave() {
    if (m_pathName.empty() || m_recognitionResult)
        return OnFileSaveAs();
    return SaveToOwnPath();
}

bool CCorvanelle4Doc::OnFileSaveAs() {
    const bool score = IsScoreDocument();
    int filterIndex = 1;
    const std::optional<std::string> chosen = m_host.RunSaveFileDialog(SuggestSaveName("diz"), score, filterIndex);
    if (!chosen)
        return false;
    // The filter chosen in the dialog decides the type, not the extension typed; the name is then
    // fitted to that type. A negative type means that the filter has no writer.
    const int type = SaveTypeForFilterIndex(score, filterIndex);
    if (type < 0)
        return false;
    const bool saved = SaveAsType(WithSaveTypeExtension(*chosen, type), type, false);
    // Dropped only after a successful write, so after a cancelled dialog or a failed save the next
    // Save asks for a name again.
    if (saved)
        m_recognitionResult = false;
    return saved;
}

std::string CCorvanelle4Doc::SuggestSaveName(const std::string& extension) const {
    std::string name = m_pathName;
    if (name.empty() && m_score) {
        name = m_host.AppProperties().GetSettingString(kSettingLastDizFolder);
        if (!name.empty() && name.back() != '/')
            name += '/';
        const std::string& title = m_score->GetTitle();
        name += title.empty() ? Str(kStrUnnamedDiz) : title;
        // The extension is added only to be cut off again below, which protects a dot in the
        // title: "Op. 5" becomes "Op. 5.diz" and then "Op. 5", where cutting the bare title would
        // leave "Op".
        name += "." + extension;
    }
    // Only a dot in the last component starts an extension.
    const auto dot = name.find_last_of('.');
    // In "/my.scores/air" the last dot comes before the last slash, so it belongs to a folder and
    // nothing is cut.
    const auto slash = name.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name;
}

// Shared by the user's save and the silent copy: it shows no message and leaves the name and the
// modified flag alone. `reason` is filled only when writing fails, not when there is no score.
bool CCorvanelle4Doc::WriteScore(const std::string& path, std::string& reason) const {
    if (!m_score)
        return false;
    CDizWriteStream out(path);
    m_score->Save(out, false);
    std::string error;
    if (out.SaveToFile(&error))
        return true;
    // An error the stream itself noted has a string id and takes precedence over the text from
    // writing the file.
    reason = out.Failed() ? Str(out.ErrorId()) : error;
    return false;
}

bool CCorvanelle4Doc::SaveDiz(const std::string& path) {
    std::string reason;
    if (WriteScore(path, reason))
        return true;
    // The old file stays as it was; the user learns why the save did not happen.
    if (m_score)
        Warn(ReplaceFirst(Str(kStrCannotSaveFile), "%1", path) + "\n" + reason, EMessageIcon::Stop);
    return false;
}

// Drops the reason, so a copy written in the background never interrupts the user; the document
// keeps its name and modified state.
bool CCorvanelle4Doc::SaveCopyTo(const std::string& path) {
    std::string reason;
    return WriteScore(path, reason);
}

// Picks the writer for a save type. The .diz case makes `path` the document's own file; MusicXML
// and NIFF are exports that leave the name and modified flag alone, and SaveMidi decides that for
// itself.
bool CCorvanelle4Doc::SaveAsType(const std::string& path, int type, bool keepArticulations) {
    CNotReady notReady(m_ready);
    switch (type) {
        case static_cast<int>(ESaveType::Diz): {
            if (!SaveDiz(path))
                return false;
            // These updates wait for the write to succeed: after a failed save the document still
            // counts as modified and keeps its old name.
            m_modified = false;
            m_pathName = path;
            IPropertiesOwner& app = m_host.AppProperties();
            app.SetSettingString(kSettingLastDizFile, path);
            m_host.AddToRecentFiles(path);
            app.SetSettingString(kSettingLastDizFolder, GetFolderOfPath(path, false));
            return true;
        }
        case static_cast<int>(ESaveType::MidiFormat0):
        case static_cast<int>(ESaveType::MidiFormat1):
            return SaveMidi(path, type == 1 ? 0 : 1, keepArticulations);
        case static_cast<int>(ESaveType::MusicXml):
            return ExportMusicXml(path);
        case static_cast<int>(ESaveType::Niff):
            return ExportNiff(path);
        default:
            if (type > 7)
                m_host.ShowMessage("Not Implemented!", "", EMessageIcon::Exclamation);
            return false;
    }
}

bool CCorvanelle4Doc::AskKeepArticulations() {
    IPropertiesOwner& app = m_host.AppProperties();
    bool keep = app.GetPrefInt(kPrefKeepArticulations) != 0;
    int check = 0;
    // Third caption 0 gives the two-button set, so Remove answers kIdYes and Leave kIdNo. The
    // default button is the last answer: 2 when articulations were kept, else 1.
    const int answer = CheckedMessageBoxIds(m_host.CheckedMessageBoxView(), kStrAppTitle, kStrArticulationQuestion,
                                            kStrDoNotDisplayAgain, kStrRemoveArticulations, kStrLeaveArticulations, 0,
                                            kMbIconQuestion | 4, &check, keep ? 2 : 1);
    // Escape acts as the second button, so closing the box keeps the articulations.
    keep = answer != kIdYes;
    app.SetPrefInt(kPrefKeepArticulations, keep ? 1 : 0);
    // A ticked box only stops the question; the answer stored above is what SaveMidi then uses
    // each time.
    if (check)
        app.SetPrefBool(kPrefAskArticulations, false);
    return keep;
}

bool CCorvanelle4Doc::SaveMidi(const std::string& path, int smfFormat, bool keepArticulations) {
    // Stays true without a score, so a plain MIDI document is never stripped.
    bool keep = true;
    if (m_score && m_host.AppProperties().GetPrefBool(kPrefAskArticulations) && !keepArticulations)
        keep = AskKeepArticulations();
    else if (m_score)
        keep = m_host.AppProperties().GetPrefInt(kPrefKeepArticulations) != 0;
    // The caller's keepArticulations overrides the preference: with a stored 0 `keep` is false,
    // yet nothing is stripped.
    const bool strip = !keep && !keepArticulations;
    if (!m_interchange.WriteMidi(*this, path, smfFormat, strip)) {
        // The name, the modified flag and the recent files stay as they were.
        Warn(ReplaceFirst(Str(kStrCannotSaveFile), "%1", path), EMessageIcon::Stop);
        return false;
    }
    if (!Quiet())
        m_host.AddToRecentFiles(path);
    // For a score the MIDI file is only an export, and the score stays unsaved under its own name.
    // For a MIDI document it becomes the document's file, and later saves use its format.
    if (!m_score) {
        m_modified = false;
        m_pathName = path;
        m_smfFormat = smfFormat;
    }
    m_host.AppProperties().SetSettingString(kSettingLastMidiFolder, GetFolderOfPath(path, false));
    return true;
}

bool CCorvanelle4Doc::SaveMidiForCdWriter(const std::string& path) {
    // Passing true for keepArticulations skips the question and writes the articulations whatever
    // the preference says.
    return SaveAsType(path, static_cast<int>(ESaveType::MidiFormat1), true);
}

// Goes straight to the writer: no question, no stripping, no message, and no change to the name,
// folders or recent files.
bool CCorvanelle4Doc::WriteMidiCopy(const std::string& path, int smfFormat) {
    CNotReady notReady(m_ready);
    return m_interchange.WriteMidi(*this, path, smfFormat, false);
}

bool CCorvanelle4Doc::ExportMusicXml(const std::string& path) {
    // Saved and put back at the single exit, so an export begun while the document was already
    // busy leaves it busy. A return added in between would have to restore it too.
    const bool wasBusy = m_busy;
    m_busy = true;
    bool result = false;
    if (m_score) {
        const int parts = m_score->GetPartCount();
        if (parts > 1)
            m_host.ShowMessage(ReplaceFirst(Str(kStrMusicXmlPartFiles), "%d", std::to_string(parts)), Str(kStrAppTitle),
                               EMessageIcon::Information);
        // The writers read the page and line layout: it must be current.
        m_score->Repaginate();
        // The notices are gathered while the progress task runs and shown only after it has ended.
        std::vector<std::string> notices;
        CProgressTask task(
            [this, &path, &notices](CProgressTask& t, void*) { return WriteMusicXmlParts(t, path, notices) ? 1 : 0; },
            nullptr, m_host.ProgressDisplay());
        task.SetArgument(const_cast<std::string*>(&path));
        result = task.Run() != 0;
        for (const std::string& notice : notices) {
            if (!Quiet())
                m_host.ShowMessage(notice, Str(kStrAppTitle), EMessageIcon::Exclamation);
        }
    }
    m_busy = wasBusy;
    return result;
}

bool CCorvanelle4Doc::WriteMusicXmlParts(CProgressTask& task, const std::string& path,
                                         std::vector<std::string>& notices) {
    const int count = m_score->GetPartCount();
    // One step per part; the stage must be popped again before returning, which is why the loop
    // has no early exit.
    task.PushStage(count);
    bool all = true;
    for (int i = 0; i < count; ++i) {
        CMusicXmlWriter writer(*m_score, path);
        // Write stands before `&& all`, so the remaining parts are still written after one has
        // failed; the other way round, the first failure would skip them.
        all = writer.Write(&task, i) && all;
        if (!writer.GetNotice().empty())
            notices.push_back(writer.GetNotice());
        task.Step(1);
    }
    task.PopStage();
    return all;
}

bool CCorvanelle4Doc::ExportNiff(const std::string& path) {
    if (!m_score)
        return false;
    m_score->Repaginate();
    const int parts = m_score->GetPartCount();
    if (parts > 1)
        m_host.ShowMessage(ReplaceFirst(Str(kStrNiffPartFiles), "%d", std::to_string(parts)), Str(kStrAppTitle),
                           EMessageIcon::Information);
    // Zero is success here, unlike the bool answers of the other writers.
    const int result = m_interchange.ExportNiff(*m_score, path);
    if (result != 0) {
        // The part and the reason: the tree could not be built (1) or the file not written (2).
        std::string text = ReplaceFirst(Str(kStrCannotSaveFile), "%1", path);
        const std::string reason = m_interchange.NiffExportError();
        if (!reason.empty())
            text += "\n" + reason;
        Warn(text, EMessageIcon::Stop);
        return false;
    }
    return true;
}

}  // namespace corv
