// Tuplets fitted to the beams of their notes: CTupletChunkData::FitToBeams and CoversOneBeam over real chords.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ChordGridFixture.h"
#include "model/CLongChunkEnd.h"
#include "spans/CBeamChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CRestChunk.h"

namespace corv {
namespace {

using test::OwnStep;

// Builds chords, beams and tuplets in bar 0 of the grid part. Ranges are half-open chord indices
// throughout, so 0 and 3 mean chords 0, 1 and 2.
class CTupletBeamFitTest : public test::CChordGridTest {
protected:
    // Eighths at 1/16, 3/16, ... of bar 0, or from `first` on, one eighth apart.
    std::vector<CStemChunk*> Eighths(int count, std::int32_t first = 0x800) {
        std::vector<CStemChunk*> chords;
        for (int i = 0; i < count; ++i)
            chords.push_back(Chord(0, first + 0x1000 * i, OwnStep(4)));
        return chords;
    }
    // The beam takes its stems as duration chunks, hence the copy into a vector of the base type.
    CBeamChunkData* BeamOver(const std::vector<CStemChunk*>& chords, std::size_t from, std::size_t to) {
        std::vector<CDurationChunk*> stems(chords.begin() + static_cast<std::ptrdiff_t>(from),
                                           chords.begin() + static_cast<std::ptrdiff_t>(to));
        return CBeamChunkData::Create(Staff(), stems);
    }
    // A tuplet from just before chord `from` to just after chord `to - 1`.
    CTupletChunkData* TupletOver(const std::vector<CStemChunk*>& chords, std::size_t from, std::size_t to) {
        auto* tuplet = new CTupletChunkData(NextId());
        tuplet->SetStaff(&Staff());
        // One unit outside the outer chords is enough to enclose them and still leave out the
        // neighbours, which stand 0x1000 away. For chords 0 to 2 from 0x800 the anchors stand at
        // 0x7FF and 0x1801.
        for (const auto& [kind, position] : {std::pair{tuplet->GetStartKind(), chords[from]->GetPosition() - 1},
                                             std::pair{tuplet->GetEndKind(), chords[to - 1]->GetPosition() + 1}}) {
            auto* anchor = new CLongChunkEnd(kind, NextId());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(Bar(0));
            tuplet->AttachAnchor(*anchor);
        }
        // Members are collected from what lies between the anchors, so both must be attached
        // before this call.
        tuplet->RebuildPieces();
        return tuplet;
    }
    static std::vector<CDurationChunk*> Expected(const std::vector<CStemChunk*>& chords, std::size_t from,
                                                 std::size_t to) {
        return {chords.begin() + static_cast<std::ptrdiff_t>(from), chords.begin() + static_cast<std::ptrdiff_t>(to)};
    }
};

// Giving up a foreign stem is not followed by widening: 2 to 5 becomes 3 to 5, although chord 5
// also belongs to the second beam.
TEST_F(CTupletBeamFitTest, FitToBeamsWidensToANearlyCoveredBeamAndGivesUpTheNextBeamsStart) {
    const struct {
        const char* name;
        std::size_t beamEnd;  // chords [0, beamEnd) and [beamEnd, 6) are two beams
        std::size_t from;
        std::size_t to;
        std::size_t fittedFrom;
        std::size_t fittedTo;
        std::int32_t first = 0x800;  // the first chord's position
    } cases[] = {
        {"the first two of three beamed eighths widen to the beam", 3, 0, 2, 0, 3},
        {"a last member that starts the next beam is given up", 3, 0, 4, 0, 3},
        {"a first member that ends the previous beam is given up", 3, 2, 5, 3, 5},
        {"a tuplet over one whole beam stays", 3, 0, 3, 0, 3},
        {"the last two of three beamed eighths widen to the beam", 3, 1, 3, 0, 3},
        // The start stands at 0 ahead of the bar's first chord.
        {"the last two of three beamed eighths from the bar's start widen to the beam", 3, 1, 3, 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs again for each case so that it gets a fresh part without the earlier beams and
        // tuplets. Assigning the new part destroys the old one, so no pointer from an earlier case
        // may be used after this.
        SetUp();
        const auto chords = Eighths(6, c.first);
        BeamOver(chords, 0, c.beamEnd);
        BeamOver(chords, c.beamEnd, 6);
        CTupletChunkData* tuplet = TupletOver(chords, c.from, c.to);
        // Confirms the starting members first; otherwise a wrong anchor position could pass for a
        // result of the fit.
        ASSERT_EQ(tuplet->GetMembers(), Expected(chords, c.from, c.to));
        tuplet->FitToBeams();
        EXPECT_EQ(tuplet->GetMembers(), Expected(chords, c.fittedFrom, c.fittedTo));
        // The chords stand in voice slot 0, and the tuplet reports that slot after the fit
        // although TupletOver sets no voice.
        EXPECT_EQ(tuplet->GetVoice(), 0);
    }
}

// Chords 0 to 2 are beamed and chord 3 is not. The failing ranges stop one stem short, run one
// chord past the beam, and hold only the unbeamed chord. The second argument may be omitted; when
// given, it receives the beam found.
TEST_F(CTupletBeamFitTest, CoversOneBeamOnlyFromItsFirstStemToItsLast) {
    const auto chords = Eighths(4);
    CBeamChunkData* beam = BeamOver(chords, 0, 3);
    CBeamChunkData* found = nullptr;
    EXPECT_TRUE(TupletOver(chords, 0, 3)->CoversOneBeam(false, &found));
    EXPECT_EQ(found, beam);
    EXPECT_FALSE(TupletOver(chords, 0, 2)->CoversOneBeam(false));
    EXPECT_FALSE(TupletOver(chords, 0, 4)->CoversOneBeam(false));
    EXPECT_FALSE(TupletOver(chords, 3, 4)->CoversOneBeam(false));
}

TEST_F(CTupletBeamFitTest, RestsAtTheEdgesArePassedOverOnlyWhenAsked) {
    const auto chords = Eighths(3);
    BeamOver(chords, 0, 3);
    auto* event = new CVerticalEventChunk(NextId());
    event->SetPosition(0x5000);
    // The chords stand at 0x800, 0x1800 and 0x2800, so this event at 0x5000 comes after the beam
    // and makes the rest the tuplet's last member.
    event->AttachToMeasure(Bar(0));
    auto* rest = new CRestChunk(NextId(), CDurationChunk::kEighth, 0);
    int slot = 0;
    ASSERT_TRUE(event->AddDurationChunk(*rest, slot));
    auto* tuplet = new CTupletChunkData(NextId());
    tuplet->SetStaff(&Staff());
    for (const auto& [kind, position] :
         {std::pair{tuplet->GetStartKind(), 0x700}, std::pair{tuplet->GetEndKind(), 0x5001}}) {
        auto* anchor = new CLongChunkEnd(kind, NextId());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(Bar(0));
        tuplet->AttachAnchor(*anchor);
    }
    tuplet->RebuildPieces();
    // Three chords and the rest: the rest is a member in both checks below, and only the flag
    // decides whether it spoils the match with the beam.
    ASSERT_EQ(tuplet->GetMembers().size(), 4u);
    EXPECT_TRUE(tuplet->CoversOneBeam(true));
    EXPECT_FALSE(tuplet->CoversOneBeam(false));
}

}  // namespace
}  // namespace corv
