/*
 * Builds small scores in code, exports them to NIFF with CDIZ_FIN and checks the files through a
 * separate walker script run by Python. Most tests go through ExportAndDump, which finishes and
 * repaginates the score, writes it, requires a walk without findings and returns the walker's text
 * dump. ChunkLines and Fields then pick the lines of one chunk id out of that dump, and the tests
 * compare the hex payloads, tags and order they find. The rest call the exporter directly, for
 * file names, file errors, whole sets of scores and deliberately damaged files. Finish and
 * Repaginate come before an export of a built score, because the export works by page, line and
 * staff.
 */
#include "interchange/niff/CDIZ_FIN.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "interchange/niff/CNiffExportCollector.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "support/CTestEditDocument.h"
#include "support/Golden.h"
#include "support/TempFolder.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::Beat;
using test::CScoreBuilder;
using test::kEighth;
using test::kQuarter;
using test::kWhole;

// The outcome of one walker run. The status stays -1 when the process could not be started, so a
// check against 0 fails then too.
struct TWalk {
    int status = -1;
    std::string output;
};

// Runs the independent walker over a written file; with `dump` it prints the tree.
TWalk Walk(const std::filesystem::path& file, bool dump) {
    // The single quotes keep a path with spaces in one argument, and 2>&1 puts the walker's error
    // messages into the output, where a failing check prints them.
    std::string command =
        std::string(CORV_PYTHON3) + " " + CORV_NIFF_WALKER + (dump ? " --dump " : " ") + "'" + file.string() + "' 2>&1";
    TWalk walk;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return walk;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        walk.output.append(buffer, got);
    // pclose waits for the walker to end, so it comes after the loop has read to the end of the
    // output. It gives the wait status, not the bare exit code, but 0 still means a normal exit
    // with code 0.
    walk.status = pclose(pipe);
    return walk;
}

// Splits at line ends and drops them. A newline at the very end adds no empty last line, but blank
// lines inside the text are kept as empty strings.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The dump lines of chunks of one id, without their indentation.
std::vector<std::string> ChunkLines(const std::string& dump, const std::string& id) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(dump)) {
        // The id is compared as a prefix of the trimmed line, so callers can widen or narrow the
        // search: "I" finds ICOP, IART and ISFT alike, while "tmsl [02" takes only the time slices
        // whose payload starts with 02. Lines of spaces alone are skipped.
        const std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, id.size(), id) == 0)
            found.push_back(line.substr(start));
    }
    return found;
}

// The shared path from a built score to its dump. Tests that need the score laid out before they
// can finish building it call Finish and Repaginate themselves first, and this runs both again.
class CDIZ_FINTest : public ::testing::Test {
protected:
    // Exports the built score to song.nif and walks it: the walker must find nothing.
    std::string ExportAndDump(CScoreBuilder& b) {
        // Finish times the events and spells the pitches, and Repaginate lays out the pages and
        // lines from that. The exporter is made only afterwards, so it meets the finished layout.
        b.Finish();
        b.Score().Repaginate();
        CDIZ_FIN exporter(b.Score());
        const std::filesystem::path file = m_folder / "song.nif";
        // EXPECT and not ASSERT, since the fatal macros return without a value and cannot stand in
        // a function that returns a string. After a failed export the walks below still run and
        // add their own output to the report.
        EXPECT_EQ(exporter.ExportParts(file.string()), CDIZ_FIN::kWritten) << exporter.GetError();
        // Two runs on the same file: the plain one gives the verdict, the second only the text
        // that the tests search.
        const TWalk clean = Walk(file, false);
        EXPECT_EQ(clean.status, 0) << clean.output;
        return Walk(file, true).output;
    }
    // gtest makes a new fixture object for each test, so tests do not share this folder. A test
    // that exports twice writes song.nif twice, and its second dump describes the second score.
    test::CTempFolder m_folder;
};

// A single part goes to exactly the path given, while several parts go to numbered files beside it
// and leave the given name unused.
TEST_F(CDIZ_FINTest, OnePartWritesTheGivenPathThreePartsNumberedFiles) {
    CScoreBuilder one;
    one.AddPart(1, 1);
    one.Chord(0, 0, Beat(0), kWhole, {test::kE4});
    ExportAndDump(one);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "song.nif"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "song_part1.nif"));

    // A second folder, because the first already holds a song.nif and the check that three parts
    // leave none would fail there.
    test::CTempFolder other;
    CScoreBuilder three;
    test::BuildThreeParts(three);
    three.Finish();
    three.Score().Repaginate();
    CDIZ_FIN exporter(three.Score());
    EXPECT_EQ(exporter.ExportParts((other / "song.nif").string()), CDIZ_FIN::kWritten);
    EXPECT_FALSE(std::filesystem::exists(other / "song.nif"));
    for (const char* name : {"song_part1.nif", "song_part2.nif", "song_part3.nif"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(other / name));
        const TWalk walk = Walk(other / name, false);
        EXPECT_EQ(walk.status, 0) << walk.output;
    }
    // The index counts from zero and the file number from one, so part 9 becomes 10, with no zeros
    // in front.
    EXPECT_EQ(CDIZ_FIN::MakePartFileName("S.nif", 9), "S_part10.nif");
}

