// Random edits of notes and chords (accidentals, pitches alone, along ties, on the staff above or below, and from MIDI
// keys, re-spelling, velocities, head kinds, stem lengths and flips, articulations, chord and voice splits, merges and
// selected deletions; notes inserted, deleted and moved to another chord; chords inserted with notes, deleted with
// their notes, hidden, changed and moved between voices and events), of the staves' voice programs and of the key and
// time signatures above them, and beams made over chords (by hand, by metre, copied from another bar, removed when
// trivial), voices reordered by context (a measure on to the end of the staff, or one event with the markings and beams
// that follow its voices), velocities compressed and notes added at a fraction of a bar, with undo and redo: undo must
// give back the saved bytes from before each edit, redo those from after it. One sequence has a fixed seed; the second
// takes a new seed every run (printed; CORV_UNDO_SEED=<seed> replays it).
// A third runs the tablature edits (notes made, deleted, typed, re-pitched, dragged and moved between voices; stems
// made, dotted, merged and deleted; notes added at a fraction of a bar) over a tablature staff.

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <vector>

#include "base/COperationRecorder.h"
#include "model/CPasteAssociations.h"
#include "model/CSystem.h"
#include "support/CTestEditDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/PitchTestScore.h"
#include "symbols/PitchWord.h"
#include "symbols/TablatureTestScore.h"

