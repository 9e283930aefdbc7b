// The families' own edits: a pedal line made with its two steps as one undoable edit, a tuplet's walk over its
// members and its rhythm text, a trill snapped onto the event under its start, a beam whose stems change
// voice together, and the markings that are hidden with their members shown or hidden with undo.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CBeamChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Exercises edits on span markings by building notes and markings straight into a small score,
// then changing them and reading the result back. The fixture places events and anchors without
// recording them, so the undo history holds just the edits under test. Such edits go through the
// document's recorder, and its history then undoes or redoes them as whole steps. The checks cover
// both directions: an undone edit must leave the earlier state, and a redone one must bring the
// edited state back. The tuplet and trill tests skip the history and check queries and anchor
// positions directly.
constexpr std::int32_t kEditName = 1;

class SpanFamilyEditsTest : public testing::Test {
protected:
    // The helpers below reach the staff through m_part without a null check, so it has to be set
    // before any of them runs.
    void SetUp() override { m_part = &test::AddGridPart(m_document, 1, 3); }

    CStaff& Staff() { return *m_part->GetSystemManager()->GetStaff(0); }
    CMeasure& Bar(int bar) { return *Staff().GetMeasure(bar); }
    COperationRecorder& Recorder() { return m_document.m_recorder; }

    // Builds an event at the position, puts it in the bar, and only then adds a rest or a one-note
    // stem to it. A failed add is reported with EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value, so the chunk is returned even then.
    CDurationChunk* Occupant(int bar, std::int32_t position, bool rest, int code = CDurationChunk::kEighth) {
        auto* event = new CVerticalEventChunk(m_document.Next());
        event->SetPosition(position);
        event->AttachToMeasure(Bar(bar));
        CDurationChunk* chunk = nullptr;
        if (rest) {
            chunk = new CRestChunk(m_document.Next(), code, 0);
        } else {
            // The stem gets a note at once; the tie case below asks each stem for its lowest note.
            auto* chord = new CStemChunk(m_document.Next(), code, 0);
            chord->AddNewNote(m_document.Next(), 0x88004);
            chunk = chord;
        }
        int slot = 0;
        EXPECT_TRUE(event->AddDurationChunk(*chunk, slot));
        return chunk;
    }

    // Positions count within their own bar, so the end value may be smaller than the start value
    // when it lies in a later bar, as in 0x7000 of bar 0 to 0x1000 of bar 1.
    template <typename T>
    T* Span(int fromBar, std::int32_t from, int toBar, std::int32_t to) {
        auto* data = new T(m_document.Next());
        data->SetStaff(&Staff());
        // The data supplies its own two anchor kinds, which lets one loop serve any family passed
        // as T.
        for (const auto& [kind, bar, position] :
             {std::tuple{data->GetStartKind(), fromBar, from}, std::tuple{data->GetEndKind(), toBar, to}}) {
            auto* anchor = new CLongChunkEnd(kind, m_document.Next());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(Bar(bar));
            data->AttachAnchor(*anchor);
        }
        // The pieces are rebuilt once both anchors stand in their bars and are attached.
        data->RebuildPieces();
        return data;
    }

    test::CTestEditDocument m_document;
    CPart* m_part = nullptr;
};

TEST_F(SpanFamilyEditsTest, APedalLineIsMadeWithBothStepsAsOneEdit) {
    Recorder().Begin(kEditName);
    CLongPedalChunkData* line = CLongPedalChunkData::CreateLongPedalWithUndo(Recorder(), CLongPedalChunkData::kPlain,
                                                                             Bar(0), 0x2000, Bar(1), 0x6000);
    ASSERT_TRUE(Recorder().End());
    ASSERT_NE(line, nullptr);
    // The id is kept because undo takes the line off the staff; after redo the line is looked up
    // again by id instead of through the old pointer.
    const TObjectId id = line->GetId();
    ASSERT_EQ(line->GetSteps().size(), 2u);
    EXPECT_EQ(line->GetSteps()[0]->GetPosition(), 0x2000);
    EXPECT_EQ(MeasureOfChunk(line->GetSteps()[1]), &Bar(1));
    EXPECT_TRUE(line->IsComplete());
    EXPECT_EQ(line->GetSubtype(), CLongPedalChunkData::kPlain);

    // A single undo has to remove the line and both steps, one from each bar, which shows that
    // they were recorded as one step.
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Staff().FindSpanningDataById(id), nullptr);
    EXPECT_EQ(Bar(0).FindFirstChunkOfKind(kLongPedalStepKind), nullptr);
    EXPECT_EQ(Bar(1).FindFirstChunkOfKind(kLongPedalStepKind), nullptr);
    ASSERT_TRUE(m_document.m_history.Redo());
    line = dynamic_cast<CLongPedalChunkData*>(Staff().FindSpanningDataById(id));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetSteps().size(), 2u);
}

