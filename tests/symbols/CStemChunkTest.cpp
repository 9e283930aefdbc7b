/*
 * Checks how a chord keeps its notes, stem, articulation marks and image extent, and what of them
 * survives edits, undo, saving and loading. Some tests use a bare chord on the stack. Others build
 * a small score, because a sounding key depends on the clef, key signature, earlier accidentals
 * and octave lines around the chord. Edits take an operation recorder, and with a null one they
 * still apply. The document fixture builds its three bars anew for each test, which then compares
 * keys, times or saved bytes with those of reloaded copies.
 */
#include "symbols/CStemChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CAll8ChunkData.h"
#include "support/CDizFixtureWriter.h"
#include "support/CTestScoreDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/DamageHarness.h"
#include "support/DizIdRenaming.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/DamagedScoreReads.h"
#include "symbols/PitchTestScore.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

using test::kB4;
using test::kC4;
using test::kC5;
using test::kF4;
using test::kF5;
using test::TPitchScore;

// A beam or a two-note tremolo, for what a chord writes of them.
class CTestLink : public CLongChunkData {
public:
    // The overrides do nothing or answer as empty, so a link is no more than a kind and an id.
    // That is enough for saving a chord, whose record refers to its links by id.
    CTestLink(TKindCode kind, TObjectId id) : CLongChunkData(kind, id) {}
    void RebuildPieces() override {}
    void LayoutPieces() override {}
    bool IsComplete() const override { return true; }
    void AttachAnchor(CLongChunkEnd&) override {}
    void CollectMembers(std::vector<CScoreObject*>&) const override {}
    CChunk* GetFirstMember() const override { return nullptr; }
    CChunk* GetLastMember() const override { return nullptr; }
    void ForgetMember(CChunk&) override { ++forgotten; }
    bool DeleteWithUndo(COperationRecorder*) override { return false; }
    int forgotten = 0;
};

TEST(CStemChunkTest, NewChordsPointUpAndFlipBothWays) {
    CStemChunk quarter(1, CDurationChunk::kQuarter, 0);
    EXPECT_EQ(quarter.GetStemLength(), CStemChunk::kDefaultStemLength);
    EXPECT_FALSE(quarter.IsStemDown());
    CStemChunk whole(2, CDurationChunk::kWhole, 0);
    // A whole note has stem length 0, and length 0 counts as stem down. The direction alone
    // therefore does not tell whether there is a stem to draw.
    EXPECT_EQ(whole.GetStemLength(), 0);
    EXPECT_TRUE(whole.IsStemDown());
    // A flip negates the length, 1792 to -1792, so the second flip gives back the starting value
    // exactly.
    ASSERT_TRUE(quarter.FlipStemWithUndo(nullptr, false));
    EXPECT_EQ(quarter.GetStemLength(), -1792);
    EXPECT_TRUE(quarter.IsStemDown());
    ASSERT_TRUE(quarter.FlipStemWithUndo(nullptr, false));
    EXPECT_EQ(quarter.GetStemLength(), 1792);
}

// A breve or whole note keeps the stem length of the value it had before; changing the stem through undoable
// edits and undoing them gives back the record's bytes, that length included.
TEST(CStemChunkTest, UndoingAStemChangeOfAWholeNoteGivesBackTheLengthItKeeps) {
    const struct {
        int code;
        std::int32_t kept;
    } cases[] = {{CDurationChunk::kWhole, 1792}, {CDurationChunk::kWhole, -1792}, {CDurationChunk::kBreve, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", length " << c.kept);
        test::TScoreUndoFixture fixture;
        CMeasure& measure = *fixture.part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
        auto* event = new CVerticalEventChunk(fixture.document.Next());
        event->SetPosition(0x3000);
        event->AttachToMeasure(measure);
        measure.SortChunks();
        CStemChunk* chord = test::AddChordTo(*event, CDurationChunk::kHalf, {{kC4, 0}, {kF4, 0}},
                                             [&fixture] { return fixture.document.Next(); });
        // The length goes in while the chord is still a half note. The change of code on the next
        // line then leaves a stored length of 0, with the old length kept apart as the recorded
        // one.
        chord->SetStemLength(c.kept);
        chord->SetParam(CDurationChunk::kParamCode, c.code);
        ASSERT_EQ(chord->GetStoredStemLength(), 0);
        const std::vector<std::uint8_t> before = test::SnapshotScore(fixture.document.m_score);
        const std::function<bool(COperationRecorder&)> edits[] = {
            [chord](COperationRecorder& recorder) { return chord->SplitWithUndo(&recorder); },
            [chord](COperationRecorder& recorder) { return chord->FlipStemWithUndo(&recorder, true); },
            [chord](COperationRecorder& recorder) { return chord->SetStemLengthWithUndo(&recorder, -400); },
        };
        // The edits run in turn on the same chord, so each one starts from what the undo before it
        // restored. A byte left wrong by one undo would fail the later rounds too.
        for (const auto& edit : edits) {
            fixture.document.m_recorder.Begin(44164);
            ASSERT_TRUE(edit(fixture.document.m_recorder));
            ASSERT_TRUE(fixture.document.m_recorder.End());
            ASSERT_TRUE(fixture.document.m_history.Undo());
            // The stored length is 0 for these codes, so only the recorded length can show a loss
            // here. The snapshot then compares the whole score, which also covers notes or voices
            // that an edit touched.
            EXPECT_EQ(chord->GetRecordedStemLength(), c.kept);
            EXPECT_TRUE(test::SnapshotScore(fixture.document.m_score) == before) << "undo gives back the bytes";
        }
    }
}

