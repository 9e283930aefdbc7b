// Documents older than the record format, written by the tests' own legacy writer and opened through
// CScore::LoadFromStream as the program opens them.

#include "model/CLegacyDizReader.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/KindCode.h"
#include "doctables/CETextStyleMgr.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/CTiffPageReaderDouble.h"
#include "model/IScorePart.h"
#include "model/LegacyDocumentWriter.h"
#include "platform/FileIo.h"
#include "spans/CBeamChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CTestScoreDocument.h"
#include "support/DamageHarness.h"
#include "support/DizIdRenaming.h"
#include "support/ScoreGridInvariants.h"
#include "support/TempFolder.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace corv {
namespace {

using test::TBytes;
using test::TLegacyDocument;
using test::TLegacyLine;
using test::TLegacyRecord;
using test::TLegacyStaffBlock;

// A loaded legacy document and its score.
struct TLoaded {
    // The score is handed a bare pointer to this document, so the document is declared first:
    // members die in reverse order, and the score goes before it. Both sit on the heap, which
    // keeps their addresses unchanged when a TLoaded is returned or moved.
    std::unique_ptr<test::CTestScoreDocument> document = std::make_unique<test::CTestScoreDocument>();
    std::unique_ptr<CScore> score = std::make_unique<CScore>();
    // Starts as damaged, so a load that never ran cannot pass for a good one.
    ScoreLoadStatus status = ScoreLoadStatus::FileDamaged;

