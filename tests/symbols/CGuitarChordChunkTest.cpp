// Guitar chords: the chord name, the fixed text fields that never overflow, and the records on both sides of
// the display-mode version.

#include "symbols/CGuitarChordChunk.h"

#include <gtest/gtest.h>

#include "layout/CGuitarChordChunkDrawer.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "support/CDizFixtureWriter.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

TEST(CGuitarChordChunkTest, ChordNamesInShortAndLongKindNames) {
    const struct {
        std::uint8_t root, bass;
        const char* kind;
        const char* second;
        const char* third;
        const char* shortName;
        const char* longName;
    } cases[] = {
        {0x42, 0x85, "m", "7", "", "D#m7/Gb", "D#min7/Gb"},
        {0x01, 0, "ma", "7", "", "CM7", "Cmaj7"},
        {0x05, 0, "sus", "4", "", "Gsus4", "Gsus4"},
        {0x86, 0, "", "", "add9", "Abadd9", "Abadd9"},
        {0x00, 0x08, "mi", "", "", " m/", " min/"},  // letter 0 is a space, 8 and above nothing
        {0x3F, 0, "M", "", "", "M", "maj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortName);
        CGuitarChordData data;
        data.root = c.root;
        data.bass = c.bass;
        data.SetKind(c.kind);
        data.SetSecond(c.second);
        data.SetThird(c.third);
        CGuitarChordChunk chord(1);
        chord.SetChord(data, 0);
        EXPECT_EQ(chord.GetChordName(false), c.shortName);
        EXPECT_EQ(chord.GetChordName(true), c.longName);
    }
}

TEST(CGuitarChordChunkTest, TextFieldsKeepOnlyWhatFits) {
    CGuitarChordData data;
    data.SetKind("maj7sus");
    data.SetSecond("13b9#11");
    data.SetThird("add9 omit3 no5");
    EXPECT_EQ(data.GetKind(), "maj");
    EXPECT_EQ(data.GetSecond(), "13b9#");
    EXPECT_EQ(data.GetThird(), "add9 omit");
    EXPECT_EQ(data.kind.back(), '\0');
    EXPECT_EQ(data.third.back(), '\0');
}

// A "guch" record: base body (hidden from 582), root, bass, three fixed-size texts, size byte, first fret, the
// strings' values and the display mode (from 515).
std::vector<std::uint8_t> ChordFixture(int version, std::uint8_t size, const char* kindText) {
    test::CDizFixtureWriter file(version);
    file.BeginRecord("guch", 12).BE(2, 4).BE(0x800, 4).BE(0x8800C00, 4).BESince(582, 0, 1);
    file.BE(0x42, 1).BE(0x85, 1).Text(kindText).Text("7").Text("").BE(size, 1).BE(3, 1);
    for (int string = 0; string < (size >> 4); ++string)
        file.BE(0x0011u + static_cast<std::uint32_t>(string), 2);
    file.BESince(515, 3, 1);
    return file.EndRecord().Result();
}

TEST(CGuitarChordChunkTest, RecordsRoundTripOnBothSidesOfTheDisplayMode) {
    const struct {
        int version;
        std::uint8_t size;
        std::uint8_t mode;
    } cases[] = {{514, 0x65, 0}, {515, 0x65, 3}, {582, 0x43, 3}, {585, 0xF5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto chord = test::ExpectStableRoundTrip<CGuitarChordChunk>(ChordFixture(c.version, c.size, "m"), 12);
        ASSERT_NE(chord, nullptr);
        EXPECT_EQ(chord->GetDisplayMode(), c.mode);
        EXPECT_EQ(chord->GetChordName(false), "D#m7/Gb");
        EXPECT_EQ(chord->GetChord().StringCount(), c.size >> 4);
        EXPECT_EQ(chord->GetChord().strings[static_cast<std::size_t>(chord->GetChord().StringCount() - 1)],
                  0x0011 + chord->GetChord().StringCount() - 1);
    }
}

TEST(CGuitarChordChunkTest, LongStoredTextsAreCutToTheirFields) {
    auto chord = test::LoadedRecord<CGuitarChordChunk>(ChordFixture(585, 0x43, "minor major"), 12);
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->GetChord().GetKind(), "min");
    // A chord with four strings writes four values after the two fret bytes.
    CGuitarChordChunk four(13);
    CGuitarChordData data;
    data.size = 0x43;
    four.SetChord(data, 0);
    CGuitarChordChunk six(14);
    six.SetChord(CGuitarChordData{}, 0);
    EXPECT_EQ(test::SavedRecordFile(six).size() - test::SavedRecordFile(four).size(), 4u);
}

// A chord shown outside a measure (the chord dialog's preview) reads the document's display mode from the store it
// was given; without one it shows name and diagram.
TEST(CGuitarChordChunkTest, AChordOutsideAMeasureReadsTheStoreItWasGiven) {
    IPropertiesOwner properties;
    properties.NewPreferenceSet(false);
    properties.AddInt(kPropChordDisplayMode, false, kChordNameOnly);
    CGuitarChordChunk chord(1);
    EXPECT_EQ(chord.GetDocumentProperties(), nullptr);
    EXPECT_EQ(chord.GetShownMode(), kChordDiagramAndName);
    chord.SetDocumentProperties(&properties);
    EXPECT_EQ(chord.GetDocumentProperties(), &properties);
    EXPECT_EQ(chord.GetShownMode(), kChordNameOnly);
}

}  // namespace
}  // namespace corv
