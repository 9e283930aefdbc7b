/*
 * Tests markings that stretch over bars of one staff. A data object is tied to a start and an end
 * anchor placed in measures, and a rebuild derives from them one piece for each covered bar. The
 * tests move anchors or widen a system and then rebuild explicitly, since the pieces do not follow
 * such changes by themselves. The other tests cover deletion, pasting with an offset onto a staff,
 * and a rebuild of the whole staff. Objects made by hand and pasted copies draw their ids from the
 * same counter in the part.
 */
#include "spans/CAnchoredSpanData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"

namespace corv {
namespace {

// A part of two staves by six bars; markings go on the first staff.
class CAnchoredSpanDataTest : public testing::Test {
protected:
    // The last test also calls this between its cases. Replacing the part destroys the old one, so
    // pointers into the earlier grid must not be used afterwards.
    void SetUp() override { m_part = test::MakeGridPart(2, 6); }

    // The counter is raised before use, so it holds the last id given out.
    TObjectId NextId() { return static_cast<TObjectId>(++*m_part->GetIdCounter()); }
    CStaff& Staff(int index) { return *m_part->GetSystemManager()->GetStaff(index); }
    // Bars are numbered from 1 as in a score, while GetMeasure counts from 0: Bar(3) is measure
    // index 2.
    CMeasure& Bar(int bar, int staff = 0) { return *Staff(staff).GetMeasure(bar - 1); }

    template <typename T>
    T* Add(int startBar, std::int32_t startPosition, int endBar, std::int32_t endPosition) {
        // The data names the kinds of its own anchors, which lets one template build every family.
        // Callers run the rebuild themselves.
        auto* data = new T(NextId());
        data->SetStaff(&Staff(0));
        Anchor(*data, data->GetStartKind(), Bar(startBar), startPosition);
        Anchor(*data, data->GetEndKind(), Bar(endBar), endPosition);
        return data;
    }

    void Anchor(CAnchoredSpanData& data, TKindCode kind, CMeasure& measure, std::int32_t position) {
        auto* anchor = new CLongChunkEnd(kind, NextId());
        // The position is set before attaching, so the anchor enters the measure at its final
        // place.
        anchor->SetPosition(position);
        anchor->AttachToMeasure(measure);
        data.AttachAnchor(*anchor);
    }

    static void MoveAnchor(CLongChunkEnd& anchor, CMeasure& measure, std::int32_t position) {
        // Passing false keeps the anchor alive for attaching again; true, as used further down,
        // deletes it. The marking keeps its link to the anchor, but its pieces are out of date
        // until the next rebuild.
        anchor.DetachFromMeasure(*anchor.GetMeasure(), false, nullptr);
        anchor.SetPosition(position);
        anchor.AttachToMeasure(measure);
    }

    std::unique_ptr<CPart> m_part;
};

TEST_F(CAnchoredSpanDataTest, OnePiecePerBarWithContinuousLengths) {
    auto* slur = Add<CSlurChunkData>(3, 0x6000, 5, 0x2000);
    slur->RebuildPieces();
    const auto& pieces = slur->GetPieces();
    ASSERT_EQ(pieces.size(), 3u);
    const std::int32_t start = slur->GetStartAnchor()->GetX();
    const std::int32_t end = slur->GetEndAnchor()->GetX();
    ASSERT_GT(Bar(4).GetSystemWidth(), 0);
    // The first bar counts from the anchor to its right edge, the middle bar in full, and the last
    // bar from its left edge to the end anchor.
    const std::int32_t l3 = Bar(3).GetSystemWidth() - start;
    const std::int32_t l4 = Bar(4).GetSystemWidth();
    const std::int32_t l5 = end;
    // For each row, the length before, the piece's own width and the length after add up to the
    // same total, l3 + l4 + l5. This lets a piece know its place in the whole marking.
    const struct {
        int bar;
        std::int32_t left, right, before, after;
    } expected[] = {
        {3, start, Bar(3).GetSystemWidth(), 0, l4 + l5},
        {4, 0, l4, l3, l5},
        {5, 0, end, l3 + l4, 0},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].bar);
        EXPECT_EQ(MeasureOfChunk(pieces[i]), &Bar(expected[i].bar));
        EXPECT_EQ(pieces[i]->GetKind(), MakeKind("slu~"));
        // A bar spans 0x8000 position units, so each piece sits at the last position of its bar,
        // whatever the anchors' positions are.
        EXPECT_EQ(pieces[i]->GetPosition(), 0x7FFF);
        EXPECT_EQ(pieces[i]->GetLeftX(), expected[i].left);
        EXPECT_EQ(pieces[i]->GetRightX(), expected[i].right);
        EXPECT_EQ(pieces[i]->GetRawLengthBefore(), expected[i].before);
        EXPECT_EQ(pieces[i]->GetRawLengthAfter(), expected[i].after);
        // GetId on a piece gives the id of the marking it belongs to; the piece's own id comes
        // from GetPieceId.
        EXPECT_EQ(pieces[i]->GetId(), slur->GetId());
    }
    EXPECT_TRUE(pieces[0]->StartsHere());
    EXPECT_FALSE(pieces[1]->StartsHere() || pieces[1]->EndsHere());
    EXPECT_TRUE(pieces[2]->EndsHere());
    EXPECT_EQ(slur->GetTotalLength(), l3 + l4 + l5);
    // The slur's points run along the whole marking and not per bar, so the last point lies at the
    // total length.
    EXPECT_EQ(slur->GetPoints()[3].x, l3 + l4 + l5);
}

