/*
 * Checks the table of system templates, which is read from a text of blank-separated tokens, and
 * the page layout derived from one of its entries. Small texts built by a helper cover field
 * order, limits and refusals; a refused text must leave the loaded templates in place. The shipped
 * file is then read and compared with the expected names and value ranges, and is also cut at each
 * length and changed byte by byte. The last test covers the constructor that looks for the file in
 * the data folders.
 */
#include "doctables/CSystemTemplateTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CDataFolders.h"
#include "platform/FileIo.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// One template per line: name, score file, systems portrait and landscape, staff count, measures, the tablature
// and percussion tokens, then per staff spacing (2), number, distances (2), flag word and two values.
std::string Template(const std::string& name, int staves, const char* tab = "-", const char* perc = "-") {
    // Template("A", 1) gives "A A.diz 6 4 1 4 - -" and below it "70 60 0 300 250 0x010A 1 0". The
    // last value is the staff number times 7, so staves can be told apart.
    std::string text = name + " " + name + ".diz 6 4 " + std::to_string(staves) + " 4 " + tab + " " + perc;
    for (int s = 0; s < staves; ++s)
        text += "\n  70 60 " + std::to_string(s) + " 300 250 0x010A 1 " + std::to_string(s * 7);
    return text + "\n";
}

TEST(CSystemTemplateTableTest, ReadsTemplatesWithTheirStaves) {
    // The second entry carries T and P where the first has dashes, which shows that both marks are
    // read per template.
    const std::string text = "2\n" + Template("IDR_ST_SYSTEM_PIANO", 2) + Template("IDR_ST_SYSTEM_TAB", 1, "T", "P");
    CSystemTemplateTable table;
    ASSERT_TRUE(table.ReadText(text));
    ASSERT_EQ(table.GetCount(), 2);
    const TSystemTemplate& piano = table.GetAt(0);
    EXPECT_EQ(piano.scoreFile, "IDR_ST_SYSTEM_PIANO.diz");
    EXPECT_EQ(piano.systemsPortrait, 6);
    EXPECT_EQ(piano.systemsLandscape, 4);
    EXPECT_EQ(piano.staffCount, 2);
    EXPECT_EQ(piano.staves[1].staffNumber, 1);
    EXPECT_EQ(piano.staves[1].distanceLandscape, 250);
    EXPECT_EQ(piano.staves[1].flags, 0x010A);
    EXPECT_EQ(piano.staves[1].value2, 7);
    EXPECT_FALSE(piano.tablature);
    EXPECT_TRUE(table.GetAt(1).tablature);
    EXPECT_TRUE(table.GetAt(1).percussion);

    EXPECT_EQ(table.FindByName("IDR_ST_SYSTEM_PIANO"), 0);
    // Names are compared with case, so "Piano" does not find "PIANO".
    EXPECT_EQ(table.FindByName("IDR_ST_SYSTEM_Piano"), -1);

    TSystemTemplateLayout layout;
    // The last argument chooses the page: false takes the portrait values 6, 70 and 300, true the
    // landscape values 4, 60 and 250.
    ASSERT_TRUE(GetSystemTemplateLayout(layout, table, 0, false));
    EXPECT_EQ(layout.systemsPerPage, 6);
    EXPECT_EQ(layout.staves[0].lineSpacing, 70);
    EXPECT_EQ(layout.staves[0].distance, 300);
    ASSERT_TRUE(GetSystemTemplateLayout(layout, table, 0, true));
    EXPECT_EQ(layout.systemsPerPage, 4);
    EXPECT_EQ(layout.staves[1].lineSpacing, 60);
    EXPECT_EQ(layout.staves[2].lineSpacing, 100) << "staves beyond the template keep the defaults";
    EXPECT_EQ(layout.staves[2].distance, 200);
    EXPECT_EQ(layout.staves[2].value1, 1);
    // Two templates have indices 0 and 1, so 2 is the first index to be refused.
    EXPECT_FALSE(GetSystemTemplateLayout(layout, table, 2, false));
}

