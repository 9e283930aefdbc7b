// The chord's lists of the markings that touch it, its beam tools, the repair of its ties, its palette answers and
// the queries over a vertical event's voices.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <vector>

#include "base/UndoNames.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CBeamChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/PitchTestScore.h"
#include "symbols/PitchWord.h"
#include "symbols/TwoNoteChordScore.h"

namespace corv::test {
namespace {

// Drives chords, notes and vertical events through the edits and queries that concern their
// markings, and compares the answers with literal values. Edits with undo go through
// CheckEditUndoRedo, which leaves the edit in force, so the expectations after it read the edited
// score and a later step builds on it. The beam test is one long sequence of that kind, while the
// tie and palette cases get a fresh score each. Markings made as local variables are taken off
// their chord or event before the test ends, since they are destroyed before the score is.
constexpr std::int32_t kE4 = kC4 + 2;
// Pitches are counted in diatonic steps, not semitones: D, E, F and G make G4 four steps above C4.
constexpr std::int32_t kG4 = kC4 + 4;
// GetToolCommand2 answers with these numbers, by the chord's place in its beam: the first gives
// the right tool, one in the middle the middle tool and the last the left tool.
constexpr int kToolRightBeam = 16410;
constexpr int kToolMiddleBeam = 16411;
constexpr int kToolLeftBeam = 16412;

// Eighth chords of C4 and E4 at 0x1800, 0x3800 and 0x5800 of the first two bars.
struct TChordEditFixture : TTwoNoteChordScore {
    // Three chords a bar put chords[0] to chords[2] in the first bar and chords[3] to chords[5] in
    // the second.
    TChordEditFixture() : TTwoNoteChordScore(2, {0x1800, 0x3800, 0x5800}, CDurationChunk::kEighth) {}

    // An unbeamed chord gives an empty list, since the cast of a null beam is null. Comparing
    // whole lists also checks the order of the chords in the beam.
    std::vector<CDurationChunk*> StemsOf(const CStemChunk& chord) const {
        const auto* beam = dynamic_cast<const CBeamChunkData*>(chord.GetBeam());
        return beam ? beam->GetStems() : std::vector<CDurationChunk*>{};
    }
};

TEST(ChordMarkingsTest, TheBeamToolsStartEndAndJoinBeamsAndUndoToTheByte) {
    TChordEditFixture f;
    COperationRecorder* rec = &f.Recorder();
    CStemChunk* a = f.chords[0];
    CStemChunk* b = f.chords[1];
    CStemChunk* c = f.chords[2];
    {
        SCOPED_TRACE("Right Beam on the first chord: a new beam that it starts");
        CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return a->BeamRightWithUndo(rec); });
        // A beam may hold a single chord. The next blocks rely on that, growing and joining such
        // beams.
        EXPECT_EQ(f.StemsOf(*a), (std::vector<CDurationChunk*>{a}));
    }
    {
        SCOPED_TRACE("Left Beam on the third: the chord before is unbeamed, so a beam of its own");
        CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return c->BeamLeftWithUndo(rec); });
        EXPECT_EQ(f.StemsOf(*c), (std::vector<CDurationChunk*>{c}));
        EXPECT_NE(a->GetBeam(), c->GetBeam());
    }
    {
        SCOPED_TRACE("Middle Beam on the second joins both beams through it");
        // At this point a and c each have a beam of their own and b has none, so the edit has to
        // reach both neighbours and leave one beam where there were two.
        CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return b->BeamMiddleWithUndo(rec); });
        EXPECT_EQ(f.StemsOf(*b), (std::vector<CDurationChunk*>{a, b, c}));
        EXPECT_EQ(a->GetBeam(), c->GetBeam());
        EXPECT_EQ(a->GetToolCommand2(), kToolRightBeam);
        EXPECT_EQ(b->GetToolCommand2(), kToolMiddleBeam);
        EXPECT_EQ(c->GetToolCommand2(), kToolLeftBeam);
    }
    {
        SCOPED_TRACE("Right Beam on a chord inside the beam splits it there");
        CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return b->BeamRightWithUndo(rec); });
        // The chord that was in the middle now leads the second part, which is why its tool answer
        // changes from middle to right.
        EXPECT_EQ(f.StemsOf(*b), (std::vector<CDurationChunk*>{b, c}));
        EXPECT_NE(a->GetBeam(), b->GetBeam());
        EXPECT_EQ(b->GetToolCommand2(), kToolRightBeam);
    }
    // A chord of one beam does not join another: the chord of the next bar beamed with the one after it keeps
    // that beam when Left Beam asks for the beam of the chord before.
    CStemChunk* d = f.chords[3];
    CStemChunk* e = f.chords[4];
    // Sets up the refusal below: d gets a beam of its own, the last chord gets another, and Right
    // Beam on e then takes the last chord in, giving {d} and {e, chords[5]}.
    CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return d->BeamRightWithUndo(rec); });
    CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return f.chords[5]->BeamLeftWithUndo(rec); });
    CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return e->BeamRightWithUndo(rec); });
    EXPECT_EQ(f.StemsOf(*e), (std::vector<CDurationChunk*>{e, f.chords[5]}));
    f.Recorder().Begin(kUndoApplyAutoBeams);
    // The call is refused, so it runs in an operation opened and closed by hand, and the two
    // comparisons after it show that neither beam was touched.
    EXPECT_FALSE(e->BeamLeftWithUndo(rec));
    f.Recorder().End();
    EXPECT_EQ(f.StemsOf(*d), (std::vector<CDurationChunk*>{d}));
    EXPECT_EQ(f.StemsOf(*e), (std::vector<CDurationChunk*>{e, f.chords[5]}));
}

