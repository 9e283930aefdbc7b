/*
 * Checks the arithmetic, loading, saving and editing that rests and chords share through
 * CDurationChunk, using CRestChunk and the test chord CTestChord. Lengths come from the duration
 * code, then the dots, then each tuplet in turn, and a grace chord takes a third of the result.
 * Records with values outside their ranges must be marked damaged and still leave a chunk that can
 * be used. The editing tests hang chunks in the voice slots of vertical events within a measure,
 * because a change of dots, event or voice also affects event times or the other chunks in those
 * slots.
 */
#include "symbols/CDurationChunk.h"

#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/ScoreUndoFixture.h"
#include "support/CDizFixtureWriter.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CRestChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::CTestChord;
using test::CTestSpanData;

// Each step in the code halves the length, so a whole of 0x2A000 gives a quarter of 0xA800. Each
// dot adds half of what was added before: 0xA800 + 0x5400 = 0xFC00. A tuplet multiplies by normal
// and divides by actual, dropping the fraction each time: 0x1500 is 5376, which becomes 3584 and
// then 2867. An actual count of 0 leaves the length alone.
TEST(CDurationChunkTest, TickLengths) {
    const struct {
        const char* name;
        int code;
        int dots;
        std::vector<std::pair<int, int>> tuplets;  // actual, normal
        bool grace;
        std::int32_t ticks;
    } cases[] = {
        {"whole", 2, 0, {}, false, 0x2A000},
        {"breve", 1, 0, {}, false, 0x54000},
        {"hundred-twenty-eighth", 9, 0, {}, false, 0x540},
        {"dotted quarter", 4, 1, {}, false, 0xFC00},
        {"double-dotted half", 3, 2, {}, false, 0x24C00},
        {"six dots on a hundred-twenty-eighth", 9, 6, {}, false, 0x540 + 0x2A0 + 0x150 + 0xA8 + 0x54 + 0x2A + 0x15},
        {"triplet eighth", 5, 0, {{3, 2}}, false, 0x3800},
        {"nested tuplets truncate after each", 7, 0, {{3, 2}, {5, 4}}, false, 0x1500 * 2 / 3 * 4 / 5},
        {"a tuplet that plays no notes divides by nothing", 4, 0, {{0, 2}}, false, 0xA800},
        {"grace eighth is a third", 5, 0, {}, true, 0x5400 / 3},
        {"grace dotted eighth in a triplet", 5, 1, {{3, 2}}, true, (0x5400 + 0x2A00) * 2 / 3 / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chord is given the address of each tuplet, so they are allocated singly and don't
        // move when the vector grows. Declared before the chord, they also outlive it, which
        // matters because a dying chord is taken out of its tuplets.
        std::vector<std::unique_ptr<CTestSpanData>> tuplets;
        CTestChord chord(1, c.code, c.dots);
        chord.m_grace = c.grace;
        for (const auto& [actual, normal] : c.tuplets) {
            tuplets.push_back(std::make_unique<CTestSpanData>(2));
            tuplets.back()->SetRatio(actual, normal);
            chord.AddTuplet(*tuplets.back());
        }
        EXPECT_EQ(chord.GetDuration(true), c.ticks);
        // A grace chord is a third of its written length whatever the time cut.
        chord.SetTimeCut(0x100);
        // The cut comes off the finished length, so a triplet eighth of 0x3800 becomes 0x3700.
        EXPECT_EQ(chord.GetDuration(false), c.grace ? c.ticks : c.ticks - 0x100);
    }
}

// The limit applies to the resulting count, not to the step: 6 and one more stays 6, 1 less 5
// gives 0. The constructor limits its count too, so 40 is taken as 6.
TEST(CDurationChunkTest, DotsAreClampedToSix) {
    const struct {
        int start;
        int count;
        bool relative;
        int dots;
    } cases[] = {{0, 9, false, 6}, {3, -2, false, 0}, {6, 1, true, 6}, {1, -5, true, 0}, {2, 2, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.count << " " << c.relative);
        CRestChunk rest(1, 4, c.start);
        rest.ChangeDots(c.count, c.relative);
        EXPECT_EQ(rest.GetDots(), c.dots);
    }
    EXPECT_EQ(CRestChunk(1, 4, 40).GetDots(), 6);
}

TEST(CDurationChunkTest, DivisionsAndUnitsFollowCodeDotsAndTuplets) {
    // No ratio is set here, so the tuplet keeps its default of 3 notes in the time of 2.
    CTestSpanData triplet(9);
    CTestChord eighth(1, 5, 1);
    eighth.AddTuplet(triplet);
    // An eighth splits the quarter in 2, its dot doubles that, and the triplet multiplies it by 3,
    // which makes 12.
    EXPECT_EQ(eighth.GetDivisionsNeeded(), 2 * 2 * 3);
    // 12 units a quarter: an eighth is 6, its dot adds 3, the triplet takes two thirds.
    EXPECT_EQ(eighth.GetDurationInUnits(12), 6);
    std::int32_t actual = 0;
    std::int32_t normal = 0;
    ASSERT_TRUE(eighth.GetTupletRatio(actual, normal));
    EXPECT_EQ(actual, 3);
    EXPECT_EQ(normal, 2);
    EXPECT_FALSE(CTestChord(2, 3).GetTupletRatio(actual, normal));
    // A breve is 8 quarters, so 12 units a quarter make 96. As it fills whole quarters, one
    // division is enough.
    EXPECT_EQ(CTestChord(2, 1).GetDurationInUnits(12), 96);
    EXPECT_EQ(CTestChord(2, 1).GetDivisionsNeeded(), 1);
}

// Adding the same tuplet twice leaves one link on both sides. The inner scope ends the chord
// before the tuplet, so the last check sees what the chord's destructor left in the member list.
TEST(CDurationChunkTest, TupletsForgetAChunkThatDies) {
    CTestSpanData tuplet(9);
    {
        CTestChord chord(1, 5);
        chord.AddTuplet(tuplet);
        chord.AddTuplet(tuplet);
        EXPECT_EQ(tuplet.GetMembers().size(), 1u);
        EXPECT_EQ(chord.GetTuplet(0), &tuplet);
        EXPECT_EQ(chord.GetTuplet(1), nullptr);
    }
    EXPECT_TRUE(tuplet.GetMembers().empty());
}

// The body of a rest as written by the program, with the fields the load checks replaced.
std::vector<std::uint8_t> RestRecord(std::uint32_t voice, std::uint32_t code, std::uint32_t dots,
                                     std::uint32_t permanent = 0xFF) {
    test::CDizFixtureWriter file(585);
    // The fixed fields are read back as event reference 3, order key 1 and fermata -4, which is
    // 0xFC taken as a signed byte.
    file.BeginRecord("rest", 7).BE(3, 4).BE(voice, 1).BE(permanent, 1).BE(code, 2).BE(dots, 1).BE(1, 1);
    file.BE(0xFC, 1).BE(50, 1).BE(0, 1).BE(0xFFFF, 2).BE(0x88004, 4);
    return file.EndRecord().Result();
}

TEST(CDurationChunkTest, LoadRefusesCodesDotsAndVoicesOutsideTheirRanges) {
    // Codes run from 1 to 9, dots from 0 to 6 and voices from -1 to 3. Some rows catch checks made
    // on a narrowed value: 0x8001 has a low byte of 1, which would pass as a breve, and 0xC8 or
    // 0xFF dots are negative as signed bytes, so an upper limit alone would let them through.
    const struct {
        const char* name;
        std::uint32_t voice;
        std::uint32_t code;
        std::uint32_t dots;
        std::uint32_t permanent;
        bool damaged;
    } cases[] = {
        {"sound", 2, 5, 6, 0xFF, false},           {"voice -1", 0xFF, 9, 0, 3, false},
        {"code 0", 0, 0, 0, 0xFF, true},           {"code 10", 0, 10, 0, 0xFF, true},
        {"code 0x8001", 0, 0x8001, 0, 0xFF, true}, {"seven dots", 0, 4, 7, 0xFF, true},
        {"voice 4", 4, 4, 0, 0xFF, true},          {"voice -2", 0xFE, 4, 0, 0xFF, true},
        {"permanent voice 7", 0, 4, 0, 7, true},   {"200 dots", 0, 4, 0xC8, 0xFF, true},
        {"255 dots", 0, 4, 0xFF, 0xFF, true},      {"voice 0x80", 0x80, 4, 0, 0x7F, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDizReadStream in(RestRecord(c.voice, c.code, c.dots, c.permanent));
        in.ReadHeader();
        TDizRecord record;
        ASSERT_TRUE(in.BeginRecord(record));
        CRestChunk rest(7);
        rest.Load(in);
        EXPECT_EQ(in.IsDamaged(), c.damaged);
        // Whatever the file held, the chunk's own arithmetic stays inside its table.
        EXPECT_GT(rest.GetDuration(true), 0);
        EXPECT_GE(rest.GetVoice(), -1);
        EXPECT_LE(rest.GetVoice(), 3);
        EXPECT_GE(rest.GetPermanentVoice(), -1);
        EXPECT_LE(rest.GetPermanentVoice(), 3);
        EXPECT_GE(rest.GetDots(), 0);
        EXPECT_LE(rest.GetDots(), CDurationChunk::kMaxDots);
        if (!c.damaged) {
            EXPECT_EQ(rest.GetFermata(), -4);
            EXPECT_EQ(rest.GetOrderKey(), 1);
            EXPECT_EQ(rest.GetVerticalEventReference(), 3u);
        }
    }
}

TEST(CDurationChunkTest, VoiceMinusOneIsWrittenAs0xFF) {
    CRestChunk rest(7, 4, 0);
    CDizWriteStream out;
    rest.Save(out, false);
    const auto& bytes = out.Bytes();
    // Record header (kind, length, id) of 10 bytes, then the event id, the voice and the permanent voice.
    ASSERT_GT(bytes.size(), 16u);
    // The header takes 10 bytes and the event id 4, so the voice is at index 14. It must be read
    // back as a signed byte, or -1 would return as 255.
    EXPECT_EQ(bytes[14], 0xFF);
    EXPECT_EQ(bytes[15], 0xFF);
    // Save writes a bare record without a file header, so reading starts at BeginRecord with no
    // ReadHeader.
    CDizReadStream in(out);
    TDizRecord record;
    ASSERT_TRUE(in.BeginRecord(record));
    CRestChunk loaded(7);
    loaded.Load(in);
    EXPECT_FALSE(in.IsDamaged());
    EXPECT_EQ(loaded.GetVoice(), -1);
    EXPECT_EQ(loaded.GetPermanentVoice(), -1);
}

TEST(CDurationChunkTest, ParametersOutsideTheTableReadZeroAndSetNothing) {
    CRestChunk rest(1, 4, 0);
    // 12 is past the last code, so the quarter stays. The later write to parameter 9 is dropped in
    // the same way and reads as 0, not 5.
    rest.SetParam(CDurationChunk::kParamCode, 12);
    EXPECT_EQ(rest.GetDurationCode(), 4);
    rest.SetParam(CDurationChunk::kParamCode, 6);
    rest.SetParam(CDurationChunk::kParamFermataTempo, 80);
    rest.SetParam(9, 5);
    EXPECT_EQ(rest.GetParam(CDurationChunk::kParamCode), 6);
    EXPECT_EQ(rest.GetParam(CDurationChunk::kParamFermataTempo), 80);
    EXPECT_EQ(rest.GetParam(9), 0);
    EXPECT_EQ(rest.GetParam(-1), 0);
}

// Chords tied in a chain move together; a damaged file can tie them in a circle, which must still end.
TEST(CDurationChunkTest, UndoableSettersClampMaskAndRefuseAsTheirFieldsRequire) {
    test::TScoreUndoFixture f;
    COperationRecorder& recorder = f.Recorder();
    CMeasure& measure = *f.part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    auto* event = dynamic_cast<CVerticalEventChunk*>(measure.FindFirstChunkOfKind(kVerticalEventKind));
    ASSERT_NE(event, nullptr);
    CDurationChunk& rest = *event->GetVoiceChunk(0);
    auto* later = new CVerticalEventChunk(f.document.Next());
    later->SetPosition(0x7000);
    later->AttachToMeasure(measure);
    auto* laterRest = new CRestChunk(f.document.Next(), CDurationChunk::kQuarter, 0);
    ASSERT_TRUE(laterRest->SetVerticalEvent(later));
    // The times are worked out before the baseline is taken, so a later difference comes from the
    // dots and not from the event just added.
    measure.RecalcEventTimes(false);
    const std::int32_t laterTime = later->GetTime();

    // The dots are an edit of their own; every other setter runs in the caller's transaction.
    EXPECT_TRUE(rest.SetDotsWithUndo(&recorder, 9, false));
    EXPECT_EQ(rest.GetDots(), 6);
    EXPECT_EQ(f.History().GetListNameIds(COperationHistory::kCommandUndo).front(), kUndoChangeDots);
    EXPECT_GT(later->GetTime(), laterTime) << "the dots lengthened the event before";
    // A single undo has to bring back both the dots and the time of the later event.
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(rest.GetDots(), 0);
    EXPECT_EQ(later->GetTime(), laterTime);

    // A change to the same count adds no step.
    EXPECT_TRUE(rest.SetDotsWithUndo(&recorder, -2, true));
    EXPECT_EQ(f.History().GetUndoCount(), 0);
    // The result is held until End has run, so a refused change closes its transaction as well.
    const auto edit = [&recorder](const auto& change) {
        recorder.Begin(44164);
        const bool done = change();
        recorder.End();
        return done;
    };
    for (int code : {0, 10}) {
        EXPECT_FALSE(edit([&] { return rest.SetDurationCodeWithUndo(&recorder, code); }));
        EXPECT_NE(rest.GetDurationCode(), code);
    }
    EXPECT_TRUE(edit([&] { return rest.SetFermataWithUndo(&recorder, 0x1FF); }));
    EXPECT_EQ(rest.GetFermata(), -1) << "the low 8 bits, signed";
    // Just the low 8 bits are kept, so 0x305 becomes 5.
    EXPECT_TRUE(edit([&] { return rest.SetParam1WithUndo(&recorder, 0x305); }));
    EXPECT_EQ(rest.GetOrderKey(), 5);
    // A voice is set first so that the first clear has something to remove. The second also
    // returns true, since having nothing to clear is no failure, but it adds no step.
    ASSERT_TRUE(edit([&] { return rest.SetPermanentVoiceWithUndo(&recorder, 0); }));
    const int steps = f.History().GetUndoCount();
    EXPECT_TRUE(edit([&] { return rest.ClearPermanentVoiceWithUndo(&recorder); }));
    EXPECT_EQ(rest.GetPermanentVoice(), -1);
    EXPECT_TRUE(edit([&] { return rest.ClearPermanentVoiceWithUndo(&recorder); }));
    EXPECT_EQ(f.History().GetUndoCount(), steps + 1) << "nothing to clear, nothing recorded";

    // Into the first free slot of another event, and refused by a full one.
    EXPECT_TRUE(edit([&] { return rest.ChangeVerticalEventWithUndo(&recorder, *later); }));
    // Slot 0 of the later event is held by its own rest, so the moved one lands in slot 1. The
    // loop then fills the remaining slots.
    EXPECT_EQ(later->GetVoiceChunk(1), &rest);
    for (int slot = 2; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        ASSERT_TRUE(edit([&] {
            return later->InsertDurationChunkWithUndo(&recorder, kRestKind, slot, CDurationChunk::kQuarter) != nullptr;
        }));
    }
    CDurationChunk* other = event->GetVoiceChunk(1);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(edit([&] { return other->ChangeVerticalEventWithUndo(&recorder, *later); }));
    // A refused move must leave the chunk on the event it came from.
    EXPECT_EQ(other->GetVerticalEvent(), event);
}

TEST(CDurationChunkTest, AVoiceChangeMovesTheWholeTieChainOnce) {
    auto part = test::MakeGridPart(1, 1);
    // The counter is taken by reference, so the ids used here are also counted in the part.
    std::int32_t& ids = *part->GetIdCounter();
    CMeasure* measure = part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    std::vector<CTestChord*> chords;
    for (int i = 0; i < 3; ++i) {
        auto* event = new CVerticalEventChunk(static_cast<TObjectId>(++ids));
        event->SetPosition(1000 * (i + 1));
        event->AttachToMeasure(*measure);
        // The rest is attached before the chord and so gets slot 0, leaving slot 1 to the chord.
        // The exchange checked at the end depends on this order.
        auto* rest = new CRestChunk(static_cast<TObjectId>(++ids), 4, 0);
        ASSERT_TRUE(rest->SetVerticalEvent(event));
        auto* chord = new CTestChord(static_cast<TObjectId>(++ids), 4);
        ASSERT_TRUE(chord->SetVerticalEvent(event));
        chords.push_back(chord);
    }
    // The links form a circle, 0 to 1 to 2 and back to 0, with (i + 2) % 3 giving the chord
    // before. A walk that waited for a missing link would never end.
    for (int i = 0; i < 3; ++i) {
        chords[static_cast<std::size_t>(i)]->m_tied[1] = chords[static_cast<std::size_t>((i + 1) % 3)];
        chords[static_cast<std::size_t>(i)]->m_tied[0] = chords[static_cast<std::size_t>((i + 2) % 3)];
    }
    // Voice 4 is past the last slot and is refused. The valid change starts from the middle chord,
    // so the others have to be reached through its ties.
    EXPECT_FALSE(chords[1]->ChangeVoice(4));
    ASSERT_TRUE(chords[1]->ChangeVoice(0));
    for (CTestChord* chord : chords) {
        EXPECT_EQ(chord->GetVoice(), 0);
        EXPECT_EQ(chord->GetPermanentVoice(), 0);
        EXPECT_EQ(chord->GetVerticalEvent()->GetVoiceChunk(0), chord);
        // The rest that held slot 0 took the chord's old slot.
        EXPECT_EQ(chord->GetVerticalEvent()->GetVoiceChunk(1)->GetKind(), MakeKind("rest"));
        EXPECT_EQ(chord->GetVerticalEvent()->GetVoiceChunk(1)->GetVoice(), 1);
    }
}

}  // namespace
}  // namespace corv