TEST(CSystemTemplateTableTest, TokensAreTakenExactly) {
    // A token counts when it has six characters and its last four are hex digits in either case.
    // The first two are not examined, so "zz010a" gives 0x010A, while "10A" is too short,
    // "0x010A0" too long and "0x0g0G" not hex; these give 0.
    const struct {
        const char* token;
        std::uint16_t flags;
    } flagCases[] = {{"0x010A", 0x010A}, {"zz010a", 0x010A}, {"00FFFF", 0xFFFF},
                     {"0x0g0G", 0},      {"10A", 0},         {"0x010A0", 0}};
    for (const auto& c : flagCases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(ParseHexFlagWord(c.token), c.flags);
    }
    CSystemTemplateTable table;
    // Lower-case t and p do not set the marks, and a template with no staves is still accepted.
    ASSERT_TRUE(table.ReadText("1\n" + Template("LOWER", 0, "t", "p")));
    EXPECT_FALSE(table.GetAt(0).tablature);
    EXPECT_FALSE(table.GetAt(0).percussion);
}

TEST(CSystemTemplateTableTest, AtMostTwentyTemplatesAreRead) {
    // The text announces and holds 25 templates. T0 to T19 are kept, T20 is the first one dropped,
    // and the read still succeeds.
    std::string text = "25\n";
    for (int i = 0; i < 25; ++i)
        text += Template("T" + std::to_string(i), 1);
    CSystemTemplateTable table;
    ASSERT_TRUE(table.ReadText(text));
    EXPECT_EQ(table.GetCount(), 20);
    EXPECT_EQ(table.FindByName("T20"), -1);
}

TEST(CSystemTemplateTableTest, DamagedFilesLeaveTheTableAlone) {
    CSystemTemplateTable table;
    ASSERT_TRUE(table.ReadText("1\n" + Template("KEEP", 1)));
    // In turn: staff counts of 33 and -1, a word where a number belongs, two templates announced
    // but one present, a negative template count, and an empty text.
    for (const std::string& bad : {std::string("1\nX X.diz 6 4 33 4 - -\n"), std::string("1\nX X.diz 6 4 -1 4 - -\n"),
                                   std::string("1\nX X.diz six 4 1 4 - -\n"), std::string("2\n") + Template("A", 1),
                                   std::string("-1\n"), std::string("")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(table.ReadText(bad));
        ASSERT_EQ(table.GetCount(), 1);
        EXPECT_EQ(table.GetAt(0).name, "KEEP");
    }

    const std::string text = "2\n" + Template("IDR_ST_SYSTEM_SOLO_PART", 1) + Template("IDR_ST_SYSTEM_PIANO", 2);
    const std::vector<std::uint8_t> valid(text.begin(), text.end());
    const test::TReader read = [](std::span<const std::uint8_t> bytes) {
        CSystemTemplateTable t;
        return t.ReadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) ? test::ReadVerdict::Loaded
                                                                                       : test::ReadVerdict::Refused;
    };
    // A cut inside the last number or token still leaves a readable (shorter) value there.
    std::set<std::size_t> cleanCuts;
    // The text ends in "7" and a line feed, so the loop names two lengths, size - 2 and size - 1.
    for (std::size_t cut = text.rfind(' ') + 1; cut < text.size(); ++cut)
        cleanCuts.insert(cut);
    test::ExpectTruncationsRefused(valid, read, cleanCuts);
    test::RunSingleByteCorruptions(valid, read);
}

