// The MusicXML reader over small files, each about one thing: where notes, rests, clefs and marks land
// (the position model), voices, chords and graces, the spanning marks, attributes, directions, barlines, print
// marks and instruments; files past a limit refused whole; every file of the MusicXML test suite read or
// refused with a message; and the export fixtures read back to the notes they were written from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "base/COperationRecorder.h"
#include "base/DrumKeyMaps.h"
#include "base/KindCode.h"
#include "interchange/musicxml/CCVXmlDocument.h"
#include "interchange/musicxml/CMusicXmlReader.h"
#include "interchange/musicxml/CMusicXmlWriter.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CSystemSpacer.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"
#include "support/ScoreNoteList.h"
#include "support/TempFolder.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// Constructing this runs one import from memory; a test then looks at ok, the reader's error and
// the score. The members stand in the order they depend on one another: the recorder is given the
// address of the document's counter and the reader is given its score, so the document must be
// built first and, as members are destroyed in reverse, go last.
struct TImport {
    test::CTestEditDocument document;
    COperationRecorder recorder{nullptr, nullptr, &document.m_counter};
    std::unique_ptr<CMusicXmlReader> reader;
    bool ok = false;

    // A refused file does not throw or fail here. It leaves ok false, so a test that expects
    // success has to assert ok before it asks for a part.
    explicit TImport(const std::string& xml) {
        reader = std::make_unique<CMusicXmlReader>(document.m_score, nullptr);
        // The xml argument may be a temporary that ends with this constructor, so tests afterwards
        // ask the reader just for its results: the error text and the part infos.
        ok = reader->Import(&recorder, reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size());
    }
    // Needs a successful import, since a refused one leaves the score with no part 0. Tests of
    // refusals count the parts instead of calling this.
    CPart& Part() { return *static_cast<CPart*>(document.m_score.GetPart(0)); }
    // Staff and bar count from 0, while the staff element in a file counts from 1: Bar(2, 0) is
    // the first measure of staff 3.
    CMeasure& Bar(int staff, int bar) { return *Part().GetSystemManager()->GetStaff(staff)->GetMeasure(bar); }
};

// One part "P1" with the given measures (each the inside of a "measure" element).
std::string Score(const std::vector<std::string>& measures, const std::string& partList = "") {
    // A caller's own part list must still declare the id P1, because the part element below is
    // fixed to it. The measures get no number attribute, so their order alone decides which bar
    // they become.
    std::string xml = "<?xml version=\"1.0\"?><score-partwise><part-list>";
    xml += partList.empty() ? "<score-part id=\"P1\"><part-name>Piano</part-name></score-part>" : partList;
    xml += "</part-list><part id=\"P1\">";
    for (const std::string& measure : measures)
        xml += "<measure>" + measure + "</measure>";
    return xml + "</part></score-partwise>";
}

// These attributes set the arithmetic for most positions below. Four quarters of 4 divisions make
// 16 to a bar, and a bar is 32768 wide, so one division is S = 2048. A note at time t then stands
// at (t + 1) * S - 1: t 4 gives 5 * 2048 - 1 = 10239.
const std::string kStart =
    "<attributes><divisions>4</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
    "<clef><sign>G</sign><line>2</line></clef></attributes>";

// The duration counts divisions, so under kStart a quarter is 4 and a whole is 16; graces pass 0.
std::string Note(const std::string& step, int octave, int duration, const std::string& type,
                 const std::string& extra = "") {
    // The extra markup goes in front of the pitch. That is the schema's place for grace and chord,
    // but voice, staff and notations passed this way come earlier than the schema puts them, so
    // these tests need a reader that finds a note's children in whatever order they stand.
    return "<note>" + extra + "<pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration><type>" + type + "</type></note>";
}

// The chunks of a bar, one line each: kind, position and what the kind carries.
std::string Dump(const CMeasure& bar) {
    // The lines follow the bar's own chunk order. For a plain quarter the line is "vert@2047
    // v0:stem4x1": an event at 2047 whose voice slot 0 holds a stem chunk of duration code 4 with
    // one head. In the cases below a whole reads as code 2 and an eighth as code 5.
    std::ostringstream out;
    for (const CMeasureChunk* chunk : bar.GetChunks()) {
        out << KindToString(chunk->GetKind()) << "@" << chunk->GetPosition();
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            if (event->IsGrace())
                out << " grace";
            // Empty slots are skipped but the slot number is printed, so a test can tell a lone
            // second voice that was moved to slot 0 from one that stayed in slot 1.
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* voice = event->GetVoiceChunk(slot);
                if (!voice)
                    continue;
                out << " v" << slot << ":" << KindToString(voice->GetKind()) << voice->GetDurationCode();
                // Dots are printed just when there are some: a dotted quarter reads "stem4.1x1"
                // and a plain one "stem4x1", so neither text is found inside the other.
                if (voice->GetDots())
                    out << "." << voice->GetDots();
                // The head count belongs to stem chunks, so a rest ends after its duration, as in
                // "rest4.1".
                if (const auto* chord = dynamic_cast<const CStemChunk*>(voice))
                    out << "x" << chord->GetNotes().size();
            }
        } else if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk)) {
            out << " kind " << clef->GetClefKind();
        } else if (const auto* dynamic = dynamic_cast<const CDynaSymbolChunk*>(chunk)) {
            out << " kind " << dynamic->GetDynamicKind();
        } else if (const auto* pedal = dynamic_cast<const CPedalBaseChunk*>(chunk)) {
            out << (pedal->IsPedalDown() ? " down" : " up");
        } else if (const auto* key = dynamic_cast<const CKeySignatureChunk*>(chunk)) {
            out << " " << int(key->GetCount()) << " of " << int(key->GetKind());
        }
        out << "\n";
    }
    return out.str();
}

// This is a plain substring search, so a short pattern can match inside a longer number. Callers
// guard against that by starting at "vert@" or "@" and by going on past the position, if need be
// with just the space that follows it, as in "vert@2047 ".
bool Has(const std::string& dump, const std::string& line) {
    return dump.find(line) != std::string::npos;
}

