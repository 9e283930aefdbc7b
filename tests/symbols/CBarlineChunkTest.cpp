/*
 * Checks how barlines are read from records, how their kind follows the ending data, how endings
 * are searched for across systems, and how jumps travel with a barline. Records are built field by
 * field at a chosen version or saved from a part, then read through CDizReadStream. Tests that
 * need neighbouring barlines take them from the systems of a grid part. Jumps are tied from their
 * own side through SetBarline, and the barline's list, merge, type flags and highlights are then
 * checked against them.
 */
#include "symbols/CBarlineChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CDizFixtureWriter.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CJumpChunk.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

using test::CheckScoreGrid;
using testing::IsEmpty;

TEST(CBarlineChunkTest, RepeatCountIsReadFromVersion518On) {
    for (const int version : {517, 518, 585}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter file(version);
        file.BeginRecord("brln", 9).BE(CBarlineChunk::kRightRepeat, 4).BE(3, 4).BE(0, 4).BE(1, 4).BE(1, 2).BE(12, 4);
        // The count byte exists from 518 on, and a 517 record gives 2 instead. A reader that
        // looked for it in a 517 file would take the 2 behind it, which equals the expected count,
        // so the fields after it are checked too: they would show the shift.
        file.BE(0x5, 4).BE(1, 1).BESince(518, 4, 1).BE(2, 1).BE(1, 1);
        const std::vector<std::uint8_t> bytes = file.EndRecord().Result();
        CDizReadStream in(bytes);
        in.ReadHeader();
        CBarlineChunk barline(9);
        ASSERT_NO_FATAL_FAILURE(test::ExpectNextRecordReadWhole(in, barline));
        EXPECT_EQ(barline.GetRepeatCount(), version >= 518 ? 4 : 2);
        EXPECT_EQ(barline.GetBarlineKind(), CBarlineChunk::kRightRepeat);
        EXPECT_EQ(barline.GetEndingNumbers(), 5u);
        EXPECT_TRUE(barline.IsEndingEnd());
        EXPECT_EQ(barline.GetPageLayout(), CBarlineChunk::kLayoutKeepTogether);
        EXPECT_TRUE(barline.IsHidden());
        EXPECT_NE(test::ExpectStableRoundTrip<CBarlineChunk>(bytes, 9), nullptr);
    }
}

// Numbers without an end make the barline plain, numbers with an end make it a right repeat, and
// an end without numbers makes it final. The two left repeats keep their kind in that last case,
// and with no ending data at all the kind stays as it was.
TEST(CBarlineChunkTest, KindFollowsTheEndingData) {
    const struct {
        std::int32_t kind;
        std::uint32_t numbers;
        bool end;
        std::int32_t expected;
    } cases[] = {
        {CBarlineChunk::kDouble, 1, false, CBarlineChunk::kPlain},
        {CBarlineChunk::kDouble, 1, true, CBarlineChunk::kRightRepeat},
        {CBarlineChunk::kPlain, 0, true, CBarlineChunk::kFinal},
        {CBarlineChunk::kDouble, 0, true, CBarlineChunk::kFinal},
        {CBarlineChunk::kLeftRepeat, 0, true, CBarlineChunk::kLeftRepeat},
        {CBarlineChunk::kLeftRepeatAfterFinal, 0, true, CBarlineChunk::kLeftRepeatAfterFinal},
        {CBarlineChunk::kDouble, 0, false, CBarlineChunk::kDouble},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << ' ' << c.numbers << ' ' << c.end);
        CBarlineChunk barline(1);
        barline.SetParam(0, c.kind);
        barline.SetEndingNumbers(c.numbers);
        barline.SetEndingEnd(c.end);
        // The kind is worked out here from the numbers and the end flag, so both have to be set
        // before this call.
        barline.AdjustKindToEnding();
        EXPECT_EQ(barline.GetBarlineKind(), c.expected);
    }
}

TEST(CBarlineChunkTest, EndingsAreFoundAcrossSystems) {
    auto part = test::MakeGridPart(1, 4);
    CSystemManager& manager = *part->GetSystemManager();
    CBarlineChunk* opening = manager.GetSystem(1)->GetStartBarline();
    CBarlineChunk* closing = manager.GetSystem(2)->GetEndBarline();
    opening->SetEndingNumbers(3);
    closing->SetEndingEnd(true);
    CBarlineChunk* start = nullptr;
    // The search runs back from system 2 to the start of system 1. The result is the numbers found
    // there, 3, and the barline itself comes back through the pointer.
    EXPECT_EQ(closing->FindEndingStart(&start), 3u);
    EXPECT_EQ(start, opening);
    EXPECT_EQ(opening->FindEndingEnd(), closing);
    // This barline opens no ending, so it gets no end although a closing barline follows two
    // systems later.
    EXPECT_EQ(manager.GetSystem(0)->GetStartBarline()->FindEndingEnd(), nullptr);
    // An ending that opens again before the closing barline ends the search.
    manager.GetSystem(2)->GetStartBarline()->SetEndingNumbers(4);
    EXPECT_EQ(opening->FindEndingEnd(), nullptr);
}

