// Random edits of a two-part score that holds spanning markings of every anchored family, eighths in every
// measure for ties, glissandi, tremolos and beams to link, measure symbols, guitar chords, arpeggios linked across
// staves, clefs with string pitches and key and time signature changes: the markings are made, changed value by
// value, pasted and deleted; symbols, chords, arpeggios, clefs and signatures are inserted, changed and deleted;
// parts come and go. Undo must give back the saved bytes from before each edit, redo those from after it, and
// every part's grid must stay sound. One sequence has a fixed seed; the second takes a new seed every run
// (printed; CORV_UNDO_SEED=<seed> replays it). After every step, markings and their anchors must name each other
// and every measure must carry in the dynamic and the clef of the bars before it.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/ScoreUndoFixture.h"
#include "spans/BeamInsertion.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/ArpeggioOperations.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

// The sequence this seed gives depends on how many draws each helper and action makes, so an added
// or removed Pick shifts all the draws after it and the test then runs other edits.
constexpr std::uint32_t kFixedSeed = 20261214;
// RunSequence also takes its floors from this number: with 2000 steps a run must make more than
// 200 edits and more than 200 undos.
constexpr int kSteps = 2000;
constexpr std::uint32_t kEighthBits = 0x40;

using R = std::mt19937;
using Rec = COperationRecorder;

// Both bounds are inclusive, so the answer lies in 0 to count - 1. The count must be at least 1,
// because the distribution is undefined when its upper bound is below its lower one; callers with
// a list that may be empty or short test its size first.
int Pick(R& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

// Needs at least one part in the score, which the "part deleted" action keeps by refusing to
// remove the last one. The cast to a reference throws std::bad_cast if a part object is of another
// class, rather than handing on a null.
CSystemManager& AnyManager(R& random, CScore& score) {
    auto& part = dynamic_cast<CPart&>(score.GetPart(Pick(random, score.GetPartCount()))->GetPartObject());
    return *part.GetSystemManager();
}

CMeasure* AnyMeasure(R& random, CScore& score) {
    CSystemManager& manager = AnyManager(random, score);
    // The system is drawn before the staff, since the object expression of a call is evaluated
    // before its arguments.
    return manager.GetSystem(Pick(random, manager.GetSystemCount()))->GetMeasure(Pick(random, manager.GetStaffCount()));
}

// The first chunk of the class in a random measure, or null.
template <typename T>
T* AnyChunk(R& random, CScore& score) {
    // One measure is tried and no other, so null means only that this measure has no such chunk.
    // Actions answer false on it and the step makes no edit.
    CMeasure* measure = AnyMeasure(random, score);
    // A null measure gives an empty vector, so the loop is skipped and the answer is null. The
    // conditional yields a temporary, which the range-for keeps alive until the loop ends.
    for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{}) {
        if (auto* found = dynamic_cast<T*>(chunk))
            return found;
    }
    return nullptr;
}

// Gathers the anchored markings of all staves of one random part and draws evenly among them.
// Entries of a staff's list that are not anchored spans are passed over. Null when the part has
// none, and then no second draw is made.
CAnchoredSpanData* AnyMarking(R& random, CScore& score) {
    std::vector<CAnchoredSpanData*> found;
    CSystemManager& manager = AnyManager(random, score);
    for (int staff = 0; staff < manager.GetStaffCount(); ++staff) {
        for (CLongChunkData* data : manager.GetStaff(staff)->GetSpanningData()) {
            if (auto* marking = dynamic_cast<CAnchoredSpanData*>(data))
                found.push_back(marking);
        }
    }
    return found.empty() ? nullptr : found[static_cast<std::size_t>(Pick(random, static_cast<int>(found.size())))];
}

// Draws one marking of any family and then casts it, so null also means that the draw hit another
// family. If 2 of a part's 10 markings are of class T, the draw finds one in 2 of 10 tries.
template <typename T>
T* AnyMarkingOf(R& random, CScore& score) {
    return dynamic_cast<T*>(AnyMarking(random, score));
}

// The chords of one staff of a random part, in the staff's order, each with its measure.
std::vector<std::pair<CStemChunk*, CMeasure*>> ChordsOfAStaff(R& random, CScore& score) {
    CSystemManager& manager = AnyManager(random, score);
    CStaff& staff = *manager.GetStaff(Pick(random, manager.GetStaffCount()));
    std::vector<std::pair<CStemChunk*, CMeasure*>> chords;
    for (CMeasure* measure : staff.GetMeasures()) {
        // The list of measures may hold nulls; they count as measures without chunks.
        for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{}) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            // The test of event in the loop condition skips chunks that are not vertical events.
            // Slots are read in order, so two chords of one event in different voices become
            // neighbours in the list.
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)))
                    chords.emplace_back(chord, measure);
            }
        }
    }
    return chords;
}