namespace corv::test {
namespace {

// Runs long random sequences of edits, undos and redos over a generated score and expects the
// harness to report no failure. A fixture builds the score, a table of named actions holds the
// edits, and RunUndoProperty is given both with a seed. An action draws its objects from the score
// as it stands at that moment, makes its edit through the recorder it is handed, and answers
// whether it did anything. Objects are never remembered between steps, except the time signature,
// as an edit may delete or re-create them. Random numbers come from one generator passed by
// reference, so the draws an action makes are part of what a seed means.
constexpr std::uint32_t kFixedSeed = 20261213;
// The lower bounds on edits and undos are fractions of this, 300 and 120 for a full run, so
// changing it moves them along.
constexpr int kSteps = 1200;

// Gives 0 to count - 1 and needs a count of at least 1, so callers with a list that may be empty
// go through AnyOf. The distribution's algorithm and the order in which a call's arguments are
// evaluated are left to the implementation, so a seed leads to the same edits only with the same
// compiler and library.
int Pick(std::mt19937& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

// Two staves over two systems under one time signature, a clef and a key on each staff, and in every measure
// three chords of one to three notes.
struct TChordFixture {
    TChordFixture() {
        CScore& score = document.m_score;
        // The raw pointer is kept because ownership moves to the score a few lines on while the
        // part is still being set up.
        auto owned = std::make_unique<CPart>(document.Next());
        CPart* part = owned.get();
        part->Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
        score.AddPart(std::move(owned));
        CSystemManager& manager = *part->GetSystemManager();
        manager.CreateStaff(0, CStaff::kNormal, 1);
        manager.CreateMeasuresForStaff(1);
        manager.CreateSystemAt(1, 2000);
        // Made after both systems exist, since it is linked to each of them here; the actions
        // change this one signature throughout a run.
        time = new CTimeSignatureChunk(document.Next());
        for (CSystem* system : manager.GetSystems())
            time->AddSystem(system, true);
        // Counts chords over the whole score, two staves by two measures by three positions, so 0
        // to 11. The remainders by 2, 3 and 5 vary code, number of notes and pitch independently
        // of each other.
        int n = 0;
        for (CStaff* staff : manager.GetStaves()) {
            for (CMeasure* measure : staff->GetMeasures()) {
                measure->SetShown(true);
                for (const std::int32_t position : {0x1000, 0x3000, 0x5000}) {
                    auto* event = new CVerticalEventChunk(document.Next());
                    event->SetPosition(position);
                    event->AttachToMeasure(*measure);
                    auto* chord = new CStemChunk(document.Next(), CDurationChunk::kQuarter + n % 2, 0);
                    int slot = -1;
                    event->AddDurationChunk(*chord, slot);
                    // Chord 7, for example, is an eighth with two notes, as 7 % 2 and 7 % 3 are
                    // both 1; they lie 2 and 4 steps above C4, and the second carries the 0x80
                    // accidental byte.
                    for (int i = 0; i <= n % 3; ++i)
                        chord->AddNewNote(document.Next(), kC4 + 2 * i + n % 5, i == 1 ? 0x80 : 0);
                    ++n;
                }
            }
            auto* key = new CKeySignatureChunk(document.Next());
            key->AddMeasure(staff->GetMeasure(0));
            key->SetKey(2, CKeySignatureChunk::kSharps, false);
            // The key is attached to the first measure alone, so the staff has to be relinked
            // after the key is set for the later measure to come under it.
            staff->RelinkKeySignatures();
            auto* clef = new CClefChunk(document.Next());
            clef->AttachToMeasure(*staff->GetMeasure(0));
            // The clef joined the measure after the events did, so the chunks are sorted before
            // the clefs are carried along the staff.
            staff->GetMeasure(0)->SortChunks();
            staff->PropagateClefs();
        }
    }

    CTestEditDocument document;
    CTimeSignatureChunk* time = nullptr;
};

CMeasure* AnyMeasure(std::mt19937& random, CScore& score) {
    CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    // A staff has one measure in each system, which is why the number of systems bounds the
    // measure index.
    return manager.GetStaff(Pick(random, manager.GetStaffCount()))->GetMeasure(Pick(random, manager.GetSystemCount()));
}

// The key signature a random measure starts, or null.
CKeySignatureChunk* AnyKey(std::mt19937& random, CScore& score) {
    // A measure that merely stands under an earlier key gives null, and the key actions then
    // answer false. Their edits therefore reach a key only through the measure that owns it.
    CMeasure* measure = AnyMeasure(random, score);
    return measure->OwnsKeySignature() ? measure->GetKeySignature() : nullptr;
}

template <typename T>
T* AnyOf(std::mt19937& random, const std::vector<T*>& found) {
    // The empty list is caught before Pick, which could not draw from a count of 0; no random
    // number is used up in that case.
    return found.empty() ? nullptr : found[static_cast<std::size_t>(Pick(random, static_cast<int>(found.size())))];
}

// Walks systems, then measures, then chunks, so the list has a fixed order for a given score and
// the same draw finds the same event on a replay. Clefs and other chunks drop out through the
// cast.
std::vector<CVerticalEventChunk*> Events(CScore& score) {
    std::vector<CVerticalEventChunk*> events;
    CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    for (CSystem* system : manager.GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                    events.push_back(event);
            }
        }
    }
    return events;
}

// A chord anywhere in the score, looked up afresh at every step (edits delete and re-create chords), or null.
CStemChunk* AnyChord(std::mt19937& random, CScore& score) {
    std::vector<CStemChunk*> chords;
    for (CVerticalEventChunk* event : Events(score)) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            // An empty slot or one that holds a rest fails the cast and is passed over, so the
            // list holds chords alone.
            if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)))
                chords.push_back(chord);
        }
    }
    return AnyOf(random, chords);
}

// A note of a random chord, or null when that chord has none.
CNoteChunk* AnyNote(std::mt19937& random, CScore& score) {
    // The chord is drawn first and the note second, so a note in a chord of one comes up more
    // often than a note in a chord of three.
    const CStemChunk* chord = AnyChord(random, score);
    return chord ? AnyOf(random, chord->GetNotes()) : nullptr;
}

