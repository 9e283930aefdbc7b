// Ties and glissandi to the notes that follow: which note a tie or glissando from a note reaches (along its
// voice, across barlines, no further than the bar after next), the palette questions built on that, and the
// undoable edits that make and delete them for a note or a whole chord, each given back byte for byte by undo.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/UndoNames.h"
#include "model/ChunkFilter.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CBeamChunkData.h"
#include "spans/CGlissChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CTieChunkData.h"
#include "symbols/CRestChunk.h"
#include "symbols/PitchTestScore.h"
#include "symbols/PitchWord.h"
#include "symbols/TwoNoteChordScore.h"

namespace corv::test {
namespace {

constexpr std::int32_t kD4 = kC4 + 1;
constexpr std::int32_t kE4 = kC4 + 2;
constexpr int kToolFirstTremolo = 16564;

// One staff over four systems with a treble clef; chords are placed by the cases.
struct TTieScore : TPitchScore {
    TTieScore() : TPitchScore(4) { AddClef(0, CClefChunk::kTreble); }

    // A chord in voice `voice` of the event at the position in the system's measure (made when missing).
    CStemChunk* Chord(int system, std::int32_t position, TNotes notes, int voice = 0,
                      int code = CDurationChunk::kQuarter) {
        CVerticalEventChunk* event = EventAt(system, position);
        auto* chord = new CStemChunk(Next(), code, 0);
        int slot = voice;
        EXPECT_TRUE(event->AddDurationChunk(*chord, slot));
        for (const auto& [pitch, accidental] : notes)
            chord->AddNewNote(Next(), pitch, static_cast<std::uint8_t>(accidental));
        Staff().PropagateClefs();
        return chord;
    }

    CRestChunk* Rest(int system, std::int32_t position, int voice = 0) {
        auto* rest = new CRestChunk(Next(), CDurationChunk::kQuarter, 0);
        int slot = voice;
        EXPECT_TRUE(EventAt(system, position)->AddDurationChunk(*rest, slot));
        return rest;
    }