TEST(CBarlineChunkTest, JumpsMoveWithMergeAndAMissingJumpRecordIsDamage) {
    auto part = test::MakeGridPart(1, 3);
    CSystemManager& manager = *part->GetSystemManager();
    CBarlineChunk* first = manager.GetSystem(0)->GetEndBarline();
    CBarlineChunk* second = manager.GetSystem(1)->GetEndBarline();
    for (const std::int32_t type : {CJumpChunk::kSegno, CJumpChunk::kFine}) {
        auto* jump = new CJumpChunk(70 + type);
        jump->SetJumpType(type);
        jump->SetBarline(second);
    }
    // Parameter 3 is read back through GetRepeatCount, and counts of 3 and 5 give 5 after the
    // merge.
    first->SetParam(3, 3);
    second->SetParam(3, 5);
    first->MergeFrom(*second);
    EXPECT_EQ(first->GetJumps().size(), 2u);
    EXPECT_TRUE(second->GetJumps().empty());
    EXPECT_EQ(first->GetRepeatCount(), 5);
    // The link back from the jump has to move as well as the list entry, or the jump would still
    // name the barline it left.
    EXPECT_EQ(first->FindJumpByType(CJumpChunk::kFine)->GetBarline(), first);
    EXPECT_EQ(first->GetJump(2), nullptr);
    EXPECT_EQ(first->GetToolCommand(), 16456);
    EXPECT_EQ(first->GetJump(0)->GetToolCommand(), 16467);
    EXPECT_THAT(CheckScoreGrid(*part), IsEmpty());

    // The segno's record renamed to a kind the loader skips: the barline names a jump the file lacks, and the
    // records are refused as damaged, as a measure naming a chunk the file lacks is; loading them would drop the
    // segno without a word.
    std::vector<std::uint8_t> bytes = test::SavePartRecords(*part);
    CDizReadStream in(bytes);
    in.ReadHeader();
    TDizRecord record;
    while (in.BeginRecord(record)) {
        if (record.kind == MakeKind("repe"))
            break;
        in.EndRecord(record);
    }
    // The loop also ends when the records run out, so the kind is checked again before a byte is
    // changed.
    ASSERT_EQ(record.kind, MakeKind("repe"));
    // Overwriting one letter of the kind keeps all lengths as they were, so the records after it
    // are still found and only the jump goes missing.
    bytes[static_cast<std::size_t>(record.start)] = 'x';
    CScore holder;
    EXPECT_FALSE(test::LoadPartRecords(holder, bytes));
}

// The jump-type flags of a barline: set for each jump it holds, flags set before stay, and a type no flag stands
// for (a damaged file) is passed over. Unhighlighting the barline clears its jumps too.
TEST(CBarlineChunkTest, JumpTypesAreMarkedAndHighlightsClearedWithTheJumps) {
    auto part = test::MakeGridPart(1, 2);
    CBarlineChunk* barline = part->GetSystemManager()->GetSystem(0)->GetEndBarline();
    const std::int32_t types[] = {CJumpChunk::kSegno, CJumpChunk::kFine, 40, -1};
    for (const std::int32_t type : types) {
        // The id comes from the size of the list, so each jump has to be attached before the next
        // one is made.
        auto* jump = new CJumpChunk(80 + static_cast<TObjectId>(barline->GetJumps().size()));
        jump->SetJumpType(type);
        jump->SetBarline(barline);
    }
    CBarlineChunk::TJumpTypeFlags flags{};
    flags[CJumpChunk::kCoda] = true;
    barline->MarkJumpTypes(flags);
    CBarlineChunk::TJumpTypeFlags expected{};
    for (const CJumpChunk::Type type : {CJumpChunk::kCoda, CJumpChunk::kSegno, CJumpChunk::kFine})
        expected[static_cast<std::size_t>(type)] = true;
    EXPECT_EQ(flags, expected);

    // Barline and jumps are highlighted separately, so the jumps start out highlighted whatever
    // Highlight does for the barline alone.
    barline->Highlight();
    for (CJumpChunk* jump : barline->GetJumps())
        jump->Highlight();
    barline->UnhighlightAll();
    EXPECT_FALSE(barline->IsHighlighted());
    for (const CJumpChunk* jump : barline->GetJumps())
        EXPECT_FALSE(jump->IsHighlighted());
}

}  // namespace
}  // namespace corv
