/*
 * Tests a vertical event, the column that holds up to four voices in slots and a list of lyric
 * items. The early tests use a lone event and read its records back directly; the later ones place
 * events in measures, tuplets and complete scores, where pitches, neighbours, anchors and undo
 * depend on the surroundings. AddEvent and AddRest build the contents, TTupletFixture adds a
 * tuplet with its two anchors, and CVerticalEventDocumentTest holds a document that is saved and
 * reloaded. Chunks made with new pass to the event or measure that accepts them, so the tests keep
 * plain pointers to them.
 */
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreUndoFixture.h"
#include "support/CDizFixtureWriter.h"
#include "support/CTestScoreDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/DamageHarness.h"
#include "support/DizIdRenaming.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/DamagedScoreReads.h"
#include "symbols/PitchTestScore.h"

namespace corv {
namespace {

using test::CTestChord;
using test::CTestSpanData;

// The position is set before the event is attached, so the measure receives it with its place
// already known. The caller must not delete the result.
CVerticalEventChunk* AddEvent(CMeasure& measure, TObjectId id, std::int32_t position) {
    auto* event = new CVerticalEventChunk(id);
    event->SetPosition(position);
    event->AttachToMeasure(measure);
    return event;
}

// Slot -1 asks for the lowest free slot. The unique_ptr frees a rest that the event refuses; on
// success release() leaves it to the event, and the caller gets a pointer it does not own.
CRestChunk* AddRest(CVerticalEventChunk& event, TObjectId id, int code, int dots = 0, int slot = -1) {
    auto rest = std::make_unique<CRestChunk>(id, code, dots);
    if (!event.AddDurationChunk(*rest, slot))
        return nullptr;
    return rest.release();
}

CLyricItem Lyric(const char* text, int line, char separator = CLyricItem::kWordEnd) {
    CLyricItem item;
    item.InitFromText(text, separator, line);
    return item;
}

// The record of an event, then its voices' records, read back into a fresh event.
std::unique_ptr<CVerticalEventChunk> SavedAndLoaded(CVerticalEventChunk& event, bool selectionOnly,
                                                    std::vector<TKindCode>* kinds = nullptr) {
    CDizWriteStream out;
    event.Save(out, selectionOnly);
    CDizReadStream in(out);
    TDizRecord record;
    auto loaded = std::make_unique<CVerticalEventChunk>(event.CScoreObject::GetId());
    bool first = true;
    // Only the first record, the event's own, is passed to Load. The voice records after it are
    // stepped over, so the loaded event knows its voices by the ids in its references and holds no
    // chunks for them.
    while (in.BeginRecord(record)) {
        if (first)
            loaded->Load(in);
        first = false;
        if (kinds)
            kinds->push_back(record.kind);
        in.EndRecord(record);
    }
    // The loop also ends when the stream breaks off, so this check tells a proper end from a
    // damaged one.
    EXPECT_FALSE(in.IsDamaged());
    return loaded;
}

TEST(CVerticalEventChunkTest, AggregatesCountAverageMarkAndCollectTheVoices) {
    // Each chord or rest takes the next free slot, so its index in chords is also its slot number,
    // and marked and markedAfter can be read against the same index.
    const struct {
        const char* name;
        std::vector<std::vector<std::int32_t>> chords;  // velocities of the notes of a chord per slot; {} a rest
        std::vector<int> marked;                        // slots to mark
        bool unmarkOthers;
        int notes;
        // The average is rounded down: 10 + 20 + 31 = 61 over 3 notes gives 20, and 1 + 2 over 2
        // gives 1. An event of rests has no notes to divide by and reports 0.
        std::int32_t average;
        std::vector<bool> markedAfter;  // per filled slot, in slot order
    } cases[] = {
        {"rests only", {{}, {}}, {1}, false, 0, 0, {true, true}},
        {"one chord", {{10, 20, 31}}, {0}, true, 3, 20, {true}},
        {"two chords and a rest", {{100}, {}, {50, 51}}, {2, 7, -1}, true, 3, 67, {false, false, true}},
        {"marks kept without unmarking", {{1}, {2}}, {}, false, 2, 1, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVerticalEventChunk event(1);
        TObjectId next = 2;
        std::vector<CDurationChunk*> voices;
        for (const std::vector<std::int32_t>& velocities : c.chords) {
            if (velocities.empty()) {
                voices.push_back(AddRest(event, next++, CDurationChunk::kQuarter));
                // Each voice starts out marked, so a voice that is not listed shows whether
                // MarkVoices removed its mark.
                voices.back()->SetMarked(true);
                continue;
            }
            auto* chord = new CStemChunk(next++, CDurationChunk::kQuarter, 0);
            int slot = -1;
            ASSERT_TRUE(event.AddDurationChunk(*chord, slot));
            for (const std::int32_t velocity : velocities)
                chord->AddNewNote(next++, 0x88000, 0)->SetVelocity(velocity);
            chord->SetMarked(true);
            voices.push_back(chord);
        }
        EXPECT_EQ(event.CountNotes(), c.notes);
        EXPECT_EQ(event.GetAverageVelocity(), c.average);

        // The event's own mark is cleared so that a mark found afterwards can come only from
        // MarkVoices.
        event.CScoreObject::SetMarked(false);
        event.MarkVoices(c.marked, c.unmarkOthers);
        for (std::size_t i = 0; i < voices.size(); ++i)
            EXPECT_EQ(voices[i]->IsMarked(), c.markedAfter[i]) << "slot " << i;
        // Slots that are out of range or empty count for nothing. In the list {2, 7, -1} only slot
        // 2 is filled, and that one is enough to mark the event; an empty list leaves the event
        // unmarked although its voices keep their marks.
        const bool anyListed = std::any_of(c.marked.begin(), c.marked.end(), [&](int slot) {
            return slot >= 0 && slot < static_cast<int>(voices.size());
        });
        EXPECT_EQ(event.CScoreObject::IsMarked(), anyListed) << "marking a voice marks the event";

        voices.back()->Select();
        std::vector<CScoreObject*> hits;
        event.CollectVoices(hits);
        EXPECT_EQ(hits, std::vector<CScoreObject*>(voices.begin(), voices.end()));
        // The list is emptied so that the second comparison sees just what CollectSelectedVoices
        // finds, which is the last voice alone.
        hits.clear();
        event.CollectSelectedVoices(hits);
        EXPECT_EQ(hits, std::vector<CScoreObject*>{voices.back()});
    }
}

TEST(CVerticalEventChunkTest, LyricsOnLinesZeroAndTwoComeBackAsThreeItems) {
    CVerticalEventChunk event(1);
    ASSERT_TRUE(event.SetLyric(0, Lyric("Ky", 0, CLyricItem::kHyphen)));
    ASSERT_TRUE(event.SetLyric(2, Lyric("glo", 2)));
    auto loaded = SavedAndLoaded(event, false);
    ASSERT_EQ(loaded->GetLyricCount(), 3);
    EXPECT_EQ(loaded->GetLyric(0).GetText(), "Ky");
    EXPECT_EQ(loaded->GetLyric(0).GetSeparator(), '-');
    EXPECT_TRUE(loaded->GetLyric(1).IsEmpty());
    EXPECT_EQ(loaded->GetLyric(2).GetText(), "glo");
    EXPECT_EQ(loaded->GetLyric(2).GetLine(), 2);
    EXPECT_EQ(loaded->CountFilledLyrics(), 2);

    // An event without lyrics must come back with no items, not with one empty one.
    CVerticalEventChunk silent(2);
    EXPECT_EQ(SavedAndLoaded(silent, false)->GetLyricCount(), 0);
}

TEST(CVerticalEventChunkTest, LyricLinesGrowShrinkAndStopAt255) {
    CVerticalEventChunk event(1);
    EXPECT_TRUE(event.SetLyric(4, CLyricItem()));
    EXPECT_EQ(event.GetLyricCount(), 0) << "an empty item past the end changes nothing";
    event.SetLyric(0, Lyric("a", 0));
    event.SetLyric(3, Lyric("d", 3));
    event.SetLyric(3, CLyricItem());
    EXPECT_EQ(event.GetLyricCount(), 1) << "emptying the last item drops the empty ones before it";
    EXPECT_FALSE(event.SetLyric(-1, Lyric("x", 0)));

    // Index 254 is the last one allowed, as the list holds at most 255 items. Inserting a line
    // into the full list is refused as well, since it would push the last item to index 255.
    ASSERT_TRUE(event.SetLyric(254, Lyric("last", 254)));
    EXPECT_EQ(event.GetLyricCount(), 255);
    EXPECT_FALSE(event.SetLyric(255, Lyric("one too many", 255)));
    EXPECT_FALSE(event.InsertLyricLine(1));
    EXPECT_EQ(event.GetLyricCount(), 255);
    auto loaded = SavedAndLoaded(event, false);
    ASSERT_EQ(loaded->GetLyricCount(), 255);
    EXPECT_EQ(loaded->GetLyric(254).GetText(), "last");

    // The items behind the deleted line move down by one, and the line number stored in each must
    // follow its index: "last" goes from 254 to 253. Inserting at 0 then moves it back to 254.
    event.DeleteLyricLine(0);
    EXPECT_EQ(event.GetLyric(253).GetText(), "last");
    EXPECT_EQ(event.GetLyric(253).GetLine(), 253);
    ASSERT_TRUE(event.InsertLyricLine(0));
    EXPECT_TRUE(event.GetLyric(0).IsEmpty());
    EXPECT_EQ(event.GetLyric(254).GetLine(), 254);
}

// A selection save leaves out the record of an unmarked voice and must also write 0 in its slot.
// An id kept there would point to a voice that the file does not hold.
TEST(CVerticalEventChunkTest, SelectionSavesWriteZeroForUnmarkedVoices) {
    CVerticalEventChunk event(1);
    CRestChunk* marked = AddRest(event, 10, 4);
    CRestChunk* unmarked = AddRest(event, 11, 5);
    ASSERT_TRUE(marked && unmarked);
    event.CScoreObject::SetMarked(true);
    marked->SetMarked(true);

    std::vector<TKindCode> kinds;
    TObjectId kept = 0;
    {
        CDizWriteStream out;
        event.Save(out, true);
        CDizReadStream in(out);
        TDizRecord record;
        while (in.BeginRecord(record)) {
            kinds.push_back(record.kind);
            // The id is taken from the record header, which shows which of the two rests was
            // written without loading it.
            if (record.kind == MakeKind("rest"))
                kept = record.id;
            in.EndRecord(record);
        }
    }
    EXPECT_EQ(kinds, (std::vector<TKindCode>{MakeKind("vert"), MakeKind("rest")}));
    EXPECT_EQ(kept, 10u);
    auto loaded = SavedAndLoaded(event, true);
    // The second argument is the slot. The selection save gives 10 and 0, while the full save
    // below still names the unmarked rest, 11.
    EXPECT_EQ(loaded->GetReference(2, 0), 10u);
    EXPECT_EQ(loaded->GetReference(2, 1), 0u);
    EXPECT_EQ(SavedAndLoaded(event, false)->GetReference(2, 1), 11u);
}

TEST(CVerticalEventChunkTest, ReorderVoicesMovesEachChunkToItsNewSlot) {
    CVerticalEventChunk event(1);
    std::array<CRestChunk*, 4> rests{};
    for (int slot = 0; slot < 4; ++slot)
        rests[static_cast<std::size_t>(slot)] = AddRest(event, static_cast<TObjectId>(10 + slot), 4);
    EXPECT_EQ(event.GetFreeVoice(), -1);
    // The list gives, for each new slot, the old slot to take the chunk from: {2, 0, 1, 3} puts
    // the chunk of old slot 2 into slot 0. Each chunk's own voice number has to change along with
    // it.
    EXPECT_TRUE(event.ReorderVoices({2, 0, 1, 3}));
    EXPECT_EQ(event.GetVoiceChunk(0), rests[2]);
    EXPECT_EQ(event.GetVoiceChunk(1), rests[0]);
    EXPECT_EQ(event.GetVoiceChunk(2), rests[1]);
    EXPECT_EQ(event.GetVoiceChunk(3), rests[3]);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(event.GetVoiceChunk(slot)->GetVoice(), slot);
    // An order must name each of the slots 0 to 3 once. A repeated 0 would lose a chunk and a 4
    // has no slot, so both lists are refused and the previous order stays.
    EXPECT_FALSE(event.ReorderVoices({0, 0, 1, 2}));
    EXPECT_FALSE(event.ReorderVoices({0, 1, 2, 4}));
    EXPECT_EQ(event.GetVoiceChunk(0), rests[2]);
}

// An event applies its chords' accidentals in slot order, so the last slot's accidental is the one in force
// after it: a chord placed in another slot, or a new slot order, spells the later notes of the bar again.
TEST(CVerticalEventChunkTest, ANewSlotOrderSpellsTheLaterNotesAgain) {
    test::TPitchScore score;
    score.AddClef(0, CClefChunk::kTreble);
    CStemChunk* sharp = score.AddChord(0, 0x1000, {{test::kF4, CAccidentalState::kSharp}});
    CVerticalEventChunk& event = *sharp->GetVerticalEvent();
    // The flat goes into the same event as the sharp and takes slot 1, behind it. Both alter the
    // same F, so slot order alone decides what the later note gets.
    CStemChunk* flat = test::AddChordTo(event, CDurationChunk::kQuarter, {{test::kF4, CAccidentalState::kFlat}},
                                        [&score] { return score.Next(); });
    ASSERT_NE(flat, nullptr);
    // This note has no accidental of its own, so its alteration shows what the first event left in
    // force.
    const CNoteChunk* later = score.AddChord(0, 0x3000, {{test::kF4, 0}})->GetNotes().front();
    ASSERT_EQ(flat->GetVoice(), 1);
    EXPECT_EQ(later->GetKeyAlteration(), -1);

    // The flat moves from slot 1 to 2 and is still the last, so nothing changes for the later
    // note. Moving the sharp to slot 3 puts it behind the flat, and the F becomes F sharp, key 66.
    ASSERT_TRUE(event.PlaceInVoice(*flat, 2, 1));
    EXPECT_EQ(later->GetKeyAlteration(), -1);
    ASSERT_TRUE(event.PlaceInVoice(*sharp, 3, 0));
    EXPECT_EQ(later->GetKeyAlteration(), 1);
    EXPECT_EQ(later->GetMidiKey(false), 66);

    // Slots 2 and 3 change places, which puts the flat last again: F is key 65, lowered by one to
    // 64.
    ASSERT_TRUE(event.ReorderVoices({0, 1, 3, 2}));
    EXPECT_EQ(event.GetVoiceChunk(3), flat);
    EXPECT_EQ(later->GetKeyAlteration(), -1);
    EXPECT_EQ(later->GetMidiKey(false), 64);
}

// Each event keeps the alterations in force before and after it. The pitch pass runs one state through the
// bar, so an accidental written at a later event, or changed there afterwards, must reach only the tables from
// that event on, never an earlier event's or the key's.
TEST(CVerticalEventChunkTest, EachEventKeepsTheAlterationsInForceAroundIt) {
    test::TPitchScore score;
    score.AddClef(0, CClefChunk::kTreble);
    score.AddKey(0, 1, CKeySignatureChunk::kFlats);
    CStemChunk* first = score.AddChord(0, 0x1000, {{test::kF4, CAccidentalState::kSharp}});
    CStemChunk* second =
        score.AddChord(0, 0x2000, {{test::kB4, CAccidentalState::kNatural}, {test::kC5, CAccidentalState::kSharp}});
    CStemChunk* third = score.AddChord(0, 0x3000, {{test::kF4, 0}, {test::kB4, 0}, {test::kC5, 0}});
    CStemChunk* nextBar = score.AddChord(1, 0x1000, {{test::kF4, 0}, {test::kC5, 0}});
    // The key's state is copied before any edit, so the comparisons at the end can tell whether an
    // accidental leaked into it.
    const CAccidentalState key = score.Measure(0).BuildAccidentalState();

    constexpr std::array<std::int32_t, 3> kDiatonic = {38, 41, 42};  // F4, B4, C5
    // The before and after values are listed in the order of kDiatonic: F, B, C. Each is an
    // alteration, with -1 for flat, 0 for none and 1 for sharp.
    const auto expectTables = [&](const char* when, const CStemChunk* chord, std::array<std::int32_t, 3> before,
                                  std::array<std::int32_t, 3> after) {
        const CVerticalEventChunk& event = *chord->GetVerticalEvent();
        for (std::size_t i = 0; i < kDiatonic.size(); ++i) {
            EXPECT_EQ(event.GetAccidentalsBefore().Get(kDiatonic[i]), before[i]) << when << " before, " << i;
            EXPECT_EQ(event.GetAccidentalsAfter().Get(kDiatonic[i]), after[i]) << when << " after, " << i;
        }
    };
    // Returns null if the chord has no note at that pitch. The calls below use the result
    // directly, so they must ask for a pitch that the chord was built with.
    const auto noteAt = [](CStemChunk* chord, std::int32_t pitch) {
        for (CNoteChunk* note : chord->GetNotes()) {
            if (note->GetPitch() == pitch)
                return note;
        }
        return static_cast<CNoteChunk*>(nullptr);
    };
    // The key's one flat gives B its -1 from the start. The first chord's sharp changes only F,
    // and only in the table after it.
    expectTables("first", first, {0, -1, 0}, {1, -1, 0});
    expectTables("second", second, {1, -1, 0}, {1, 0, 1});
    // The third chord writes no accidentals, so its two tables are equal, and both match the table
    // after the second chord.
    expectTables("third", third, {1, 0, 1}, {1, 0, 1});
    EXPECT_EQ(first->GetVerticalEvent()->GetAccidentalsBefore(), key);
    EXPECT_EQ(noteAt(third, test::kC5)->GetMidiKey(false), 73);
    // The alterations do not cross the barline: the next bar starts again from its key, so its F
    // is a plain 65 despite the sharp in the bar before.
    EXPECT_EQ(nextBar->GetVerticalEvent()->GetAccidentalsBefore(), score.Measure(1).BuildAccidentalState());
    EXPECT_EQ(noteAt(nextBar, test::kF4)->GetMidiKey(false), 65);

    // The second chord's sharp becomes a flat, and then goes: the tables from that chord on follow, the first
    // event's and the key's stay as they were.
    noteAt(second, test::kC5)->SetAccidental(CAccidentalState::kFlat);
    expectTables("first, after the flat", first, {0, -1, 0}, {1, -1, 0});
    expectTables("second, after the flat", second, {1, -1, 0}, {1, 0, -1});
    expectTables("third, after the flat", third, {1, 0, -1}, {1, 0, -1});
    // The cached key is read here, so SetAccidental itself must have renewed the later note. C5 is
    // 72, and the flat makes it 71.
    EXPECT_EQ(noteAt(third, test::kC5)->GetCachedMidiKey(), 71);
    // With the C and F accidentals gone, only the natural on B is left. The third event then has 0
    // in all three places, while the tables around the first event return to the key.
    noteAt(second, test::kC5)->SetAccidental(0);
    noteAt(first, test::kF4)->SetAccidental(0);
    expectTables("first, without accidentals", first, {0, -1, 0}, {0, -1, 0});
    expectTables("third, without accidentals", third, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(first->GetVerticalEvent()->GetAccidentalsAfter(), key);
    EXPECT_EQ(score.Measure(0).BuildAccidentalState(), key);
    EXPECT_EQ(key.Get(41), -1);
}

TEST(CVerticalEventChunkTest, SlotsRefuseWhatTheyCannotHold) {
    CVerticalEventChunk event(1);
    ASSERT_NE(AddRest(event, 10, 4, 0, 2), nullptr);
    EXPECT_EQ(AddRest(event, 11, 4, 0, 2), nullptr) << "a filled slot";
    EXPECT_EQ(AddRest(event, 11, 4, 0, 4), nullptr) << "no slot 4";
    // The free slot reported is the lowest one, although slot 2 is already taken. The three rests
    // added next without a slot therefore fill 0, 1 and 3, and the rest with id 12 lands in slot
    // 0.
    EXPECT_EQ(event.GetFreeVoice(), 0);
    for (TObjectId id = 12; id < 15; ++id)
        ASSERT_NE(AddRest(event, id, 4), nullptr);
    EXPECT_EQ(AddRest(event, 15, 4), nullptr) << "a full event";
    EXPECT_EQ(event.CountVoices(false), 4);
    EXPECT_EQ(event.CountVoices(true), 0);
    EXPECT_EQ(event.FindChildById(12)->GetVoice(), 0);
    // A null argument starts the walk at the first voice, and a null result ends it after the
    // last.
    EXPECT_EQ(event.GetNextVoiceChunk(nullptr), event.GetVoiceChunk(0));
    EXPECT_EQ(event.GetNextVoiceChunk(event.GetVoiceChunk(3)), nullptr);

    CDurationChunk* moved = event.GetVoiceChunk(1);
    // Removal detaches the voice without destroying it. The chunk reports voice -1, its slot is
    // free again, and the caller now has to delete it.
    moved->RemoveFromVerticalEvent(false);
    EXPECT_EQ(moved->GetVoice(), -1);
    EXPECT_TRUE(event.IsVoiceFree(1));
    delete moved;
}

TEST(CVerticalEventChunkTest, OrderKeysSortAndFollowTheImage) {
    CVerticalEventChunk event(1);
    // Each value is the left edge of a voice's image, by slot; 0 stands for a voice that gets no
    // image rectangle.
    const int lefts[] = {300, 100, 0, 200};
    for (int slot = 0; slot < 4; ++slot) {
        CRestChunk* rest = AddRest(event, static_cast<TObjectId>(10 + slot), 4);
        if (lefts[slot] > 0) {
            SourceImageRect rect;
            rect.Set(0, lefts[slot], 0, lefts[slot] + 10, 10);
            rest->SetSourceImageRect(rect);
        }
    }
    event.RenumberVoicesByImage();
    // Keys are handed out from 10 upward by left edge: slot 1 at 100 gets 10, slot 3 at 200 gets
    // 11 and slot 0 at 300 gets 12.
    EXPECT_EQ(event.GetVoiceChunk(0)->GetOrderKey(), 12);
    EXPECT_EQ(event.GetVoiceChunk(1)->GetOrderKey(), 10);
    EXPECT_EQ(event.GetVoiceChunk(3)->GetOrderKey(), 11);
    std::array<int, 4> slots{};
    // The array receives slot numbers sorted by key, not the keys themselves, and the return value
    // says how many entries were filled. The voice without an image comes first, ahead of key 10.
    ASSERT_EQ(event.SortVoicesByOrderKey(slots), 4);
    EXPECT_EQ(slots[0], 2) << "the voice without an image keeps the key of INT_MAX + 9";
    EXPECT_EQ(slots[1], 1);
    EXPECT_EQ(slots[2], 3);
    EXPECT_EQ(slots[3], 0);
}

TEST(CVerticalEventChunkTest, NeighboursSkipGraceEventsAndCrossMeasures) {
    auto part = test::MakeGridPart(1, 2);
    CStaff& staff = *part->GetSystemManager()->GetStaff(0);
    CVerticalEventChunk* a = AddEvent(*staff.GetMeasure(0), 100, 1000);
    CVerticalEventChunk* grace = AddEvent(*staff.GetMeasure(0), 101, 2000);
    grace->SetGrace(true);
    CVerticalEventChunk* b = AddEvent(*staff.GetMeasure(1), 102, 500);
    // The first argument keeps the search inside the measure and the second skips grace events.
    // Only the grace event follows in the first bar, so with both set there is no next event, and
    // leaving the bar finds b.
    EXPECT_EQ(a->GetNext(true, false), grace);
    EXPECT_EQ(a->GetNext(true, true), nullptr);
    EXPECT_EQ(a->GetNext(false, true), b);
    EXPECT_EQ(b->GetPrevious(false, false), grace);
    EXPECT_EQ(b->GetPrevious(true, false), nullptr);
    EXPECT_EQ(b->GetPrevious(false, true), a);
}

TEST(CVerticalEventChunkTest, MovesKeepAQuarterMoreThanAHeadFromTheNeighbours) {
    auto part = test::MakeGridPart(1, 1);
    CMeasure& measure = *part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    CVerticalEventChunk* left = AddEvent(measure, 100, 8000);
    CVerticalEventChunk* right = AddEvent(measure, 101, 16000);
    const std::int32_t head = measure.GetScaledHeadWidthPosition();
    // A head above 4 makes head / 4 at least 1, so the gap is truly wider than a head. A head of
    // 1000 would give a gap of 1250, and the left event could go as far as 14750.
    ASSERT_GT(head, 4);
    const std::int32_t gap = head + head / 4;
    const struct {
        const char* name;
        CVerticalEventChunk* event;
        std::int32_t position;
        bool accepted;
        // This is the position that CanMoveTo reports back: the requested one when it is accepted,
        // otherwise the nearest one the event may take. The lowest is 1, so a request for 0 or -40
        // is refused with 1.
        std::int32_t allowed;
    } cases[] = {
        {"right up to the limit", left, 16000 - gap, true, 16000 - gap},
        {"right past the limit", left, 16000 - gap + 1, false, 16000 - gap},
        {"far right past the next event", left, 30000, false, 16000 - gap},
        {"left past the limit", right, 8000 + gap - 1, false, 8000 + gap},
        {"right with nothing after", right, 0x8000, true, 0x8000},
        {"to 0", left, 0, false, 1},
        {"below 0", left, -40, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -7, so a call that failed to write its result would show up.
        std::int32_t allowed = -7;
        EXPECT_EQ(c.event->CanMoveTo(c.position, allowed), c.accepted);
        EXPECT_EQ(allowed, c.allowed);
    }
    // A limit behind the event leaves it where it is.
    right->SetPosition(8000 + gap / 2);
    measure.SortChunks();
    std::int32_t allowed = 0;
    // The event stands only half a gap behind its neighbour, so the usual left limit, 8000 + gap,
    // lies to its right. Reporting that limit would push the event right on a request to go left,
    // so its present position is reported instead.
    EXPECT_FALSE(right->CanMoveTo(8000 + gap / 4, allowed));
    EXPECT_EQ(allowed, 8000 + gap / 2);
}

// A tuplet over the rests of two events of the first measure of the undo fixture, its start anchor at 0x1F00
// and its end anchor at 0x6100 of that measure.
struct TTupletFixture : test::TScoreUndoFixture {
    TTupletFixture() {
        CStaff& staff = *part->GetSystemManager()->GetStaff(0);
        measure = staff.GetMeasure(0);
        // This is the event that the undo fixture already has in the measure; it stands at 0x6000
        // and becomes the second member of the tuplet.
        after = dynamic_cast<CVerticalEventChunk*>(measure->FindFirstChunkOfKind(kVerticalEventKind));
        before = AddEvent(*measure, document.Next(), 0x2000);
        AddRest(*before, document.Next(), CDurationChunk::kQuarter);
        // The new event at 0x2000 belongs in front of the existing one, so the measure is put in
        // order before the tuplet is built over both.
        measure->SortChunks();
        span = new CTestSpanData(document.Next());
        span->SetStaff(&staff);
        // The order of the members matters: the rest of the earlier event is the tuplet's first
        // member and moves the start anchor, and the rest of the later event is its last member
        // and moves the end anchor.
        span->AddMember(*before->GetVoiceChunk(0));
        span->AddMember(*after->GetVoiceChunk(0));
        start = AddAnchor("tup[", 0x1F00);
        end = AddAnchor("tup]", 0x6100);
    }

    // The array parameter accepts only literals of four characters plus the terminating null, so a
    // kind of another length does not compile. The anchor joins its measure first and the tuplet
    // second.
    CLongChunkEnd* AddAnchor(const char (&kind)[5], std::int32_t position) {
        auto* anchor = new CLongChunkEnd(MakeKind(kind), document.Next());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(*measure);
        span->AttachAnchor(*anchor);
        return anchor;
    }

    CMeasure* measure = nullptr;
    CVerticalEventChunk* before = nullptr;
    CVerticalEventChunk* after = nullptr;
    CTestSpanData* span = nullptr;
    CLongChunkEnd* start = nullptr;
    CLongChunkEnd* end = nullptr;
};

TEST(CVerticalEventChunkTest, MovedEventsTakeTheAnchorsOfTheirTupletsAlongAndUndoBringsThemBack) {
    TTupletFixture f;
    ASSERT_NE(f.after, nullptr);
    ASSERT_EQ(f.after->GetPosition(), 0x6000);
    COperationRecorder& recorder = f.Recorder();
    // Both moves are recorded between one Begin and End, so a single Undo has to bring back the
    // two events and the two anchors together.
    recorder.Begin(44164);
    EXPECT_TRUE(f.before->SetPositionWithUndo(&recorder, 0x3000));
    EXPECT_TRUE(f.after->SetPositionWithUndo(&recorder, 0x7000));
    EXPECT_TRUE(recorder.End());
    EXPECT_EQ(f.start->GetPosition(), 0x2FFF) << "the start stops one before the first member";
    EXPECT_EQ(f.end->GetPosition(), 0x7001) << "the end one after the last";
    EXPECT_EQ(f.start->GetMeasure(), f.end->GetMeasure());
    // The anchors return to 0x1F00 and 0x6100, where they were placed, and not to one step beside
    // the members. Undo must therefore restore stored positions rather than fit the anchors again.
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.start->GetPosition(), 0x1F00);
    EXPECT_EQ(f.end->GetPosition(), 0x6100);
    EXPECT_EQ(f.before->GetPosition(), 0x2000);
    ASSERT_TRUE(f.History().Redo());
    EXPECT_EQ(f.start->GetPosition(), 0x2FFF);
}

TEST(CVerticalEventChunkTest, AnchorMovesFollowTheKeepAndAnyMeasureRules) {
    TTupletFixture f;
    CDurationChunk& first = *f.before->GetVoiceChunk(0);
    CDurationChunk& last = *f.after->GetVoiceChunk(0);
    // With keep, a start moves only toward the event's left and an end only toward its right.
    EXPECT_TRUE(first.MoveSpanStarts(nullptr, 0x2500, false, true));
    // 0x2500 lies to the right of 0x1F00, so the start stays where it is. The call still returns
    // true, because a move that the rule rules out is not an error.
    EXPECT_EQ(f.start->GetPosition(), 0x1F00);
    EXPECT_TRUE(first.MoveSpanStarts(nullptr, 0x1000, false, true));
    EXPECT_EQ(f.start->GetPosition(), 0x1000);
    EXPECT_TRUE(last.MoveSpanEnds(nullptr, 0x5000, false, true));
    // 0x5000 would pull the end to the left of 0x6100 and is ignored; 0x6800, further right, is
    // taken.
    EXPECT_EQ(f.end->GetPosition(), 0x6100);
    EXPECT_TRUE(last.MoveSpanEnds(nullptr, 0x6800, false, true));
    EXPECT_EQ(f.end->GetPosition(), 0x6800);
    // Only the member at the matching end of the tuplet moves an anchor.
    EXPECT_TRUE(last.MoveSpanStarts(nullptr, 0x500, false, false));
    // The later rest is the last member, not the first, so its request to move the start has no
    // effect even without keep.
    EXPECT_EQ(f.start->GetPosition(), 0x1000);
    // An event at the bar's start takes the start to 0, never to -1.
    EXPECT_TRUE(f.before->FitSpanAnchorsWithUndo(nullptr));
    // Fitting ignores where the anchor was moved before: it goes from 0x1000 to one before the
    // event, 0x2000 - 1 = 0x1FFF.
    EXPECT_EQ(f.start->GetPosition(), 0x1FFF);
    f.before->SetPosition(0);
    EXPECT_TRUE(f.before->FitSpanAnchorsWithUndo(nullptr));
    EXPECT_EQ(f.start->GetPosition(), 0);

    // An anchor of another measure comes back only when any measure is allowed.
    CMeasure& next = *f.part->GetSystemManager()->GetStaff(0)->GetMeasure(1);
    // With the end anchor in the next bar, the call that allows no other measure returns true and
    // leaves it there. The second call allows it and brings the anchor back to the bar of the last
    // member, at the position asked for.
    ASSERT_TRUE(f.end->ChangeMeasureWithUndo(nullptr, next));
    EXPECT_TRUE(last.MoveSpanEnds(nullptr, 0x6001, false, false));
    EXPECT_EQ(&f.end->GetMeasure()->GetMeasureObject(), &next);
    EXPECT_TRUE(last.MoveSpanEnds(nullptr, 0x6001, true, true));
    EXPECT_EQ(&f.end->GetMeasure()->GetMeasureObject(), f.measure);
    EXPECT_EQ(f.end->GetPosition(), 0x6001);
}

TEST(CVerticalEventChunkTest, DragsAndDotsUndoWithTheTupletAnchors) {
    TTupletFixture f;
    using R = std::mt19937;
    // Draws a number from 0 to count - 1, so pick(r, 2) is a coin toss between the two events.
    const auto pick = [](R& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const std::vector<test::TUndoAction> actions = {
        {"event dragged",
         [&f, pick](R& r, COperationRecorder& rec, CScore&) {
             CVerticalEventChunk* event = pick(r, 2) == 0 ? f.before : f.after;
             // The targets are multiples of 0x800 from 0x800 to 0x7800. Both events draw from the
             // same range, so a drag can also aim past the other member of the tuplet.
             return event->SetPositionWithUndo(&rec, 0x800 * (1 + pick(r, 15)));
         }},
        {"anchors fitted",
         [&f, pick](R& r, COperationRecorder& rec, CScore&) {
             return (pick(r, 2) == 0 ? f.before : f.after)->FitSpanAnchorsWithUndo(&rec);
         }},
        {"dots", [&f, pick](R& r, COperationRecorder& rec, CScore&) {
             return f.before->GetVoiceChunk(0)->SetDotsWithUndo(&rec, pick(r, 5) - 2, pick(r, 2) == 1);
         }}};
    // The seed is fixed, so a failing sequence of actions can be repeated with the same standard
    // library.
    const test::TUndoRunResult result = test::RunUndoProperty(f.document, actions, 20261213, 400);
    EXPECT_EQ(result.failure, "");
    // A run in which no action changed anything would report no failure either, so at least one
    // edit is required.
    EXPECT_GT(result.edits, 0);
}

// A document with rests, a grace event, lyrics and a spanning marking across two systems and two staves.
class CVerticalEventDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        // The score gets its document before the part is added and set up. The part is handed to
        // the score in a unique_ptr, and m_part stays a plain pointer for the tests.
        m_score.SetDocument(&m_document);
        m_part = new CPart(m_document.Next());
        m_score.AddPart(std::unique_ptr<CPart>(m_part));
        // C++ leaves open the order in which these arguments are evaluated, so which of them gets
        // which id may differ between compilers. The ids only need to be distinct.
        m_part->Init(&m_score, m_document.Next(), m_document.Next(), m_document.Next(), m_document.Next(),
                     m_document.Next());
        CSystemManager& manager = *m_part->GetSystemManager();
        manager.CreateSystemAt(1, 2000);
        manager.CreateStaff(0, CStaff::kNormal, 1);
        manager.CreateMeasuresForStaff(1);
        for (CSystem* system : manager.GetSystems()) {
            for (CMeasure* measure : system->GetMeasures())
                measure->SetShown(true);
        }
        CStaff& staff = *manager.GetStaff(0);
        CMeasure& first = *staff.GetMeasure(0);
        CMeasure& second = *staff.GetMeasure(1);

        CVerticalEventChunk* grace = AddEvent(first, m_document.Next(), 500);
        grace->SetGrace(true);
        AddRest(*grace, m_document.Next(), 5);
        CVerticalEventChunk* event = AddEvent(first, m_document.Next(), 1000);
        CRestChunk* low = AddRest(*event, m_document.Next(), 4, 1);
        low->SetBasePitch(0x88000);
        low->SetParam(CDurationChunk::kParamFermata, -1);
        // The rest goes into slot 2 while slot 1 stays empty, so the round trip also has to
        // preserve a gap between voices.
        AddRest(*event, m_document.Next(), 3, 2, 2)->SetPermanentVoice(2);
        event->SetLyric(0, Lyric("Ah", 0, CLyricItem::kExtender));
        event->SetLyric(2, Lyric("Ö", 2));
        CVerticalEventChunk* later = AddEvent(second, m_document.Next(), 4000);
        AddRest(*later, m_document.Next(), 9, 6);
        later->SetLyric(1, Lyric("-", 1));

        auto* span = new CTestSpanData(m_document.Next());
        span->SetStaff(&staff);
        span->SetVoice(2);
        span->SetRatio(5, 4);
        // The tuplet starts at 900, between the grace event at 500 and the main event at 1000, and
        // ends at 4100 in the second measure, just behind the event at 4000.
        AddAnchor(*span, "tup[", first, 900);
        AddAnchor(*span, "tup]", second, 4100);
        // The pieces are derived from the anchors, so both anchors must be attached before they
        // are built, and they must exist before they can be laid out.
        span->RebuildPieces();
        span->LayoutPieces();
    }

    void AddAnchor(CTestSpanData& span, const char (&kind)[5], CMeasure& measure, std::int32_t position) {
        auto* anchor = new CLongChunkEnd(MakeKind(kind), m_document.Next());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(measure);
        span.AttachAnchor(*anchor);
    }

    // Saves the whole score, not a selection. The bytes are copied out because the stream ends
    // with the function.
    static std::vector<std::uint8_t> Saved(CScore& score) {
        CDizWriteStream out;
        score.Save(out, false);
        EXPECT_FALSE(out.Failed());
        return {out.Bytes().begin(), out.Bytes().end()};
    }

    // Returns 0 on success. The factory must be the one that knows the test spans, because the
    // document contains a CTestSpanData that has to be created again.
    static int Load(CScore& score, test::CTestScoreDocument& document, std::vector<std::uint8_t> bytes) {
        score.SetDocument(&document);
        CDizReadStream in(std::move(bytes), &document);
        return static_cast<int>(score.LoadFromStream(&document, in, test::ScoreKindFactoryWithTestSpans()));
    }

    // Save, load, save, load, save: the second file differs from the first only in its ids (the load renumbered
    // the objects in record order), and the third is the second. `third` holds the last load.
    static void ExpectStableSaves(CScore& score, CScore& third, test::CTestScoreDocument& thirdDocument) {
        // The first comparison has to look past ids, as the original objects were not numbered in
        // record order. After one load they are, so the second comparison can ask for identical
        // bytes.
        const std::vector<std::uint8_t> first = Saved(score);
        test::CTestScoreDocument secondDocument;
        CScore second;
        ASSERT_EQ(Load(second, secondDocument, first), 0);
        const std::vector<std::uint8_t> secondBytes = Saved(second);
        EXPECT_EQ(test::DifferenceBeyondIds(first, secondBytes), "");
        ASSERT_EQ(Load(third, thirdDocument, secondBytes), 0);
        EXPECT_EQ(Saved(third), secondBytes);
    }

    // The cast is to a reference, so a part object of another type throws std::bad_cast instead of
    // giving a null pointer.
    static CStaff& StaffOf(const CScore& score, int index) {
        return *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager()->GetStaff(index);
    }

    // The document is declared before the score so that it is destroyed after it; the score refers
    // to it through SetDocument.
    test::CTestScoreDocument m_document;
    CScore m_score;
    CPart* m_part = nullptr;
};

TEST_F(CVerticalEventDocumentTest, SaveLoadSaveIsByteIdentical) {
    // The repagination after each load leaves the already paginated layout as it was.
    test::CTestScoreDocument thirdDocument;
    // The score is declared after its document and so is destroyed before it. Both live in the
    // test, because the checks below still use the objects of the last load.
    CScore third;
    // A failed ASSERT inside the helper leaves only the helper. This wrapper ends the test as
    // well, before it reads a score that may not have loaded.
    ASSERT_NO_FATAL_FAILURE(ExpectStableSaves(m_score, third, thirdDocument));

    CStaff& staff = StaffOf(third, 0);
    const CMeasure& firstMeasure = *staff.GetMeasure(0);
    // The grace event at 500 is the first "vert" chunk of the bar. The next call does not skip
    // grace events and stays in the bar, so it gives the main event at 1000.
    auto* grace = dynamic_cast<CVerticalEventChunk*>(firstMeasure.FindFirstChunkOfKind(MakeKind("vert")));
    ASSERT_NE(grace, nullptr);
    EXPECT_TRUE(grace->IsGrace());
    auto* event = grace->GetNext(true, false);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->GetLyricCount(), 3);
    EXPECT_EQ(event->GetLyric(2).GetText(), "Ö");
    EXPECT_EQ(event->GetLyric(0).GetSeparator(), '_');
    const auto* low = dynamic_cast<const CRestChunk*>(event->GetVoiceChunk(0));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->GetBasePitch(), 0x88000);
    // A quarter lasts 0x2A000 / 4 = 0xA800, and its one dot adds half of that, 0x5400, which makes
    // 0xFC00.
    EXPECT_EQ(low->GetDuration(true), 0xFC00);
    EXPECT_EQ(low->GetFermata(), -1);
    EXPECT_EQ(event->GetVoiceChunk(2)->GetPermanentVoice(), 2);
    EXPECT_EQ(event->GetVoiceChunk(2)->GetDots(), 2);
    // The last event stands in the second measure, so the search must be allowed to leave the
    // first.
    auto* later = event->GetNext(false, false);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetVoiceChunk(0)->GetDots(), 6);
    EXPECT_EQ(later->GetLyric(1).GetText(), "-");

