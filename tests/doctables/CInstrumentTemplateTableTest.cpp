/*
 * Checks a table of instrument templates in its two stored forms, the binary body inside a
 * document and the text file in a data folder, and when tables are merged. The tests build a small
 * table, write it, read it into another and compare fields, bytes or whole tables. Damaged input
 * is held against a copy taken beforehand, because a refused read has to leave the table
 * unchanged. The later tests follow the constructor that takes the data folders, which tries the
 * user's file first and then the shipped one.
 */
#include "doctables/CInstrumentTemplateTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "doctables/TableTestSupport.h"
#include "platform/CDataFolders.h"
#include "platform/CodePage.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// The two rows cover different cases: the first has a negative transposition and a colour, the
// second the percussion mark. Drum scheme 7 is set so that tests can tell whether a storage form
// carries it: the text file does, the body does not.
CInstrumentTemplateTable TwoTemplates() {
    CInstrumentTemplateTable table;
    table.SetInstrumentScheme(1);
    table.SetDrumScheme(7);
    table.AddTemplate();
    table.SetName(0, "Violin");
    table.SetAbbreviation(0, "Vln.");
    table.GetAt(0).program = 40;
    table.GetAt(0).transposition = -12;
    table.GetAt(0).colour = 0x00C08040;
    table.AddTemplate();
    table.SetName(1, "Drum Set");
    table.SetAbbreviation(1, "Dr.");
    table.GetAt(1).program = 25;
    table.GetAt(1).percussion = 1;
    return table;
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the file is
// complete before a test loads it. Binary mode keeps line feeds from being translated.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CInstrumentTemplateTableTest, NewRowsArePianos) {
    CInstrumentTemplateTable table;
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.AddTemplate(), 0);
    EXPECT_EQ(table.GetName(0), "Piano");
    EXPECT_EQ(table.GetAbbreviation(0), "Piano");
    EXPECT_EQ(table.GetAt(0).index, 0);
    EXPECT_EQ(table.GetProgramName(0), "Grand Piano");
}

TEST(CInstrumentTemplateTableTest, BodyRoundTripsByteForByteWithWholeFields) {
    const CInstrumentTemplateTable table = TwoTemplates();
    CDizWriteStream out;
    table.Write(out);
    // A marker word follows the body. It reads back as 0xBEEF only if Read consumed exactly the
    // bytes that Write produced.
    out.WriteBE(0xBEEF, 2);
    const auto bytes = test::BytesOf(out);
    // count, scheme, then the first row: index word, name as all 26 bytes of the field under code 1.
    ASSERT_GE(bytes.size(), 10u);
    // Count, scheme and index word take bytes 0 to 5, so the code stands at 6, the length at 7 and
    // 8, and the text starts at 9.
    EXPECT_EQ(bytes[6], kTextCodeWindows1252);
    EXPECT_EQ(bytes[7] << 8 | bytes[8], 26);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[9]), 7), std::string("Violin\0", 7));

    CDizReadStream in(bytes);
    in.SetVersion(kDizVersion);
    CInstrumentTemplateTable read;
    // The value 9 differs from the source table's 7, so finding it again after Read proves that
    // the body neither sets nor resets it.
    read.SetDrumScheme(9);
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(in.ReadBE(2), 0xBEEFu);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetInstrumentScheme(), 1);
    EXPECT_EQ(read.GetDrumScheme(), 9) << "the drum scheme is not part of the body";
    EXPECT_EQ(read.GetName(0), "Violin");
    EXPECT_EQ(read.GetAt(0).transposition, -12);
    EXPECT_EQ(read.GetAt(0).colour, 0x00C08040u);
    EXPECT_EQ(read.GetAt(1).percussion, 1);
    EXPECT_EQ(read.GetAt(1).index, 1);
    EXPECT_EQ(test::BodyOf(read), test::BodyOf(table));
}