TEST(CStemChunkTest, TranspositionMovesStepsAndStavesAndLeavesTiedNotesToTheirSelectedStart) {
    test::TPitchScore score;
    CStemChunk* first = score.AddChord(0, 0x1000, {{test::kC4, 0}, {test::kF4, 0}});
    CStemChunk* second = score.AddChord(0, 0x3000, {{test::kC4, 0}, {test::kB4, 0}});
    const auto note = [](CStemChunk* chord, int index) { return chord->GetNotes()[static_cast<std::size_t>(index)]; };
    test::CTestTie tie(score.Next());
    tie.Tie(*note(first, 0), *note(second, 0));
    // The selection decides who moves the tied pair. The first chord's note is the selected start,
    // so the second chord must leave its own tied note alone and let the tie bring the new pitch.
    note(first, 0)->Select();

    ASSERT_TRUE(second->ShiftWithUndo(nullptr, 2, 0));
    EXPECT_EQ(note(second, 0)->GetPitch(), test::kC4) << "left to the selected note it is tied from";
    EXPECT_EQ(note(second, 1)->GetPitch(), test::kB4 + 2);

    // Two steps up onto the staff below: the tie carries the pitch on.
    ASSERT_TRUE(first->ShiftWithUndo(nullptr, 2, 1));
    // The low sixteen bits hold the step and the bits above them the staff. C4's step 0x7FFE goes
    // up two to 0x8000, while the staff part changes from 0x80000 to 0x10000, giving 0x18000.
    EXPECT_EQ(note(first, 0)->GetPitch(), 0x18000);
    EXPECT_EQ(note(first, 1)->GetPitch(), 0x18003);
    EXPECT_EQ(note(second, 0)->GetPitch(), 0x18000);
    // Back up two staves: from the staff below to the one above.
    ASSERT_TRUE(first->ShiftWithUndo(nullptr, 0, -2));
    // No steps were asked for, so the step part 0x8003 stays and only the staff part changes, from
    // 0x10000 to 0x200000.
    EXPECT_EQ(note(first, 1)->GetPitch(), 0x208003);
}

