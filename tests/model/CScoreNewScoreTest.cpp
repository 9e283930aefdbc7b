// New scores from the shipped staff-system templates: every listed template loads its document with the staves,
// clefs, keys, time and line breaks its table entry gives, the chosen page templates and the user's instrument
// templates, and the settings' texts and tempo; the custom type builds its part from the solo or piano template
// without a file; a missing or damaged template document fails; a new score saves and loads back unchanged.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "doctables/CSystemTemplateTable.h"
#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/NewPartSettings.h"
#include "platform/CDataFolders.h"
#include "platform/FileIo.h"
#include "support/DizIdRenaming.h"
#include "support/ScoreGridInvariants.h"
#include "support/TempFolder.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// The build defines CORV_SOURCE_DATA_DIR as the data folder of the source tree, so these tests run
// on the shipped SysTempl.dat and template documents. Changing that data can change the
// expectations below.
const fs::path kShippedData = CORV_SOURCE_DATA_DIR;

// The score keeps a pointer to the document beside it. The document is declared first, so it is
// constructed before the score and destroyed after it. Copying a fixture could leave the copy's
// score pointing at the first fixture's document, so each test makes its own as a local.
struct TNewScore {
    CStandaloneScoreDocument document;
    CScore score;
    TNewScore() { score.SetDocument(&document); }
    // The cast result is dereferenced at once, so the index must name an existing part that really
    // is a CPart. Call this after a creation or load has been asserted to succeed.
    CPart& Part(int index = 0) { return *dynamic_cast<CPart*>(score.GetPart(index)); }
};

// What the new-document dialog hands over for a listed type: the template's values for the page's orientation.
TNewScoreSettings SettingsFor(const CSystemTemplateTable& table, int type, bool landscape,
                              TSystemTemplateLayout& layout) {
    // The layout is an output: callers pass the same object on to CreateFromSettings with the
    // returned settings, and the two must describe the same type. EXPECT is used because
    // GoogleTest's ASSERT macros need a function that returns void, so after a failure here the
    // helper still goes on.
    EXPECT_TRUE(GetSystemTemplateLayout(layout, table, type, landscape));
    TNewScoreSettings settings;
    settings.part.systemType = type;
    TakeSystemTemplateLayout(settings.part, layout);
    settings.title = "Sonatina";
    settings.composer = "A. Pupil";
    // These three values come back as TDefaultTempo{3, true, 66} in the first test, so change both
    // places together.
    settings.tempoBeatUnit = 3;
    settings.tempoDotted = true;
    settings.beatsPerMinute = 66;
    return settings;
}

