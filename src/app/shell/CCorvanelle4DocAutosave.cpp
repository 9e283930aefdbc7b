// The document's recovery copy: its file number from the application's settings, the save rule from the
// preferences, and the ticks that trigger a copy.
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/IDocumentHost.h"
#include "model/CAutosaveFile.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {

// Connects a document to a CAutosaveFile through two small adapters: one reads and writes the
// application's settings and preferences, the other saves a copy of the document. StartAutosave
// builds all three objects, and the timer and edit handlers then forward their ticks to the
// CAutosaveFile. Until it exists, both handlers do nothing.
constexpr std::int32_t kSettingLastRecoveryFile = 0x601;
constexpr std::int32_t kPrefSaveRule = 0x70;
constexpr std::int32_t kPrefMinutes = 0x74;
constexpr std::int32_t kPrefEdits = 0x76;

class CAppAutosaveSettings : public IAutosaveSettings {
public:
    explicit CAppAutosaveSettings(IPropertiesOwner& app) : m_app(app) {}
    int GetLastFileNumber() const override { return m_app.GetSettingInt(kSettingLastRecoveryFile); }
    void SetLastFileNumber(int number) override { m_app.SetSettingInt(kSettingLastRecoveryFile, number); }
    int GetSaveRule() const override { return m_app.GetPrefInt(kPrefSaveRule); }
    int GetMinutes() const override { return m_app.GetPrefInt(kPrefMinutes); }
    int GetEdits() const override { return m_app.GetPrefInt(kPrefEdits); }

private:
    IPropertiesOwner& m_app;
};

class CDocumentCopy : public IAutosaveDocument {
public:
    explicit CDocumentCopy(CCorvanelle4Doc& document) : m_document(document) {}
    // A document that is not a score gives false before any copy is attempted.
    bool SaveCopyTo(const std::string& path) override {
        return m_document.IsScoreDocument() && m_document.SaveCopyTo(path);
    }

private:
    CCorvanelle4Doc& m_document;
};

}  // namespace

void CCorvanelle4Doc::StartAutosave() {
    // Without a folder nothing is created here, so a document that had no autosave goes on without
    // it.
    const std::string folder = m_host.AutosaveFolder();
    if (folder.empty())
        return;
    m_autosaveSettings = std::make_unique<CAppAutosaveSettings>(m_host.AppProperties());
    m_autosaveDocument = std::make_unique<CDocumentCopy>(*this);
    // The settings adapter goes in by reference and the document adapter as a raw pointer, so both
    // are created first and stay owned by the document.
    m_autosave = std::make_unique<CAutosaveFile>(*m_autosaveSettings, folder);
    m_autosave->SetDocument(m_autosaveDocument.get());
}

void CCorvanelle4Doc::OnAutosaveTimer() {
    if (m_autosave)
        m_autosave->OnTimer();
}

void CCorvanelle4Doc::OnEditAction() {
    if (m_autosave)
        m_autosave->OnOperation();
}

}  // namespace corv
