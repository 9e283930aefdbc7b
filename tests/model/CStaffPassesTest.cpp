// The staff-wide passes: the property dialogs' "apply to all" over one family of markings, the selection's
// beaming passes, the removal of markings that cannot stand and the staff's track-name event, each one undo step
// that undo takes back to the saved bytes of before.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

constexpr std::int32_t kPropertiesStep = 44151;

CStaff& StaffOf(TScoreUndoFixture& f, int index) {
    return *f.part->GetSystemManager()->GetStaff(index);
}

// A marking of the kind and subtype from 0x1000 to 0x5000 of the staff's first measure, as its own undo step.
CAnchoredSpanData* AddMarking(TScoreUndoFixture& f, CStaff& staff, TKindCode kind, int subtype) {
    CMeasure& measure = *staff.GetMeasure(0);
    f.Recorder().Begin(0);
    CAnchoredSpanData* made =
        CAnchoredSpanData::CreateWithUndo(f.Recorder(), kind, subtype, measure, 0x1000, measure, 0x5000);
    EXPECT_TRUE(f.Recorder().End());
    EXPECT_TRUE(made);
    return made;
}

// "Apply to all" of a property dialog: every marking of the family that the filter takes (the direction of a
// hairpin or crescendo word, the numbers of a tuplet) changes, the others keep their values.
TEST(CStaffPassesTest, PropertyPassesChangeTheMarkingsOfTheirFamilyAndFilterOnly) {
    using TRead = std::function<int(const CAnchoredSpanData&)>;
    const TRead beginVelocity = [](const CAnchoredSpanData& d) {
        return dynamic_cast<const CDynamicsChunkData&>(d).GetBeginVelocity();
    };
    const struct {
        const char* name;
        TKindCode kind;
        int taken, passed;  // subtypes of the marking the pass changes and of the one it leaves
        std::function<bool(CStaff&, COperationRecorder*)> pass;
        TRead read;
        int wanted;
    } cases[] = {
        {"hairpins of direction 1", kHairpinDataKind, 1, 2,
         [](CStaff& s, COperationRecorder* r) { return s.ApplyDynamicsProperties(r, 33, 99, 1); }, beginVelocity, 33},
        {"crescendo words of direction 2", kCrescendoDataKind, 2, 1,
         [](CStaff& s, COperationRecorder* r) { return s.ApplyCrescendoProperties(r, 44, 88, 2); }, beginVelocity, 44},
        {"slurs", kSlurDataKind, 0, -1,
         [](CStaff& s, COperationRecorder* r) { return s.ApplySlurProperties(r, 70, true); },
         [](const CAnchoredSpanData& d) { return dynamic_cast<const CSlurChunkData&>(d).GetExtendDuration(); }, 70},
        {"trills", kTrillDataKind, 0, -1, [](CStaff& s, COperationRecorder* r) { return s.ApplyTrillProperties(r, 5); },
         [](const CAnchoredSpanData& d) { return dynamic_cast<const CTrillChunkData&>(d).GetValue(); }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CStaff& staff = StaffOf(f, 1);
        CAnchoredSpanData* taken = AddMarking(f, staff, c.kind, c.taken);
        CAnchoredSpanData* passed = c.passed >= 0 ? AddMarking(f, staff, c.kind, c.passed) : nullptr;
        // A marking of another family on the staff is never touched.
        AddMarking(f, staff, c.kind == kSlurDataKind ? kTrillDataKind : kSlurDataKind, 0);
        const int passedBefore = passed ? c.read(*passed) : 0;
        CheckEditUndoRedo(f, kPropertiesStep, [&] { return c.pass(staff, &f.Recorder()); });
        EXPECT_EQ(c.read(*taken), c.wanted);
        if (passed) {
            EXPECT_EQ(c.read(*passed), passedBefore);
        }
    }
}

TEST(CStaffPassesTest, TupletPropertiesReachTheTupletsOfTheGivenNumbersAndDirectionsOutside1And2Nothing) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 1);
    auto* triplet = dynamic_cast<CTupletChunkData*>(AddMarking(f, staff, kTupletDataKind, 0));
    auto* quintuplet = dynamic_cast<CTupletChunkData*>(AddMarking(f, staff, kTupletDataKind, 0));
    ASSERT_TRUE(triplet && quintuplet);
    triplet->SetData(3, 2, "3");
    quintuplet->SetData(5, 4, "5");
    CheckEditUndoRedo(f, kPropertiesStep, [&] { return staff.ApplyTupletProperties(&f.Recorder(), 3, 2, "three"); });
    EXPECT_EQ(triplet->GetLabel(), "three");
    EXPECT_EQ(quintuplet->GetLabel(), "5");

    auto* hairpin = dynamic_cast<CDynamicsChunkData*>(AddMarking(f, staff, kHairpinDataKind, 1));
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    f.Recorder().Begin(kPropertiesStep);
    EXPECT_TRUE(staff.ApplyDynamicsProperties(&f.Recorder(), 1, 2, 0));
    EXPECT_TRUE(staff.ApplyDynamicsProperties(&f.Recorder(), 1, 2, 3));
    f.Recorder().End();
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    EXPECT_NE(hairpin->GetBeginVelocity(), 1);
}