    // Check the status before calling this: a refused load leaves a score without parts. The cast
    // is to a reference, so a part object of another class throws instead of giving null.
    CPart& Part(int index = 0) const { return dynamic_cast<CPart&>(score->GetPart(index)->GetPartObject()); }
    const std::vector<CSystem*>& Systems(int part = 0) const { return Part(part).GetSystemManager()->GetSystems(); }
};

// Reads the bytes through the score's ordinary entry point, both for legacy documents and for the
// ones the tests save again. The score gets its document before reading, and the stream and the
// load call get the same one.
TLoaded Load(const TBytes& bytes) {
    TLoaded loaded;
    loaded.score->SetDocument(loaded.document.get());
    CDizReadStream in(bytes, loaded.document.get());
    loaded.status = loaded.score->LoadFromStream(loaded.document.get(), in);
    return loaded;
}

// Makes a barline record 2 pixels wide and 80 high. A body goes into a barl record alone, the
// default one when the caller gives none; sbeg and send stay without a body whatever is passed.
TLegacyRecord Barline(const char* kind, int x, TBytes body = {}) {
    TLegacyRecord record{kind, 0, x, 0, x + 2, 80, 0, 1, {}};
    if (std::string(kind) == "barl")
        record.body = body.empty() ? test::BarlineBody() : body;
    return record;
}

// The right edge is x + width, so by default a symbol at x 150 spans 150 to 160. The bottom is not
// just decoration: the height of a rest is read from it.
TLegacyRecord Symbol(const char* kind, int x, int top, int bottom, TBytes body, int width = 10) {
    return TLegacyRecord{kind, 0, x, top, x + width, bottom, 0, 1, std::move(body)};
}

// One part, one page at 300 dpi, one staff per entry, lines as given.
TLegacyDocument OnePart(int version, std::vector<TLegacyLine> lines, int staves = 1) {
    TLegacyDocument doc;
    doc.version = version;
    doc.title = "Old title";
    doc.composer = "Old composer";
    test::TLegacyPart part;
    part.name = "Piano";
    // The number of staves must cover the staff indexes that the lines name. An index past it
    // makes the load refuse the file, as the test of hostile values shows.
    part.staves.resize(static_cast<std::size_t>(staves));
    part.pages.push_back({});
    part.pages[0].lines = std::move(lines);
    doc.parts.push_back(std::move(part));
    return doc;
}

// Makes a line that shows one staff. An entry holds the staff's index, its index into the
// staff-size table and the gap in pixels. The blocks run parallel to the entries, so a test that
// adds an entry has to add a block too.
TLegacyLine Line(std::vector<TLegacyRecord> records, int staff = 0) {
    TLegacyLine line;
    line.entries.push_back({staff, 0, 40});
    TLegacyStaffBlock block;
    block.records = std::move(records);
    line.blocks.push_back(std::move(block));
    return line;
}

// Version the simpler tests write. It lies past 285, so record headers carry flags and scaled
// offsets, and before 291, so a slur has no stored voice.
constexpr int kVersion = 290;

// A system is closed by a barline or by the line's end. In the first case the clef stands between
// sbeg and the barline at 300, so the line gives the systems 0 to 300, 300 to 600 and 600 to its
// end. In the second case no symbol stands before the barline at 100 and none after the one at
// 500, which leaves a single system closed by the barline at 500.
TEST(CLegacyDizReaderTest, BarlineRecordsMakeTheLineSystems) {
    const int v = kVersion;
    const auto stem = [v](int x) { return Symbol("stem", x, 0, 60, test::StemBody(v, 4, 0, 1, 0)); };
    const auto event = [v](int x) { return Symbol("vrte", x, 0, 60, test::VerticalEventBody(v)); };
    const struct {
        const char* name;
        std::vector<TLegacyRecord> records;
        int systems;
        bool sbegIsBarline;
    } cases[] = {
        {"start, two barlines, end",
         {Barline("sbeg", 0), Symbol("clef", 10, 0, 80, test::ClefBody(1)), Barline("barl", 300), event(400), stem(400),
          Barline("barl", 600), event(700), stem(700), Barline("send", 0)},
         3,
         true},
        {"end right after a barline",
         {Barline("sbeg", 0), Barline("barl", 100), event(200), stem(200), Barline("barl", 500), Barline("send", 0)},
         1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TLoaded loaded = Load(test::WriteLegacyDocument(OnePart(v, {Line(c.records)})));
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        const auto& systems = loaded.Systems();
        ASSERT_EQ(static_cast<int>(systems.size()), c.systems);
        // Neighbouring systems must share one barline object, not hold two equal ones. The bound
        // adds 1 to i because subtracting 1 from an unsigned size of 0 would wrap round.
        for (std::size_t i = 0; i + 1 < systems.size(); ++i)
            EXPECT_EQ(systems[i]->GetEndBarline(), systems[i + 1]->GetStartBarline());
        EXPECT_TRUE(test::CheckScoreGrid(loaded.Part()).empty());
    }
    const TLoaded three = Load(test::WriteLegacyDocument(
        OnePart(v, {Line({Barline("sbeg", 0), Barline("barl", 300), event(400), stem(400), Barline("barl", 600),
                          event(700), stem(700), Barline("send", 0)})})));
    ASSERT_EQ(three.status, ScoreLoadStatus::Loaded);
    // sbeg / barl / barl / send with no symbol before the first barl: the sbeg is no barline of a system. The
    // first system still measures from the line's left edge, where symbol x values count from.
    ASSERT_EQ(three.Systems().size(), 2u);
    // One pixel at 300 dpi is 9144 / 300 = 30.48 units, so the first width is 18288 units and the
    // second, 1400 pixels, is 42672. The last system reaches to the line's width of 2000 pixels
    // although the send record stands at x 0.
    EXPECT_EQ(three.Systems()[0]->GetNominalWidth(), 600 * 9144 / 300);
    EXPECT_EQ(three.Systems()[1]->GetNominalWidth(), (2000 - 600) * 9144 / 300);
    EXPECT_EQ(three.score->GetTitle(), "Old title");
    EXPECT_EQ(three.score->GetComposer(), "Old composer");
}

// Each line gives two systems, split by the barline at 400. The second line brings its own sbeg
// record, yet its first system must start at the very object that ends the system before it, so a
// line break adds no second barline.
TEST(CLegacyDizReaderTest, NextLineStartsAtTheBarlineThatClosedThePreviousOne) {
    const int v = kVersion;
    const auto line = [v] {
        return Line({Barline("sbeg", 0), Symbol("vrte", 50, 0, 60, test::VerticalEventBody(v)),
                     Symbol("stem", 50, 0, 60, test::StemBody(v, 4, 0, 1, 0)), Barline("barl", 400),
                     Symbol("vrte", 500, 0, 60, test::VerticalEventBody(v)),
                     Symbol("stem", 500, 0, 60, test::StemBody(v, 4, 0, 1, 0)), Barline("send", 0)});
    };
    const TLoaded loaded = Load(test::WriteLegacyDocument(OnePart(v, {line(), line()})));
    ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
    const auto& systems = loaded.Systems();
    ASSERT_EQ(systems.size(), 4u);
    EXPECT_EQ(systems[1]->GetEndBarline(), systems[2]->GetStartBarline());
    EXPECT_TRUE(test::CheckScoreGrid(loaded.Part()).empty());
}

// The first line lists both staves, the second staff 0 alone. The second system still has a
// measure for staff 1, which is hidden rather than absent, so code that walks the grid finds a
// measure in each place.
TEST(CLegacyDizReaderTest, StavesALineDoesNotListStayHidden) {
    const int v = kVersion;
    const auto block = [v] {
        TLegacyStaffBlock b;
        b.records = {Barline("sbeg", 0), Symbol("vrte", 50, 0, 60, test::VerticalEventBody(v)),
                     Symbol("stem", 50, 0, 60, test::StemBody(v, 4, 0, 1, 0)), Barline("send", 0)};
        return b;
    };
    TLegacyLine both;
    both.entries = {{0, 0, 40}, {1, 0, 60}};
    both.blocks = {block(), block()};
    TLegacyLine first;
    first.entries = {{0, 0, 40}};
    first.blocks = {block()};
    const TLoaded loaded = Load(test::WriteLegacyDocument(OnePart(v, {both, first}, 2)));
    ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
    const auto& systems = loaded.Systems();
    ASSERT_EQ(systems.size(), 2u);
    EXPECT_TRUE(systems[0]->GetMeasure(0)->IsShown());
    EXPECT_TRUE(systems[0]->GetMeasure(1)->IsShown());
    EXPECT_TRUE(systems[1]->GetMeasure(0)->IsShown());
    EXPECT_FALSE(systems[1]->GetMeasure(1)->IsShown());
    // Space above is half the previous entry's gap, space below half the entry's own; 20-pixel staff spaces.
    EXPECT_EQ(systems[0]->GetMeasure(1)->GetParam(0), 40 * 9144 / 300 / 2);
    // In whole numbers 60 * 9144 / 300 is 1828 and half of that 914; for the gap of 40 above, the
    // steps give 1219 and 609. The 20 pixels of the next check belong to index 0 of the staff-size
    // table, which the entries name.
    EXPECT_EQ(systems[0]->GetMeasure(1)->GetParam(1), 60 * 9144 / 300 / 2);
    EXPECT_EQ(systems[0]->GetMeasure(0)->GetParam(2), 20 * 9144 / 300);
}

TEST(CLegacyDizReaderTest, EndingInfoGivesTheEndingNumbers) {
    const int v = kVersion;
    const TLoaded loaded = Load(test::WriteLegacyDocument(
        OnePart(v, {Line({Barline("sbeg", 0), Symbol("vrte", 50, 0, 60, test::VerticalEventBody(v)),
                          Symbol("stem", 50, 0, 60, test::StemBody(v, 4, 0, 1, 0)),
                          Barline("barl", 400, test::BarlineBody(134, 0x12, 2)),
                          Symbol("vrte", 500, 0, 60, test::VerticalEventBody(v)),
                          Symbol("stem", 500, 0, 60, test::StemBody(v, 4, 0, 1, 0)), Barline("send", 0)})})));
    ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
    const CBarlineChunk* barline = loaded.Systems()[0]->GetEndBarline();
    ASSERT_NE(barline, nullptr);
    EXPECT_TRUE(barline->IsEndingEnd());
    // The expected mask has bits 1 and 2 set and bit 0 clear. It comes from the info value 0x12,
    // which is 0b10010, so the record's bits are not taken over as they stand.
    EXPECT_EQ(barline->GetEndingNumbers(), 0b110u);
    EXPECT_EQ(barline->GetRepeatCount(), 2);
}

TEST(CLegacyDizReaderTest, RecordHeadersFollowTheFlagsVersion) {
    // Before 285 a header has no flags byte and its x offset is one unscaled byte; from 285 a set bit 1 hides.
    for (const int v : {280, 285}) {
        SCOPED_TRACE(v);
        TLegacyRecord clef = Symbol("clef", 100, 0, 80, test::ClefBody(0x81));
        // The value 2 sets bit 1, the one that hides. The offset of 30 on the next line fits the
        // single byte that an older header has for it.
        clef.flags = 2;
        clef.x = 30;
        const TLoaded loaded = Load(test::WriteLegacyDocument(
            OnePart(v, {Line({Barline("sbeg", 0), Symbol("vrte", 50, 0, 60, test::VerticalEventBody(v)),
                              Symbol("stem", 50, 0, 60, test::StemBody(v, 4, 0, 1, 0)), clef, Barline("send", 0)})})));
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        const CMeasure* measure = loaded.Systems()[0]->GetMeasure(0);
        const CClefChunk* found = nullptr;
        // The loop keeps the last clef it meets; the line has just this one, so the order of the
        // chunks does not matter here.
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (const auto* c = dynamic_cast<const CClefChunk*>(chunk))
                found = c;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->IsHidden(), v >= 285);
        // x = left + offset in page units: the offset is scaled only from 285 on.
        const double x = v >= 285 ? (100 + 30) * 9144.0 / 300 : 100 * 9144.0 / 300 + 30;
        // The line is 2000 pixels or 60960 units wide, and positions count 32768 steps over that
        // width. For 285 the clef stands at 130 pixels or 3962.4 units, about position 2130; for
        // 280 it stands at 3048 + 30 = 3078 units, about 1655. The tolerance of 2 takes up
        // rounding and is far smaller than the distance between the two.
        const double width = 2000 * 9144.0 / 300;
        EXPECT_NEAR(found->GetPosition(), x * 32768 / width, 2.0);
    }
}

// In a document of version 290 the first two slots get the names Default and Lyric, and from the
// third style on the old index moves up by 3: c goes from 2 to 5 and d from 3 to 6, so four styles
// fill 7 slots. A document of version 298 keeps its names and places as written.
TEST(CLegacyDizReaderTest, OldStyleBlocksLeaveRoomForTheThreeLaterStyles) {
    const struct {
        int version;
        std::vector<std::string> names;
        int size;
        std::vector<std::pair<int, std::string>> slots;
    } cases[] = {
        {290, {"a", "b", "c", "d"}, 7, {{0, "Default"}, {1, "Lyric"}, {5, "c"}, {6, "d"}}},
        {298, {"a", "b"}, 2, {{0, "a"}, {1, "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The page has no lines at all; the style table is read without them.
        TLegacyDocument doc = OnePart(c.version, {});
        doc.styleNames = c.names;
        const TLoaded loaded = Load(test::WriteLegacyDocument(doc));
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        const CETextStyleMgr& styles = loaded.score->GetTextStyles();
        ASSERT_EQ(styles.GetSize(), c.size);
        for (const auto& [slot, name] : c.slots) {
            EXPECT_EQ(styles.GetAt(slot).GetName(), name);
            // As in a Windows LOGFONT, a negative lfHeight gives the height of the characters and
            // a width of 0 lets the font choose its own. The 31 characters checked below are the
            // longest face name that fits its 32 places together with the closing zero.
            EXPECT_LT(styles.GetAt(slot).lfHeight, 0);
            EXPECT_EQ(styles.GetAt(slot).lfWidth, 0);
            EXPECT_EQ(styles.GetAt(slot).GetFaceName().size(), 31u);
        }
    }
}

TEST(CLegacyDizReaderTest, StaffSymbolsTakeTheirPlaces) {
    const int v = kVersion;
    TLegacyRecord noteFirst = Symbol("not~", 40, 0, 10, test::NoteBody(v, 130));
    const TLoaded loaded = Load(test::WriteLegacyDocument(OnePart(
        v, {Line({Barline("sbeg", 0), noteFirst, Symbol("clef", 10, 0, 80, test::ClefBody(0x01), 40),
                  Symbol("kysg", 60, 0, 80, test::KeySignatureBody(16, 2), 20),
                  Symbol("tmsg", 90, 0, 80, test::TimeSignatureBody(0, 4), 20),
                  Symbol("vrte", 150, 0, 60, test::VerticalEventBody(v)),
                  Symbol("stem", 150, 0, 80, test::StemBody(v, 2, 0, 0, 0)),
                  Symbol("vrte", 200, 0, 60, test::VerticalEventBody(v)),
                  Symbol("stem", 200, 0, 60, test::StemBody(v, 4, 0, 1, 1)),
                  Symbol("not~", 200, 0, 10, test::NoteBody(v, 130)), Symbol("clef", 250, 0, 80, test::ClefBody(0x81)),
                  Barline("barl", 400), Symbol("vrte", 500, 0, 60, test::VerticalEventBody(v)),
                  Symbol("stem", 500, 0, 40, test::StemBody(v, 12, 0, 0, 0)), Barline("send", 0)})})));
    ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
    const auto& systems = loaded.Systems();
    ASSERT_EQ(systems.size(), 2u);
    const CMeasure* measure = systems[0]->GetMeasure(0);
    std::vector<const CClefChunk*> clefs;
    const CVerticalEventChunk* rest = nullptr;
    const CVerticalEventChunk* chord = nullptr;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
            clefs.push_back(clef);
        // The conditional picks the variable to assign: the first event found goes to rest, a
        // later one to chord. This works because the first measure has two events, at x 150 and
        // 200, and the rest comes first. A third event would overwrite chord.
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            (rest ? chord : rest) = event;
    }
    ASSERT_EQ(clefs.size(), 2u);
    // The clef at x 10 opens the line and moves to position 0, while the one at 250, behind the
    // chord, keeps a place inside the measure.
    EXPECT_EQ(clefs[0]->GetClefKind(), 1);
    EXPECT_EQ(clefs[0]->GetPosition(), 0);
    EXPECT_GT(clefs[1]->GetPosition(), 0);
    ASSERT_NE(measure->GetKeySignature(), nullptr);
    EXPECT_EQ(measure->GetKeySignature()->GetCount(), 2);
    EXPECT_EQ(measure->GetKeySignature()->GetKeyKind(), 0x80);
    // The key signature is asked from the measure of one staff, the time signature from the
    // system.
    ASSERT_NE(systems[0]->GetTimeSignature(), nullptr);
    EXPECT_EQ(systems[0]->GetTimeSignature()->GetNumerator(), 4);
    // The whole rest stands at its rectangle's bottom (80 pixels = 4 spaces below the top line).
    ASSERT_NE(rest, nullptr);
    const auto* restChunk = dynamic_cast<const CRestChunk*>(rest->GetVoiceChunk(0));
    ASSERT_NE(restChunk, nullptr);
    ASSERT_NE(chord, nullptr);
    // The last argument of StemBody is the voice. The chord was written with 1 and sits in slot 1;
    // the rest was written with 0 and sits in slot 0.
    const auto* stem = dynamic_cast<const CStemChunk*>(chord->GetVoiceChunk(1));
    ASSERT_NE(stem, nullptr);
    // The note before any stem made nothing; the one after the stem is its only head.
    EXPECT_EQ(stem->GetNotes().size(), 1u);
    // Code 12 with stem flags 0 is no rest: the second system is a 12-bar rest.
    EXPECT_EQ(systems[1]->GetMultiRestCount(), 12);
}

TEST(CLegacyDizReaderTest, ALegacyDocumentSavesAndLoadsBackTheSame) {
    const int v = kVersion;
    const TLoaded loaded = Load(test::WriteLegacyDocument(
        OnePart(v, {Line({Barline("sbeg", 0), Symbol("clef", 10, 0, 80, test::ClefBody(0x01), 40),
                          Symbol("vrte", 150, 0, 60, test::VerticalEventBody(v)),
                          Symbol("stem", 150, 0, 60, test::StemBody(v, 4, 0, 1, 0)),
                          Symbol("not~", 150, 0, 10, test::NoteBody(v, 130)), Barline("barl", 400),
                          Symbol("vrte", 500, 0, 60, test::VerticalEventBody(v)),
                          Symbol("stem", 500, 0, 80, test::StemBody(v, 2, 0, 0, 0)), Barline("send", 0)})})));
    ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
    // The score was read from the old layout and is saved in the current one, so the second load
    // takes the other path through the reader. Comparing the two grids shows whether anything was
    // lost on the way.
    CDizWriteStream out;
    loaded.score->Save(out, false);
    const TLoaded again = Load({out.Bytes().begin(), out.Bytes().end()});
    ASSERT_EQ(again.status, ScoreLoadStatus::Loaded);
    EXPECT_EQ(test::DumpScoreGrid(again.Part()), test::DumpScoreGrid(loaded.Part()));
}

// Every kind of symbol the old layout holds, in one document of version v: staff 0 carries the chords, their ties,
// beams, tuplets and arpeggios, the measure symbols, the spanning markings and the jumps; staff 1 continues the
// arpeggio.
TLegacyDocument EveryKindDocument(int v) {
    test::CLegacyTextArea area;
    // Four lyric lines, each with a separator code. The test that loads them expects 0x0C as a
    // hyphen, 0x0F as an underscore and 0x01 as a space. The fourth line has no text, only the
    // code 0x0C, and is expected to read as a lone hyphen.
    const int lyrics = area.AddLyrics({{0x0C, "Hal"}, {0x0F, "le"}, {0x01, "lu"}, {0x0C, ""}});
    const int text = area.AddText("Allegro", 2);
    // Takes the right edge where Symbol takes a width, which suits records that reach from one
    // place to another. The offset x comes last because the records here leave it at 0.
    const auto record = [](const char* kind, int left, int top, int right, int bottom, TBytes body, int x = 0) {
        return TLegacyRecord{kind, x, left, top, right, bottom, 0, 1, std::move(body)};
    };
    // The points are x and y in pixels. The tie's ends at 150 and 250 are the x values of the two
    // chords it joins; the slur's ends at 150 and 380 both lie before the barline at 400.
    const std::array<std::array<int, 2>, 4> tieCurve{{{150, 70}, {170, 80}, {230, 80}, {250, 70}}};
    const std::array<std::array<int, 2>, 4> slurCurve{{{150, -10}, {200, -30}, {330, -30}, {380, -10}}};
    std::vector<TLegacyRecord> first{
        Barline("sbeg", 0),
        Symbol("clef", 10, 0, 80, test::ClefBody(0x01), 40),
        Symbol("kysg", 60, 0, 80, test::KeySignatureBody(16, 1), 20),
        Symbol("tmsg", 90, 0, 80, test::TimeSignatureBody(4, 4), 20),
        record("vrte", 150, 0, 160, 60, test::LyricEventBody(v, area.OffsetOf(lyrics))),
        Symbol("stem", 150, 0, 60, test::StemBody(v, 5, 0, 9, 0)),
        Symbol("not~", 150, 0, 10, test::NoteBody(v, 131)),
        Symbol("not~", 150, 0, 10, test::NoteBody(v, 130)),
        record("tieb", 150, 60, 250, 80, test::CurveBody(v, "tieb", 1, tieCurve)),
        record("beam", 150, 0, 250, 60, test::BeamBody(v, 2)),
        record("arpg", 140, 10, 148, 70, test::ArpeggioBody(v, 3, 1, 1)),
        record("tupl", 150, -30, 250, -20, test::TupletBody(v, 4, 3, 2)),
        record("dyns", 160, 90, 170, 100, test::TypeBody(5, true)),
        record("temp", 170, -40, 180, -30, test::TempoWordBody(v, 3)),
        record("temk", 175, -40, 185, -30, test::TempoMarkBody(4, 96)),
        record("text", 180, -40, 220, -30, test::TextBody(area.OffsetOf(text))),
        record("brth", 185, -10, 190, 0, test::TypeBody(1, false)),
        record("fing", 190, -60, 200, -50, test::TypeBody(3, false)),
        record("pedl", 195, 100, 205, 110, test::TypeBody(1, false)),
        record("guch", 195, -80, 215, -60, test::GuitarChordBody(3, 0, "m", "7", "", {0, 2, 2, 1, 0, 0}, 1)),
        record("dyna", 150, 90, 350, 110, test::HairpinBody(v, 6, 1, 0)),
        record("cres", 150, 90, 350, 110, test::WordSpanBody(v, "cres", 7, 2, 1)),
        record("all8", 150, -50, 350, -40, test::WordSpanBody(v, "all8", 8, 4096, 0)),
        record("acct", 150, -50, 350, -40, test::WordSpanBody(v, "acct", 9, 4)),
        record("ritt", 150, -50, 350, -40, test::WordSpanBody(v, "ritt", 10, 0)),
        record("tril", 150, -50, 350, -40, test::TrillBody(v, 11, 2, 0)),
        record("slur", 150, -30, 380, -10, test::CurveBody(v, "slur", 12, slurCurve, 0)),
        record("pedd", 150, 90, 600, 110, test::PedalLineBody(v, 13, 3, 16)),
        record("grcn", 220, 0, 230, 60, test::VerticalEventBody(v)),
        Symbol("stem", 220, 0, 60, test::StemBody(v, 5, 0, 9, 0)),
        Symbol("not~", 220, 0, 10, test::NoteBody(v, 132)),
        record("vrte", 250, 0, 260, 60, test::VerticalEventBody(v)),
        Symbol("stem", 250, 0, 60, test::StemBody(v, 5, 0, 1, 0)),
        Symbol("not~", 250, 0, 10, test::NoteBody(v, 130)),
        record("tie-", 150, 60, 250, 80, test::CurveBody(v, "tie-", 1, tieCurve)),
        record("bea~", 0, 0, 0, 0, test::BeamMemberBody(2)),
        record("tup~", 0, 0, 0, 0, test::TupletEndBody(4)),
        record("ped^", 0, 0, 0, 0, test::PedalStepBody(v, 13, 0, 16, 100)),
        record("repe", 380, -20, 390, -10, test::TypeBody(2, true)),
        Barline("barl", 400),
        record("repe", 440, -20, 450, -10, test::TypeBody(10, true)),
        Symbol("vrte", 500, 0, 60, test::VerticalEventBody(v)),
        Symbol("stem", 500, 0, 80, test::StemBody(v, 2, 0, 0, 0)),
        Barline("send", 0),
    };
    // The bars match those of staff 0: the same barline at 400, with events at 150 and 500, so
    // both staves fall into the same two systems.
    std::vector<TLegacyRecord> second{
        Barline("sbeg", 0),
        Symbol("vrte", 150, 0, 60, test::VerticalEventBody(v)),
        Symbol("stem", 150, 0, 60, test::StemBody(v, 4, 0, 9, 0)),
        Symbol("not~", 150, 0, 10, test::NoteBody(v, 128)),
        record("arpg", 140, 0, 148, 20, test::ArpeggioBody(v, 3, 0, 1)),
        Barline("barl", 400),
        Symbol("vrte", 500, 0, 60, test::VerticalEventBody(v)),
        Symbol("stem", 500, 0, 80, test::StemBody(v, 2, 0, 0, 0)),
        Barline("send", 0),
    };
    TLegacyLine line = Line(std::move(first));
    // The lyric and text records of staff 0 hold offsets into this area, so it has to travel with
    // their block. It is copied here, after the last text was added.
    line.blocks[0].textArea = area.bytes;
    // The entry and the block of staff 1 are added together, so that both stand at index 1 and
    // stay parallel.
    line.entries.push_back({1, 0, 40});
    line.blocks.push_back({});
    line.blocks[1].records = std::move(second);
    TLegacyDocument doc = OnePart(v, {line}, 2);
    doc.styleNames = {"a", "b", "c", "d"};
    return doc;
}

// The document loads, every object stands where its record put it, and it saves and loads back the same.
TEST(CLegacyDizReaderTest, EveryLegacyKindLoadsAndSavesBackTheSame) {
    const TLoaded loaded = Load(test::WriteLegacyDocument(EveryKindDocument(299)));
    ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);

    const auto& systems = loaded.Systems();
    ASSERT_EQ(systems.size(), 2u);
    const CMeasure* bar = systems[0]->GetMeasure(0);
    std::vector<const CVerticalEventChunk*> events;
    const CTextChunk* textChunk = nullptr;
    const CTempoMarkChunk* tempoMark = nullptr;
    const CGuitarChordChunk* guitarChord = nullptr;
    int measureSymbols = 0;
    // Each pointer keeps the first chunk of its class. The chain of casts for measureSymbols
    // yields a bool, so a chunk adds at most 1. The expected 5 are the records dyns, temp, brth,
    // fing and pedl; text, temk and guch are checked through their own pointers.
    for (const CMeasureChunk* chunk : bar->GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            events.push_back(event);
        textChunk = textChunk ? textChunk : dynamic_cast<const CTextChunk*>(chunk);
        tempoMark = tempoMark ? tempoMark : dynamic_cast<const CTempoMarkChunk*>(chunk);
        guitarChord = guitarChord ? guitarChord : dynamic_cast<const CGuitarChordChunk*>(chunk);
        measureSymbols += dynamic_cast<const CDynaSymbolChunk*>(chunk) ||
                          dynamic_cast<const CTempoSymbolChunk*>(chunk) || dynamic_cast<const CBreathChunk*>(chunk) ||
                          dynamic_cast<const CRehearsalChunk*>(chunk) || dynamic_cast<const CPedalChunk*>(chunk);
    }
    EXPECT_EQ(measureSymbols, 5);
    ASSERT_NE(textChunk, nullptr);
    EXPECT_EQ(textChunk->GetTextData().GetLine(0), "Allegro");
    EXPECT_EQ(textChunk->GetTextData().StyleIndex(), 2);
    ASSERT_NE(tempoMark, nullptr);
    EXPECT_EQ(tempoMark->GetData().beatsPerMinute, 96);
    ASSERT_NE(guitarChord, nullptr);
    EXPECT_EQ(guitarChord->GetChord().GetKind(), "m");
    EXPECT_EQ(guitarChord->GetChord().StringCount(), 6);

    // The chords: lyrics, heads in order and laid out, the grace stem shorter, the unkept stem down.
    ASSERT_EQ(events.size(), 3u);
    const struct {
        int line;
        const char* text;
        char separator;
    } lyricCases[] = {{0, "Hal", '-'}, {1, "le", '_'}, {2, "lu", ' '}, {3, "-", '-'}};
    for (const auto& c : lyricCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(events[0]->GetLyric(c.line).GetText(), c.text);
        EXPECT_EQ(events[0]->GetLyric(c.line).GetSeparator(), c.separator);
    }
    // The three events come from vrte at 150, grcn at 220 and vrte at 250. The event at 500 lies
    // behind the barline and belongs to the next system. The three chords were written for voice
    // 0.
    const auto* chord = dynamic_cast<const CStemChunk*>(events[0]->GetVoiceChunk(0));
    const auto* grace = dynamic_cast<const CStemChunk*>(events[1]->GetVoiceChunk(0));
    const auto* last = dynamic_cast<const CStemChunk*>(events[2]->GetVoiceChunk(0));
    ASSERT_TRUE(chord && grace && last);
    ASSERT_EQ(chord->GetNotes().size(), 2u);
    // The heads within a chord must rise in pitch; the tie check below relies on this when it
    // takes index 0 as the head the tie starts from.
    EXPECT_LT(chord->GetNotes()[0]->GetPitch(), chord->GetNotes()[1]->GetPitch());
    EXPECT_NE(chord->GetNotes()[0]->GetSide(), chord->GetNotes()[1]->GetSide());  // a second: heads on both sides
    // The sign holds the direction: a length above 0 points up, one below 0 points down. Both
    // expectations are worked out from the constant, so they follow it when it changes.
    EXPECT_EQ(grace->GetRecordedStemLength(), CStemChunk::kDefaultStemLength * 3 / 4);
    EXPECT_EQ(last->GetRecordedStemLength(), -CStemChunk::kDefaultStemLength);

    // Spanning markings of staff 0, by kind, each with both ends.
    const CStaff* staff = loaded.Part().GetSystemManager()->GetStaff(0);
    const CTieChunkData* tie = nullptr;
    const CBeamChunkData* beam = nullptr;
    const CTupletChunkData* tuplet = nullptr;
    const CLongPedalChunkData* pedalLine = nullptr;
    std::vector<std::pair<const CLongChunkData*, int>> subtypes;
    // Four classes have a pointer each for the checks further down, and the whole list also goes
    // into subtypes, to be searched by kind and subtype. The expected 11 markings are the tie, the
    // beam, the tuplet and the pedal line, plus the seven rows of spanCases.
    for (const CLongChunkData* data : staff->GetSpanningData()) {
        tie = tie ? tie : dynamic_cast<const CTieChunkData*>(data);
        beam = beam ? beam : dynamic_cast<const CBeamChunkData*>(data);
        tuplet = tuplet ? tuplet : dynamic_cast<const CTupletChunkData*>(data);
        pedalLine = pedalLine ? pedalLine : dynamic_cast<const CLongPedalChunkData*>(data);
        EXPECT_TRUE(data->IsComplete()) << KindToString(data->GetKind());
        subtypes.emplace_back(data, data->GetSubtype());
    }
    EXPECT_EQ(staff->GetSpanningData().size(), 11u);
    const struct {
        const char* kind;
        int subtype;
        int voice;
    } spanCases[] = {{"dyn-", 1, 0},  {"cre-", 2, 1}, {"al8-", 5, 0}, {"acc-", 3, -1},
                     {"acc-", 9, -1}, {"tri-", 0, 0}, {"slu-", 0, 0}};
    for (const auto& c : spanCases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.subtype));
        // Two markings load as acc-, from the records acct and ritt. A search by kind alone would
        // find the first of them twice, so the subtype, 3 or 9, has to match as well.
        const auto found = std::find_if(subtypes.begin(), subtypes.end(), [&](const auto& entry) {
            return KindToString(entry.first->GetKind()) == c.kind && entry.second == c.subtype;
        });
        // Has to stop the test on failure: the lines below read through found, and an end iterator
        // must not be read.
        ASSERT_NE(found, subtypes.end());
        EXPECT_EQ(found->first->GetVoice(), c.voice);
        EXPECT_NE(found->first->GetStartAnchor(), nullptr);
        EXPECT_NE(found->first->GetEndAnchor(), nullptr);
        if (const auto* trill = dynamic_cast<const CTrillChunkData*>(found->first)) {
            EXPECT_EQ(trill->GetAccidental(), 0x80);
        }
    }
    ASSERT_TRUE(tie && beam && tuplet && pedalLine);
    // The tie hangs on heads and not on whole chords: it runs from the first head of the chord at
    // 150 to the only head of the one at 250, and passes over the grace chord between them.
    EXPECT_EQ(tie->GetStartNote(), chord->GetNotes()[0]);
    EXPECT_EQ(tie->GetEndNote(), last->GetNotes()[0]);
    ASSERT_EQ(beam->GetStems().size(), 2u);
    EXPECT_EQ(tuplet->GetLabel(), "3");
    // The end anchor stands one unit behind the last chord, so that chord lies inside the tuplet
    // and not on its edge.
    EXPECT_EQ(tuplet->GetEndAnchor()->GetPosition(), events[2]->GetPosition() + 1);
    EXPECT_EQ(pedalLine->GetSteps().size(), 3u);

