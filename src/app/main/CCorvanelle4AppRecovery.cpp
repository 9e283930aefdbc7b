// The recovery of autosaved copies: at start-up the application posts message 0x805 to the main window when a
// run that ended abnormally left recovery files; its handler offers them one by one. Yes opens each as an
// untitled, modified document through File New; No deletes the offered copy and ends the offer until the next
// start. The main window's minute clock ticks the autosave of every open document.
#include "app/main/CCorvanelle4App.h"

#include "app/main/CMainFrame.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ShellStrings.h"
#include "base/StringTable.h"

#include <string>

namespace corv {

namespace {

std::string FormatWith(int stringId, const std::string& value) {
    std::string text(GetString(stringId));
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

}  // namespace

void CCorvanelle4App::SetUpRecovery() {
    m_mainFrame->OnWindowMessage(CAutosaveFile::UWM_RECOVER_AUTOSAVE, [this] { OnRecoverAutosave(); });
    m_mainFrame->SetMinuteTick([this] { OnAutosaveMinute(); });
}

void CCorvanelle4App::PostRecoverAutosave() {
    if (m_mainFrame)
        CAutosaveFile::PostRecoveryRequest(*m_mainFrame);
}

void CCorvanelle4App::OnAutosaveMinute() {
    for (CCorvanelle4Doc* document : AllDocuments())
        document->OnAutosaveTimer();
}

void CCorvanelle4App::OnRecoverAutosave() {
    const std::string folder = AutosaveFolder();
    if (folder.empty())
        return;
    if (CAutosaveFile::OfferRecovery(folder, *this, m_recoveryAnswer))
        PostRecoverAutosave();
}

bool CCorvanelle4App::AskRetrieve() {
    const std::string title(GetString(kStrAppTitle));
    return m_boxes.Show(FormatWith(kStrRetrieveLatestJob, title), title, EMessageIcon::Question,
                        EMessageButtons::YesNo) == kIdYes;
}

bool CCorvanelle4App::OpenRecovered(const std::string& path) {
    // File New, with the request that makes the new document open the recovery file instead of an empty score.
    m_recoveryPath = path;
    CCorvanelle4Doc* document = OnFileNew(RequestFlags::kReopenAutosave, 0);
    m_requestFlags &= ~RequestFlags::kReopenAutosave;
    m_recoveryPath.clear();
    if (document == nullptr || !document->IsRetrieved())
        return false;
    // The user is reminded that this is a retrieved copy; Save As names it, never over a file unasked.
    const std::string title(GetString(kStrAppTitle));
    if (m_boxes.Show(std::string(GetString(kStrRetrievedFileSave)), title, EMessageIcon::Question,
                     EMessageButtons::YesNo) == kIdYes)
        OnFileSaveAs(*document);
    return true;
}

void CCorvanelle4App::TellKeptAside(const std::string& path) {
    m_boxes.Show(FormatWith(kStrRecoveryKeptAside, path), std::string(GetString(kStrAppTitle)),
                 EMessageIcon::Exclamation);
}

bool CCorvanelle4App::IsOpenDocumentCopy(const std::string& path) {
    for (CCorvanelle4Doc* document : AllDocuments())
        if (const CAutosaveFile* copy = document->GetAutosaveFile(); copy != nullptr && copy->GetPath() == path)
            return true;
    return false;
}

}  // namespace corv