// A tie or glissando between the first notes of two chords of a staff, the first before the second; refused
// (by the harness's rule, nothing recorded) when either note has one already.
bool LinkNotes(R& random, Rec& recorder, CScore& score, TKindCode kind) {
    const auto chords = ChordsOfAStaff(random, score);
    if (chords.size() < 2)
        return false;
    // The last chord is left out as a start, so that at least one chord follows it.
    const int first = Pick(random, static_cast<int>(chords.size()) - 1);
    // The second chord lies one to three places later, held inside the list. With 6 chords and
    // first = 3, min(3, 2) gives 2 choices, so second is 4 or 5; with first = 4 only 5 is left.
    // The count given to Pick is therefore never below 1.
    const int second = first + 1 + Pick(random, std::min(3, static_cast<int>(chords.size()) - first - 1));
    const auto& [fromChord, fromMeasure] = chords[static_cast<std::size_t>(first)];
    const auto& [toChord, toMeasure] = chords[static_cast<std::size_t>(second)];
    // A chord without notes gives null here, and the test below refuses it before anything is
    // created.
    CNoteChunk* from = fromChord->GetNotes().empty() ? nullptr : fromChord->GetNotes().front();
    CNoteChunk* to = toChord->GetNotes().empty() ? nullptr : toChord->GetNotes().front();
    const bool tie = kind == MakeKind("tie-");
    // Side 1 is the link from a note to a later one, side 0 the link from an earlier one. A note
    // that ends one tie can thus still start the next, because only the side about to be used is
    // tested.
    const auto linked = [tie](CNoteChunk* note, int side) {
        return tie ? note->GetTie(side) != nullptr : note->GetGliss(side) != nullptr;
    };
    if (!from || !to || linked(from, 1) || linked(to, 0))
        return false;
    // The measures and positions given here place the two ends; the notes themselves are named by
    // the Associate calls below. The end is placed at position 0 of the second chord's measure,
    // not at the chord.
    CAnchoredSpanData* data =
        CAnchoredSpanData::CreateWithUndo(recorder, kind, 0, *fromMeasure, fromChord->GetPosition(), *toMeasure, 0);
    // The start note is associated before the end note, and the end note is not tried when the
    // start note is refused.
    return data && data->Associate(&recorder, *from) && data->Associate(&recorder, *to);
}

// Gives one of eight positions from 0 to 0x7000, in steps of 0x1000.
std::int32_t AnyPosition(R& random) {
    return 0x1000 * Pick(random, 8);
}

// The markings made by kind code, with the subtype each takes.
const std::vector<std::pair<TKindCode, int>>& AnchoredKinds() {
    // A kind listed twice stands there once for each subtype. Ties, glissandi, tremolos and beams
    // are missing because they are made from chords and notes, by actions of their own. The
    // "marking created" action draws from this table with a literal count of 10, so a change in
    // the number of entries must be made there too.
    static const std::vector<std::pair<TKindCode, int>> kinds = {
        {MakeKind("acc-"), 1}, {MakeKind("cre-"), 1}, {MakeKind("cre-"), 2}, {MakeKind("dyn-"), 1},
        {MakeKind("dyn-"), 2}, {MakeKind("slu-"), 0}, {MakeKind("al8-"), 5}, {MakeKind("al8-"), 6},
        {MakeKind("tri-"), 0}, {MakeKind("tup-"), 0}};
    return kinds;
}

// A marking between a place of one system and a later one of the same staff; null when the family refuses it.
CAnchoredSpanData* MakeMarking(R& random, Rec& recorder, CSystemManager& manager, TKindCode kind, int subtype) {
    const int staff = Pick(random, manager.GetStaffCount());
    const int first = Pick(random, manager.GetSystemCount());
    // The last system is the first or a later one: with 3 systems and first = 1, Pick(random, 2)
    // gives 0 or 1 and last is 1 or 2.
    const int last = first + Pick(random, manager.GetSystemCount() - first);
    const std::int32_t start = AnyPosition(random);
    // Within one system the end must come after the start. From start 0x5000, Pick gets 8 - 5 = 3
    // choices and the end is 0x6000, 0x7000 or 0x8000; from 0x7000 only 0x8000 is left. In a later
    // system any position comes after the start, so AnyPosition will do.
    const std::int32_t end =
        last == first ? start + 0x1000 * (1 + Pick(random, 8 - start / 0x1000)) : AnyPosition(random);
    return CAnchoredSpanData::CreateWithUndo(recorder, kind, subtype, *manager.GetSystem(first)->GetMeasure(staff),
                                             start, *manager.GetSystem(last)->GetMeasure(staff), end);
}

// Answers the first vertical event of the measure by reference, so that Populate can use it
// without null tests. The throw makes a score built without events fail at once, and not as a null
// dereference further on.
CVerticalEventChunk& EventOf(CSystemManager& manager, int system, int staff) {
    for (CMeasureChunk* chunk : manager.GetSystem(system)->GetMeasure(staff)->GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            return *event;
    }
    throw std::logic_error("the fixture gives every measure a vertical event");
}

