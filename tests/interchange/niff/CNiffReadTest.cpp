/*
 * Feeds the NIFF reader hand-made files, damaged copies and files the score exporter wrote, and
 * checks what it accepts and which code a refusal gives. Build turns a TCraft into a whole file
 * with measured sizes, so a case changes one or two fields and the rest stays consistent; the
 * damage tests instead overwrite bytes in a finished image. WalkEverything goes through a loaded
 * file with a cursor, so offsets and sizes that loading let pass are followed too. The export
 * tests go from a built score through CDIZ_FIN to a temporary folder and back through the reader.
 */
#include "interchange/niff/CNiffRead.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "doctables/CInstrumentTemplateTable.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "interchange/niff/CDIZ_FIN.h"
#include "interchange/niff/NiffCraft.h"
#include "interchange/niff/NiffFormat.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using namespace niffcraft;

// A file crafted from parts, each of which a case may replace.
struct TCraft {
    std::string form = "NIFF";
    // Eight bytes with the length spelled out, because a plain literal would stop at the first NUL
    // and shorten the field, moving the units behind it.
    std::string version = std::string("6b\0\0\0\0\0\0", 8);
    int standardUnits = 1;
    int absoluteUnits = 300;
    // The length the table claims for a part description, which must agree with shortPart: 14 for
    // 4-byte offsets, 10 for 2-byte ones. The reader takes the width of the offsets from this row,
    // so 14 over a 10-byte description is refused with -4.
    int partRow = 14;
    // The part description with 2-byte string offsets (10 bytes) instead of 4-byte ones (14).
    bool shortPart = false;
    bool withLengthTable = true;
    bool withPart = true;
    // A case drops a whole section by changing its list type, as setq for setp: the bytes stay in
    // place and well formed, but the reader no longer finds the section.
    std::string setupType = "setp";
    std::string dataType = "data";
    bool withStaff = true;
    // The second staff's header: full (placement, width and height) or without its width.
    bool secondStaffWidth = true;
    bool sliceWithPlacement = true;
};

// Copies niff::kLengthTable as rows of 8 bytes, id then length, and replaces the length of part
// alone.
Bytes LengthTable(int partRow) {
    Bytes rows;
    for (const niff::TLengthRow& row : niff::kLengthTable) {
        const std::int32_t length = row.id == niff::kIdPart ? partRow : row.length6b;
        rows = Cat({rows, Be(row.id, 4), Be(length, 4)});
    }
    return Chunk("clt ", rows);
}

// Two measure starts, at x 0 and 2000, with a slice of another type at x 100 between them. The
// width tag says 2000 as well, so the header and the fallback layout start from the same staff
// width.
Bytes StaffList(bool width, bool slicePlacement) {
    const Bytes header =
        Chunk("sthd",
              Cat({Tag(1, Cat({Be(150, 2), Be(225, 2)})), width ? Tag(48, Be(2000, 2)) : Bytes{}, Tag(17, Be(79, 2))}));
    const auto slice = [slicePlacement](int type, int x) {
        return Chunk("tmsl", Cat({Be(type, 1), Be(0, 2), Be(1, 2),
                                  slicePlacement ? Tag(1, Cat({Be(x, 2), Be(79, 2)})) : Bytes{}}));
    };
    const Bytes stem = Chunk("stem", Cat({Tag(17, Be(40, 2)), Tag(22, Cat({Be(0, 1), Be(1, 1), Be(0, 1)}))}));
    const Bytes note = Chunk("note", Cat({Be(4, 1), Be(2, 1), Be(1, 2), Be(4, 2)}));
    return List("staf", {header, slice(1, 0), slice(2, 100), stem, note, slice(1, 2000)});
}

