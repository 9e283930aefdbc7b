/*
 * Tests drum styles as bytes, as files and as events in time. A style is loaded from the program's
 * folder or the user's and saved to the user's. Its events sit in a repeating pattern of measures,
 * with measures and beats counted from 0 and positions and lengths in thousandths of a beat. The
 * iterator turns a measure of the score into a measure of that pattern and hands out its events.
 * Damaged bytes must be refused without changing the style.
 */
#include "doctables/CDrumData.h"
#include "doctables/CDrumEventIterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CDataFolders.h"
#include "platform/FileIo.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// A failed read is reported here but does not stop the test; the caller then gets whatever was
// read, so the first test checks the size.
std::vector<std::uint8_t> Golden() {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(std::filesystem::path(CORV_TEST_DATA_DIR) / "doctables/Shuffle.cvd", bytes));
    return bytes;
}

// A hit a quarter of a beat long (250 of 1000); the position within the beat keeps its default.
CDrumEvent Hit(int measure, int beat, int key) {
    CDrumEvent event;
    event.patternMeasure = static_cast<std::uint16_t>(measure);
    event.beat = static_cast<std::uint8_t>(beat);
    event.key = static_cast<std::uint8_t>(key);
    event.length = 250;
    event.velocity = 90;
    return event;
}

TEST(CDrumDataTest, GoldenStyleLoadsAndSavesByteForByte) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    std::filesystem::create_directories(temp / "program" / "Style");
    const auto golden = Golden();
    ASSERT_EQ(golden.size(), 42u);
    // Placed in the program's folder while the user's is still empty, so the load below has to
    // find it there.
    ASSERT_TRUE(WriteFileAtomically(temp / "program" / "Style" / "Shuffle.cvd", golden));

    CDrumData style;
    style.SetNameFromFileName("Shuffle.cvd");
    EXPECT_TRUE(style.Exists(folders));
    ASSERT_TRUE(style.Load(folders));
    EXPECT_EQ(style.GetKind(), 10);
    EXPECT_EQ(GetDrumStyleKindName(style.GetKind()), "Caribbean");
    EXPECT_EQ(style.GetBeatsPerMeasure(), 4);
    EXPECT_EQ(style.GetMeasuresPerPattern(), 2);
    ASSERT_EQ(style.GetEvents().size(), 3u);
    const CDrumEvent& snare = style.GetEvents()[1];
    EXPECT_EQ(snare.beat, 2);
    EXPECT_EQ(snare.position, 250);
    EXPECT_EQ(snare.key, 38);
    EXPECT_EQ(snare.length, 125);
    EXPECT_EQ(snare.velocity, 80);
    EXPECT_EQ(style.GetEvents()[2].patternMeasure, 1);

    ASSERT_TRUE(style.Save(folders));
    std::vector<std::uint8_t> saved;
    // The copy lands under the user's folder, whose Style folder the test did not create.
    ASSERT_TRUE(ReadWholeFile(temp / "user" / "Style" / "Shuffle.cvd", saved));
    EXPECT_EQ(saved, golden) << "saving goes to the user's folder";

    CDrumData headerOnly;
    headerOnly.SetName("Shuffle");
    // With false only the header is taken: the pattern length is known, but the style does not
    // count as loaded.
    ASSERT_TRUE(headerOnly.Load(folders, false));
    EXPECT_EQ(headerOnly.GetMeasuresPerPattern(), 2);
    EXPECT_FALSE(headerOnly.IsLoaded());
}

TEST(CDrumDataTest, EventsGrowThePatternWhateverTheHeaderSays) {
    CDrumData style;
    // Measure 3 and beat 5 count from 0, so the pattern needs at least 4 measures of 6 beats.
    style.AddEvent(Hit(3, 5, 42));
    auto bytes = style.ToBytes();
    // The header now claims less than the event needs; loading has to raise both values again and
    // not refuse the file.
    bytes[7] = 1;  // beats per measure
    bytes[9] = 1;  // measures per pattern
    CDrumData read;
    ASSERT_TRUE(read.LoadFromBytes(bytes));
    EXPECT_EQ(read.GetMeasuresPerPattern(), 4);
    EXPECT_EQ(read.GetBeatsPerMeasure(), 6);
}