// Goes through the ways a target can refuse to be written and checks the result code, the message
// and what is left on disk after each.
TEST_F(CDIZ_FINTest, FileErrorsKeepWhatWasThereAndSayWhy) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    b.Finish();
    b.Score().Repaginate();
    CDIZ_FIN exporter(b.Score());
    // The folder is absent and the export must not create it: the listing further down holds only
    // "plain" and "taken.nif".
    EXPECT_EQ(exporter.ExportParts((m_folder / "missing" / "song.nif").string()), CDIZ_FIN::kFileError);
    EXPECT_NE(exporter.GetError().find("Part 1"), std::string::npos) << exporter.GetError();

    // Paths that no user, not even the superuser, can write: a file standing where the folder should be, and a
    // folder standing where the file should be. The folder keeps what it held and gains no stray file.
    { std::ofstream(m_folder / "plain") << "a file"; }
    std::filesystem::create_directories(m_folder / "taken.nif" / "inside");
    for (const std::filesystem::path& path : {m_folder / "plain" / "song.nif", m_folder / "taken.nif"}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(exporter.ExportParts(path.string()), CDIZ_FIN::kFileError);
        // rfind from position 0 can match only at the very start, so this asks whether the message
        // begins with the part's number. The same idiom serves as "starts with" throughout these
        // tests.
        EXPECT_EQ(exporter.GetError().rfind("Part 1: ", 0), 0u) << exporter.GetError();
        EXPECT_GT(exporter.GetError().size(), std::string("Part 1: ").size() + path.string().size())
            << "the reason follows the path: " << exporter.GetError();
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "taken.nif" / "inside"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    // An exact list and not a search, so a temporary file left behind by one of the failed exports
    // would show here.
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "taken.nif"}));

    // A folder the user may not write: the file already there stays as it was, and nothing else is left.
    const std::filesystem::path locked = m_folder / "locked";
    std::filesystem::create_directory(locked);
    { std::ofstream(locked / "song.nif") << "before"; }
    std::filesystem::permissions(locked / "song.nif", std::filesystem::perms::owner_read);
    // Read and execute without write: the folder can still be entered and listed for the checks
    // below, but no entry can be created, renamed or removed in it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The superuser is not held back by permission bits, so the export would succeed there and the
    // case is left out.
    if (geteuid() != 0) {
        EXPECT_EQ(exporter.ExportParts((locked / "song.nif").string()), CDIZ_FIN::kFileError);
        std::ifstream in(locked / "song.nif");
        std::string text;
        in >> text;
        EXPECT_EQ(text, "before");
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(locked))
            ++files;
        // One entry is the old song.nif itself; a second would be a leftover of the failed export.
        EXPECT_EQ(files, 1);
    }
    // Outside the condition, so it also runs for the superuser. Without write permission on the
    // folder an ordinary user could not delete song.nif along with the temporary folder.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// Checks what is written ahead of the music: the info chunks, the fonts from the text styles, and
// the part row from the instrument template.
TEST_F(CDIZ_FINTest, SetupSectionFromTemplatesStylesAndTitles) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    b.Chord(0, 0, Beat(0), kWhole, {test::kE4});
    CInstrumentTemplateTable& templates = b.Score().GetInstrumentTemplates();
    const int flute = templates.AddTemplate();
    templates.SetName(flute, "Flute");
    templates.SetAbbreviation(flute, "Fl.");
    templates.GetAt(flute).transposition = -2;
    // This is a copy, so the changes below reach the score only through the SetAt loop.
    std::vector<tagETextStyle> styles = b.Score().GetTextStyles().Styles();
    ASSERT_GE(styles.size(), 2u);
    // The two weights lie on either side of the bold limit: 600 is written as not bold, 700 as
    // bold. The height of -40 is written as its size in twentieths, 40 x 20 = 800 = 0x0320.
    styles[0].lfWeight = 600;
    styles[0].lfHeight = -40;
    styles[1].lfWeight = 700;
    styles[1].lfItalic = 1;
    for (std::size_t i = 0; i < styles.size(); ++i)
        b.Score().GetTextStyles().SetAt(static_cast<int>(i), styles[i]);
    std::string dump = ExportAndDump(b);
    const std::vector<std::string> info = ChunkLines(dump, "I");
    ASSERT_EQ(info.size(), 3u) << dump;  // no composer, no title
    EXPECT_EQ(info[0].rfind("ICOP 'Converted to NIFF by ", 0), 0u);
    EXPECT_EQ(info[2], "ISFT \"TARQUEL's CORVANELLE\"");
    const std::vector<std::string> fonts = ChunkLines(dump, "fntd");
    ASSERT_GE(fonts.size(), 2u);
    EXPECT_NE(fonts[0].find("03200000ffff00]"), std::string::npos) << fonts[0];  // 800 twentieths, not bold
    EXPECT_NE(fonts[1].find("ffff03]"), std::string::npos) << fonts[1];          // bold and italic
    EXPECT_EQ(ChunkLines(dump, "nnfo"), std::vector<std::string>{"nnfo [36620000000000000201012cffff]"});
    const std::vector<std::string> parts = ChunkLines(dump, "part");
    ASSERT_EQ(parts.size(), 1u) << dump;
    // Part 0, name at 0 and abbreviation at 6 in the string table, one staff, no MIDI channel or cable, down a tone.
    EXPECT_EQ(parts[0].rfind("part [0000000000000000000601fffffe] 'Flute' 'Fl.'", 0), 0u) << parts[0];
    EXPECT_NE(parts[0].find("23:010000 23:02000a 23:030014 23:04001e"), std::string::npos) << parts[0];

    CScoreBuilder titled;
    titled.AddPart(1, 1);
    titled.Score().SetTitle("Song");
    titled.Score().SetComposer("Anon");
    // This second score has no text styles at all, so the export meets an empty style table.
    titled.Score().GetTextStyles().SetSize(0);
    dump = ExportAndDump(titled);
    // The three chunks of the untitled score plus one for the title and one for the composer.
    EXPECT_EQ(ChunkLines(dump, "I").size(), 5u);
    EXPECT_EQ(ChunkLines(dump, "IART"), std::vector<std::string>{"IART 'Anon'"});
    EXPECT_NE(dump.find("LIST fnts\n    stbl") == std::string::npos && dump.find("LIST fnts\n    LIST INFO"),
              std::string::npos)
        << dump;
}