TEST(CInstrumentTemplateTableTest, BitFifteenMarksADrumTemplate) {
    CDizWriteStream out;
    out.WriteBE(1, 2);
    out.WriteBE(0, 2);
    // The word is 0x8005: bit 15 becomes the percussion mark and the rest gives index 5. The index
    // is taken from the stream, so row 0 may hold an index other than 0.
    out.WriteBE(0x8000 | 5, 2);
    out.WriteString("Kit", kTextCodeWindows1252);
    out.WriteString("K", kTextCodeWindows1252);
    out.WriteBE(0, 2);
    out.WriteBE(0, 2);
    out.WriteBE(0, 4);
    CInstrumentTemplateTable table;
    ASSERT_EQ(test::ReadBody(table, test::BytesOf(out)), test::ReadVerdict::Loaded);
    EXPECT_EQ(table.GetAt(0).percussion, 1);
    EXPECT_EQ(table.GetAt(0).index, 5);
    EXPECT_EQ(table.GetName(0), "Kit");
}

TEST(CInstrumentTemplateTableTest, OldStreamsCarryFourBytesAfterTheProgram) {
    // These versions sit on either side of the layout change: 275 still has the extra four bytes,
    // 276 does not.
    for (const std::uint16_t version : {275, 276}) {
        SCOPED_TRACE(version);
        CDizWriteStream out;
        out.WriteBE(1, 2);
        out.WriteBE(2, 2);
        out.WriteBE(0, 2);
        for (const char* text : {"Flute", "Fl."}) {
            // Strings of these versions are a two-byte length and the characters, without the code
            // byte that newer bodies put in front.
            out.WriteBE(static_cast<std::uint32_t>(std::strlen(text)), 2);
            for (const char* c = text; *c; ++c)
                out.WriteBE(static_cast<std::uint8_t>(*c), 1);
        }
        out.WriteBE(73, 2);
        // If the reader failed to skip these bytes, 0xDDDD would land in the transposition and the
        // colour would shift too.
        if (version < 276)
            out.WriteBE(0xDDDDDDDD, 4);
        // The value goes out as 0xFFFE and must be read back as a signed word to give -2 again.
        out.WriteBE(static_cast<std::uint16_t>(-2), 2);
        out.WriteBE(0x123, 4);
        CInstrumentTemplateTable table;
        ASSERT_EQ(test::ReadBody(table, test::BytesOf(out), version), test::ReadVerdict::Loaded);
        EXPECT_EQ(table.GetInstrumentScheme(), 2);
        EXPECT_EQ(table.GetAbbreviation(0), "Fl.");
        EXPECT_EQ(table.GetAt(0).program, 73);
        EXPECT_EQ(table.GetAt(0).transposition, -2);
        EXPECT_EQ(table.GetAt(0).colour, 0x123u);
    }
}

TEST(CInstrumentTemplateTableTest, MoreThan256RowsOrACutBodyLeaveTheTableAlone) {
    const CInstrumentTemplateTable before = TwoTemplates();
    CDizWriteStream tooMany;
    // One row more than the 256 that a table can hold.
    tooMany.WriteBE(257, 2);
    tooMany.WriteBE(0, 2);
    CInstrumentTemplateTable table = before;
    EXPECT_EQ(test::ReadBody(table, test::BytesOf(tooMany)), test::ReadVerdict::Refused);
    EXPECT_TRUE(table == before);

    test::RunDamageHarnessOverBody(test::BodyOf(before), [] { return CInstrumentTemplateTable(); });
}

TEST(CInstrumentTemplateTableTest, MergeMapsEqualRowsAndAppendsOthersUntilFull) {
    CInstrumentTemplateTable target = TwoTemplates();
    CInstrumentTemplateTable other = TwoTemplates();
    // The rename leaves row 0 without an equal in the target, while row 1 still matches. The map
    // therefore sends 0 to the appended row 2, and 1 to the existing row 1.
    other.SetName(0, "Viola");
    std::array<int, CInstrumentTemplateTable::kMaxTemplates> map{};
    target.MergeTable(other, map);
    EXPECT_EQ(map[0], 2);
    EXPECT_EQ(map[1], 1);
    // The source row had index 0; an appended row takes the index of its new place.
    EXPECT_EQ(target.GetAt(2).index, 2);
    EXPECT_EQ(target.GetName(2), "Viola");

    // AddTemplate returns the new row's index, and -1 once the table is full, which ends the loop.
    while (target.AddTemplate() >= 0) {
    }
    EXPECT_EQ(target.GetCount(), 256);
    other.SetName(0, "Cello");
    // "Cello" has no equal row and no room is left to append it, so there is no index to return.
    EXPECT_EQ(target.FindOrAddTemplate(other, 0), -1);
    EXPECT_EQ(target.FindByNameAndProgram("Drum Set", 25), 1);
    EXPECT_EQ(target.FindByNameAndProgram("drum set", 25), -1);
}