TEST(CStemChunkTest, OctaveLinesShiftTheChordsBetweenTheirAnchors) {
    test::TPitchScore score;
    score.AddClef(0, CClefChunk::kTreble);
    const std::vector<CStemChunk*> chords = {score.AddChord(0, 0x1000, {{test::kC4, 0}}),
                                             score.AddChord(0, 0x3000, {{test::kC4, 0}}),
                                             score.AddChord(1, 0x1000, {{test::kC4, 0}})};
    const auto addLine = [&score](int lineKind, int fromSystem, std::int32_t from, int toSystem, std::int32_t to) {
        auto* line = new CAll8ChunkData(score.Next());
        line->SetSubtype(lineKind);
        line->SetStaff(&score.Staff());
        // The two anchors go through the same steps, the start first. Both are placed and attached
        // to their measures before the rebuild, since the line's reach is given by where they
        // stand.
        for (const auto& [kind, system, position] :
             {std::tuple{kOctaveLineStartKind, fromSystem, from}, {kOctaveLineEndKind, toSystem, to}}) {
            auto* anchor = new CLongChunkEnd(kind, score.Next());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(score.Measure(system));
            line->AttachAnchor(*anchor);
        }
        // The line takes its chords at its rebuild.
        line->RebuildPieces();
    };
    const auto keys = [&chords] {
        std::vector<std::int32_t> found;
        // The sounding key is asked for with true, which takes octave lines into account: the same
        // written C4 gives 60, 72 or 48 below.
        for (const CStemChunk* chord : chords)
            found.push_back(chord->GetNotes().front()->GetMidiKey(true));
        return found;
    };
    EXPECT_EQ(keys(), (std::vector<std::int32_t>{60, 60, 60}));
    // The line starts at 0x2000, past the first chord at 0x1000, and ends in the next system
    // exactly where the third chord stands. The second and third chords go up twelve keys, the
    // first stays.
    addLine(CAll8ChunkData::kOttavaAlta, 0, 0x2000, 1, 0x1000);
    EXPECT_EQ(keys(), (std::vector<std::int32_t>{60, 72, 72})) << "an anchor at the chord's place covers it";
    // The second line covers both chords of the first system, and overlapping lines add up: the
    // first chord falls from 60 to 48, the second from 72 to 60. The third lies beyond its end.
    addLine(CAll8ChunkData::kOttavaBassa, 0, 0, 0, 0x3000);
    EXPECT_EQ(keys(), (std::vector<std::int32_t>{48, 60, 72}));
}

TEST(CStemChunkTest, RestsShiftWithinTheStepBitsAndOnlySelectedVoicesMove) {
    test::TScoreUndoFixture fixture;
    CMeasure& measure = *fixture.part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    auto& event = *dynamic_cast<CVerticalEventChunk*>(measure.FindFirstChunkOfKind(kVerticalEventKind));
    auto* rest = dynamic_cast<CRestChunk*>(event.GetVoiceChunk(0));
    auto* other = dynamic_cast<CRestChunk*>(event.GetVoiceChunk(1));
    ASSERT_NE(rest, nullptr);
    ASSERT_NE(other, nullptr);
    // A shift stops at the ends of the sixteen step bits instead of carrying into the staff bits.
    // 0xFFFE + 5 stays at 0xFFFF, and 0x8004 - 0x9000, which would be negative, stays at 0.
    const struct {
        std::int32_t from;
        std::int32_t steps;
        std::int32_t to;
    } cases[] = {{0x88004, -3, 0x88001}, {0x8FFFE, 5, 0x8FFFF}, {0x108004, -0x9000, 0x100000}};
    for (const auto& c : cases) {
        rest->SetBasePitch(c.from);
        // A staff move of 1 is asked for as well, yet the expected values keep their staff bits: a
        // rest takes the steps and ignores the staff.
        ASSERT_TRUE(rest->ShiftWithUndo(nullptr, c.steps, 1));
        EXPECT_EQ(rest->GetBasePitch(), c.to) << std::hex << c.from;
    }
    EXPECT_FALSE(event.ShiftSelectedWithUndo(nullptr, 1, 0)) << "nothing selected";
    // The last case left this rest at 0x100000, so both rests go back to the middle line before
    // the selected one is moved.
    rest->SetBasePitch(0x88004);
    other->SetBasePitch(0x88004);
    rest->Select();
    EXPECT_TRUE(event.ShiftSelectedWithUndo(nullptr, 1, 0));
    EXPECT_EQ(rest->GetBasePitch(), 0x88005);
    EXPECT_EQ(other->GetBasePitch(), 0x88004);
}