Bytes Build(const TCraft& c) {
    const Bytes info =
        Chunk("nnfo", Cat({Text(c.version), Be(2, 1), Be(c.standardUnits, 1), Be(c.absoluteUnits, 2), Be(-1, 2)}));
    const int offset = c.shortPart ? 2 : 4;
    // Two bytes, two string offsets and four single bytes: 2 + 2 * 4 + 4 = 14, or 2 + 2 * 2 + 4 =
    // 10 with short offsets. The first offset, 0, leads to Flute in the string table; -1 reads as
    // an empty string.
    const Bytes part =
        Chunk("part", Cat({Be(0, 2), Be(0, offset), Be(-1, offset), Be(1, 1), Be(-1, 1), Be(-1, 1), Be(0, 1)}));
    const Bytes setup = List(c.setupType, {c.withLengthTable ? LengthTable(c.partRow) : Bytes{}, info,
                                           c.withPart ? List("prts", {part}) : List("prts", {}),
                                           Chunk("stbl", Text(std::string("Flute\0", 6)))});
    const Bytes page =
        List("page", {Chunk("pghd", Cat({Tag(48, Be(2550, 2)), Tag(17, Be(3300, 2))})),
                      List("syst", {Chunk("syhd", {}), c.withStaff ? StaffList(true, c.sliceWithPlacement) : Bytes{},
                                    c.withStaff ? StaffList(c.secondStaffWidth, c.sliceWithPlacement) : Bytes{}})});
    const Bytes data = List(c.dataType, {page});
    Bytes body = Cat({Text(c.form), setup, data});
    return Cat({Text("RIFX"), Be(static_cast<std::int64_t>(body.size()), 4), body});
}

// Reads every chunk of every staff and every tag of those chunks through a cursor, and every part's name: on a
// damaged file none of this may leave the image.
int WalkEverything(CNiffRead& reader) {
    int chunks = 0;
    const int c = reader.OpenCursor();
    // The loops rely on a cursor that starts before the first page and on a move at one level
    // putting the levels below it back before their first item; kNext then gives index 0, and a
    // negative result ends the level.
    for (int page = reader.MovePage(c, CNiffRead::kNext); page >= 0; page = reader.MovePage(c, CNiffRead::kNext)) {
        for (int system = reader.MoveSystem(c, CNiffRead::kNext); system >= 0;
             system = reader.MoveSystem(c, CNiffRead::kNext)) {
            for (int staff = reader.MoveStaff(c, CNiffRead::kNext); staff >= 0;
                 staff = reader.MoveStaff(c, CNiffRead::kNext)) {
                for (std::int64_t chunk = reader.NextStaffChunk(c, 1); chunk != CNiffRead::kNone;
                     chunk = reader.NextStaffChunk(c, 1)) {
                    ++chunks;
                    // kNone asks for the first tag, and a tag for the one after it. The byte
                    // touched is the last of the tag's data; for a tag of size 0 it is the size
                    // byte just before the data, which still lies in the chunk.
                    for (std::int64_t tag = reader.NextTag(chunk, CNiffRead::kNone); tag != CNiffRead::kNone;
                         tag = reader.NextTag(chunk, tag)) {
                        (void)reader.Byte(reader.TagData(tag) + reader.TagSize(tag) - 1);
                    }
                    if (reader.ChunkId(chunk) == niff::kIdText || reader.ChunkId(chunk) == niff::kIdLyric)
                        (void)reader.GetString(reader.Long(reader.ChunkBody(chunk)));
                }
                std::int16_t x = 0;
                std::int16_t y = 0;
                (void)reader.GetAbsolutePlacement(c, x, y);
            }
        }
    }
    for (const std::int64_t part : reader.Parts())
        (void)reader.GetString(reader.Long(reader.ChunkBody(part) + 2));
    reader.CloseCursor(c);
    return chunks;
}