TEST_F(CAnchoredSpanDataTest, ARebuildKeepsThePiecesOfBarsStillCovered) {
    auto* hairpin = Add<CHairpinChunkData>(3, 0x6000, 5, 0x2000);
    hairpin->RebuildPieces();
    // This is a copy, because the rebuilds below change the list that GetPieces refers to.
    const std::vector<CAnchoredSpanPiece*> first = hairpin->GetPieces();
    std::vector<TObjectId> ids;
    for (const CAnchoredSpanPiece* piece : first)
        ids.push_back(piece->GetPieceId());

    hairpin->RebuildPieces();
    // Comparing pointers shows that the same objects are reused and not replaced by equal ones.
    ASSERT_EQ(hairpin->GetPieces(), first);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(hairpin->GetPieces()[i]->GetPieceId(), ids[i]);

    // One bar further: the three pieces stay and one is added; back again: the extra one goes.
    MoveAnchor(*hairpin->GetEndAnchor(), Bar(6), 0x2000);
    hairpin->RebuildPieces();
    ASSERT_EQ(hairpin->GetPieces().size(), 4u);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(hairpin->GetPieces()[i], first[i]);
    // The added piece takes a new id from the rising counter, so it is larger than those of the
    // earlier pieces.
    EXPECT_GT(hairpin->GetPieces()[3]->GetPieceId(), ids.back());
    MoveAnchor(*hairpin->GetEndAnchor(), Bar(5), 0x2000);
    hairpin->RebuildPieces();
    EXPECT_EQ(hairpin->GetPieces(), first);
    // Neither the moved anchor nor the surplus piece may stay behind in the bar that is no longer
    // covered.
    EXPECT_EQ(Bar(6).GetChunks().size(), 0u);
}