std::vector<TUndoAction> ChordActions(const TChordFixture& fixture) {
    // The lambdas copy this pointer rather than refer to the fixture parameter, so they stay
    // usable after the function returns, for as long as the fixture itself lives.
    CTimeSignatureChunk* time = fixture.time;
    using R = std::mt19937;
    using Rec = COperationRecorder;
    const std::uint8_t accidentals[] = {0, 0x08, 0x20, 0x30, 0x80, 0xC0, 0x84};
    return {
        {"accidental",
         [accidentals](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             // The pattern of the table: a null object short-circuits to false, which tells the
             // harness that this step made no edit.
             return note && note->SetAccidentalWithUndo(&rec, accidentals[Pick(r, 7)]);
         }},
        {"pitch",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             return note && note->SetPitchWithUndo(&rec, kC4 + Pick(r, 12), Pick(r, 2) == 1);
         }},
        {"pitch drawn on the staff above or below",
         [](R& r, Rec& rec, CScore& s) {
             constexpr std::array<std::int32_t, 3> kFlags{pitchword::kOwnStaff, pitchword::kStaffAbove,
                                                          pitchword::kStaffBelow};
             CNoteChunk* note = AnyNote(r, s);
             // The step and the staff flag are drawn apart, so the same step can land on the own
             // staff, the one above or the one below.
             const std::int32_t pitch = pitchword::Make(pitchword::StepOf(kC4) + Pick(r, 12), kFlags[Pick(r, 3)]);
             return note && note->SetPitchWithUndo(&rec, pitch, Pick(r, 2) == 1);
         }},
        {"velocity dragged",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             if (!note)
                 return false;
             // One to three velocities are set within one recorded edit, as a drag does, so a
             // single undo has to return to the value before the first of them.
             for (int step = Pick(r, 3); step >= 0; --step) {
                 if (!note->SetRawVelocityWithUndo(&rec, Pick(r, 128)))
                     return false;
             }
             return true;
         }},
        {"head kind",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             // Head kinds 0 to 5 are drawn.
             return note && note->SetParam4WithUndo(&rec, Pick(r, 6));
         }},
        {"note inserted",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             return chord && CreateNote(&rec, *chord, kC4 + Pick(r, 12)) != nullptr;
         }},
        {"note deleted",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             return note && note->DeleteWithUndo(&rec);
         }},
        {"note to another chord",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             CStemChunk* chord = AnyChord(r, s);
             // Note and chord are drawn independently, so the target can turn out to be the chord
             // the note is already in.
             return note && chord && note->ChangeStemWithUndo(&rec, *chord);
         }},
        {"chord inserted with notes",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyOf(r, Events(s));
             // The slot runs from -1 to 3 and the code over four values from a half note up, so
             // the insertion is asked for with and without a slot number.
             CDurationChunk* made = event ? event->InsertDurationChunkWithUndo(&rec, kStemKind, Pick(r, 5) - 1,
                                                                               CDurationChunk::kHalf + Pick(r, 4))
                                          : nullptr;
             auto* chord = dynamic_cast<CStemChunk*>(made);
             if (!chord)
                 return false;
             // One to three notes go into the new chord inside the same recorded edit, so undo has
             // to remove the notes and the chord together.
             for (int i = Pick(r, 3); i >= 0; --i) {
                 if (!CreateNote(&rec, *chord, kC4 + Pick(r, 12)))
                     return false;
             }
             return true;
         }},
        {"chord deleted with its notes",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             return chord && chord->DeleteWithUndo(&rec);
         }},
        {"chord hidden",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             return chord && chord->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"chord parameter",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             const int index = Pick(r, 5);
             // The whole array is filled before one entry is used, so a step draws the same amount
             // of numbers whichever index came up. Each entry has the range that fits its
             // parameter.
             const std::int32_t values[] = {Pick(r, 4), Pick(r, 5), CDurationChunk::kHalf + Pick(r, 4), Pick(r, 2),
                                            Pick(r, 3)};
             return chord && chord->SetParamWithUndo(&rec, index, values[index]);
         }},
        {"chord to another voice",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             return chord && chord->SetVoiceWithUndo(&rec, Pick(r, CVerticalEventChunk::kVoiceSlots));
         }},
        {"chord to another event",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             CVerticalEventChunk* event = AnyOf(r, Events(s));
             return chord && event && chord->MoveToVerticalEventWithUndo(&rec, *event, Pick(r, 5) - 1);
         }},
        {"voice program",
         [](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = AnyMeasure(r, s);
             const std::uint8_t programs[] = {0, 1, 40, 73, 255};
             return measure->GetStaff()->SetVoiceInstrumentWithUndo(&rec, Pick(r, 4), programs[Pick(r, 5)]);
         }},
        {"stem length",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             // Gives -2048 to 2048 in whole steps of 256, which covers both directions and a
             // length of zero.
             return chord && chord->SetStemLengthWithUndo(&rec, 256 * (Pick(r, 17) - 8));
         }},
        {"stem flipped",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             return chord && chord->FlipStemWithUndo(&rec, false);
         }},
        {"chord transposed",
         [](R& r, Rec& rec, CScore& s) {
             // On the own staff: the spelling of notes on a neighbouring staff follows that staff's accidentals,
             // which the edits here do not recompute.
             CStemChunk* chord = AnyChord(r, s);
             // Shifts by -2 to 2 steps; a draw of 0 asks for no movement at all.
             return chord && chord->ShiftWithUndo(&rec, Pick(r, 5) - 2, 0);
         }},
        {"key changed",
         [](R& r, Rec& rec, CScore& s) {
             CKeySignatureChunk* key = AnyKey(r, s);
             return key &&
                    key->SetKeyWithUndo(&rec, static_cast<std::uint8_t>(Pick(r, 8)),
                                        Pick(r, 2) == 1 ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats,
                                        Pick(r, 2) == 1);
         }},
        {"key hidden",
         [](R& r, Rec& rec, CScore& s) {
             CKeySignatureChunk* key = AnyKey(r, s);
             return key && key->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"key inserted",
         [](R& r, Rec& rec, CScore& s) {
             // The id comes from the recorder rather than from the fixture's document counter, as
             // the new key is part of a recorded edit.
             return InsertKeySignature(&rec, static_cast<TObjectId>(rec.NewObjectId()), *AnyMeasure(r, s)) != nullptr;
         }},
        {"key deleted",
         [](R& r, Rec& rec, CScore& s) {
             CKeySignatureChunk* key = AnyKey(r, s);
             return key && key->Delete(&rec);
         }},
        {"time changed",
         [time](R& r, Rec& rec, CScore&) {
             const std::int32_t denominators[] = {0, 2, 4, 8};
             return time->SetSignatureWithUndo(&rec, 1 + Pick(r, 7), denominators[Pick(r, 4)], Pick(r, 2) == 1);
         }},
        {"time hidden", [time](R& r, Rec& rec, CScore&) { return time->SetHiddenWithUndo(&rec, Pick(r, 2) == 1); }},
        {"articulation",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             return chord && chord->ChangeArticulationWithUndo(&rec, 1 + Pick(r, 15), Pick(r, 2) == 1);
         }},
        {"key from a MIDI key",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             // MIDI keys 55 to 78, about two octaves around the fixture's pitches.
             return note && note->SetMidiKeyWithUndo(55 + Pick(r, 24), &rec);
         }},
        {"note respelt",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             return note && note->RespellWithUndo(&rec);
         }},
        {"sounding velocity",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             // Runs up to 139, past MIDI's top of 127, while the raw velocity action above stops
             // at 127.
             return note && note->SetVelocityWithUndo(&rec, Pick(r, 140));
         }},
        {"velocity of an event",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyOf(r, Events(s));
             return event && event->SetNotesVelocityWithUndo(&rec, Pick(r, 128));
         }},
        {"chord split",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             return chord && chord->SplitWithUndo(&rec);
         }},
        {"voices split",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             if (!chord)
                 return false;
             // The event is fetched before the split, since the split may change where the chord
             // sits.
             CVerticalEventChunk* event = chord->GetVerticalEvent();
             chord->Select();
             const bool done = event->SplitVoices(&rec);
             // The selection is only a means of naming the voice, so it is taken back whatever the
             // outcome; left on, it would steer later actions that work on selected voices.
             chord->Deselect();
             return done;
         }},
        {"voices moved to another event",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             CVerticalEventChunk* target = AnyOf(r, Events(s));
             if (!chord || !target)
                 return false;
             chord->Select();
             // The source event is read from the chord before the move, and the target may be that
             // same event.
             const bool done = chord->GetVerticalEvent()->MoveSelectedVoicesTo(&rec, *target);
             chord->Deselect();
             return done;
         }},
        {"order keys swapped",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyOf(r, Events(s));
             if (!event)
                 return false;
             // The swap is tried with every occupied slot selected, rests included, and the whole
             // event is deselected afterwards.
             for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                 if (CDurationChunk* voice = event->GetVoiceChunk(slot))
                     voice->Select();
             }
             const bool done = event->SwapVoiceOrderKeys(&rec);
             event->Deselect();
             return done;
         }},
        {"events merged",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyOf(r, Events(s));
             CVerticalEventChunk* target = AnyOf(r, Events(s));
             // Two separate draws, so an event can be asked to merge into itself.
             return event && target && event->MergeInto(&rec, *target);
         }},
        {"selected voice deleted",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             if (!chord)
                 return false;
             chord->Select();
             // No Deselect follows as in the actions above, because the chord may have been
             // deleted by this call and the pointer must not be used again.
             return chord->GetVerticalEvent()->DeleteSelectedWithUndo(&rec) != CVerticalEventChunk::kDeleteRefused;
         }},
        {"beam over the free chords of a voice",
         [](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = AnyMeasure(r, s);
             const int voice = Pick(r, 2);
             std::vector<CDurationChunk*> chords;
             for (CMeasureChunk* chunk : measure->GetChunks()) {
                 const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                 auto* chord = event ? dynamic_cast<CStemChunk*>(event->GetVoiceChunk(voice)) : nullptr;
                 // Chords already in a beam are left out, so the list can be empty or hold a
                 // single chord; BeamChords is given it as it is and its answer decides whether
                 // the step counts.
                 if (chord && !chord->IsInBeam())
                     chords.push_back(chord);
             }
             return measure->BeamChords(&rec, chords);
         }},
        {"auto beam", [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->AutoBeamWithUndo(&rec); }},
        {"beams copied from another bar",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->CopyBeamsFrom(&rec, *AnyMeasure(r, s)) > 0; }},
        {"voices reordered on to the end of the staff",
         [](R& r, Rec& rec, CScore& s) {
             // The first flag is true in one draw out of four and the second in one out of two.
             return AnyMeasure(r, s)->ReorderVoicesEx(&rec, Pick(r, 4) == 0, Pick(r, 2) == 0);
         }},
        {"one event's voices reordered by context, the markings at its voices following",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyOf(r, Events(s));
             return event && event->ReorderVoicesWithUndo(&rec, Pick(r, 2) == 0);
         }},
        {"velocities compressed",
         [](R& r, Rec& rec, CScore& s) {
             // The factor is 0.25, 0.5 or 0.75, so neither 0 nor 1 is tried.
             return AnyMeasure(r, s)->CompressVelocitiesWithUndo(&rec, 0.25 * (1 + Pick(r, 3)));
         }},
        {"trivial beams removed",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->RemoveTrivialBeamsWithUndo(&rec) > 0; }},
        {"note added at a fraction of the bar",
         [](R& r, Rec& rec, CScore& s) {
             constexpr std::array<std::uint32_t, 4> kBits{0x80, 0x40, 0x180, 0};
             CMeasure* measure = AnyMeasure(r, s);
             // Keys 48 to 72 at 0, 1/4, 1/2 or 3/4 of the bar, in one of the four voices.
             const bool added = measure->AddNoteAtFraction(&rec, 48 + Pick(r, 25), 0.25 * Pick(r, 4), kBits[Pick(r, 4)],
                                                           Pick(r, 4)) != nullptr;
             // The editor's time pass after the edit.
             measure->RecalcEventTimes(false);
             return added;
         }},
        {"rest added at a fraction of the bar",
         [](R& r, Rec& rec, CScore& s) {
             constexpr std::array<std::uint32_t, 3> kBits{0x80, 0x200, 0xC0};
             CMeasure* measure = AnyMeasure(r, s);
             const bool added =
                 measure->AddRestAtFraction(&rec, 0.25 * Pick(r, 4), kBits[Pick(r, 3)], Pick(r, 4)) != nullptr;
             // The time pass runs whether or not a rest was added, and before the answer goes
             // back, so the harness sees the measure with its times settled.
             measure->RecalcEventTimes(false);
             return added;
         }},
        {"whole rest added",
         [](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = AnyMeasure(r, s);
             const bool added = measure->AddWholeRest(&rec) != nullptr;
             // The answer is stored first because the time pass has to come between the edit and
             // the return.
             measure->RecalcEventTimes(false);
             return added;
         }},
        {"measure pasted into another",
         [](R& r, Rec& rec, CScore& s) {
             // A fresh set for each paste, so nothing noted during one paste can reach the next.
             CPasteAssociations associations;
             const CMeasure* source = AnyMeasure(r, s);
             // The offset is 0, 0x1000 or 0x2000. The second measure is drawn on its own and may
             // be the first one again.
             return source->PasteFrom(*AnyMeasure(r, s), &rec, associations, 0x1000 * Pick(r, 3));
         }},
    };
}