// Opening a file spaces its bars by time: the room after an event, beyond the note's own width, follows its
// duration, and the two staves' events of one time stand together.
TEST(CMusicXmlReaderTest, OpeningAFileSpacesItsBarsByTime) {
    // The file lives in a temporary folder because this test opens it by path, through the score's
    // own ImportMusicXml. The other tests drive the reader directly and so see the places it
    // gives, before any spacing by time.
    test::CTempFolder folder;
    const std::filesystem::path path = folder.Path() / "spaced.musicxml";
    {
        // The stream sits in its own block so that it is flushed and closed before the import
        // opens the same path.
        std::ofstream file(path);
        // The upper staff holds 8 + 4 + 4 = 16 divisions, and the backup of 16 takes the cursor
        // back to 0 for the lower staff's two halves. The events fall at times 0, 8 and 12 above
        // and at 0 and 8 below.
        file << Score({kStart + "<attributes><staves>2</staves></attributes>" +
                       Note("E", 4, 8, "half", "<staff>1</staff>") + Note("E", 4, 4, "quarter", "<staff>1</staff>") +
                       Note("E", 4, 4, "quarter", "<staff>1</staff>") + "<backup><duration>16</duration></backup>" +
                       Note("C", 4, 8, "half", "<staff>2</staff>") + Note("C", 4, 8, "half", "<staff>2</staff>")});
    }
    test::CTestEditDocument document;
    std::string error;
    ASSERT_TRUE(document.m_score.ImportMusicXml(path.string(), nullptr, error)) << error;
    CSystemManager& manager = *static_cast<CPart*>(document.m_score.GetPart(0))->GetSystemManager();
    const CMeasure& upper = *manager.GetStaff(0)->GetMeasure(0);
    const CMeasure& lower = *manager.GetStaff(1)->GetMeasure(0);
    // Clefs, time signatures and other chunks share the bars with the notes, so the loop keeps
    // vertical events alone. What is left is one position for each time at which a staff has an
    // event.
    std::vector<std::int32_t> top;
    std::vector<std::int32_t> bottom;
    for (const auto& [bar, positions] : {std::pair{&upper, &top}, {&lower, &bottom}})
        for (const CMeasureChunk* chunk : bar->GetChunks())
            if (dynamic_cast<const CVerticalEventChunk*>(chunk))
                positions->push_back(chunk->GetPosition());
    // The sizes are asserted, not just expected, because the lines after them index into both
    // vectors.
    ASSERT_EQ(top.size(), 3U);
    ASSERT_EQ(bottom.size(), 2U);
    EXPECT_EQ(top[0], bottom[0]);
    // The second event is at time 8 on both staves: the first quarter above and the second half
    // below. The upper staff's last quarter, at time 12, has no partner to compare with.
    EXPECT_EQ(top[1], bottom[1]);
    // Beyond the room the columns ask for on either side, each step is time: a half, then a quarter.
    CSystemSpacer spacer(*manager.GetSystem(0), nullptr, false, 0, 1);
    spacer.CollectColumns();
    const auto& columns = spacer.GetColumns();
    // One column for each distinct time over both staves: 0, 8 and 12. The loop below pairs
    // columns with the upper staff's events by index, which works because that staff has an event
    // at all three times.
    ASSERT_EQ(columns.size(), 3U);
    // The distance between two events is made of the earlier column's right width, the room given
    // for time, and the later column's left width. Taking both widths off leaves the time part:
    // time[0] for the half and time[1] for the quarter after it.
    std::int32_t time[2];
    for (int i = 1; i < 3; ++i)
        time[i - 1] = top[i] - top[i - 1] - columns[i - 1].rightWidth - columns[i].leftWidth;
    // Nothing is added before the first event: it stands as far into the bar as its column needs
    // on its left.
    EXPECT_EQ(top[0], columns[0].leftWidth);
    // The half lasts 8 divisions and the quarter 4, hence the factor 2. Positions and widths are
    // whole numbers, so the tolerance leaves room for rounding.
    EXPECT_NEAR(time[0], 2 * time[1], 2);
}