    ASSERT_EQ(staff.GetSpanningData().size(), 1u);
    auto* span = dynamic_cast<CTestSpanData*>(staff.GetSpanningData().front());
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->GetVoice(), 2);
    EXPECT_EQ(span->GetActualCount(), 5);
    ASSERT_NE(span->GetStartAnchor(), nullptr);
    ASSERT_NE(span->GetEndAnchor(), nullptr);
    EXPECT_EQ(span->GetStartAnchor()->GetPosition(), 900);
    EXPECT_EQ(span->GetEndAnchor()->GetMeasure(), staff.GetMeasure(1));
    EXPECT_EQ(span->GetPieces().size(), 2u) << "the pieces are rebuilt after the load";
}

TEST_F(CVerticalEventDocumentTest, ClefsKeysAndEventTimesSurviveTheRoundTrip) {
    CStaff& staff = *m_part->GetSystemManager()->GetStaff(0);
    CMeasure& first = *staff.GetMeasure(0);
    // No position is set for the bass clef, which makes it the clef at the start of the bar. The
    // alto clef stands at 2000, inside the second bar and ahead of its event at 4000.
    auto* bass = new CClefChunk(m_document.Next());
    bass->SetClefKind(CClefChunk::kBass);
    bass->AttachToMeasure(first);
    auto* alto = new CClefChunk(m_document.Next());
    alto->SetClefKind(CClefChunk::kAlto);
    alto->SetPosition(2000);
    alto->AttachToMeasure(*staff.GetMeasure(1));
    auto* key = new CKeySignatureChunk(m_document.Next());
    key->SetKey(3, CKeySignatureChunk::kFlats, false);
    key->AddMeasure(&first);
    first.SortChunks();
    std::vector<std::int32_t> times;
    for (int m = 0; m < 2; ++m) {
        // The times are worked out before the save, so the list describes the same state that is
        // written.
        staff.GetMeasure(m)->RecalcEventTimes(false);
        for (CMeasureChunk* chunk : staff.GetMeasure(m)->GetChunks())
            times.push_back(staff.GetMeasure(m)->GetVerticalEventTime(*chunk));
    }
    // If all times were 0, the comparison after the load would hold even when the load had lost
    // them.
    EXPECT_NE(std::count(times.begin(), times.end(), 0), static_cast<std::ptrdiff_t>(times.size()))
        << "the grace and the event have times of their own";

    test::CTestScoreDocument thirdDocument;
    CScore third;
    ASSERT_NO_FATAL_FAILURE(ExpectStableSaves(m_score, third, thirdDocument));
    CStaff& loaded = StaffOf(third, 0);
    std::vector<std::int32_t> loadedTimes;
    for (int m = 0; m < 2; ++m) {
        // The times are read without another RecalcEventTimes, so the load itself has to supply
        // them.
        for (CMeasureChunk* chunk : loaded.GetMeasure(m)->GetChunks())
            loadedTimes.push_back(loaded.GetMeasure(m)->GetVerticalEventTime(*chunk));
    }
    EXPECT_EQ(loadedTimes, times);
    const CClefChunk* start = loaded.GetMeasure(0)->FindStartClefChunk();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetClefKind(), CClefChunk::kBass);
    const CClefChunk* middle = loaded.GetMeasure(1)->GetClefChunkAt(0x8000);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->GetClefKind(), CClefChunk::kAlto);
    // The clef counts from its own position, 2000, so one step earlier the bar has none. The
    // result is null; the bass clef of the previous bar is not returned in its place.
    EXPECT_EQ(loaded.GetMeasure(1)->GetClefChunkAt(1999), nullptr);
    ASSERT_NE(loaded.GetMeasure(0)->GetKeySignature(), nullptr);
    EXPECT_EQ(loaded.GetMeasure(0)->BuildAccidentalState(), first.BuildAccidentalState());
}