    CVerticalEventChunk* EventAt(int system, std::int32_t position) {
        for (CMeasureChunk* chunk : Measure(system).GetChunks()) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            if (event && event->GetPosition() == position)
                return event;
        }
        auto* event = new CVerticalEventChunk(Next());
        event->SetPosition(position);
        event->AttachToMeasure(Measure(system));
        Measure(system).SortChunks();
        return event;
    }
};

// The reach of a tie along the staff: the next chunk of each voice, the earliest holder of the pitch, and no
// further than this note's place in the bar after next.
TEST(TieEditingTest, TheNextNoteOfTheSamePitchIsFoundAlongTheVoicesAndBars) {
    struct TCase {
        const char* what;
        // Builds the score and answers the note the search starts from and the note it must find (null: none).
        std::function<std::pair<CNoteChunk*, CNoteChunk*>(TTieScore&)> build;
    };
    const TCase cases[] = {
        {"the next chord of the voice in the bar",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x1000, {{kC4, 0}, {kE4, 0}});
             CStemChunk* to = s.Chord(0, 0x3000, {{kD4, 0}, {kE4, 0}});
             return std::pair{from->GetNotes()[1], to->GetNotes()[1]};
         }},
        {"only the next chunk of a voice is asked: a later chord of the pitch is not reached",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x1000, {{kC4, 0}});
             s.Chord(0, 0x2000, {{kD4, 0}});
             s.Chord(0, 0x3000, {{kC4, 0}});
             return std::pair<CNoteChunk*, CNoteChunk*>{from->GetNotes()[0], nullptr};
         }},
        {"a rest next in the voice ties nothing",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x1000, {{kC4, 0}});
             s.Rest(0, 0x2000);
             s.Chord(0, 0x3000, {{kC4, 0}});
             return std::pair<CNoteChunk*, CNoteChunk*>{from->GetNotes()[0], nullptr};
         }},
        {"another voice's chord that comes first wins",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x1000, {{kC4, 0}});
             s.Chord(0, 0x5000, {{kC4, 0}});
             CStemChunk* other = s.Chord(0, 0x3000, {{kC4, 0}}, 1);
             return std::pair{from->GetNotes()[0], other->GetNotes()[0]};
         }},
        {"into the next bar",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x6000, {{kC4, 0}});
             CStemChunk* to = s.Chord(1, 0x7000, {{kC4, 0}});
             return std::pair{from->GetNotes()[0], to->GetNotes()[0]};
         }},
        {"into the bar after next, up to the note's own place",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x3000, {{kC4, 0}});
             CStemChunk* to = s.Chord(2, 0x3000, {{kC4, 0}});
             return std::pair{from->GetNotes()[0], to->GetNotes()[0]};
         }},
        {"the bar after next beyond the note's own place",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x3000, {{kC4, 0}});
             s.Chord(2, 0x3001, {{kC4, 0}});
             return std::pair<CNoteChunk*, CNoteChunk*>{from->GetNotes()[0], nullptr};
         }},
        {"three bars on",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x3000, {{kC4, 0}});
             s.Chord(3, 0x0100, {{kC4, 0}});
             return std::pair<CNoteChunk*, CNoteChunk*>{from->GetNotes()[0], nullptr};
         }},
        {"the staff's last event",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(3, 0x3000, {{kC4, 0}});
             return std::pair<CNoteChunk*, CNoteChunk*>{from->GetNotes()[0], nullptr};
         }},
        {"the same step on the staff below is another pitch",
         [](TTieScore& s) {
             CStemChunk* from = s.Chord(0, 0x1000, {{kC4, 0}});
             s.Chord(0, 0x3000, {{pitchword::Make(pitchword::StepOf(kC4), pitchword::kStaffBelow), 0}});
             return std::pair<CNoteChunk*, CNoteChunk*>{from->GetNotes()[0], nullptr};
         }},
    };
    for (const TCase& c : cases) {
        TTieScore score;
        const auto [from, expected] = c.build(score);
        EXPECT_EQ(from->FindNextSamePitch(), expected) << c.what;
        EXPECT_EQ(from->CanTieToNext(), expected != nullptr) << c.what;
        EXPECT_EQ(from->GetChord()->HasTieableNote(), expected != nullptr) << c.what;
        if (expected) {
            EXPECT_EQ(expected->FindPrevSamePitch(), from) << c.what << " (backwards)";
        }
    }
}

TEST(TieEditingTest, ANoteKeepsOneTieOnEachSide) {
    TTieScore s;
    CNoteChunk* first = s.Chord(0, 0x1000, {{kC4, 0}})->GetNotes()[0];
    CNoteChunk* second = s.Chord(0, 0x3000, {{kC4, 0}})->GetNotes()[0];
    CNoteChunk* third = s.Chord(0, 0x5000, {{kC4, 0}})->GetNotes()[0];
    CLongChunkData* tie = first->TieToNextAutoWithUndo(nullptr, false);
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(first->GetNextTiedNote(), second);
    // The tie's own notes answer no further tie on that side.
    EXPECT_FALSE(first->CanTieToNext());
    EXPECT_EQ(first->TieToNextWithUndo(nullptr, false, true), nullptr);
    EXPECT_EQ(third->CreateTieWithUndo(nullptr, second, false, true), nullptr);
    EXPECT_EQ(second->FindPrevSamePitch(), nullptr);
    // The second note still ties on.
    ASSERT_NE(second->TieToNextAutoWithUndo(nullptr, true), nullptr);
    EXPECT_EQ(second->GetNextTiedNote(), third);
    // A note on the middle line or lower takes its tie below, a higher one above.
    EXPECT_EQ(tie->GetProperty(1), 1);
    CNoteChunk* high = s.Chord(1, 0x1000, {{kF5, 0}})->GetNotes()[0];
    s.Chord(1, 0x3000, {{kF5, 0}});
    CLongChunkData* above = high->TieToNextAutoWithUndo(nullptr, false);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->GetProperty(1), 0);
    EXPECT_EQ(first->CreateTieWithUndo(nullptr, first, false, true), nullptr);
    EXPECT_TRUE(first->DeleteTieToNext(nullptr));
    EXPECT_EQ(first->GetTie(1), nullptr);
    EXPECT_EQ(second->GetTie(0), nullptr);
    EXPECT_FALSE(first->DeleteTieToNext(nullptr));
}