TEST_F(CAnchoredSpanDataTest, MarkingsThatCoverNoBarHaveNoPieces) {
    auto* single = Add<CCrescendoChunkData>(2, 0x1000, 2, 0x5000);
    single->RebuildPieces();
    // With both anchors in one bar there is a single piece, bounded by the anchors and not by the
    // bar's edges.
    ASSERT_EQ(single->GetPieces().size(), 1u);
    EXPECT_EQ(single->GetPieces()[0]->GetLeftX(), single->GetStartAnchor()->GetX());
    EXPECT_EQ(single->GetPieces()[0]->GetRightX(), single->GetEndAnchor()->GetX());

    // An end before the start, an end on another staff, a lost anchor: no pieces, and what was there goes.
    auto* crossed = Add<CSlurChunkData>(4, 0x1000, 2, 0x1000);
    crossed->RebuildPieces();
    EXPECT_TRUE(crossed->GetPieces().empty());
    // The second argument of Bar selects the other staff, so the marking's two ends now lie on
    // different staves.
    MoveAnchor(*single->GetEndAnchor(), Bar(3, 1), 0x1000);
    single->RebuildPieces();
    EXPECT_TRUE(single->GetPieces().empty());
    // The two are the start anchor of the first marking and the end anchor of the crossed slur.
    EXPECT_EQ(Bar(2).GetChunks().size(), 2u);  // the anchors, no piece
    // Both anchors on a staff that is not the marking's, as a damaged file can link them: nothing is drawn there.
    MoveAnchor(*single->GetStartAnchor(), Bar(2, 1), 0x1000);
    single->RebuildPieces();
    EXPECT_TRUE(single->GetPieces().empty());
    // Only the moved start anchor is there; the end anchor is in bar 3 of that staff.
    EXPECT_EQ(Bar(2, 1).GetChunks().size(), 1u);
    auto* slur = Add<CSlurChunkData>(1, 0x1000, 2, 0x1000);
    slur->RebuildPieces();
    EXPECT_TRUE(slur->IsComplete());
    // True deletes the anchor, after which the marking counts as incomplete. The rebuild must cope
    // with the lost end and clear the piece drawn before.
    slur->GetEndAnchor()->DetachFromMeasure(*slur->GetEndAnchor()->GetMeasure(), true, nullptr);
    EXPECT_FALSE(slur->IsComplete());
    slur->RebuildPieces();
    EXPECT_TRUE(slur->GetPieces().empty());
}

TEST_F(CAnchoredSpanDataTest, DeletingTheDataTakesItsPiecesAlong) {
    auto* slur = Add<CSlurChunkData>(1, 0x1000, 3, 0x1000);
    slur->RebuildPieces();
    // The anchors are in bars 1 and 3, so the only chunk in bar 2 is the middle piece.
    ASSERT_EQ(Bar(2).GetChunks().size(), 1u);
    // A piece deleted with its measure's chunks leaves the list without a dangling entry.
    CAnchoredSpanPiece* middle = slur->GetPieces()[1];
    middle->DetachFromMeasure(*middle->GetMeasure(), true, nullptr);
    EXPECT_EQ(slur->GetPieces().size(), 2u);
    // This removes the anchors, the remaining pieces and the staff's entry, so the slur pointer
    // must not be used after it.
    slur->DeleteMarking();
    for (int bar = 1; bar <= 3; ++bar)
        EXPECT_TRUE(Bar(bar).GetChunks().empty()) << bar;
    EXPECT_TRUE(Staff(0).GetSpanningData().empty());
}

TEST_F(CAnchoredSpanDataTest, PasteStepsAcrossBarsAndStopsAtTheStaffEnd) {
    auto* hairpin = Add<CHairpinChunkData>(2, 0x2000, 3, 0x6000);
    hairpin->SetSubtype(CDynamicsChunkData::kDiminuendo);
    hairpin->SetProperty0(700);
    hairpin->SetVoice(1);
    std::int32_t& counter = *m_part->GetIdCounter();
    const struct {
        const char* name;
        std::int32_t offset;
        int startBar;
        std::int32_t startPosition;
        int endBar;
        std::int32_t endPosition;
    } cases[] = {
        {"no offset", 0, 2, 0x2000, 3, 0x6000},
        {"the end crosses into bar 4", 0x3000, 2, 0x5000, 4, 0x1000},
        {"both cross", 0x7000, 3, 0x1000, 4, 0x5000},
        {"two whole bars", 0x10000, 4, 0x2000, 5, 0x6000},
    };
    // A bar is 0x8000 units long. With an offset of 0x3000 the end goes from 0x6000 to 0x9000,
    // which is 0x1000 in the next bar, while the start moves to 0x5000 and stays in bar 2. 0x10000
    // is exactly two bars and leaves the positions unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pasted = dynamic_cast<CHairpinChunkData*>(hairpin->PasteTo(Staff(1), c.offset, counter));
        ASSERT_NE(pasted, nullptr);
        // The copy belongs to the staff it is pasted onto, and its anchors sit in that staff's
        // measures.
        EXPECT_EQ(pasted->GetStaff(), &Staff(1));
        EXPECT_EQ(MeasureOfChunk(pasted->GetStartAnchor()), &Bar(c.startBar, 1));
        EXPECT_EQ(pasted->GetStartAnchor()->GetPosition(), c.startPosition);
        EXPECT_EQ(MeasureOfChunk(pasted->GetEndAnchor()), &Bar(c.endBar, 1));
        EXPECT_EQ(pasted->GetEndAnchor()->GetPosition(), c.endPosition);
        EXPECT_EQ(pasted->GetEndAnchor()->GetKind(), MakeKind("dyn]"));
        EXPECT_EQ(pasted->GetSubtype(), CDynamicsChunkData::kDiminuendo);
        EXPECT_EQ(pasted->GetBeginVelocity(), 105);
        EXPECT_EQ(pasted->GetProperty0(), 700);
        EXPECT_EQ(pasted->GetVoice(), 1);
        // Each copy is removed so that the next case begins with an empty target staff.
        pasted->DeleteMarking();
    }
    // An end pushed past the sixth bar: nothing is created.
    const std::size_t before = Staff(1).GetSpanningData().size();
    // 0x1B000 is three bars plus 0x3000. The start would still fit, in bar 5 at 0x5000, but the
    // end would reach bar 7. Both ends must fit before anything is added to the staff.
    EXPECT_EQ(hairpin->PasteTo(Staff(1), 0x1B000, counter), nullptr);
    EXPECT_EQ(Staff(1).GetSpanningData().size(), before);
}

