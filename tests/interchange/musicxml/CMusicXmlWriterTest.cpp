// The MusicXML export of scores built in code: every file passes xmllint against the MusicXML DTD and schema
// without a message, small goldens catch changed bytes, and tables check what each part of a file says of the
// score (file names, part list and instruments, divisions, measures, barlines, attributes, notes, notations and
// directions), with the faults of damaged input and failed writes.

#include "interchange/musicxml/CMusicXmlWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "base/DrumKeyMaps.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CMidiInstrument.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "support/Golden.h"
#include "support/TempFolder.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"

namespace corv {
namespace {

namespace fs = std::filesystem;
using test::CScoreBuilder;
using testing::HasSubstr;
using testing::Not;

using test::Beat;
using test::BuildDirections;
using test::BuildDrums;
using test::BuildForm;
using test::BuildPiano;
using test::BuildSharedInstrument;
using test::BuildTablature;
using test::BuildThreeParts;
using test::kEighth;
using test::kHalf;
using test::kQuarter;
using test::kWhole;

// CORV_TEST_DATA_DIR must be defined as a quoted string, because it is joined to the literal after
// it at compile time. Lint expects catalog.xml in this directory, and ExpectValid expects
// musicxml.xsd there.
const std::string kSchemaDir = CORV_TEST_DATA_DIR "/interchange/musicxml/schema";

// Runs the command through the shell and collects its standard output until end of file. The exit
// status that pclose answers is dropped by the smart pointer, so a caller that needs it must have
// the command print it, as Lint does.
std::string RunCommand(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return "cannot run " + command;
    char buffer[4096];
    std::size_t n = 0;
    // fread puts no terminating zero in the buffer, so exactly n bytes are appended. A result of 0
    // ends the loop, be it end of file or a read error.
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, n);
    return output;
}

// Looks at the same absolute path that Lint calls, so an xmllint installed elsewhere on the PATH
// counts as missing.
bool HaveXmllint() {
    return fs::exists("/usr/bin/xmllint");
}

// xmllint's messages for the file, empty when it is valid; `how` is "--valid" or "--schema <xsd>".
std::string Lint(const fs::path& path, const std::string& how) {
    // The catalog lets xmllint find the DTD locally and --nonet keeps it off the network. "2>&1"
    // brings its messages into the pipe, as popen reads only standard output. The echoed status
    // comes last, so a silent success answers "exit 0\n" and not an empty string.
    return RunCommand("XML_CATALOG_FILES='" + kSchemaDir + "/catalog.xml' /usr/bin/xmllint --nonet --noout " + how +
                      " '" + path.string() + "' 2>&1; echo \"exit $?\"");
}

// GTEST_SKIP returns from the function it stands in, so this helper has to be void. It leaves only
// the helper: the test is marked as skipped, but the checks that follow in the caller still run.
void ExpectValid(const fs::path& path) {
    if (!HaveXmllint())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    // A DTD pass prints nothing, so the status line is the whole output. Comparing all of it makes
    // a mere warning fail the test too, even with status 0.
    EXPECT_EQ(Lint(path, "--valid"), "exit 0\n") << path;
    // xmllint reports a schema pass on its error stream.
    EXPECT_EQ(Lint(path, "--schema '" + kSchemaDir + "/musicxml.xsd'"), path.string() + " validates\nexit 0\n");
}

// Binary mode keeps the bytes as they are on disk, so the CR LF line ends can be checked. An
// unreadable file gives an empty string, which fails the comparison in the caller.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's text with CR LF as LF, for goldens and searches.
std::string Lines(std::string text) {
    // Only the pair is replaced; a lone CR stays in the text and would show up in a golden.
    return std::regex_replace(text, std::regex("\r\n"), "\n");
}

// Counts matches that do not overlap, since each search resumes after the match before. `what`
// must not be empty, or the search would not advance. Callers end a tag name with a space to keep
// longer names out: "<score-part " does not count "<score-partwise ".
int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Each test gets a fresh fixture, so builder and folder start out empty. A test fills m_builder
// first and then calls Export or ExportValid; m_path and m_divisions describe the latest export
// only.
class CMusicXmlWriterTest : public testing::Test {
protected:
    // Writes part `part` to folder/name and answers the file's text (LF line ends).
    std::string Export(int part = 0, const std::string& name = "song.xml") {
        // Finish runs on every export, after the test has added its content. A test may add more
        // and export again, as the one on divisions does, so the builder has to accept repeated
        // calls.
        m_builder.Finish();
        CMusicXmlWriter writer(m_builder.Score(), (m_folder / name).string());
        // A fixed date makes the text the same on every run; the header test looks for 2024-03-09.
        writer.SetClock([] { return TEncodingDate{2024, 3, 9}; });
        // EXPECT and not ASSERT, because the ASSERT macros need a function returning void. After a
        // failed write the function goes on, and the notice in the message tells why.
        EXPECT_TRUE(writer.Write(nullptr, part)) << writer.GetNotice();
        m_divisions = writer.GetDivisions();
        // The name depends on the number of parts: the first of three goes to song_part1.xml, an
        // only part to song.xml. Asking the writer's own function keeps ExpectValid on the file
        // that was really written.
        m_path = m_folder / CMusicXmlWriter::PartFileName(name, part, m_builder.Score().GetPartCount());
        // CORV_DUMP_XML=1 prints each file a test writes.
        if (std::getenv("CORV_DUMP_XML"))
            std::printf("%s\n", Lines(writer.GetText()).c_str());
        // This is the text the writer holds, not a reading of the file. The header test reads the
        // file itself with ReadFile where the bytes on disk matter.
        return Lines(writer.GetText());
    }
    // Exports and checks the file with xmllint.
    std::string ExportValid(int part = 0) {
        // Export has to come first, as it sets the m_path that is checked next.
        std::string text = Export(part);
        ExpectValid(m_path);
        return text;
    }