// Three eighth chords and a quarter in voice 0 of the second staff's first bar.
struct TBeamFixture : TScoreUndoFixture {
    std::vector<CStemChunk*> chords;
    TBeamFixture() {
        CMeasure& measure = *Staff().GetMeasure(0);
        for (const std::int32_t position : {0x1800, 0x2800, 0x3800, 0x4800})
            chords.push_back(AddChord(measure, position, 64));
        for (int i = 0; i < 3; ++i)
            chords[static_cast<std::size_t>(i)]->SetDurationCode(CDurationChunk::kEighth);
        measure.RecalcEventTimes(false);
    }
    CStaff& Staff() { return *part->GetSystemManager()->GetStaff(1); }
};

TEST(CStaffPassesTest, TheSelectedEighthsOfAVoiceAreBeamedAndUnbeamedAsOneStep) {
    TBeamFixture f;
    for (CStemChunk* chord : f.chords)
        chord->Select();
    f.chords[1]->Deselect();
    CheckEditUndoRedo(f, kPropertiesStep,
                      [&] { return f.Staff().BeamSelectedWithUndo(&f.Recorder(), 0, false) != nullptr; });
    // Redo made the beam again.
    auto* beam = dynamic_cast<CBeamChunkData*>(f.chords[0]->GetBeam());
    ASSERT_TRUE(beam);
    EXPECT_EQ(beam->GetStems(), (std::vector<CDurationChunk*>{f.chords[0], f.chords[2]}))
        << "the unselected eighth and the quarter stay out";

    EXPECT_EQ(f.Staff().BeamSelectedWithUndo(&f.Recorder(), 1, false), nullptr) << "nothing selected in voice 1";
    EXPECT_EQ(f.Staff().BeamSelectedWithUndo(&f.Recorder(), 0, true), nullptr) << "no selected grace";

    // Unbeaming answers whether every selected stem sat in that one beam.
    f.chords[3]->Deselect();
    CheckEditUndoRedo(f, kPropertiesStep, [&] { return f.Staff().UnbeamSelectedWithUndo(&f.Recorder()); });
    EXPECT_EQ(f.chords[0]->GetBeam(), nullptr);
    EXPECT_EQ(f.chords[2]->GetBeam(), nullptr);
    // With the unbeamed quarter selected too the stems still leave, but the answer is no.
    ASSERT_TRUE(f.History().Undo());
    f.chords[3]->Select();
    f.Recorder().Begin(kPropertiesStep);
    EXPECT_FALSE(f.Staff().UnbeamSelectedWithUndo(&f.Recorder()));
    EXPECT_TRUE(f.Recorder().End());
    EXPECT_EQ(f.chords[0]->GetBeam(), nullptr);
}