TEST_F(SpanFamilyEditsTest, ATupletWalksItsMembersAndSpellsTheirRhythm) {
    CDurationChunk* first = Occupant(0, 0x1000, false);
    CDurationChunk* rest = Occupant(0, 0x2000, true, CDurationChunk::kQuarter);
    CDurationChunk* last = Occupant(0, 0x3000, false);
    last->SetDots(1);
    CDurationChunk* outside = Occupant(0, 0x6000, false);
    auto* tuplet = Span<CTupletChunkData>(0, 0x0800, 0, 0x3800);
    // Each member gives a letter and its dot count, in order of position: E0 for the plain eighth,
    // d0 for the quarter rest, E1 for the eighth with one dot. The chord at 0x6000 lies past the
    // end anchor at 0x3800 and adds nothing.
    EXPECT_EQ(tuplet->GetRhythmSignature(), "E0d0E1");
    EXPECT_EQ(tuplet->GetNextMember(*first), rest);
    EXPECT_EQ(tuplet->GetPreviousMember(*last), rest);
    EXPECT_EQ(tuplet->GetNextMember(*last), nullptr);
    EXPECT_EQ(tuplet->GetPreviousMember(*first), nullptr);
    // A chunk outside the tuplet gets null, the same answer as the last member.
    EXPECT_EQ(tuplet->GetNextMember(*outside), nullptr);

    // The member queries the chords and events ask, and the staff walk the collection goes by.
    EXPECT_TRUE(tuplet->IsFirstMember(*first));
    EXPECT_TRUE(tuplet->IsLastMember(*last));
    EXPECT_FALSE(tuplet->IsFirstMember(*rest));
    EXPECT_TRUE(tuplet->FirstMemberIsIn(*first->GetVerticalEvent()));
    EXPECT_FALSE(tuplet->LastMemberIsIn(*first->GetVerticalEvent()));
    EXPECT_EQ(Staff().FindNextChunkOfKind(*tuplet->GetStartAnchor(), MakeKind("vert")), first->GetVerticalEvent());
    // The search runs forward only: this tuplet starts at 0x0800, behind the chord at 0x6000. Once
    // a second tuplet stands in bar 1, the same search crosses the bar line and finds it.
    EXPECT_EQ(Staff().FindNextChunkOfKind(*outside->GetVerticalEvent(), tuplet->GetStartKind()), nullptr);
    auto* later = Span<CTupletChunkData>(1, 0x1000, 1, 0x2000);
    EXPECT_EQ(Staff().FindNextChunkOfKind(*outside->GetVerticalEvent(), later->GetStartKind()),
              later->GetStartAnchor());
    EXPECT_FALSE(later->IsFirstMember(*first));
    EXPECT_FALSE(later->FirstMemberIsIn(*first->GetVerticalEvent()));
}

TEST_F(SpanFamilyEditsTest, ATrillSnapsAroundTheNearestEventOnlyWhenItIsNearEnough) {
    Occupant(0, 0x2000, false);
    auto* trill = Span<CTrillChunkData>(0, 0x2100, 0, 0x3000);
    trill->SnapToEvent();
    // The start is 0x100 from the event at 0x2000, so both anchors close around it, one unit to
    // each side. The end comes back from 0x3000 as well.
    EXPECT_EQ(trill->GetStartAnchor()->GetPosition(), 0x1FFF);
    EXPECT_EQ(trill->GetEndAnchor()->GetPosition(), 0x2001);
    ASSERT_EQ(trill->GetAssociatedStems().size(), 1u);

    auto* far = Span<CTrillChunkData>(0, 0x7000, 1, 0x1000);
    // Guards the premise of the far case: the gap of 0x5000 must exceed the head width in bar 0,
    // or staying put would prove nothing.
    ASSERT_GT(0x7000 - 0x2000, Bar(0).GetHeadWidthPosition());
    far->SnapToEvent();
    EXPECT_EQ(far->GetStartAnchor()->GetPosition(), 0x7000);
    EXPECT_EQ(far->GetEndAnchor()->GetPosition(), 0x1000);
}