    // The arpeggio of staff 0 goes on in staff 1.
    ASSERT_NE(events[0]->GetArpeggio(), nullptr);
    ASSERT_NE(events[0]->GetArpeggio()->GetLower(), nullptr);
    // The link must hold both ways: the part on staff 1 points back to the one above it.
    EXPECT_EQ(events[0]->GetArpeggio()->GetLower()->GetUpper(), events[0]->GetArpeggio());

    // Jump type 2 at the end of the first bar hangs at its closing barline; type 10 marks the second bar.
    const CBarlineChunk* closing = systems[0]->GetEndBarline();
    // The record of type 2 stood at x 380, before the barline at 400, and the one of type 10 at
    // 440, after it. That is why one is looked for at the end of the first system and the other in
    // the second.
    ASSERT_EQ(closing->GetJumps().size(), 1u);
    EXPECT_EQ(closing->GetJumps()[0]->GetJumpType(), 2);
    EXPECT_TRUE(systems[1]->GetMeasure(0)->IsRepeatLast());

    // Saved in the current format and loaded back, it is the same document.
    CDizWriteStream out;
    // Two checks follow. The grids must agree, and a second save must give the same bytes as the
    // first, with ids left out of the comparison.
    loaded.score->Save(out, false);
    const TBytes saved{out.Bytes().begin(), out.Bytes().end()};
    const TLoaded again = Load(saved);
    ASSERT_EQ(again.status, ScoreLoadStatus::Loaded);
    EXPECT_EQ(test::DumpScoreGrid(again.Part()), test::DumpScoreGrid(loaded.Part()));
    CDizWriteStream secondSave;
    again.score->Save(secondSave, false);
    EXPECT_EQ(test::DifferenceBeyondIds(saved, {secondSave.Bytes().begin(), secondSave.Bytes().end()}), "");
}