// One barline of the model can become several chunks, one for each stroke, so the test counts
// strokes over the whole line.
TEST_F(CDIZ_FINTest, FinalAndDoubleBarlinesAreThinThickAndThinThin) {
    CScoreBuilder b;
    b.AddPart(1, 3);
    for (int bar = 0; bar < 3; ++bar)
        b.Chord(0, bar, Beat(0), kWhole, {test::kG4});
    // Type 2 is the double barline, written as two thin strokes (01, 01). Type 3 below is the
    // final one, a thin stroke and then a thick one (01, 02).
    b.EndBarline(0).SetParam(0, 2);
    b.EndBarline(2).SetParam(0, 3);
    const std::string dump = ExportAndDump(b);
    std::vector<std::string> lines;
    // The text "barl [" is six characters long, so the two taken after it are the first payload
    // byte.
    for (const std::string& line : ChunkLines(dump, "barl"))
        lines.push_back(line.substr(6, 2));
    // Line start, bar 1 double, bar 2 single, bar 3 final.
    EXPECT_EQ(lines, (std::vector<std::string>{"01", "01", "01", "01", "01", "02"})) << dump;
}

// Checks both halves of a tuplet: the tupl chunks joined by one ID, and the times of the slices
// its notes stand on.
TEST_F(CDIZ_FINTest, TripletIsOneSymbolOfFourNodes) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    auto& a = b.Chord(0, 0, Beat(0), kEighth, {test::kG4});
    // A quarter spans 0x2000, and a third of it is 2730.67, so the second and third notes sit at
    // the rounded-down positions 0xAAA (2730) and 0x1555 (5461).
    auto& c = b.Chord(0, 0, Beat(0) + 0xAAA, kEighth, {test::kA4});
    auto& d = b.Chord(0, 0, Beat(0) + 0x1555, kEighth, {test::kB4});
    b.Tuplet(0, {&a, &c, &d}, 3, 2);
    b.Chord(0, 0, Beat(1), kQuarter, {test::kG4});
    const std::string dump = ExportAndDump(b);
    const std::vector<std::string> tuplets = ChunkLines(dump, "tupl");
    ASSERT_EQ(tuplets.size(), 3u) << dump;
    // The 3 and the 2 of the Tuplet call appear here as 0003 and 0002.
    EXPECT_NE(tuplets[0].find("45:00030001000200010000"), std::string::npos) << tuplets[0];
    EXPECT_NE(tuplets[0].find("28:0004"), std::string::npos) << tuplets[0];
    // "18:" and four hex digits make seven characters: the ID that marks chunks as nodes of one
    // symbol. The other nodes must carry the same text.
    const std::string id = tuplets[0].substr(tuplets[0].find("18:"), 7);
    EXPECT_NE(tuplets[1].find(id), std::string::npos);
    EXPECT_NE(tuplets[2].find(id), std::string::npos);
    // The event slices of the measure: 0, 1/12, 2/12, then the quarter at 1/4.
    std::vector<std::string> times;
    // Only slices whose payload starts with 02 are events. The eight digits after that byte are a
    // 16-bit numerator and a 16-bit denominator, so 0001000c reads as 1/12.
    for (const std::string& line : ChunkLines(dump, "tmsl [02"))
        times.push_back(line.substr(8, 8));
    ASSERT_GE(times.size(), 4u) << dump;
    EXPECT_EQ(times[0], "00000001");
    EXPECT_EQ(times[1], "0001000c");
    // The fractions are exact and in lowest terms although the positions in the model are rounded:
    // 0x1555 of a bar of 0x8000 comes out as 1/6, not as 5461/32768.
    EXPECT_EQ(times[2], "00010006");
    EXPECT_EQ(times[3], "00010004");
}

TEST_F(CDIZ_FINTest, HyphenatedSyllablesJoinOnTheFirstEvent) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    const char* syllables[] = {"Hal", "le", "lu", "jah"};
    for (int i = 0; i < 4; ++i) {
        auto& chord = b.Chord(0, 0, Beat(i), kQuarter, {test::kG4});
        // The separator follows its syllable: a hyphen after the first three, and a blank after
        // the last to end the word.
        b.Lyric(chord, 0, syllables[i], i < 3 ? '-' : ' ');
    }
    const std::string dump = ExportAndDump(b);
    const std::vector<std::string> lyrics = ChunkLines(dump, "lyrc");
    ASSERT_EQ(lyrics.size(), 4u) << dump;
    // The whole word stands on the first event. Four backslashes in this literal are two in the
    // dump line.
    EXPECT_NE(lyrics[0].find("'Hal\\\\-le\\\\-lu\\\\-jah'"), std::string::npos) << lyrics[0];
    // The whole line is compared, so a syllable written a second time on its own event would fail
    // here: the dump shows a dash where the first line has its quoted text.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(lyrics[i], "lyrc [ffffffff01] - 3:746d736c 18:ffff") << lyrics[i];
}

TEST_F(CDIZ_FINTest, SignaturesAndClefs) {
    CScoreBuilder b;
    b.AddPart(1, 2);
    b.Key(0, 0, 3, 0x20);
    b.Time(0, 6, 8);
    // A beat type of 0 is the special case: the file gets ffff for it instead of two numbers,
    // while the ordinary 6/8 of the first bar is written as 0608.
    b.Time(1, 4, 0);
    b.Chord(0, 0, Beat(0), kQuarter, {test::kG4}, 1);
    b.Chord(0, 1, Beat(0), kWhole, {test::kG4});
    const std::string dump = ExportAndDump(b);
    // The staff's clef is written once and not again for the second bar, which has no clef change.
    EXPECT_EQ(ChunkLines(dump, "clef").size(), 1u) << dump;
    const std::vector<std::string> keys = ChunkLines(dump, "keys");
    ASSERT_FALSE(keys.empty()) << dump;
    EXPECT_EQ(keys[0].substr(0, 9), "keys [0a]");  // three flats, straight after the clef
    const std::vector<std::string> times = ChunkLines(dump, "time");
    ASSERT_EQ(times.size(), 2u) << dump;
    EXPECT_EQ(times[0].substr(0, 11), "time [0608]");
    EXPECT_EQ(times[1].substr(0, 11), "time [ffff]");
    // A dotted quarter lasts 3/8.
    const std::vector<std::string> notes = ChunkLines(dump, "note");
    ASSERT_FALSE(notes.empty());
    // A quarter with one dot is 1/4 + 1/8 = 3/8, written as 0003 and then 0008.
    EXPECT_EQ(notes[0].substr(0, 19), "note [0402" + std::string("00030008]"));
}

