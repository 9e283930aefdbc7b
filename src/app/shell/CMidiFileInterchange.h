#pragma once
// The program's reader and writer of Standard MIDI Files (.mid, .midi, .rmi): a file is read into a new MIDI model
// of the document and the document's model (a MIDI document's own, or a score's twin) is written in the format
// asked for. A MusicXML file is imported into the score (CScore::ImportMusicXml); a score is exported as NIFF
// files (CDIZ_FIN) and a NIFF file read into a new part of a score (CScore::ImportNiff). The application owns
// the one instance.

#include "app/shell/IDocumentHost.h"

namespace corv {

class CMidiFileInterchange : public IDocumentInterchange {
public:
    // `others` reads and writes every other exchange format; it must outlive this object.
    explicit CMidiFileInterchange(IDocumentInterchange& others) : m_others(others) {}

    bool ReadMidi(CCorvanelle4Doc& document, const std::string& path, std::string& error,
                  std::uint32_t& offset) override;
    // Writes the notated events (articulations stripped, for notation programs) or the performed ones; the
    // model's own format is left as it was.
    bool WriteMidi(CCorvanelle4Doc& document, const std::string& path, int smfFormat, bool stripArticulations) override;

    bool ImportMusicXml(CScore& score, const std::string& path, CProgressTask& task, std::string& error) override;
    bool ImportNiff(CScore& score, const std::string& path) override;
    std::string NiffImportError() const override { return m_niffImportError; }
    int ExportNiff(CScore& score, const std::string& path) override;
    std::string NiffExportError() const override { return m_niffError; }

private:
    IDocumentInterchange& m_others;
    std::string m_niffError;
    std::string m_niffImportError;
};

}  // namespace corv