TEST(CStemChunkTest, NotesStaySortedAndAnswerByPitchAndKey) {
    TPitchScore score;
    score.AddClef(0, CClefChunk::kTreble);
    // The notes are given out of order, top note first, so the order read back below comes from
    // the chord and not from the caller.
    CStemChunk* chord = score.AddChord(0, 0x1000, {{kF5, 0}, {kC4, 0x80}, {kB4, 0}});
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->GetNotes().size(), 3U);
    EXPECT_EQ(chord->GetLowestNote()->GetPitch(), kC4);
    EXPECT_EQ(chord->GetHighestNote()->GetPitch(), kF5);
    EXPECT_EQ(chord->GetBottomPosition(), kC4);
    EXPECT_EQ(chord->GetTopPosition(), kF5);
    EXPECT_EQ(chord->GetNextNote(chord->GetLowestNote())->GetPitch(), kB4);
    EXPECT_EQ(chord->GetNextNote(chord->GetHighestNote()), nullptr);
    EXPECT_EQ(chord->FindNoteByPitch(kB4), chord->GetNotes()[1]);
    // The lookup goes by the key with its accidental: the sharp raises C4 from 60 to 61, and so
    // nothing answers to 60.
    EXPECT_EQ(chord->FindNoteByKey(61), chord->GetLowestNote());
    EXPECT_EQ(chord->FindNoteByKey(60), nullptr);
    // With the stem counted, an upward stem extends the top only: 1792 is seven steps of 256 above
    // the highest head. The bottom stays at the lowest head.
    EXPECT_EQ(chord->GetTopY(true), kF5 * 256 + 1792);
    EXPECT_EQ(chord->GetBottomY(true), kC4 * 256);
    // The sharp (four units wide) stands in column -1, its right edge one unit left of the heads.
    EXPECT_EQ(chord->GetLowestNote()->GetAccidentalColumn(), -1);
    // The space is measured from the heads to the accidental's left edge: one unit of gap plus
    // four of width makes 5.
    EXPECT_EQ(chord->GetAccidentalSpace(), 5);

    // A note moved above the others goes to the top.
    chord->GetLowestNote()->SetPitch(kC5 + 7, true);
    EXPECT_EQ(chord->GetHighestNote()->GetPitch(), kC5 + 7);
    EXPECT_EQ(chord->GetBottomPosition(), kB4);
    CNoteChunk* removed = chord->GetLowestNote();
    // The id is read before the note is deleted. Afterwards the pointer must not be followed, and
    // the id is what can still be looked up.
    const TObjectId removedId = removed->CScoreObject::GetId();
    EXPECT_EQ(chord->FindChildById(removedId), removed);
    removed->DetachAndDelete();
    EXPECT_EQ(chord->GetNotes().size(), 2U);
    EXPECT_EQ(chord->FindChildById(removedId), nullptr);
}

TEST(CStemChunkTest, TheImageRectangleSpansTheImagedHeadsAndFollowsThem) {
    CStemChunk chord(1, CDurationChunk::kQuarter, 0);
    // The chord's own rectangle, as a builder left it, no longer matches its heads.
    SourceImageRect stale;
    // The stale rectangle is larger than all the heads together, so a getter that fell back on it
    // would give 0 or 1000 in place of the expected edges.
    stale.Set(0, 0, 0, 1000, 1000);
    chord.SetSourceImageRect(stale);
    // With no head taking part, left and top stay at the largest integer and right and bottom at
    // 0. A caller must be ready for this inverted rectangle.
    EXPECT_EQ(chord.GetImageLeft(), INT_MAX) << "no head has an image";
    EXPECT_EQ(chord.GetImageTop(), INT_MAX);
    EXPECT_EQ(chord.GetImageRight(), 0);
    EXPECT_EQ(chord.GetImageBottom(), 0);

    const struct {
        std::int32_t pitch;
        std::int16_t page;
        std::int32_t left, top, right, bottom;
    } heads[] = {
        {kC4, 0, 120, 300, 140, 316},
        {kF4, 0, 100, 280, 121, 296},
        {kB4, -1, 10, 10, 900, 900},  // edited in: no image, takes no part
    };
    CNoteChunk* left = nullptr;
    for (const auto& h : heads) {
        CNoteChunk* note = chord.AddNewNote(static_cast<TObjectId>(10 + h.pitch), h.pitch);
        SourceImageRect rect;
        rect.Set(h.page, h.left, h.top, h.right, h.bottom);
        note->SetSourceImageRect(rect);
        // The head with left edge 100 also has the topmost edge, 280. Removing it later has to
        // move both values.
        if (h.left == 100)
            left = note;
    }
    // Each edge is found on its own: left 100 and top 280 come from the second head, right 140 and
    // bottom 316 from the first. The third, on page -1, would otherwise have widened all four.
    EXPECT_EQ(chord.GetImageLeft(), 100);
    EXPECT_EQ(chord.GetImageTop(), 280);
    EXPECT_EQ(chord.GetImageRight(), 140);
    EXPECT_EQ(chord.GetImageBottom(), 316);
    EXPECT_EQ(chord.GetSourceImageRect(), stale) << "the saved rectangle stays";

    ASSERT_NE(left, nullptr);
    left->DetachAndDelete();
    EXPECT_EQ(chord.GetImageLeft(), 120) << "the removed head no longer counts";
    EXPECT_EQ(chord.GetImageTop(), 300);
}

