#include "editor/CScoreEditor.h"

#include "editor/IScoreEditorHost.h"
#include "layout/CInsertionCursor.h"
#include "layout/CSelectionRect.h"
#include "model/CScore.h"

namespace corv {

CScoreEditor::CScoreEditor(CScore& score, COperationRecorder& recorder, IScoreEditorHost& host)
    : m_score(score), m_recorder(recorder), m_host(host), m_painter(nullptr, nullptr) {}

CScoreEditor::~CScoreEditor() = default;

}  // namespace corv