// A refusal is checked by its code, its message id and a text that names the file inside doubled
// quotes. Code 0 stands for a file that loads.
TEST(CNiffReadTest, CraftedFilesGiveEachCodeWithItsMessage) {
    struct Case {
        const char* what;
        std::function<Bytes()> file;
        int code;
        int message;
    };
    const auto with = [](std::function<void(TCraft&)> change) {
        return [change]() {
            TCraft craft;
            change(craft);
            return Build(craft);
        };
    };
    // 6B and 6a load like 6b, but a blank after the version makes it another one. Standard units 4
    // is refused even with absolute units of 300 given. The last case needs both changes: the
    // missing width brings in the fallback layout, which then has no x to work with.
    const Case cases[] = {
        {"a file shorter than its size says",
         [] {
             Bytes b = Build({});
             b.resize(b.size() - 2);
             return b;
         },
         -1, 57360},
        {"a size that would wrap",
         [] {
             Bytes b = Build({});
             // 0xFFFFFFFF plus the 8 header bytes is 7 in 32 bits, which would look smaller than
             // the file; the refusal shows that the comparison does not wrap.
             b[4] = b[5] = b[6] = b[7] = 0xFF;
             return b;
         },
         -1, 57360},
        {"form FFIN", with([](TCraft& c) { c.form = "FFIN"; }), -2, 57365},
        {"another form", with([](TCraft& c) { c.form = "AIFF"; }), -2, 57365},
        {"fewer than 13 bytes",
         [] {
             Bytes b = Build({});
             // Twelve bytes hold the RIFX header and the form but no section. The size field also
             // claims more than is there, so -2 instead of -1 shows that this check comes first.
             b.resize(12);
             return b;
         },
         -2, 57365},
        {"not RIFX",
         [] {
             Bytes b = Build({});
             b[3] = 'F';
             return b;
         },
         -2, 57365},
        {"no staff list", with([](TCraft& c) { c.withStaff = false; }), -3, 57366},
        {"no setup section", with([](TCraft& c) { c.setupType = "setq"; }), -4, 57361},
        {"no part", with([](TCraft& c) { c.withPart = false; }), -4, 57361},
        {"no length table", with([](TCraft& c) { c.withLengthTable = false; }), -4, 57361},
        {"a part description shorter than its fields", with([](TCraft& c) { c.shortPart = true; }), -4, 57361},
        {"2-byte offsets in parts of 10 bytes", with([](TCraft& c) { c.shortPart = true, c.partRow = 10; }), 0, 0},
        {"no data section", with([](TCraft& c) { c.dataType = "date"; }), -5, 57362},
        {"version 6b and a blank", with([](TCraft& c) { c.version = std::string("6b \0\0\0\0\0", 8); }), -6, 57363},
        {"version 6B", with([](TCraft& c) { c.version = std::string("6B\0\0\0\0\0\0", 8); }), 0, 0},
        {"version 6a", with([](TCraft& c) { c.version = std::string("6a\0\0\0\0\0\0", 8); }), 0, 0},
        {"standard units 4", with([](TCraft& c) { c.standardUnits = 4; }), -7, 57364},
        {"negative absolute units", with([](TCraft& c) { c.absoluteUnits = -5; }), -7, 57364},
        {"no units at all", with([](TCraft& c) { c.standardUnits = 0, c.absoluteUnits = 0; }), -7, 57364},
        {"a slice without placement in the fallback layout",
         with([](TCraft& c) { c.secondStaffWidth = false, c.sliceWithPlacement = false; }), -7, 57364},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNiffRead reader;
        const bool loaded = reader.ReadBytes(c.file(), "song.nif");
        EXPECT_EQ(loaded, c.code == 0) << reader.Error().text;
        EXPECT_EQ(reader.Error().code, c.code);
        EXPECT_EQ(reader.Error().messageId, c.message);
        if (c.code != 0) {
            EXPECT_NE(reader.Error().text.find("\"\"song.nif\"\""), std::string::npos) << reader.Error().text;
        }
    }
    // The unsupported version is named in the message as the file has it.
    CNiffRead reader;
    TCraft craft;
    craft.version = std::string("7z\0\0\0\0\0\0", 8);
    EXPECT_FALSE(reader.ReadBytes(Build(craft), "song.nif"));
    EXPECT_EQ(reader.Error().text, "File \"\"song.nif\"\" :\nNIFF version 7z is not supported .");
}

TEST(CNiffReadTest, DamageInsideTheSectionsIsRefusedNotFollowed) {
    // Each case breaks one size in a sound file; the reader must refuse it, never read past the list or chunk.
    const Bytes good = Build({});
    // Past the length table, whose rows name every id.
    const std::ptrdiff_t tableEnd = 12 + 12 + 8 + 328;
    // Gives the first match, so the damage to a note or stem hits the first staff. The id must be
    // in the file: a failed search would return the file's end, and the offsets built on it would
    // lie outside.
    const auto find = [&good, tableEnd](const std::string& id) {
        const auto at = std::search(good.begin() + tableEnd, good.end(), id.begin(), id.end());
        return static_cast<std::size_t>(at - good.begin());
    };
    struct Case {
        const char* what;
        std::size_t offset;  // of a big-endian size to replace
        int width;
        std::int64_t value;
        int code;
    };
    // Offsets count from a chunk's id: + 4 is the chunk size, and + 9 the size byte of its first
    // tag, after 8 header bytes and the tag id. Row 22 of the length table is part, with its
    // length 4 bytes into the row; 40 is more than the 14 bytes written here.
    const Case cases[] = {
        {"a staff child running past its list", find("note") + 4, 4, 0x7FFF, -5},
        {"a tag running past its chunk", find("stem") + 9, 1, 200, -5},
        {"a fixed part longer than its chunk", find("note") + 4, 4, 2, -5},
        {"a setup child running past the section", find("stbl") + 4, 4, 0x10000, -4},
        {"a length table row longer than the part descriptions", 12 + 12 + 8 + 22 * 8 + 4, 4, 40, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        const Bytes value = Be(c.value, c.width);
        std::copy(value.begin(), value.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.offset));
        CNiffRead reader;
        EXPECT_FALSE(reader.ReadBytes(bad, "bad.nif"));
        EXPECT_EQ(reader.Error().code, c.code) << reader.Error().text;
    }
}