TEST_F(CDIZ_FINTest, FixtureScoresWalkClean) {
    for (const test::TMusicXmlFixture& fixture : test::MusicXmlFixtures()) {
        SCOPED_TRACE(fixture.name);
        CScoreBuilder b;
        fixture.build(b);
        b.Finish();
        b.Score().Repaginate();
        // A new folder for each fixture, so that the loop over its entries sees this score's files
        // alone, be it one file or one for each part.
        test::CTempFolder folder;
        CDIZ_FIN exporter(b.Score());
        // ASSERT ends the whole test at the first fixture that cannot be written, as there would
        // be nothing to walk; findings of the walker below are collected and the loop goes on.
        ASSERT_EQ(exporter.ExportParts((folder / "fixture.nif").string()), CDIZ_FIN::kWritten) << exporter.GetError();
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            const TWalk walk = Walk(entry.path(), false);
            EXPECT_EQ(walk.status, 0) << walk.output;
        }
    }
}

// Substrings of the dump lines of one chunk id, from `from` for `count` characters.
std::vector<std::string> Fields(const std::string& dump, const std::string& id, std::size_t from, std::size_t count) {
    // The count is cut off at the end of a line, but a line shorter than `from` makes substr
    // throw, so `from` must lie inside every line of that id.
    std::vector<std::string> found;
    for (const std::string& line : ChunkLines(dump, id))
        found.push_back(line.substr(from, count));
    return found;
}

TEST_F(CDIZ_FINTest, DirectionsBecomeTheirChunks) {
    CScoreBuilder b;
    test::BuildDirections(b);
    const std::string dump = ExportAndDump(b);
    // The mf, the metronome mark (a dotted quarter at 80) and the pedal marks, down then up.
    EXPECT_EQ(Fields(dump, "dynm", 0, 9), std::vector<std::string>{"dynm [06]"}) << dump;
    // The beat is 0003 over 0008, three eighths of a whole note, and 0x0050 is 80.
    EXPECT_EQ(Fields(dump, "tmpo", 0, 27), std::vector<std::string>{"tmpo [ffffffff000300080050]"}) << dump;
    EXPECT_EQ(Fields(dump, "pdlp", 0, 9), (std::vector<std::string>{"pdlp [01]", "pdlp [02]"})) << dump;
    // Two hairpins, a crescendo then a diminuendo, each opened and closed under one ID.
    const std::vector<std::string> hairpins = ChunkLines(dump, "hrpn");
    ASSERT_EQ(hairpins.size(), 4u) << dump;
    // The first byte tells the nodes apart: 02 opens the crescendo, 01 the diminuendo, and 00
    // closes either.
    EXPECT_EQ(Fields(dump, "hrpn", 0, 9),
              (std::vector<std::string>{"hrpn [02]", "hrpn [00]", "hrpn [01]", "hrpn [00]"}));
    // "hrpn [02] " is ten characters long, so these seven are the tag 18 with its ID, which the
    // opening and closing nodes must share.
    EXPECT_EQ(hairpins[0].substr(10, 7), hairpins[1].substr(10, 7));
    // Octave lines above and below, with their texts.
    const std::vector<std::string> octaves = ChunkLines(dump, "octv");
    ASSERT_EQ(octaves.size(), 4u) << dump;
    // The chunks come in pairs, so 0 and 2 open the two lines and carry the texts, while 1 and 3
    // close them.
    EXPECT_NE(octaves[0].find("'8va'"), std::string::npos) << octaves[0];
    EXPECT_NE(octaves[2].find("'8vb'"), std::string::npos) << octaves[2];
    EXPECT_EQ(octaves[1].substr(0, 21), "octv [000000ffffffff]");
    // The two-line text in its own style.
    std::vector<std::string> texts;
    for (const std::string& line : ChunkLines(dump, "text")) {
        // A text chunk with the tag 41 holds the staff's name and not a direction, so it is left
        // out. What remains is cut to start at the opening quote.
        if (line.find("41:") == std::string::npos)
            texts.push_back(line.substr(line.find('\'')));
    }
    // One text of two lines in the model becomes two text chunks, in reading order.
    ASSERT_EQ(texts.size(), 2u) << dump;
    EXPECT_EQ(texts[0].substr(0, 7), "'dolce'");
    EXPECT_EQ(texts[1].substr(0, 13), "'e cantabile'");
}

TEST_F(CDIZ_FINTest, RepeatsEndingsAndJumps) {
    CScoreBuilder b;
    test::BuildForm(b);
    const std::string dump = ExportAndDump(b);
    // Thirteen characters take in "rept [" with the three payload bytes and the closing bracket,
    // and leave out the tags after them.
    std::vector<std::string> signs = Fields(dump, "rept", 0, 13);
    // Dots after the left repeat, dots before the right repeat, then the jumps: Fine, To Coda, segno, coda.
    EXPECT_EQ(signs, (std::vector<std::string>{"rept [000a01]", "rept [000a02]", "rept [001106]", "rept [001306]",
                                               "rept [000106]", "rept [000206]"}))
        << dump;
    const std::vector<std::string> lines = Fields(dump, "barl", 6, 2);
    // Guards the step of two back from the end in the next check, which looks at the last two
    // strokes and ignores however many come before.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"01", "02"}))
        << "the final barline, thin then thick";
}

// Two limits in one score: staff numbers too large for two decimal digits, and more verses than
// the export writes.
TEST_F(CDIZ_FINTest, StaffNumbersPastAHundredAndLyricsPastEightVerses) {
    CScoreBuilder b;
    b.AddPart(102, 1);
    b.Chord(101, 0, Beat(0), kWhole, {test::kG4});
    auto& chord = b.Chord(0, 0, Beat(0), kWhole, {test::kG4});
    for (int line = 0; line < 10; ++line)
        b.Lyric(chord, line, "la" + std::to_string(line), ' ');
    const std::string dump = ExportAndDump(b);
    const std::vector<std::string> lyrics = ChunkLines(dump, "lyrc");
    ASSERT_EQ(lyrics.size(), 8u) << "verses past the eighth are left out";
    EXPECT_NE(lyrics[7].find("08] 'la7'"), std::string::npos) << lyrics[7];
    // 0x0065 is 101, the zero-based index of the last of the 102 staves.
    EXPECT_NE(dump.find("18:0065"), std::string::npos) << "the staff numbered 101";
}

