/*
 * Checks how a written note becomes a MIDI key and how a key becomes a written note again. A pitch
 * is a place on the staff; clef, key signature, accidentals earlier in the bar, ties and, on drum
 * staves, the drum map turn it into a key, which the note also caches. Most tests build a small
 * TPitchScore, change one of these inputs and read the cache, which shows that the change itself
 * reached the notes. Others cover the record layout across file versions and the setters that
 * choose a spelling for a wanted key.
 */
#include "symbols/CNoteChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DrumKeyMaps.h"
#include "base/ScoreKinds.h"
#include "support/CDizFixtureWriter.h"
#include "symbols/PitchTestScore.h"
#include "symbols/PitchWord.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

using test::kB4;
using test::kC4;
using test::kC5;
using test::kF4;
using test::kF5;
using test::TPitchScore;

// Gives null for a null chord and also for a chord with more or fewer than one note, so a failed
// insertion shows up as a null note.
CNoteChunk* OnlyNote(const CStemChunk* chord) {
    return chord && chord->GetNotes().size() == 1 ? chord->GetNotes().front() : nullptr;
}

// Under treble the step is the pitch minus 0x87FFE plus 35, so middle C is 35 and B4, six places
// higher, is 41. Other clefs shift the pitch that stands for middle C: 0x8800A under bass, 0x88004
// under alto. A pitch far below the range still gets a step by the same sum, but its key stops at
// 0.
TEST(CNoteChunkTest, KeysFollowTheClefAndTheWrittenAccidental) {
    const struct {
        const char* name;
        std::int32_t clef;
        std::int32_t pitch;
        int accidental;
        std::int32_t key;
        std::int32_t step;
    } cases[] = {
        {"treble middle line", CClefChunk::kTreble, kB4, 0, 71, 41},
        {"cautionary sharp sounds what is in force", CClefChunk::kTreble, kB4, 0x84, 71, 41},
        {"sharp", CClefChunk::kTreble, kB4, 0x80, 72, 41},
        {"double flat", CClefChunk::kTreble, kB4, 0x30, 69, 41},
        {"natural", CClefChunk::kTreble, kB4, 0x08, 71, 41},
        {"middle C under treble", CClefChunk::kTreble, 0x87FFE, 0, 60, 35},
        {"middle C under bass", CClefChunk::kBass, 0x8800A, 0, 60, 35},
        {"middle C under alto", CClefChunk::kAlto, 0x88004, 0, 60, 35},
        {"far below the table", CClefChunk::kTreble, 0x80010 - 0x10, 0, 0, 0x10 - 0x7FFE + 35 - 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPitchScore score;
        score.AddClef(0, c.clef);
        CNoteChunk* note = OnlyNote(score.AddChord(0, 0x1000, {{c.pitch, c.accidental}}));
        ASSERT_NE(note, nullptr);
        // With false the key is the one that sounds, which for a tied note comes from the start of
        // its chain; with true it is the note's own written key.
        EXPECT_EQ(note->GetMidiKey(false), c.key);
        EXPECT_EQ(note->GetCachedMidiKey(), c.key) << "the pitch pass refreshes the cached key";
        EXPECT_EQ(note->GetStep(), c.step);
    }
}

TEST(CNoteChunkTest, AnAccidentalHoldsForItsOctaveUntilTheBarline) {
    TPitchScore score;
    score.AddClef(0, CClefChunk::kTreble);
    // The accidental byte is 0x80 for a sharp, 0x08 for a natural, 0x20 for a flat and 0x30 for a
    // double flat. Adding 0x04 makes the sign cautionary, so the 0x0C below is a natural that is
    // only a reminder.
    CNoteChunk* sharp = OnlyNote(score.AddChord(0, 0x1000, {{kF4, 0x80}}));
    CNoteChunk* same = OnlyNote(score.AddChord(0, 0x2000, {{kF4, 0}}));
    CNoteChunk* octave = OnlyNote(score.AddChord(0, 0x3000, {{kF5, 0}}));
    CNoteChunk* cautionary = OnlyNote(score.AddChord(0, 0x3800, {{kF4, 0x0C}}));
    CNoteChunk* afterCautionary = OnlyNote(score.AddChord(0, 0x4000, {{kF4, 0}}));
    CNoteChunk* natural = OnlyNote(score.AddChord(0, 0x5000, {{kF4, 0x08}}));
    CNoteChunk* afterNatural = OnlyNote(score.AddChord(0, 0x6000, {{kF4, 0}}));
    // This F4 is in the next bar, where neither the sharp nor the natural of bar 0 counts any
    // more.
    CNoteChunk* nextBar = OnlyNote(score.AddChord(1, 0x1000, {{kF4, 0}}));
    EXPECT_EQ(sharp->GetMidiKey(false), 66);
    EXPECT_EQ(same->GetMidiKey(false), 66);
    EXPECT_EQ(same->GetKeyAlteration(), 1);
    EXPECT_EQ(octave->GetMidiKey(false), 77) << "F#4 does not make F5 sharp";
    EXPECT_EQ(cautionary->GetMidiKey(false), 66) << "a cautionary accidental does not change the pitch";
    EXPECT_EQ(afterCautionary->GetMidiKey(false), 66) << "a cautionary accidental changes nothing in force";
    EXPECT_EQ(natural->GetMidiKey(false), 65);
    EXPECT_EQ(afterNatural->GetMidiKey(false), 65);
    EXPECT_EQ(nextBar->GetMidiKey(false), 65) << "the barline resets the accidentals";

    // Removing the sharp respells the rest of the bar.
    sharp->SetAccidental(0);
    // The cache is read on purpose: SetAccidental on one note has to update the notes after it
    // without being asked for their keys.
    EXPECT_EQ(same->GetCachedMidiKey(), 65);
}

TEST(CNoteChunkTest, KeySignaturesAndClefChangesReachEveryLaterNote) {
    TPitchScore score(3);
    score.AddClef(0, CClefChunk::kTreble);
    // No relink follows, so the key governs bar 0 alone. The notes added to the later bars are
    // therefore outside it.
    CKeySignatureChunk* key = score.AddKey(0, 2, CKeySignatureChunk::kSharps);
    CNoteChunk* f = OnlyNote(score.AddChord(0, 0x1000, {{kF4, 0}}));
    CNoteChunk* c = OnlyNote(score.AddChord(0, 0x2000, {{kC5, 0}}));
    CNoteChunk* b = OnlyNote(score.AddChord(0, 0x3000, {{kB4, 0}}));
    EXPECT_EQ(f->GetMidiKey(false), 66);
    EXPECT_EQ(c->GetMidiKey(false), 73);
    EXPECT_EQ(b->GetMidiKey(false), 71);
    // From two sharps to one flat each note moves by a semitone: F4 from 66 to 65, C5 from 73 to
    // 72, and B4 from 71 to 70.
    key->SetKey(1, CKeySignatureChunk::kFlats, false);
    EXPECT_EQ(f->GetCachedMidiKey(), 65);
    EXPECT_EQ(c->GetCachedMidiKey(), 72);
    EXPECT_EQ(b->GetCachedMidiKey(), 70);

    // A bass clef in the middle of the second bar governs the rest of the staff, and no note before it.
    CNoteChunk* before = OnlyNote(score.AddChord(1, 0x1000, {{kB4, 0}}));
    CNoteChunk* after = OnlyNote(score.AddChord(1, 0x5000, {{kB4, 0}}));
    CNoteChunk* later = OnlyNote(score.AddChord(2, 0x1000, {{kB4, 0}}));
    // B4 is 71 here and not 70, because the flat of bar 0's key does not apply in this bar; only
    // the clef carries over.
    EXPECT_EQ(later->GetMidiKey(false), 71) << "the treble clef carries into later systems";
    CClefChunk* bass = score.AddClef(1, CClefChunk::kBass, 0x3000);
    EXPECT_EQ(before->GetCachedMidiKey(), 71);
    // The middle line is B4 under treble but D3 under bass, twelve steps lower: step 41 becomes 29
    // and key 71 becomes 50. The note's pitch stays the same, since it records the place on the
    // staff.
    EXPECT_EQ(after->GetCachedMidiKey(), 50);
    EXPECT_EQ(later->GetCachedMidiKey(), 50);
    EXPECT_EQ(later->GetStep(), 29);
    // Changing the kind of an existing clef must refresh later notes just as adding one does.
    // Under alto the middle line is middle C, key 60.
    bass->SetClefKind(CClefChunk::kAlto);
    EXPECT_EQ(later->GetCachedMidiKey(), 60);
}

// Makes the score's staff a percussion staff whose drum map 5 sounds key 38 (a snare) for heads written at
// `pitch`; answers the staff's maps.
TDrumKeyMaps UseSnareDrumMap(TPitchScore& score, std::int32_t pitch) {
    score.AddClef(0, CClefChunk::kPercussion);
    TDrumKeyMaps maps{};
    InitDrumKeyMaps(maps);
    SetDrumKeyAtStep(maps, 5, pitch, 38);
    score.Staff().SetDrumKeyMaps(maps);
    // The maps are handed back so that a test can look up steps in the same tables the staff was
    // given.
    return maps;
}

TEST(CNoteChunkTest, PercussionNotesSoundTheDrumMapAndOutsideItNothing) {
    TPitchScore score;
    UseSnareDrumMap(score, 0x88004);
    CNoteChunk* snare = OnlyNote(score.AddChord(0, 0x1000, {{0x88004, 0x80}}));
    // This head lies on a place the map has no drum for, and 0 stands for no sound.
    CNoteChunk* far = OnlyNote(score.AddChord(0, 0x2000, {{0x88100, 0}}));
    EXPECT_EQ(snare->GetMidiKey(false), 38) << "accidentals mean nothing on a drum staff";
    EXPECT_EQ(far->GetMidiKey(false), 0);
}

// Three C4s over three bars under a treble clef, the first with `firstAccidental`, tied from one to the next.
struct TTiedChain {
    explicit TTiedChain(int firstAccidental)
        : first(OnlyNote(score.AddChord(0, 0x6000, {{kC4, firstAccidental}}))),
          second(OnlyNote(score.AddChord(1, 0x1000, {{kC4, 0}}))),
          third(OnlyNote(score.AddChord(2, 0x1000, {{kC4, 0}}))) {
        // The clef arrives after the notes are built, so their keys must be refreshed by this call
        // and cannot rely on the clef being there first.
        score.AddClef(0, CClefChunk::kTreble);
        one.Tie(*first, *second);
        two.Tie(*second, *third);
    }

    // Members are built in the order declared here: the score must come first because the notes
    // and the ties' ids are taken from it. In reverse, the ties are destroyed before the score
    // that holds the notes.
    TPitchScore score{3};
    CNoteChunk* first;
    CNoteChunk* second;
    CNoteChunk* third;
    test::CTestTie one{score.Next()};
    test::CTestTie two{score.Next()};
};

TEST(CNoteChunkTest, TiedNotesSoundTheChainsFirstKeyAndMoveTogether) {
    TTiedChain chain(0x80);
    TPitchScore& score = chain.score;
    CNoteChunk* first = chain.first;
    CNoteChunk* second = chain.second;
    CNoteChunk* third = chain.third;
    test::CTestTie& one = chain.one;
    test::CTestTie& two = chain.two;
    // The third note has no sharp and sits two barlines later, so by its own spelling it is C4,
    // key 60. Asked for what sounds, it follows the ties back to the C sharp, key 61.
    EXPECT_EQ(third->GetMidiKey(false), 61) << "the C sharp sounds over both barlines";
    EXPECT_EQ(third->GetMidiKey(true), 60);
    EXPECT_EQ(second->GetNextTiedNote(), third);
    EXPECT_EQ(second->GetPrevTiedNote(), first);
    // Index 0 asks for the stem tied before this chord, index 1 for the one tied after it.
    EXPECT_EQ(second->GetChord()->GetTiedStem(0), first->GetChord());
    EXPECT_EQ(second->GetChord()->GetTiedStem(1), third->GetChord());

    // SetPitch on the middle note moves the chain in both directions.
    second->SetPitch(kB4, false);
    EXPECT_EQ(first->GetPitch(), kB4);
    EXPECT_EQ(third->GetPitch(), kB4);
    // This parameter moves a single note and leaves its tied partners alone, so the chain now
    // holds B4, C5, B4.
    second->SetParam(CNoteChunk::kParamPitchAlone, kC5);
    EXPECT_EQ(first->GetPitch(), kB4);
    EXPECT_EQ(second->GetPitch(), kC5);

    // A damaged file can tie a chain into a ring; the walks still end.
    test::CTestTie back(score.Next());
    back.Tie(*third, *first);
    // A ring has no first note, so no particular key is expected; the point is that the walk back
    // along the ties returns at all.
    EXPECT_GE(first->GetMidiKey(false), 0);
    // Starting from the third note, the change has to go round the ring, reach first and stop
    // there.
    third->SetPitch(kF4, false);
    EXPECT_EQ(first->GetPitch(), kF4);

    // A note that goes tells its ties.
    second->DetachAndDelete();
    EXPECT_EQ(one.Forgotten(), 1);
    EXPECT_EQ(two.Forgotten(), 1);
    EXPECT_EQ(first->GetNextTiedNote(), nullptr);
    EXPECT_EQ(third->GetNextTiedNote(), first) << "the ring's own tie still stands";
}

TEST(CNoteChunkTest, RecordsKeepEveryFieldAndWriteFourLinkIds) {
    TPitchScore score;
    score.AddClef(0, CClefChunk::kTreble);
    CNoteChunk* note = OnlyNote(score.AddChord(0, 0x1000, {{kB4, 0x80}}));
    note->SetVelocity(100);
    note->SetHeadKind(3);
    note->SetSourceImageRect({10, 20, 30, 40, 2});
    CDizWriteStream out;
    note->Save(out, false);
    CDizReadStream in(out);
    // The stream holds a bare record without a file header, so the version has to be set by hand
    // before reading.
    in.SetVersion(kDizVersion);
    TDizRecord record;
    ASSERT_TRUE(in.BeginRecord(record));
    EXPECT_EQ(record.kind, kNoteKind);
    // The loaded note belongs to no score. Its step and cached key below can only come from the
    // record, not from a clef or a pitch pass.
    CNoteChunk loaded(note->CScoreObject::GetId());
    const std::size_t body = in.Position();
    loaded.Load(in);
    EXPECT_FALSE(in.IsDamaged());
    // Ending exactly at the record's end shows that Load reads neither too little nor too much.
    EXPECT_EQ(in.Position(), record.start + record.length);
    EXPECT_EQ(loaded.GetPitch(), kB4);
    EXPECT_EQ(loaded.GetAccidental(), 0x80);
    EXPECT_EQ(loaded.GetStep(), 41);
    EXPECT_EQ(loaded.GetCachedMidiKey(), 72);
    EXPECT_EQ(loaded.GetStoredVelocity(), 100);
    EXPECT_EQ(loaded.GetHeadKind(), 3);
    EXPECT_EQ(loaded.GetSourceImageRect(), note->GetSourceImageRect());
    // The chord is kept as an id at this stage.
    EXPECT_EQ(loaded.GetReference(0, 0), note->GetChord()->CScoreObject::GetId());
    // Chord id, pitch, accidental, step, alteration, key: the link count follows at byte 12 of the body.
    const std::vector<std::uint8_t> bytes(out.Bytes().begin(), out.Bytes().end());
    // The body begins with two fields of 4 bytes and four of 1 byte, 12 in all. Then come a 2-byte
    // count and four 4-byte ids, 18 bytes together, and the ids are zero because this note has no
    // ties.
    const std::size_t links = body + 12;
    ASSERT_GT(bytes.size(), links + 18);
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(links),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(links) + 18),
                testing::ElementsAre(0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// The key byte exists from version 579 on. A reader that expected it in a 578 file would take the
// first byte of the link count for the key and shift everything after it, which the head kind and
// velocity checks would show.
TEST(CNoteChunkTest, FilesBeforeTheKeyByteComputeTheKeyLater) {
    for (const int version : {578, 579}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter file(version);
        file.BeginRecord("note", 9).BE(4, 4).BE(static_cast<std::uint32_t>(kB4), 4).BE(0x80, 1).BE(41, 1).BE(0, 1);
        // BESince writes the byte only if the file's version is at least 579, so the two records
        // differ in length by one.
        file.BESince(579, 72, 1).BE(4, 2).BE(0, 4).BE(0, 4).BE(0, 4).BE(0, 4).BE(85, 1).BE(2, 1).BE(0xFFFF, 2);
        const std::vector<std::uint8_t> bytes = file.EndRecord().Result();
        CDizReadStream in(bytes);
        // Reading the header gives the stream its version, which decides whether the note looks
        // for the key byte.
        in.ReadHeader();
        CNoteChunk note(9);
        // A fatal check inside a helper only leaves the helper, so the wrapper is needed to stop
        // this test as well.
        ASSERT_NO_FATAL_FAILURE(test::ExpectNextRecordReadWhole(in, note));
        EXPECT_EQ(note.GetCachedMidiKey(), version >= 579 ? 72 : 0);
        EXPECT_EQ(note.GetHeadKind(), 2);
        EXPECT_EQ(note.GetStoredVelocity(), 85);
        EXPECT_NE(test::ExpectStableRoundTrip<CNoteChunk>(bytes, 9), nullptr);
    }
}

// The lookup goes by the exact byte. 0x81 differs from a plain sharp, 0x80, in one bit and gets
// zeros, just like no accidental.
TEST(CNoteChunkTest, AccidentalMetricsByByte) {
    const struct {
        std::uint8_t accidental;
        std::int32_t above, below, width;
    } cases[] = {{0x08, 3, 3, 3}, {0x24, 4, 3, 6}, {0x34, 4, 3, 8}, {0xC0, 1, 1, 4}, {0x00, 0, 0, 0}, {0x81, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accidental);
        const CNoteChunk::TAccidentalMetrics m = CNoteChunk::GetAccidentalMetrics(c.accidental);
        EXPECT_EQ(m.above, c.above);
        EXPECT_EQ(m.below, c.below);
        EXPECT_EQ(m.width, c.width);
    }
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

TEST(CNoteChunkTest, AKeyIsSpeltInTheKeyAndAgainstTheAccidentalsInForce) {
    // One pitch unit is one staff place, so the B below middle C is one less than C4.
    constexpr std::int32_t kB3 = kC4 - 1;
    const struct {
        const char* name;
        std::uint8_t keyCount;
        std::uint8_t keyKind;
        std::int32_t earlierPitch;  // 0: no earlier note in the bar
        int earlierAccidental;
        std::int32_t key;
        std::int32_t pitch;
        std::uint8_t accidental;
    } cases[] = {
        {"key 61 without a key is D flat", 0, 0, 0, 0, 61, kC4 + 1, 0x20},
        {"C sharp in D major needs no sign", 2, CKeySignatureChunk::kSharps, 0, 0, 61, kC4, 0},
        {"F sharp in G major needs no sign", 1, CKeySignatureChunk::kSharps, 0, 0, 66, kF4, 0},
        {"F in G major needs a natural", 1, CKeySignatureChunk::kSharps, 0, 0, 65, kF4, 0x08},
        {"B flat in F major needs no sign", 1, CKeySignatureChunk::kFlats, 0, 0, 70, kB4, 0},
        {"an earlier F sharp in the bar holds", 0, 0, kF4, 0x80, 66, kF4, 0},
        {"an earlier F sharp in the bar is cancelled", 0, 0, kF4, 0x80, 65, kF4, 0x08},
        {"C in four sharps is B sharp below", 4, CKeySignatureChunk::kSharps, 0, 0, 60, kB3, 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPitchScore score;
        score.AddClef(0, CClefChunk::kTreble);
        if (c.keyCount > 0)
            score.AddKey(0, c.keyCount, c.keyKind);
        if (c.earlierPitch != 0)
            score.AddChord(0, 0x1000, {{c.earlierPitch, c.earlierAccidental}});
        // The note starts as C5 with a flat, which none of the cases expects, so both pitch and
        // accidental must really be set. Its place at 0x3000 puts it after the earlier note, whose
        // accidental is then in force.
        CNoteChunk* note = OnlyNote(score.AddChord(0, 0x3000, {{kC5, 0x20}}));
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(note->SetPitchFromKeyWithUndo(c.key, nullptr));
        EXPECT_EQ(note->GetPitch(), c.pitch);
        EXPECT_EQ(note->GetAccidental(), c.accidental);
        // For example, key 60 under four sharps becomes B3 with a sharp, and 59 + 1 gives 60
        // again.
        EXPECT_EQ(note->GetMidiKey(true), c.key) << "the written note sounds the key";
    }
}

TEST(CNoteChunkTest, KeysOutsideTheRangeOrWithoutAClefChangeNothing) {
    TPitchScore score;
    CNoteChunk* unclefed = OnlyNote(score.AddChord(0, 0x1000, {{kB4, 0}}));
    // Without a clef there is no way to turn a key into a place on the staff, so even a key within
    // range is refused and the note stays as it was.
    EXPECT_FALSE(unclefed->SetPitchFromKeyWithUndo(60, nullptr));
    EXPECT_EQ(unclefed->GetPitch(), kB4);
    EXPECT_TRUE(unclefed->RespellWithUndo(nullptr)) << "a note without a clef sounds its step; nothing to re-spell";
    EXPECT_EQ(unclefed->GetPitch(), kB4);

    score.AddClef(0, CClefChunk::kTreble);
    // These are the values just outside 0 to 127. The clef is in place by now, so the range is
    // what makes both setters refuse.
    for (const std::int32_t key : {-1, 128}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(unclefed->SetPitchFromKeyWithUndo(key, nullptr));
        EXPECT_FALSE(unclefed->SetMidiKeyWithUndo(key, nullptr));
        EXPECT_EQ(unclefed->GetPitch(), kB4);
    }
}

TEST(CNoteChunkTest, PercussionKeysTakeTheDrumMapsStep) {
    TPitchScore score;
    const TDrumKeyMaps maps = UseSnareDrumMap(score, 0x88006);
    const std::int32_t snareStep = StepOfDrumKey(maps, 5, 38);
    ASSERT_NE(snareStep, -1);
    // The head starts one place above the mapped one, so reaching the snare's step means it was
    // moved.
    CNoteChunk* note = OnlyNote(score.AddChord(0, 0x1000, {{kB4 + 3, 0}}));
    ASSERT_TRUE(note->SetPitchFromKeyWithUndo(38, nullptr));
    EXPECT_EQ(note->GetPitch(), pitchword::Make(snareStep, pitchword::kOwnStaff));
    EXPECT_EQ(note->GetMidiKey(true), 38);
    int unmapped = 1;
    // Searches for a key that has no step instead of naming one, so the test does not depend on
    // which keys InitDrumKeyMaps fills in.
    while (StepOfDrumKey(maps, 5, unmapped) != -1)
        ++unmapped;
    EXPECT_FALSE(note->SetPitchFromKeyWithUndo(unmapped, nullptr));
    EXPECT_EQ(note->GetPitch(), pitchword::Make(snareStep, pitchword::kOwnStaff));
}

TEST(CNoteChunkTest, AKeySetOnATiedNoteReachesTheWholeChain) {
    TTiedChain chain(0);
    TPitchScore& score = chain.score;
    CNoteChunk* first = chain.first;
    CNoteChunk* second = chain.second;
    CNoteChunk* third = chain.third;
    // Set on the middle note, so the change has to travel both ways. Reading with true below
    // proves that each note was respelt as D4 itself, not just that it sounds the first one's key.
    ASSERT_TRUE(second->SetMidiKeyWithUndo(62, nullptr));
    for (const CNoteChunk* note : {first, second, third}) {
        EXPECT_EQ(note->GetPitch(), kC4 + 1);
        EXPECT_EQ(note->GetMidiKey(true), 62);
    }
    // A ring from a damaged file still ends.
    test::CTestTie back(score.Next());
    back.Tie(*third, *first);
    EXPECT_TRUE(first->SetMidiKeyWithUndo(64, nullptr));
    EXPECT_EQ(third->GetMidiKey(true), 64);
}

// The stored sound is the note's own accidental if it has a real one, otherwise what its old key
// gave the step. So F4 with no sign and an alteration of 1 is 66, a natural overrides that to 65,
// and a cautionary sharp leaves it to the old key.
TEST(CNoteChunkTest, RespellingKeepsTheSoundOfTheStoredSpelling) {
    const struct {
        const char* name;
        int accidental;              // the pasted note's own accidental
        std::int32_t keyAlteration;  // what its key gave its step where it was written
        std::int32_t key;
    } cases[] = {
        {"F sharp from a key of sharps", 0, 1, 66},
        {"F sharp written out in C major", 0x80, 0, 66},
        {"F natural written against a key of sharps", 0x08, 1, 65},
        {"a cautionary sharp sounds the key it came from", 0x84, 1, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPitchScore score;
        score.AddClef(0, CClefChunk::kTreble);
        // The new key has one flat, on B, so F is natural here and an F sharp has to be written
        // out to keep its sound.
        score.AddKey(0, 1, CKeySignatureChunk::kFlats);
        CNoteChunk* note = OnlyNote(score.AddChord(0, 0x1000, {{kF4, c.accidental}}));
        ASSERT_NE(note, nullptr);
        // Step 38 is F4, three above middle C's 35. The alteration replaces what the note took
        // from the key of this score.
        note->SetStoredSpelling(38, c.keyAlteration);
        ASSERT_TRUE(note->RespellWithUndo(nullptr));
        EXPECT_EQ(note->GetMidiKey(true), c.key);
    }
}

TEST(CNoteChunkTest, VelocitiesAreKeptToTheMidiRange) {
    TPitchScore score;
    CNoteChunk* note = OnlyNote(score.AddChord(0, 0x1000, {{kB4, 0}}));
    const struct {
        std::int32_t asked;
        std::int32_t stored;
    } cases[] = {{100, 100}, {0, 0}, {300, 127}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Values outside the range still succeed and are stored at the nearest limit: 300 becomes
        // 127 and -5 becomes 0.
        ASSERT_TRUE(note->SetVelocityWithUndo(nullptr, c.asked));
        EXPECT_EQ(note->GetStoredVelocity(), c.stored);
    }
}

}  // namespace
}  // namespace corv