TEST(CSystemTemplateTableTest, TheShippedTableListsEveryTypeAndSurvivesDamage) {
    std::vector<std::uint8_t> shipped;
    ASSERT_TRUE(ReadWholeFile(std::filesystem::path(CORV_SOURCE_DATA_DIR) / "SysTempl.dat", shipped));
    const auto read = [](std::span<const std::uint8_t> bytes, CSystemTemplateTable& t) {
        return t.ReadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    };
    CSystemTemplateTable table;
    ASSERT_TRUE(read(shipped, table));
    // The 18 system types of the new-document list in its order, the custom type last.
    const std::vector<std::string> names = {
        "IDR_ST_SYSTEM_SOLO_PART",  "IDR_ST_SYSTEM_PIANO",       "IDR_ST_SYSTEM_VOCAL_PIANO",
        "IDR_ST_SYSTEM_SOLO_PIANO", "IDR_ST_SYSTEM_TAB",         "IDR_ST_SYSTEM_GUITAR_TAB",
        "IDR_ST_SYSTEM_SA_TB",      "IDR_ST_SYSTEM_SA_TB_PIANO", "IDR_ST_SYSTEM_SATB",
        "IDR_ST_SYSTEM_SATB_PIANO", "IDR_ST_SYSTEM_DUET",        "IDR_ST_SYSTEM_ORGAN",
        "IDR_ST_SYSTEM_QUARTET",    "IDR_ST_SYSTEM_QUINTET",     "IDR_ST_SYSTEM_SMALL_ORCHESTRA",
        "IDR_ST_SYSTEM_ORCHESTRA",  "IDR_ST_SYSTEM_DRUM",        "IDR_ST_SYSTEM_CUSTOM"};
    // This assertion ends the test if the counts differ, so the loop below cannot index past the
    // names.
    ASSERT_EQ(table.GetCount(), static_cast<int>(names.size()));
    for (int i = 0; i < table.GetCount(); ++i) {
        const TSystemTemplate& t = table.GetAt(i);
        EXPECT_EQ(t.name, names[static_cast<std::size_t>(i)]);
        EXPECT_GE(t.staffCount, 1) << t.name;
        // Only the names ending in _TAB contain these three letters in a row; SA_TB and SATB do
        // not.
        EXPECT_EQ(t.tablature, t.name.find("TAB") != std::string::npos) << t.name;
        EXPECT_EQ(t.percussion, t.name == "IDR_ST_SYSTEM_DRUM") << t.name;
        // Every spacing fits the layout record and the ranges of the new-document dialog.
        for (int s = 0; s < t.staffCount; ++s) {
            const TStaffTemplate& staff = t.staves[static_cast<std::size_t>(s)];
            EXPECT_TRUE(staff.lineSpacingPortrait >= 18 && staff.lineSpacingPortrait <= 180) << t.name << s;
            EXPECT_TRUE(staff.distancePortrait >= 72 && staff.distancePortrait <= 1200) << t.name << s;
        }
    }
    EXPECT_EQ(table.GetAt(1).staves[0].flags, 0x0300);

    // Every cut and every changed byte is read or refused, never a crash or a read past the text.
    for (std::size_t cut = 0; cut < shipped.size(); ++cut) {
        CSystemTemplateTable t;
        // A shortened file may still be readable, so success is allowed, but it must not yield
        // more templates than the whole file.
        if (read({shipped.data(), cut}, t)) {
            EXPECT_LE(t.GetCount(), table.GetCount());
        }
    }
    const test::TReader verdict = [&](std::span<const std::uint8_t> bytes) {
        // A fresh table for each damaged text keeps one result from influencing the next.
        CSystemTemplateTable t;
        return read(bytes, t) ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    };
    test::RunSingleByteCorruptions(shipped, verdict);
}

TEST(CSystemTemplateTableTest, TheUsersFileComesFirst) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    std::filesystem::create_directories(temp / "program");
    const std::string shipped = "1\n" + Template("IDR_ST_SYSTEM_DRUM", 1);
    ASSERT_TRUE(WriteFileAtomically(temp / "program" / "SysTempl.dat",
                                    {reinterpret_cast<const std::uint8_t*>(shipped.data()), shipped.size()}));
    // Nothing was written to the user folder, so the lookup goes on to the program folder and
    // finds the file there.
    EXPECT_EQ(CSystemTemplateTable(folders).FindByName("IDR_ST_SYSTEM_DRUM"), 0);
    // Neither folder of this pair exists, and the constructor then leaves the table empty instead
    // of failing.
    EXPECT_EQ(CSystemTemplateTable(CDataFolders(temp / "user", temp / "none")).GetCount(), 0);
}

}  // namespace
}  // namespace corv
