// Documents older than the record format, written by the tests' own legacy writer and opened through
// CScore::LoadFromStream as the program opens them.

#include "model/CLegacyDizReader.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "doctables/CETextStyleMgr.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/IScorePart.h"
#include "model/LegacyDocumentWriter.h"
#include "support/CTestScoreDocument.h"
#include "support/DamageHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    std::unique_ptr<test::CTestScoreDocument> document = std::make_unique<test::CTestScoreDocument>();
    std::unique_ptr<CScore> score = std::make_unique<CScore>();
    ScoreLoadStatus status = ScoreLoadStatus::FileDamaged;

    CPart& Part(int index = 0) const { return dynamic_cast<CPart&>(score->GetPart(index)->GetPartObject()); }
    const std::vector<CSystem*>& Systems(int part = 0) const { return Part(part).GetSystemManager()->GetSystems(); }
};

TLoaded Load(const TBytes& bytes) {
    TLoaded loaded;
    loaded.score->SetDocument(loaded.document.get());
    CDizReadStream in(bytes, loaded.document.get());
    loaded.status = loaded.score->LoadFromStream(loaded.document.get(), in);
    return loaded;
}

TLegacyRecord Barline(const char* kind, int x, TBytes body = {}) {
    TLegacyRecord record{kind, 0, x, 0, x + 2, 80, 0, 1, {}};
    if (std::string(kind) == "barl")
        record.body = body.empty() ? test::BarlineBody() : body;
    return record;
}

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
    part.staves.resize(static_cast<std::size_t>(staves));
    part.pages.push_back({});
    part.pages[0].lines = std::move(lines);
    doc.parts.push_back(std::move(part));
    return doc;
}

TLegacyLine Line(std::vector<TLegacyRecord> records, int staff = 0) {
    TLegacyLine line;
    line.entries.push_back({staff, 0, 40});
    TLegacyStaffBlock block;
    block.records = std::move(records);
    line.blocks.push_back(std::move(block));
    return line;
}

constexpr int kVersion = 290;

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
    EXPECT_EQ(three.Systems()[0]->GetNominalWidth(), 600 * 9144 / 300);
    EXPECT_EQ(three.Systems()[1]->GetNominalWidth(), (2000 - 600) * 9144 / 300);
    EXPECT_EQ(three.score->GetTitle(), "Old title");
    EXPECT_EQ(three.score->GetComposer(), "Old composer");
}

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
    EXPECT_EQ(barline->GetEndingNumbers(), 0b110u);
    EXPECT_EQ(barline->GetRepeatCount(), 2);
}

TEST(CLegacyDizReaderTest, RecordHeadersFollowTheFlagsVersion) {
    // Before 285 a header has no flags byte and its x offset is one unscaled byte; from 285 a set bit 1 hides.
    for (const int v : {280, 285}) {
        SCOPED_TRACE(v);
        TLegacyRecord clef = Symbol("clef", 100, 0, 80, test::ClefBody(0x81));
        clef.flags = 2;
        clef.x = 30;
        const TLoaded loaded = Load(test::WriteLegacyDocument(
            OnePart(v, {Line({Barline("sbeg", 0), Symbol("vrte", 50, 0, 60, test::VerticalEventBody(v)),
                              Symbol("stem", 50, 0, 60, test::StemBody(v, 4, 0, 1, 0)), clef, Barline("send", 0)})})));
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        const CMeasure* measure = loaded.Systems()[0]->GetMeasure(0);
        const CClefChunk* found = nullptr;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (const auto* c = dynamic_cast<const CClefChunk*>(chunk))
                found = c;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->IsHidden(), v >= 285);
        // x = left + offset in page units: the offset is scaled only from 285 on.
        const double x = v >= 285 ? (100 + 30) * 9144.0 / 300 : 100 * 9144.0 / 300 + 30;
        const double width = 2000 * 9144.0 / 300;
        EXPECT_NEAR(found->GetPosition(), x * 32768 / width, 2.0);
    }
}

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
        TLegacyDocument doc = OnePart(c.version, {});
        doc.styleNames = c.names;
        const TLoaded loaded = Load(test::WriteLegacyDocument(doc));
        ASSERT_EQ(loaded.status, ScoreLoadStatus::Loaded);
        const CETextStyleMgr& styles = loaded.score->GetTextStyles();
        ASSERT_EQ(styles.GetSize(), c.size);
        for (const auto& [slot, name] : c.slots) {
            EXPECT_EQ(styles.GetAt(slot).GetName(), name);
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
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            (rest ? chord : rest) = event;
    }
    ASSERT_EQ(clefs.size(), 2u);
    EXPECT_EQ(clefs[0]->GetClefKind(), 1);
    EXPECT_EQ(clefs[0]->GetPosition(), 0);
    EXPECT_GT(clefs[1]->GetPosition(), 0);
    ASSERT_NE(measure->GetKeySignature(), nullptr);
    EXPECT_EQ(measure->GetKeySignature()->GetCount(), 2);
    EXPECT_EQ(measure->GetKeySignature()->GetKeyKind(), 0x80);
    ASSERT_NE(systems[0]->GetTimeSignature(), nullptr);
    EXPECT_EQ(systems[0]->GetTimeSignature()->GetNumerator(), 4);
    // The whole rest stands at its rectangle's bottom (80 pixels = 4 spaces below the top line).
    ASSERT_NE(rest, nullptr);
    const auto* restChunk = dynamic_cast<const CRestChunk*>(rest->GetVoiceChunk(0));
    ASSERT_NE(restChunk, nullptr);
    ASSERT_NE(chord, nullptr);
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
    CDizWriteStream out;
    loaded.score->Save(out, false);
    const TLoaded again = Load({out.Bytes().begin(), out.Bytes().end()});
    ASSERT_EQ(again.status, ScoreLoadStatus::Loaded);
    EXPECT_EQ(test::DumpScoreGrid(again.Part()), test::DumpScoreGrid(loaded.Part()));
}

