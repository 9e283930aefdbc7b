// The hand-over of a stem: its duration kind, beam side, marks, notes in order with their rectangles joined to
// the stem, the stem's source rectangle from the outermost head's centre, and a builder that makes no stem event;
// a stem with marks handed to the score builder keeps them through saving and loading.

#include "recognition/localizers/StemHandOver.h"

#include "CRecordingHandOver.h"
#include "TestPages.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

// Keeps the hand-over as text lines in call order, so a test can compare the calls and their
// sequence in one go. The line list comes from the base recorder, whose own entries, such as stave
// and clef lines, therefore mix with these in true order.
class CStemRecorder : public test::CRecordingHandOver {
public:
    int AddStemEvent(int cursor, int x, int kind, int dots, bool up) override {
        lines.push_back("stem " + std::to_string(cursor) + " x" + std::to_string(x) + " kind" + std::to_string(kind) +
                        " dots" + std::to_string(dots) + (up ? " up" : " down"));
        // The 7 is an arbitrary event number: finding it again in the later calls proves that the
        // builder's answer is passed on. The -1 plays a builder that makes no event.
        return makeStems ? 7 : -1;
    }
    void SetStemBeamSide(int, int stem, int side) override {
        lines.push_back("beamside " + std::to_string(stem) + " " + std::to_string(side));
    }
    // Only the left and right columns of the rectangle are written, enough to see how the head
    // joins the stem; its rows go unrecorded.
    void AddNote(int, int stem, int position, int accidental, int side, const TRect32& r) override {
        lines.push_back("note " + std::to_string(stem) + " " + std::to_string(position) + " " +
                        std::to_string(accidental) + " " + std::to_string(side) + " " + std::to_string(r.left) + "," +
                        std::to_string(r.right));
    }
    void SetStemLength(int, int stem, bool up, const TRect32& r) override {
        lines.push_back("length " + std::to_string(stem) + (up ? " up " : " down ") + std::to_string(r.top) + "-" +
                        std::to_string(r.bottom));
    }
    // Marks are kept as values and leave no text line, so the exact line lists in the tests stay
    // free of them.
    void SetStemArticulations(int, int stem, const CStemArticulations& articulations, int fermata) override {
        marks.push_back({stem, articulations, fermata});
    }
    struct TMarks {
        int stem;
        CStemArticulations articulations;
        int fermata;
    };
    bool makeStems = true;
    std::vector<TMarks> marks;
};

// A stem from 100 to 200 at x 50 .. 53 with heads at the given positions right of it (a down stem).
CLocStem DownStem(std::vector<int> positions) {
    CLocStem stem;
    stem.StemRect = {50, 100, 53, 200};
    stem.Direction = 1;
    stem.HasFilledHead = 1;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        TStemNote& n = stem.GetNote(static_cast<int>(i));
        // Rows follow the index and not the position: head 0 takes rows 90 to 108 with its centre
        // at 99, head 1 rows 100 to 118 with its centre at 109. Give positions from high to low to
        // keep the picture consistent.
        n.Init(positions[i], {50, 90 + 10 * static_cast<int>(i), 74, 108 + 10 * static_cast<int>(i)});
        n.filled = 1;
    }
    stem.NoteCount = static_cast<int>(positions.size());
    stem.SortNoteHeads();
    return stem;
}