// The fixture's score with a second part of two staves and three systems, then on both parts: a marking of every
// anchored family, a pedal line, a guitar chord, two arpeggios linked across staves, a tablature clef with its
// string pitches, a key change and a time change.
void Populate(TScoreUndoFixture& fixture) {
    CTestEditDocument& document = fixture.document;
    CScore& score = fixture.Score();
    auto owned = std::make_unique<CPart>(document.Next());
    // The reference is taken before the pointer is moved into the score. The move changes the
    // owner, not the address, so the reference stays good afterwards.
    CPart& second = *owned;
    second.Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
    score.AddPart(std::move(owned));
    CSystemManager& manager = *second.GetSystemManager();
    manager.CreateStaff(0, CStaff::kNormal, 1);
    manager.CreateMeasuresForStaff(1);
    // Starts at 1 because the part already has its first system; indices 1 and 2 bring it to
    // three. They are given different values, 2100 and 2200.
    for (int i = 1; i < 3; ++i)
        manager.CreateSystemAt(i, 2000 + 100 * i);
    for (CSystem* system : manager.GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            measure->SetShown(true);
            // The rests give each measure of the new part a vertical event, which EventOf relies
            // on when the arpeggios are added below.
            fixture.AddRests(*measure, 1, false);
        }
    }
    // A recorder apart from fixture.Recorder(), which the layout test uses for the edit it takes
    // back through the fixture's history.
    Rec plain(&document, nullptr, &document.m_counter);
    // On the second part, a treble clef on every staff and eighths in the third voice of every measure, for ties,
    // glissandi, beams and tremolos to link.
    {
        CSystemManager& each = *second.GetSystemManager();
        // One clef in the first system is enough for a staff, because the later systems carry it
        // in until another clef comes.
        for (int staff = 0; staff < each.GetStaffCount(); ++staff)
            InsertClef(&plain, *each.GetSystem(0)->GetMeasure(staff), 0, document.Next());
        for (CSystem* system : each.GetSystems()) {
            for (CMeasure* measure : system->GetMeasures()) {
                // Adds notes 60, 62, 64 and 66 at fractions 0, 0.125, 0.25 and 0.375 of the
                // measure. Over three systems that makes twelve chords in each staff, well above
                // the two that the linking actions ask for.
                for (int step = 0; step < 4; ++step)
                    measure->AddNoteAtFraction(&plain, 60 + 2 * step, 0.125 * step, kEighthBits, 2);
                // Done once for the measure, after all four notes are in it.
                measure->RecalcEventTimes(false);
            }
        }
    }
    // This generator has a seed of its own, so the score a sequence starts from does not depend on
    // the seed of the run.
    R random(7);
    for (int index = 0; index < score.GetPartCount(); ++index) {
        CSystemManager& each = *dynamic_cast<CPart&>(score.GetPart(index)->GetPartObject()).GetSystemManager();
        // Each marking in a transaction of its own: the recorder makes nothing outside one, and a marking the
        // family refuses takes back only itself.
        for (const auto& [kind, subtype] : AnchoredKinds()) {
            plain.Begin(0);
            // The answer is not looked at, because a family may refuse the places drawn for it.
            // The start score can therefore hold fewer markings than the table has entries.
            MakeMarking(random, plain, each, kind, subtype);
            plain.End();
        }
        plain.Begin(0);
        // Runs from the first system into the second, so the line has its two anchors in different
        // systems.
        CLongPedalChunkData::CreateLongPedalWithUndo(plain, CLongPedalChunkData::kNotched,
                                                     *each.GetSystem(0)->GetMeasure(0), 0x2000,
                                                     *each.GetSystem(1)->GetMeasure(0), 0x3000);
        plain.End();
        CGuitarChordChunk* chord =
            InsertGuitarChord(&plain, *each.GetSystem(0)->GetMeasure(0), 0x3000, document.Next());
        // This is a copy, so the new root, kind and second reach the chord only through SetChord
        // below.
        CGuitarChordData data = chord->GetChord();
        data.root = 5;
        data.SetKind("m");
        data.SetSecond("7");
        chord->SetChord(data, 2);
        // The two dynamics go to different staves and systems. Going by these inserts alone, staff
        // 0 carries a dynamic into systems 1 and 2, while staff 1 has none until the middle of
        // system 1, so CheckLinks meets both a carried dynamic and a null one.
        InsertSimpleMeasureChunk(&plain, *each.GetSystem(0)->GetMeasure(0), kDynamicKind, 3, 0x1000);
        InsertSimpleMeasureChunk(&plain, *each.GetSystem(1)->GetMeasure(1), kDynamicKind, 7, 0x4000);
        CArpeggioChunk* upper = InsertArpeggio(&plain, EventOf(each, 1, 0), CArpeggioChunk::kArrowStyle);
        CArpeggioChunk* lower = InsertArpeggio(&plain, EventOf(each, 1, 1), CArpeggioChunk::kArrowStyle);
        // The link runs from the upper arpeggio to the lower one. The action that links and
        // unlinks reads it back through GetLower.
        upper->ConnectWithUndo(&plain, lower);
        // On staff 1 of the second system, so the clef changes partway down the staff: on the
        // second part system 1 still carries in the treble clef, and system 2 must carry in this
        // one.
        CClefChunk* tab = InsertClef(&plain, *each.GetSystem(1)->GetMeasure(1), 0, document.Next());
        tab->SetClefKind(CClefChunk::kTablature);
        tab->SetStringPitches({64, 59, 55, 50, 45, 40});
        // Only parts after the first are given the key and time signature here; the first part
        // keeps those the fixture gave it.
        if (index > 0) {
            InsertKeySignature(&plain, document.Next(), *each.GetSystem(1)->GetMeasure(0))
                ->SetKey(3, CKeySignatureChunk::kFlats, true);
            InsertTimeSignature(&plain, document.Next(), *each.GetSystem(0))->SetSignature(5, 4, false);
        }
    }
}

