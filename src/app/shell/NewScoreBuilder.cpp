/*
 * Translates between the dialog's settings record and the score builder's part settings. Choosing
 * a system type loads the template's layout and copies its values back into the dialog's record;
 * building a score or inserting a part later converts that record again and passes it on with the
 * stored layout and page formats. The choice therefore has to hold matching settings and layout by
 * the time it is built.
 */
#include "app/shell/NewScoreBuilder.h"

#include <algorithm>

#include "model/CScore.h"
#include "model/NewPartSettings.h"

namespace corv {
namespace {

// The score builder's part settings from the dialog's record.
TNewPartSettings PartSettings(const NewScoreSettings& from) {
    TNewPartSettings part;
    part.useTitle = from.useTitle;
    part.useComposer = from.useComposer;
    part.partName = from.partName;
    part.systemType = from.systemType;
    part.insertClefs = from.insertClefsAutomatically;
    part.stavesPerSystem = from.stavesPerSystem;
    part.lines = from.systemCount;
    part.barsPerLine = from.measuresInSystem;
    part.staffSpacing = from.staffSpacing;
    part.systemSpacing = from.systemSpacing;
    part.lineSpacing = from.lineSpacing;
    part.clefs = from.firstStaffValues;
    part.keys = from.secondStaffValues;
    return part;
}

}  // namespace

bool ApplySystemType(TNewScoreChoice& choice, const CSystemTemplateTable& table, int type) {
    if (type < 0 || type >= table.GetCount())
        return false;
    NewScoreSettings& settings = choice.settings;
    // Stored before the layout lookup, so a failed lookup returns false with the new type already
    // set.
    settings.systemType = type;
    if (type == TNewPartSettings::kCustomSystemType)
        return true;
    if (!GetSystemTemplateLayout(choice.layout, table, type, false))
        return false;
    // Starting from the current settings means that whatever the layout doesn't replace is copied
    // back unchanged.
    TNewPartSettings part = PartSettings(settings);
    TakeSystemTemplateLayout(part, choice.layout);
    settings.stavesPerSystem = part.stavesPerSystem;
    settings.systemCount = part.lines;
    settings.measuresInSystem = part.barsPerLine;
    settings.staffSpacing = part.staffSpacing;
    settings.systemSpacing = part.systemSpacing;
    settings.lineSpacing = part.lineSpacing;
    settings.firstStaffValues = part.clefs;
    settings.secondStaffValues = part.keys;
    return true;
}

TNewScoreChoice DefaultNewScoreChoice(const CSystemTemplateTable& table, int paperKind, int orientation) {
    TNewScoreChoice choice{NewScoreSettings(), TSystemTemplateLayout{}, CPageTemplate(),
                           CPageTemplateList(paperKind, orientation)};
    choice.pageLayout.SetDefaults();
    // Must follow SetDefaults, so that portrait and the unset paper are what remains. The paper
    // and orientation passed in go to the page templates alone.
    choice.pageLayout.SetPaper(kPaperUnset, kPortrait);
    // The result is ignored: if the table has no type 0, the settings keep their initial values.
    ApplySystemType(choice, table, 0);
    return choice;
}

namespace {

TNewScoreSettings ScoreSettings(const TNewScoreChoice& choice) {
    TNewScoreSettings settings;
    settings.part = PartSettings(choice.settings);
    settings.title = choice.settings.title;
    settings.composer = choice.settings.composer;
    settings.tempoBeatUnit = choice.settings.tempoBeatUnit;
    // The builder knows just dotted or not, so one dot and two dots both become true.
    settings.tempoDotted = choice.settings.tempoDots != 0;
    settings.beatsPerMinute = choice.settings.beatsPerMinute;
    return settings;
}

}  // namespace

bool BuildNewScore(CScore& score, IDizDocument* document, const TNewScoreChoice& choice,
                   const CSystemTemplateTable& table, const CDataFolders& folders, std::string* error) {
    const TNewScoreSettings settings = ScoreSettings(choice);
    return score.CreateFromSettings(document, choice.pageLayout, settings, choice.layout, choice.pageTemplates, table,
                                    folders, error);
}

CPart* InsertNewPart(CScore& score, COperationRecorder* recorder, int index, const TNewScoreChoice& choice) {
    return score.InsertPartWithSettings(recorder, index, choice.pageLayout, ScoreSettings(choice), choice.layout,
                                        choice.pageTemplates);
}

}  // namespace corv