// A beam left with one stem cannot stand: dropping single-stem beams lets its stem go, removing invalid
// markings deletes the beam; a beam of two stays either way.
TEST(CStaffPassesTest, ABeamOfOneStemLetsItGoOrIsRemoved) {
    const struct {
        const char* name;
        std::function<bool(CStaff&, COperationRecorder*)> pass;
        bool beamStays;
    } cases[] = {
        {"single-stem beams dropped", [](CStaff& s, COperationRecorder* r) { return s.DropSingleStemBeamsWithUndo(r); },
         true},
        {"invalid markings removed",
         [](CStaff& s, COperationRecorder* r) { return s.RemoveInvalidSpanningMarkingsWithUndo(r); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBeamFixture f;
        const std::vector<CDurationChunk*> pair{f.chords[0], f.chords[1]};
        auto* single = CBeamChunkData::Create(f.Staff(), pair);
        auto* kept = CBeamChunkData::Create(f.Staff(), std::vector<CDurationChunk*>{f.chords[2], f.chords[3]});
        ASSERT_TRUE(single && kept);
        single->RemoveStem(*f.chords[1]);
        CheckEditUndoRedo(f, kPropertiesStep, [&] { return c.pass(f.Staff(), &f.Recorder()); });
        EXPECT_EQ(f.chords[0]->GetBeam(), nullptr);
        EXPECT_EQ(kept->GetStems().size(), 2U);
        const auto& markings = f.Staff().GetSpanningData();
        EXPECT_EQ(std::find(markings.begin(), markings.end(), single) != markings.end(), c.beamStays);
    }
}

// The selection passes of the staff reach the selected chords of every bar and leave the others as they are,
// each one undo step. The chords sit in two bars, so that a pass that stopped at the first bar shows.
TEST(CStaffPassesTest, SelectionPassesChangeTheSelectedChordsOfEveryBarOnly) {
    using TRead = std::function<std::int32_t(const CStemChunk&)>;
    const TRead articulations = [](const CStemChunk& c) {
        std::int32_t sum = 0;
        for (const std::uint8_t byte : c.GetArticulations().bytes)
            sum += byte;
        return sum;
    };
    const struct {
        const char* name;
        std::function<bool(CStaff&, COperationRecorder*)> pass;
        TRead read;
    } cases[] = {
        {"stems flipped", [](CStaff& s, COperationRecorder* r) { return s.FlipSelectedStemsWithUndo(r); },
         [](const CStemChunk& c) { return c.GetStoredStemLength(); }},
        {"half beams toggled", [](CStaff& s, COperationRecorder* r) { return s.ToggleHalfBeamsOfSelectionWithUndo(r); },
         [](const CStemChunk& c) { return c.GetParam(CStemChunk::kParamHalfBeam); }},
        {"articulation changed",
         [](CStaff& s, COperationRecorder* r) { return s.ChangeArticulationOfSelectionWithUndo(r, 1, true); },
         articulations},
        {"articulations cleared",
         [](CStaff& s, COperationRecorder* r) { return s.ClearArticulationsOfSelectionWithUndo(r); }, articulations},
        {"head kind set", [](CStaff& s, COperationRecorder* r) { return s.SetHeadKindOfSelectionWithUndo(r, 3); },
         [](const CStemChunk& c) { return c.GetNotes().front()->GetHeadKind(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBeamFixture f;
        f.chords.push_back(f.AddChord(*f.Staff().GetMeasure(2), 0x2000, 64));
        CStemArticulations accent;
        accent.bytes[CStemArticulations::kAccent] = 1;
        for (CStemChunk* chord : f.chords) {
            chord->SetStemLength(-30);
            chord->SetArticulations(accent);
        }
        std::vector<std::int32_t> before;
        for (const CStemChunk* chord : f.chords)
            before.push_back(c.read(*chord));
        const std::vector<std::size_t> selected{0, 4};
        for (const std::size_t i : selected)
            f.chords[i]->Select();
        CheckEditUndoRedo(f, kPropertiesStep, [&] { return c.pass(f.Staff(), &f.Recorder()); });
        for (std::size_t i = 0; i < f.chords.size(); ++i) {
            const bool isSelected = std::find(selected.begin(), selected.end(), i) != selected.end();
            EXPECT_EQ(c.read(*f.chords[i]) != before[i], isSelected) << "chord " << i;
        }
    }
}

// Flipping answers whether a stem turned: a beamed chord turns with its beam and a rest has no stem, so with
// only those selected nothing is recorded.
TEST(CStaffPassesTest, FlippingOnlyBeamedChordsAndRestsTurnsNothing) {
    TBeamFixture f;
    ASSERT_TRUE(CBeamChunkData::Create(f.Staff(), std::vector<CDurationChunk*>{f.chords[0], f.chords[1]}));
    f.chords[0]->Select();
    for (CMeasureChunk* chunk : f.Staff().GetMeasure(1)->GetChunks())
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            event->GetVoiceChunk(0)->Select();
    const std::int32_t length = f.chords[0]->GetStoredStemLength();
    const int edits = f.History().GetEditCount();
    f.Recorder().Begin(kPropertiesStep);
    EXPECT_FALSE(f.Staff().FlipSelectedStemsWithUndo(&f.Recorder()));
    f.Recorder().End();
    EXPECT_EQ(f.History().GetEditCount(), edits);
    EXPECT_EQ(f.chords[0]->GetStoredStemLength(), length);
}

// Merging moves a selected chord into the selected event before it; splitting spreads the voices of an event
// over events of their own again. Both are one undo step each.
TEST(CStaffPassesTest, SelectedEventsMergeAndSplitAgain) {
    TBeamFixture f;
    f.chords[0]->Select();
    f.chords[1]->Select();
    CheckEditUndoRedo(f, kPropertiesStep, [&] { return f.Staff().MergeSelectedEventsWithUndo(&f.Recorder()); });
    ASSERT_EQ(f.chords[1]->GetVerticalEvent(), f.chords[0]->GetVerticalEvent());
    EXPECT_EQ(f.chords[0]->GetVerticalEvent()->CountVoices(false), 2);
    CheckEditUndoRedo(f, kPropertiesStep, [&] { return f.Staff().SplitSelectedEventsWithUndo(&f.Recorder()); });
    EXPECT_NE(f.chords[1]->GetVerticalEvent(), f.chords[0]->GetVerticalEvent());
    EXPECT_EQ(f.chords[0]->GetVerticalEvent()->CountVoices(false), 1);
}

// A voice goes from the bars of the range given (all bars for none); a bar of another staff changes nothing.
TEST(CStaffPassesTest, AVoiceIsDeletedFromTheBarsOfTheRangeOnly) {
    const auto voiceZeroIn = [](const CMeasure& measure) {
        for (CMeasureChunk* chunk : measure.GetChunks())
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk); event && event->GetVoiceChunk(0))
                return true;
        return false;
    };
    const struct {
        const char* name;
        int first, last;  // slots, -1 for none given
        std::vector<bool> kept;
    } cases[] = {
        {"bars 1 to 2", 1, 2, {true, false, false, true}},
        {"from bar 2 to the end", 2, -1, {true, true, false, false}},
        {"every bar", -1, -1, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CStaff& staff = StaffOf(f, 1);
        const CMeasure* first = c.first >= 0 ? staff.GetMeasure(c.first) : nullptr;
        const CMeasure* last = c.last >= 0 ? staff.GetMeasure(c.last) : nullptr;
        CheckEditUndoRedo(f, kPropertiesStep, [&] { return staff.DeleteVoiceWithUndo(&f.Recorder(), first, last, 0); });
        for (int slot = 0; slot < staff.GetMeasureCount(); ++slot)
            EXPECT_EQ(voiceZeroIn(*staff.GetMeasure(slot)), c.kept[static_cast<std::size_t>(slot)]) << "bar " << slot;
    }
    TScoreUndoFixture f;
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    f.Recorder().Begin(kPropertiesStep);
    EXPECT_FALSE(StaffOf(f, 1).DeleteVoiceWithUndo(&f.Recorder(), StaffOf(f, 0).GetMeasure(1), nullptr, 0));
    f.Recorder().End();
    EXPECT_EQ(SnapshotScore(f.Score()), before);
}

// The lowest staff position of a kind over all bars of the staff, and the setter reaching every bar.
TEST(CStaffPassesTest, StaffPositionsOfAKindAreReadAndSetOverEveryBar) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 1);
    EXPECT_EQ(staff.GetMinStaffPositionOfKind(kBreathKind, false), std::numeric_limits<std::int32_t>::max());
    std::vector<CSimpleMeasureChunk*> marks;
    for (const auto& [slot, height] : {std::pair{0, 0x500}, {2, 0x300}, {3, 0x700}}) {
        f.Recorder().Begin(0);
        CSimpleMeasureChunk* mark =
            InsertSimpleMeasureChunk(&f.Recorder(), *staff.GetMeasure(slot), kBreathKind, 0, 0x2000);
        f.Recorder().End();
        ASSERT_TRUE(mark);
        mark->SetPitch(static_cast<std::uint32_t>(height));
        marks.push_back(mark);
    }
    marks[0]->Select();
    marks[2]->Select();
    EXPECT_EQ(staff.GetMinStaffPositionOfKind(kBreathKind, true), 0x500);
    EXPECT_EQ(staff.GetMinStaffPositionOfKind(kBreathKind, false), 0x300);
    CheckEditUndoRedo(f, kPropertiesStep,
                      [&] { return staff.SetStaffPositionOfKindWithUndo(&f.Recorder(), kBreathKind, 0x900, true); });
    EXPECT_EQ(marks[0]->GetStaffPosition(), 0x900);
    EXPECT_EQ(marks[1]->GetStaffPosition(), 0x300);
    EXPECT_EQ(marks[2]->GetStaffPosition(), 0x900);
}

// A trill on the second staff read half a head's width before `chordAt` and ending two units later, as
// recognition may leave one; null when it could not be made.
CTrillChunkData* AddTrillReadBefore(TBeamFixture& f, std::int32_t chordAt) {
    CMeasure& measure = *f.Staff().GetMeasure(0);
    const std::int32_t near = chordAt - measure.GetHeadWidthPosition() / 2;
    f.Recorder().Begin(0);
    auto* trill = dynamic_cast<CTrillChunkData*>(
        CAnchoredSpanData::CreateWithUndo(f.Recorder(), kTrillDataKind, 0, measure, near, measure, near + 2));
    f.Recorder().End();
    return trill;
}

// After recognition a trill read a little before a chord starts just before it and ends just after it.
TEST(CStaffPassesTest, FinishingRecognitionSnapsTrillsToTheirChord) {
    TBeamFixture f;
    const std::int32_t chordAt = f.chords[1]->GetVerticalEvent()->GetPosition();
    CTrillChunkData* trill = AddTrillReadBefore(f, chordAt);
    ASSERT_TRUE(trill);
    f.Staff().FinishSpanningRecognition();
    EXPECT_EQ(trill->GetStartAnchor()->GetPosition(), chordAt - 1);
    EXPECT_EQ(trill->GetEndAnchor()->GetPosition(), chordAt + 1);
}

// The system manager's recognition pass reaches the markings of every staff: a trill read off its chord on
// the second staff snaps to it as the staff's own pass does.
TEST(CStaffPassesTest, TheManagersRecognitionPassSnapsTheTrillsOfEveryStaff) {
    TBeamFixture f;
    const std::int32_t chordAt = f.chords[2]->GetVerticalEvent()->GetPosition();
    CTrillChunkData* trill = AddTrillReadBefore(f, chordAt);
    ASSERT_TRUE(trill);
    f.part->GetSystemManager()->RecognitionStaffPass();
    EXPECT_EQ(trill->GetStartAnchor()->GetPosition(), chordAt - 1);
    EXPECT_EQ(trill->GetEndAnchor()->GetPosition(), chordAt + 1);
}

// After new preferences every staff reads its bars anew: event times left stale by a change the staff did not
// hear of are worked out again, on every staff of the part.
TEST(CStaffPassesTest, TheManagersPreferencesPassWorksTheEventTimesOutAgain) {
    TBeamFixture f;
    std::vector<std::int32_t> times;
    for (const CStemChunk* chord : f.chords)
        times.push_back(chord->GetVerticalEvent()->GetTime());
    ASSERT_NE(times.back(), 0);
    for (CStemChunk* chord : f.chords)
        chord->GetVerticalEvent()->SetTime(0);
    f.part->GetSystemManager()->ResetStaffPass();
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(f.chords[i]->GetVerticalEvent()->GetTime(), times[i]) << i;
}

// While a score is built from MIDI data the clef chain is held; turning it on again chains the clefs at once,
// so that the notes after a clef added meanwhile sound under it.
TEST(CStaffPassesTest, TurningTheClefChainOnAgainSpellsTheNotesUnderTheClefsAddedMeanwhile) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 0);
    ASSERT_TRUE(InsertClef(nullptr, *staff.GetMeasure(0), 0, f.document.Next()));
    CStemChunk* chord = f.AddChord(*staff.GetMeasure(2), 0x2000, 64);
    staff.PropagateClefs();
    const std::int32_t trebleKey = chord->GetNotes()[0]->GetMidiKey(false);

    staff.DisableClefChaining();
    EXPECT_FALSE(staff.IsClefChaining());
    CClefChunk* bass = InsertClef(nullptr, *staff.GetMeasure(1), 0, f.document.Next());
    ASSERT_TRUE(bass);
    bass->SetClefKind(CClefChunk::kBass);
    staff.EnableClefChaining();
    EXPECT_TRUE(staff.IsClefChaining());
    EXPECT_LT(chord->GetNotes()[0]->GetMidiKey(false), trebleKey) << "the same line sounds lower under a bass clef";
}