// Each action answers whether it made an edit; false stands for a step that found nothing to work
// on or was refused. The lambdas capture nothing and look up their objects anew from the score on
// each call. They must not keep pointers between steps, since undo can bring objects back as new
// ones.
std::vector<TUndoAction> Actions() {
    return {
        {"marking created",
         [](R& r, Rec& rec, CScore& s) {
             // The 10 is the number of entries in AnchoredKinds. A larger count would index past
             // the table, and a smaller one would leave its last entries undrawn.
             const auto& [kind, subtype] = AnchoredKinds()[static_cast<std::size_t>(Pick(r, 10))];
             return MakeMarking(r, rec, AnyManager(r, s), kind, subtype) != nullptr;
         }},
        {"marking deleted",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             return marking && marking->DeleteWithUndo(&rec);
         }},
        {"marking pasted",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             // The target is drawn independently of the marking, so a paste may land on another
             // staff or in another part than its source. The positions reach 0xB000, beyond the
             // 0x7000 at which AnyPosition stops.
             CSystemManager& manager = AnyManager(r, s);
             return marking && marking->PasteWithUndo(*manager.GetStaff(Pick(r, manager.GetStaffCount())),
                                                      0x1000 * Pick(r, 12), &rec) != nullptr;
         }},
        {"marking hidden or shown",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             // Asks for the opposite of the current state, so the call never asks for the value
             // the marking already has.
             return marking && marking->SetHiddenWithUndo(&rec, !marking->IsHidden());
         }},
        {"marking moved up or down",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             return marking && marking->SetBasePitchWithUndo(&rec, 0x8800000 + 256 * Pick(r, 20));
         }},
        {"marking voice",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             // The voice runs from -1 to 3.
             return marking && marking->SetVoiceWithUndo(&rec, Pick(r, 5) - 1);
         }},
        {"marking property",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             return marking && marking->SetProperty0WithUndo(&rec, 256 * (1 + Pick(r, 8)));
         }},
        {"hairpin velocities",
         [](R& r, Rec& rec, CScore& s) {
             auto* dynamics = AnyMarkingOf<CDynamicsChunkData>(r, s);
             // Both values are drawn from 0 to 110 in tens, each by itself, so a marking may be
             // asked to rise, to fall or to keep one level, whatever its subtype.
             return dynamics && dynamics->SetBeginEndVelocityWithUndo(&rec, 10 * Pick(r, 12), 10 * Pick(r, 12));
         }},
        {"accelerando values",
         [](R& r, Rec& rec, CScore& s) {
             auto* tempo = AnyMarkingOf<CAccelerandoChunkData>(r, s);
             return tempo && tempo->SetBeginEndValuesWithUndo(&rec, 60 + Pick(r, 60), 60 + Pick(r, 60));
         }},
        {"trill value and accidental",
         [](R& r, Rec& rec, CScore& s) {
             auto* trill = AnyMarkingOf<CTrillChunkData>(r, s);
             // One of the two setters runs in a step: the value from 0 to 11, or the accidental as
             // 0, 0x40, 0x80 or 0xC0.
             return trill && (Pick(r, 2) ? trill->SetValueWithUndo(&rec, Pick(r, 12))
                                         : trill->SetAccidentalWithUndo(&rec, 0x40 * Pick(r, 4)));
         }},
        {"slur extension",
         [](R& r, Rec& rec, CScore& s) {
             auto* slur = AnyMarkingOf<CSlurChunkData>(r, s);
             return slur && slur->SetExtendDurationWithUndo(&rec, Pick(r, 128), Pick(r, 2) == 1);
         }},
        {"tuplet numbers and bracket",
         [](R& r, Rec& rec, CScore& s) {
             auto* tuplet = AnyMarkingOf<CTupletChunkData>(r, s);
             if (!tuplet)
                 return false;
             // Half of the steps change the numbers, to 2 to 7 and 2 to 5, together with the text;
             // the other half change the position and leave the numbers alone.
             return Pick(r, 2) ? tuplet->SetDataWithUndo(&rec, 2 + Pick(r, 6), 2 + Pick(r, 4), Pick(r, 2) ? "x" : "")
                               : tuplet->SetPositionWithUndo(&rec, Pick(r, 2), 0x8800000 + 256 * Pick(r, 20));
         }},
        {"tie made", [](R& r, Rec& rec, CScore& s) { return LinkNotes(r, rec, s, MakeKind("tie-")); }},
        {"glissando made", [](R& r, Rec& rec, CScore& s) { return LinkNotes(r, rec, s, MakeKind("gli-")); }},
        {"tremolo made",
         [](R& r, Rec& rec, CScore& s) {
             const auto chords = ChordsOfAStaff(r, s);
             if (chords.size() < 2)
                 return false;
             // The two chords are neighbours in the staff's list, so first may be at most the last
             // but one; the size test above keeps the count given to Pick at 1 or more.
             const int first = Pick(r, static_cast<int>(chords.size()) - 1);
             return CLongTremoloChunkData::CreateTremoloSpanWithUndo(
                        &rec, *chords[static_cast<std::size_t>(first)].first,
                        *chords[static_cast<std::size_t>(first + 1)].first) != nullptr;
         }},
        {"beam made",
         [](R& r, Rec& rec, CScore& s) {
             const auto chords = ChordsOfAStaff(r, s);
             if (chords.size() < 2)
                 return false;
             const int first = Pick(r, static_cast<int>(chords.size()) - 1);
             // Takes two to four chords in a row without running past the list. With 5 chords,
             // first = 0 gives min(3, 4) = 3 choices, so 2, 3 or 4 stems; first = 3 gives min(3,
             // 1) = 1 choice, so 2 stems.
             const int count = 2 + Pick(r, std::min(3, static_cast<int>(chords.size()) - first - 1));
             std::vector<CDurationChunk*> stems;
             for (int index = first; index < first + count; ++index)
                 stems.push_back(chords[static_cast<std::size_t>(index)].first);
             // All chords in the list come from one staff, so the staff of the first chord's
             // measure serves for all the stems.
             CStaff* staff = chords[static_cast<std::size_t>(first)].second->GetStaff();
             return staff && InsertBeamWithUndo(*staff, stems, &rec) != nullptr;
         }},
        {"beamed stems to another voice",
         [](R& r, Rec& rec, CScore& s) {
             auto* beam = AnyMarkingOf<CBeamChunkData>(r, s);
             return beam && beam->SetStemsVoiceWithUndo(&rec, Pick(r, 4));
         }},
        {"measure symbol inserted",
         [](R& r, Rec& rec, CScore& s) {
             // The Pick(r, 6) below must match the length of this array.
             const TKindCode kinds[] = {kBreathKind,    kDynamicKind, kExpressionKind,
                                        kRehearsalKind, kPedalKind,   kTempoWordKind};
             return InsertSimpleMeasureChunk(&rec, *AnyMeasure(r, s), kinds[Pick(r, 6)], Pick(r, 16), AnyPosition(r)) !=
                    nullptr;
         }},
        {"measure symbol volume, tempo or text",
         [](R& r, Rec& rec, CScore& s) {
             auto* symbol = AnyChunk<CSimpleMeasureChunk>(r, s);
             if (!symbol)
                 return false;
             // The draw is made only when the cast succeeds, so the number of draws depends on the
             // symbol found. A dynamic gets a new volume in half of the cases and otherwise goes
             // on to the tests below; a symbol that is neither dynamic nor tempo comes straight to
             // the name change.
             if (auto* dynamic = dynamic_cast<CDynaSymbolChunk*>(symbol); dynamic && Pick(r, 2))
                 return dynamic->SetVolumeWithUndo(&rec, Pick(r, 128));
             if (auto* tempo = dynamic_cast<CTempoSymbolChunk*>(symbol); tempo && Pick(r, 2))
                 return tempo->SetTempoWithUndo(&rec, 40 + Pick(r, 160));
             return symbol->SetUncommonNameWithUndo(&rec, Pick(r, 2) ? "sub." : "");
         }},
        {"measure symbol deleted",
         [](R& r, Rec& rec, CScore& s) {
             auto* symbol = AnyChunk<CSimpleMeasureChunk>(r, s);
             return symbol && symbol->Delete(&rec);
         }},
        {"guitar chord inserted",
         [](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = AnyMeasure(r, s);
             return InsertGuitarChord(&rec, *measure, AnyPosition(r), rec.NewObjectId()) != nullptr;
         }},
        {"guitar chord changed",
         [](R& r, Rec& rec, CScore& s) {
             auto* chord = AnyChunk<CGuitarChordChunk>(r, s);
             if (!chord)
                 return false;
             // Works on a copy, so the chord stays as it was until SetChordWithUndo takes the new
             // data together with the recorder.
             CGuitarChordData data = chord->GetChord();
             data.root = static_cast<std::uint8_t>(Pick(r, 8));
             data.SetKind(Pick(r, 2) ? "m" : "maj");
             return chord->SetChordWithUndo(&rec, data, static_cast<std::uint8_t>(Pick(r, 4)));
         }},
        {"guitar chord deleted",
         [](R& r, Rec& rec, CScore& s) {
             auto* chord = AnyChunk<CGuitarChordChunk>(r, s);
             return chord && chord->Delete(&rec);
         }},
        {"arpeggio inserted",
         [](R& r, Rec& rec, CScore& s) {
             auto* event = AnyChunk<CVerticalEventChunk>(r, s);
             // An event that already has an arpeggio is refused before the insert is called, so
             // that nothing has been recorded when the answer is false.
             return event && !event->GetArpeggio() &&
                    InsertArpeggio(&rec, *event, CArpeggioChunk::kArrowStyle) != nullptr;
         }},
        {"arpeggio linked or unlinked",
         [](R& r, Rec& rec, CScore& s) {
             // Both events are drawn before either is tested. They may lie in different measures
             // or parts, be the same event or be null.
             auto* event = AnyChunk<CVerticalEventChunk>(r, s);
             auto* other = AnyChunk<CVerticalEventChunk>(r, s);
             CArpeggioChunk* arpeggio = event ? event->GetArpeggio() : nullptr;
             if (!arpeggio)
                 return false;
             // An arpeggio with a lower partner is unlinked from it; one without is linked to the
             // arpeggio of the other event, if that has one. Both directions of the change thus
             // come up in one action.
             if (arpeggio->GetLower())
                 return arpeggio->DisconnectWithUndo(&rec, arpeggio->GetLower());
             return other && other->GetArpeggio() && arpeggio->ConnectWithUndo(&rec, other->GetArpeggio());
         }},
        {"arpeggio range and playback",
         [](R& r, Rec& rec, CScore& s) {
             auto* event = AnyChunk<CVerticalEventChunk>(r, s);
             CArpeggioChunk* arpeggio = event ? event->GetArpeggio() : nullptr;
             if (!arpeggio)
                 return false;
             // Changes either the pitch range, with values from 40 to 59 and 0 to 19, or the
             // property, from 0 to 3.
             return Pick(r, 2) ? arpeggio->SetPitchRangeWithUndo(&rec, 40 + Pick(r, 20), Pick(r, 20))
                               : arpeggio->SetPropertyWithUndo(&rec, static_cast<std::uint8_t>(Pick(r, 4)));
         }},
        {"arpeggio deleted",
         [](R& r, Rec& rec, CScore& s) {
             auto* event = AnyChunk<CVerticalEventChunk>(r, s);
             return event && event->GetArpeggio() && event->GetArpeggio()->Delete(&rec);
         }},
        {"clef inserted",
         [](R& r, Rec& rec, CScore& s) {
             // The clef may land inside a bar as well as at its start, which is why the check goes
             // by the last clef of a measure.
             return InsertClef(&rec, *AnyMeasure(r, s), AnyPosition(r), rec.NewObjectId()) != nullptr;
         }},
        {"clef changed",
         [](R& r, Rec& rec, CScore& s) {
             auto* clef = AnyChunk<CClefChunk>(r, s);
             return clef && clef->SetClefWithUndo(&rec, 1 + Pick(r, 10));
         }},
        {"string pitch changed",
         [](R& r, Rec& rec, CScore& s) {
             auto* clef = AnyChunk<CClefChunk>(r, s);
             // The index runs from 0 to 6, one more than the six pitches Populate sets; the
             // setter's answer decides whether the step counts as an edit.
             return clef && clef->SetStringPitchWithUndo(&rec, Pick(r, 7), 30 + Pick(r, 40));
         }},
        {"clef deleted",
         [](R& r, Rec& rec, CScore& s) {
             auto* clef = AnyChunk<CClefChunk>(r, s);
             return clef && clef->Delete(&rec);
         }},
        {"key signature inserted",
         [](R& r, Rec& rec, CScore& s) {
             return InsertKeySignature(&rec, rec.NewObjectId(), *AnyMeasure(r, s)) != nullptr;
         }},
        {"key signature changed",
         [](R& r, Rec& rec, CScore& s) {
             // Does not ask whether the measure owns the signature, so the one changed may be in
             // force from elsewhere.
             CKeySignatureChunk* key = AnyMeasure(r, s)->GetKeySignature();
             return key && key->SetKeyWithUndo(&rec, static_cast<std::uint8_t>(Pick(r, 8)),
                                               Pick(r, 2) ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats,
                                               Pick(r, 2) == 1);
         }},
        {"key signature deleted",
         [](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = AnyMeasure(r, s);
             // The ownership test comes first because GetKeySignature can answer a signature the
             // measure does not own. Without the test, a delete drawn for this measure could take
             // away a signature that belongs to another.
             return measure->OwnsKeySignature() && measure->GetKeySignature()->DeleteWithUndo(&rec);
         }},
        {"time signature inserted",
         [](R& r, Rec& rec, CScore& s) {
             CSystemManager& manager = AnyManager(r, s);
             // Time signatures belong to a system and not to one staff's measure, so a system is
             // drawn here instead of a measure.
             return InsertTimeSignature(&rec, rec.NewObjectId(),
                                        *manager.GetSystem(Pick(r, manager.GetSystemCount()))) != nullptr;
         }},
        {"time signature changed",
         [](R& r, Rec& rec, CScore& s) {
             CSystemManager& manager = AnyManager(r, s);
             CTimeSignatureChunk* time = manager.GetSystem(Pick(r, manager.GetSystemCount()))->GetTimeSignature();
             return time && time->SetSignatureWithUndo(&rec, 1 + Pick(r, 7), Pick(r, 3) * 4, Pick(r, 2) == 1);
         }},
        {"time signature deleted",
         [](R& r, Rec& rec, CScore& s) {
             CSystemManager& manager = AnyManager(r, s);
             CSystem* system = manager.GetSystem(Pick(r, manager.GetSystemCount()));
             // The same rule as for keys: only a signature the system itself owns is deleted, not
             // one that merely applies to it.
             return system->OwnsTimeSignature() && system->GetTimeSignature()->DeleteWithUndo(&rec);
         }},
        {"part inserted",
         [](R& r, Rec& rec, CScore& s) {
             // Stops at three parts. A score with n parts has n + 1 places for a new one, from
             // before the first to after the last, so the index may equal the part count. A part
             // put in front shifts the indices of the others.
             return s.GetPartCount() < 3 && s.InsertPartWithUndo(&rec, Pick(r, s.GetPartCount() + 1)) != nullptr;
         }},
        {"part deleted",
         [](R& r, Rec& rec, CScore& s) {
             // Seldom, so that most edits still find both full parts.
             if (s.GetPartCount() < 2 || Pick(r, 6) != 0)
                 return false;
             auto& part = dynamic_cast<CPart&>(s.GetPart(Pick(r, s.GetPartCount()))->GetPartObject());
             return s.DeletePartWithUndo(part, &rec);
         }},
    };
}