TEST_F(SpanFamilyEditsTest, ABeamsStemsChangeVoiceTogetherAndUndoTogether) {
    CDurationChunk* first = Occupant(0, 0x1000, false);
    CDurationChunk* second = Occupant(0, 0x2000, false);
    CDurationChunk* stems[] = {first, second};
    CBeamChunkData* beam = CBeamChunkData::CreateUnsloped(Staff(), stems);
    ASSERT_NE(beam, nullptr);

    // Both voice changes fall between one Begin and End, so the single undo below must restore the
    // voice to 0 and the permanent voice to -1.
    Recorder().Begin(kEditName);
    EXPECT_TRUE(beam->SetStemsVoiceWithUndo(&Recorder(), 2));
    EXPECT_TRUE(beam->SetStemsPermanentVoice(&Recorder(), 2));
    ASSERT_TRUE(Recorder().End());
    for (const CDurationChunk* stem : beam->GetStems()) {
        EXPECT_EQ(stem->GetVoice(), 2);
        EXPECT_EQ(stem->GetPermanentVoice(), 2);
    }
    ASSERT_TRUE(m_document.m_history.Undo());
    for (const CDurationChunk* stem : beam->GetStems()) {
        EXPECT_EQ(stem->GetVoice(), 0);
        EXPECT_EQ(stem->GetPermanentVoice(), -1);
    }
}

// Ties, beams and tremolos answer hidden when a member is hidden, yet save a flag of their own: showing or
// hiding one records that saved flag, so undo gives the saved bytes back whatever the members say.
TEST_F(SpanFamilyEditsTest, AMarkingHiddenWithItsMembersUndoesToTheFlagItSaved) {
    using TLink = std::function<CLongChunkData*(CDurationChunk&, CDurationChunk&)>;
    // Each builder joins two stems in its family's own way and returns the common base, so one
    // loop can test them all. The casts to CStemChunk hold because the loop makes both chunks with
    // rest set to false.
    const std::vector<std::pair<const char*, TLink>> families = {
        {"tie",
         [this](CDurationChunk& first, CDurationChunk& second) -> CLongChunkData* {
             auto* tie = new CTieChunkData(m_document.Next());
             tie->SetStaff(&Staff());
             tie->AddNote(*static_cast<CStemChunk&>(first).GetLowestNote());
             tie->AddNote(*static_cast<CStemChunk&>(second).GetLowestNote());
             tie->RebuildPieces();
             return tie;
         }},
        {"beam",
         [this](CDurationChunk& first, CDurationChunk& second) -> CLongChunkData* {
             CDurationChunk* stems[] = {&first, &second};
             return CBeamChunkData::CreateUnsloped(Staff(), stems);
         }},
        {"tremolo",
         [](CDurationChunk& first, CDurationChunk& second) -> CLongChunkData* {
             return CLongTremoloChunkData::CreateTremoloSpanWithUndo(nullptr, first, second);
         }},
    };
    int bar = 0;
    for (const auto& [family, link] : families) {
        SCOPED_TRACE(family);
        CDurationChunk* first = Occupant(bar, 0x1000, false);
        CDurationChunk* second = Occupant(bar, 0x3000, false);
        // Each family gets a fresh bar, 0 to 2 in turn, so no marking shares its stems with
        // another.
        ++bar;
        CLongChunkData* marking = link(*first, *second);
        ASSERT_NE(marking, nullptr);
        // Hiding a member directly sets up the split under test: the marking answers hidden while
        // its saved flag is still false.
        first->SetHidden(true);
        ASSERT_TRUE(marking->IsHidden());
        ASSERT_FALSE(marking->GetStoredHidden());

        // The second round sets false on a flag that is already false. The call must still succeed
        // and leave a step of its own, since the undo that follows needs one.
        for (const bool hidden : {true, false}) {
            // Comparing the whole score's bytes also catches changes outside the flag.
            const std::vector<std::uint8_t> before = test::SnapshotScore(m_document.m_score);
            ASSERT_TRUE(marking->SetHiddenWithUndo(&Recorder(), hidden));
            EXPECT_EQ(marking->GetStoredHidden(), hidden);
            const std::vector<std::uint8_t> after = test::SnapshotScore(m_document.m_score);
            ASSERT_TRUE(m_document.m_history.Undo());
            EXPECT_FALSE(marking->GetStoredHidden());
            EXPECT_EQ(test::SnapshotScore(m_document.m_score), before);
            ASSERT_TRUE(m_document.m_history.Redo());
            EXPECT_EQ(test::SnapshotScore(m_document.m_score), after);
            // Returns to the starting state, so the second round does not begin with the flag left
            // by the first.
            ASSERT_TRUE(m_document.m_history.Undo());
        }
    }
}

}  // namespace
}  // namespace corv