CPageTemplate PageOf(std::int32_t paper, std::int32_t orientation) {
    CPageTemplate page;
    page.SetPaper(paper, orientation);
    return page;
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // A failing ASSERT here leaves this helper but not the test that called it; the caller carries
    // on without the file.
    ASSERT_TRUE(WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

std::vector<std::uint8_t> SaveBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    // The bytes are copied out because the stream holding them ends with this function.
    return {out.Bytes().begin(), out.Bytes().end()};
}

// Walks the table and compares each created score with the entry it came from, so most expected
// values are read from SysTempl.dat rather than written here. SCOPED_TRACE adds the entry's name
// to a failure, while a failing ASSERT ends the whole walk, not just that entry.
TEST(CScoreNewScoreTest, EveryShippedTemplateGivesItsStavesClefsKeysTimeAndLayout) {
    test::CTempFolder user;
    const CDataFolders folders(user.Path(), kShippedData);
    // The user's own instrument templates replace those a template document brings.
    CInstrumentTemplateTable own;
    // The file must be saved before the first score is made, since CreateFromSettings reaches the
    // user's templates through the folders. One template with an unusual name makes the later
    // check sharp: a count other than 1 or a name other than "Shawm" would show that the
    // document's own templates stayed.
    own.AddTemplate();
    own.SetName(0, "Shawm");
    ASSERT_TRUE(own.SaveUserFile(folders));

    const CSystemTemplateTable table(folders);
    ASSERT_EQ(table.GetCount(), 18);
    // With 18 entries the indexes run from 0 to 17, and the last, 17, is the custom type. The loop
    // below stops before it and so visits the 17 types that load a document.
    EXPECT_EQ(table.GetCount() - 1, TNewPartSettings::kCustomSystemType);
    EXPECT_EQ(table.FindByName("IDR_ST_SYSTEM_SOLO_PART"), 0);
    EXPECT_EQ(table.FindByName("IDR_ST_SYSTEM_PIANO"), 1);
    EXPECT_GE(table.FindByName("IDR_ST_SYSTEM_DRUM"), 0);

    const CPageTemplateList chosen(kPaperLetter, kPortrait);
    for (int type = 0; type < TNewPartSettings::kCustomSystemType; ++type) {
        const TSystemTemplate& entry = table.GetAt(type);
        SCOPED_TRACE(entry.name);
        TSystemTemplateLayout layout;
        const TNewScoreSettings settings = SettingsFor(table, type, false, layout);
        TNewScore fixture;
        std::string error;
        ASSERT_TRUE(fixture.score.CreateFromSettings(&fixture.document, PageOf(kPaperLetter, kPortrait), settings,
                                                     layout, chosen, table, folders, &error))
            << error;
        ASSERT_EQ(fixture.score.GetPartCount(), 1);
        CPart& part = fixture.Part();
        EXPECT_EQ(test::CheckScoreGrid(part), std::vector<std::string>{});
        CSystemManager& manager = *part.GetSystemManager();
        ASSERT_EQ(manager.GetStaffCount(), entry.staffCount);
        // A system in the manager is one measure column, not one printed line, so the count is
        // lines times measures: 4 lines of 3 measures give 12 systems.
        EXPECT_EQ(manager.GetSystemCount(), entry.systemsPortrait * entry.measuresPerSystem);
        // Each line holds the template's measures per system.
        if (entry.systemsPortrait > 1) {
            // With 3 measures to a line, systems 0 to 2 fill the first line, so system 3 must open
            // the second. An entry with a single line has no such system, hence the condition.
            ASSERT_NE(part.FindLineBySystemIndex(entry.measuresPerSystem), nullptr);
            EXPECT_EQ(part.FindLineBySystemIndex(entry.measuresPerSystem)->GetFirstSystem(),
                      manager.GetSystem(entry.measuresPerSystem));
        }

        const CTimeSignatureChunk* time = manager.GetSystem(0)->GetTimeSignature();
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->GetNumerator(), 4);
        for (int s = 0; s < entry.staffCount; ++s) {
            const TStaffTemplate& want = entry.staves[static_cast<std::size_t>(s)];
            CStaff& staff = *manager.GetStaff(s);
            const CMeasure& first = *staff.GetMeasure(0);
            ASSERT_NE(first.GetClefAt(0), nullptr) << s;
            EXPECT_EQ(first.GetClefAt(0)->GetClefKind(), want.value1) << s;
            ASSERT_NE(first.GetKeySignature(), nullptr) << s;
            // The table stores the key as a signed number while the chunk reports a plain count,
            // so -3 and 3 both expect 3 here.
            EXPECT_EQ(first.GetKeySignature()->GetCount(), std::abs(want.value2)) << s;
            EXPECT_EQ(staff.GetTemplate(), want.staffNumber) << s;
            EXPECT_EQ(staff.GetGrouping(), static_cast<std::uint32_t>(want.flags)) << s;
            // Dividing by 10.0 keeps the fraction and the cast then cuts toward zero: a spacing of
            // 45 gives 4.5 * 127 = 571.5, stored as 571. Integer division would give 4 * 127 =
            // 508. The portrait value applies because the settings were taken with landscape
            // false.
            EXPECT_EQ(first.GetParam(2), static_cast<std::int32_t>(want.lineSpacingPortrait / 10.0 * 127)) << s;
        }

        EXPECT_EQ(fixture.score.GetTitle(), "Sonatina");
        EXPECT_EQ(fixture.score.GetComposer(), "A. Pupil");
        EXPECT_EQ(fixture.score.GetDefaultTempo(), (CScore::TDefaultTempo{3, true, 66}));
        ASSERT_EQ(fixture.score.GetInstrumentTemplates().GetCount(), 1);
        EXPECT_EQ(fixture.score.GetInstrumentTemplates().GetName(0), "Shawm");
        EXPECT_EQ(part.GetPageTemplates().GetPaperKind(), kPaperLetter);
        EXPECT_GT(fixture.score.GetPageCount(), 0);
    }
}