// Every record body follows the version gates of its kind: the same symbols load from documents on both sides
// of each gate (before 266 without text areas and with curves of two stored ends), and save back the same.
TEST(CLegacyDizReaderTest, EveryLegacyKindLoadsAtEachVersion) {
    // The value 265 lies below the gate at 266, 280 and 290 lie on the two sides of 285, where
    // headers gained their flags, and 290 and 291 on the two sides of the stored slur voice. A new
    // gate needs a version on each side of it in this list.
    for (const int v : {265, 274, 280, 290, 291, 294, 296, 299}) {
        SCOPED_TRACE(v);
        const TLoaded loaded = Load(test::WriteLegacyDocument(EveryKindDocument(v)));
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        const CStaff* staff = loaded.Part().GetSystemManager()->GetStaff(0);
        // The count must be the same 11 at each version, so a gate may change how a marking is
        // stored but not lose it.
        EXPECT_EQ(staff->GetSpanningData().size(), 11u);
        for (const CLongChunkData* data : staff->GetSpanningData())
            EXPECT_TRUE(data->IsComplete()) << KindToString(data->GetKind());
        EXPECT_TRUE(test::CheckScoreGrid(loaded.Part()).empty());
        CDizWriteStream out;
        loaded.score->Save(out, false);
        const TBytes saved{out.Bytes().begin(), out.Bytes().end()};
        const TLoaded again = Load(saved);
        ASSERT_EQ(again.status, ScoreLoadStatus::Loaded);
        CDizWriteStream secondSave;
        again.score->Save(secondSave, false);
        EXPECT_EQ(test::DifferenceBeyondIds(saved, {secondSave.Bytes().begin(), secondSave.Bytes().end()}), "");
    }
}