// Each case builds a score of its own and checks the bars as text. A bar is 32768 wide whatever
// its time signature, so S is 32768 divided by the divisions in the bar, fraction dropped. That is
// why the case with divisions 0 and 2/4 looks for 2047: had its time signature been taken, 8
// divisions would make S 4096 and put the note at 4095.
TEST(CMusicXmlReaderTest, PlacesWhatItReadsByTheTimeCursor) {
    const struct {
        const char* name;
        std::vector<std::string> measures;
        std::function<void(TImport&)> check;
    } cases[] = {
        {"a quarter at t 0 lands at S - 1 = 2047",
         {kStart + Note("E", 4, 4, "quarter")},
         [](TImport& in) { EXPECT_TRUE(Has(Dump(in.Bar(0, 0)), "vert@2047 v0:stem4x1")) << Dump(in.Bar(0, 0)); }},
        {"graces before a quarter at 1 and 2",
         {kStart + Note("D", 5, 0, "eighth", "<grace/>") + Note("C", 5, 0, "eighth", "<grace/>") +
          Note("E", 4, 4, "quarter")},
         [](TImport& in) {
             // Graces take no time, so the cursor is still at 0 when the quarter comes and it
             // keeps its usual 2047. The graces are numbered up from the start of the bar in file
             // order, which keeps them ahead of it.
             const std::string dump = Dump(in.Bar(0, 0));
             EXPECT_TRUE(Has(dump, "vert@1 grace v0:stem5x1") && Has(dump, "vert@2 grace v0:stem5x1") &&
                         Has(dump, "vert@2047 v0:stem4x1"))
                 << dump;
         }},
        {"voice 2 after a backup starts at the same places in slot 1",
         {kStart + Note("C", 5, 16, "whole") + "<backup><duration>16</duration></backup>" +
          Note("C", 4, 16, "whole", "<voice>2</voice>")},
         [](TImport& in) {
             // The pattern has both slots on one line, so it also proves that the two voices share
             // a single vertical event and do not make two events at the same place.
             EXPECT_TRUE(Has(Dump(in.Bar(0, 0)), "vert@2047 v0:stem2x1 v1:stem2x1")) << Dump(in.Bar(0, 0));
         }},
        {"a chord of three heads, a dotted quarter from its duration, a forward rest (alone, so in the first slot)",
         {kStart + Note("C", 4, 4, "quarter") + Note("E", 4, 4, "quarter", "<chord/>") +
          Note("G", 4, 4, "quarter", "<chord/>") +
          "<note><pitch><step>C</step><octave>5</octave></pitch><duration>6</duration></note>"
          "<forward><duration>6</duration><voice>2</voice></forward>"},
         [](TImport& in) {
             // The chord's three notes move the cursor once, so the next note is at t 4 and stands
             // at 10239. That note has no type element: 6 divisions at 4 to the quarter are one
             // and a half quarters, a dotted quarter. The forward then starts at t 10, and 11 *
             // 2048 - 1 = 22527.
             const std::string dump = Dump(in.Bar(0, 0));
             EXPECT_TRUE(Has(dump, "vert@2047 v0:stem4x3") && Has(dump, "vert@10239 v0:stem4.1x1") &&
                         Has(dump, "vert@22527 v0:rest4.1"))
                 << dump;
         }},
        {"divisions 2 in 3/4 make S 5461; 6/8 at one division makes S 10922",
         {"<attributes><divisions>2</divisions><time><beats>3</beats><beat-type>4</beat-type></time>"
          "<clef><sign>G</sign><line>2</line></clef></attributes>" +
              Note("E", 4, 2, "quarter") + Note("E", 4, 2, "quarter"),
          "<attributes><divisions>1</divisions><time><beats>6</beats><beat-type>8</beat-type></time></attributes>" +
              Note("E", 4, 1, "quarter") + Note("E", 4, 1, "quarter")},
         [](TImport& in) {
             // A 3/4 bar at 2 divisions has 6 of them, and 32768 / 6 is 5461 once the fraction is
             // dropped. The second quarter is at t 2, so it stands at 3 * 5461 - 1 = 16382.
             // Dropping the fraction later, after the multiplication, would give a different
             // place.
             EXPECT_TRUE(Has(Dump(in.Bar(0, 0)), "vert@16382 ")) << Dump(in.Bar(0, 0));
             // A 6/8 bar lasts three quarters, so at one division it has 3 of them: 32768 / 3
             // gives 10922, and the note at t 1 stands at 2 * 10922 - 1 = 21843.
             EXPECT_TRUE(Has(Dump(in.Bar(0, 1)), "vert@21843 ")) << Dump(in.Bar(0, 1));
         }},
        {"a clef at t 4 lands at 7168; sign G on line 1 makes none",
         {kStart + Note("E", 4, 4, "quarter") +
          "<attributes><clef><sign>F</sign><line>4</line></clef><clef><sign>G</sign><line>1</line></clef>"
          "</attributes>" +
          Note("E", 3, 4, "quarter")},
         [](TImport& in) {
             // A clef goes half a step before its time: 4 * 2048 - 1024 = 7168. That is after the
             // first quarter at 2047 and before the second at 10239, the note it has to govern.
             const std::string dump = Dump(in.Bar(0, 0));
             EXPECT_TRUE(Has(dump, "clef@7168 kind 2")) << dump;
             EXPECT_FALSE(Has(dump, "kind 11")) << dump;
         }},
        {"divisions 0 is passed over with the rest of its attributes",
         {kStart +
          "<attributes><divisions>0</divisions><time><beats>2</beats><beat-type>4</beat-type></time>"
          "</attributes>" +
          Note("E", 4, 4, "quarter")},
         [](TImport& in) { EXPECT_TRUE(Has(Dump(in.Bar(0, 0)), "vert@2047 ")) << Dump(in.Bar(0, 0)); }},
        {"a backup past the start of the measure goes back to its start",
         {kStart + Note("E", 4, 4, "quarter") + "<backup><duration>12</duration></backup>" +
          Note("C", 4, 4, "quarter", "<voice>2</voice>")},
         [](TImport& in) {
             // The cursor is at 4 when the backup of 12 comes. Taken literally it would reach -8;
             // held at 0, it puts voice 2 in the same event as the first note.
             EXPECT_TRUE(Has(Dump(in.Bar(0, 0)), "vert@2047 v0:stem4x1 v1:stem4x1")) << Dump(in.Bar(0, 0));
         }},
        {"an overfull measure keeps its places within the measure",
         {kStart + Note("E", 4, 16, "whole") + Note("E", 4, 16, "whole") + Note("E", 4, 16, "whole")},
         [](TImport& in) {
             // The three wholes need 48 divisions where the bar has 16. Without a limit the second
             // would stand at 17 * 2048 - 1 = 34815, beyond the bar's width of 0x8000.
             for (const CMeasureChunk* chunk : in.Bar(0, 0).GetChunks())
                 EXPECT_LE(chunk->GetPosition(), 0x8000);
         }},
        {"a chord note on the next staff joins as a head drawn there; from two staves away it starts a chord",
         {kStart + "<attributes><staves>3</staves></attributes>" + Note("E", 4, 4, "quarter", "<staff>1</staff>") +
          Note("G", 3, 4, "quarter", "<chord/><staff>2</staff>") +
          Note("C", 4, 4, "quarter", "<chord/><staff>3</staff>")},
         [](TImport& in) {
             // The G of staff 2 is counted among the heads on the top staff, which makes two. The
             // C of staff 3 is two staves from where the chord began, so it turns up as a chord of
             // its own on staff index 2.
             const std::string top = Dump(in.Bar(0, 0));
             EXPECT_TRUE(Has(top, "vert@2047 v0:stem4x2")) << top;
             EXPECT_TRUE(Has(Dump(in.Bar(2, 0)), "vert@2047 v0:stem4x1")) << Dump(in.Bar(2, 0));
             // The G3 lies below the E4, so the lowest head is the one that came from staff 2. The
             // mask picks out the part of its pitch value that records the other staff, and that
             // part must read 1.
             for (const CMeasureChunk* chunk : in.Bar(0, 0).GetChunks()) {
                 const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                 const auto* chord = event ? dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)) : nullptr;
                 if (chord) {
                     EXPECT_EQ(chord->GetLowestNote()->GetPitch() & 0x3F0000, 0x10000);
                 }
             }
         }},
        {"a key read before the staves goes to the staves they make",
         {"<attributes><divisions>4</divisions><key><fifths>-3</fifths></key><staves>2</staves></attributes>"},
         [](TImport& in) {
             // The key stands before the staves element in the same attributes, at a time when the
             // second staff has not been announced. Both staves must show it, with the three flats
             // given as a count of 3 and the direction held in the key kind.
             for (int staff : {0, 1}) {
                 const CKeySignatureChunk* key = in.Bar(staff, 0).GetKeySignature();
                 ASSERT_NE(key, nullptr);
                 EXPECT_EQ(key->GetCount(), 3);
                 EXPECT_EQ(key->GetKeyKind(), 0x20);
             }
         }},
        {"articulations above unless placed below; a note's own dynamics sit just before it",
         {kStart + Note("E", 4, 4, "quarter",
                        "<notations><articulations><staccato placement=\"below\"/><accent/><strong-accent/>"
                        "</articulations><dynamics><ff/></dynamics></notations>")},
         [](TImport& in) {
             // The bar has one note, so whichever event the loop finds last is the right one. The
             // chord is fetched as an object because Dump does not print articulations.
             const CStemChunk* chord = nullptr;
             for (const CMeasureChunk* chunk : in.Bar(0, 0).GetChunks())
                 if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                     chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0));
             ASSERT_NE(chord, nullptr);
             const CStemArticulations& marks = chord->GetArticulations();
             // Signed gives 1 for a mark below, -1 for one above and 0 for one that is absent. The
             // staccato asks for below, the accent and strong-accent name no side and go above,
             // and no tenuto was written. The strong-accent is read as kSoftAccent.
             EXPECT_EQ(marks.Signed(CStemArticulations::kStaccato), 1);
             EXPECT_EQ(marks.Signed(CStemArticulations::kAccent), -1);
             EXPECT_EQ(marks.Signed(CStemArticulations::kSoftAccent), -1);
             EXPECT_EQ(marks.Signed(CStemArticulations::kTenuto), 0);
             // The note is at 2047, so its ff stands one place earlier, at 2046.
             EXPECT_TRUE(Has(Dump(in.Bar(0, 0)), "@2046 kind 9")) << Dump(in.Bar(0, 0));
         }},
        {"dynamics: p kept, sfz passed over; a pedal change is a pedal down",
         {kStart +
          "<direction><direction-type><dynamics><p/><sfz/></dynamics></direction-type></direction>"
          "<direction><direction-type><pedal type=\"change\"/></direction-type></direction>" +
          Note("E", 4, 4, "quarter")},
         [](TImport& in) {
             const std::string dump = Dump(in.Bar(0, 0));
             EXPECT_TRUE(Has(dump, "@2046 kind 5")) << dump;
             // The first and the last match being the same means that "kind 5" occurs once, so the
             // sfz next to the p did not bring in a second one.
             EXPECT_EQ(dump.find("kind 5"), dump.rfind("kind 5")) << dump;
             EXPECT_TRUE(Has(dump, "@2047 down")) << dump;
         }},
    };
    // A fatal assertion inside a check returns from that lambda alone, so the grid check still
    // runs. A failed import, by contrast, ends the whole test, because the checks would ask for a
    // part that does not exist.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImport in(Score(c.measures));
        ASSERT_TRUE(in.ok) << in.reader->GetError();
        c.check(in);
        // The checker returns a list of faults. It runs after every case, so odd input such as the
        // overfull bar must also leave a score whose grid holds together.
        EXPECT_TRUE(test::CheckScoreGrid(in.Part()).empty());
    }
}