// The staff's name stands as a track-name event in its first bar: made when missing, following the name, and
// gone from an ossia staff.
TEST(CStaffPassesTest, TheTrackNameEventFollowsTheNameAndLeavesAnOssiaStaff) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 1);
    EXPECT_EQ(staff.FindTrackNameEvent(), nullptr);
    CheckEditUndoRedo(f, kPropertiesStep, [&] {
        return staff.SetNameAndAbbreviationWithUndo(&f.Recorder(), "Cello", "Vc.") &&
               staff.UpdateTrackNameEvent(&f.Recorder()) != nullptr;
    });
    CMetaEvChunk* event = staff.FindTrackNameEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetText(), "Cello");
    EXPECT_EQ(event->GetMeasure(), staff.GetMeasure(0));

    CheckEditUndoRedo(f, kPropertiesStep, [&] {
        return staff.SetNameAndAbbreviationWithUndo(&f.Recorder(), "Viola", "Vla.") &&
               staff.UpdateTrackNameEvent(&f.Recorder()) == event;
    });
    EXPECT_EQ(event->GetText(), "Viola");

    staff.SetOssiaKind(CStaff::kOssiaAbove);
    CheckEditUndoRedo(f, kPropertiesStep, [&] { return staff.UpdateTrackNameEvent(&f.Recorder()) == nullptr; });
    EXPECT_EQ(staff.FindTrackNameEvent(), nullptr);
}