// Reads the big-endian 32-bit body size that follows the four-character id at `chunk`: bytes 00 00
// 01 48 give 328. Nothing is checked, so the eight header bytes must lie inside the vector. Each
// byte is widened before its shift, which keeps a high first byte from running into the sign bit
// of an int.
std::size_t ReadSize(const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
    return (std::size_t{bytes[chunk + 4]} << 24) | (std::size_t{bytes[chunk + 5]} << 16) |
           (std::size_t{bytes[chunk + 6]} << 8) | bytes[chunk + 7];
}

TEST_F(CDIZ_FINTest, ArticulationsOrnamentsAndTremolosFollowTheirStem) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    CStemChunk& chord = b.Chord(0, 0, Beat(0), kWhole, {test::kG4});
    // A copy of the chord's marks; the changes take effect only with SetArticulations below. The
    // signed side, -1 for above and 1 for below, is stored in unsigned bytes, hence the casts.
    CStemArticulations marks = chord.GetArticulations();
    marks.bytes[CStemArticulations::kStaccato] = 1;                            // below
    marks.bytes[CStemArticulations::kAccent] = static_cast<std::uint8_t>(-1);  // above
    marks.bytes[CStemArticulations::kMordent] = static_cast<std::uint8_t>(-1);
    marks.bytes[CStemArticulations::kOrnamentLower] = 0x80;  // a sharp with the mordent
    marks.bytes[CStemArticulations::kTremoloStrokes] = 3;
    chord.SetArticulations(marks);
    // The fermata is set on the chord by its own call and not through the marks, yet it belongs in
    // the same run of chunks below.
    chord.SetFermata(-1);
    const std::string dump = ExportAndDump(b);
    std::vector<std::string> after;
    bool seen = false;
    // Gathers the lines between the first stem and the first note after it, so the test fails both
    // when a mark is missing and when it is written after the note head.
    for (const std::string& line : Lines(dump)) {
        const std::string text = line.substr(line.find_first_not_of(' '));
        if (text.rfind("stem", 0) == 0)
            seen = true;
        else if (seen && text.rfind("note", 0) == 0)
            break;
        else if (seen)
            after.push_back(text);
    }
    // The staccato is the only mark set below, and its chunk alone has the tag 22 ending in 0200;
    // the marks set above end in 0100. The three tremolo strokes are the 03 of the last line.
    EXPECT_EQ(after,
              (std::vector<std::string>{"artc [0008] 22:000100", "artc [0002] 22:000100", "artc [0004] 22:000200",
                                        "ornm [0002] 22:000100", "acdl [04] 38: 3:6f726e6d 22:000100", "tmlo [0300]"}))
        << dump;
}

TEST_F(CDIZ_FINTest, SlurIsTwoNodesOnItsStems) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    CStemChunk& from = b.Chord(0, 0, Beat(0), kQuarter, {test::kG4});
    b.Chord(0, 0, Beat(1), kQuarter, {test::kA4});
    CStemChunk& to = b.Chord(0, 0, Beat(2), test::kHalf, {test::kB4});
    b.Slur(0, from, to);
    const std::string dump = ExportAndDump(b);
    const std::vector<std::string> slurs = ChunkLines(dump, "slur");
    ASSERT_EQ(slurs.size(), 2u) << dump;
    const std::string id = slurs[0].substr(slurs[0].find("18:"), 7);
    EXPECT_NE(slurs[0].find("28:0002"), std::string::npos) << slurs[0];
    EXPECT_NE(slurs[0].find(" 44:0"), std::string::npos) << slurs[0];
    // The blank in front matters: without it "6:" would also match inside a tag such as 26. The
    // search for tag 5 below relies on the same blank.
    EXPECT_NE(slurs[0].find(" 6:"), std::string::npos) << "the outgoing control point";
    EXPECT_NE(slurs[1].find(id), std::string::npos) << slurs[1];
    EXPECT_NE(slurs[1].find(" 5:"), std::string::npos) << "the incoming control point";
    // Each node follows the stem it hangs on: the first after the first stem, the last after the third.
    std::vector<std::string> order;
    for (const std::string& line : Lines(dump)) {
        const std::string text = line.substr(line.find_first_not_of(' '));
        if (text.rfind("stem", 0) == 0 || text.rfind("slur", 0) == 0)
            order.push_back(text.substr(0, 4));
    }
    // The second chord lies under the slur but gets no node: only the two ends do.
    EXPECT_EQ(order, (std::vector<std::string>{"stem", "slur", "stem", "stem", "slur"}));
}

