/*
 * Checks hairpins and crescendo words: the defaults of each kind, the opening a drag gives, the
 * fields each format version stores, and the refresh a MIDI twin gets when a value changes.
 * Records are written field by field with a fixture writer and read back through TFixtureReader,
 * so the order of the writes is the order Load has to follow.
 */
#include "spans/CDynamicsChunkData.h"

#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "spans/CSlurChunkData.h"
#include "spans/INoteGroupTwin.h"
#include "support/CDizFixtureWriter.h"

namespace corv {
namespace {

// The base fields of a marking on staff 7 from anchor 8 to anchor 9, not hidden.
void WriteBaseFields(test::CDizFixtureWriter& out) {
    // The second argument is the width in bytes, so this puts 4 + 4 + 4 + 1 = 13 bytes ahead of
    // the marking's own fields.
    out.BE(7, 4).BE(8, 4).BE(9, 4).BE(0, 1);
}

// A reader over the fixture, past its header.
struct TFixtureReader {
    // The header has to be read before any Load, as it stands in front of the fields and tells the
    // reader their version.
    explicit TFixtureReader(const test::CDizFixtureWriter& fixture) : in(fixture.Result()) { in.ReadHeader(); }
    CDizReadStream in;
};

TEST(CDynamicsChunkDataTest, NewMarkingsRampByTheirKind) {
    CHairpinChunkData hairpin(1);
    EXPECT_EQ(hairpin.GetSubtype(), CDynamicsChunkData::kCrescendo);
    EXPECT_EQ(hairpin.GetBeginVelocity(), 50);
    EXPECT_EQ(hairpin.GetEndVelocity(), 105);
    EXPECT_EQ(hairpin.GetBasePitch(), 0x8801300);
    EXPECT_EQ(hairpin.GetProperty0(), 512);
    EXPECT_EQ(hairpin.GetProperty(0), 512);
    EXPECT_TRUE(hairpin.IsFamilyFlag2());
    // Choosing a kind also rewrites both velocities, so a caller with its own values has to set
    // them after the subtype.
    hairpin.SetSubtype(CDynamicsChunkData::kDiminuendo);
    EXPECT_EQ(hairpin.GetBeginVelocity(), 105);
    EXPECT_EQ(hairpin.GetEndVelocity(), 50);
    // A value that is neither kind falls back to crescendo.
    hairpin.SetSubtype(7);
    EXPECT_EQ(hairpin.GetSubtype(), CDynamicsChunkData::kCrescendo);

    CCrescendoChunkData words(2);
    EXPECT_EQ(words.GetBasePitch(), 0x8801000);
    EXPECT_EQ(words.GetVoice(), -1);
    EXPECT_FALSE(words.HasUncommonName());
    EXPECT_FALSE(words.IsFamilyFlag2());
    EXPECT_EQ(words.GetKind(), MakeKind("cre-"));
    EXPECT_EQ(words.GetStartKind(), MakeKind("cre["));
    EXPECT_EQ(hairpin.GetEndKind(), MakeKind("dyn]"));
    // Both reach 9/8 of a staff space past their end.
    EXPECT_EQ(words.GetEndExtension(100), 112);
    // A space of 100 gives 112.5 at the end, cut to 112; at the start nothing is added.
    EXPECT_EQ(words.GetStartExtension(100), 0);
}

TEST(CDynamicsChunkDataTest, ADraggedOpeningNeverClosesBelow128) {
    CHairpinChunkData hairpin(1);
    const std::int32_t base = hairpin.GetBasePitch();
    // The opening is the distance from the base in either direction, but at least 128: 300 below
    // gives 300, while 40 away, or no distance, gives 128.
    const struct {
        std::int32_t y;
        std::int32_t opening;
    } cases[] = {{base + 40, 128}, {base - 40, 128}, {base + 900, 900}, {base - 300, 300}, {base, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(hairpin.HalfOpeningForDrag(c.y), c.opening) << c.y - base;
}

TEST(CDynamicsChunkDataTest, FieldsAreReadOnlyWhereTheirVersionHasThem) {
    // The versions lie on both sides of each change: the voice byte comes with 524 and the text
    // with 577. Older records leave the voice at -1 and the name empty.
    for (const int version : {523, 524, 576, 577, 585}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter out(version);
        WriteBaseFields(out);
        out.BESince(524, 2, 1).BE(2, 4).BE(0x8800800, 4).BE(90, 1).BE(30, 1);
        if (out.Has(577))
            out.Text("dim. poco a poco");
        // These bytes must still be next after Load. Reading a field the version lacks, or leaving
        // one unread, would shift the reader and 0xABCD would not come back.
        out.BE(0xABCD, 2);  // the next record's first bytes
        TFixtureReader reader(out);
        CCrescendoChunkData words(1);
        words.Load(reader.in);
        EXPECT_EQ(words.GetVoice(), version > 523 ? 2 : -1);
        EXPECT_EQ(words.GetSubtype(), CDynamicsChunkData::kDiminuendo);
        EXPECT_EQ(words.GetBasePitch(), 0x8800800);
        EXPECT_EQ(words.GetBeginVelocity(), 90);
        EXPECT_EQ(words.GetEndVelocity(), 30);
        EXPECT_EQ(words.GetUncommonName(), version > 576 ? "dim. poco a poco" : "");
        EXPECT_EQ(reader.in.ReadBE(2), 0xABCDu);
        EXPECT_FALSE(reader.in.IsDamaged());
    }
}

TEST(CDynamicsChunkDataTest, AHairpinReadsItsVoiceAbove523AndItsOpeningAlways) {
    for (const int version : {523, 524}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter out(version);
        WriteBaseFields(out);
        // An opening of 640 differs from the default 512, so it can only have come from the
        // record, in both versions.
        out.BESince(524, 0, 1).BE(1, 4).BE(0x8801300, 4).BE(40, 1).BE(100, 1).BE(640, 4);
        TFixtureReader reader(out);
        CHairpinChunkData hairpin(1);
        hairpin.Load(reader.in);
        EXPECT_EQ(hairpin.GetVoice(), version > 523 ? 0 : -1);
        EXPECT_EQ(hairpin.GetProperty0(), 640);
        EXPECT_EQ(hairpin.GetEndVelocity(), 100);
        EXPECT_FALSE(reader.in.IsDamaged());
    }
}

// Counts what a marking tells its twin.
class CRecordingTwin : public INoteGroupTwin {
public:
    void AddNote(void*) override {}
    void RemoveNote(void*) override {}
    void ClearNotes() override {}
    void RefreshMeasure(void*) override {}
    // The other calls stay empty, so the count shows refreshes alone.
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

TEST(CDynamicsChunkDataTest, ChangedValuesReachTheMidiTwin) {
    // The markings outlive their twins here, as the MIDI model's twins go before the score's objects.
    CHairpinChunkData hairpin(1);
    CSlurChunkData slur(2);
    // Locals are destroyed in reverse order, so declaring the twins after the markings makes them
    // go first.
    CRecordingTwin twin;
    CRecordingTwin slurTwin;
    // No twin is set yet, so this change is not counted, and setting the twin does not refresh it
    // either: the count of 2 comes from the two changes after that.
    hairpin.SetBeginVelocity(20);
    hairpin.SetMidiObject(&twin);
    ASSERT_EQ(NoteGroupTwinOf(hairpin), &twin);
    hairpin.SetBeginVelocity(30);
    hairpin.SetEndVelocity(90);
    EXPECT_EQ(twin.refreshes, 2);
    slur.SetMidiObject(&slurTwin);
    slur.SetExtendDuration(10, false);
    EXPECT_EQ(slurTwin.refreshes, 1);
    // A marking whose twin went away tells nobody.
    twin.Unlink();
    hairpin.SetEndVelocity(100);
    EXPECT_EQ(twin.refreshes, 2);
}

}  // namespace
}  // namespace corv