TEST(CInstrumentTemplateTableTest, TextFilePadsNamesWithFullStops) {
    CInstrumentTemplateTable table;
    table.SetDrumScheme(7);
    table.AddTemplate();
    table.SetName(0, "Violin");
    table.SetAbbreviation(0, "Vln.");
    table.GetAt(0).program = 40;
    table.GetAt(0).colour = 255;
    table.AddTemplate();
    table.SetName(1, std::string(25, 'A'));
    table.SetAbbreviation(1, std::string(11, 'B'));
    table.GetAt(1).transposition = -5;
    const std::string text = table.WriteText();
    // The first line holds the row count, the instrument scheme and the drum scheme. Names fill 26
    // places and abbreviations 12, counting the written \0 as one: "Violin" is 6 + 1 + 19 full
    // stops, "Vln." is 4 + 1 + 7. Texts of 25 and 11 characters fill their fields and get no
    // padding.
    EXPECT_EQ(text,
              "2, 0, 7,\n"
              "          0, \"Violin\\0...................\", \"Vln.\\0.......\",  40,   0, 0, 255, \"\\000\", "
              "\"\\000\", 0,\n"
              "          1, \"AAAAAAAAAAAAAAAAAAAAAAAAA\\0\", \"BBBBBBBBBBB\\0\",   0,  -5, 0,   0, \"\\000\", "
              "\"\\000\", 0,\n");

    CInstrumentTemplateTable read;
    ASSERT_TRUE(read.ReadText(text));
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetDrumScheme(), 7);
    EXPECT_EQ(read.GetName(0), "Violin");
    // The abbreviation's own full stop survives because the text ends at the backslash, not at the
    // first padding character.
    EXPECT_EQ(read.GetAbbreviation(0), "Vln.");
    EXPECT_EQ(read.GetName(1), std::string(25, 'A'));
    EXPECT_EQ(read.GetAbbreviation(1), std::string(11, 'B'));
    EXPECT_EQ(read.GetAt(1).transposition, -5);
    EXPECT_EQ(read.GetAt(0).colour, 255u);
    EXPECT_EQ(read.WriteText(), text);
}

TEST(CInstrumentTemplateTableTest, TextReaderRefusesRowsOutOfSequenceAndShrinksToTheFile) {
    const CInstrumentTemplateTable two = TwoTemplates();
    std::string text = two.WriteText();
    const std::size_t secondRow = text.find("          1,");
    ASSERT_NE(secondRow, std::string::npos);
    std::string wrong = text;
    // The row number is right-aligned behind ten spaces, so offset 10 is its digit. The second row
    // now claims to be number 2 where 1 is expected.
    wrong[secondRow + 10] = '2';
    CInstrumentTemplateTable table = two;
    // The file calls row 0 "Violin". With a different name here, a reader that stored rows before
    // meeting the bad one would be caught.
    table.SetName(0, "Mine");
    const CInstrumentTemplateTable before = table;
    EXPECT_FALSE(table.ReadText(wrong));
    EXPECT_TRUE(table == before) << "a file that breaks off leaves the table as it was";

    CInstrumentTemplateTable one;
    one.AddTemplate();
    one.SetName(0, "Oboe");
    CInstrumentTemplateTable shrinking = two;
    ASSERT_TRUE(shrinking.ReadText(one.WriteText()));
    EXPECT_EQ(shrinking.GetCount(), 1);
    EXPECT_EQ(shrinking.GetName(0), "Oboe");

    // In turn: no text, a count of zero, a count of one without its row, and a name that lacks the
    // backslash marking its end.
    for (const char* bad :
         {"", "0, 0, 6,\n", "1, 0, 6,\n", "1, 0, 6,\n        0, \"no backslash\", \"x\", 1, 2, 0, 3,\n"}) {
        SCOPED_TRACE(bad);
        CInstrumentTemplateTable t = two;
        EXPECT_FALSE(t.ReadText(bad));
        EXPECT_TRUE(t == two);
    }
}

