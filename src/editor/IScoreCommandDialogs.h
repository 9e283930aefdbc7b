#pragma once
// The dialogs of the editor's score-wide commands (Go To, Score Header, Add empty pages, Unify Signatures and
// Format Score), as the score editor asks for them: each shows the values handed in and answers true for OK (the
// values then hold what the user chose) or false for Cancel. The window layer implements it with the dialog
// widgets; tests implement it with a script. It also gives the commands the application's preferences, a second
// window of the document for Go To, the document's busy mark that makes the views show "Please Wait...", and the
// windows of the text style dialogs.

#include <string>
#include <vector>

#include "app/shell/SmallDialogValues.h"

namespace corv {

class CDrumTrackList;
struct TNewScoreChoice;
class CPageTemplateList;
class CScore;
class CScoreEditor;
class IPropertiesOwner;
class ITextStylesWindows;

class IScoreCommandDialogs {
public:
    virtual ~IScoreCommandDialogs() = default;

    virtual bool GoTo(CGotoValues& values) = 0;
    virtual bool ScoreHeader(CFirstPageValues& values) = 0;
    virtual bool AddEmptyPages(TAddEmptyPagesValues& values) = 0;
    virtual bool UnifyScore(CUnifyScoreValues& values) = 0;
    virtual bool FormatScore(CFormatScoreValues& values) = 0;
    // Page Setup over a copy of the current part's page templates, for a score of `partCount` parts; `allParts`
    // answers the dialog's "all parts" box. Shown modally, or with `automatic` only prepared and centred on the
    // page by its own step. Answers 1 for OK, 2 for Cancel, 20900 for Apply.
    virtual int PageSetup(CPageTemplateList& templates, int partCount, bool& allParts, bool automatic) = 0;
    // Automatic Drum Track over a copy of the score's drum track list and the names of its parts; `part` is the
    // index of the part the track plays with, in and out.
    virtual bool DrumTrack(CDrumTrackList& list, const std::vector<std::string>& partNames, int& part) = 0;

    // The new-document dialog in its part-insert mode, for a score of that title and composer: true for OK, the
    // choice then holding the new part's settings. A window layer that offers no such dialog answers Cancel.
    virtual bool InsertPart(const std::string& /*title*/, const std::string& /*composer*/,
                            TNewScoreChoice& /*choice*/) {
        return false;
    }

    virtual IPropertiesOwner& Preferences() = 0;
    // A new window of the document, answering the editor of its score view; null when none could be opened.
    virtual CScoreEditor* OpenNewWindow() = 0;
    // Marks the document of the score busy, or clears the mark; whether it is.
    virtual void SetBusy(const CScore& score, bool busy) = 0;
    virtual bool IsBusy(const CScore& score) const = 0;
    // The windows of the text style dialogs (Edit > Text Styles..., the style of a text being typed); null where
    // none can open.
    virtual ITextStylesWindows* TextStylesWindows() { return nullptr; }
};

}  // namespace corv
