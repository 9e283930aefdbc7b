/*
 * Moves files in and out of a document's MIDI model or a score by handing the work to a reader, a
 * writer, the score or an exporter. Success comes back as the return value; the NIFF texts stay in
 * this object until the next call in the same direction replaces them.
 */
#include "app/shell/CMidiFileInterchange.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "interchange/niff/CDIZ_FIN.h"
#include "midi/CMidi.h"
#include "midi/CMidiFileReader.h"
#include "midi/CMidiFileWriter.h"
#include "midi/MidiStatus.h"
#include "model/CScore.h"

namespace corv {

bool CMidiFileInterchange::ReadMidi(CCorvanelle4Doc& document, const std::string& path, std::string& error,
                                    std::uint32_t& offset) {
    CMidi& midi = document.CreateMidiModel();
    CMidiFileReader reader(path);
    if (!reader.Read(midi)) {
        error = reader.GetMessage();
        offset = static_cast<std::uint32_t>(reader.GetOffset());
        return false;
    }
    // Reached only after a complete read; a failed one returns the reader's text and offset
    // instead.
    document.SetMidiModel(true, midi.GetFileFormat());
    return true;
}

bool CMidiFileInterchange::WriteMidi(CCorvanelle4Doc& document, const std::string& path, int smfFormat,
                                     bool stripArticulations) {
    CMidi* midi = document.GetMidi();
    if (midi == nullptr)
        return false;
    // Write takes no format argument: it travels in the model, so it is swapped in for the write
    // and put back even when writing fails.
    const int ownFormat = midi->GetFileFormat();
    midi->SetFileFormat(smfFormat);
    const bool written = CMidiFileWriter(*midi).Write(stripArticulations ? kModeNotated : kModePerformed, path);
    midi->SetFileFormat(ownFormat);
    return written;
}

bool CMidiFileInterchange::ImportMusicXml(CScore& score, const std::string& path, CProgressTask& task,
                                          std::string& error) {
    return score.ImportMusicXml(path, &task, error);
}

bool CMidiFileInterchange::ImportNiff(CScore& score, const std::string& path) {
    // Keeps an earlier import's text from outliving a later success.
    m_niffImportError.clear();
    return score.ImportNiff(path, m_niffImportError);
}

int CMidiFileInterchange::ExportNiff(CScore& score, const std::string& path) {
    CDIZ_FIN exporter(score);
    const int result = exporter.ExportParts(path);
    m_niffError = exporter.GetError();
    return result;
}

}  // namespace corv
