/*
 * Hands each record a file name from a ring of 10000 numbers, writes the document's copy under it,
 * and later lists and reopens copies still in the folder. The constructor fixes the number and
 * name; OnOperation and OnTimer run separate counters that both lead to SaveCopy, which does
 * nothing until SetDocument has supplied a document. An empty folder string turns saving and
 * deleting off. OfferRecovery handles at most one file per call and relies on the caller to keep
 * `answer` between calls. Folder and name are joined without a separator, so a folder must end in
 * '/', as GetAutosaveFolder returns it.
 */
#include "model/CAutosaveFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace corv {

namespace {

constexpr mode_t kFolderMode = 0700;

std::string FileNameOf(int number) {
    char name[32];
    // Numbers 0 to 9999 fill exactly four digits, so 42 gives "recover0042.diz", the 15-character
    // form that IsRecoveryName accepts.
    std::snprintf(name, sizeof name, "recover%04d.diz", number);
    return name;
}

bool IsRecoveryName(const std::string& name) {
    // "recover" + four digits + ".diz"
    if (name.size() != 15 || name.compare(0, 7, "recover") != 0 || name.compare(11, 4, ".diz") != 0)
        return false;
    // isdigit is undefined for most negative values, hence the cast of a possibly signed char.
    return std::all_of(name.begin() + 7, name.begin() + 11,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A regular file (not a link) owned by this user.
bool IsOwnRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

CAutosaveFile::CAutosaveFile(IAutosaveSettings& settings, std::string folder)
    : m_settings(settings), m_folder(std::move(folder)) {
    // A stored 9999 gives 10000 % 10000 = 0. A stored -5 gives the remainder -4, which the
    // addition below turns into 9996.
    int number = (m_settings.GetLastFileNumber() + 1) % kFileNumbers;
    if (number < 0)
        number += kFileNumbers;
    // A file still waiting to be offered keeps its number: a new document never overwrites it.
    for (int tries = 0; tries < kFileNumbers && !m_folder.empty(); ++tries) {
        std::error_code error;
        if (!std::filesystem::exists(m_folder + FileNameOf(number), error))
            break;
        number = (number + 1) % kFileNumbers;
    }
    m_fileNumber = number;
    m_fileName = FileNameOf(number);
    // Stored before any file exists, so the next record starts its search past this number.
    m_settings.SetLastFileNumber(number);
}

std::optional<std::string> CAutosaveFile::GetAutosaveFolder(const std::string& userDataFolder) {
    if (userDataFolder.empty())
        return std::nullopt;
    std::string folder = userDataFolder;
    if (folder.back() != '/')
        folder += '/';
    folder += "Autosave";
    // EEXIST does not tell a folder from a file or link, so an existing entry goes on to the
    // checks below.
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info {};
    // Someone else's folder, or a link planted in its place, could read or redirect the copies.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return std::nullopt;
    // Compares for equality, so a folder that lacks an owner permission is corrected too: 0500
    // becomes 0700.
    if ((info.st_mode & 0777) != kFolderMode && ::chmod(folder.c_str(), kFolderMode) != 0)
        return std::nullopt;
    return folder + '/';
}

void CAutosaveFile::OnOperation() {
    const int edits = m_settings.GetEdits();
    if (edits <= 0)
        return;
    // With 3 edits the counter runs 1, 2, 0 and the third call saves. It advances under every
    // rule; the rule only decides whether reaching 0 writes a copy.
    m_operationCounter = (m_operationCounter + 1) % edits;
    const int rule = m_settings.GetSaveRule();
    if (m_operationCounter == 0 && (rule == kRuleEdits || rule == kRuleFirst))
        SaveCopy();
}

void CAutosaveFile::OnTimer() {
    const int minutes = m_settings.GetMinutes();
    if (minutes <= 0)
        return;
    // Independent of the edit counter: under kRuleFirst either one can trigger a save, and neither
    // save resets the other.
    m_timerCounter = (m_timerCounter + 1) % minutes;
    const int rule = m_settings.GetSaveRule();
    if (m_timerCounter == 0 && (rule == kRuleMinutes || rule == kRuleFirst))
        SaveCopy();
}

void CAutosaveFile::SaveCopy() {
    if (!m_document || m_folder.empty())
        return;
    // Written beside and renamed over, so that the folder only ever holds a whole copy.
    const std::string path = GetPath();
    // The longer name fails IsRecoveryName, so a partial file left by a crash is not offered.
    // Being in the same folder lets rename replace the old copy in one step.
    const std::string temporary = path + ".tmp";
    if (!m_document->SaveCopyTo(temporary)) {
        std::error_code error;
        std::filesystem::remove(temporary, error);
        return;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::error_code error;
        std::filesystem::remove(temporary, error);
    }
}

void CAutosaveFile::Delete() {
    if (m_folder.empty())
        return;
    std::error_code error;
    std::filesystem::remove(GetPath(), error);
}

std::vector<std::string> CAutosaveFile::FindRecoveryFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that can't be opened gives an empty list; an error while advancing ends the scan
    // with the names found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsRecoveryName(name) && IsOwnRegularFile(folder + name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CAutosaveFile::OfferRecovery(const std::string& folder, IRecoveryHost& host, std::optional<bool>& answer) {
    std::vector<std::string> names = FindRecoveryFiles(folder);
    std::erase_if(names, [&](const std::string& name) { return host.IsOpenDocumentCopy(folder + name); });
    if (names.empty())
        return false;
    const std::string path = folder + names.front();
    if (!answer)
        answer = host.AskRetrieve();
    std::error_code error;
    if (!*answer) {
        std::filesystem::remove(path, error);
        return false;  // declined: the rest wait for the next start
    }
    if (host.OpenRecovered(path)) {
        std::filesystem::remove(path, error);
    } else {
        // A copy that can't be opened may still be worth something to the user: keep it under another name.
        const std::string kept = path + ".kept";
        // The ".kept" suffix takes the file out of FindRecoveryFiles. If the rename fails, the
        // file is removed instead, so that it does not come up again at the next offer.
        std::filesystem::rename(path, kept, error);
        if (error)
            std::filesystem::remove(path, error);
        else
            host.TellKeptAside(kept);
    }
    // The list still includes the file just handled, so two names mean that one more is waiting.
    return names.size() > 1;
}

}  // namespace corv