TEST(StemHandOverTest, DurationKindsFollowHeadsFlagsAndBeams) {
    // With a filled head on a stem, the kind is 4 plus the largest of flags, left beams and right
    // beams, held at 9. One flag with beams 2 and 1 gives 4 + 2 = 6, not a sum; six flags would
    // give 10 and stay at 9. An added head gives 2 whatever its flags and beams say.
    const struct {
        const char* name;
        int headAdded;
        int breve;
        int filled;
        int flags;
        int leftBeams;
        int rightBeams;
        int kind;
    } cases[] = {
        {"head without a stem", 1, 0, 1, 2, 2, 0, 2},
        {"breve", 1, 1, 0, 0, 0, 0, 1},
        {"open head", 0, 0, 0, 0, 0, 0, 3},
        {"quarter", 0, 0, 1, 0, 0, 0, 4},
        {"three flags", 0, 0, 1, 3, 0, 0, 7},
        {"two beams left, one right", 0, 0, 1, 1, 2, 1, 6},
        {"five flags, the shortest value", 0, 0, 1, 5, 0, 0, 9},
        {"six flags stay the shortest value", 0, 0, 1, 6, 0, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = DownStem({134});
        stem.HeadAdded = c.headAdded;
        stem.BreveHeads = c.breve;
        // Overrides the 1 set by DownStem. The note's own filled mark stays 1 in every row, so the
        // open head's kind 3 has to follow from this stem field.
        stem.HasFilledHead = c.filled;
        stem.StrokeCount = c.flags;
        stem.Ends[1].leftBeams = c.leftBeams;
        stem.Ends[1].rightBeams = c.rightBeams;
        EXPECT_EQ(StemDurationKind(stem, 1), c.kind);
    }
}

TEST(StemHandOverTest, NotesGoTopFirstAndTheStemRunsFromTheOutermostHead) {
    CLocStem stem = DownStem({136, 132});
    stem.Ends[1].leftBeams = 2;
    stem.Ends[1].rightBeams = 1;
    stem.DotCount = 1;
    CStemRecorder builder;
    // The return value is the builder's event number, and the stem is marked as handed over only
    // once there is such an event.
    EXPECT_EQ(HandOverStem(stem, builder, 0, 0, 1), 7);
    EXPECT_EQ(stem.HandedOver, 1);
    // The event comes first because the other calls need its number. Kind 6 is 4 plus the larger
    // beam count, 2. Position 136 precedes 132, as higher positions lie higher on the stave. The
    // length starts at 109, the centre of the lower head's rows 100 to 118, and ends at the stem's
    // bottom row, 200.
    EXPECT_EQ(builder.lines, (std::vector<std::string>{
                                 "stem 0 x49 kind6 dots1 down",
                                 "beamside 7 0",
                                 "note 7 136 -1 0 50,74",
                                 "note 7 132 -1 0 50,74",
                                 "length 7 down 109-200",
                             }));
}

// A stem of a beam held by a neighbouring stave is handed over on that stave's cursor: a head the cross-staff pass
// put on a stave beside the stem's own keeps that stave, as long as it lies beside the cursor's.
TEST(StemHandOverTest, HeadsOfAStemHandedOverFromANeighbourKeepTheirOwnStaves) {
    // Each expected side is the head's hint plus the stem's side, held within -1 to 1. From the
    // stave above, hints -1, 0, 1 become 0, 1, 2, and the 2 is cut to 1, since a note can reach no
    // further than the stave next to the cursor's.
    const struct {
        const char* name;
        int staffSide;           // the stem's stave as a side of the cursor's
        std::vector<int> sides;  // the heads' sides, top first (their hints -1, 0, +1)
    } cases[] = {
        {"on its own stave", 0, {-1, 0, 1}},
        {"from the stave above", 1, {0, 1, 1}},
        {"from the stave below", -1, {-1, -1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = DownStem({140, 132, 120});
        for (int k = 0; k < stem.NoteCount; ++k) {
            TStemNote& n = stem.GetNote(stem.NoteOrderAt(k));
            // The hint is chosen by position, so it lands on the right head however the sort
            // arranged the slots.
            n.builderHint = n.position == 140 ? -1 : n.position == 120 ? 1 : 0;
        }
        CStemRecorder builder;
        ASSERT_EQ(HandOverStem(stem, builder, 0, c.staffSide, 1), 7);
        std::vector<int> sides;
        for (const std::string& line : builder.lines) {
            std::istringstream fields(line);
            std::string word;
            int event = 0;
            int position = 0;
            int accidental = 0;
            int side = 0;
            // Reading stops at the first field that is not a number, so a stem line fails at its
            // "x49" and a length line at "down"; a beam side line runs out of fields. From "note 7
            // 140 -1 -1 50,74" the fourth number, -1, is the side.
            if (fields >> word >> event >> position >> accidental >> side && word == "note")
                sides.push_back(side);
        }
        EXPECT_EQ(sides, c.sides);
    }
}

TEST(StemHandOverTest, MarkBitsBecomeTheChordsArticulationBytesAndFermata) {
    using A = CStemArticulations;
    // A byte's sign gives the side, -1 above and 1 below, except for bowing, where -2 is an up-bow
    // and -1 a down-bow. The fermata travels apart from the bytes, with the same signs and 0 for
    // none.
    const struct {
        const char* name;
        unsigned flags;
        std::vector<std::pair<int, int>> bytes;  // signed bytes that differ from a fresh record
        int fermata;
    } cases[] = {
        {"none", 0, {}, 0},
        {"staccato above, accent below",
         kMarkStaccatoAbove | kMarkAccentBelow,
         {{A::kStaccato, -1}, {A::kAccent, 1}},
         0},
        {"marcato and tenuto above", kMarkMarcatoAbove | kMarkTenutoAbove, {{2, -1}, {A::kTenuto, -1}}, 0},
        {"both staccatos: the lower wins", kMarkStaccatoAbove | kMarkStaccatoBelow, {{A::kStaccato, 1}}, 0},
        {"a wavy mordent above", kMarkMordentAbove, {{A::kMordent, -1}}, 0},
        {"a crossed mordent below", kMarkStrokeMordentBelow, {{A::kInvertedMordent, 1}}, 0},
        {"an up-bow", kMarkUpBow, {{A::kBowing, -2}}, 0},
        {"a down-bow", kMarkDownBow, {{A::kBowing, -1}}, 0},
        {"both bowings: the down-bow wins", kMarkUpBow | kMarkDownBow, {{A::kBowing, -1}}, 0},
        {"a fermata above", kMarkFermataAbove, {}, -1},
        {"fermatas both sides: the lower wins", kMarkFermataAbove | kMarkFermataBelow, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh record and changes only the listed bytes, so comparing the whole
        // record also catches a mark written to a wrong byte. The signed values are stored
        // unsigned: -1 as 255, -2 as 254.
        CStemArticulations expected;
        for (const auto& [byte, value] : c.bytes)
            expected.bytes[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(value);
        CLocStem stem = DownStem({134});
        stem.MarkFlags = c.flags;
        CStemRecorder builder;
        HandOverStem(stem, builder, 0, 0, 1);
        // Holds for the row without marks too: the call is made once even when there is nothing to
        // set.
        ASSERT_EQ(builder.marks.size(), 1u);
        EXPECT_EQ(builder.marks[0].stem, 7);
        EXPECT_EQ(builder.marks[0].articulations, expected);
        EXPECT_EQ(builder.marks[0].fermata, c.fermata);
    }
}

// The first chord of the part's first bar.
const CStemChunk* FirstChord(CPart& part) {
    const CMeasure& measure = *part.GetSystemManager()->GetSystem(0)->GetMeasure(0);
    // The static cast relies on the search having asked for this very kind. The result is null
    // when the bar has no such event or when its voice 0 holds something other than a stem chunk.
    const auto* event = static_cast<const CVerticalEventChunk*>(measure.FindFirstChunkOfKind(kVerticalEventKind));
    return event ? dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)) : nullptr;
}

TEST(StemHandOverTest, AStemsMarksReachTheSavedScore) {
    CScore score;
    // The real builder needs its steps in order: part, page, systems, then a selected stave,
    // because the hand-over below names no stave itself.
    CScoreBuilder builder(score, true);
    builder.AddPart();
    CPageTemplate page;
    page.SetSize(8 * 9144 + 4572, 11 * 9144);
    builder.BeginPage("", 1, page, 300);
    TSystemTable lines;
    lines.entries[lines.count++] = test::StaveEntry(300, 2300, 200);
    builder.BuildSystems(lines);
    ASSERT_TRUE(builder.SelectStave(0, 0));
    // A quarter on the middle line (rows 240 .. 260), its stem down from it at x 1000.
    CLocStem stem;
    stem.StemRect = {1000, 240, 1003, 320};
    stem.Direction = 1;
    stem.GetNote(0).Init(132, {1000, 240, 1024, 260});
    stem.GetNote(0).filled = 1;
    stem.NoteCount = 1;
    // Mixes both sides and the sideless up-bow, so that a swapped sign or byte shows up in the
    // comparison.
    stem.MarkFlags = kMarkFermataAbove | kMarkAccentBelow | kMarkStaccatoBelow | kMarkStrokeMordentAbove | kMarkUpBow;
    // The real builder picks its own event number, so any value from 0 up counts as success.
    ASSERT_GE(HandOverStem(stem, builder, 0, 0, 1), 0);
    builder.EndPage();

    CStemArticulations expected;
    expected.bytes[CStemArticulations::kStaccato] = 1;
    expected.bytes[CStemArticulations::kAccent] = 1;
    expected.bytes[CStemArticulations::kInvertedMordent] = static_cast<std::uint8_t>(-1);
    expected.bytes[CStemArticulations::kBowing] = static_cast<std::uint8_t>(-2);
    CPart& part = *builder.Part();
    const CStemChunk* chord = FirstChord(part);
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->GetArticulations(), expected);
    EXPECT_EQ(chord->GetFermata(), -1);

    // Loading into a second score makes sure the marks are read from the saved records and not
    // from the chord still in memory.
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, test::SavePartRecords(part)));
    const CStemChunk* loaded = FirstChord(static_cast<CPart&>(holder.GetPart(0)->GetPartObject()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetNotes().size(), 1u);
    EXPECT_EQ(loaded->GetArticulations(), expected);
    EXPECT_EQ(loaded->GetFermata(), -1);
}

TEST(StemHandOverTest, AStemWithoutAnEventStaysToBeHandedOver) {
    CLocStem stem = DownStem({130});
    CStemRecorder builder;
    builder.makeStems = false;
    EXPECT_EQ(HandOverStem(stem, builder, 0, 0, 1), -1);
    EXPECT_EQ(stem.HandedOver, 0);
    // Only the attempt to make the stem is recorded: with no event number, no note, beam side or
    // length may follow.
    EXPECT_EQ(builder.lines.size(), 1u);
}

TEST(StemHandOverTest, ThePageHandsItsStemsOverAfterTheClefsStaveByStave) {
    CPageLocalizer localizer;
    // Stave 1 is filled before stave 0, and the clef comes last, so the order checked below cannot
    // simply mirror the order of insertion.
    for (int stave : {1, 0}) {
        CStemTable& table = localizer.GetStemTable(stave);
        CLocStem stem = DownStem({134});
        stem.Valid = 1;
        table.InsertAt(0, stem);
    }
    localizer.Clefs().AddData(0, {10, 10, 20, 40}, 1);
    CStemRecorder builder;
    localizer.MakeScoreObjects(builder, 0);
    // Stops here if the list is short, as the checks below index into it up to entry 6.
    ASSERT_GE(builder.lines.size(), 8u);
    EXPECT_EQ(builder.lines[0], "stave 0 0");
    // A reverse search from position 0 can match only at the very start, so this tests the line's
    // first word and leaves its details open.
    EXPECT_EQ(builder.lines[1].rfind("clef", 0), 0u);
    EXPECT_EQ(builder.lines[2], "stave 0 0");
    EXPECT_EQ(builder.lines[3].rfind("stem", 0), 0u);
    // Entries 4 and 5 belong to the first stem, its one note and its length, so the next stave's
    // selection comes at 6.
    EXPECT_EQ(builder.lines[6], "stave 0 1");
}

}  // namespace
}  // namespace corv