// Ties and glissandi made and deleted.
std::vector<TUndoAction> TieActions() {
    using R = std::mt19937;
    using Rec = COperationRecorder;
    // Kept apart from the chord table so that the seeds recorded without ties keep their own set
    // of actions; RunSequence appends these at the end on request.
    return {
        {"tie to the next note",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             return note && note->TieToNextAutoWithUndo(&rec, Pick(r, 2) == 0) != nullptr;
         }},
        {"chord tied to the next",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             // Ties a whole chord in one recorded edit, so undo has to take back several ties at
             // once.
             return chord && chord->TieAllWithUndo(&rec, Pick(r, 2) == 0);
         }},
        {"chord untied",
         [](R& r, Rec& rec, CScore& s) {
             CStemChunk* chord = AnyChord(r, s);
             return chord && chord->UntieAllWithUndo(&rec);
         }},
        {"glissando inserted or deleted",
         [](R& r, Rec& rec, CScore& s) {
             CNoteChunk* note = AnyNote(r, s);
             if (!note)
                 return false;
             // Works as a switch: a note with an outgoing glissando loses it, another gets one.
             // Both directions therefore come up in a run without a second action.
             return note->GetGliss(1) ? note->DeleteGlissToNext(&rec) : note->InsertGlissWithUndo(&rec) != nullptr;
         }},
    };
}