TEST(CStemChunkTest, ArticulationKindsAndClearingBySide) {
    CStemArticulations record;
    // A fresh record is not all zeros: bytes 10 to 12 start with values of their own, so code that
    // builds a record from zeroed bytes gets a different one.
    EXPECT_THAT(std::vector<int>(record.bytes.begin() + 10, record.bytes.begin() + 13),
                testing::ElementsAre(50, 30, 25));
    ASSERT_TRUE(record.ApplyPaletteKind(13, true));
    // Both ornament bytes are filled by hand after the turn is set, so that the mordent has
    // something to clear along with the turn itself.
    record.bytes[CStemArticulations::kOrnamentLower] = 0x80;
    record.bytes[CStemArticulations::kOrnamentUpper] = 0x20;
    ASSERT_TRUE(record.ApplyPaletteKind(14, false));
    EXPECT_EQ(record.Signed(CStemArticulations::kTurn), 0) << "a mordent replaces the turn";
    EXPECT_EQ(record.Signed(CStemArticulations::kMordent), 1);
    EXPECT_EQ(record.bytes[CStemArticulations::kOrnamentLower], 0);
    EXPECT_EQ(record.bytes[CStemArticulations::kOrnamentUpper], 0);
    // A kind the record does not take is reported by false, so a caller has to look at the result.
    EXPECT_FALSE(record.ApplyPaletteKind(16, true));

    CStemArticulations marks;
    marks.ApplyPaletteKind(1, true);   // staccato above
    marks.ApplyPaletteKind(11, true);  // sforzando
    marks.ApplyPaletteKind(2, false);  // tenuto below
    marks.ApplyPaletteKind(6, true);   // two tremolo strokes
    EXPECT_TRUE(marks.HasAbove());
    EXPECT_TRUE(marks.HasBelow());
    marks.ClearAbove();
    EXPECT_FALSE(marks.HasAbove());
    // A mark below is stored as 1, as for the mordent above. Clearing the upper side leaves it in
    // place and does not touch the stroke count.
    EXPECT_EQ(marks.Signed(CStemArticulations::kTenuto), 1);
    EXPECT_EQ(marks.bytes[CStemArticulations::kTremoloStrokes], 2);
    marks.ClearBelow();
    EXPECT_FALSE(marks.HasBelow());
    EXPECT_EQ(marks.bytes[CStemArticulations::kTremoloStrokes], 2) << "strokes belong to neither side";
}

// Through the base class a chord hands out its fifteen articulation bytes as stored; a rest, a note head or a
// text has no such record and leaves the caller's bytes alone.
TEST(CStemChunkTest, OnlyAChordHandsOutALayoutRecord) {
    CStemChunk chord(1, 4, 0);
    CStemArticulations marks;
    marks.ApplyPaletteKind(13, false);  // turn below
    marks.bytes[CStemArticulations::kOrnamentUpper] = 0x08;
    // The high bit is set beside the value 40, so the comparison would notice a getter that masked
    // or split the byte before handing it out.
    marks.bytes[CStemArticulations::kStaccatoLength] = 0x80 | 40;
    chord.SetArticulations(marks);
    TLayoutRecord record{};
    // The call goes through a reference to the base class, so it is the virtual function that must
    // reach the chord's own record.
    ASSERT_TRUE(static_cast<const CScoreObject&>(chord).GetLayoutRecord(record));
    EXPECT_EQ(record, marks.bytes);

    const CRestChunk rest(2, 4, 0);
    const CNoteChunk head(3, 0, 0);
    TLayoutRecord untouched;
    // A fill other than zero makes a write visible even if it only cleared the bytes.
    untouched.fill(0x5A);
    for (const CScoreObject* other : std::initializer_list<const CScoreObject*>{&rest, &head}) {
        TLayoutRecord kept = untouched;
        EXPECT_FALSE(other->GetLayoutRecord(kept)) << other->GetKind();
        EXPECT_EQ(kept, untouched);
    }
}

