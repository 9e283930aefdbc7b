#pragma once
// The document's side of a new score: what the new-document dialog hands over (its settings, the chosen
// template's staff layout, the page layout and the page-template set) turned into the score builder's inputs,
// and the values a system type shows when it is chosen. Window-free: File > New, the drum score and tests use it.

#include <string>

#include "doctables/CSystemTemplateTable.h"
#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "settings/NewScoreSettings.h"

namespace corv {

class COperationRecorder;
class CDataFolders;
class CPart;
class CScore;
class IDizDocument;

struct TNewScoreChoice {
    NewScoreSettings settings;
    TSystemTemplateLayout layout;
    CPageTemplate pageLayout;  // the new score's page format; its orientation picks the template's values
    CPageTemplateList pageTemplates;
};

// Shows a system type the way the dialog does on choosing it: for a listed type, the template's portrait values
// fill the layout and the settings (staves, systems, measures, staff, system and line spacing, and each staff's
// two further values); the custom type (the last) keeps the values it has. False for a type the table lacks.
bool ApplySystemType(TNewScoreChoice& choice, const CSystemTemplateTable& table, int type);

// The choice of a first start with the dialog's defaults: system type 0, the default page layout in portrait,
// and page templates of the given paper and orientation (the application's preferences).
TNewScoreChoice DefaultNewScoreChoice(const CSystemTemplateTable& table, int paperKind, int orientation);

// Builds the score for the document from the choice (CScore::CreateFromSettings). False, with `error` saying
// why, when the template is missing or its document can't be read.
bool BuildNewScore(CScore& score, IDizDocument* document, const TNewScoreChoice& choice,
                   const CSystemTemplateTable& table, const CDataFolders& folders, std::string* error = nullptr);

// A part built from the choice of the dialog's part-insert mode, at `index` of the score, as one undo step
// "Insert part" (CScore::InsertPartWithSettings). Null when refused.
CPart* InsertNewPart(CScore& score, COperationRecorder* recorder, int index, const TNewScoreChoice& choice);

}  // namespace corv