// Two records of a document under one id, whatever their kinds, make the file damaged: a link by that id
// reaches only one of them. With the arpeggio's event and a later record sharing an id, the load used to free
// the arpeggio twice: the event held it, but the arpeggio's own link had found the other record.
TEST(CLegacyDizReaderTest, CurrentDocumentsWithTwoRecordsUnderOneIdAreRefused) {
    const TLoaded source = Load(test::WriteLegacyDocument(EveryKindDocument(299)));
    ASSERT_EQ(source.status, ScoreLoadStatus::Loaded);
    CDizWriteStream out;
    source.score->Save(out, false);
    const TBytes saved{out.Bytes().begin(), out.Bytes().end()};
    // The save must load before it is changed. Otherwise a refusal below could have another cause
    // than the doubled id.
    ASSERT_EQ(Load(saved).status, ScoreLoadStatus::Loaded);

    // The `taker`-th record of kind `takerKind` gets the id of the `giver`-th record of kind `giverKind`.
    const auto withIdTwice = [&saved](const std::string& giverKind, int giver, const std::string& takerKind,
                                      int taker) {
        TBytes bytes = saved;
        // Counts the records of each kind met so far. A kind not seen yet starts at 0 in the map,
        // so giver and taker are indexes from 0.
        std::map<std::string, int> seen;
        std::uint32_t id = 0;
        std::size_t idAt = 0;
        // Walks over the untouched save while the change goes into the copy. The walk does not
        // stop early and writes nothing, since the taker may come before the giver; the id is put
        // in once both have been found.
        CDizReadStream in(saved);
        in.ReadHeader();
        TDizRecord record;
        while (in.BeginRecord(record)) {
            const std::string kind = KindToString(record.kind);
            const int index = seen[kind]++;
            if (kind == giverKind && index == giver)
                id = record.id;
            if (kind == takerKind && index == taker)
                idAt = static_cast<std::size_t>(record.start) + 6;  // after the kind and the length
            in.EndRecord(record);
        }
        // EXPECT is used because ASSERT returns without a value, which a lambda that returns bytes
        // does not allow.
        EXPECT_TRUE(id != 0 && idAt != 0);
        // Writes the id high byte first: the shift is 24 for byte 0 and 0 for byte 3, so an id of
        // 7 becomes 0, 0, 0, 7. If no place was found, idAt is still 0 and the loop leaves the
        // start of the file alone.
        for (std::size_t byte = 0; byte < 4 && idAt != 0; ++byte)
            bytes[idAt + byte] = static_cast<std::uint8_t>(id >> (24 - 8 * byte));
        return bytes;
    };
    const struct {
        const char* giverKind;
        int giver;
        const char* takerKind;
        int taker;
    } cases[] = {
        {"vert", 0, "note", 0},  // the arpeggio's event and a later record
        {"note", 0, "vert", 0},  // the same two, the event's record the later
        {"vert", 0, "vert", 1}, {"stem", 0, "stem", 1}, {"note", 0, "note", 2}, {"arpg", 0, "arpg", 1},
        {"meas", 0, "meas", 1},  // two measures of one system
        {"meas", 0, "meas", 2},  // measures of one staff in two systems
        {"staf", 0, "staf", 1}, {"syst", 0, "syst", 1}, {"brln", 0, "brln", 2}, {"tie-", 0, "slu-", 0},
        {"slu[", 0, "slu]", 0}, {"kysg", 0, "tmsg", 0}, {"part", 0, "clef", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.giverKind) + " " + std::to_string(c.giver) + "'s id on " + c.takerKind + " " +
                     std::to_string(c.taker));
        const TLoaded loaded = Load(withIdTwice(c.giverKind, c.giver, c.takerKind, c.taker));
        // The file is refused as a whole, and no part that was read before the clash stays in the
        // score.
        EXPECT_EQ(loaded.status, ScoreLoadStatus::FileDamaged);
        EXPECT_EQ(loaded.score->GetPartCount(), 0);
    }
}