// The spanning marks of a part: kind, and the bar and place of each anchor.
std::vector<std::string> Spans(CPart& part) {
    // The order is staff by staff, bar by bar, then by place in the bar. A line looks like "tup-
    // staff 0 bar 0@14334 to staff 0 bar 0@22528 label 3".
    std::vector<std::string> spans;
    CSystemManager& manager = *part.GetSystemManager();
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        for (CMeasure* bar : manager.GetStaff(s)->GetMeasures()) {
            for (const CMeasureChunk* chunk : bar->GetChunks()) {
                const auto* anchor = dynamic_cast<const CLongChunkEnd*>(chunk);
                // A mark has an anchor at both ends and both sit among the bars' chunks. Going on
                // just from the start anchor lists a mark once, under the bar where it begins;
                // anchors without data are passed over.
                if (!anchor || !anchor->GetData() || anchor->GetData()->GetStartAnchor() != anchor)
                    continue;
                const CLongChunkData& data = *anchor->GetData();
                const CLongChunkEnd* end = data.GetEndAnchor();
                std::string text = KindToString(data.GetKind()) + " staff " + std::to_string(s) + " bar " +
                                   std::to_string(bar->GetSystem()->GetIndex()) + "@" +
                                   std::to_string(anchor->GetPosition());
                // A mark with no end anchor, or with an end that is in no measure, is still
                // listed, but without the "to" part. A test that expects both ends then fails and
                // shows what was found.
                if (const auto* endBar = end ? dynamic_cast<const CMeasure*>(end->GetMeasure()) : nullptr)
                    text += " to staff " + std::to_string(endBar->GetStaff()->GetIndex()) + " bar " +
                            std::to_string(endBar->GetSystem()->GetIndex()) + "@" + std::to_string(end->GetPosition());
                if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(&data))
                    text += " label " + tuplet->GetLabel();
                spans.push_back(text);
            }
        }
    }
    return spans;
}

