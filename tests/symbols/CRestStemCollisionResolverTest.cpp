#include "symbols/CRestStemCollisionResolver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "spans/CBeamChunkData.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/PitchTestScore.h"

namespace corv {
namespace {

using test::TPitchScore;

constexpr std::uint8_t kNatural = 0x08;

// One event of the score, filled voice by voice; each voice takes order key slot + 1.
struct TEvent {
    TPitchScore score;
    CVerticalEventChunk* event = nullptr;

    TEvent() {
        event = new CVerticalEventChunk(score.Next());
        event->SetPosition(0x1000);
        event->AttachToMeasure(score.Measure(0));
    }
    CStemChunk* Chord(test::TNotes notes, bool down, int code = CDurationChunk::kQuarter, int dots = 0) {
        CStemChunk* chord = test::AddChordTo(*event, code, {}, [this] { return score.Next(); });
        chord->SetDots(dots);
        chord->SetStemLength(down ? -1792 : 1792);
        for (const auto& [pitch, accidental] : notes)
            chord->AddNewNote(score.Next(), pitch, static_cast<std::uint8_t>(accidental));
        return chord;
    }
    CRestChunk* Rest(std::int32_t position, int code = CDurationChunk::kQuarter) {
        auto* rest = new CRestChunk(score.Next(), code, 0);
        int slot = -1;
        EXPECT_TRUE(event->AddDurationChunk(*rest, slot));
        rest->SetBasePitch(position);
        return rest;
    }
};

TEST(CRestStemCollisionResolverTest, PlacesVoicesSideBySide) {
    // Offsets are quarter head widths right of the event. A rest beside a chord stands past everything on its
    // rows; an unbeamed flag blocks its rows with six units, a beamed one only the stem's single unit.
    {
        SCOPED_TRACE("single voice");
        TEvent e;
        CStemChunk* chord = e.Chord({{0x88002, 0}, {0x88006, 0}}, false);
        EXPECT_EQ(chord->GetHorizontalShift(), 0);
    }
    {
        SCOPED_TRACE("chord without notes");
        TEvent e;
        CRestChunk* rest = e.Rest(0x88004);
        rest->SetHorizontalShift(7);
        e.Chord({}, false);
        EXPECT_EQ(rest->GetHorizontalShift(), 0);
    }
    {
        SCOPED_TRACE("unbeamed eighth flag");
        TEvent e;
        CStemChunk* chord = e.Chord({{0x88000, 0}}, false, CDurationChunk::kEighth);
        CRestChunk* rest = e.Rest(0x88004);
        e.event->ResolveCollisions();
        EXPECT_EQ(chord->GetHorizontalShift(), 0);
        EXPECT_EQ(rest->GetHorizontalShift(), 6);
    }
    {
        SCOPED_TRACE("beamed eighth");
        TEvent e;
        CStemChunk* chord = e.Chord({{0x88000, 0}}, false, CDurationChunk::kEighth);
        CStemChunk* next = e.score.AddChord(0, 0x3000, {{0x88000, 0}}, CDurationChunk::kEighth);
        std::vector<CDurationChunk*> stems{chord, next};
        ASSERT_NE(CBeamChunkData::CreateUnsloped(e.score.Staff(), stems), nullptr);
        CRestChunk* rest = e.Rest(0x88004);
        e.event->ResolveCollisions();
        EXPECT_EQ(rest->GetHorizontalShift(), 1);
    }
    {
        SCOPED_TRACE("two rests one above the other's rows");
        TEvent e;
        CRestChunk* first = e.Rest(0x88004);
        CRestChunk* second = e.Rest(0x88006);
        EXPECT_EQ(first->GetHorizontalShift(), 0);
        EXPECT_EQ(second->GetHorizontalShift(), CRestChunk::GetCodeWidthUnits(CDurationChunk::kQuarter));
    }
}

TEST(CRestStemCollisionResolverTest, AUnisonHeadThatCanBeSharedCostsOneUnitInsteadOfTheHeadsExtent) {
    // The downward chord's head right of its stem owns its row. The upward chord's head on that row does not
    // count where the two may share one head; the row's extent still moves the chord (rows are not skipped for
    // a shared head), and the shared head adds its one unit. With different dots the head is not shared.
    const struct {
        const char* name;
        int dots;
        std::int32_t offset;
    } cases[] = {
        {"shared", 0, 5},
        {"not shared", 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEvent e;
        CStemChunk* down = e.Chord({{0x88004, 0}}, true);
        CStemChunk* up = e.Chord({{0x88004, 0}}, false, CDurationChunk::kQuarter, c.dots);
        e.event->ResolveCollisions();
        EXPECT_EQ(down->GetHorizontalShift(), 0);
        EXPECT_EQ(up->GetHorizontalShift(), c.offset);
    }
}

TEST(CRestStemCollisionResolverTest, AccidentalsStackInColumnsFromTheTopDown) {
    // Naturals reach three rows up and down: five rows apart they share a column (upper row - 3 - 3 + 1 >= the
    // lower row), four rows apart the lower one waits for the second column, left of the upper one's left edge.
    const struct {
        const char* name;
        std::int32_t lower;
        std::int32_t upperColumn;
        std::int32_t lowerColumn;
    } cases[] = {
        {"five rows apart", 0x88001, -1, -1},
        {"four rows apart", 0x88002, -1, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEvent e;
        CStemChunk* chord = e.Chord({{c.lower, kNatural}, {0x88006, kNatural}}, false);
        EXPECT_EQ(chord->GetNotes()[1]->GetAccidentalColumn(), c.upperColumn);
        EXPECT_EQ(chord->GetNotes()[0]->GetAccidentalColumn(), c.lowerColumn);
    }
}

// Random events of one to four voices: rests and chords of seconds, unisons and accidentals, anchored near the
// own staff's bottom line and at and past the ends of the row table.
class CRandomEvents {
public:
    explicit CRandomEvents(unsigned seed) : m_random(seed) {}

    void Fill(TEvent& e) {
        const int voices = 1 + Pick(4);
        for (int v = 0; v < voices; ++v) {
            if (Pick(5) == 0) {
                e.Rest(kAnchors[Pick(std::size(kAnchors))] + Pick(7) - 3, 1 + Pick(9));
                continue;
            }
            CStemChunk* chord = e.Chord({}, Pick(2) == 0, 1 + Pick(9), Pick(2));
            const std::int32_t base = kAnchors[Pick(std::size(kAnchors))];
            const int notes = 1 + Pick(4);
            for (int n = 0; n < notes; ++n) {
                // Seconds and unisons come often: pitches within three steps of each other.
                const std::int32_t pitch = base + Pick(4);
                chord->AddNewNote(e.score.Next(), pitch, kAccidentals[Pick(std::size(kAccidentals))]);
            }
        }
    }

private:
    static constexpr std::uint8_t kAccidentals[] = {0,    0x08, 0x0C, 0x20, 0x24, 0x30, 0x34,
                                                    0x80, 0x84, 0xC0, 0xC4, 0x01, 0xFF};
    static constexpr std::int32_t kAnchors[] = {0x88004, 0x87F00, 0x87F01, 0x880FF,
                                                0x88100, 0x88105, 0x18004, 0x208004};

    int Pick(std::size_t n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }

    std::mt19937 m_random;
};

template <class TVisit>
void ForEachChord(const TEvent& e, TVisit visit) {
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const auto* chord = dynamic_cast<const CStemChunk*>(e.event->GetVoiceChunk(slot)))
            visit(*chord);
    }
}

// Columns the resolver does not write keep this mark: an event it cannot build a table for (all of it on another
// staff) leaves its accidentals where they were.
constexpr std::int32_t kUnwritten = 12345;

void MarkColumns(const TEvent& e) {
    ForEachChord(e, [](const CStemChunk& chord) {
        for (CNoteChunk* note : chord.GetNotes())
            note->SetAccidentalColumn(kUnwritten);
    });
}

// Every accidental's column ends left of its own head, whatever the voices, and nothing reads outside the row
// table (ASan watches the table's vector; rows at and past its ends are generated on purpose).
TEST(CRestStemCollisionResolverTest, RandomEventsKeepAccidentalsLeftOfTheirHeads) {
    CRandomEvents events(20261213);
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        TEvent e;
        events.Fill(e);
        MarkColumns(e);
        e.event->ResolveCollisions();
        ForEachChord(e, [&](const CStemChunk& chord) {
            for (const CNoteChunk* note : chord.GetNotes()) {
                if (note->GetAccidental() == 0 || note->GetAccidentalColumn() == kUnwritten)
                    continue;
                EXPECT_LT(note->GetAccidentalColumn(), note->GetHeadShift())
                    << "round " << round << " pitch " << std::hex << note->GetPitch();
                ++checked;
            }
        });
    }
    EXPECT_GT(checked, 100) << "the generator must produce accidentals to check";
}

// Each thread's resolvers share their lists from one event to the next. An event resolved right after others
// (larger and smaller ones, with and without accidentals) places its voices and accidentals exactly as a resolver
// that starts with nothing, on a thread of its own, does.
TEST(CRestStemCollisionResolverTest, AnEventResolvedAfterOthersIsPlacedAsOnAFreshThread) {
    CRandomEvents generator(20261218);
    std::vector<std::unique_ptr<TEvent>> events;
    for (int round = 0; round < 200; ++round) {
        events.push_back(std::make_unique<TEvent>());
        generator.Fill(*events.back());
    }
    const auto placement = [](const TEvent& e) {
        std::vector<std::int32_t> placed;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (const CDurationChunk* voice = e.event->GetVoiceChunk(slot))
                placed.push_back(voice->GetHorizontalShift());
        }
        ForEachChord(e, [&placed](const CStemChunk& chord) {
            for (const CNoteChunk* note : chord.GetNotes())
                placed.push_back(note->GetAccidentalColumn());
        });
        return placed;
    };
    std::vector<std::vector<std::int32_t>> inTurn;
    for (const auto& e : events) {
        MarkColumns(*e);
        e->event->ResolveCollisions();
        inTurn.push_back(placement(*e));
    }
    for (std::size_t at = 0; at < events.size(); ++at) {
        MarkColumns(*events[at]);
        std::thread([&e = *events[at]] { e.event->ResolveCollisions(); }).join();
        EXPECT_EQ(placement(*events[at]), inTurn[at]) << "event " << at;
    }
}

}  // namespace
}  // namespace corv