TEST_F(CDIZ_FINTest, TieOverALineBreakIsFourNodes) {
    // Enough bars for a second line; the tie joins the last bar of the first line to the first of the next.
    CScoreBuilder b;
    // The number of bars is chosen only to fill more than one line. The bar where the line breaks
    // is read from the layout below, so the test does not depend on the exact count.
    b.AddPart(1, 40);
    for (int bar = 0; bar < 40; ++bar)
        b.Chord(0, bar, Beat(0), kWhole, {test::kG4});
    // The layout has to exist before the line break can be looked up, so these calls come here as
    // well as inside ExportAndDump, which lays the score out again after the tie is added.
    b.Finish();
    b.Score().Repaginate();
    const CSystemLayout* line = static_cast<CPart&>(b.Part()).GetPage(0)->GetLine(0);
    ASSERT_NE(line, nullptr);
    const int last = line->GetLastSystem()->GetIndex();
    // The tie needs a bar after the break, so the last bar of the first line must not be the last
    // bar of the part, number 39.
    ASSERT_LT(last, 39) << "the bars must run over more than one line";
    auto* first = dynamic_cast<CStemChunk*>(b.Event(0, last, Beat(0)).GetVoiceChunk(0));
    auto* second = dynamic_cast<CStemChunk*>(b.Event(0, last + 1, Beat(0)).GetVoiceChunk(0));
    ASSERT_TRUE(first && second);
    b.Tie(*first->GetNotes().front(), *second->GetNotes().front());
    const std::string dump = ExportAndDump(b);
    // The id is four characters long, its last a blank, and this is also why two blanks stand
    // before the first tag in the lines compared below.
    const std::vector<std::string> ties = ChunkLines(dump, "tie ");
    ASSERT_EQ(ties.size(), 4u) << dump;
    EXPECT_NE(ties[0].find("28:0004"), std::string::npos) << ties[0];
    EXPECT_EQ(ties[1].substr(0, 16), "tie  1:003c0000 ") << "60 units on, closing the line";
    EXPECT_NE(ties[1].find("25:"), std::string::npos) << ties[1];
    // 0xffc4 is -60 as a signed 16-bit number, the mirror of the 0x003c on the node before.
    EXPECT_EQ(ties[2].substr(0, 16), "tie  1:ffc40000 ") << "60 units back, opening the next line";
    EXPECT_NE(ties[2].find("26:"), std::string::npos) << ties[2];
    const std::string id = ties[0].substr(ties[0].find("18:"), 7);
    for (const std::string& tie : ties)
        EXPECT_NE(tie.find(id), std::string::npos) << tie;
}

TEST_F(CDIZ_FINTest, TrillLineIsOneSymbolFromStartToEnd) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    for (int beat = 0; beat < 4; ++beat)
        b.Chord(0, 0, Beat(beat), kQuarter, {test::kG4});
    // The span starts one unit before the first beat and ends one after the third, so it takes in
    // the chords at beats 0, 1 and 2 and leaves out the last. The value 2 asks for the wavy line.
    b.Trill(0, 0, Beat(0) - 1, Beat(2) + 1, 2);
    const std::string dump = ExportAndDump(b);
    const std::vector<std::string> trills = ChunkLines(dump, "ornm");
    ASSERT_EQ(trills.size(), 2u) << dump;
    EXPECT_EQ(trills[0].substr(0, 11), "ornm [000a]") << trills[0];
    EXPECT_NE(trills[0].find("28:0002"), std::string::npos) << trills[0];
    const std::string id = trills[0].substr(trills[0].find("18:"), 7);
    // The whole line is compared, so the closing node carries the shared ID and no other tag. The
    // chord between the ends gets no node.
    EXPECT_EQ(trills[1], "ornm [000a] " + id) << dump;
}

TEST_F(CDIZ_FINTest, TempoWordsAndTempoChangeTexts) {
    struct Case {
        std::int32_t kind;
        const char* word;
        const char* change;
    };
    // Kinds 0 and 10 have no word; a tempo change of a kind other than the three writes the empty text.
    const Case cases[] = {{0, "", ""},
                          {1, "Lento", ""},
                          {3, "Adagio", "accel."},
                          {4, "Andante", "decel."},
                          {5, "Allegro", ""},
                          {8, "Prestissimo", ""},
                          {9, "a tempo", "rit."},
                          {10, "", ""},
                          {11, "", ""},
                          {-1, "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // EXPECT_STREQ tells an empty string from a null pointer, so a kind without a word, even
        // -1, must give a real empty text.
        EXPECT_STREQ(CDIZ_FIN::TempoWordText(c.kind), c.word);
        EXPECT_STREQ(CDIZ_FIN::TempoChangeText(c.kind), c.change);
    }

    CScoreBuilder b;
    b.AddPart(1, 2);
    for (int bar = 0; bar < 2; ++bar) {
        for (int beat = 0; beat < 4; ++beat)
            b.Chord(0, bar, Beat(beat), kQuarter, {test::kG4});
    }
    // Kind 5 is the word Allegro from the table, placed one unit before the first event.
    b.TempoWord(0, 0, Beat(0) - 1, 5);
    // Written where it starts: just before the second beat, nearer that event than the first one's slice.
    b.TempoChange(0, 0, Beat(1) - 1, 0, Beat(3) + 1, 3);
    // Just after the second bar's first event: nearer that slice than the next event.
    b.TempoChange(0, 1, Beat(0) + 1, 1, Beat(2) + 1, 9);
    const std::string dump = ExportAndDump(b);
    const std::vector<std::string> tempos = ChunkLines(dump, "tmpo");
    ASSERT_EQ(tempos.size(), 3u) << dump;
    EXPECT_NE(tempos[0].find("'Allegro'"), std::string::npos) << tempos[0];
    // "tmpo [" and the eight digits before the beat make 14 characters. The twelve zeros after
    // them are the beat and the tempo, which a change of tempo does not have.
    EXPECT_EQ(tempos[1].substr(14, 13), "000000000000]") << "no beat and no tempo: " << tempos[1];
    EXPECT_NE(tempos[1].find("'accel.'"), std::string::npos) << tempos[1];
    EXPECT_NE(tempos[2].find("'rit.'"), std::string::npos) << tempos[2];
    // Each follows the slice of the event it belongs to.
    const std::vector<std::string> lines = Lines(dump);
    // The last time slice written before the tempo chunk with the text.
    const auto before = [&lines](const std::string& text) {
        std::string slice;
        for (const std::string& line : lines) {
            const std::string trimmed = line.substr(line.find_first_not_of(' '));
            // Sixteen characters hold "tmsl [", the kind byte and the fraction, enough to name the
            // slice without its tags.
            if (trimmed.rfind("tmsl", 0) == 0)
                slice = trimmed.substr(0, 16);
            if (trimmed.rfind("tmpo [", 0) == 0 && trimmed.find(text) != std::string::npos)
                return slice;
        }
        // Reached when no tempo chunk has the text; the empty result then fails the comparison.
        return std::string();
    };
    EXPECT_EQ(before("'accel.'"), "tmsl [0200010004") << dump;
    // The slice at 0 is that of the second bar, since the times of event slices start again at
    // each bar.
    EXPECT_EQ(before("'rit.'"), "tmsl [0200000001") << dump;
}

// The expected heights are worked out from the same collector that the export's geometry comes
// from, not from fixed numbers, so they follow the layout.
TEST_F(CDIZ_FINTest, TextLinesSitAtEqualStepsDownTheirBox) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    b.Chord(0, 0, Beat(0), kWhole, {test::kG4});
    b.Text(0, 0, Beat(2), {"one", "two", "three"}, 0);
    // The size the screen would measure: about 120 units (300 per inch) high; the box snaps to staff steps.
    for (CMeasureChunk* chunk : b.Bar(0, 0).GetChunks()) {
        if (auto* text = dynamic_cast<CTextChunk*>(chunk))
            text->SetMeasuredSize(3000, 3670);
    }
    const std::string dump = ExportAndDump(b);
    // The text's own box and the staff's height, as the export sees them.
    CNiffExportCollector collector;
    collector.Init(b.Score());
    // The selections go from the outside in: part, page, line, staff. The && stops at the first
    // that fails, and Collect runs only once a staff is selected. All of this comes after the
    // export, which lays out the score anew.
    ASSERT_TRUE(collector.SelectPart(0) && collector.SelectPage(0) && collector.SelectLine(0) &&
                collector.SelectStaff(0));
    collector.Collect();
    int record = -1;
    for (int i = 0; i < static_cast<int>(collector.Records().size()); ++i) {
        if (collector.RecordKind(i) == MakeKind("text"))
            record = i;
    }
    ASSERT_GE(record, 0) << "the text has a box on its staff";
    // Both rectangles are asked for at 300 units per inch, so that they can be subtracted from one
    // another.
    const TNiffRect box = collector.RecordRect(record, 300);
    const TNiffRect staff = collector.GetStaffRect(300, 0);
    const std::int32_t h = staff.bottom - staff.top;
    const std::int32_t height = box.bottom - box.top;
    // Makes sure the measured size set above reached the layout; in a nearly flat box the three
    // steps would be too small to tell apart.
    ASSERT_GT(height, 100) << box.top << " " << box.bottom;
    std::vector<std::int32_t> ys;
    for (const std::string& line : ChunkLines(dump, "text")) {
        if (line.find("41:") != std::string::npos)
            continue;  // the staff name
        const std::size_t at = line.find(" 1:");
        ASSERT_NE(at, std::string::npos) << line;
        // After " 1:" come four digits across and then four down, so the vertical part starts
        // seven characters on. It is a signed 16-bit number, and the cast turns ffe2 into -30.
        ys.push_back(static_cast<std::int16_t>(std::stoul(line.substr(at + 7, 4), nullptr, 16)));
    }
    // Line i of n at the box's top + (i + 1) x (height / (n + 1)) in whole units, relative to the staff's bottom
    // (a box 120 high: 30, 60, 90).
    ASSERT_EQ(ys.size(), 3u) << dump;
    // Three lines divide the box into four steps, and the division drops the remainder: a height
    // of 123 still gives 30. With the box's top at 100 and a staff 80 high, the lines then land at
    // 50, 80 and 110.
    const std::int32_t step = height / 4;
    EXPECT_EQ(ys, (std::vector<std::int32_t>{box.top + step - h, box.top + 2 * step - h, box.top + 3 * step - h}))
        << dump;
}