// The test suite's tuplets file (3:2, 3:2, 4:1, 7:3, 6:2 tuplets and more, the first on a bar's first note): every
// note the file puts under a tuplet is under one after import, the bar's first note included.
TEST(CMusicXmlReaderTest, ATupletOnABarsFirstNoteKeepsThatNote) {
    const fs::path file = fs::path(CORV_TEST_DATA_DIR) / "interchange" / "musicxml" / "testsuite" / "23a-Tuplets.xml";
    test::CTestEditDocument document;
    COperationRecorder recorder(nullptr, nullptr, &document.m_counter);
    // The reader is used directly here because the input is a file on disk; TImport takes the
    // document as text.
    CMusicXmlReader reader(document.m_score, nullptr);
    ASSERT_TRUE(reader.Import(&recorder, file.string())) << reader.GetError();
    CPart& part = *static_cast<CPart*>(document.m_score.GetPart(0));
    int underTuplets = 0;
    const CDurationChunk* first = nullptr;
    for (const CMeasure* bar : part.GetSystemManager()->GetStaff(0)->GetMeasures()) {
        for (const CMeasureChunk* chunk : bar->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            // The event test is part of the loop condition, so chunks that are no events skip the
            // loop without a separate branch.
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* voice = event->GetVoiceChunk(slot);
                // Once set, this stays: it ends up as the first voice chunk in bar order, the note
                // on which the first tuplet starts.
                first = first ? first : voice;
                // This counts voice chunks, not tuplets, so a note under two nested tuplets adds
                // one. That keeps the total comparable with the number of notes in the file that
                // carry a time modification.
                underTuplets += voice && voice->GetTupletCount() > 0 ? 1 : 0;
            }
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTupletCount(), 1);
    // The notes with a time modification in the file.
    EXPECT_EQ(underTuplets, 30);
}

TEST(CMusicXmlReaderTest, ReadsSpanningMarksAcrossBarsAndStaves) {
    const std::string eighth = "<type>eighth</type>";
    // Makes an eighth of 2 divisions with a first-level beam element; the octave is fixed because
    // these tests look at places and beams.
    const auto beamed = [&](const std::string& step, const std::string& beam, const std::string& more = "") {
        return "<note><pitch><step>" + step + "</step><octave>4</octave></pitch><duration>2</duration>" + eighth +
               "<beam number=\"1\">" + beam + "</beam>" + more + "</note>";
    };
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
        "</time-modification>";
    // The eighths, triplet ones included, take 2 divisions apiece, so the upper staff runs 6 * 2 +
    // 4 = 16 and the backup of 16 returns to 0. The triplet covers the notes at t 6, 8 and 10. The
    // tie, the slur and the wedge are left open here for the next measure to close.
    const std::string measure1 =
        kStart + "<attributes><staves>2</staves><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>" +
        "<direction><direction-type><wedge type=\"crescendo\" number=\"1\"/></direction-type></direction>" +
        beamed("C", "begin") + beamed("D", "continue") + beamed("E", "end") +
        "<note><pitch><step>F</step><octave>4</octave></pitch><duration>2</duration><type>eighth</type>" +
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"
        "<notations><tuplet type=\"start\"/></notations></note>" +
        "<note><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><type>eighth</type>" + triplet +
        "</note><note><pitch><step>A</step><octave>4</octave></pitch><duration>2</duration><type>eighth</type>" +
        triplet + "<notations><tuplet type=\"stop\"/></notations></note>" +
        "<note><pitch><step>G</step><octave>4</octave></pitch><duration>4</duration><type>quarter</type>"
        "<tie type=\"start\"/></note><backup><duration>16</duration></backup>"
        "<note><pitch><step>C</step><octave>3</octave></pitch><duration>16</duration><type>whole</type>"
        "<staff>2</staff><notations><slur type=\"start\" number=\"1\"/></notations></note>";
    // No attributes are repeated, so divisions and time must carry over from the measure before.
    // The wedge stops after the half note, at t 8. The slur that began on staff 2 is closed by a
    // note that names no staff.
    const std::string measure2 =
        "<note><pitch><step>G</step><octave>4</octave></pitch><duration>8</duration><type>half</type>"
        "<tie type=\"stop\"/><notations><slur type=\"stop\" number=\"1\"/></notations></note>"
        "<direction><direction-type><wedge type=\"stop\" number=\"1\"/></direction-type></direction>"
        "<note><rest/><duration>8</duration></note>"
        "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>";
    const std::string measure3 =
        "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>"
        "<print new-page=\"yes\"/>";
    // The last three measures differ in their print element: a new page asked for, a new system
    // refused, and no wish at all.
    TImport in(Score({measure1, measure2, measure3, "<print new-system=\"no\"/>", "<print/>"}));
    ASSERT_TRUE(in.ok) << in.reader->GetError();
    const std::vector<std::string> spans = Spans(in.Part());
    std::string all;
    for (const std::string& span : spans)
        all += span + "\n";
    // The start at 2046 is one place before the first note. The stop at t 8 lies at 9 * 2048 =
    // 18432, one past where an event at that time would stand, so the anchors enclose the music
    // between them.
    EXPECT_TRUE(Has(all, "dyn- staff 0 bar 0@2046 to staff 0 bar 1@18432")) << all;
    // The first triplet note is at 7 * 2048 - 1 = 14335 and the last at 11 * 2048 - 1 = 22527. The
    // anchors stand one before and one after, which puts both end notes under the tuplet.
    EXPECT_TRUE(Has(all, "tup- staff 0 bar 0@14334 to staff 0 bar 0@22528 label 3")) << all;
    // The end is expected on staff 1, where the slur began, although the note that closes it is on
    // staff 0. The anchors again stand one place outside the two notes, which are both at 2047.
    EXPECT_TRUE(Has(all, "slu- staff 1 bar 0@2046 to staff 1 bar 1@2048")) << all;
    const CMeasure& bar0 = in.Bar(0, 0);
    // Just C, D and E were written with beam elements. The triplet eighths have none, so a count
    // above 3 would mean that beams were made up for them.
    int beamed3 = 0;
    for (const CMeasureChunk* chunk : bar0.GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            if (const CDurationChunk* voice = event->GetVoiceChunk(0); voice && voice->GetBeam())
                ++beamed3;
    EXPECT_EQ(beamed3, 3);
    // Keeps the first chord of bar 1, the half note that closes the tie begun by the quarter at
    // the end of bar 0. Looking from the closing side shows that the tie was joined across the
    // barline.
    const CNoteChunk* tied = nullptr;
    for (const CMeasureChunk* chunk : in.Bar(0, 1).GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)); chord && !tied)
                tied = chord->GetLowestNote();
    ASSERT_NE(tied, nullptr);
    EXPECT_NE(tied->GetTie(0), nullptr);
    CSystemManager& manager = *in.Part().GetSystemManager();
    // A right barline goes to the end barline of its own bar, while a print element is kept on the
    // start barline of the bar it opens. The index is that of the measure, so GetSystem(2) is the
    // third one.
    EXPECT_EQ(manager.GetSystem(1)->GetEndBarline()->GetParam(0), 6);
    EXPECT_EQ(manager.GetSystem(2)->GetStartBarline()->GetParam(2), CBarlineChunk::kLayoutBreakPage);
    EXPECT_EQ(manager.GetSystem(3)->GetStartBarline()->GetParam(2), CBarlineChunk::kLayoutKeepTogether);
    EXPECT_EQ(manager.GetSystem(4)->GetStartBarline()->GetParam(2), CBarlineChunk::kLayoutDefault);
    EXPECT_EQ(manager.GetStaff(0)->GetGrouping() & 0x700u, 0x300u);
    EXPECT_EQ(manager.GetStaff(1)->GetGrouping() & 0x700u, 0x500u);
    EXPECT_EQ(manager.GetStaff(1)->GetName(), "Piano");
    EXPECT_TRUE(test::CheckScoreGrid(in.Part()).empty());
}