// A chord record of `version` as that version wrote it: code 4, articulation bytes 1..15 where present.
std::vector<std::uint8_t> ChordRecord(int version) {
    test::CDizFixtureWriter file(version);
    // BE takes a value and its width in bytes, so the chord's code 4 fills two bytes. The fields
    // have no names in the record: their order and widths are all that a reader has to go by.
    file.BeginRecord("stem", 7).BE(3, 4).BE(0, 1).BE(0xFF, 1).BE(4, 2).BE(0, 1).BE(1, 1).BE(0, 1).BE(50, 1);
    file.BE(0, 1).BE(0xFFFF, 2);
    // The nine bytes hold 1 to 9, each different, so a reader that is off by one field gets a
    // wrong number. The bowing byte, for instance, must read 9.
    for (std::uint32_t b = 0; b < 9; ++b)
        file.BE(b + 1, 1);
    // BESince writes its field only when the record's version is at least the one given. Version
    // 512 thus goes straight from the nine bytes to 40, without the byte 2.
    file.BESince(513, 2, 1).BE(40, 1).BE(60, 1).BE(20, 1);
    file.BESince(517, 0x80, 1).BESince(517, 0x20, 1);
    file.BE(static_cast<std::uint32_t>(-1792), 4).BESince(519, 0, 1);
    // The record ends in two lists of references, each a two-byte count followed by four-byte ids:
    // first 11 and 12, then 13 alone.
    file.BE(2, 2).BE(11, 4).BE(12, 4).BE(1, 2).BE(13, 4);
    return file.EndRecord().Result();
}

TEST(CStemChunkTest, OlderRecordsLackTheFieldsTheirVersionsDidNotHave) {
    // The pairs 512 and 513, 516 and 517, 518 and 519 each straddle a version that brought a new
    // field. Version 585 is a later one that has them all.
    for (const int version : {512, 513, 516, 517, 518, 519, 585}) {
        SCOPED_TRACE(version);
        CDizReadStream in(ChordRecord(version));
        in.ReadHeader();
        CStemChunk chord(7);
        // A fatal failure inside the helper only leaves the helper. The macro also ends this test,
        // so that no half-read chord is examined.
        ASSERT_NO_FATAL_FAILURE(test::ExpectNextRecordReadWhole(in, chord));
        const CStemArticulations& a = chord.GetArticulations();
        EXPECT_EQ(a.bytes[CStemArticulations::kBowing], 9);
        EXPECT_EQ(a.bytes[CStemArticulations::kSforzato], version >= 513 ? 2 : 0);
        EXPECT_EQ(a.bytes[CStemArticulations::kAccentStrength], 40);
        EXPECT_EQ(a.bytes[CStemArticulations::kStaccatoLength], 60);
        EXPECT_EQ(a.bytes[CStemArticulations::kTenutoExtension], 20);
        EXPECT_EQ(a.bytes[CStemArticulations::kOrnamentLower], version >= 517 ? 0x80 : 0);
        // The record writes 0 here, while a chord whose version lacks the field has 1. The two
        // differ, so a value read and a default cannot be mistaken for each other.
        EXPECT_EQ(chord.GetHalfBeamDirection(), version >= 519 ? 0U : 1U);
        EXPECT_EQ(chord.GetStoredStemLength(), -1792);
        EXPECT_TRUE(chord.HasReference(2, 11));
        EXPECT_TRUE(chord.HasReference(2, 12));
        EXPECT_TRUE(chord.HasReference(1, 13));
        EXPECT_NE(test::ExpectStableRoundTrip<CStemChunk>(ChordRecord(version), 7), nullptr);
    }
}

TEST(CStemChunkTest, ABeamedTremoloChordWritesTheBeamFirst) {
    CStemChunk chord(5, CDurationChunk::kEighth, 0);
    CTestLink beam(kBeamDataKind, 40);
    CTestLink tremolo(kLongTremoloDataKind, 41);
    chord.SetBeam(&beam);
    chord.SetTremolo(&tremolo);
    CDizWriteStream out;
    chord.Save(out, false);
    const std::vector<std::uint8_t> bytes(out.Bytes().begin(), out.Bytes().end());
    // The range below starts ten bytes before the end, so a shorter output has to stop the test
    // before that iterator is formed.
    ASSERT_GE(bytes.size(), 12U);
    // The last ten bytes are a two-byte count of 2 and two four-byte ids: 40 for the beam, then 41
    // for the tremolo.
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.end() - 10, bytes.end()),
                testing::ElementsAre(0, 2, 0, 0, 0, 40, 0, 0, 0, 41));
    // The links were declared after the chord and are destroyed before it, so the chord lets go of
    // both while they still exist.
    chord.SetBeam(nullptr);
    chord.SetTremolo(nullptr);
}