// Goes through all parts, because it is not told which of them an edit touched. It needs no
// recorder, so the rebuild is not itself recorded as an edit.
void RebuildEveryStaff(CScore& score) {
    for (int index = 0; index < score.GetPartCount(); ++index) {
        CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(index)->GetPartObject()).GetSystemManager();
        for (int staff = 0; staff < manager.GetStaffCount(); ++staff)
            manager.GetStaff(staff)->RebuildSpanningMarkings();
    }
}

// As the editor does after each of its edits, every action ends by rebuilding the markings of every staff, so
// that the lengths a curve keeps from its lay-out are those of the current score.
std::vector<TUndoAction> RebuildingAfterEach(std::vector<TUndoAction> actions) {
    for (TUndoAction& action : actions) {
        // The capture moves the old function out before the assignment puts the wrapper in its
        // place, so the wrapper owns the action it calls.
        action.run = [run = std::move(action.run)](R& r, Rec& rec, CScore& s) {
            const bool done = run(r, rec, s);
            // Runs also when the action answered false. The answer is stored first, so the harness
            // still learns what the edit itself reported.
            RebuildEveryStaff(s);
            return done;
        };
    }
    return actions;
}

// The last clef of the staff's measures in the systems before the measure: the clef it carries in.
const CClefChunk* ClefBefore(const CMeasure& measure) {
    // Starts in the system before, so a clef in the measure itself does not count, even at
    // position 0. On a staff with a treble clef in system 0 and a tablature clef in system 1, the
    // answer is null for system 0, treble for system 1 and tablature for system 2.
    for (const CMeasure* before = measure.GetMeasureInPreviousSystem(); before;
         before = before->GetMeasureInPreviousSystem()) {
        if (CMeasureChunk* clef = before->FindLastChunkOfKind(kClefKind))
            return static_cast<const CClefChunk*>(clef);
    }
    return nullptr;
}