TEST_F(CAnchoredSpanDataTest, PastedLinesTakeTheirVoiceAndCountsButNotTheirHeights) {
    std::int32_t& counter = *m_part->GetIdCounter();
    auto* bassa = Add<CAll8ChunkData>(2, 0x1000, 2, 0x6000);
    bassa->SetSubtype(CAll8ChunkData::kOttavaBassa);
    // The height is set after the kind because SetSubtype brings the kind's own height with it.
    bassa->SetBasePitch(0x87FF000);
    bassa->SetVoice(2);
    auto* line = dynamic_cast<CAll8ChunkData*>(bassa->PasteTo(Staff(1), 0, counter));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetSubtype(), CAll8ChunkData::kOttavaBassa);
    EXPECT_EQ(line->GetVoice(), 2);
    // The copy has the default height of its kind, not the 0x87FF000 set on the source.
    EXPECT_EQ(line->GetBasePitch(), CAll8ChunkData::kBassaBasePosition);

    auto* trill = Add<CTrillChunkData>(2, 0x1000, 2, 0x6000);
    // 64 + 9 is 73, one bit beyond the low six, so the copy is left with 73 - 64 = 9.
    trill->SetValue(64 + 9);
    trill->SetAccidental(0x80);
    trill->SetBasePitch(0x8802000);
    trill->SetVoice(1);
    auto* trillCopy = dynamic_cast<CTrillChunkData*>(trill->PasteTo(Staff(1), 0, counter));
    ASSERT_NE(trillCopy, nullptr);
    EXPECT_EQ(trillCopy->GetStoredValue(), 9) << "only the low six bits";
    EXPECT_EQ(trillCopy->GetVoice(), 1);
    // The accidental is not carried over, unlike the voice and the value.
    EXPECT_EQ(trillCopy->GetAccidental(), 0);
    EXPECT_EQ(trillCopy->GetBasePitch(), CTrillChunkData::kDefaultBasePosition);

    auto* tuplet = Add<CTupletChunkData>(2, 0x1000, 2, 0x6000);
    tuplet->SetData(5, 4, "5:4");
    tuplet->SetVoice(3);
    tuplet->SetPosition(0, 0x8803000);
    auto* tupletCopy = dynamic_cast<CTupletChunkData*>(tuplet->PasteTo(Staff(1), 0, counter));
    ASSERT_NE(tupletCopy, nullptr);
    EXPECT_EQ(tupletCopy->GetActualCount(), 5);
    EXPECT_EQ(tupletCopy->GetNormalCount(), 4);
    EXPECT_EQ(tupletCopy->GetLabel(), "5:4");
    EXPECT_EQ(tupletCopy->GetVoice(), 3);
    // A newly built tuplet supplies the expected height, so this check holds even if the default
    // changes.
    EXPECT_EQ(tupletCopy->GetPosition(0), CTupletChunkData(1).GetPosition(0));
}