// A document of one staff over three systems: treble clef and two sharps, then a bass clef in the middle of the
// second bar and three flats from the third, chords with written accidentals, a rest and a grace chord.
class CStemChunkDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        m_score.SetDocument(&m_document);
        auto* part = new CPart(m_document.Next());
        // The score takes ownership of the part. The raw pointer is kept only to go on filling it.
        m_score.AddPart(std::unique_ptr<CPart>(part));
        part->Init(&m_score, m_document.Next(), m_document.Next(), m_document.Next(), m_document.Next(),
                   m_document.Next());
        CSystemManager& manager = *part->GetSystemManager();
        manager.CreateSystemAt(1, 2000);
        manager.CreateSystemAt(2, 2000);
        CStaff& staff = *manager.GetStaff(0);
        for (CMeasure* measure : staff.GetMeasures())
            measure->SetShown(true);
        AddClef(*staff.GetMeasure(0), CClefChunk::kTreble, 0);
        AddClef(*staff.GetMeasure(1), CClefChunk::kBass, 0x4000);
        AddKey(*staff.GetMeasure(0), 2, CKeySignatureChunk::kSharps);
        AddKey(*staff.GetMeasure(2), 3, CKeySignatureChunk::kFlats);
        staff.RelinkKeySignatures();

        // The grace event stands at 0x800, ahead of the first full chord at 0x1000, so its B4 is
        // the first key collected.
        CVerticalEventChunk* grace = AddEvent(*staff.GetMeasure(0), 0x800);
        grace->SetGrace(true);
        AddChord(*grace, CDurationChunk::kEighth, {{kB4, 0}});
        // The flat on F4 is written once here. The next event's F4 has no accidental and must
        // still read as flat, although the key signature has F sharp.
        AddChord(*AddEvent(*staff.GetMeasure(0), 0x1000), CDurationChunk::kQuarter, {{kC4, 0}, {kF4, 0x20}, {kB4, 0}});
        CVerticalEventChunk* both = AddEvent(*staff.GetMeasure(0), 0x3000);
        AddChord(*both, CDurationChunk::kHalf, {{kF4, 0}, {kF5, 0x84}});
        auto rest = std::make_unique<CRestChunk>(m_document.Next(), CDurationChunk::kHalf, 0);
        int slot = 1;
        // The pointer stays owned here until the event has accepted the rest. Were the assertion
        // to fail, SetUp would return and the rest would be freed.
        ASSERT_TRUE(both->AddDurationChunk(*rest, slot));
        rest.release();
        AddChord(*AddEvent(*staff.GetMeasure(1), 0x1000), CDurationChunk::kHalf, {{kB4, 0x80}});
        // This event stands at 0x5000, past the bass clef at 0x4000. The same staff positions that
        // read B4 and C5 in treble now read D3 and E3.
        AddChord(*AddEvent(*staff.GetMeasure(1), 0x5000), CDurationChunk::kHalf, {{kB4, 0}, {kC5, 0xC0}});
        AddChord(*AddEvent(*staff.GetMeasure(2), 0x1000), CDurationChunk::kWhole, {{kB4, 0x08}, {kC5 + 2, 0}});
        for (CMeasure* measure : staff.GetMeasures())
            measure->RecalcEventTimes(false);
        // The third bar has no clef of its own, and its notes are expected to read in the bass
        // clef set in the second.
        staff.PropagateClefs();
    }

    void AddClef(CMeasure& measure, std::int32_t kind, std::int32_t position) {
        auto* clef = new CClefChunk(m_document.Next());
        clef->SetClefKind(kind);
        clef->SetPosition(position);
        clef->AttachToMeasure(measure);
        // The measure is sorted after each insertion, as attaching comes with a position that may
        // lie before chunks already there.
        measure.SortChunks();
    }

    void AddKey(CMeasure& measure, std::uint8_t count, std::uint8_t kind) {
        auto* key = new CKeySignatureChunk(m_document.Next());
        key->AddMeasure(&measure);
        key->SetKey(count, kind, false);
    }

    CVerticalEventChunk* AddEvent(CMeasure& measure, std::int32_t position) {
        auto* event = new CVerticalEventChunk(m_document.Next());
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        measure.SortChunks();
        return event;
    }

    void AddChord(CVerticalEventChunk& event, int code, test::TNotes notes) {
        ASSERT_NE(test::AddChordTo(event, code, notes, [this] { return m_document.Next(); }), nullptr);
    }

    // Being static, the function can be handed to the damage test's reader as it is. The result is
    // the load status as an integer, 0 for success.
    static int Load(CScore& score, test::CTestScoreDocument& document, std::vector<std::uint8_t> bytes) {
        score.SetDocument(&document);
        CDizReadStream in(std::move(bytes), &document);
        return static_cast<int>(score.LoadFromStream(&document, in, test::ScoreKindFactoryWithTestSpans()));
    }

    // Every note's key (times false) or every event's time (times true), in score order.
    static std::vector<std::int32_t> Collect(CScore& score, bool times) {
        std::vector<std::int32_t> values;
        test::ForEachVerticalEvent(
            dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()), [&values, times](CVerticalEventChunk& event) {
                if (times) {
                    values.push_back(event.GetTime());
                    // For times, one value is taken for each event, whatever its voices hold. For
                    // keys there is one for each note, so the two lists differ in length.
                    return;
                }
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    // A rest or an empty slot turns into a null pointer in the cast and adds
                    // nothing.
                    if (const auto* chord = dynamic_cast<CStemChunk*>(event.GetVoiceChunk(slot))) {
                        for (const CNoteChunk* note : chord->GetNotes())
                            values.push_back(note->GetMidiKey(false));
                    }
                }
            });
        return values;
    }

    // The document is declared before the score that points to it, so the score is destroyed
    // first. The local pairs in the tests keep the same order.
    test::CTestScoreDocument m_document;
    CScore m_score;
};