    test::CTempFolder m_folder;
    CScoreBuilder m_builder;
    fs::path m_path;
    // Divisions of a quarter note in the last exported file; 0 until the first export.
    int m_divisions = 0;
};

// Title and composer cover the two text cases: characters that must be escaped, and UTF-8 bytes
// that must pass through unchanged.
TEST_F(CMusicXmlWriterTest, StartsWithDeclarationDoctypeAndHeader) {
    m_builder.AddPart(1, 1);
    m_builder.Score().SetTitle("Ode & \"Joy\"");
    // A hex escape runs on for as long as hex digits follow. The "l" ends \xA9 here; a letter from
    // a to f in its place would need the literal to be split.
    m_builder.Score().SetComposer("Anna B\xC3\xA9la");
    m_builder.Chord(0, 0, Beat(0), kWhole, {test::kC5});
    const std::string text = ExportValid();
    const std::string start =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\r\n\r\n<score-partwise version=\"2.0\">\r\n\t<mo";
    // Compared with the file on disk and its CR LF, unlike the checks below, which use the
    // converted text. The prefix stops in the middle of a tag, so it also fixes the tab before the
    // first child element.
    EXPECT_EQ(ReadFile(m_path).substr(0, start.size()), start);
    EXPECT_THAT(text, HasSubstr("<movement-title>Ode &amp; &quot;Joy&quot;</movement-title>"));
    EXPECT_THAT(text, HasSubstr("<creator type=\"composer\">Anna B\xC3\xA9la</creator>"));
    EXPECT_THAT(text, HasSubstr("<encoding-date>2024-03-09</encoding-date>"));
    EXPECT_THAT(text, HasSubstr("<millimeters>6.00</millimeters>"));
    // Together with the next check this says that no line end follows the root's end tag.
    EXPECT_EQ(text.back(), '>');
    EXPECT_THAT(text, testing::EndsWith("</score-partwise>"));
}

// Puts every part of every fixture through both validators. A new fixture in MusicXmlFixtures is
// covered without a change here.
TEST_F(CMusicXmlWriterTest, FixtureScoresPassTheDtdAndTheSchema) {
    for (const test::TMusicXmlFixture& fixture : test::MusicXmlFixtures()) {
        SCOPED_TRACE(fixture.name);
        // Folder and builder are made anew for each fixture, so a file left by the one before
        // cannot stand in for one that was not written.
        test::CTempFolder folder;
        CScoreBuilder builder;
        fixture.build(builder);
        builder.Finish();
        for (int part = 0; part < builder.Score().GetPartCount(); ++part) {
            CMusicXmlWriter writer(builder.Score(), (folder / "fixture.xml").string());
            // ASSERT ends the test here, since without a file the xmllint messages would only hide
            // the cause.
            ASSERT_TRUE(writer.Write(nullptr, part));
            ExpectValid(folder / CMusicXmlWriter::PartFileName("fixture.xml", part, builder.Score().GetPartCount()));
        }
    }
}

// The text between the first `open` at or after `from` and the end tag that follows it.
std::string Element(const std::string& text, const std::string& open, std::size_t from = 0) {
    // `open` is the start tag without its "<" and may stop anywhere in the tag. "measure
    // number=\"2\"" also finds a tag with a width after the number, while "key>" finds only a tag
    // without attributes. No match gives an empty string.
    const std::size_t start = text.find("<" + open, from);
    if (start == std::string::npos)
        return {};
    // The tag name ends at the first space or ">", so "key>" gives "key" and the search is for
    // "</key>". With neither character the whole of `open` is the name.
    const std::string name = open.substr(0, open.find_first_of(" >"));
    const std::size_t end = text.find("</" + name + ">", start);
    // The result includes both tags: the 3 stands for the "<", "/" and ">" around the name in the
    // end tag. "</key>" has 3 + 3 = 6 characters. Without an end tag the rest of the text is
    // answered. An inner element of the same name would end the result early.
    return end == std::string::npos ? text.substr(start) : text.substr(start, end + name.size() + 3 - start);
}

std::string Measure(const std::string& text, int number) {
    // The closing quote is part of the search, so 1 does not find measure 10, 11 or 12. A missing
    // measure gives an empty string, on which a Not(HasSubstr) check passes; pair such checks with
    // one that needs the measure to exist.
    return Element(text, "measure number=\"" + std::to_string(number) + "\"");
}

// The file name follows the number of parts in the score, not the part that is asked for.
TEST_F(CMusicXmlWriterTest, OnePartWritesThePathAndSeveralPartsWriteNumberedFiles) {
    {
        // A folder of its own, so this song.xml stays apart from the files of the three-part score
        // below.
        test::CTempFolder folder;
        CScoreBuilder one;
        one.AddPart(1, 1);
        CMusicXmlWriter writer(one.Score(), (folder / "song.xml").string());
        EXPECT_TRUE(writer.Write(nullptr, 0));
        EXPECT_TRUE(fs::exists(folder / "song.xml"));
    }
    BuildThreeParts(m_builder);
    for (int part = 0; part < 3; ++part)
        Export(part, "name.xml");
    for (const char* name : {"name_part1.xml", "name_part2.xml", "name_part3.xml"})
        EXPECT_TRUE(fs::exists(m_folder / name)) << name;
    // With several parts the plain name must stay unused, even for the first part.
    EXPECT_FALSE(fs::exists(m_folder / "name.xml"));
    // Parts are counted from 0 in code and from 1 in file names, so index 9 gives _part10. The
    // suffix goes before the extension and the folder is kept.
    EXPECT_EQ(CMusicXmlWriter::PartFileName("/a/song.xml", 9, 10), "/a/song_part10.xml");
    EXPECT_EQ(CMusicXmlWriter::PartFileName("/a/song.xml", 0, 1), "/a/song.xml");
}

// Two braced staves are expected to be listed as "Piano" and "Pno", although the staff itself is
// named "PianoR" and "Pf.". The flute, in a part of its own, serves to check the mixer values.
TEST_F(CMusicXmlWriterTest, PartListNamesPianoStavesAndWritesMidiValues) {
    m_builder.AddPart(2, 1);
    m_builder.Brace(0, 1);
    m_builder.Staff(0).SetName("PianoR");
    m_builder.Staff(0).SetAbbreviation("Pf.");
    m_builder.AddPart(1, 1);
    m_builder.Staff(0, 1).SetName("Flute");
    const struct {
        int pan;
        int volume;
        const char* written;
    } mixes[] = {{0, 100, "<volume>78</volume>\n\t\t\t\t<pan>-90</pan>"},
                 {64, 127, "<volume>100</volume>\n\t\t\t\t<pan>0</pan>"},
                 {127, 0, "<volume>0</volume>\n\t\t\t\t<pan>90</pan>"}};
    for (const auto& mix : mixes) {
        SCOPED_TRACE(mix.pan);
        m_builder.Chord(0, 0, Beat(0), kWhole, {test::kC5}, 0, 1);
        m_builder.Staff(0, 1).GetVoice(0)->SetPan(mix.pan);
        m_builder.Staff(0, 1).GetVoice(0)->SetVolume(mix.volume);
        EXPECT_THAT(Export(1), HasSubstr(mix.written));
    }
    const std::string piano = ExportValid(0);
    EXPECT_THAT(piano, HasSubstr("<score-part id=\"P1\">\n\t\t\t<part-name>Piano</part-name>\n\t\t\t"
                                 "<part-abbreviation>Pno</part-abbreviation>"));
    // The score has two parts, but each file lists only its own.
    EXPECT_EQ(Count(piano, "<score-part "), 1);
    EXPECT_THAT(piano, HasSubstr("<staves>2</staves>"));
}

// Exports the same score twice to show that the divisions follow the shortest fractions needed.
// The first bar alone gives 20; the triplet in the second bar raises this to 60.
TEST_F(CMusicXmlWriterTest, DivisionsMakeEveryDurationWhole) {
    m_builder.AddPart(1, 2);
    m_builder.Chord(0, 0, Beat(0), kQuarter, {test::kC5});
    m_builder.Chord(0, 0, Beat(1), kEighth, {test::kD5});
    m_builder.Chord(0, 0, Beat(1) + 0x1000, kEighth, {test::kC5});
    m_builder.Chord(0, 0, Beat(2), kHalf, {test::kB4});
    Export();
    // Twenty to the quarter makes an eighth 10. The triplet added below would need 10 * 2 / 3
    // there, which is not whole.
    EXPECT_EQ(m_divisions, 20);

    std::vector<CDurationChunk*> triplet;
    for (int i = 0; i < 3; ++i)
        triplet.push_back(&m_builder.Chord(0, 1, Beat(0) + 0x900 * i, kEighth, {test::kC5}));
    m_builder.Chord(0, 1, Beat(1), kQuarter, {test::kC5}, 1);
    m_builder.Tuplet(0, triplet, 3, 2);
    const std::string text = ExportValid();
    // Three times the earlier 20. An eighth is now 30 and one of the triplet 30 * 2 / 3 = 20; the
    // dotted quarter is 60 + 30 = 90. Both durations are looked up in bar 2.
    EXPECT_EQ(m_divisions, 60);
    const std::string bar2 = Measure(text, 2);
    EXPECT_THAT(bar2, HasSubstr("<duration>20</duration>"));
    EXPECT_THAT(bar2, HasSubstr("<time-modification>\n\t\t\t\t\t<actual-notes>3</actual-notes>\n\t\t\t\t\t"
                                "<normal-notes>2</normal-notes>"));
    EXPECT_THAT(bar2, HasSubstr("<duration>90</duration>"));
    EXPECT_THAT(bar2, HasSubstr("<tuplet type=\"start\" number=\"1\"></tuplet>"));
    // One start and one stop; the middle note of the triplet carries no tuplet element.
    EXPECT_EQ(Count(bar2, "<tuplet "), 2);
}

// A whole rest fills its bar whatever the meter. With 10 divisions to the quarter a 3/4 bar lasts
// 30, not the 40 of a whole note, and it is written as a forward without any note element.
TEST_F(CMusicXmlWriterTest, AWholeRestBarIsOneForwardOfTheBarLength) {
    const struct {
        // The case of 2 beats with type 0 is expected to last 40, as long as 4/4.
        int beats;
        int type;
        const char* forward;
    } cases[] = {{3, 4, "<forward>\n\t\t\t\t<duration>30</duration>"},
                 {2, 0, "<forward>\n\t\t\t\t<duration>40</duration>"},
                 {4, 4, "<forward>\n\t\t\t\t<duration>40</duration>"}};
    for (const auto& c : cases) {
        // Gives each case a number of its own in failure messages: 34, 20 and 44.
        SCOPED_TRACE(c.beats * 10 + c.type);
        CScoreBuilder builder;
        builder.AddPart(1, 2);
        builder.Time(1, c.beats, c.type);
        builder.Rest(0, 0, Beat(0), kWhole);
        builder.Rest(0, 1, Beat(0), kWhole);
        builder.Finish();
        CMusicXmlWriter writer(builder.Score(), (m_folder / "rest.xml").string());
        ASSERT_TRUE(writer.Write(nullptr, 0));
        const std::string bar = Measure(Lines(writer.GetText()), 2);
        EXPECT_THAT(bar, Not(HasSubstr("<note")));
        EXPECT_THAT(bar, HasSubstr(c.forward));
        EXPECT_EQ(Count(bar, "<forward>"), 1);
    }
}

TEST_F(CMusicXmlWriterTest, FormBarsWriteRepeatsEndingsJumpsRestsAndKeys) {
    // The test adds its own barline after the fixture is built and before the export; the
    // light-light check on measure 11 depends on it.
    BuildForm(m_builder);
    m_builder.EndBarline(7).SetParam(0, CBarlineChunk::kDouble);
    const std::string text = ExportValid();
    // A multi-measure rest of four bars numbered from 8: only the first has width and attributes, only the last
    // the right barline; one separator comment before them all.
    EXPECT_EQ(Count(text, "<measure number=\"8\" width="), 1);
    for (int number : {9, 10, 11})
        EXPECT_THAT(text, HasSubstr("<measure number=\"" + std::to_string(number) + "\">"));
    EXPECT_THAT(Measure(text, 8), HasSubstr("<multiple-rest>4</multiple-rest>"));
    EXPECT_THAT(Measure(text, 9), Not(HasSubstr("<attributes")));
    // The score's nine bars give nine comments but twelve measures: seven bars before the rest,
    // four measures for the rest bar and one bar after it.
    EXPECT_EQ(Count(text, "<!--"), 9);
    EXPECT_EQ(Count(text, "<measure "), 12);
    EXPECT_THAT(Measure(text, 11), HasSubstr("<barline location=\"right\">\n\t\t\t\t<bar-style>light-light"));
    EXPECT_THAT(Measure(text, 8), Not(HasSubstr("<barline")));

    EXPECT_THAT(Measure(text, 2), HasSubstr("<barline location=\"left\">\n\t\t\t\t<bar-style>heavy-light</bar-style>"
                                            "\n\t\t\t\t<repeat direction=\"forward\"/>"));
    EXPECT_THAT(Measure(text, 4), HasSubstr("<ending number=\"1\" type=\"start\"></ending>"));
    // The order inside the barline is checked as well: the MusicXML content model wants bar-style,
    // then ending, then repeat.
    EXPECT_THAT(Measure(text, 4), HasSubstr("<bar-style>light-heavy</bar-style>\n\t\t\t\t<ending number=\"1\" "
                                            "type=\"stop\"></ending>\n\t\t\t\t<repeat direction=\"backward\"/>"));
    EXPECT_THAT(Measure(text, 5), HasSubstr("<ending number=\"2\" type=\"start\"></ending>"));
    EXPECT_THAT(Measure(text, 5), HasSubstr("<ending number=\"2\" type=\"stop\"></ending>"));
    const std::string jumps = Measure(text, 6);
    EXPECT_LT(jumps.find("<words>Fine</words>"), jumps.find("<words>To Coda</words>"));
    const std::string signs = Measure(text, 7);
    EXPECT_LT(signs.find("<coda/>"), signs.find("<segno/>"));
    EXPECT_THAT(Measure(text, 1), HasSubstr("<key>\n\t\t\t\t\t<fifths>3</fifths>"));
    // From three sharps to one, the two sharps that fall away are cancelled and the one that stays
    // is written as the new key.
    EXPECT_THAT(Measure(text, 12), HasSubstr("<key>\n\t\t\t\t\t<cancel>2</cancel>\n\t\t\t\t\t<fifths>1</fifths>"));
    EXPECT_THAT(Measure(text, 12), HasSubstr("<bar-style>light-heavy</bar-style>"));
}

// One barline in the score stands between two bars, but the file splits it into a right barline of
// the bar before and a left one of the bar after. Kinds 6 to 8 need both sides, kind 1 neither.
TEST_F(CMusicXmlWriterTest, BarlineKindsWriteTheirSides) {
    const struct {
        std::int32_t kind;
        const char* right;  // of the bar before, "" for none
        const char* left;   // of the bar after
    } kinds[] = {
        {1, "", ""},
        {2, "<bar-style>light-light</bar-style>", ""},
        {3, "<bar-style>light-heavy</bar-style>", ""},
        {4, "", "<bar-style>heavy-light</bar-style>\n\t\t\t\t<repeat direction=\"forward\"/>"},
        {5, "<bar-style>light-heavy</bar-style>\n\t\t\t\t<repeat direction=\"backward\"/>", ""},
        {6, "<bar-style>light-heavy</bar-style>\n\t\t\t\t<repeat direction=\"backward\"/>",
         "<bar-style>heavy-light</bar-style>\n\t\t\t\t<repeat direction=\"forward\"/>"},
        {7, "<bar-style>light-light</bar-style>",
         "<bar-style>heavy-light</bar-style>\n\t\t\t\t<repeat "
         "direction=\"forward\"/>"},
        {8, "<bar-style>light-heavy</bar-style>",
         "<bar-style>heavy-light</bar-style>\n\t\t\t\t<repeat "
         "direction=\"forward\"/>"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        CScoreBuilder builder;
        builder.AddPart(1, 2);
        // Index 1 is the second bar, so its start is the line between measures 1 and 2, whose two
        // sides are read below.
        builder.StartBarline(1).SetParam(0, k.kind);
        builder.Finish();
        CMusicXmlWriter writer(builder.Score(), (m_folder / "bars.xml").string());
        ASSERT_TRUE(writer.Write(nullptr, 0));
        const std::string text = Lines(writer.GetText());
        const std::string right = Element(Measure(text, 1), "barline location=\"right\"");
        const std::string left = Element(Measure(text, 2), "barline location=\"left\"");
        // Every string contains "", so the HasSubstr checks alone would accept a barline where
        // none is expected. Comparing the emptiness first closes that gap.
        EXPECT_EQ(right.empty(), !*k.right);
        EXPECT_EQ(left.empty(), !*k.left);
        EXPECT_THAT(right, HasSubstr(k.right));
        EXPECT_THAT(left, HasSubstr(k.left));
        ExpectValid(m_folder / "bars.xml");
    }
}

// Going from 3 sharps to 1 cancels the difference, 2. A change from flats to sharps cancels the
// whole old key, with flats counted as negative: -2. Adding sharps to sharps cancels nothing, and
// an unchanged key writes no key element.
TEST_F(CMusicXmlWriterTest, KeyChangesCancelTheKeyBefore) {
    const struct {
        int fromCount;
        std::uint8_t fromKind;
        int toCount;
        std::uint8_t toKind;
        const char* key;  // of bar 2, "" for none
    } cases[] = {
        {3, CKeySignatureChunk::kSharps, 1, CKeySignatureChunk::kSharps,
         "<cancel>2</cancel>\n\t\t\t\t\t<fifths>1</fifths>"},
        {2, CKeySignatureChunk::kFlats, 1, CKeySignatureChunk::kSharps,
         "<cancel>-2</cancel>\n\t\t\t\t\t<fifths>1</fifths>"},
        {1, CKeySignatureChunk::kSharps, 3, CKeySignatureChunk::kSharps, "<fifths>3</fifths>"},
        {2, CKeySignatureChunk::kFlats, 2, CKeySignatureChunk::kFlats, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        CScoreBuilder builder;
        builder.AddPart(1, 2);
        builder.Key(0, 0, c.fromCount, c.fromKind);
        builder.Key(0, 1, c.toCount, c.toKind);
        builder.Finish();
        CMusicXmlWriter writer(builder.Score(), (m_folder / "keys.xml").string());
        ASSERT_TRUE(writer.Write(nullptr, 0));
        const std::string key = Element(Measure(Lines(writer.GetText()), 2), "key>");
        EXPECT_EQ(key.empty(), !*c.key);
        EXPECT_THAT(key, HasSubstr(c.key));
    }
}

// The tunings are read in file order, lowest string first, and joined into one string, so a wrong
// count, order or octave shows in a single comparison.
TEST_F(CMusicXmlWriterTest, TablatureStavesNameTheirTunings) {
    const struct {
        int lines;
        const char* tuning;
    } cases[] = {{6, "E3 A3 D4 G4 B4 E5 "}, {4, "E2 A2 D3 G3 "}, {7, "E2 A2 D3 G3 B3 E4 A4 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        CScoreBuilder builder;
        BuildTablature(builder, c.lines);
        builder.Finish();
        CMusicXmlWriter writer(builder.Score(), (m_folder / "tab.xml").string());
        ASSERT_TRUE(writer.Write(nullptr, 0));
        const std::string text = Lines(writer.GetText());
        std::string tuning;
        // The octave has to follow the step with only white space between. A tuning with an
        // alteration between the two would drop out of the joined string and fail the comparison.
        // Static, so it is compiled once for all cases.
        static const std::regex kTuning("<tuning-step>(.)</tuning-step>\\s*<tuning-octave>(\\d)</tuning-octave>");
        // The iterators point into `text`, which therefore has to be a named variable that
        // outlives the loop. A default-made iterator marks the end.
        for (std::sregex_iterator it(text.begin(), text.end(), kTuning), end; it != end; ++it)
            tuning += (*it)[1].str() + (*it)[2].str() + " ";
        EXPECT_EQ(tuning, c.tuning);
        EXPECT_THAT(text, HasSubstr("<staff-lines>" + std::to_string(c.lines) + "</staff-lines>"));
        // The number of strings must also occur as a string number, so the numbering reaches the
        // last line for each size.
        EXPECT_THAT(text, HasSubstr("<string>" + std::to_string(c.lines) + "</string>"));
        EXPECT_THAT(text, HasSubstr("<stem>none</stem>"));
        ExpectValid(m_folder / "tab.xml");
    }
}

// One fixture bar holds most of what a piano note can carry. The counts matter as much as the
// tags: one slur or tuplet gives two elements, and an element repeated on each head of a chord
// would raise the count.
TEST_F(CMusicXmlWriterTest, PianoNotesCarryVoicesStavesLyricsAndNotations) {
    BuildPiano(m_builder);
    const std::string text = ExportValid();
    const std::string bar1 = Measure(text, 1);
    // Two voices of the upper staff: the second starts after a backup of the first's duration.
    EXPECT_THAT(bar1, HasSubstr("<voice>2</voice>"));
    EXPECT_THAT(bar1, HasSubstr("<backup>"));
    // The chord's second head carries "chord"; the slur, the lyric and the tie belong to the first head.
    EXPECT_THAT(bar1, HasSubstr("<chord/>"));
    EXPECT_EQ(Count(bar1, "<slur "), 2);
    EXPECT_THAT(bar1, HasSubstr("<syllabic>begin</syllabic>\n\t\t\t\t\t<text>hel</text>"));
    EXPECT_THAT(bar1, HasSubstr("<syllabic>end</syllabic>\n\t\t\t\t\t<text>lo</text>\n\t\t\t\t\t<extend/>"));
    EXPECT_EQ(Count(bar1, "<lyric "), 2);
    // The grace chord: slash "no" (it is beamed), no duration.
    EXPECT_THAT(bar1, HasSubstr("<grace slash=\"no\"/>"));
    EXPECT_THAT(bar1, HasSubstr("<tied type=\"start\" number=\"1\" orientation="));
    EXPECT_THAT(Measure(text, 2), HasSubstr("<tied type=\"stop\" number=\"1\" orientation="));
    // The cross-staff beam keeps the voice of the lower staff where it began; its heads placed on the upper
    // staff say so.
    EXPECT_THAT(bar1, HasSubstr("<staff>1</staff>\n\t\t\t\t<beam number=\"1\">continue</beam>"));
    EXPECT_EQ(Count(bar1, "<voice>5</voice>"), 5);
    // The part in an id counts from 1, staff and voice from 0: P1-S1V0 is the first voice of the
    // lower staff.
    EXPECT_THAT(bar1, HasSubstr("<instrument id=\"P1-S1V0\"/>"));
}

TEST_F(CMusicXmlWriterTest, AHeadForTheStaffAboveWritesThatStaffAndItsVoice) {
    m_builder.AddPart(2, 1);
    m_builder.Brace(0, 1);
    m_builder.Rest(0, 0, Beat(0), kWhole);
    // The chord is built on the lower staff, index 1, with the bit 0x200000 added to its head. The
    // note is then expected with staff 1 and voice 1, those of the upper staff.
    m_builder.Chord(1, 0, Beat(0), kWhole, {0x200000 | 0x8002});
    const std::string text = ExportValid();
    // Finds the first pitch and goes back to the "<note>" before it. This skips whatever the upper
    // staff's rest writes, which has no pitch.
    const std::string note = Element(text, "note>", text.rfind("<note>", text.find("<pitch>")));
    EXPECT_THAT(note, HasSubstr("<voice>1</voice>"));
    EXPECT_THAT(note, HasSubstr("<staff>1</staff>"));
}

// Two voices name the same instrument. An id never declared, such as P1-S0V1, would also break the
// DTD, where the instrument's id is a reference to a declared one.
TEST_F(CMusicXmlWriterTest, AVoiceSharingAnInstrumentNamesTheIdThatWasWritten) {
    BuildSharedInstrument(m_builder);
    const std::string text = ExportValid();
    EXPECT_EQ(Count(text, "<score-instrument "), 1);
    EXPECT_EQ(Count(text, "<midi-instrument "), 1);
    EXPECT_EQ(Count(text, "<instrument id=\"P1-S0V0\"/>"), 2);
    EXPECT_THAT(text, Not(HasSubstr("P1-S0V1")));
}

TEST_F(CMusicXmlWriterTest, DrumNotesNameAnInstrumentPerKey) {
    BuildDrums(m_builder);
    const std::string text = ExportValid();
    for (int key : {36, 42}) {
        // The id uses the key as it is, while the instrument name and midi-unpitched count from 1:
        // key 36 gives P1-M36 but MIDI37 and 37.
        const std::string id = "P1-M" + std::to_string(key);
        EXPECT_THAT(text, HasSubstr("<score-instrument id=\"" + id + "\">\n\t\t\t\t<instrument-name>MIDI" +
                                    std::to_string(key + 1) + "</instrument-name>"));
        EXPECT_THAT(text, HasSubstr("<midi-channel>10</midi-channel>\n\t\t\t\t<midi-program>1</midi-program>\n\t\t\t\t"
                                    "<midi-unpitched>" +
                                    std::to_string(key + 1) + "</midi-unpitched>"));
        EXPECT_THAT(text, HasSubstr("<instrument id=\"" + id + "\"/>"));
    }
    EXPECT_EQ(Count(text, "<score-instrument "), 2);
    EXPECT_THAT(text, HasSubstr("<unpitched>"));
    EXPECT_THAT(text, HasSubstr("<sign>percussion</sign>"));
    // The date line is cut out, so the golden holds only what depends on the score. The dot does
    // not match a line end, which keeps the cut within one line.
    test::ExpectMatchesGolden("interchange/musicxml/drums.xml.txt", "the drum staff of keys 36 and 42",
                              std::regex_replace(text, std::regex("<encoding-date>.*</encoding-date>"), ""));
}

TEST_F(CMusicXmlWriterTest, APercussionHeadOnTheMiddleLineIsB4) {
    m_builder.AddPart(1, 1, CClefChunk::kPercussion);
    m_builder.Chord(0, 0, Beat(0), kWhole, {test::kB4});
    const std::string text = ExportValid();
    EXPECT_THAT(text, HasSubstr("<display-step>B</display-step>\n\t\t\t\t\t<display-octave>4</display-octave>"));
}

TEST_F(CMusicXmlWriterTest, DirectionsKeepTheirPlacementNumbersAndFonts) {
    BuildDirections(m_builder);
    const std::string text = ExportValid();
    EXPECT_THAT(text, HasSubstr("<direction placement=\"below\">\n\t\t\t\t<direction-type>\n\t\t\t\t\t<dynamics>"
                                "\n\t\t\t\t\t\t<mf/>\n\t\t\t\t\t</dynamics>\n\t\t\t\t</direction-type>\n\t\t\t\t"
                                "<staff>1</staff>"));
    EXPECT_THAT(text, HasSubstr("<wedge type=\"crescendo\" number=\"1\"/>"));
    // The crescendo ends in the bar where the diminuendo starts, and both use number 1: a number
    // is free again once its wedge has stopped.
    EXPECT_THAT(Measure(text, 2), HasSubstr("<wedge type=\"stop\" number=\"1\"/>"));
    EXPECT_THAT(Measure(text, 2), HasSubstr("<wedge type=\"diminuendo\" number=\"1\"/>"));
    EXPECT_THAT(Measure(text, 2), HasSubstr("<octave-shift type=\"down\" number=\"1\"/>"));
    EXPECT_THAT(Measure(text, 3), HasSubstr("<octave-shift type=\"up\" number=\"1\"/>"));
    // One stop for each of the two shifts, down in bar 2 and up in bar 3.
    EXPECT_EQ(Count(text, "<octave-shift type=\"stop\" number=\"1\"/>"), 2);
    EXPECT_THAT(text, HasSubstr("<beat-unit>quarter</beat-unit>\n\t\t\t\t\t\t<beat-unit-dot/>\n\t\t\t\t\t\t"
                                "<per-minute>80</per-minute>"));
    EXPECT_THAT(text, HasSubstr("<pedal type=\"start\"></pedal>"));
    EXPECT_THAT(text, HasSubstr("<pedal type=\"stop\"></pedal>"));
    EXPECT_THAT(text, HasSubstr("relative-x=\"0.0000\""));
    // A line break inside the text is written as the character reference &#10;, so the words stay
    // on one line of the file.
    EXPECT_THAT(text, HasSubstr("font-family=\"Serif\" font-style=\"italic\" font-size=\"16\" font-weight=\"normal\" "
                                "color=\"#FF8000\">dolce&#10;e cantabile</words>"));
}

// Seven slurs start on different chords of the first bar and end on the same chord of the second,
// so all are open at once. MusicXML numbers go from 1 to 6; the seventh slur is left out, which
// leaves 6 * 2 = 12 elements.
TEST_F(CMusicXmlWriterTest, ASeventhOverlappingSlurGetsNoNumber) {
    m_builder.AddPart(1, 2);
    std::vector<CStemChunk*> chords;
    for (int i = 0; i < 8; ++i)
        chords.push_back(&m_builder.Chord(0, 0, 0x400 + 0x800 * i, kEighth, {test::Treble(i)}));
    // The chords are kept by pointer and reference while more are added, so the builder must not
    // move them in memory.
    CStemChunk& end = m_builder.Chord(0, 1, Beat(0), kWhole, {test::kC5});
    for (int i = 0; i < 7; ++i)
        m_builder.Slur(0, *chords[static_cast<std::size_t>(i)], end);
    const std::string text = ExportValid();
    for (int number = 1; number <= 6; ++number) {
        EXPECT_EQ(Count(text, "<slur type=\"start\" number=\"" + std::to_string(number) + "\">"), 1);
        EXPECT_EQ(Count(text, "<slur type=\"stop\" number=\"" + std::to_string(number) + "\">"), 1);
    }
    EXPECT_EQ(Count(text, "<slur "), 12);
}

// A part whose only staff is an ossia has nothing to export. Write still answers true, so the
// notice is the only sign for the caller.
TEST_F(CMusicXmlWriterTest, APartWithoutStavesToExportWritesNoFileAndSaysSo) {
    BuildThreeParts(m_builder);
    m_builder.Staff(0, 1).SetOssiaKind(CStaff::kOssiaAbove);
    m_builder.Finish();
    for (int part = 0; part < 3; ++part) {
        CMusicXmlWriter writer(m_builder.Score(), (m_folder / "song.xml").string());
        EXPECT_TRUE(writer.Write(nullptr, part));
        EXPECT_EQ(writer.GetNotice().empty(), part != 1);
        if (part == 1) {
            EXPECT_THAT(writer.GetNotice(), HasSubstr("part 2"));
        }
    }
    EXPECT_TRUE(fs::exists(m_folder / "song_part1.xml"));
    EXPECT_FALSE(fs::exists(m_folder / "song_part2.xml"));
    // The third part keeps its number although the second wrote no file; the names have no
    // renumbering.
    EXPECT_TRUE(fs::exists(m_folder / "song_part3.xml"));
}

// An exact length here needs a divisor with the odd factor 60001 from the tuplet, and six dots
// make each value 127/64 of the plain one. Write must answer false, name the part and leave no
// file.
TEST_F(CMusicXmlWriterTest, DivisionsTooLargeForAFileAreRefused) {
    m_builder.AddPart(1, 1);
    std::vector<CDurationChunk*> chords;
    for (int i = 0; i < 3; ++i)
        chords.push_back(&m_builder.Chord(0, 0, Beat(i), 9, {test::kC5}, 6));
    m_builder.Tuplet(0, chords, 60001, 2);
    m_builder.Finish();
    CMusicXmlWriter writer(m_builder.Score(), (m_folder / "fine.xml").string());
    EXPECT_FALSE(writer.Write(nullptr, 0));
    EXPECT_THAT(writer.GetNotice(), HasSubstr("part 1"));
    EXPECT_FALSE(fs::exists(m_folder / "fine.xml"));
}

TEST_F(CMusicXmlWriterTest, AFailedWriteReturnsFalseAndKeepsTheEarlierFile) {
    m_builder.AddPart(1, 1);
    m_builder.Finish();
    // The parent folder does not exist, and the writer is expected to fail and not to create it.
    CMusicXmlWriter missing(m_builder.Score(), (m_folder / "missing" / "song.xml").string());
    EXPECT_FALSE(missing.Write(nullptr, 0));
    // A folder already holds the target name, so the file cannot take its place. The folder must
    // still be there after the failed write.
    fs::create_directory(m_folder / "taken.xml");
    CMusicXmlWriter folder(m_builder.Score(), (m_folder / "taken.xml").string());
    EXPECT_FALSE(folder.Write(nullptr, 0));
    EXPECT_TRUE(fs::is_directory(m_folder / "taken.xml"));
}

// Clef 99, accidental 0x5A, text style 1000 and metronome unit 77 are out of range on purpose. The
// clef falls back to G, the accidental to an empty element and the style to the default; for the
// metronome it is enough that the write succeeds.
TEST_F(CMusicXmlWriterTest, ValuesOutsideTheTablesStayInsideThem) {
    m_builder.AddPart(1, 1, 99);
    CStemChunk& chord = m_builder.Chord(0, 0, Beat(0), kQuarter, {test::kC5});
    chord.GetNotes().front()->SetAccidental(0x5A);
    m_builder.Text(0, 0, Beat(1), {"x"}, 1000);
    m_builder.Metronome(0, 0, Beat(2), 77, 3, 60);
    // Export and not ExportValid, because an empty accidental is not among the values the schema
    // allows.
    const std::string text = Export();
    EXPECT_THAT(text, HasSubstr("<sign>G</sign>"));
    EXPECT_THAT(text, HasSubstr("<accidental parentheses=\"no\"></accidental>"));
    EXPECT_THAT(text, HasSubstr("font-family=\"Times New Roman\""));  // the default style
}

TEST_F(CMusicXmlWriterTest, GoldenOfASixStringTablature) {
    BuildTablature(m_builder, 6);
    // No xmllint run is needed here: the same fixture with six lines is validated in the test of
    // the tunings.
    const std::string text = Export();
    test::ExpectMatchesGolden("interchange/musicxml/tablature6.xml.txt", "a six-string tablature bar",
                              std::regex_replace(text, std::regex("<encoding-date>.*</encoding-date>"), ""));
}

TEST_F(CMusicXmlWriterTest, TrillsWriteAMarkAndWavyLinesWithOneNumber) {
    m_builder.AddPart(1, 2);
    for (int bar = 0; bar < 2; ++bar) {
        for (int beat = 0; beat < 4; ++beat)
            m_builder.Chord(0, bar, Beat(beat), kQuarter, {test::Treble(beat)});
    }
    // The range reaches one unit to either side of the first beat and so takes in one note only:
    // it gives a mark but no wavy line. The second trill spans all four beats of its bar.
    m_builder.Trill(0, 0, Beat(0) - 1, Beat(0) + 1, 1);
    m_builder.Trill(0, 1, Beat(0) - 1, Beat(3) + 1, 2);
    const std::string text = ExportValid();
    const std::string bar1 = Measure(text, 1);
    EXPECT_EQ(Count(bar1, "<trill-mark/>"), 1);
    EXPECT_THAT(bar1, Not(HasSubstr("wavy-line")));
    std::string types;
    // Only lines with number 1 match, so a note given another number would be missing from the
    // joined types.
    static const std::regex kWavy("<wavy-line type=\"(\\w+)\" number=\"1\"/>");
    const std::string bar2 = Measure(text, 2);
    for (std::sregex_iterator it(bar2.begin(), bar2.end(), kWavy), end; it != end; ++it)
        types += (*it)[1].str() + " ";
    // One entry for each of the four notes, in file order; only the first note also carries the
    // trill mark.
    EXPECT_EQ(types, "start continue continue stop ");
    EXPECT_EQ(Count(bar2, "<trill-mark/>"), 1);
}

TEST_F(CMusicXmlWriterTest, ArticulationsOrnamentsAndFermatasKeepTheirOrder) {
    m_builder.AddPart(1, 1);
    CStemChunk& chord = m_builder.Chord(0, 0, Beat(0), kHalf, {test::kC5});
    // `marks` is a separate object, so the changes reach the chord only through SetArticulations
    // below.
    CStemArticulations marks = chord.GetArticulations();
    marks.bytes[CStemArticulations::kStaccato] = 1;
    // The sign of the byte chooses the side: -1, stored as 0xFF, is expected above and the
    // staccato's 1 below. The accent is set after the staccato but must come first in the file.
    marks.bytes[CStemArticulations::kAccent] = static_cast<std::uint8_t>(-1);
    marks.bytes[CStemArticulations::kTurn] = static_cast<std::uint8_t>(-1);
    marks.bytes[CStemArticulations::kOrnamentUpper] = 0x80;
    chord.SetArticulations(marks);
    CRestChunk& rest = m_builder.Rest(0, 0, Beat(2), kHalf);
    rest.SetParam(CDurationChunk::kParamFermata, -1);
    const std::string text = ExportValid();
    EXPECT_THAT(text, HasSubstr("<articulations>\n\t\t\t\t\t\t<accent placement=\"above\"/>\n\t\t\t\t\t\t"
                                "<staccato placement=\"below\"/>"));
    EXPECT_THAT(text, HasSubstr("<turn placement=\"above\"/>\n\t\t\t\t\t\t<accidental-mark placement=\"above\">"
                                "sharp</accidental-mark>"));
    EXPECT_THAT(text, HasSubstr("<notations>\n\t\t\t\t\t<fermata type=\"upright\"/>\n\t\t\t\t</notations>"));
}

TEST_F(CMusicXmlWriterTest, LineAndPageBreaksOfTheLayoutBecomePrintElements) {
    CPart& part = m_builder.AddPart(1, 12);
    CPageTemplate page;
    // Small enough to spread the twelve bars over more than one page. The new template takes
    // effect through Repaginate, which has to come after it.
    page.SetSize(5000, 9000);
    page.SetMargins({500, 500, 500, 500});
    part.GetPageTemplates().SetLayoutKind(kLayoutLooseLeaf);
    part.GetPageTemplates().SetTemplate(kRolePlain, page);
    m_builder.Score().Repaginate();
    // With a single page the count of page breaks below would be compared with 0 and the checks on
    // the second page would have nothing to read.
    ASSERT_GE(part.GetPageCount(), 2);
    const std::string text = ExportValid();
    // The part's first line writes neither attribute; the first line of the second page starts a system and a
    // page, with the page's layout and its distance from the top; a bar inside a line starts nothing.
    EXPECT_THAT(Measure(text, 1), HasSubstr("<print>\n\t\t\t\t<page-layout>"));
    // Each page but the first opens with this tag, hence one less than the number of pages.
    EXPECT_EQ(Count(text, "<print new-system=\"yes\" new-page=\"yes\">"), part.GetPageCount() - 1);
    const std::size_t secondPage = text.find("<print new-system=\"yes\" new-page=\"yes\">");
    const std::string print = Element(text, "print new-system=\"yes\" new-page=\"yes\"", secondPage);
    EXPECT_THAT(print, HasSubstr("<page-layout>"));
    EXPECT_THAT(print, HasSubstr("<top-system-distance>"));
    // The first system of a page is placed from the top of the page, so it has no distance to a
    // system before it.
    EXPECT_THAT(print, Not(HasSubstr("<system-distance>")));
    EXPECT_THAT(text, HasSubstr("<print new-system=\"no\"></print>"));
}

}  // namespace
}  // namespace corv
