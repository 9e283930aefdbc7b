// CScore::ImportMusicXml, kept beside the reader it runs: the score model does not know the MusicXML layer.

#include "base/COperationRecorder.h"
#include "base/IDizDocument.h"
#include "interchange/musicxml/CMusicXmlReader.h"
#include "model/CScore.h"

namespace corv {

bool CScore::ImportMusicXml(const std::string& path, CProgressTask* progress, std::string& error) {
    // Without an undo history every change applies at once: a new document has nothing to undo.
    COperationRecorder recorder(nullptr, nullptr, m_document ? m_document->GetIdCounter() : nullptr);
    recorder.SetTargetScore(this);
    CMusicXmlReader reader(*this, progress);
    if (!reader.Import(&recorder, path)) {
        error = reader.GetError();
        return false;
    }
    return true;
}

}  // namespace corv