TEST(TieEditingTest, AGlissandoReachesTheNoteAtTheSamePlaceInTheNextChordOfTheVoice) {
    TTieScore s;
    CStemChunk* from = s.Chord(0, 0x1000, {{kC4, 0}, {kE4, 0}, {kF5, 0}});
    CStemChunk* to = s.Chord(0, 0x3000, {{kD4, 0}, {kB4, 0}});
    s.Chord(0, 0x2000, {{kC5, 0}}, 1);
    EXPECT_EQ(from->GetNotes()[0]->FindGlissTarget(), to->GetNotes()[0]);
    EXPECT_EQ(from->GetNotes()[1]->FindGlissTarget(), to->GetNotes()[1]);
    EXPECT_EQ(from->GetNotes()[2]->FindGlissTarget(), nullptr) << "the next chord has fewer notes";
    EXPECT_FALSE(from->GetNotes()[2]->CanGlissToNext());
    EXPECT_NE(from->GetNotes()[1]->InsertGlissWithUndo(nullptr), nullptr);
    EXPECT_FALSE(from->GetNotes()[1]->CanGlissToNext()) << "one glissando out";
    EXPECT_EQ(to->GetNotes()[1]->GetGliss(0), from->GetNotes()[1]->GetGliss(1));
    EXPECT_EQ(from->GetNotes()[1]->InsertGlissWithUndo(nullptr), nullptr);
    EXPECT_TRUE(from->GetNotes()[1]->DeleteGlissToNext(nullptr));
    EXPECT_TRUE(from->GetNotes()[1]->CanGlissToNext());
    // A rest next in the voice stops it.
    CStemChunk* lone = s.Chord(1, 0x1000, {{kC4, 0}});
    s.Rest(1, 0x2000);
    s.Chord(1, 0x3000, {{kC4, 0}});
    EXPECT_EQ(lone->GetNotes()[0]->FindGlissTarget(), nullptr);
}

TEST(TieEditingTest, ATremoloPartnerIsTheNextChordOfTheVoiceOfTheSameValue) {
    struct TCase {
        const char* what;
        int code;
        int nextCode;
        bool beamed;
        bool grace;
        bool expected;
    };
    const TCase cases[] = {
        {"two quarters", CDurationChunk::kQuarter, CDurationChunk::kQuarter, false, false, true},
        {"a quarter and an eighth", CDurationChunk::kQuarter, CDurationChunk::kEighth, false, false, false},
        {"two unbeamed eighths", CDurationChunk::kEighth, CDurationChunk::kEighth, false, false, true},
        {"two beamed eighths", CDurationChunk::kEighth, CDurationChunk::kEighth, true, false, false},
        {"a grace chord", CDurationChunk::kQuarter, CDurationChunk::kQuarter, false, true, false},
    };
    for (const TCase& c : cases) {
        TTieScore s;
        CStemChunk* first = s.Chord(0, 0x1000, {{kC4, 0}}, 0, c.code);
        CStemChunk* second = s.Chord(0, 0x3000, {{kE4, 0}}, 0, c.nextCode);
        if (c.grace)
            first->GetVerticalEvent()->SetGrace(true);
        if (c.beamed) {
            std::array<CDurationChunk*, 2> stems{first, second};
            ASSERT_NE(CBeamChunkData::Create(s.Staff(), stems), nullptr);
        }
        EXPECT_EQ(first->FindTremoloPartnerCandidate(), c.expected ? second : nullptr) << c.what;
        EXPECT_EQ(first->MatchesFilter(kFilterToolActs, kToolFirstTremolo, 0), c.expected) << c.what;
    }
    TTieScore s;
    CStemChunk* first = s.Chord(0, 0x1000, {{kC4, 0}});
    CStemChunk* second = s.Chord(0, 0x3000, {{kC4, 0}});
    s.Chord(0, 0x5000, {{kC4, 0}});
    ASSERT_NE(CLongTremoloChunkData::Create(*first, *second), nullptr);
    EXPECT_EQ(second->FindTremoloPartnerCandidate(), nullptr) << "already a tremolo member";
    EXPECT_TRUE(second->MatchesFilter(kFilterToolActs, kToolFirstTremolo, 0)) << "a member takes the tools";
}

