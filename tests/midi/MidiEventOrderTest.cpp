#include "midi/MidiEventOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CTestChannelEvent;

// One event of a random kind: note-on, note-off, program change, sustain pedal, volume control, end of track
// or tempo, at one of four offsets.
std::unique_ptr<CMidiTrackEvent> RandomEvent(std::mt19937& random, std::int32_t id) {
    std::uniform_int_distribution<int> kind(0, 6);
    std::uniform_int_distribution<int> offset(0, 3);
    std::uniform_int_distribution<int> value(0, 127);
    std::unique_ptr<CMidiTrackEvent> event;
    switch (kind(random)) {
        case 0:
            event = std::make_unique<CMidiNote>(id, kMidiNoteOn);
            break;
        case 1:
            event = std::make_unique<CMidiNote>(id, kMidiNoteOff);
            break;
        case 2:
            event = std::make_unique<CTestChannelEvent>(id, kMidiProgramChange);
            break;
        case 3:
            event = std::make_unique<CTestChannelEvent>(id, kMidiControlChange, kControllerSustain, value(random) % 4);
            break;
        case 4:
            event = std::make_unique<CTestChannelEvent>(id, kMidiControlChange, 7, value(random) % 4);
            break;
        case 5:
            event = std::make_unique<CMidiMetaEvent>(id, kMetaEndOfTrack);
            break;
        default:
            event = std::make_unique<CMidiMetaEvent>(id, kMetaTempo);
            break;
    }
    event->SetOffsets(offset(random), offset(random));
    return event;
}

template <typename TOrder>
std::string FirstOrderingFault(const std::vector<std::unique_ptr<CMidiTrackEvent>>& events, TOrder precedes) {
    auto less = [&](std::size_t a, std::size_t b) { return precedes(*events[a], *events[b]); };
    auto equivalent = [&](std::size_t a, std::size_t b) { return !less(a, b) && !less(b, a); };
    const std::size_t n = events.size();
    for (std::size_t x = 0; x < n; ++x) {
        if (less(x, x))
            return "reflexive at " + std::to_string(x);
        for (std::size_t y = 0; y < n; ++y) {
            if (less(x, y) && less(y, x))
                return "both ways at " + std::to_string(x) + "," + std::to_string(y);
            for (std::size_t z = 0; z < n; ++z) {
                if (less(x, y) && less(y, z) && !less(x, z))
                    return "not transitive at " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
                if (equivalent(x, y) && equivalent(y, z) && !equivalent(x, z))
                    return "equivalence not transitive at " + std::to_string(x) + "," + std::to_string(y) + "," +
                           std::to_string(z);
            }
        }
    }
    return {};
}

// Every triple of a random set of events: irreflexive, asymmetric, transitive, and with a transitive
// equivalence, in both the performed and the notated order. Several seeds, so that the kinds meet at every
// offset.
TEST(MidiEventOrderTest, BothOrdersAreStrictWeakOrderingsOverRandomEvents) {
    for (unsigned seed : {1u, 20261213u, 777u}) {
        std::mt19937 random(seed);
        std::vector<std::unique_ptr<CMidiTrackEvent>> events;
        for (int i = 0; i < 60; ++i)
            events.push_back(RandomEvent(random, i));
        EXPECT_EQ(FirstOrderingFault(events, MidiEventPrecedes), "") << "seed " << seed;
        EXPECT_EQ(FirstOrderingFault(events, MidiEventPrecedesNotated), "") << "seed " << seed;
    }
}

// The tie rules at one offset: which of two events goes first, for every pair the rules settle.
TEST(MidiEventOrderTest, TieRulesAtOneOffset) {
    CMidiNote noteOn(1, kMidiNoteOn);
    CMidiNote noteOff(2, kMidiNoteOff);
    CTestChannelEvent program(3, kMidiProgramChange);
    CTestChannelEvent sustainLow(4, kMidiControlChange, kControllerSustain, 10);
    CTestChannelEvent sustainHigh(5, kMidiControlChange, kControllerSustain, 90);
    CTestChannelEvent volume(6, kMidiControlChange, 7, 50);
    CMidiMetaEvent end(7, kMetaEndOfTrack);
    CMidiNote later(8, kMidiNoteOff);
    later.SetOffsets(1, 1);

    struct TCase {
        const char* name;
        const CMidiTrackEvent& first;
        const CMidiTrackEvent& second;
    };
    const TCase cases[] = {
        {"note-off before note-on", noteOff, noteOn},
        {"note-off before program change", noteOff, program},
        {"program change before note-on", program, noteOn},
        {"program change before a control", program, volume},
        {"sustain by value", sustainLow, sustainHigh},
        {"sustain before a greater control", sustainLow, volume},
        {"note-on before end of track", noteOn, end},
        {"note-off before end of track", noteOff, end},
        {"smaller offset first", end, later},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(MidiEventPrecedes(c.first, c.second)) << c.name;
        EXPECT_FALSE(MidiEventPrecedes(c.second, c.first)) << c.name;
    }
    // The notated order has no sustain rule: two pedals at one offset keep their arrival order.
    EXPECT_FALSE(MidiEventPrecedesNotated(sustainLow, sustainHigh));
    EXPECT_FALSE(MidiEventPrecedesNotated(sustainHigh, sustainLow));
    // Ties the rules leave open stay ties: a note-on and a control change keep their arrival order.
    EXPECT_FALSE(MidiEventPrecedes(noteOn, volume));
    EXPECT_FALSE(MidiEventPrecedes(volume, noteOn));
}

}  // namespace
}  // namespace corv