TEST_F(CAnchoredSpanDataTest, SlursAreNotPastedOntoATablatureStaff) {
    auto* clef = new CClefChunk(NextId());
    clef->SetClefKind(CClefChunk::kTablature);
    // The clef in the first bar is what makes the second staff a tablature staff; the two ASSERTs
    // confirm that only the target is one.
    clef->AttachToMeasure(Bar(1, 1));
    ASSERT_TRUE(Staff(1).IsTablature());
    ASSERT_FALSE(Staff(0).IsTablature());
    std::int32_t& counter = *m_part->GetIdCounter();
    auto* slur = Add<CSlurChunkData>(2, 0x1000, 3, 0x2000);
    EXPECT_EQ(slur->PasteTo(Staff(1), 0, counter), nullptr);
    EXPECT_TRUE(Staff(1).GetSpanningData().empty());
    auto* hairpin = Add<CHairpinChunkData>(2, 0x1000, 3, 0x2000);
    EXPECT_NE(hairpin->PasteTo(Staff(1), 0, counter), nullptr) << "other markings are pasted there";
    // The same slur can be pasted onto its own ordinary staff, so the refusal depends on the
    // target and not on the slur.
    EXPECT_NE(slur->PasteTo(Staff(0), 0x1000, counter), nullptr);
}

// A staff's rebuild lays every marking out on the bars' present widths, and what a family does after its rebuild
// (taking the notes it covers again) leaves nothing for another layout to change.
TEST_F(CAnchoredSpanDataTest, AStaffsRebuildLeavesEveryFamilyLaidOutForTheBarsItCovers) {
    const struct {
        const char* name;
        // The marking is created through a function because it must be added to the part that
        // SetUp builds for its case.
        std::function<CAnchoredSpanData*()> add;
    } cases[] = {
        {"slur", [this] { return Add<CSlurChunkData>(2, 0x3000, 4, 0x5000); }},
        {"hairpin", [this] { return Add<CHairpinChunkData>(2, 0x3000, 4, 0x5000); }},
        {"tuplet", [this] { return Add<CTupletChunkData>(2, 0x3000, 4, 0x5000); }},
        {"trill", [this] { return Add<CTrillChunkData>(2, 0x3000, 4, 0x5000); }},
        {"octave line", [this] { return Add<CAll8ChunkData>(2, 0x3000, 4, 0x5000); }},
        {"accelerando", [this] { return Add<CAccelerandoChunkData>(2, 0x3000, 4, 0x5000); }},
    };
    using TLayout = std::vector<std::vector<std::int32_t>>;
    const auto layoutOf = [](const CAnchoredSpanData& data) {
        // Row 0 holds the total length, and each later row holds the edges and neighbouring
        // lengths of one piece, so two layouts can be compared as plain values.
        TLayout layout{{data.GetTotalLength()}};
        for (const CAnchoredSpanPiece* piece : data.GetPieces())
            layout.push_back(
                {piece->GetLeftX(), piece->GetRightX(), piece->GetRawLengthBefore(), piece->GetRawLengthAfter()});
        return layout;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new part for each case drops the previous marking and the widened system.
        SetUp();
        CAnchoredSpanData* data = c.add();
        Staff(0).RebuildSpanningMarkings();
        // The middle bar's system widens after the first layout.
        const std::int32_t wider = Bar(3).GetSystemWidth() + 2000;
        Bar(3).GetSystem()->SetWidth(wider);
        Staff(0).RebuildSpanningMarkings();
        const TLayout rebuilt = layoutOf(*data);
        // Bars 2 to 4 give three pieces, and the total length makes the fourth row.
        ASSERT_EQ(rebuilt.size(), 4u);
        // Row 2 is the piece in bar 3 and column 1 its right edge. A middle piece runs to the end
        // of its bar, so it must show the new width.
        EXPECT_EQ(rebuilt[2][1], Bar(3).GetSystemWidth());
        Staff(0).LayoutSpanningMarkings();
        // Another layout with unchanged widths must give the same numbers, or the rebuild would
        // have left the marking half updated.
        EXPECT_EQ(layoutOf(*data), rebuilt);
    }
}

}  // namespace
}  // namespace corv