TEST(CScoreNewScoreTest, ChosenPageTemplatesReachEveryPartOfATemplateDocument) {
    test::CTempFolder user;
    const CDataFolders folders(user.Path(), kShippedData);
    const CSystemTemplateTable table(folders);
    const CPageTemplateList chosen(kPaperA4, kLandscape);
    TSystemTemplateLayout layout;
    // The landscape flag, the page and the chosen list all have to agree on orientation, so each
    // is set to landscape here.
    const TNewScoreSettings settings = SettingsFor(table, table.FindByName("IDR_ST_SYSTEM_PIANO"), true, layout);
    TNewScore fixture;
    ASSERT_TRUE(fixture.score.CreateFromSettings(&fixture.document, PageOf(kPaperA4, kLandscape), settings, layout,
                                                 chosen, table, folders));
    const CPageTemplateList& taken = fixture.Part().GetPageTemplates();
    EXPECT_EQ(taken.GetPaperKind(), kPaperA4);
    EXPECT_EQ(taken.GetOrientation(), kLandscape);
    for (int slot = 0; slot < kRoleSlotCount; ++slot) {
        EXPECT_EQ(taken.GetTemplate(slot).GetWidth(), chosen.GetTemplate(slot).GetWidth()) << slot;
        EXPECT_EQ(taken.GetTemplate(slot).GetHeight(), chosen.GetTemplate(slot).GetHeight()) << slot;
    }
    // The slot comparison would also pass if the chosen list itself were still upright; this
    // requires a page that is wider than tall.
    EXPECT_GT(taken.GetTemplate(kRolePlain).GetWidth(), taken.GetTemplate(kRolePlain).GetHeight());
}

TEST(CScoreNewScoreTest, CustomTypeBuildsTheSoloOrPianoPartWithoutAFile) {
    // A program folder with the table and no template documents at all.
    test::CTempFolder temp;
    fs::create_directories(temp / "program");
    // Copying just the table means that any attempt to open a template document finds no file, so
    // success below shows that the part was built without one.
    fs::copy_file(kShippedData / "SysTempl.dat", temp / "program" / "SysTempl.dat");
    const CDataFolders folders(temp / "user", temp / "program");
    const CSystemTemplateTable table(folders);
    ASSERT_EQ(table.GetCount(), 18);

    const struct {
        int staves;
        const char* templateName;
    } cases[] = {{1, "IDR_ST_SYSTEM_SOLO_PART"}, {2, "IDR_ST_SYSTEM_PIANO"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templateName);
        // This entry serves purely as the expected result; the call itself gets the custom type
        // and has to find the matching entry from the staff count.
        const TSystemTemplate& from = table.GetAt(table.FindByName(c.templateName));
        // The dialog's custom values: a layout that says only the staff count, and its own spacings.
        TSystemTemplateLayout layout;
        // The staff count picks the template: 1 leads to the solo entry, 2 to the piano entry. It
        // is set in the layout and again in the settings, and the two must match.
        layout.staffCount = static_cast<std::int16_t>(c.staves);
        TNewScoreSettings settings;
        settings.part.systemType = TNewPartSettings::kCustomSystemType;
        settings.part.stavesPerSystem = c.staves;
        // 3 lines of 2 bars give the 6 systems expected below.
        settings.part.lines = 3;
        settings.part.barsPerLine = 2;
        settings.part.staffSpacing = 317;
        settings.part.systemSpacing = 400;
        settings.part.lineSpacing = 50;
        settings.title = "Custom";
        TNewScore fixture;
        std::string error;
        // The page is Letter but the list is A4, so the paper check at the end can tell that the
        // part took its templates from the list and not from the page.
        ASSERT_TRUE(fixture.score.CreateFromSettings(&fixture.document, PageOf(kPaperLetter, kPortrait), settings,
                                                     layout, CPageTemplateList(kPaperA4, kPortrait), table, folders,
                                                     &error))
            << error;
        ASSERT_EQ(fixture.score.GetPartCount(), 1);
        CPart& part = fixture.Part();
        EXPECT_EQ(test::CheckScoreGrid(part), std::vector<std::string>{});
        CSystemManager& manager = *part.GetSystemManager();
        ASSERT_EQ(manager.GetStaffCount(), c.staves);
        EXPECT_EQ(manager.GetSystemCount(), 6);
        for (int s = 0; s < c.staves; ++s) {
            // The template's staff data, not the dialog's empty layout, gives the staves' templates and groups.
            EXPECT_EQ(manager.GetStaff(s)->GetTemplate(), from.staves[static_cast<std::size_t>(s)].staffNumber);
            EXPECT_EQ(manager.GetStaff(s)->GetGrouping(),
                      static_cast<std::uint32_t>(from.staves[static_cast<std::size_t>(s)].flags));
            EXPECT_NE(manager.GetStaff(s)->GetMeasure(0)->GetClefAt(0), nullptr);
        }
        // A new part takes the chosen page templates even though nothing of it is undoable.
        EXPECT_EQ(part.GetPageTemplates().GetPaperKind(), kPaperA4);
        EXPECT_EQ(fixture.score.GetTitle(), "Custom");
    }
}