// The fixture is declared before the actions and outlives them, as some hold a pointer to its time
// signature. It is built anew for each run, so a seed starts from the same score.
void RunSequence(std::uint32_t seed, bool withTieEdits = false) {
    TChordFixture fixture;
    std::vector<TUndoAction> actions = ChordActions(fixture);
    if (withTieEdits) {
        // The temporary table lives until the loop ends, so its entries can be moved out one by
        // one.
        for (TUndoAction& action : TieActions())
            actions.push_back(std::move(action));
    }
    const TUndoRunResult result = RunUndoProperty(fixture.document, actions, seed, kSteps);
    // Printed for passing runs as well, so a table that has drifted towards refusals shows in the
    // counts before it falls under the bounds.
    std::cout << "seed " << seed << ": " << result.edits << " edits, " << result.undos << " undos, " << result.redos
              << " redos\n";
    EXPECT_EQ(result.failure, "");
    // Without these bounds a run in which nearly every action answered false would pass with
    // nothing tested. With 1200 steps more than 300 edits and more than 120 undos are needed.
    EXPECT_GT(result.edits, kSteps / 4);
    EXPECT_GT(result.undos, kSteps / 10);
}

TEST(ChordUndoPropertyTest, FixedSeed) {
    RunSequence(kFixedSeed);
}