TEST(CInstrumentTemplateTableTest, TextReaderSurvivesDamage) {
    const std::string text = TwoTemplates().WriteText();
    const std::vector<std::uint8_t> valid(text.begin(), text.end());
    const test::TReader read = [](std::span<const std::uint8_t> bytes) {
        CInstrumentTemplateTable table;
        return table.ReadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) ? test::ReadVerdict::Loaded
                                                                                           : test::ReadVerdict::Refused;
    };
    // The verdict is ignored here; every shortened text just has to be read to an end without a
    // crash.
    for (std::size_t length = 0; length < valid.size(); ++length)
        read(std::vector<std::uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)));
    test::RunSingleByteCorruptions(valid, read);
}

TEST(CInstrumentTemplateTableTest, NewTablesLoadTheUsersFileElseTheShippedOne) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    CInstrumentTemplateTable shipped;
    shipped.AddTemplate();
    shipped.SetName(0, "Shipped");
    WriteFile(temp / "program" / "instemp.dat", shipped.WriteText());
    EXPECT_EQ(CInstrumentTemplateTable(folders).GetName(0), "Shipped");

    CInstrumentTemplateTable mine;
    mine.AddTemplate();
    mine.SetName(0, "Mine");
    ASSERT_TRUE(mine.SaveUserFile(folders));
    EXPECT_TRUE(std::filesystem::exists(temp / "user" / "instemp.def"));
    EXPECT_EQ(CInstrumentTemplateTable(folders).GetName(0), "Mine");

    // A user file that breaks off falls back to the shipped file.
    std::string broken = TwoTemplates().WriteText();
    // The first line still announces two rows, but the text now stops after the first.
    broken.resize(broken.find("          1,"));
    WriteFile(temp / "user" / "instemp.def", broken);
    const CInstrumentTemplateTable fallback(folders);
    // One row named "Shipped" shows that nothing of the broken file's first row, "Violin", was
    // kept.
    EXPECT_EQ(fallback.GetCount(), 1);
    EXPECT_EQ(fallback.GetName(0), "Shipped");

    // Now the user file is broken and the shipped one is gone, so the constructor leaves an empty
    // table.
    std::filesystem::remove(temp / "program" / "instemp.dat");
    EXPECT_EQ(CInstrumentTemplateTable(folders).GetCount(), 0);
}

TEST(CInstrumentTemplateTableTest, TheShippedTemplatesReadBackWithTheirSourceTablesRows) {
    const std::filesystem::path data(CORV_SOURCE_DATA_DIR);
    std::ifstream source(data / "tables" / "instruments.txt");
    ASSERT_TRUE(source);
    int rows = 0;
    // Counts the rows of the source table, leaving out blank lines and lines that start with #.
    // The shipped file must hold exactly as many.
    for (std::string line; std::getline(source, line);)
        rows += !line.empty() && line.front() != '#';
    const CDataFolders folders({}, data);
    CInstrumentTemplateTable shipped;
    ASSERT_TRUE(shipped.LoadShippedFile(folders));
    EXPECT_EQ(shipped.GetCount(), rows);
    const int clarinet = shipped.FindByNameAndProgram("Clarinet in B-flat", 71);
    ASSERT_GE(clarinet, 0);
    EXPECT_EQ(shipped.GetAt(clarinet).transposition, -2);
    EXPECT_EQ(shipped.GetAbbreviation(clarinet), "Cl.");
    EXPECT_EQ(shipped.GetAt(0).colour, 0u);
    EXPECT_EQ(shipped.GetAt(7).colour, 0x0000C0u) << "violin red, stored as 0x00BBGGRR";
}

}  // namespace
}  // namespace corv