TEST_F(CDIZ_FINTest, GlissandoAndArpeggioNodesHangOnTheirHeads) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    CStemChunk& rolled = b.Chord(0, 0, Beat(0), kQuarter, {test::kE4, test::kG4, test::kB4});
    CStemChunk& from = b.Chord(0, 0, Beat(1), kQuarter, {test::kG4}, 1);
    b.Chord(0, 0, Beat(2) + 0x1000, kEighth, {test::kC5});
    b.Chord(0, 0, Beat(3), kQuarter, {test::kG4});
    ASSERT_NE(InsertArpeggio(nullptr, *rolled.GetVerticalEvent(), 0), nullptr);
    // The sharp and the dot are there to put chunks between the head and its glissando, so that
    // the order check below can show where the node goes.
    from.GetNotes().front()->SetAccidental(0x80);
    ASSERT_NE(from.GetNotes().front()->InsertGlissWithUndo(nullptr), nullptr);
    const std::string dump = ExportAndDump(b);
    // The arpeggio: one node at its highest and one at its lowest head, under one ID; none at the middle head.
    const std::vector<std::string> arpeggios = ChunkLines(dump, "arpg");
    ASSERT_EQ(arpeggios.size(), 2u) << dump;
    EXPECT_EQ(arpeggios[0].substr(0, 17), "arpg [00] 18:0000") << arpeggios[0];
    // Both lines are equal in full, so the two nodes share their ID as well as their payload.
    EXPECT_EQ(arpeggios[1], arpeggios[0]);
    // The glissando: from the dotted, sharpened G, anchored on its dot, to the next chord's head.
    const std::vector<std::string> glissandi = ChunkLines(dump, "glis");
    ASSERT_EQ(glissandi.size(), 2u) << dump;
    EXPECT_EQ(glissandi[0], "glis 18:0001 3:61756764") << "anchored on the dot";
    EXPECT_EQ(glissandi[1], "glis 18:0001");
    std::vector<std::string> order;
    for (const std::string& line : Lines(dump)) {
        const std::string text = line.substr(line.find_first_not_of(' '));
        for (const char* id : {"note", "acdl", "augd", "glis", "arpg"}) {
            if (text.rfind(id, 0) == 0)
                order.push_back(id);
        }
    }
    // In sequence: the rolled chord's three heads, with a node after the first and the third; the
    // G with its sharp, its dot and the start of the glissando; the C with its end; and the last G
    // alone.
    EXPECT_EQ(order, (std::vector<std::string>{"note", "arpg", "note", "note", "arpg", "note", "acdl", "augd", "glis",
                                               "note", "glis", "note"}))
        << dump;
}