// Values a record's body decides: the tuplet's label from its ratio, and the slur's voice, which files store
// from version 291 on.
TEST(CLegacyDizReaderTest, TupletLabelsAndSlurVoicesFollowTheirRecords) {
    // The label is not simply the count: 3 in the time of 2 gives 3, but 3 in the time of 4 gives
    // 3:4; 6 in the time of 4 gives 6, but 7 in the time of 4 gives 7:4. The slur of version 290
    // has no voice in its record and reads as -1.
    const struct {
        int version;
        int count, inTheTimeOf;
        const char* label;
        int slurVoice;
    } cases[] = {
        {290, 3, 2, "3", -1}, {291, 3, 4, "3:4", 0}, {299, 7, 2, "7", 0}, {299, 7, 4, "7:4", 0}, {299, 6, 4, "6", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TLegacyDocument doc = EveryKindDocument(c.version);
        // Taken by reference, as the body is replaced inside the document. The new body keeps the
        // number 4, so the tup~ record still belongs to it, and is written in the layout of the
        // document's version.
        for (TLegacyRecord& record : doc.parts[0].pages[0].lines[0].blocks[0].records) {
            if (record.kind == "tupl")
                record.body = test::TupletBody(c.version, 4, c.count, c.inTheTimeOf);
        }
        const TLoaded loaded = Load(test::WriteLegacyDocument(doc));
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        const CTupletChunkData* tuplet = nullptr;
        const CLongChunkData* slur = nullptr;
        for (const CLongChunkData* data : loaded.Part().GetSystemManager()->GetStaff(0)->GetSpanningData()) {
            tuplet = tuplet ? tuplet : dynamic_cast<const CTupletChunkData*>(data);
            // The condition groups as (slur || kind is not slu-) ? slur : data, so the first slur
            // found is kept and other kinds leave the pointer as it is.
            slur = slur || KindToString(data->GetKind()) != "slu-" ? slur : data;
        }
        // Both pointers are read below, so the test has to end here if either marking is absent.
        ASSERT_TRUE(tuplet && slur);
        EXPECT_EQ(tuplet->GetLabel(), c.label);
        EXPECT_EQ(slur->GetVoice(), c.slurVoice);
    }
}

// A damaged tuplet record whose ratio has a zero is left out: the notes it would cover keep their lengths.
TEST(CLegacyDizReaderTest, ATupletWithAZeroInItsRatioIsLeftOut) {
    // A tuplet scales its notes by the second number over the first. With 3 and 0 they would
    // shrink to no length, and with 0 and 2 the scale would divide by zero. The document itself
    // must still load, including the tup~ record that now closes nothing.
    for (const auto& [count, inTheTimeOf] : {std::pair{3, 0}, std::pair{0, 2}}) {
        SCOPED_TRACE(std::to_string(count) + ":" + std::to_string(inTheTimeOf));
        TLegacyDocument doc = EveryKindDocument(299);
        for (TLegacyRecord& record : doc.parts[0].pages[0].lines[0].blocks[0].records) {
            if (record.kind == "tupl")
                record.body = test::TupletBody(299, 4, count, inTheTimeOf);
        }
        const TLoaded loaded = Load(test::WriteLegacyDocument(doc));
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        for (const CLongChunkData* data : loaded.Part().GetSystemManager()->GetStaff(0)->GetSpanningData())
            EXPECT_EQ(dynamic_cast<const CTupletChunkData*>(data), nullptr);
        test::ForEachVerticalEvent(loaded.Part(), [](CVerticalEventChunk& event) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                // An empty voice slot gives null and is passed over.
                if (const CDurationChunk* voice = event.GetVoiceChunk(slot)) {
                    EXPECT_GT(voice->GetDuration(true), 0);
                }
            }
        });
    }
}