// Without a recorder the event is made with an id of the document's counter.
TEST(CStaffPassesTest, WithoutARecorderTheTrackNameEventTakesTheDocumentsNextId) {
    TScoreUndoFixture f;
    CStaff& staff = StaffOf(f, 0);
    staff.SetName("Flute");
    CMetaEvChunk* event = staff.UpdateTrackNameEvent(nullptr);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetText(), "Flute");
    EXPECT_EQ(event->GetId(), *staff.GetIdCounter());
    EXPECT_EQ(staff.UpdateTrackNameEvent(nullptr), event) << "one event per staff";
}

// The staff passes in a random run of their own, beside the edits that give them something to work on (eighths,
// slurs, trills, a hidden bar): undo must give back the saved bytes of before every pass and redo those of after.
std::vector<TUndoAction> StaffPassActions() {
    using R = std::mt19937;
    using Rec = COperationRecorder;
    const auto pick = [](R& r, int count) { return std::uniform_int_distribution<int>(0, count - 1)(r); };
    const auto manager = [](CScore& s) {
        return dynamic_cast<CPart&>(s.GetPart(0)->GetPartObject()).GetSystemManager();
    };
    const auto anyStaff = [=](R& r, CScore& s) { return manager(s)->GetStaff(pick(r, manager(s)->GetStaffCount())); };
    const auto anyMeasure = [=](R& r, CScore& s) {
        return anyStaff(r, s)->GetMeasure(pick(r, manager(s)->GetSystemCount()));
    };
    // Selects a few voices of the staff's chords and rests, runs the pass and clears the selection, which the
    // saved score does not hold.
    const auto withSelection = [=](R& r, CScore& s, const std::function<bool(CStaff&)>& pass) {
        CStaff& staff = *anyStaff(r, s);
        std::vector<CDurationChunk*> voices;
        for (const CMeasure* measure : staff.GetMeasures())
            for (CMeasureChunk* chunk : measure->GetChunks())
                if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                        if (CDurationChunk* voice = event->GetVoiceChunk(slot))
                            voices.push_back(voice);
        for (CDurationChunk* voice : voices)
            if (pick(r, 2) == 0)
                voice->Select();
        const bool done = pass(staff);
        for (CDurationChunk* voice : voices)
            voice->Deselect();
        return done;
    };
    return {
        {"eighths added to a bar",
         [=](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = anyMeasure(r, s);
             const int voice = 2 + pick(r, 2);
             const double start = 0.125 * pick(r, 6);
             return measure->AddNoteAtFraction(&rec, 60 + pick(r, 12), start, 0x40, voice) &&
                    measure->AddNoteAtFraction(&rec, 60 + pick(r, 12), start + 0.125, 0x40, voice);
         }},
        {"slur or trill added",
         [=](R& r, Rec& rec, CScore& s) {
             CMeasure& measure = *anyMeasure(r, s);
             return CAnchoredSpanData::CreateWithUndo(rec, pick(r, 2) ? kSlurDataKind : kTrillDataKind, 0, measure,
                                                      0x800 * pick(r, 4), measure, 0x5000) != nullptr;
         }},
        {"measures of a staff hidden",
         [=](R& r, Rec& rec, CScore& s) { return anyStaff(r, s)->HideAllMeasuresWithUndo(&rec); }},
        {"hidden measures of a staff shown",
         [=](R& r, Rec& rec, CScore& s) {
             const int first = pick(r, manager(s)->GetSystemCount());
             return anyStaff(r, s)->ShowRangeWithUndo(&rec, first, first + pick(r, 3), pick(r, 2) == 1);
         }},
        {"selected stems beamed",
         [=](R& r, Rec& rec, CScore& s) {
             const int voice = 2 + pick(r, 2);
             return withSelection(
                 r, s, [&](CStaff& staff) { return staff.BeamSelectedWithUndo(&rec, voice, false) != nullptr; });
         }},
        {"selected stems unbeamed",
         [=](R& r, Rec& rec, CScore& s) {
             // It answers whether the stems all sat in one beam; whatever it recorded is done.
             return withSelection(r, s, [&](CStaff& staff) { return staff.UnbeamSelectedWithUndo(&rec) || true; });
         }},
        {"permanent voices of the selection cleared",
         [=](R& r, Rec& rec, CScore& s) {
             return withSelection(r, s,
                                  [&](CStaff& staff) { return staff.ClearPermanentVoiceOfSelectionWithUndo(&rec); });
         }},
        {"single-stem beams dropped",
         [=](R& r, Rec& rec, CScore& s) { return anyStaff(r, s)->DropSingleStemBeamsWithUndo(&rec); }},
        {"invalid markings removed",
         [=](R& r, Rec& rec, CScore& s) { return anyStaff(r, s)->RemoveInvalidSpanningMarkingsWithUndo(&rec); }},
        {"slur and trill properties applied",
         [=](R& r, Rec& rec, CScore& s) {
             CStaff& staff = *anyStaff(r, s);
             const int value = pick(r, 8);
             return staff.ApplySlurProperties(&rec, 10 * value, value % 2 == 1) &&
                    staff.ApplyTrillProperties(&rec, value);
         }},
        {"tuplets made over the beams of a pattern",
         [=](R& r, Rec& rec, CScore& s) {
             // The beams of the run hold eighths, with rests of the fixture's columns around some of them.
             static const char* const patterns[] = {"E0E0", "E0E0E0", "e0E0E0", "E0E0d0"};
             return anyStaff(r, s)->InsertTupletsWithUndo(&rec, patterns[pick(r, 4)], 3, 2, "3") >= 0;
         }},
        {"staff renamed and its track name kept",
         [=](R& r, Rec& rec, CScore& s) {
             CStaff& staff = *anyStaff(r, s);
             return staff.SetNameAndAbbreviationWithUndo(&rec, pick(r, 2) ? "Oboe" : "Horn", "") &&
                    staff.UpdateTrackNameEvent(&rec) != nullptr;
         }},
    };
}

void RunStaffPasses(std::uint32_t seed) {
    TScoreUndoFixture fixture(true);
    const TUndoRunResult result = RunUndoProperty(fixture.document, StaffPassActions(), seed, 1500);
    PrintUndoRun(seed, result);
    EXPECT_EQ(result.failure, "");
}

TEST(CStaffPassesTest, RandomPassesUndoToTheSavedBytes) {
    RunStaffPasses(20261216);
    const std::uint32_t seed = UndoPropertyRunSeed();
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunStaffPasses(seed);
}

}  // namespace
}  // namespace corv::test
