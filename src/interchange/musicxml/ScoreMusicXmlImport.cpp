// CScore::ImportMusicXml and the work it runs, kept beside the reader it runs: the score model does not know the
// MusicXML layer.

#include "base/COperationRecorder.h"
#include "base/IDizDocument.h"
#include "interchange/musicxml/CMusicXmlReader.h"
#include "model/CPart.h"
#include "model/CScore.h"

namespace corv {

bool CScore::ImportMusicXml(const std::string& path, CProgressTask* progress, std::string& error) {
    return ReadMusicXml(path, progress, error);
}

bool CScore::ReadMusicXml(const std::string& path, CProgressTask* progress, std::string& error) {
    // Without an undo history every change applies at once: a new document has nothing to undo.
    COperationRecorder recorder(nullptr, nullptr, m_document ? m_document->GetIdCounter() : nullptr);
    recorder.SetTargetScore(this);
    const int partsBefore = GetPartCount();
    CMusicXmlReader reader(*this, progress);
    if (!reader.Import(&recorder, path)) {
        error = reader.GetError();
        return false;
    }
    // The reader places each symbol by its time alone; the bars it made are then spaced by time with the room
    // their symbols need.
    for (int p = partsBefore; p < GetPartCount(); ++p) {
        if (auto* part = dynamic_cast<CPart*>(GetPart(p)))
            part->RespaceAll(&recorder);
    }
    return true;
}

}  // namespace corv