TEST(CDrumDataTest, DamagedFilesAreRefusedWithoutEvents) {
    CDrumData style;
    style.AddEvent(Hit(0, 0, 36));
    style.AddEvent(Hit(1, 2, 38));
    const auto valid = style.ToBytes();
    // Each case changes one field of a valid file with two events, so a refusal can be traced to
    // that field.
    const struct {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    } cases[] = {
        {"bad magic", 0, 'X'},
        {"newer version", 4, 2},
        {"zero pattern length", 9, 0},
        {"count larger than the file", 11, 3},
        {"count smaller than the file", 11, 1},
        {"count beyond any file", 14, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = valid;
        // The pattern length takes two bytes, 9 and 10, and is zero only when both are.
        if (c.offset == 9)
            bytes[10] = 0;
        bytes[c.offset] = c.value;
        CDrumData read;
        // A marker value: it must still be there after the refusal, which shows that a failed load
        // does not leave half of a header behind.
        read.SetKind(7);
        EXPECT_FALSE(read.LoadFromBytes(bytes));
        EXPECT_FALSE(read.IsLoaded());
        EXPECT_EQ(read.GetKind(), 7);
    }

    const test::TReader reader = [](std::span<const std::uint8_t> bytes) {
        CDrumData read;
        return read.LoadFromBytes(bytes) ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    };
    // Checks files cut short, then files with single bytes changed, for both the built style and
    // the stored one.
    test::ExpectTruncationsRefused(valid, reader);
    test::RunSingleByteCorruptions(valid, reader);
    test::RunSingleByteCorruptions(Golden(), reader);
}

TEST(CDrumDataTest, MissingStylesAreSilenceAndUnsafeNamesAreRefused) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    CDrumData missing;
    missing.SetName("Nowhere");
    // A missing file is no error: the load succeeds and the style simply has no events, which
    // IsLoaded tells apart.
    EXPECT_TRUE(missing.Load(folders));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.Exists(folders));

    for (const char* name : {"../Rock", "a/b", "a\\b", "..", "x..y"}) {
        SCOPED_TRACE(name);
        CDrumData style;
        style.SetName(name);
        // Gives the style something to save, so the refusal comes from the name and not from an
        // empty style.
        style.AddEvent(Hit(0, 0, 36));
        EXPECT_FALSE(CDrumData::IsSafeStyleName(name));
        EXPECT_FALSE(style.Save(folders));
        EXPECT_FALSE(style.Load(folders));
    }
    // From the Style folder, "../Rock" would have ended up here.
    EXPECT_FALSE(std::filesystem::exists(temp / "user" / "Rock.cvd"));
    EXPECT_TRUE(CDrumData::IsSafeStyleName("Bossa Nova 2"));
}

TEST(CDrumDataTest, NamesTimingAndTheEventWalk) {
    CDrumData style;
    // The name ends at the first dot, not at the extension.
    style.SetNameFromFileName("Rock.old.cvd");
    EXPECT_EQ(style.GetName(), "Rock");

    CDrumEvent event;
    // Tick 150 is one beat of 120 and 30 ticks more; 30 * 1000 / 120 gives position 250, and the
    // duration of 30 gives length 250 in the same way.
    event.SetFromTicks(150, 30, 480, 4);  // 120 ticks a beat
    EXPECT_EQ(event.beat, 1);
    EXPECT_EQ(event.position, 250);
    EXPECT_EQ(event.length, 250);
    // In a measure of 960 ticks a beat is 240, so beat 1 starts at 240 and position 250 adds 60.
    EXPECT_EQ(event.GetStartTick(960, 4), 240 + 60);
    // A thousandth of a 120-tick beat is 0.12 ticks, which would round down to nothing.
    event.length = 1;
    EXPECT_EQ(event.GetDurationTicks(480, 4), 1) << "never 0";
    EXPECT_EQ(event.GetDurationTicks(0, 0), 1);

    style.AddEvent(Hit(0, 0, 36));
    style.AddEvent(Hit(1, 0, 38));
    style.AddEvent(Hit(0, 2, 42));
    // The pattern is two measures long and begins at measure 4, so measure 5 plays its second
    // measure and measure 6 its first again.
    style.SetRange(4, 20);
    CDrumEventIterator hits(style);
    EXPECT_EQ(hits.Next(), nullptr) << "nothing before the first start";
    hits.Start(5);  // second measure of the pattern
    const CDrumEvent* next = hits.Next();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->key, 38);
    EXPECT_EQ(hits.Next(), nullptr);
    hits.Start(6);
    // Events of one measure come in order of their beats, and the hit of the other measure between
    // them is passed over.
    EXPECT_EQ(hits.Next()->key, 36);
    EXPECT_EQ(hits.Next()->key, 42);
    // Measure 3 is one before the start; -1 has to wrap to pattern measure 1, where a plain C++
    // remainder would stay at -1.
    hits.Start(3);  // before the range: counted back through the pattern, its second bar again
    EXPECT_EQ(hits.Next()->key, 38);

    // The text counts measures from 1, so the range 4 to 20 is shown as 5 to 21.
    EXPECT_EQ(style.GetRangeText(), "  5 - 21 \tRock");
    style.SetLastMeasure(CDrumData::kToTheEnd);
    EXPECT_EQ(style.GetRangeText(), "  5 - ...\tRock");
    // A number outside the known kinds gets a name too, so a caller need not check the range
    // first.
    EXPECT_EQ(GetDrumStyleKindName(24), "Unknown");
    EXPECT_EQ(GetDrumStyleKindName(0), "Rock");
}

}  // namespace
}  // namespace corv