TEST(CNiffReadTest, UnitsStringsAndTheLayoutFallback) {
    struct Units {
        int standard;
        int absolute;
        int expected;
    };
    // With absolute units of 0 the standard unit picks the value: 300, 118 or 1. A non-zero
    // absolute value is taken as it is, even with standard units 0.
    for (const Units& u : {Units{1, 0, 300}, Units{2, 0, 118}, Units{3, 0, 1}, Units{1, 600, 600}, Units{0, 7, 7}}) {
        SCOPED_TRACE(u.standard);
        TCraft craft;
        craft.standardUnits = u.standard;
        craft.absoluteUnits = u.absolute;
        CNiffRead reader;
        ASSERT_TRUE(reader.ReadBytes(Build(craft), "song.nif")) << reader.Error().text;
        EXPECT_EQ(reader.AbsoluteUnits(), u.expected);
    }

    // Every staff header complete: the staves keep their own rectangles.
    CNiffRead placed;
    ASSERT_TRUE(placed.ReadBytes(Build({}), "song.nif"));
    EXPECT_FALSE(placed.UsedFallbackLayout());
    ASSERT_EQ(placed.Staves().size(), 2u);
    // The right and bottom edges are inclusive: 150 + 2000 - 1 = 2149 and 225 + 79 - 1 = 303.
    EXPECT_EQ(placed.Staves()[0].rect.left, 150);
    EXPECT_EQ(placed.Staves()[0].rect.right, 2149);
    EXPECT_EQ(placed.Staves()[0].rect.bottom, 303);
    EXPECT_TRUE(placed.LongStringOffsets());
    EXPECT_EQ(placed.GetString(0), "Flute");
    for (const std::int64_t offset : {std::int64_t{-1}, std::int64_t{6}, std::int64_t{1000}})
        EXPECT_EQ(placed.GetString(offset), "") << offset;

    // One header without its width: the whole file is laid out from the measure starts. Two staves of width
    // 2000 (the measure-start x values summed) and height 79, centred, with the free height as the one gap.
    TCraft craft;
    craft.secondStaffWidth = false;
    CNiffRead fallback;
    ASSERT_TRUE(fallback.ReadBytes(Build(craft), "song.nif")) << fallback.Error().text;
    EXPECT_TRUE(fallback.UsedFallbackLayout());
    ASSERT_EQ(fallback.Staves().size(), 2u);
    const TNiffRect32 first = fallback.Staves()[0].rect;
    const TNiffRect32 second = fallback.Staves()[1].rect;
    // The page is 2550 by 3300, so the left margin is (2550 - 2000) / 2 = 275, and the same 275 is
    // used above and below. The gap is what is left, 3300 - 2 * 275 - 2 * 79 = 2592. Unlike the
    // placed staves, these edges are not reduced by 1: 275 + 2000 = 2275.
    EXPECT_EQ(first.left, 275);
    EXPECT_EQ(first.top, 275);
    EXPECT_EQ(first.right, 2275);
    EXPECT_EQ(first.bottom, 354);
    EXPECT_EQ(second.top, 275 + 79 + 2592);
    EXPECT_EQ(fallback.Systems()[0].rect.bottom, second.bottom);

    // A file longer than its size says is read up to its size.
    Bytes longer = Build({});
    const std::size_t size = longer.size();
    longer.resize(size + 100, 0xEE);
    CNiffRead reader;
    ASSERT_TRUE(reader.ReadBytes(longer, "song.nif"));
    EXPECT_EQ(reader.Image().size(), size);

    // A part row of 10 makes the string offsets two bytes wide.
    TCraft shortOffsets;
    shortOffsets.partRow = 10;
    shortOffsets.shortPart = true;
    CNiffRead two;
    ASSERT_TRUE(two.ReadBytes(Build(shortOffsets), "song.nif"));
    EXPECT_FALSE(two.LongStringOffsets());
}