TEST(ChordUndoPropertyTest, FixedSeedWithTieEdits) {
    // The seed is that of the test above, but the longer table makes this a different sequence.
    RunSequence(kFixedSeed, true);
}

// Seeds that once failed: a chord moved to another voice slot (by itself, or by a paste's reordering of the
// voices) changed the accidentals in force later in the bar without spelling those notes again, so a later
// edit's pitch pass changed bytes that its undo did not give back.
TEST(ChordUndoPropertyTest, SeedsThatOnceFailed) {
    for (const std::uint32_t seed : {1592283711U, 461852044U}) {
        SCOPED_TRACE(seed);
        // Run without the tie edits, as a seed stands for a sequence only together with the table
        // it draws from. Changing an action, its draws or its place in the table can turn these
        // seeds into other sequences.
        RunSequence(seed);
    }
}

// Seeds with tie edits that once failed: a new pitch carried along a tie chain was undone by giving every note of
// the chain the first note's old pitch, wrong where the chain's pitches differed (a chord transposed, a pitch
// set); and an untie was undone without the tie's start note when that note's chord had moved to another staff.
TEST(ChordUndoPropertyTest, TieSeedsThatOnceFailed) {
    for (const std::uint32_t seed : {720145566U, 779543080U, 733274782U}) {
        SCOPED_TRACE(seed);
        // These seeds belong to the longer table, so the flag has to stay true for them.
        RunSequence(seed, true);
    }
}