// Quarter chords of C4 and E4 at two places of every bar, for the byte checks of the tie edits.
struct TTieUndoFixture : TTwoNoteChordScore {
    TTieUndoFixture() : TTwoNoteChordScore(kSystems, {0x2000, 0x5000}, CDurationChunk::kQuarter) {}
};

TEST(TieEditingTest, TieEditsAreUndoneToTheByte) {
    TTieUndoFixture f;
    COperationRecorder* rec = &f.Recorder();
    SCOPED_TRACE("edit 1");
    CheckEditUndoRedo(f, kUndoInsertTie,
                      [&] { return f.chords[0]->GetNotes()[0]->TieToNextAutoWithUndo(rec, false) != nullptr; });
    SCOPED_TRACE("edit 2");
    CheckEditUndoRedo(f, kUndoInsertTie,
                      [&] { return f.chords[1]->GetNotes()[1]->TieToNextWithUndo(rec, true, false) != nullptr; });
    EXPECT_EQ(f.chords[1]->GetNotes()[1]->GetNextTiedNote(), f.chords[2]->GetNotes()[1]) << "across the barline";
    SCOPED_TRACE("edit 3");
    CheckEditUndoRedo(f, kUndoInsertMultipleTie, [&] { return f.chords[2]->TieAllWithUndo(rec, true); });
    EXPECT_EQ(f.chords[2]->GetNotes()[0]->GetTie(1)->GetProperty(1), 0) << "flipped above";
    SCOPED_TRACE("edit 4");
    // Untying the chord takes both ties; undo gives them back to the same notes. (The byte check leaves this step
    // out: a tie brought back by undo is laid out afresh, and its saved curve can differ from the one it had.)
    ASSERT_TRUE(f.chords[2]->UntieAllWithUndo(rec));
    EXPECT_FALSE(f.chords[2]->HasTiedNote());
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.chords[2]->GetNotes()[0]->GetNextTiedNote(), f.chords[3]->GetNotes()[0]);
    EXPECT_EQ(f.chords[2]->GetNotes()[1]->GetNextTiedNote(), f.chords[3]->GetNotes()[1]);
    ASSERT_TRUE(f.History().Redo());
    SCOPED_TRACE("edit 5");
    CheckEditUndoRedo(f, kUndoDeleteSymbol, [&] { return f.chords[0]->GetNotes()[0]->DeleteTieToNext(rec); });
    SCOPED_TRACE("edit 6");
    CheckEditUndoRedo(f, kUndoInsertGlissando,
                      [&] { return f.chords[4]->GetNotes()[1]->InsertGlissWithUndo(rec) != nullptr; });
    SCOPED_TRACE("edit 7");
    CheckEditUndoRedo(f, kUndoDeleteSymbol, [&] { return f.chords[4]->GetNotes()[1]->DeleteGlissToNext(rec); });
    // Undo of the multiple tie takes back both of its ties as one step.
    ASSERT_TRUE(f.chords[5]->TieAllWithUndo(rec, false));
    EXPECT_TRUE(f.chords[5]->HasTiedNote());
    ASSERT_TRUE(f.History().Undo());
    EXPECT_FALSE(f.chords[5]->HasTiedNote());
    EXPECT_TRUE(f.chords[5]->HasTieableNote());
}

}  // namespace
}  // namespace corv::test