// The walker is only worth its word if it sees damage: each case breaks one rule in a file the export wrote.
TEST_F(CDIZ_FINTest, WalkerReportsDamagedFiles) {
    CScoreBuilder b;
    b.AddPart(1, 1);
    b.Chord(0, 0, Beat(0), kWhole, {test::kG4});
    ExportAndDump(b);
    std::vector<std::uint8_t> good;
    {
        std::ifstream in(m_folder / "song.nif", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first chunk of an id past the length table, whose rows name every id.
    const auto at = [&good](const char* id) {
        const std::string text(id, 4);
        const auto found = std::search(good.begin() + 8 + 12 + 8 + 328, good.end(), text.begin(), text.end());
        // An id that is not found gives good.size(), so ReadSize may be called only with the
        // offset of a chunk the score really has.
        return static_cast<std::size_t>(found - good.begin());
    };
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        const char* finding;
    };
    // Offsets are taken from the intact bytes. Byte 7 is the lowest of the header's big-endian
    // size, and adding 2 keeps the size even, so only its value is wrong. In the text chunk the
    // first payload byte is the highest of its string offset, and 0x7F there points far past the
    // table. A body of odd size is followed by a pad byte, found at the chunk's start plus 8 plus
    // its size.
    const Case cases[] = {
        {"file size", 7, static_cast<std::uint8_t>(good[7] + 2), "does not match the file length"},
        // The part row of version 6a: every row whose two columns differ is then reported.
        {"length table row", 12 + 12 + 8 + 22 * 8 + 7, 10, "length table row 2: ('altg', 5)"},
        {"string offset", at("text") + 8, 0x7F, "outside the string table"},
        {"tag size", at("sthd") + 9, 200, "overruns the body"},
        {"pad byte", at("clef") + 8 + ReadSize(good, at("clef")), 7, "pad byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.offset, good.size());
        // Each case starts from a new copy, so a file holds one damage only and the finding can be
        // traced to it.
        std::vector<std::uint8_t> bad = good;
        bad[c.offset] = c.value;
        const std::filesystem::path file = m_folder / "bad.nif";
        {
            // The inner block closes the stream before the walker starts; otherwise the last bytes
            // could still sit in its buffer.
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
        }
        const TWalk walk = Walk(file, false);
        EXPECT_NE(walk.status, 0);
        // The status alone would also be non-zero if the walker failed for another cause, so the
        // message must name the rule that was broken.
        EXPECT_NE(walk.output.find(c.finding), std::string::npos) << walk.output;
    }
}

// Small scores whose whole dump is kept: any change in what the export writes shows in the diff.
TEST_F(CDIZ_FINTest, DumpsMatchTheirGoldens) {
    struct Case {
        const char* name;
        std::function<void(CScoreBuilder&)> build;
    };
    const Case cases[] = {
        {"tied-quarters",
         [](CScoreBuilder& b) {
             b.AddPart(1, 2);
             auto& first = b.Chord(0, 0, Beat(3), kQuarter, {test::kG4});
             auto& second = b.Chord(0, 1, Beat(0), kQuarter, {test::kG4});
             b.Tie(*first.GetNotes().front(), *second.GetNotes().front());
             // A rest of three beats fills the first bar up to the quarter at beat 3, and the one
             // below fills the second bar after its quarter, so both bars add up to 4/4 with the
             // tie across the barline.
             b.Rest(0, 0, Beat(0), test::kHalf, 1);
             b.Rest(0, 1, Beat(1), test::kHalf, 1);
         }},
        {"beamed-eighths",
         [](CScoreBuilder& b) {
             b.AddPart(1, 1);
             std::vector<CDurationChunk*> chords;
             // Four eighths, 0x1000 apart, take the first two beats and climb from E4 to A4; the
             // half rest fills the rest of the bar.
             for (int i = 0; i < 4; ++i)
                 chords.push_back(&b.Chord(0, 0, Beat(0) + 0x1000 * i, kEighth, {test::Treble(i)}));
             b.Beam(0, chords);
             b.Rest(0, 0, Beat(2), test::kHalf);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScoreBuilder b;
        c.build(b);
        // The file name comes from the case's name, so renaming a case means renaming its stored
        // dump too.
        test::ExpectMatchesGolden(std::filesystem::path("interchange/niff") / (std::string(c.name) + ".dump"),
                                  std::string("the NIFF dump of ") + c.name, ExportAndDump(b));
    }
}

// The MusicXML test suite as a corpus of real scores: every file the program reads exports, and the walker
// accepts every file written.
TEST_F(CDIZ_FINTest, TestSuiteScoresExportAndWalkClean) {
    const std::filesystem::path suite = std::filesystem::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite";
    std::vector<std::filesystem::directory_entry> entries(std::filesystem::directory_iterator(suite), {});
    // The order of a directory listing is not fixed; sorted, the scores run in the same order
    // every time.
    std::sort(entries.begin(), entries.end());
    int exported = 0;
    std::string files;
    for (const auto& entry : entries) {
        if (entry.path().extension() != ".xml")
            continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        test::CTestEditDocument document;
        std::string error;
        // A file the reader refuses is passed over and is no failure here, which is why the number
        // of scores exported is checked at the end.
        if (!document.m_score.ImportMusicXml(entry.path().string(), nullptr, error))
            continue;
        document.m_score.Repaginate();
        CDIZ_FIN exporter(document.m_score);
        const std::filesystem::path file = m_folder / (name + ".nif");
        ASSERT_EQ(exporter.ExportParts(file.string()), CDIZ_FIN::kWritten) << exporter.GetError();
        ++exported;
        // The paths are gathered so that the walker is started once for the whole set and not once
        // for each score.
        files += " '" + file.string() + "'";
    }
    const std::string command = std::string(CORV_PYTHON3) + " " + CORV_NIFF_WALKER + files + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    // One status stands for all the files together, so the walker's output is what tells which of
    // them had a finding.
    EXPECT_EQ(pclose(pipe), 0) << output;
    std::printf("test suite: %d scores exported and walked\n", exported);
    // Keeps the test from passing on next to nothing, should the reader begin to refuse most of
    // the files.
    EXPECT_GT(exported, 100);
}

}  // namespace
}  // namespace corv