TEST(CNiffReadTest, CursorsWalkPagesSystemsStavesAndChunks) {
    CNiffRead reader;
    ASSERT_TRUE(reader.ReadBytes(Build({}), "song.nif"));
    int slots[8];
    for (int& slot : slots)
        slot = reader.OpenCursor();
    EXPECT_EQ(reader.OpenCursor(), -3) << "a ninth cursor";
    // This also leaves the one free slot that CloneCursor needs below; with eight cursors open it
    // would have none.
    EXPECT_EQ(reader.CloseCursor(slots[7]), 0);
    EXPECT_EQ(reader.CloseCursor(slots[7]), -2);
    const int c = slots[0];
    // Staff moves select page 0 and system 0 first.
    EXPECT_EQ(reader.MoveStaff(c, CNiffRead::kLast), 1);
    // A failed move leaves the position alone: after 5 and after kNext past the end the cursor is
    // still on staff 1.
    EXPECT_EQ(reader.MoveStaff(c, 5), -4);
    EXPECT_EQ(reader.MoveStaff(c, CNiffRead::kNext), -1);
    EXPECT_EQ(reader.CurrentStaffIndex(c), 1);
    EXPECT_EQ(reader.MoveStaff(c, CNiffRead::kPrevious), 0);
    EXPECT_EQ(reader.MovePage(c, CNiffRead::kNext), -1) << "one page only";
    // Mode 0 gives the chunk after the staff header; other modes step on from there.
    const std::int64_t first = reader.NextStaffChunk(c, 0);
    ASSERT_NE(first, CNiffRead::kNone);
    EXPECT_EQ(reader.ChunkId(first), niff::kIdTimeSlice);
    std::int16_t x = -1;
    std::int16_t y = -1;
    EXPECT_TRUE(reader.GetAbsolutePlacement(c, x, y));
    EXPECT_EQ(y, 79);
    const int clone = reader.CloneCursor(c);
    ASSERT_GE(clone, 0);
    EXPECT_EQ(reader.CurrentChunk(clone), first);
    EXPECT_EQ(reader.ChunkId(reader.NextStaffChunk(c, 1)), niff::kIdTimeSlice);
    EXPECT_EQ(reader.CurrentChunk(clone), first) << "the clone stays where it was";
    // kReset puts the cursor before the staff's first chunk, so the next step gives the header
    // that mode 0 jumps over.
    EXPECT_EQ(reader.NextStaffChunk(c, CNiffRead::kReset), CNiffRead::kNone);
    EXPECT_EQ(reader.ChunkId(reader.NextStaffChunk(c, 1)), niff::kIdStaffHeader);
    EXPECT_EQ(CNiffRead::ChunkKindIndex(niff::kIdNotehead), 9);
    EXPECT_EQ(CNiffRead::ChunkKindIndex(niff::FourCC("user")), 40);
    EXPECT_EQ(CNiffRead::ChunkKindIndex(niff::FourCC("zzzz")), 0);
    EXPECT_EQ(reader.MovePage(c, CNiffRead::kReset), -1);
    EXPECT_EQ(reader.CurrentStaffIndex(c), -1);
    EXPECT_EQ(reader.StaffLineCount(0, 0, 1), 5);
    EXPECT_EQ(reader.StaffLineCount(0, 0, 2), -1);

    // Cursors held by guards close when the guards go, however the walk ends.
    for (const int slot : slots)
        reader.CloseCursor(slot);
    // slots[7] was closed earlier and its slot may have gone to the clone, so a close here or in
    // the loop can fail; the count below is what matters.
    reader.CloseCursor(clone);
    ASSERT_EQ(reader.OpenCursorCount(), 0);
    const auto walk = [&reader](bool stopEarly) {
        CNiffCursor outer(reader);
        CNiffCursor inner(reader);
        if (stopEarly)
            return inner.IsOpen();
        return outer.IsOpen() && reader.MoveStaff(outer.Slot(), 0) == 0;
    };
    EXPECT_TRUE(walk(true));
    EXPECT_TRUE(walk(false));
    EXPECT_EQ(reader.OpenCursorCount(), 0);
}

// Files the export wrote, read back: the same pages, systems and staves, every note where it was written.
class CNiffReadExportTest : public ::testing::Test {
protected:
    test::CTempFolder m_folder;
};