// The MIDI keys the model sounds for the heads of a bar, in order.
std::vector<int> Keys(const CMeasure& bar) {
    // Reads voice slot 0 alone, which is enough for the single-voice bars it is used on. Rests add
    // nothing, as they are not stem chunks.
    std::vector<int> keys;
    for (const CMeasureChunk* chunk : bar.GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)))
                for (const CNoteChunk* head : chord->GetNotes())
                    keys.push_back(head->GetMidiKey(true));
    return keys;
}

TEST(CMusicXmlReaderTest, HeadsSoundTheWrittenAlterWithoutAccidentalElements) {
    // Writes the alter without an accidental element, so the sounding pitch can come right only if
    // the reader itself works out which signs the heads need.
    const auto altered = [](const std::string& step, const std::string& alter) {
        return "<note><pitch><step>" + step + "</step><alter>" + alter +
               "</alter><octave>4</octave></pitch><duration>4</duration><type>quarter</type></note>";
    };
    // With C4 as key 60, F4 is 65 and B4 is 71, so F sharp is 66 and B flat 70. The quarter-tone
    // case fixes how halves round, away from zero on the alter: 0.5 becomes 1 and gives 60 + 1 =
    // 61, and -1.5 becomes -2 and gives 64 - 2 = 62.
    const struct {
        const char* name;
        std::string measure;
        std::vector<int> keys;
    } cases[] = {
        {"a sharp and a flat with no accidental element", kStart + altered("F", "1") + altered("B", "-1"), {66, 70}},
        {"the sharp holds to the barline as the model keeps it",
         kStart + altered("F", "1") + altered("F", "1") + altered("F", "0"),
         {66, 66, 65}},
        {"a key's sharp needs nothing, a natural against it is shown",
         "<attributes><divisions>4</divisions><key><fifths>1</fifths></key><clef><sign>G</sign><line>2</line>"
         "</clef></attributes>" +
             altered("F", "1") + altered("F", "0"),
         {66, 65}},
        {"quarter tones take the nearest semitone", kStart + altered("C", "0.5") + altered("E", "-1.5"), {61, 62}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImport in(Score({c.measure}));
        ASSERT_TRUE(in.ok) << in.reader->GetError();
        EXPECT_EQ(Keys(in.Bar(0, 0)), c.keys);
    }
}

TEST(CMusicXmlReaderTest, ReadsPercussionStavesAndOneLineStaves) {
    // The instrument id S ties three places together: its declaration, its MIDI key and the
    // instrument element inside the note.
    const std::string partList =
        "<score-part id=\"P1\"><part-name>Drums</part-name>"
        "<score-instrument id=\"S\"><instrument-name>Snare</instrument-name></score-instrument>"
        "<midi-instrument id=\"S\"><midi-unpitched>39</midi-unpitched></midi-instrument></score-part>";
    const std::string drum =
        "<attributes><divisions>4</divisions><clef><sign>percussion</sign></clef></attributes>"
        "<note><unpitched><display-step>E</display-step><display-octave>4</display-octave>"
        "</unpitched><duration>4</duration><instrument id=\"S\"/><type>quarter</type></note>";
    const std::string oneLine = "<attributes><staff-details><staff-lines>1</staff-lines></staff-details></attributes>";
    // The empty measures show that a line count lasts until it is changed, and that a change
    // leaves the earlier bars as they were.
    TImport in(Score({drum, "", oneLine, ""}, partList));
    ASSERT_TRUE(in.ok) << in.reader->GetError();
    const CStemChunk* chord = nullptr;
    for (const CMeasureChunk* chunk : in.Bar(0, 0).GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0));
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->GetLowestNote()->GetPitch(), 0x88000);
    const CStaff& staff = *in.Part().GetSystemManager()->GetStaff(0);
    // The file's midi-unpitched counts from 1, so 39 means key 38. The key is looked up at the
    // same pitch value as the head, which ties the drum map to the place where the note is drawn.
    EXPECT_EQ(DrumKeyAtStep(staff.GetDrumKeyMaps(), 5, 0x88000), 38);
    const int lines[] = {5, 5, 1, 1};
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_EQ(in.Bar(0, bar).GetVisibleLineCount(), lines[bar]) << "bar " << bar;
}