TEST_F(CStemChunkDocumentTest, ChordsClefsAndKeysRoundTripByteIdenticalWithTheirKeysAndTimes) {
    const std::vector<std::int32_t> keys = Collect(m_score, false);
    const std::vector<std::int32_t> times = Collect(m_score, true);
    EXPECT_THAT(keys, testing::ElementsAre(71, 61, 64, 71,  // grace B4; C#4 (key), F-flat 4, B4
                                           64, 78,          // F4 still flat from the chord before; cautionary F#5
                                           72, 50, 54,      // B#4; under the bass clef D3 and E double sharp 3
                                           50, 55));        // three flats: D3 natural, G3
    // At least one time has to be above zero, or the later comparison of times would also hold for
    // a score that never had them computed.
    EXPECT_THAT(times, testing::Contains(testing::Gt(0)));
    const std::vector<std::uint8_t> first = test::SnapshotScore(m_score);
    test::CTestScoreDocument secondDocument;
    CScore second;
    ASSERT_EQ(Load(second, secondDocument, first), 0);
    EXPECT_EQ(Collect(second, false), keys);
    EXPECT_EQ(Collect(second, true), times);
    // A load gives every object a fresh id in record order, so the first two saves differ in their ids and in
    // nothing else; from then on the ids are already in record order and the bytes agree exactly.
    const std::vector<std::uint8_t> secondBytes = test::SnapshotScore(second);
    EXPECT_EQ(test::DifferenceBeyondIds(first, secondBytes), "");
    test::CTestScoreDocument thirdDocument;
    CScore third;
    ASSERT_EQ(Load(third, thirdDocument, secondBytes), 0);
    EXPECT_EQ(test::SnapshotScore(third), secondBytes);
    EXPECT_EQ(Collect(third, false), keys);
}

TEST_F(CStemChunkDocumentTest, DamagedChordsAndNotesAreRefusedNeverLoadedInPart) {
    const std::vector<std::uint8_t> valid = test::SnapshotScore(m_score);
    const std::set<std::size_t> cleanCuts = test::RecordEnds(valid);
    const auto read = [](std::span<const std::uint8_t> bytes) {
        return test::ReadCheckingEachEvent(bytes, Load, [](CVerticalEventChunk& event) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const auto* chord = dynamic_cast<CStemChunk*>(event.GetVoiceChunk(slot));
                // A slot without a chord gives an empty list, so the checks run only for notes
                // that were really loaded.
                for (const CNoteChunk* note : chord ? chord->GetNotes() : std::vector<CNoteChunk*>{}) {
                    EXPECT_EQ(note->GetChord(), chord);
                    const std::int32_t key = note->GetMidiKey(false);
                    // The accepted keys have no bit above the lowest sixteen, so they run from 0
                    // to 65535. A negative key fails: -1 has its upper bits set.
                    EXPECT_TRUE((key >= 0 && key <= 127) || (key & ~0xFFFF) == 0) << key;
                }
            }
        });
    };
    test::ExpectDamagedCopiesRefused(valid, read, cleanCuts);
}

}  // namespace
}  // namespace corv
