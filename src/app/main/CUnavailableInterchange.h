#pragma once
// The readers and writers of MIDI, MusicXML and NIFF until those subsystems arrive: every call fails and the user
// is told the file type is not available yet, so opening or saving such a file never fails without a word.

#include <functional>

#include "app/shell/IDocumentHost.h"

namespace corv {

class CUnavailableInterchange : public IDocumentInterchange {
public:
    // `tell` shows the "not available" message.
    explicit CUnavailableInterchange(std::function<void()> tell) : m_tell(std::move(tell)) {}

    bool ReadMidi(CCorvanelle4Doc&, const std::string&, std::string& error, std::uint32_t&) override;
    bool WriteMidi(CCorvanelle4Doc&, const std::string&, int, bool) override { return Refuse(); }
    bool ImportMusicXml(CScore&, const std::string&, CProgressTask&, std::string&) override { return Refuse(); }
    bool ImportNiff(CScore&, const std::string&) override { return Refuse(); }
    int ExportNiff(CScore&, const std::string&) override { return Refuse() ? 0 : 1; }

private:
    bool Refuse() {
        m_tell();
        return false;
    }
    std::function<void()> m_tell;
};

}  // namespace corv