// What the grid check leaves out: every spanning marking and its anchors name each other, and each measure
// carries in the dynamic and the clef that the measures before it end with. Answers the first link found
// wrong, or empty.
std::string CheckLinks(CScore& score) {
    // True when the staff that the marking names has it exactly once in its list. A marking
    // without a staff, one missing from the list and one listed twice all fail.
    const auto lists = [](const CLongChunkData& data) {
        const CStaff* staff = data.GetStaff();
        return staff && std::count(staff->GetSpanningData().begin(), staff->GetSpanningData().end(), &data) == 1;
    };
    for (int index = 0; index < score.GetPartCount(); ++index) {
        CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(index)->GetPartObject()).GetSystemManager();
        for (int s = 0; s < manager.GetStaffCount(); ++s) {
            const CStaff& staff = *manager.GetStaff(s);
            const std::string where = "part " + std::to_string(index) + " staff " + std::to_string(s);
            // First direction, from the markings to their anchors. Anchors left in a measure by a
            // marking that is no longer listed cannot be reached this way; the walk over the
            // measures below finds those.
            for (const CLongChunkData* data : staff.GetSpanningData()) {
                const std::string marking = where + " marking #" + std::to_string(data->GetId());
                if (data->GetStaff() != &staff)
                    return marking + " names another staff";
                // A null anchor is let through here, so a marking need not have both.
                for (const CLongChunkEnd* anchor : {data->GetStartAnchor(), data->GetEndAnchor()}) {
                    const auto* measure = anchor ? dynamic_cast<const CMeasure*>(anchor->GetMeasure()) : nullptr;
                    if (anchor && anchor->GetData() != data)
                        return marking + " has an anchor that names another marking";
                    // The anchor must be in the chunk list of the measure it names exactly once,
                    // so one that is held twice is reported like one that is not held at all.
                    if (anchor &&
                        (!measure || std::count(measure->GetChunks().begin(), measure->GetChunks().end(), anchor) != 1))
                        return marking + " has an anchor that no measure holds";
                }
            }
            // The dynamic in force while walking along the staff. It begins as null, so the first
            // measure must start without one, and null measures leave it unchanged.
            const CDynaSymbolChunk* dynamic = nullptr;
            for (const CMeasure* measure : staff.GetMeasures()) {
                if (!measure)
                    continue;
                const std::string bar = where + " measure #" + std::to_string(measure->GetId());
                // Second direction, from the chunks in the measures back to their markings.
                for (const CMeasureChunk* chunk : measure->GetChunks()) {
                    // A chunk that says it is a span anchor but is not a CLongChunkEnd, or has no
                    // marking, ends with null data and is reported below.
                    const auto* anchor = chunk->IsSpanAnchor() ? dynamic_cast<const CLongChunkEnd*>(chunk) : nullptr;
                    const CLongChunkData* data = anchor ? anchor->GetData() : nullptr;
                    // A start or end anchor is its marking's start or end; others (a pedal's changes) only name it.
                    const bool start = CLongChunkEnd::IsStartKind(chunk->GetKind());
                    const bool end = CLongChunkEnd::IsEndKind(chunk->GetKind());
                    if (chunk->IsSpanAnchor() && (!data || (start && data->GetStartAnchor() != anchor) ||
                                                  (end && data->GetEndAnchor() != anchor)))
                        return bar + " holds an anchor its marking does not name";
                    // Catches an anchor that stayed in its measure after its marking left the
                    // staff's list, as a delete or an undo done by halves would leave it.
                    if (data && !lists(*data))
                        return bar + " holds an anchor of a marking no staff lists";
                }
                // Compares pointers, not volumes: another dynamic with the same volume fails. A
                // measure that still points to an object from before an undo is caught in this
                // way.
                if (measure->GetStartDynamic() != dynamic)
                    return bar + " starts with another dynamic than the bar before ends with";
                // Moves the carried dynamic on only after the start has been compared. A measure
                // without a dynamic leaves it alone, so its end must equal its start.
                if (const CMeasureChunk* last = measure->FindLastChunkOfKind(kDynamicKind))
                    dynamic = dynamic_cast<const CDynaSymbolChunk*>(last);
                if (measure->GetEndDynamic() != dynamic)
                    return bar + " ends with another dynamic than its last";
                if (measure->GetClefCarriedIn() != ClefBefore(*measure))
                    return bar + " carries in another clef than the bars before end with";
            }
        }
    }
    // An empty string means that no wrong link was found; any other text says which part, staff
    // and marking or measure failed.
    return {};
}