// Four ways to fail, each of which must return false, give an error text and leave the score
// without parts. The piano entry has no document in this folder, the duet entry has one that can't
// be read, and the last two types lie outside the table.
TEST(CScoreNewScoreTest, AMissingOrDamagedTemplateFails) {
    test::CTempFolder temp;
    fs::create_directories(temp / "program" / "Templates");
    fs::copy_file(kShippedData / "SysTempl.dat", temp / "program" / "SysTempl.dat");
    WriteText(temp / "program" / "Templates" / "Duet.diz", "DIZ \x02\x49 not a document");
    const CDataFolders folders(temp / "user", temp / "program");
    const CSystemTemplateTable table(folders);

    const struct {
        const char* what;
        int type;
    } cases[] = {{"no file", table.FindByName("IDR_ST_SYSTEM_PIANO")},
                 {"damaged file", table.FindByName("IDR_ST_SYSTEM_DUET")},
                 {"negative type", -3},
                 {"type past the table", 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSystemTemplateLayout layout;
        TNewScoreSettings settings;
        // SettingsFor expects the table to know the type, so calling it with -3 or 40 would fail
        // the test in the helper. Those cases keep default settings.
        if (c.type >= 0 && c.type < table.GetCount())
            settings = SettingsFor(table, c.type, false, layout);
        // Needed for the cases that skipped SettingsFor; for the others it repeats the same value.
        settings.part.systemType = c.type;
        // Must follow SettingsFor, which fills the layout. With 1 or 2 staves a part could be
        // built without a file, as the custom type does, and could hide the failure this test
        // wants to see.
        layout.staffCount = 3;  // neither the solo nor the piano template
        TNewScore fixture;
        std::string error;
        EXPECT_FALSE(fixture.score.CreateFromSettings(&fixture.document, PageOf(kPaperLetter, kPortrait), settings,
                                                      layout, CPageTemplateList(), table, folders, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(fixture.score.GetPartCount(), 0);
    }

    // A table the user replaced can't lead out of the templates folder.
    const std::string entry = "IDR_ST_SYSTEM_ESCAPE ../../SysTempl.dat 4 3 1 4 - -\n 50 45 0 317 280 000000 1 0\n";
    CSystemTemplateTable escaping;
    // The text starts with the number of entries, 2, followed by the same entry twice. Type 0
    // below selects the first.
    ASSERT_TRUE(escaping.ReadText("2\n" + entry + entry));
    TSystemTemplateLayout layout;
    TNewScoreSettings settings;
    settings.part.systemType = 0;
    TNewScore fixture;
    std::string error;
    EXPECT_FALSE(fixture.score.CreateFromSettings(&fixture.document, PageOf(kPaperLetter, kPortrait), settings, layout,
                                                  CPageTemplateList(), escaping, folders, &error));
    // Checking the wording separates a refusal of the file name from a plain failure to open the
    // file, which would also return false.
    EXPECT_NE(error.find("plain file"), std::string::npos) << error;
}

// Saves a created score, loads the bytes into a second fixture and saves that again. Comparing the
// two byte streams covers whatever Save writes, including values that no line here checks by name.
TEST(CScoreNewScoreTest, NewScoresSaveAndLoadBackUnchanged) {
    test::CTempFolder user;
    const CDataFolders folders(user.Path(), kShippedData);
    const CSystemTemplateTable table(folders);
    for (const char* name : {"IDR_ST_SYSTEM_PIANO", "IDR_ST_SYSTEM_SATB_PIANO", "IDR_ST_SYSTEM_DRUM"}) {
        SCOPED_TRACE(name);
        TSystemTemplateLayout layout;
        const TNewScoreSettings settings = SettingsFor(table, table.FindByName(name), false, layout);
        TNewScore made;
        ASSERT_TRUE(made.score.CreateFromSettings(&made.document, PageOf(kPaperLetter, kPortrait), settings, layout,
                                                  CPageTemplateList(kPaperA4, kPortrait), table, folders));
        const std::vector<std::uint8_t> saved = SaveBytes(made.score);

        // A separate document and score, so nothing can carry over from the created one except
        // through the saved bytes.
        TNewScore loaded;
        CDizReadStream in(saved, &loaded.document);
        ASSERT_EQ(loaded.score.LoadFromStream(&loaded.document, in), ScoreLoadStatus::Loaded);
        EXPECT_EQ(loaded.score.GetTitle(), "Sonatina");
        EXPECT_EQ(loaded.score.GetDefaultTempo(), made.score.GetDefaultTempo());
        EXPECT_EQ(loaded.Part().GetSystemManager()->GetStaffCount(), made.Part().GetSystemManager()->GetStaffCount());
        // Ids may differ between the two saves, so they are left out of the comparison. The helper
        // returns a description of the first thing that differs, and an empty string means a
        // match.
        EXPECT_EQ(test::DifferenceBeyondIds(saved, SaveBytes(loaded.score)), "");
    }
}

}  // namespace
}  // namespace corv