TEST(CMusicXmlReaderTest, ReadsInstrumentsAndUnpitchedKeys) {
    const std::string partList =
        "<score-part id=\"P1\"><part-name>Band</part-name>"
        "<score-instrument id=\"I1\"><instrument-name>Lead</instrument-name></score-instrument>"
        "<score-instrument id=\"I2\"><instrument-name>Snare</instrument-name></score-instrument>"
        "<midi-instrument id=\"I1\"><midi-channel>10</midi-channel><midi-program>1</midi-program>"
        "<volume>80</volume><pan>-45</pan></midi-instrument>"
        "<midi-instrument id=\"I2\"><midi-unpitched>39</midi-unpitched><volume>10</volume></midi-instrument>"
        "</score-part>";
    TImport in(Score({kStart + Note("E", 4, 4, "quarter")}, partList));
    ASSERT_TRUE(in.ok) << in.reader->GetError();
    const TXmlPartInfo& info = in.reader->GetPartInfos().at(0);
    // I2 has a midi-unpitched value, so it is listed among the unpitched keys and not as an
    // instrument. Its volume of 10 must not disturb the values of I1 either.
    ASSERT_EQ(info.instruments.size(), 1u);
    const TXmlInstrumentInfo& lead = info.instruments.at("I1");
    EXPECT_EQ(lead.name, "Lead");
    // Channel and program count from 1 in the file and from 0 here, so 10 becomes 9 and 1 becomes
    // 0.
    EXPECT_EQ(lead.channel, 9);
    EXPECT_EQ(lead.program, 0);
    // The volume is a percentage of 127: 80 percent is 101.6, kept as 101.
    EXPECT_EQ(lead.volume, 101);
    // On a scale from -90 to 90, a pan of -45 is a quarter of the way along; a quarter of 127 is
    // 31.75, kept as 31.
    EXPECT_EQ(lead.pan, 31);
    // The part info keeps the file's own number, 39, which is one above the key that the drum map
    // of the percussion test gives for the same value.
    EXPECT_EQ(info.unpitchedKeys.at("I2"), 39);
}

TEST(CMusicXmlReaderTest, RefusesAFilePastALimitAddingNothing) {
    // The last field is a piece of the error text, so a case passes only if the file is refused
    // for the expected reason and not for some other fault in its markup.
    const struct {
        const char* name;
        std::string xml;
        const char* named;
    } cases[] = {
        {"a staff number of 100 000", Score({kStart + Note("E", 4, 4, "quarter", "<staff>100000</staff>")}),
         "staff number"},
        {"huge staves", Score({"<attributes><staves>99999999</staves></attributes>"}), "staves"},
        {"huge divisions", Score({"<attributes><divisions>2000000000</divisions></attributes>"}), "divisions"},
        {"huge duration", Score({kStart + Note("E", 4, 2000000000, "quarter")}), "duration"},
        {"a negative backup", Score({kStart + "<backup><duration>-4</duration></backup>"}), "duration"},
        {"a slur number past the levels",
         Score({kStart + Note("E", 4, 4, "quarter", "") +
                "<note><notations><slur number=\"99999\"/></notations></note>"}),
         "slur number"},
        {"a timewise score", "<score-timewise><part-list/></score-timewise>", "timewise"},
        {"no MusicXML at all", "<html/>", "no MusicXML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is passed as it is, without Score around it here, because two of the cases have
        // a different root element.
        TImport in(c.xml);
        EXPECT_FALSE(in.ok);
        EXPECT_NE(in.reader->GetError().find(c.named), std::string::npos) << in.reader->GetError();
        // The message alone is not enough: parts made before the bad value was met must not stay
        // in the score.
        EXPECT_EQ(in.document.m_score.GetPartCount(), 0);
    }
}

TEST(CMusicXmlReaderTest, ReadsOrRefusesEveryFileOfTheTestSuite) {
    const fs::path suite = fs::path(CORV_TEST_DATA_DIR) / "interchange" / "musicxml" / "testsuite";
    int read = 0;
    int refused = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        const std::string name = entry.path().filename().string();
        // The folder's licence text is not test input, and counting it as a refusal would distort
        // the figures.
        if (name == "LICENSE")
            continue;
        SCOPED_TRACE(name);
        // A new document for each file keeps one result from touching the next, and makes the part
        // count of 0 after a refusal meaningful.
        test::CTestEditDocument document;
        COperationRecorder recorder(nullptr, nullptr, &document.m_counter);
        CMusicXmlReader reader(document.m_score, nullptr);
        if (reader.Import(&recorder, entry.path().string())) {
            ++read;
            CPart& part = *static_cast<CPart*>(document.m_score.GetPart(0));
            const std::vector<std::string> faults = test::CheckScoreGrid(part);
            // front() on an empty list would be undefined, but the streamed message is evaluated
            // only when the expectation fails, and then there is at least one fault.
            EXPECT_TRUE(faults.empty()) << faults.front();
        } else {
            ++refused;
            EXPECT_FALSE(reader.GetError().empty());
            EXPECT_EQ(document.m_score.GetPartCount(), 0);
        }
    }
    std::printf("test suite: %d files read, %d refused\n", read, refused);
    // The loop accepts a refusal as long as it has a message, so a reader that refused everything
    // would get through it. This floor on the files read rules that out.
    EXPECT_GT(read, 100);
}

