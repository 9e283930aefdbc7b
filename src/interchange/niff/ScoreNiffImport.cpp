// CScore::ImportNiff, kept beside the importer it runs: the score model does not know the NIFF layer.

#include "base/COperationRecorder.h"
#include "base/IDizDocument.h"
#include "interchange/niff/CNiffImport.h"
#include "model/CScore.h"

namespace corv {

bool CScore::ImportNiff(const std::string& path, std::string& error) {
    // Without an undo history every change applies at once: a new document has nothing to undo.
    COperationRecorder recorder(nullptr, nullptr, m_document ? m_document->GetIdCounter() : nullptr);
    recorder.SetTargetScore(this);
    CNiffImport importer(*this);
    if (importer.Import(path, recorder) == 0) {
        error = importer.Error().text;
        return false;
    }
    Repaginate();
    return true;
}

}  // namespace corv
