#pragma once
// A score document for the editing tests: the services a score asks of its document (CTestScoreDocument) and
// what the recorder and the history ask (the score, the modified flag, autosave actions), with the document's
// own history and recorder on its one id counter, as a real document holds them.

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/IEditDocument.h"
#include "model/CScore.h"
#include "support/CTestScoreDocument.h"

namespace corv::test {

class CTestEditDocument : public CTestScoreDocument, public IEditDocument {
public:
    CTestEditDocument() {
        m_score.SetDocument(this);
        m_history.SetDocument(this);
    }
    CTestEditDocument(const CTestEditDocument&) = delete;
    CTestEditDocument& operator=(const CTestEditDocument&) = delete;

    CScore* GetScore() override { return &m_score; }
    void SetModified(bool modified) override { m_modified = modified; }
    void OnEditAction() override { ++m_autosaveActions; }

    // Declared in this order: the recorder and the history refer to the score and the counter.
    CScore m_score;
    COperationHistory m_history;
    COperationRecorder m_recorder{this, &m_history, &m_counter};
    bool m_modified = false;
    int m_autosaveActions = 0;
};

}  // namespace corv::test