TEST_F(CVerticalEventDocumentTest, CrossStaffAccidentalsSurviveTheRoundTripWithoutTheirColumns) {
    CSystemManager& manager = *m_part->GetSystemManager();
    for (int staff = 0; staff < 2; ++staff) {
        auto* clef = new CClefChunk(m_document.Next());
        clef->SetClefKind(CClefChunk::kTreble);
        clef->AttachToMeasure(*manager.GetStaff(staff)->GetMeasure(0));
        manager.GetStaff(staff)->GetMeasure(0)->SortChunks();
    }
    const auto next = [this] { return m_document.Next(); };
    // F sharp drawn from the upper staff onto the lower one, then a plain F of the lower staff.
    test::AddChordTo(*AddEvent(*manager.GetStaff(0)->GetMeasure(0), m_document.Next(), 1500), CDurationChunk::kQuarter,
                     {{0x18001, 0x80}}, next);
    test::AddChordTo(*AddEvent(*manager.GetStaff(1)->GetMeasure(0), m_document.Next(), 3000), CDurationChunk::kQuarter,
                     {{0x88001, 0}}, next);
    // The sharp of one staff has to reach a note of the other, so the pitches are worked out for
    // the whole part once both chords are in place.
    m_part->RecalcPitches();

    test::CTestScoreDocument thirdDocument;
    CScore third;
    ASSERT_NO_FATAL_FAILURE(ExpectStableSaves(m_score, third, thirdDocument));

    const CMeasure& lower = *StaffOf(third, 1).GetMeasure(0);
    // The column on the lower staff is not part of the file. It has to exist after the load,
    // because through it the sharp drawn from the upper staff reaches the lower one.
    ASSERT_NE(lower.FindFirstChunkOfKind(kVisitingEventKind), nullptr) << "the load made the column again";
    auto* plain = dynamic_cast<CVerticalEventChunk*>(lower.FindFirstChunkOfKind(kVerticalEventKind));
    ASSERT_NE(plain, nullptr);
    const auto* chord = dynamic_cast<const CStemChunk*>(plain->GetVoiceChunk(0));
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->GetNotes().size(), 1u);
    // The sharp at 1500 comes before the plain F at 3000, so that F is 65 + 1 = 66. The cached key
    // is checked, which shows that the load has already run the pitch calculation.
    EXPECT_EQ(chord->GetNotes().front()->GetCachedMidiKey(), 66) << "the sharp from the staff above holds";
}