// A tablature score with a stem of one to three notes in each bar's first two events, for the tablature edits.
struct TTablatureChords : TTablatureScore {
    TTablatureChords() {
        // Runs on across the measures, so neighbouring stems differ in voice, number of notes and
        // frets.
        int n = 0;
        for (CMeasure* measure : tab->GetMeasures()) {
            for (const std::int32_t position : {0x1000, 0x4000}) {
                CTabulatureStemChunk* stem = AddStem(*AddEvent(*measure, position), n % 2, CDurationChunk::kEighth, {});
                // The stem with n = 5, for example, goes into voice 1 and gets three notes on
                // strings 0, 2 and 4 with frets 5, 6 and 0.
                for (int i = 0; i <= n % 3; ++i) {
                    CTabulatureNoteChunk* note = stem->AddNewNote(document.Next());
                    note->SetParam(CTabulatureNoteChunk::kParamString, 2 * i);
                    note->SetParam(CTabulatureNoteChunk::kParamFret, (n + i) % 7);
                }
                ++n;
            }
            // The times are worked out once the measure has its events and stems, so the run
            // starts from a settled score.
            measure->RecalcEventTimes(false);
        }
    }
};

std::vector<CTabulatureStemChunk*> TabStems(CScore& score) {
    std::vector<CTabulatureStemChunk*> stems;
    for (CVerticalEventChunk* event : Events(score)) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            // Ordinary chords fail this cast just as tablature stems fail the one in AnyChord, so
            // the two sets of actions never draw each other's objects.
            if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(event->GetVoiceChunk(slot)))
                stems.push_back(stem);
        }
    }
    return stems;
}

CTabulatureNoteChunk* AnyTabNote(std::mt19937& random, CScore& score) {
    const CTabulatureStemChunk* stem = AnyOf(random, TabStems(score));
    // Null when the score has no tablature stem left or the drawn stem has no notes; the actions
    // below then answer false.
    return stem ? AnyOf(random, stem->GetNotes()) : nullptr;
}