void RunSequence(std::uint32_t seed) {
    TScoreUndoFixture fixture(true);
    Populate(fixture);
    CScore& score = fixture.Score();
    // The check holds the score by reference, which stays good for the whole run because the
    // fixture owns the score while parts come and go inside it.
    const TUndoRunResult result = RunUndoProperty(fixture.document, RebuildingAfterEach(Actions()), seed, kSteps,
                                                  [&score] { return CheckLinks(score); });
    // Printed before the expectations, so the seed and the counts stand in the output ahead of any
    // failure.
    PrintUndoRun(seed, result);
    EXPECT_EQ(result.failure, "");
    // The floors keep a run from passing with hardly any work done, as it could if most actions
    // answered false.
    EXPECT_GT(result.edits, kSteps / 10);
    EXPECT_GT(result.undos, kSteps / 10);
}

// The line layout widens every system and keeps room at both ends; a slur's saved lengths are measured on those
// lines. Deleting the part resets the widths its systems keep, so its undo must give the laid-out widths back
// with them, or the slurs rebuilt with the part measure other lines than they saved.
TEST(ScoreEditsPropertyTest, APartDeletedFromLaidOutLinesComesBackWithTheLengthsItsSlursSaved) {
    TScoreUndoFixture fixture(true);
    Populate(fixture);
    CScore& score = fixture.Score();
    // The second part's systems, found again each time: undo brings the part back as new objects.
    const auto systemsOfSecond = [&score] {
        // The cast and the lookup start from the score each time, so the part must be at index 1
        // when this is called.
        return dynamic_cast<CPart&>(score.GetPart(1)->GetPartObject()).GetSystemManager()->GetSystems();
    };
    // These pointers serve only for the set-up before the part is deleted; afterwards the systems
    // are read through systemsOfSecond.
    const std::vector<CSystem*> systems = systemsOfSecond();
    // Must stop the test on failure, since systems[1] is used right below.
    ASSERT_GE(systems.size(), 2U);
    // A slur from the first line into the second.
    fixture.Recorder().Begin(0);
    // Needs the open transaction around it, because the recorder makes no marking outside one. The
    // slur crosses a line break, so the lengths it keeps depend on the widths of two systems.
    ASSERT_NE(CAnchoredSpanData::CreateWithUndo(fixture.Recorder(), MakeKind("slu-"), 0, *systems[0]->GetMeasure(0), 0,
                                                *systems[1]->GetMeasure(0), 0x6000),
              nullptr);
    ASSERT_TRUE(fixture.Recorder().End());
    for (std::size_t index = 0; index < systems.size(); ++index) {
        // Each system gets values of its own: with three systems the factors are 6.43, 5.93 and
        // 5.43 and the left insets 1200, 1300 and 1400. Widths given back to the wrong system
        // would therefore show.
        systems[index]->ScaleWidth(6.43 - 0.5 * static_cast<double>(index));
        systems[index]->SetInsets(1200 + 100 * static_cast<std::int32_t>(index), 300);
    }
    // Must come after the widths and before the snapshot, or the saved bytes would hold slur
    // lengths measured on the lines as they were before.
    RebuildEveryStaff(score);
    // Puts four values for each system into one flat list, so that comparing two lists also shows
    // a system lost or added.
    const auto laidOut = [&systemsOfSecond] {
        std::vector<std::int32_t> values;
        for (const CSystem* system : systemsOfSecond()) {
            for (const std::int32_t value :
                 {system->GetNominalWidth(), system->GetScaledWidth(), system->GetLeftInset(), system->GetRightInset()})
                values.push_back(value);
        }
        return values;
    };
    const std::vector<std::int32_t> widths = laidOut();
    const std::vector<std::uint8_t> before = SnapshotScore(score);

    ASSERT_TRUE(score.DeletePartWithUndo(dynamic_cast<CPart&>(score.GetPart(1)->GetPartObject()), &fixture.Recorder()));
    // Taken between the delete and its undo, as the state the redo must reach again.
    const std::vector<std::uint8_t> after = SnapshotScore(score);
    ASSERT_TRUE(fixture.History().Undo());
    // Stops the test if the part did not come back, because laidOut below reads the part at index
    // 1.
    ASSERT_EQ(score.GetPartCount(), 2);
    // Compared apart from the bytes, so a failure tells whether the widths were lost or only
    // something measured from them.
    EXPECT_EQ(laidOut(), widths);
    // The comparison is made inside EXPECT_TRUE so that a mismatch does not print two whole score
    // snapshots.
    EXPECT_TRUE(SnapshotScore(score) == before);
    ASSERT_TRUE(fixture.History().Redo());
    EXPECT_TRUE(SnapshotScore(score) == after);
}

TEST(ScoreEditsPropertyTest, FixedSeed) {
    RunSequence(kFixedSeed);
}

// Seeds that once failed: a pasted slur was kept for redo with its source's lengths, not those of its new place,
// so a redo of the paste gave back another curve than the paste had made.
TEST(ScoreEditsPropertyTest, SeedsThatOnceFailed) {
    for (const std::uint32_t seed : {463837313U, 1024463768U}) {
        // Adds the seed to the message of any expectation that fails inside RunSequence, which
        // would not otherwise tell the two runs apart.
        SCOPED_TRACE(seed);
        RunSequence(seed);
    }
}

TEST(ScoreEditsPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = UndoPropertyRunSeed();
    // PrintUndoRun reports only once the whole sequence is over; this line names the seed before
    // it starts.
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunSequence(seed);
}

}  // namespace
}  // namespace corv::test