TEST(ChordMarkingsTest, RepairingTiesGivesAnIncompleteTieItsNoteOrDeletesIt) {
    struct TCase {
        const char* what;
        // Breaks the tie from the first chord's C4 to the second's and answers the chord to repair.
        std::function<CStemChunk*(TChordEditFixture&, CTieChunkData&)> breakTie;
        bool tied;  // the C4s are tied again
    };
    const TCase cases[] = {
        {"a tie out without its end note takes the next C4",
         [](TChordEditFixture& f, CTieChunkData& tie) {
             // End 1 of a tie is its end note and end 0 its start note. Clearing one end leaves
             // the tie on the other note's chord, which is the chord to repair.
             tie.SetNote(1, nullptr);
             return f.chords[0];
         },
         true},
        {"a tie in without its start note takes the C4 before",
         [](TChordEditFixture& f, CTieChunkData& tie) {
             tie.SetNote(0, nullptr);
             return f.chords[1];
         },
         true},
        {"a tie out that finds no C4 is deleted",
         [](TChordEditFixture& f, CTieChunkData& tie) {
             tie.SetNote(1, nullptr);
             // Lowering the second chord's C4 by a step leaves no C4 there for the tie to find, so
             // the repair has to delete the tie.
             f.chords[1]->GetNotes()[0]->SetPitch(kC4 - 1, true);
             return f.chords[0];
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TChordEditFixture f;
        COperationRecorder* rec = &f.Recorder();
        CNoteChunk* from = f.chords[0]->GetNotes()[0];
        f.Recorder().Begin(kUndoInsertTie);
        // Only the C4s are tied here. The E4s stay untied, so a tie between them later can come
        // from the repair alone.
        auto* tie = dynamic_cast<CTieChunkData*>(from->TieToNextAutoWithUndo(rec, false));
        f.Recorder().End();
        ASSERT_NE(tie, nullptr);
        CStemChunk* repaired = c.breakTie(f, *tie);
        // Guards the case itself: a tie that was still whole would leave the repair with nothing
        // to do.
        ASSERT_FALSE(tie->IsComplete());
        CNoteChunk* c4 = f.chords[1]->GetNotes()[0];
        CNoteChunk* e4 = f.chords[0]->GetNotes()[1];
        // The broken tie keeps the layout it had while it was whole; undo lays it out as it was.
        CheckEditUndoRedo(f, kUndoInsertTie, [&] { return repaired->RepairTiesWithUndo(rec); });
        if (!c.tied) {
            // Index 1 asks for the tie that leaves a note and 0 for the one that arrives, as with
            // the ends of the tie.
            EXPECT_EQ(from->GetTie(1), nullptr);
            continue;
        }
        EXPECT_EQ(from->GetNextTiedNote(), c4);
        EXPECT_EQ(e4->GetNextTiedNote(), f.chords[1]->GetNotes()[1]) << "a chord left with a tied note ties its others";
        // One undo takes back both effects of the repair: the C4 tie is incomplete again and the
        // E4 tie is gone.
        ASSERT_TRUE(f.History().Undo());
        EXPECT_FALSE(tie->IsComplete());
        EXPECT_EQ(e4->GetTie(1), nullptr);
        ASSERT_TRUE(f.History().Redo());
        // The note pointers fetched before the edit are used again after undo and redo, so the
        // notes have to stay the same objects throughout.
        EXPECT_EQ(from->GetNextTiedNote(), c4);
        EXPECT_EQ(e4->GetNextTiedNote(), f.chords[1]->GetNotes()[1]);
    }
}

TEST(ChordMarkingsTest, TheChordListsTheMarkingsThatTouchItByFamily) {
    TPitchScore s;
    CStemChunk* chord = s.AddChord(0, 0x2000, {{kC4, 0}});
    CSlurChunkData slur(s.Next());
    CTrillChunkData trill(s.Next());
    CTupletChunkData tuplet(s.Next());

    // AddSlur takes a long marking of another family too, so it has to refuse by kind and leave
    // the chord's lists alone.
    EXPECT_FALSE(chord->AddSlur(trill)) << "a trill is no slur";
    ASSERT_TRUE(chord->AddTrill(trill));
    ASSERT_TRUE(chord->AddSlur(slur));
    EXPECT_EQ(chord->GetSlur(0), &slur);
    EXPECT_EQ(chord->GetTrill(0), &trill);
    EXPECT_EQ(chord->GetSlur(1), nullptr);
    // An index past the end or below zero answers null, which lets a caller count upwards until
    // nothing comes back.
    EXPECT_EQ(chord->GetTrill(-1), nullptr);
    // The trill was added before the slur and stands first in the combined list.
    EXPECT_EQ(chord->GetCoveringLines(), (std::vector<CLongChunkData*>{&trill, &slur}));
    EXPECT_EQ(slur.GetFirstMember(), chord) << "the slur took the chord";

    EXPECT_FALSE(chord->RemoveTrill(slur));
    ASSERT_TRUE(chord->RemoveSlur(slur));
    EXPECT_EQ(chord->GetSlur(0), nullptr);
    // Links run both ways: adding made the chord a member of the slur, and removing has to clear
    // that side as well.
    EXPECT_EQ(slur.GetFirstMember(), nullptr) << "the slur let the chord go";
    EXPECT_FALSE(chord->RemoveSlur(slur)) << "not listed any more";
    ASSERT_TRUE(chord->RemoveTrill(trill));

    // A tuplet takes duration chunks, which list it too; a note is refused.
    CLongChunkData& marking = tuplet;
    ASSERT_TRUE(marking.AddMember(*chord));
    EXPECT_EQ(chord->GetTuplet(0), &tuplet);
    EXPECT_FALSE(marking.AddMember(*chord->GetNotes()[0]));
    chord->RemoveTuplet(tuplet);
}

TEST(ChordMarkingsTest, ThePaletteAnswersOfAChordAndItsNote) {
    struct TCase {
        const char* what;
        int code;
        int dots;
        bool grace;
        int notes;
        std::int32_t headKind;
        std::array<int, 5> tools;  // GetToolCommand to GetToolCommand5 of the chord
    };
    // The expected numbers follow simple sums: the first is 16399 plus the code, so code 9 gives
    // 16408; the fourth is 16431 plus the dots, or 0 without dots; the fifth is 16568 plus the
    // head kind, so kind 3 gives 16571.
    const TCase cases[] = {
        {"a quarter", CDurationChunk::kQuarter, 0, false, 2, 0, {16403, 0, 0, 0, 0}},
        {"a dotted half of one note", CDurationChunk::kHalf, 1, false, 1, 3, {16402, 0, 0, 16432, 16571}},
        {"a double-dotted grace eighth", CDurationChunk::kEighth, 2, true, 1, 0, {16404, 0, 16413, 16433, 16568}},
        {"a head kind outside 0..5 answers none", 9, 0, false, 1, 6, {16408, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPitchScore s;
        // The number of notes matters for the fifth answer: the chord of two notes gives 0, while
        // a chord of one gives the head kind of its note.
        CStemChunk* chord = c.notes == 1 ? s.AddChord(0, 0x2000, {{kC4, 0}}, c.code)
                                         : s.AddChord(0, 0x2000, {{kC4, 0}, {kG4, 0}}, c.code);
        chord->SetDots(c.dots);
        chord->GetVerticalEvent()->SetGrace(c.grace);
        chord->GetNotes()[0]->SetHeadKind(c.headKind);
        const std::array<int, 5> tools = {chord->GetToolCommand(), chord->GetToolCommand2(), chord->GetToolCommand3(),
                                          chord->GetToolCommand4(), chord->GetToolCommand5()};
        EXPECT_EQ(tools, c.tools);
        const CNoteChunk& note = *chord->GetNotes()[0];
        EXPECT_EQ(note.GetToolCommand4(), c.tools[3]) << "as the chord";
        // A note answers for itself however many notes its chord has, so the first case expects
        // 16568 here where its chord gave 0.
        EXPECT_EQ(note.GetToolCommand5(), c.headKind <= 5 ? 16568 + c.headKind : 0) << "its own head kind";
    }
}

TEST(ChordMarkingsTest, ArpeggioTremoloAndDynamicQueriesOfAChord) {
    TPitchScore s;
    CDynaSymbolChunk dynamic(s.Next());
    CStemChunk* chord = s.AddChord(0, 0x2000, {{kC4, 0}, {kE4, 0}, {kG4, 0}});
    CStemChunk* partner = s.AddChord(0, 0x4000, {{kC4, 0}});
    EXPECT_EQ(chord->GetLowestArpeggioNote(), nullptr) << "no arpeggio";
    EXPECT_FALSE(chord->GetNotes()[1]->IsCoveredByArpeggio());

    auto* arpeggio = new CArpeggioChunk(s.Next());
    arpeggio->SetVerticalEvent(chord->GetVerticalEvent());
    // The range takes bare steps, top first, so the pitch words are reduced with StepOf. It runs
    // from G4 down to E4 and leaves the C4 out.
    arpeggio->SetPitchRange(pitchword::StepOf(kG4), pitchword::StepOf(kE4));
    EXPECT_FALSE(chord->GetNotes()[0]->IsCoveredByArpeggio());
    EXPECT_TRUE(chord->GetNotes()[1]->IsCoveredByArpeggio());
    EXPECT_EQ(chord->GetLowestArpeggioNote(), chord->GetNotes()[1]);
    EXPECT_EQ(chord->GetHighestArpeggioNote(), chord->GetNotes()[2]);

    EXPECT_EQ(chord->GetTremoloPartner(), nullptr);
    ASSERT_NE(CLongTremoloChunkData::Create(*chord, *partner), nullptr);
    EXPECT_EQ(chord->GetTremoloPartner(), partner);
    // The tremolo is made once, from the first chord, and has to be found from either end.
    EXPECT_EQ(partner->GetTremoloPartner(), chord);

    // A velocity is stored as a percentage of the volume of the dynamic mark in force.
    CNoteChunk& note = *chord->GetNotes()[0];
    note.SetVelocity(50);
    EXPECT_EQ(note.GetVelocity(), 50) << "no mark in force";
    dynamic.SetVolume(80);
    chord->GetVerticalEvent()->SetDynamic(&dynamic);
    // The stored 50 is untouched; it now counts as 50 percent of the mark's 80, which is 40.
    EXPECT_EQ(note.GetVelocity(), 40);
    // The mark is a local that is destroyed before the score, so the event must let go of it
    // first.
    chord->GetVerticalEvent()->SetDynamic(nullptr);
}

TEST(VerticalEventQueriesTest, TheImageRectangleNotesAndTablatureAreTakenOverTheVoices) {
    CVerticalEventChunk event(1);
    // The edges start as a search for extremes does, INT_MAX for left and top and 0 for right and
    // bottom, so an event without images answers an inverted rectangle.
    EXPECT_EQ(event.GetImageLeft(), INT_MAX) << "empty";
    EXPECT_EQ(event.GetImageTop(), INT_MAX);
    EXPECT_EQ(event.GetImageRight(), 0);
    EXPECT_EQ(event.GetImageBottom(), 0);
    EXPECT_TRUE(event.CollectNotes().empty());

    auto* chord = new CStemChunk(2, CDurationChunk::kQuarter, 0);
    auto* rest = new CRestChunk(3, CDurationChunk::kQuarter, 0);
    auto* tab = new CTabulatureStemChunk(4, CDurationChunk::kQuarter, 0);
    // The chord goes into slot 1 before the rest goes into slot 0, so the order of adding differs
    // from the order of the slots.
    int slot = 1;
    ASSERT_TRUE(event.AddDurationChunk(*chord, slot));
    slot = 0;
    ASSERT_TRUE(event.AddDurationChunk(*rest, slot));
    CNoteChunk* low = chord->AddNewNote(5, kC4);
    CNoteChunk* high = chord->AddNewNote(6, kG4);
    low->SetSourceImageRect({100, 220, 120, 230, 0});
    high->SetSourceImageRect({104, 200, 124, 210, 0});
    rest->SetSourceImageRect({90, 205, 98, 240, 0});
    // Each edge comes from a different place: left 90 and bottom 240 from the rest, top 200 and
    // right 124 from the upper note. Leaving out any one of the three rectangles' parts in this
    // would show.
    EXPECT_EQ(event.GetImageLeft(), 90);
    EXPECT_EQ(event.GetImageTop(), 200);
    EXPECT_EQ(event.GetImageRight(), 124);
    EXPECT_EQ(event.GetImageBottom(), 240);
    EXPECT_EQ(event.CollectNotes(), (std::vector<CNoteBaseChunk*>{low, high})) << "the rest has none";

    EXPECT_FALSE(event.HasTablatureVoice());
    // This is a separate question from HasTablatureVoice, which looks at the voices; outside a
    // measure the answer is no.
    EXPECT_FALSE(event.IsTablature()) << "in no measure";
    slot = 3;
    ASSERT_TRUE(event.AddDurationChunk(*tab, slot));
    CTabulatureNoteChunk* fretted = tab->AddNewNote(7);
    EXPECT_TRUE(event.HasTablatureVoice());
    // Slot 3 comes after the chord's slot 1, so the fretted note follows the two ordinary ones.
    EXPECT_EQ(event.CollectNotes(), (std::vector<CNoteBaseChunk*>{low, high, fretted}));
    std::vector<CTabulatureNoteChunk*> tabNotes;
    event.CollectTablatureNotes(tabNotes);
    EXPECT_EQ(tabNotes, std::vector<CTabulatureNoteChunk*>{fretted});
}

}  // namespace
}  // namespace corv::test