TEST(CLegacyDizReaderTest, HostileValuesRefuseTheFile) {
    const int v = kVersion;
    const auto base = [v] {
        return OnePart(v, {Line({Barline("sbeg", 0), Symbol("vrte", 50, 0, 60, test::VerticalEventBody(v)),
                                 Symbol("stem", 50, 0, 60, test::StemBody(v, 4, 0, 1, 0)), Barline("send", 0)})});
    };
    const struct {
        const char* name;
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
        EXPECT_EQ(loaded.score->GetPartCount(), 0);
    }
}

TEST(CLegacyDizReaderTest, DamagedCopiesAreLoadedOrRefusedWithoutACrash) {
    const int v = kVersion;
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
    const TBytes valid = test::WriteLegacyDocument(doc);
    ASSERT_EQ(Load(valid).status, ScoreLoadStatus::Loaded);
    const test::TReader read = [](std::span<const std::uint8_t> bytes) {
        const TLoaded loaded = Load({bytes.begin(), bytes.end()});
        if (loaded.status != ScoreLoadStatus::Loaded)
            return test::ReadVerdict::Refused;
        for (int p = 0; p < loaded.score->GetPartCount(); ++p)
            EXPECT_TRUE(test::CheckScoreGrid(loaded.Part(p)).empty());
        return test::ReadVerdict::Loaded;
    };
    test::ExpectTruncationsRefused(valid, read);
    test::RunSingleByteCorruptions(valid, read);
}

// The fuzz target's seeds are these documents as the writer lays them out; CORV_UPDATE_GOLDEN=1 rewrites them.
TEST(CLegacyDizReaderTest, FuzzSeedsAreTheWritersDocuments) {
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
    const bool update = std::getenv("CORV_UPDATE_GOLDEN") != nullptr;
    for (const int v : {265, 280, 290, 299}) {
        SCOPED_TRACE(v);
        TLegacyDocument doc = OnePart(v, {stemLine(v), stemLine(v)}, 2);
        doc.styleNames = {"a", "b", "c", "d"};
        doc.parts[0].pages[0].lines[1].entries.push_back({1, 0, 50});
        doc.parts[0].pages[0].lines[1].blocks.push_back(doc.parts[0].pages[0].lines[1].blocks[0]);
        const TBytes bytes = test::WriteLegacyDocument(doc);
        ASSERT_EQ(Load(bytes).status, ScoreLoadStatus::Loaded);
        const auto path = folder / ("legacy_v" + std::to_string(v) + ".diz");
        if (update) {
            std::filesystem::create_directories(folder);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        const TBytes stored{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, bytes) << path << " differs from the writer's document; rewrite with CORV_UPDATE_GOLDEN=1";
    }
}

}  // namespace
}  // namespace corv