TEST_F(CVerticalEventDocumentTest, DamagedDocumentsAreRefusedNeverLoadedInPart) {
    const std::vector<std::uint8_t> valid = Saved(m_score);
    // A cut between records can't be told from a document that holds fewer symbols.
    const std::set<std::size_t> cleanCuts = test::RecordEnds(valid);
    const auto read = [](std::span<const std::uint8_t> bytes) {
        // What views and playback ask of the symbols must stay inside the values the types allow.
        return test::ReadCheckingEachEvent(bytes, Load, [](CVerticalEventChunk& event) {
            // A damaged copy that still loads must satisfy the same rules as a good one: each
            // event has a voice, each voice knows its slot, and its duration is above 0.
            EXPECT_TRUE(event.HasVoices());
            EXPECT_LE(event.GetLyricCount(), 255);
            for (int slot = 0; slot < 4; ++slot) {
                if (const CDurationChunk* voice = event.GetVoiceChunk(slot)) {
                    EXPECT_EQ(voice->GetVoice(), slot);
                    EXPECT_GT(voice->GetDuration(true), 0);
                }
            }
            // No result is checked here; the call only has to get through whatever the file
            // contained. It comes last because it may change the slots that the loop has just
            // compared.
            event.ReorderVoicesByContext();
        });
    };
    test::ExpectDamagedCopiesRefused(valid, read, cleanCuts);
}

