/*
 * Drives the new-score dialog without a window: DoModal, RunForPartInsert and RunPageSetup take a
 * callback that plays the user, and its return value is the result. A test builds the dialog over
 * a template table, usually with a CApp holding first-start settings, acts inside the callback and
 * reads the outcome from Choice(). The settings carry the list position and the custom values from
 * one dialog to the next, so a test that needs a certain starting type stores kSettingListPosition
 * first.
 */
#include "app/shell/CNewEmfDlg.h"

#include <gtest/gtest.h>

#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"

namespace corv {
namespace {

const std::string kTable = std::string(CORV_SOURCE_DATA_DIR) + "/SysTempl.dat";

// ASSERT_TRUE needs a function returning void, so a failed load is only recorded and the table
// still comes back; value checks that follow then fail too.
CSystemTemplateTable ShippedTable() {
    CSystemTemplateTable table;
    EXPECT_TRUE(table.Load(kTable));
    return table;
}

// The application's settings as a first start has them.
struct CApp : IPropertiesOwner {
    // Declaring in the constructor puts the defaults in place before a dialog reads them.
    CApp() { DeclareAppProperties(*this, {}); }
};

// Filled by position, so the field order matters here and in ValuesOf: {1, 10, 4, 400, 400, 50} is
// one staff, ten systems, four measures, both spacings 400 and line spacing 50.
struct TValues {
    std::int32_t staves, systems, measures, staffSpacing, systemSpacing, lineSpacing;
};

TValues ValuesOf(const CNewEmfDlg& dialog) {
    const NewScoreSettings& s = dialog.Choice().settings;
    return {s.stavesPerSystem, s.systemCount, s.measuresInSystem, s.staffSpacing, s.systemSpacing, s.lineSpacing};
}

// A failure names the field but points into this helper, so loops over rows need a SCOPED_TRACE to
// tell which row it was.
void ExpectValues(const CNewEmfDlg& dialog, const TValues& expected) {
    const TValues got = ValuesOf(dialog);
    EXPECT_EQ(got.staves, expected.staves);
    EXPECT_EQ(got.systems, expected.systems);
    EXPECT_EQ(got.measures, expected.measures);
    EXPECT_EQ(got.staffSpacing, expected.staffSpacing);
    EXPECT_EQ(got.systemSpacing, expected.systemSpacing);
    EXPECT_EQ(got.lineSpacing, expected.lineSpacing);
}

// OnOk comes first because it settles and stores the values; the 1 is then what DoModal returns.
int Ok(CNewEmfDlg& dialog) {
    dialog.OnOk();
    return 1;
}

TEST(CNewEmfDlgTest, AFirstStartSelectsSoloPartWithItsValues) {
    CApp app;
    CNewEmfDlg dialog(ShippedTable(), &app, kPaperLetter, kPortrait);
    ASSERT_EQ(dialog.DoModal([](CNewEmfDlg& d) {
        // Positions run from 0 to 17, with "Custom" last. The checks in here are EXPECT because a
        // failed ASSERT returns nothing and this lambda must return an int.
        EXPECT_EQ(d.ListTexts().size(), 18u);
        EXPECT_EQ(d.ListTexts().front(), "Solo / Part");
        EXPECT_EQ(d.ListTexts().back(), "Custom");
        EXPECT_EQ(d.ListPosition(), 0);
        EXPECT_FALSE(d.ValuesEditable());
        EXPECT_TRUE(d.TitlesEditable());
        EXPECT_EQ(d.WindowTitle(), "New Corvanelle Document");
        return Ok(d);
    }),
              1);
    ExpectValues(dialog, {1, 10, 4, 400, 400, 50});
    const TNewScoreChoice& choice = dialog.Choice();
    EXPECT_EQ(choice.settings.systemType, 0);
    EXPECT_EQ(choice.settings.title, "Untitled");
    EXPECT_EQ(choice.settings.beatsPerMinute, 120);
    EXPECT_EQ(choice.layout.staffCount, 1);
    // The new score's page starts as the default layout in portrait: Letter size, paper unset.
    EXPECT_EQ(choice.pageLayout.GetWidth(), 77724);
    // Lengths count 9144 to the inch: 8.5 times 9144 is 77724, and 11 times 9144 is 100584.
    EXPECT_EQ(choice.pageLayout.GetHeight(), 100584);
    EXPECT_EQ(choice.pageLayout.GetOrientation(), kPortrait);
    EXPECT_EQ(choice.pageLayout.GetPaperKind(), kPaperUnset);
}

TEST(CNewEmfDlgTest, PartInsertListsSoloAndPianoOnlyAndKeepsTheScoreTitles) {
    CApp app;
    // Position 11 does not exist in the two-entry part list, so the dialog has to open on 0
    // instead.
    app.SetSettingInt(CNewEmfDlg::kSettingListPosition, 11);  // Organ, chosen for a new score before
    CNewEmfDlg dialog(ShippedTable(), &app, kPaperA4, kPortrait);
    dialog.RunForPartInsert("Sonata", "Anon", [](CNewEmfDlg& d) {
        EXPECT_EQ(d.ListTexts(), (std::vector<std::string>{"Solo / Part", "Piano"}));
        EXPECT_EQ(d.ListPosition(), 0);
        EXPECT_FALSE(d.TitlesEditable());
        EXPECT_EQ(d.WindowTitle(), "New Part Settings");
        EXPECT_EQ(d.TypeLabel(), "System Type in Part");
        EXPECT_EQ(d.Choice().settings.title, "Sonata");
        EXPECT_EQ(d.Choice().settings.composer, "Anon");
        d.OnSystemTypeChosen(1);
        return Ok(d);
    });
    EXPECT_EQ(dialog.Choice().settings.systemType, 1);
    ExpectValues(dialog, {2, 6, 4, 317, 400, 50});
    EXPECT_EQ(dialog.Choice().settings.firstStaffValues[1], 2);  // the piano's bass staff
}

// Positions 0, 1 and 16 are taken as they are; 18, one past "Custom", and -1 fall back to 0 and
// its solo values.
TEST(CNewEmfDlgTest, RememberedListPositionsAndTypesBeyondTheList) {
    const struct {
        std::int32_t remembered;
        int position;
        TValues values;
    } rows[] = {
        {0, 0, {1, 10, 4, 400, 400, 50}},  {1, 1, {2, 6, 4, 317, 400, 50}}, {16, 16, {1, 8, 4, 400, 400, 50}},  // Drum
        {18, 0, {1, 10, 4, 400, 400, 50}},  // beyond the list
        {-1, 0, {1, 10, 4, 400, 400, 50}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remembered);
        CApp app;
        app.SetSettingInt(CNewEmfDlg::kSettingListPosition, row.remembered);
        CNewEmfDlg dialog(ShippedTable(), &app, kPaperLetter, kPortrait);
        // Returning 2 without OnOk shows that opening the dialog is enough to load the values.
        dialog.DoModal([](CNewEmfDlg&) { return 2; });
        EXPECT_EQ(dialog.ListPosition(), row.position);
        ExpectValues(dialog, row.values);
    }
}

// A system spacing below the staff spacing is lifted to it, here from 200 to 500. The test starts
// on Custom because that is the type whose values are remembered.
TEST(CNewEmfDlgTest, SystemSpacingIsRaisedToTheStaffSpacingOnOk) {
    CApp app;
    app.SetSettingInt(CNewEmfDlg::kSettingListPosition, CNewEmfDlg::kCustomType);
    CNewEmfDlg dialog(ShippedTable(), &app, kPaperLetter, kPortrait);
    dialog.DoModal([](CNewEmfDlg& d) {
        d.Settings().staffSpacing = 500;
        d.Settings().systemSpacing = 200;
        return Ok(d);
    });
    EXPECT_EQ(dialog.Choice().settings.systemSpacing, 500);
    // The raise has to come before the store, or the 200 that was entered would be remembered.
    EXPECT_EQ(app.GetSettingInt(CNewEmfDlg::kSettingSystemSpacing), 500);
}

TEST(CNewEmfDlgTest, OnlyCustomIsEditableAndRememberedInTheSettings) {
    CApp app;
    CNewEmfDlg dialog(ShippedTable(), &app, kPaperLetter, kPortrait);
    dialog.DoModal([](CNewEmfDlg& d) {
        // "SA, TB, Piano" shows its template's values and keeps nothing.
        d.OnSystemTypeChosen(7);
        EXPECT_FALSE(d.ValuesEditable());
        ExpectValues(d, {4, 4, 4, 317, 400, 50});
        d.OnSystemTypeChosen(CNewEmfDlg::kCustomType);
        EXPECT_TRUE(d.ValuesEditable());
        ExpectValues(d, {2, 3, 4, 317, 400, 50});  // the first start's remembered custom values
        // These six numbers differ from one another and from the custom values shown before, so a
        // field that is lost or stored under another id shows up below.
        d.Settings().stavesPerSystem = 1;
        d.Settings().systemCount = 5;
        d.Settings().measuresInSystem = 6;
        d.Settings().staffSpacing = 300;
        d.Settings().systemSpacing = 700;
        d.Settings().lineSpacing = 40;
        return Ok(d);
    });
    EXPECT_EQ(app.GetSettingInt(CNewEmfDlg::kSettingListPosition), CNewEmfDlg::kCustomType);
    const std::pair<std::int32_t, std::int32_t> stored[] = {
        {CNewEmfDlg::kSettingStavesPerSystem, 1},  {CNewEmfDlg::kSettingSystemCount, 5},
        {CNewEmfDlg::kSettingMeasuresInSystem, 6}, {CNewEmfDlg::kSettingStaffSpacing, 300},
        {CNewEmfDlg::kSettingSystemSpacing, 700},  {CNewEmfDlg::kSettingLineSpacing, 40},
    };
    for (const auto& [id, value] : stored)
        EXPECT_EQ(app.GetSettingInt(id), value) << id;
    const TSystemTemplateLayout& layout = dialog.Choice().layout;
    EXPECT_EQ(layout.staffCount, 1);
    EXPECT_EQ(layout.systemsPerPage, 5);
    EXPECT_EQ(layout.staves[0].distance, 700);  // the last staff: the system spacing

    // The next dialog starts on Custom with the remembered values; "SA, TB, Piano" chosen and confirmed leaves
    // them alone.
    CNewEmfDlg next(ShippedTable(), &app, kPaperLetter, kPortrait);
    next.DoModal([](CNewEmfDlg& d) {
        EXPECT_EQ(d.ListPosition(), CNewEmfDlg::kCustomType);
        ExpectValues(d, {1, 5, 6, 300, 700, 40});
        d.OnSystemTypeChosen(7);
        // 720 differs from the stored 300, so the loop below fails if confirming a template type
        // overwrites the custom settings.
        d.Settings().staffSpacing = 720;
        return Ok(d);
    });
    for (const auto& [id, value] : stored)
        EXPECT_EQ(app.GetSettingInt(id), value) << id;
}

// Custom has two staves on a first start. The first staff's distance is the staff spacing, 250,
// and the last one's is the system spacing, 600.
TEST(CNewEmfDlgTest, ATwoStaffCustomSystemSpacesItsStaves) {
    CApp app;
    app.SetSettingInt(CNewEmfDlg::kSettingListPosition, CNewEmfDlg::kCustomType);
    CNewEmfDlg dialog(ShippedTable(), &app, kPaperLetter, kPortrait);
    dialog.DoModal([](CNewEmfDlg& d) {
        d.Settings().staffSpacing = 250;
        d.Settings().systemSpacing = 600;
        return Ok(d);
    });
    const TSystemTemplateLayout& layout = dialog.Choice().layout;
    ASSERT_EQ(layout.staffCount, 2);
    EXPECT_EQ(layout.staves[0].distance, 250);
    EXPECT_EQ(layout.staves[0].staffNumber, 0);
    EXPECT_EQ(layout.staves[1].distance, 600);
    EXPECT_EQ(layout.staves[1].staffNumber, 1);
}

TEST(CNewEmfDlgTest, PageSetupTakesOnlyOkAndALandscapeSetGivesTheLandscapeValues) {
    CApp app;
    app.SetSettingInt(CNewEmfDlg::kSettingListPosition, 1);
    CNewEmfDlg dialog(ShippedTable(), &app, kPaperLetter, kPortrait);
    dialog.DoModal([](CNewEmfDlg& d) {
        // Builds a page setup callback that edits the set it is given and ends with the chosen
        // result. The inner lambda copies result because turn's parameter is gone by the time the
        // callback runs.
        const auto turn = [](int result) {
            return [result](CPageTemplateList& set) {
                set.InitDefaults(kPaperA4, kLandscape);
                return result;
            };
        };
        // Both calls turn the set they are given to A4 landscape, yet the choice must stay Letter
        // portrait: edits count only with result 1.
        d.RunPageSetup(turn(CNewEmfDlg::kPageSetupApply));
        d.RunPageSetup(turn(2));
        EXPECT_EQ(d.Choice().pageTemplates.GetOrientation(), kPortrait);
        EXPECT_EQ(d.Choice().pageTemplates.GetPaperKind(), kPaperLetter);
        ExpectValues(d, {2, 6, 4, 317, 400, 50});

        // Accepting the set also reloads the selected type for the new orientation: Piano goes
        // from 6 systems to 4 and from staff spacing 317 to 280.
        d.RunPageSetup(turn(1));
        EXPECT_EQ(d.Choice().pageTemplates.GetOrientation(), kLandscape);
        EXPECT_EQ(d.Choice().pageTemplates.GetPaperKind(), kPaperA4);
        EXPECT_EQ(d.Choice().pageLayout.GetOrientation(), kLandscape);
        ExpectValues(d, {2, 4, 4, 280, 360, 45});
        // A type chosen afterwards shows its landscape values too.
        d.OnSystemTypeChosen(0);
        ExpectValues(d, {1, 7, 4, 360, 360, 45});
        return Ok(d);
    });
    EXPECT_EQ(dialog.Choice().layout.systemsPerPage, 7);
}

TEST(CNewEmfDlgTest, WithoutATemplateTableTheListStaysAndNoValuesAreOffered) {
    // The list texts must not depend on the table, and OK has to work with a null settings owner.
    // With no template to read, ApplySystemType reports false and the layout keeps zero staves.
    CNewEmfDlg dialog(CSystemTemplateTable(), nullptr, kPaperLetter, kPortrait);
    dialog.DoModal([](CNewEmfDlg& d) {
        EXPECT_EQ(d.ListTexts().size(), 18u);
        EXPECT_FALSE(d.ApplySystemType(3, true));
        return Ok(d);
    });
    EXPECT_EQ(dialog.Choice().layout.staffCount, 0);
}

}  // namespace
}  // namespace corv