TEST_F(CNiffReadExportTest, ExportedFixturesReadBackAndSurviveDamage) {
    for (const test::TMusicXmlFixture& fixture : test::MusicXmlFixtures()) {
        SCOPED_TRACE(fixture.name);
        test::CScoreBuilder b;
        fixture.build(b);
        // An instrument for the file's part descriptions: a file without any is refused.
        b.Score().GetInstrumentTemplates().AddTemplate();
        b.Finish();
        b.Score().Repaginate();
        CDIZ_FIN exporter(b.Score());
        const std::filesystem::path file = m_folder / (std::string(fixture.name) + ".nif");
        ASSERT_EQ(exporter.ExportParts(file.string()), CDIZ_FIN::kWritten) << exporter.GetError();
        // A score with several parts is written as several files, and those of earlier fixtures
        // are still in the folder, so the name prefix picks out the ones of this fixture.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
            if (entry.path().stem().string().rfind(fixture.name, 0) != 0)
                continue;
            // Seeds for the fuzz target, when asked for.
            if (const char* seeds = std::getenv("CORV_NIFF_SEED_DIR"))
                std::filesystem::copy_file(entry.path(), std::filesystem::path(seeds) / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
            CNiffRead reader;
            ASSERT_TRUE(reader.ReadFile(entry.path().string())) << reader.Error().text;
            EXPECT_FALSE(reader.UsedFallbackLayout());
            EXPECT_GT(WalkEverything(reader), 0);
        }
        // The first part's file: its layout as the score has it.
        const CPart& part = static_cast<const CPart&>(*b.Score().GetPart(0));
        std::filesystem::path first = file;
        if (b.Score().GetPartCount() > 1)
            first = CDIZ_FIN::MakePartFileName(file.string(), 0);
        CNiffRead reader;
        ASSERT_TRUE(reader.ReadFile(first.string()));
        ASSERT_EQ(reader.PageCount(), part.GetPageCount());
        for (int p = 0; p < part.GetPageCount(); ++p) {
            // Lines of a score page become systems of the file. The counts must agree before the
            // inner loop uses the file's count to index the score.
            ASSERT_EQ(reader.SystemCount(p), part.GetPage(p)->GetLineCount());
            for (int s = 0; s < reader.SystemCount(p); ++s)
                EXPECT_EQ(reader.StaffCount(p, s), part.GetPage(p)->GetLine(s)->GetStaffCount());
        }
    }
}

// Every cut and every changed byte of a real file: refused with a code of its own or read, and then walked,
// never a read outside the image.
TEST_F(CNiffReadExportTest, CutsAndFlippedBytesNeverLeaveTheImage) {
    test::CScoreBuilder b;
    test::BuildDirections(b);
    b.Score().GetInstrumentTemplates().AddTemplate();
    b.Finish();
    b.Score().Repaginate();
    CDIZ_FIN exporter(b.Score());
    ASSERT_EQ(exporter.ExportParts((m_folder / "song.nif").string()), CDIZ_FIN::kWritten);
    Bytes good;
    {
        std::ifstream in(m_folder / "song.nif", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 400u);
    int refused = 0;
    int read = 0;
    // Both outcomes are allowed for a damaged copy. A refusal must have one of the codes -1 to -7
    // and a message, and an accepted file must stand the full walk.
    const auto check = [&](const Bytes& bytes) {
        CNiffRead reader;
        if (reader.ReadBytes(bytes, "song.nif")) {
            WalkEverything(reader);
            ++read;
        } else {
            EXPECT_LE(reader.Error().code, -1);
            EXPECT_GE(reader.Error().code, -7);
            EXPECT_NE(reader.Error().messageId, 0);
            ++refused;
        }
    };
    for (std::size_t cut = 0; cut < good.size(); cut += 3) {
        // A cut file, and a cut file whose RIFX size was made to agree with the cut.
        Bytes shorter(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        check(shorter);
        // With the old size the cut is caught by the file size check. A size of cut - 8 gets past
        // that, so the sections themselves have to notice what is missing. Below 8 bytes there is
        // no whole size field to overwrite.
        if (cut >= 8) {
            const Bytes size = Be(static_cast<std::int64_t>(cut) - 8, 4);
            std::copy(size.begin(), size.end(), shorter.begin() + 4);
            check(shorter);
        }
    }
    // Where the byte already has the value the copy is unchanged and loads like the original,
    // which adds to the read count.
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            Bytes changed = good;
            changed[at] = value;
            check(changed);
        }
    }
    std::printf("damaged copies: %d refused, %d read and walked\n", refused, read);
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace corv