std::vector<TUndoAction> TablatureActions() {
    using R = std::mt19937;
    using Rec = COperationRecorder;
    return {
        {"tab note inserted",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureStemChunk* stem = AnyOf(r, TabStems(s));
             // Strings 0 to 5 are drawn without a look at the stem, so a string that already has a
             // note can come up.
             return stem && CreateTabulatureNote(&rec, *stem, Pick(r, 6)) != nullptr;
         }},
        {"tab note deleted",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureNoteChunk* note = AnyTabNote(r, s);
             return note && note->Delete(&rec);
         }},
        {"fret typed",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureNoteChunk* note = AnyTabNote(r, s);
             // A digit is taken away in one draw out of four and typed in the others, so frets
             // tend to grow over a run and are cut back now and then.
             return note && (Pick(r, 4) == 0 ? note->RemoveFretDigit(&rec) : note->TypeFretDigit(&rec, Pick(r, 10)));
         }},
        {"tab note from a MIDI key",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureNoteChunk* note = AnyTabNote(r, s);
             // Keys 40 to 99, a wide span that does not look at the string the note is on.
             return note && note->SetMidiKeyWithUndo(40 + Pick(r, 60), &rec);
         }},
        {"tab note dragged to a neighbouring string",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureNoteChunk* note = AnyTabNote(r, s);
             // The target runs from one step below the bottom step to ten above it, so positions
             // beyond the lowest string are tried too.
             return note && note->MoveToStringWithUndo(&rec, TTablatureScore::kBottomStep + Pick(r, 12) - 1);
         }},
        {"tab note velocity",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureNoteChunk* note = AnyTabNote(r, s);
             return note && note->SetRawVelocityWithUndo(&rec, Pick(r, 128));
         }},
        {"tab note to another voice",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureNoteChunk* note = AnyTabNote(r, s);
             return note && note->SetVoiceWithUndo(&rec, Pick(r, 4));
         }},
        {"tab stem deleted",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureStemChunk* stem = AnyOf(r, TabStems(s));
             return stem && stem->Delete(&rec);
         }},
        {"tab stem made in an event",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyOf(r, Events(s));
             // The stem pointer itself decides the answer, with null counting as no edit.
             return event && GetOrCreateTabulatureStem(&rec, *event, Pick(r, 2), CDurationChunk::kHalf + Pick(r, 4));
         }},
        {"tab stem dots",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureStemChunk* stem = AnyOf(r, TabStems(s));
             return stem && stem->SetDotsWithUndo(&rec, Pick(r, 3), false);
         }},
        {"tab stems merged",
         [](R& r, Rec& rec, CScore& s) {
             CTabulatureStemChunk* stem = AnyOf(r, TabStems(s));
             CTabulatureStemChunk* other = AnyOf(r, TabStems(s));
             // Both stems are drawn from the same list, so a stem may be asked to merge with
             // itself, or with one in another bar.
             return stem && other && stem->MergeNotesFrom(&rec, *other);
         }},
        {"tab note added at a fraction of the bar",
         [](R& r, Rec& rec, CScore& s) {
             constexpr std::array<std::uint32_t, 3> kBits{0x80, 0x40, 0x180};
             CSystemManager& manager = *dynamic_cast<CPart&>(s.GetPart(0)->GetPartObject()).GetSystemManager();
             // Staff 0 is named outright, where AnyMeasure would draw among all staves; only the
             // bar is random.
             CMeasure* measure = manager.GetStaff(0)->GetMeasure(Pick(r, manager.GetSystemCount()));
             const bool added = measure->AddTabNoteAtFraction(&rec, Pick(r, 6), Pick(r, 24), 0.25 * Pick(r, 4),
                                                              kBits[Pick(r, 3)], Pick(r, 2)) != nullptr;
             // As with the ordinary notes, the measure's times are brought up to date after the
             // edit and before the harness goes on.
             measure->RecalcEventTimes(false);
             return added;
         }},
    };
}

TEST(ChordUndoPropertyTest, TablatureEditsUndoAndRedoExactly) {
    TTablatureChords fixture;
    // Half the steps of the other runs, 600, with the bounds below halved to match: more than 150
    // edits and more than 60 undos.
    const TUndoRunResult result = RunUndoProperty(fixture.document, TablatureActions(), kFixedSeed, kSteps / 2);
    std::cout << result.edits << " tablature edits, " << result.undos << " undos, " << result.redos << " redos\n";
    EXPECT_EQ(result.failure, "");
    EXPECT_GT(result.edits, kSteps / 8);
    EXPECT_GT(result.undos, kSteps / 20);
}

TEST(ChordUndoPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = UndoPropertyRunSeed();
    // The seed is written before the sequence starts, so it stands in the output ahead of whatever
    // the run reports.
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    // Uses the longer table with ties, so a replay has to go through this test; the same number in
    // FixedSeed would lead to other edits.
    RunSequence(seed, true);
}

}  // namespace
}  // namespace corv::test
