#pragma once
// The score editor's dialogs in the program: a click with the ending tool on a barline opens the Repeats dialog,
// and removing a barline that ends a system line asks first. Both run as the program's other score dialogs do,
// so that a dialog script answers them in tests.

#include <functional>

#include "editor/IEditorDialogs.h"

namespace corv {

class CMessageBoxes;
class CScoreDialog;

class CScoreEditorDialogs : public IEditorDialogs {
public:
    // `run` shows a score dialog modally and answers 1 for OK.
    CScoreEditorDialogs(std::function<int(CScoreDialog&)> run, CMessageBoxes& boxes);

    bool RunRepeatsDialog(std::uint32_t& endings) override;
    bool ConfirmLineEndBarlineRemoval() override;
    void ShowMessage(int stringId) override;
    bool AskApplyTupletToSimilarGroups(const std::string& text, bool& stopAsking) override;

    // "Removing a barline at the end of a system ..."
    static constexpr int kStrLineEndBarlineWarning = 54055;

private:
    std::function<int(CScoreDialog&)> m_run;
    CMessageBoxes& m_boxes;
};

}  // namespace corv