// What a MusicXML file marks in each measure, per staff, as sorted lines: clefs, keys, times, barlines, ties,
// slurs, tuplets, beams, wedges and dynamics (numbers of slurs and tuplets left out, as a writer picks them). A
// barline that only carries an ending is left out: endings are not read.
std::vector<std::string> MarkingsOf(const fs::path& path) {
    // Works on the parsed XML and not on a score, so the result does not depend on the reader
    // under test.
    CCVXmlDocument document;
    if (!ParseXmlFile(document, path.string()))
        return {"unreadable: " + document.GetError()};
    std::vector<std::string> lines;
    std::vector<std::string> measure;
    const auto attribute = [](const CCVXmlElement& element, const char* name) {
        std::string value;
        element.GetAttribute(name, value);
        return value;
    };
    // An absent child gives an empty string, so optional elements simply leave a gap in the line,
    // the same in both files compared.
    const auto child = [](const CCVXmlElement& element, const char* name) {
        const CCVXmlElement* found = element.FindChild(name);
        return found ? found->Text() : std::string();
    };
    // The lambda calls itself, which needs a named std::function captured by reference. The staff
    // is handed down from parent to child.
    std::function<void(const CCVXmlElement&, const std::string&)> walk = [&](const CCVXmlElement& element,
                                                                             const std::string& staff) {
        const std::string& name = element.GetName();
        // A note or direction sets the staff for what is nested in it, so a slur or beam is listed
        // under its note's staff. Elsewhere the staff is empty; a clef then brings its own number
        // attribute.
        std::string own = staff;
        if (name == "note" || name == "direction")
            own = child(element, "staff");
        if (name == "clef")
            measure.push_back(own + attribute(element, "number") + " clef " + child(element, "sign") +
                              child(element, "line"));
        else if (name == "key")
            measure.push_back(own + " key " + child(element, "fifths"));
        else if (name == "time")
            measure.push_back(own + " time " + child(element, "beats") + "/" + child(element, "beat-type"));
        else if (name == "barline" && (element.FindChild("bar-style") || element.FindChild("repeat")))
            measure.push_back("barline " + attribute(element, "location") + " " + child(element, "bar-style") +
                              (element.FindChild("repeat") ? " repeat" : ""));
        else if (name == "tied" || name == "slur" || name == "tuplet" || name == "wedge")
            measure.push_back(own + " " + name + " " + attribute(element, "type"));
        else if (name == "beam")
            measure.push_back(own + " beam " + attribute(element, "number") + " " + element.Text());
        else if (element.GetParent() && element.GetParent()->GetName() == "dynamics")
            measure.push_back(own + " dynamic " + name);
        for (const CCVXmlElement* next = element.GetFirstChild(); next; next = next->GetNextSibling())
            walk(*next, own);
        // By now the children have been walked, so the measure's lines are complete. Sorting makes
        // the result independent of the order in which a writer puts the elements, while repeated
        // lines stay and so are compared in number too.
        if (name == "measure") {
            std::sort(measure.begin(), measure.end());
            for (const std::string& line : measure)
                lines.push_back(attribute(element, "number") + ": " + line);
            measure.clear();
        }
    };
    if (document.GetRoot())
        walk(*document.GetRoot(), "");
    return lines;
}

// Each export fixture written, read back and written again: the notes of every staff stay those of the
// model, and the second file marks per measure and staff what the first did (clefs, keys, times, barlines, ties,
// slurs, tuplets, beams, wedges, dynamics). The reader does not read lyrics, words, metronome marks, octave shifts, sf
// and sfz, clef octave changes or the common-time symbol, so those are not compared.
TEST(CMusicXmlReaderTest, ExportFixturesReadBackToTheirNotes) {
    test::CTempFolder folder;
    // These are the exact words that MarkingsOf puts in its lines, which lets the check below
    // split a line at its spaces and look the words up.
    const std::set<std::string> kinds = {"clef", "key",    "time", "barline", "tied",
                                         "slur", "tuplet", "beam", "wedge",   "dynamic"};
    std::set<std::string> marked;
    for (const test::TMusicXmlFixture& fixture : test::MusicXmlFixtures()) {
        SCOPED_TRACE(fixture.name);
        test::CScoreBuilder builder;
        fixture.build(builder);
        builder.Finish();
        const int parts = builder.Score().GetPartCount();
        // The writer makes one file per part, so a fixture with several parts is checked part by
        // part, each read into a document of its own.
        for (int part = 0; part < parts; ++part) {
            const std::string base = std::string(fixture.name) + ".xml";
            CMusicXmlWriter writer(builder.Score(), (folder / base).string());
            ASSERT_TRUE(writer.Write(nullptr, part));
            const fs::path path = folder / CMusicXmlWriter::PartFileName(base, part, parts);
            test::CTestEditDocument document;
            COperationRecorder recorder(nullptr, nullptr, &document.m_counter);
            CMusicXmlReader reader(document.m_score, nullptr);
            ASSERT_TRUE(reader.Import(&recorder, path.string())) << reader.GetError();
            CPart& imported = *static_cast<CPart*>(document.m_score.GetPart(0));
            // The lists are compared as formatted text, so a mismatch prints readable notes.
            const auto before = test::FormatNoteList(test::ListScoreNotes(builder.Part(part)));
            const auto after = test::FormatNoteList(test::ListScoreNotes(imported));
            EXPECT_EQ(before, after);
            EXPECT_TRUE(test::CheckScoreGrid(imported).empty());
            // Written again, the file marks what the first one did.
            const std::string again = std::string(fixture.name) + "-again.xml";
            // The imported score has a single part, hence part 0 of 1 here even if the fixture has
            // more. The name is the same for every part of a fixture and the file is written over,
            // so the comparison has to happen within this pass.
            CMusicXmlWriter rewriter(document.m_score, (folder / again).string());
            ASSERT_TRUE(rewriter.Write(nullptr, 0));
            // The first file's markings are kept in a variable because they are used twice: for
            // the comparison and for the tally of kinds.
            const std::vector<std::string> markings = MarkingsOf(path);
            EXPECT_EQ(markings, MarkingsOf(folder / CMusicXmlWriter::PartFileName(again, 0, 1)));
            for (const std::string& line : markings) {
                std::istringstream words(line);
                for (std::string word; words >> word;)
                    if (kinds.contains(word))
                        marked.insert(word);
            }
        }
    }
    // The fixtures mark every kind compared, so the comparison covers each.
    for (const std::string& kind : kinds)
        EXPECT_TRUE(marked.contains(kind)) << kind;
}

}  // namespace
}  // namespace corv