// A recognised page names its scan with the old program's backslash path. The document was moved with the scan:
// the scan opens from the document's folder, and the current format keeps it so.
TEST(CLegacyDizReaderTest, PageScansOpenFromTheDocumentsFolder) {
    test::CTempFolder folder;
    ASSERT_TRUE(WriteFileAtomically(folder / "page1.tif", test::MakeTestTiff({{80, 40, 300}, {80, 40, 300}})));
    // The documents hold a plain pointer to this reader, so it is declared before them and
    // outlives them.
    test::CTiffPageReaderDouble images;
    // Unlike Load, this writes the bytes to a file and reads them by path, because scans are
    // looked for in the folder of the document and bytes in memory have none. The image reader
    // must be in place before the load.
    const auto open = [&](const TBytes& bytes, const std::filesystem::path& path) {
        TLoaded loaded;
        loaded.document->m_pageImageReader = &images;
        loaded.score->SetDocument(loaded.document.get());
        EXPECT_TRUE(WriteFileAtomically(path, bytes));
        CDizReadStream in(path.string(), loaded.document.get());
        EXPECT_TRUE(in.LoadFile());
        loaded.status = loaded.score->LoadFromStream(loaded.document.get(), in);
        return loaded;
    };
    // The field recorded tells whether the part keeps an image entry for the page. A scan whose
    // file is gone still has its entry, so its name is not lost; an empty name or one without a
    // folder makes no entry.
    const struct {
        const char* name;
        std::string imagePath;
        bool recorded;
    } cases[] = {
        {"a scan of the old program", "C:\\scans\\page1.tif", true},
        {"a scan whose file is gone", "C:\\scans\\page9.tif", true},
        {"no scan", "", false},
        {"a name without a folder", "page1.tif", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLegacyDocument doc = OnePart(kVersion, {Line({Barline("sbeg", 0), Barline("barl", 300), Barline("send", 0)})});
        doc.parts[0].pages[0].imagePath = c.imagePath;
        const TLoaded loaded = open(test::WriteLegacyDocument(doc), folder / "old.diz");
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        std::string path;
        int page = -1;
        ASSERT_EQ(loaded.Part().GetPageImage(0, path, page), c.recorded);
        if (!c.recorded)
            continue;
        EXPECT_EQ(page, 0);  // the record's page 1, counted from 0
        // A scan that lies in the document's folder is given the path there. For page9.tif, which
        // was not written, the path stays as the old program stored it and AllLoaded turns false.
        const bool found = c.imagePath.find("page1") != std::string::npos;
        EXPECT_EQ(loaded.Part().GetPageImages().AllLoaded(), found);
        EXPECT_EQ(path, found ? (folder / "page1.tif").string() : c.imagePath);

        CDizWriteStream out;
        loaded.score->Save(out, false);
        // The file new.diz goes into the same folder, so the scan must come back under the same
        // path. For the absent scan the old path must pass through the save unchanged.
        const TLoaded again = open({out.Bytes().begin(), out.Bytes().end()}, folder / "new.diz");
        ASSERT_EQ(again.status, ScoreLoadStatus::Loaded);
        std::string pathAgain;
        int pageAgain = -1;
        ASSERT_TRUE(again.Part().GetPageImage(0, pathAgain, pageAgain));
        EXPECT_EQ(pathAgain, path);
        EXPECT_EQ(pageAgain, 0);
    }
}

TEST(CLegacyDizReaderTest, HostileValuesRefuseTheFile) {
    const int v = kVersion;
    // Makes a fresh document for each case, so that one damage does not carry over to the next.
    // Its records are sbeg, vrte, stem and send, which makes records[2] the stem; in its body,
    // byte 0 is the note value and byte 1 the number of dots.
    const auto base = [v] {
        return OnePart(v, {Line({Barline("sbeg", 0), Symbol("vrte", 50, 0, 60, test::VerticalEventBody(v)),
                                 Symbol("stem", 50, 0, 60, test::StemBody(v, 4, 0, 1, 0)), Barline("send", 0)})});
    };
    const struct {
        const char* name;
        // A plain function pointer. The lambdas below convert to it as long as they capture
        // nothing, so they cannot use v.
        void (*damage)(TLegacyDocument&);
    } cases[] = {
        {"resolution 0", [](TLegacyDocument& d) { d.parts[0].pages[0].resolution = 0; }},
        {"staff index past the part's staves",
         [](TLegacyDocument& d) { d.parts[0].pages[0].lines[0].entries[0].staff = 3; }},
        {"staff-size index past the table",
         [](TLegacyDocument& d) { d.parts[0].pages[0].lines[0].entries[0].size = 5; }},
        // Found by the fuzz run: a chord of note value 0 loaded as a chord without a length.
        {"chord of note value 0",
         [](TLegacyDocument& d) { d.parts[0].pages[0].lines[0].blocks[0].records[2].body[0] = 0; }},
        {"chord of note value 10",
         [](TLegacyDocument& d) { d.parts[0].pages[0].lines[0].blocks[0].records[2].body[0] = 10; }},
        {"seven dots", [](TLegacyDocument& d) { d.parts[0].pages[0].lines[0].blocks[0].records[2].body[1] = 7; }},
        // Also found by the fuzz run: a time signature of 0 over 0 loaded as a metre no signature can hold.
        {"time signature 0/0",
         [](TLegacyDocument& d) {
             // The signature goes in right behind sbeg, before the chord, where a sound one could
             // stand as well; only its two zeros are wrong.
             auto& records = d.parts[0].pages[0].lines[0].blocks[0].records;
             records.insert(records.begin() + 1, Symbol("tmsg", 20, 0, 80, test::TimeSignatureBody(0, 0), 20));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLegacyDocument doc = base();
        c.damage(doc);
        const TLoaded loaded = Load(test::WriteLegacyDocument(doc));
        EXPECT_EQ(loaded.status, ScoreLoadStatus::FileDamaged);
        // A refused load must leave nothing half read in the score.
        EXPECT_EQ(loaded.score->GetPartCount(), 0);
    }
}

// Every truncation and every single-byte change of a document loads or is refused; a loaded copy has a sound
// grid.
void ExpectDamageLoadedOrRefused(const TLegacyDocument& fixture) {
    // A refusal is a good outcome and ends the check of that copy. A copy that loads may differ
    // from the original, so it is not compared with it; what it must pass is the grid check, in
    // each of its parts.
    const test::TReader read = [](std::span<const std::uint8_t> bytes) {
        const TLoaded loaded = Load({bytes.begin(), bytes.end()});
        if (loaded.status != ScoreLoadStatus::Loaded)
            return test::ReadVerdict::Refused;
        for (int p = 0; p < loaded.score->GetPartCount(); ++p)
            EXPECT_TRUE(test::CheckScoreGrid(loaded.Part(p)).empty());
        return test::ReadVerdict::Loaded;
    };
    const TBytes valid = test::WriteLegacyDocument(fixture);
    // A fixture that is itself refused would make the runs below say nothing, as its copies would
    // be refused for the same reason. ASSERT returns from this function, which therefore has to be
    // void.
    ASSERT_EQ(Load(valid).status, ScoreLoadStatus::Loaded);
    test::ExpectTruncationsRefused(valid, read);
    test::RunSingleByteCorruptions(valid, read);
}

TEST(CLegacyDizReaderTest, DamagedCopiesAreLoadedOrRefusedWithoutACrash) {
    const int v = kVersion;
    // This document is of version 290 and has the old style block; the one of the next test is of
    // version 299. The two therefore go through different version gates.
    TLegacyDocument doc = OnePart(
        v,
        {Line({Barline("sbeg", 0), Symbol("clef", 10, 0, 80, test::ClefBody(0x01), 40),
               Symbol("tmsg", 60, 0, 80, test::TimeSignatureBody(3, 4), 20),
               Symbol("vrte", 150, 0, 60, test::VerticalEventBody(v)),
               Symbol("stem", 150, 0, 60, test::StemBody(v, 4, 0, 1, 0, {0xC0, 0xC0, 0x80, 0x80, 0x03, 2})),
               Symbol("not~", 150, 0, 10, test::NoteBody(v, 130)), Barline("barl", 400, test::BarlineBody(131, 1, 1)),
               Symbol("vrte", 500, 0, 60, test::VerticalEventBody(v)),
               Symbol("stem", 500, 0, 80, test::StemBody(v, 2, 0, 0, 0)), Barline("send", 0)})});
    doc.styleNames = {"a", "b", "c"};
    ExpectDamageLoadedOrRefused(doc);
}

// The same with every kind of symbol: the links between records and the offsets into the text area.
TEST(CLegacyDizReaderTest, DamagedCopiesOfEveryKindAreLoadedOrRefusedWithoutACrash) {
    ExpectDamageLoadedOrRefused(EveryKindDocument(299));
}

// The fuzz target's seeds are these documents as the writer lays them out; CORV_UPDATE_GOLDEN=1 rewrites them.
TEST(CLegacyDizReaderTest, FuzzSeedsAreTheWritersDocuments) {
    // A line of three bars: a chord with one dot in voice 1 behind clef, key and time signature,
    // then a whole rest, then a rest of 12 bars, written as code 12 with stem flags 0. The body
    // layouts depend on v, so the line is built anew for each version.
    const auto stemLine = [](int v) {
        return Line({Barline("sbeg", 0), Symbol("clef", 10, 0, 80, test::ClefBody(0x01), 40),
                     Symbol("kysg", 60, 0, 80, test::KeySignatureBody(16, 2), 20),
                     Symbol("tmsg", 90, 0, 80, test::TimeSignatureBody(3, 4), 20),
                     Symbol("vrte", 150, 0, 60, test::VerticalEventBody(v)),
                     Symbol("stem", 150, 0, 60, test::StemBody(v, 4, 1, 9, 1, {0xC0, 0x80, 0xC0, 0x80, 0x43, 3})),
                     Symbol("not~", 150, 0, 10, test::NoteBody(v, 130, 0x20)),
                     Barline("barl", 400, test::BarlineBody(134, 0x12, 2)),
                     Symbol("vrte", 500, 0, 60, test::VerticalEventBody(v)),
                     Symbol("stem", 500, 0, 80, test::StemBody(v, 2, 0, 0, 0)), Barline("barl", 800),
                     Symbol("vrte", 900, 0, 60, test::VerticalEventBody(v)),
                     Symbol("stem", 900, 0, 40, test::StemBody(v, 12, 0, 0, 0)), Barline("send", 0)});
    };
    const std::filesystem::path folder = std::filesystem::path(CORV_TEST_DATA_DIR) / "../fuzz/corpus/legacy_score";
    // Any value switches the update on, even 0, as only the presence of the variable is looked at.
    const bool update = std::getenv("CORV_UPDATE_GOLDEN") != nullptr;
    std::vector<std::pair<std::string, TLegacyDocument>> seeds;
    for (const int v : {265, 280, 290, 299}) {
        TLegacyDocument doc = OnePart(v, {stemLine(v), stemLine(v)}, 2);
        doc.styleNames = {"a", "b", "c", "d"};
        // The first line shows staff 0 alone and the second adds staff 1 with a copy of staff 0's
        // block, so these seeds also hold a staff that one line leaves out.
        doc.parts[0].pages[0].lines[1].entries.push_back({1, 0, 50});
        // The argument is an element of the very vector that grows; push_back allows this and
        // copies it correctly.
        doc.parts[0].pages[0].lines[1].blocks.push_back(doc.parts[0].pages[0].lines[1].blocks[0]);
        seeds.emplace_back("legacy_v" + std::to_string(v), std::move(doc));
    }
    for (const int v : {265, 299})
        seeds.emplace_back("legacy_every_kind_v" + std::to_string(v), EveryKindDocument(v));
    for (const auto& [name, doc] : seeds) {
        SCOPED_TRACE(name);
        const TBytes bytes = test::WriteLegacyDocument(doc);
        // Comes before the update branch, so that a document the reader refuses is not stored as a
        // seed.
        ASSERT_EQ(Load(bytes).status, ScoreLoadStatus::Loaded);
        const auto path = folder / (name + ".diz");
        if (update) {
            std::filesystem::create_directories(folder);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // An update run compares nothing, so it takes another run without the variable to
            // check the stored files.
            continue;
        }
        // A file that is not there needs no case of its own: it reads as no bytes and fails the
        // comparison. Binary mode keeps bytes that look like line ends from being changed on
        // Windows, and the buffer iterators below do not skip white space as a formatted read
        // would.
        std::ifstream file(path, std::ios::binary);
        const TBytes stored{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, bytes) << path << " differs from the writer's document; rewrite with CORV_UPDATE_GOLDEN=1";
    }
}

}  // namespace
}  // namespace corv
