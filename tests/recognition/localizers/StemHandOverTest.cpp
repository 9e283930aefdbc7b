// The hand-over of a stem: its duration kind, beam side, notes in order with their rectangles joined to the
// stem, the stem's source rectangle from the outermost head's centre, and a builder that makes no stem event.

#include "recognition/localizers/StemHandOver.h"

#include "CRecordingHandOver.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

class CStemRecorder : public test::CRecordingHandOver {
public:
    int AddStemEvent(int cursor, int x, int kind, int dots, bool up) override {
        lines.push_back("stem " + std::to_string(cursor) + " x" + std::to_string(x) + " kind" + std::to_string(kind) +
                        " dots" + std::to_string(dots) + (up ? " up" : " down"));
        return makeStems ? 7 : -1;
    }
    void SetStemBeamSide(int, int stem, int side) override {
        lines.push_back("beamside " + std::to_string(stem) + " " + std::to_string(side));
    }
    void AddNote(int, int stem, int position, int accidental, int side, const TRect32& r) override {
        lines.push_back("note " + std::to_string(stem) + " " + std::to_string(position) + " " +
                        std::to_string(accidental) + " " + std::to_string(side) + " " + std::to_string(r.left) + "," +
                        std::to_string(r.right));
    }
    void SetStemLength(int, int stem, bool up, const TRect32& r) override {
        lines.push_back("length " + std::to_string(stem) + (up ? " up " : " down ") + std::to_string(r.top) + "-" +
                        std::to_string(r.bottom));
    }
    bool makeStems = true;
};

// A stem from 100 to 200 at x 50 .. 53 with heads at the given positions right of it (a down stem).
CLocStem DownStem(std::vector<int> positions) {
    CLocStem stem;
    stem.StemRect = {50, 100, 53, 200};
    stem.Direction = 1;
    stem.HasFilledHead = 1;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        TStemNote& n = stem.GetNote(static_cast<int>(i));
        n.Init(positions[i], {50, 90 + 10 * static_cast<int>(i), 74, 108 + 10 * static_cast<int>(i)});
        n.filled = 1;
    }
    stem.NoteCount = static_cast<int>(positions.size());
    stem.OrderNotes();
    return stem;
}

TEST(StemHandOverTest, DurationKindsFollowHeadsFlagsAndBeams) {
    const struct {
        const char* name;
        int headAdded;
        int filled;
        int flags;
        int leftBeams;
        int rightBeams;
        int kind;
    } cases[] = {
        {"head without a stem", 1, 1, 2, 2, 0, 2},
        {"open head", 0, 0, 0, 0, 0, 3},
        {"quarter", 0, 1, 0, 0, 0, 4},
        {"three flags", 0, 1, 3, 0, 0, 7},
        {"two beams left, one right", 0, 1, 1, 2, 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = DownStem({134});
        stem.HeadAdded = c.headAdded;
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
    EXPECT_EQ(HandOverStem(stem, builder, 0, 0, 1), 7);
    EXPECT_EQ(stem.HandedOver, 1);
    EXPECT_EQ(builder.lines, (std::vector<std::string>{
                                 "stem 0 x49 kind6 dots1 down",
                                 "beamside 7 0",
                                 "note 7 136 -1 0 50,74",
                                 "note 7 132 -1 0 50,74",
                                 "length 7 down 109-200",
                             }));
}

TEST(StemHandOverTest, AStemWithoutAnEventStaysToBeHandedOver) {
    CLocStem stem = DownStem({130});
    CStemRecorder builder;
    builder.makeStems = false;
    EXPECT_EQ(HandOverStem(stem, builder, 0, 0, 1), -1);
    EXPECT_EQ(stem.HandedOver, 0);
    EXPECT_EQ(builder.lines.size(), 1u);
}

TEST(StemHandOverTest, ThePageHandsItsStemsOverAfterTheClefsStaveByStave) {
    CPageLocalizer localizer;
    for (int stave : {1, 0}) {
        CStemTable& table = localizer.GetStemTable(stave);
        CLocStem stem = DownStem({134});
        stem.Valid = 1;
        table.InsertAt(0, stem);
    }
    localizer.Clefs().AddData(0, {10, 10, 20, 40}, 1);
    CStemRecorder builder;
    localizer.MakeScoreObjects(builder, 0);
    ASSERT_GE(builder.lines.size(), 8u);
    EXPECT_EQ(builder.lines[0], "stave 0 0");
    EXPECT_EQ(builder.lines[1].rfind("clef", 0), 0u);
    EXPECT_EQ(builder.lines[2], "stave 0 0");
    EXPECT_EQ(builder.lines[3].rfind("stem", 0), 0u);
    EXPECT_EQ(builder.lines[6], "stave 0 1");
}

}  // namespace
}  // namespace corv
