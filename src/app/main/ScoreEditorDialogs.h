#pragma once
// The score editor's dialogs in the program: a click with the ending tool on a barline opens the Repeats dialog,
// and removing a barline that ends a system line asks first. Both run as the program's other score dialogs do,
// so that a dialog script answers them in tests. The dialogs of the editor's score-wide commands run the same way.

#include <functional>
#include <memory>

#include "editor/IEditorDialogs.h"
#include "editor/IScoreCommandDialogs.h"

class QWidget;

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

class CScoreCommandDialogs : public IScoreCommandDialogs {
public:
    struct TServices {
        // Shows a score dialog modally and answers 1 for OK.
        std::function<int(CScoreDialog&)> run;
        // The window the dialogs belong to.
        std::function<QWidget*()> parent;
        // A new window of the active document, answering its score editor.
        std::function<CScoreEditor*()> newWindow;
        // Marks the document of the score busy, or clears the mark; whether it is.
        std::function<void(const CScore&, bool)> setBusy;
        std::function<bool(const CScore&)> isBusy;
        // Page Setup as IScoreCommandDialogs::PageSetup asks for it.
        std::function<int(CPageTemplateList&, int, bool&, bool)> pageSetup;
        // Automatic Drum Track as IScoreCommandDialogs::DrumTrack asks for it.
        std::function<bool(CDrumTrackList&, const std::vector<std::string>&, int&)> drumTrack;
        // The new-document dialog in its part-insert mode as IScoreCommandDialogs::InsertPart asks for it.
        std::function<bool(const std::string&, const std::string&, TNewScoreChoice&)> insertPart;
        // The windows of the text style dialogs.
        std::shared_ptr<ITextStylesWindows> textStyles;
    };
    CScoreCommandDialogs(TServices services, IPropertiesOwner& preferences);

    bool GoTo(CGotoValues& values) override;
    bool ScoreHeader(CFirstPageValues& values) override;
    bool AddEmptyPages(TAddEmptyPagesValues& values) override;
    bool UnifyScore(CUnifyScoreValues& values) override;
    bool FormatScore(CFormatScoreValues& values) override;
    IPropertiesOwner& Preferences() override { return m_preferences; }
    CScoreEditor* OpenNewWindow() override { return m_services.newWindow ? m_services.newWindow() : nullptr; }
    int PageSetup(CPageTemplateList& templates, int partCount, bool& allParts, bool automatic) override {
        return m_services.pageSetup ? m_services.pageSetup(templates, partCount, allParts, automatic) : 2;
    }
    bool DrumTrack(CDrumTrackList& list, const std::vector<std::string>& partNames, int& part) override {
        return m_services.drumTrack && m_services.drumTrack(list, partNames, part);
    }
    bool InsertPart(const std::string& title, const std::string& composer, TNewScoreChoice& choice) override {
        return m_services.insertPart && m_services.insertPart(title, composer, choice);
    }
    void SetBusy(const CScore& score, bool busy) override {
        if (m_services.setBusy)
            m_services.setBusy(score, busy);
    }
    bool IsBusy(const CScore& score) const override { return m_services.isBusy && m_services.isBusy(score); }
    ITextStylesWindows* TextStylesWindows() override { return m_services.textStyles.get(); }

private:
    template <typename TDialog, typename TValues>
    bool Run(TValues& values);

    TServices m_services;
    IPropertiesOwner& m_preferences;
};

}  // namespace corv
