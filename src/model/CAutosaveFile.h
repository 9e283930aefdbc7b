#pragma once
// The recovery copy of one score document: its file in the "Autosave" folder, the edit and minute counters
// that decide when the document saves a copy there, and the offer at start-up to open copies that a run
// which ended abnormally left behind. One per document, owned by the document; the document deletes the file
// when it closes normally.
//
// Settings, the save itself and the questions to the user are behind the small interfaces below, so the
// record knows neither the property store nor the windows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/IWindowMessageTarget.h"

namespace corv {

// The application values the record reads: setting 0x601 (the last file number handed out) and the
// preferences 0x70 (save rule), 0x74 (minutes) and 0x76 (edits).
class IAutosaveSettings {
public:
    virtual ~IAutosaveSettings() = default;
    virtual int GetLastFileNumber() const = 0;
    virtual void SetLastFileNumber(int number) = 0;
    virtual int GetSaveRule() const = 0;  // 0 by minutes, 1 by edits, 2 whichever first, 3 never
    virtual int GetMinutes() const = 0;   // 0 means never
    virtual int GetEdits() const = 0;     // 0 means never
};

// The document the record saves: a complete copy of its score to a path, its own path and modified flag
// unchanged. False when the copy could not be written.
class IAutosaveDocument {
public:
    virtual ~IAutosaveDocument() = default;
    virtual bool SaveCopyTo(const std::string& path) = 0;
};

// What the recovery offer asks of the application: the question, opening a file as an untitled modified
// document, telling the user where a file that could not be opened was kept, and whether a file is the copy of a
// document open in this run (those are never offered).
class IRecoveryHost {
public:
    virtual ~IRecoveryHost() = default;
    virtual bool AskRetrieve() = 0;  // string 36, Yes/No
    virtual bool OpenRecovered(const std::string& path) = 0;
    virtual void TellKeptAside(const std::string& path) = 0;
    virtual bool IsOpenDocumentCopy(const std::string& /*path*/) { return false; }
};

class CAutosaveFile {
public:
    static constexpr int kRuleMinutes = 0;
    static constexpr int kRuleEdits = 1;
    static constexpr int kRuleFirst = 2;
    static constexpr int kRuleNever = 3;
    static constexpr int kFileNumbers = 10000;
    // Window message that asks the main window to offer the next recovery file.
    static constexpr std::uint32_t UWM_RECOVER_AUTOSAVE = 0x805;

    // Takes the next file number from setting 0x601 (wrapping from 9999 to 0), skipping numbers whose
    // recovery file still waits in `folder`, and writes it back at once.
    CAutosaveFile(IAutosaveSettings& settings, std::string folder);

    void SetDocument(IAutosaveDocument* document) { m_document = document; }
    int GetFileNumber() const { return m_fileNumber; }
    // "recover%04d.diz" of the file number.
    const std::string& GetFileName() const { return m_fileName; }
    std::string GetPath() const { return m_folder + m_fileName; }

    // The folder "Autosave" in the user data folder (ends with '/'), created 0700. Refused (empty) when it is
    // a link, not a folder, or another user's; a mode wider than 0700 is narrowed.
    static std::optional<std::string> GetAutosaveFolder(const std::string& userDataFolder);
    // The folder and "*.*": what the recovery offer searches.
    static std::string GetSearchMask(const std::string& folder) { return folder + "*.*"; }

    // Every edit, undo and redo; and every tick of the 60-second timer.
    void OnOperation();
    void OnTimer();
    // Writes the copy now (a failure is silent: the document goes on unchanged).
    void SaveCopy();
    // Deletes the file; a missing file is no error. The document calls it when it closes.
    void Delete();

    // The recovery files in the folder: regular files of this user named "recover" + four digits + ".diz",
    // sorted by name. Nothing else in the folder counts.
    static std::vector<std::string> FindRecoveryFiles(const std::string& folder);
    static bool AnyRecoveryFile(const std::string& folder) { return !FindRecoveryFiles(folder).empty(); }
    // Posts UWM_RECOVER_AUTOSAVE to the main window, whose handler runs OfferRecovery once start-up (or the
    // offer before) is over.
    static void PostRecoveryRequest(IWindowMessageTarget& mainWindow) {
        mainWindow.PostWindowMessage(UWM_RECOVER_AUTOSAVE);
    }
    // Offers the first recovery file that is not the copy of a document open now. The question is asked once
    // per run (`answer` keeps it); on Yes the file opens as an untitled modified document and is deleted, or,
    // when it can't be opened, is renamed aside (".kept") and the user told where. On No the file is deleted
    // and the offer ends for this run. Answers whether another file should be offered (the caller posts
    // UWM_RECOVER_AUTOSAVE again).
    static bool OfferRecovery(const std::string& folder, IRecoveryHost& host, std::optional<bool>& answer);

private:
    IAutosaveSettings& m_settings;
    IAutosaveDocument* m_document = nullptr;
    std::string m_folder;
    int m_fileNumber = 0;
    std::string m_fileName;
    int m_operationCounter = 0;
    int m_timerCounter = 0;
};

}  // namespace corv