// Found by fuzz_score: a vertical event listed by a measure whose id a second measure repeats, and an anchor
// naming a measure that does not list it. Each load either refuses the file or holds a document that saves and
// loads again; the sanitizer builds watch for the freed event and the leaked anchor.
TEST_F(CVerticalEventDocumentTest, StrayMeasureChunksOfDamagedFilesAreFreedOnce) {
    for (const char* name : {"event-listed-by-a-measure-with-a-twin-id.diz", "anchor-its-measure-does-not-list.diz"}) {
        SCOPED_TRACE(name);
        // Binary mode keeps the bytes unchanged on platforms that translate line ends in text
        // mode.
        std::ifstream file(std::string(CORV_TEST_DATA_DIR) + "/symbols/" + name, std::ios::binary);
        ASSERT_TRUE(file);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        test::CTestScoreDocument document;
        CScore score;
        // Either outcome is accepted, but not a mixture: a refused file must leave no part in the
        // score, and an accepted one must save to bytes that load again.
        if (Load(score, document, bytes) != 0) {
            EXPECT_EQ(score.GetPartCount(), 0);
            continue;
        }
        test::CTestScoreDocument againDocument;
        CScore again;
        EXPECT_EQ(Load(again, againDocument, Saved(score)), 0);
    }
}

}  // namespace
}  // namespace corv
