/*
 * Checks ties between two notes: the links kept on both notes, the bend chosen from the length,
 * the arcs drawn across a line break, the walk along a chain, the record, and the loss of a note.
 * The fixture puts chords on a grid and joins two of their notes, rebuilding the pieces once both
 * are in. Drawing is checked through a recording device, whose lines show what each piece painted.
 */
#include "spans/CTieChunkData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ChordGridFixture.h"
#include "SpanRecordFixtures.h"
#include "layout/PainterSheets.h"

namespace corv {
namespace {

using test::OwnStep;

// Searching backwards from position 0 can match only at the very start of the line, so this is a
// plain prefix test.
std::vector<std::string> Starting(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

class CTieChunkDataTest : public test::CChordGridTest {
protected:
    // The pieces are rebuilt last because a tie that lacks a note gets none.
    CTieChunkData* Tie(CNoteChunk& start, CNoteChunk& end) {
        auto* tie = new CTieChunkData(NextId());
        tie->SetStaff(&Staff());
        tie->AddNote(start);
        tie->AddNote(end);
        tie->RebuildPieces();
        return tie;
    }
    // Each note uses the same step, so tied notes stand at one height.
    CNoteChunk& NoteAt(int bar, std::int32_t position) { return *Chord(bar, position, OwnStep(4))->GetLowestNote(); }
};

TEST(CTieChunkDataCurveTest, CurvatureFollowsTheLengthInStaffSpaces) {
    // The bands change at 1, 4, 8 and 16 spaces of 609. Exactly 1 and 4 spaces (609 and 2436) fall
    // in the larger band, but exactly 8 and 16 (4872 and 9744) still fall in the smaller one.
    // Passing true turns the bend downwards.
    const struct {
        std::int64_t length;
        std::int32_t bend;
    } cases[] = {{300, 48},   {608, 48},   {609, 128},  {2435, 128}, {2436, 256},
                 {4872, 256}, {4873, 512}, {9744, 512}, {9745, 768}};
    for (const auto& c : cases) {
        EXPECT_EQ(CTieChunkData::Curvature(c.length, 609, false), c.bend) << c.length;
        EXPECT_EQ(CTieChunkData::Curvature(c.length, 609, true), -c.bend) << c.length;
    }
}

TEST_F(CTieChunkDataTest, NotesLinkBothWaysAndTheShapeFollowsTheLayout) {
    CNoteChunk& start = NoteAt(0, 0x1000);
    // Positions count in 0x8000ths of a bar, so a distance of 300 is scaled by the bar's width.
    // The division drops a fraction, hence the tolerance of 2 below.
    CNoteChunk& end = NoteAt(0, 0x1000 + 0x8000 * 300 / Bar(0).GetSystemWidth());
    CTieChunkData* tie = Tie(start, end);
    // On a note, slot 1 holds the tie that leaves it and slot 0 the tie that arrives.
    EXPECT_EQ(start.GetTie(1), tie);
    EXPECT_EQ(end.GetTie(0), tie);
    EXPECT_EQ(start.GetNextTiedNote(), &end);
    ASSERT_EQ(tie->GetPieces().size(), 1u);
    const std::int32_t length = tie->GetTotalLength();
    ASSERT_NEAR(length, 300, 2);
    // Below by default: bent down by 48 under a space of 609, the controls a third of the length in.
    EXPECT_EQ(tie->GetPoints()[1].y, -48);
    EXPECT_EQ(tie->GetPoints()[1].x, length / 3);
    EXPECT_EQ(tie->GetPoints()[0].y, 0x8800400 - 288);
    tie->SetProperty(1, 0);
    // The points follow the changed side only after a new layout: the bend turns from -48 to 48
    // and the ends move from 288 under the note's height to 288 over it.
    tie->LayoutPieces();
    EXPECT_EQ(tie->GetPoints()[1].y, 48);
    EXPECT_EQ(tie->GetPoints()[3].y, 0x8800400 + 288);
    EXPECT_TRUE(tie->NotesAtSamePosition());
    // Hiding the chord of one note is enough to hide the tie.
    start.GetChord()->SetHidden(true);
    EXPECT_TRUE(tie->IsHidden());
}

TEST_F(CTieChunkDataTest, ATieAcrossALineBreakIsTwoArcs) {
    CTieChunkData* tie = Tie(NoteAt(0, 0x6000), NoteAt(2, 0x2000));
    ASSERT_EQ(tie->GetPieces().size(), 3u);
    // True marks a piece that opens a new line, so pieces 0 and 1 share a line and piece 2 stands
    // alone on the next, with nothing before or after it there.
    const bool newLine[] = {false, false, true};
    const std::vector<TTieLine> lines = tie->LinesOfPieces(newLine);
    EXPECT_FALSE(lines[0].continued);
    EXPECT_TRUE(lines[1].continues);
    EXPECT_TRUE(lines[2].continued);
    EXPECT_EQ(lines[2].before, 0);
    EXPECT_EQ(lines[2].after, 0);

    test::TSheet sheet{800, 400, 1};
    CRecordingDeviceContext device;
    sheet.painter.Begin(&device, false, false);
    sheet.UseStaff(0);
    // Each piece draws its share of the curve of its line, clipped to its box.
    std::set<std::array<ArcPoint, 4>, bool (*)(const std::array<ArcPoint, 4>&, const std::array<ArcPoint, 4>&)> arcs(
        [](const std::array<ArcPoint, 4>& a, const std::array<ArcPoint, 4>& b) {
            // Points are ordered by x and then y, so two curves become one entry only if all four
            // points agree.
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [](const ArcPoint& p, const ArcPoint& q) {
                                                    return std::pair{p.x, p.y} < std::pair{q.x, q.y};
                                                });
        });
    std::int32_t origin = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& piece = dynamic_cast<const CTieChunk&>(*tie->GetPieces()[i]);
        // The origin runs along the line piece by piece and returns to 0 where a new line opens.
        // Without that, the last piece would be placed as if the first line went on.
        if (newLine[i])
            origin = 0;
        const std::int32_t left = origin + piece.GetLeftX();
        const std::int32_t right = origin + piece.GetRightX();
        // Clearing first makes the recorded lines belong to this piece alone.
        device.Clear();
        piece.DrawOnLine(sheet.painter, left, right, 0, test::TSheet::kSpaceUnits, lines[i]);
        EXPECT_FALSE(Starting(device.Lines(), "line ").empty()) << i;
        arcs.insert(piece.CurveOnLine(left, right, test::TSheet::kSpaceUnits, lines[i]));
        origin += piece.GetRightX();
    }
    sheet.painter.End();
    // The two pieces of the first line draw one arc between them; the piece on the next line its own.
    EXPECT_EQ(arcs.size(), 2u);
}

TEST_F(CTieChunkDataTest, TheChainIsFollowedBothWaysAndACycleEnds) {
    CNoteChunk& a = NoteAt(0, 0x1000);
    CNoteChunk& b = NoteAt(0, 0x3000);
    CNoteChunk& c = NoteAt(0, 0x5000);
    CNoteChunk& d = NoteAt(1, 0x1000);
    CTieChunkData* first = Tie(a, b);
    Tie(b, c);
    CTieChunkData* last = Tie(c, d);
    // Direction -1 walks back, 1 walks forward and 0 walks both ways, so the first note is found
    // from the last tie only when going back.
    EXPECT_TRUE(last->IsInTieChain(a, -1));
    EXPECT_FALSE(last->IsInTieChain(a, 1));
    EXPECT_TRUE(first->IsInTieChain(d, 0));
    EXPECT_FALSE(first->IsInTieChain(d, -1));
    // A damaged file can close the chain into a ring; the walk still ends.
    CNoteChunk& e = NoteAt(1, 0x3000);
    auto* ring = new CTieChunkData(NextId());
    ring->SetStaff(&Staff());
    ring->SetNote(0, &d);
    ring->SetNote(1, &a);
    // The searched note lies outside the ring, so no match can stop the walk; it has to notice the
    // cycle itself.
    EXPECT_FALSE(first->IsInTieChain(e, 0));
}

TEST_F(CTieChunkDataTest, RecordsThePointsTheNoteIdsAndTheBelowFlag) {
    CNoteChunk& start = NoteAt(0, 0x1000);
    CNoteChunk& end = NoteAt(0, 0x5000);
    CTieChunkData* tie = Tie(start, end);
    const std::vector<std::uint8_t> body = test::WrittenBody(*tie);
    // After the 13 base bytes come four points of two 4-byte coordinates, two 4-byte note ids and
    // one byte for the below flag.
    ASSERT_EQ(body.size(), 13u + 32 + 8 + 1);
    EXPECT_EQ(body.back(), 1);
    CDizReadStream in(body);
    in.SetVersion(kDizVersion);
    CTieChunkData loaded(1);
    loaded.Load(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(loaded.GetPoints(), tie->GetPoints());
    EXPECT_EQ(loaded.GetMemberReferenceCount(), 2);
    EXPECT_TRUE(loaded.GetBelow());
}

TEST_F(CTieChunkDataTest, ANoteThatGoesAwayLeavesTheTieIncomplete) {
    CStemChunk* chord = Chord(0, 0x1000, OwnStep(4));
    CNoteChunk& end = NoteAt(0, 0x5000);
    CTieChunkData* tie = Tie(*chord->GetLowestNote(), end);
    chord->RemoveFromVerticalEvent(true);
    EXPECT_EQ(tie->GetStartNote(), nullptr);
    EXPECT_FALSE(tie->IsComplete());
    EXPECT_TRUE(tie->IsHidden());
    // A tie with one note left is hidden and rebuilds to no pieces, yet the other note stays
    // linked until it is removed as well.
    tie->RebuildPieces();
    EXPECT_TRUE(tie->GetPieces().empty());
    tie->RemoveNote(end);
    EXPECT_EQ(end.GetTie(0), nullptr);
}

}  // namespace
}  // namespace corv
