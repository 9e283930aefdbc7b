/*
 * Checks how a MIDI key number is turned into a note name, octave and accidental under a given key
 * signature. The first test fixes chosen spellings, among them the enharmonic ones and
 * out-of-range input, and the second computes the sounding key back from each result, so a
 * spelling may look unusual but can never be out of tune.
 */
#include "base/MidiKeySpelling.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// The signature kinds have the same values as the single sharp and flat in the results; 0xC0 and
// 0x30 are the double ones.
constexpr std::uint8_t kSharps = 0x80;
constexpr std::uint8_t kFlats = 0x20;

TEST(MidiKeySpellingTest, KeysAreSpeltForTheSignatureInForce) {
    const struct {
        const char* name;
        std::int32_t key;
        std::uint8_t kind;
        std::int32_t count;
        std::int32_t step;
        std::int32_t octave;
        std::uint8_t accidental;
    } cases[] = {
        {"middle C without a key", 60, 0, 0, 0, 5, 0},
        {"F sharp in G major", 66, kSharps, 1, 3, 5, 0x80},
        {"B flat in F major", 70, kFlats, 1, 6, 5, 0x20},
        {"key 68 without a key is G sharp", 68, 0, 0, 4, 5, 0x80},
        {"key 61 without a key is D flat", 61, 0, 0, 1, 5, 0x20},
        {"G sharp in A major", 68, kSharps, 3, 4, 5, 0x80},
        {"C is B sharp an octave lower in four sharps", 60, kSharps, 4, 6, 4, 0x80},
        {"B is C flat an octave higher in seven flats", 59, kFlats, 7, 0, 5, 0x20},
        {"B without a key is B", 71, 0, 0, 6, 5, 0},
        {"B in three flats is B", 59, kFlats, 3, 6, 4, 0},
        {"B in two flats is C flat", 59, kFlats, 2, 0, 5, 0x20},
        {"D is C double sharp in six sharps", 62, kSharps, 6, 0, 5, 0xC0},
        {"C is D double flat in seven flats", 60, kFlats, 7, 1, 5, 0x30},
        {"a count past seven is taken as seven", 60, kFlats, 12, 1, 5, 0x30},
        {"the lowest key", 0, 0, 0, 0, 0, 0},
        {"a key past the MIDI range is clamped", 300, 0, 0, 4, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Steps count from C = 0 to B = 6, and the octave belongs to the spelt letter: key 60 as B
        // sharp is 11 + 1 + 12 * 4, hence octave 4 and not 5. Key 300 is clamped to 127, which is
        // G in octave 10: 7 + 120.
        const TMidiKeySpelling spelling = SpellMidiKey(c.key, c.kind, c.count);
        EXPECT_EQ(spelling.step, c.step);
        EXPECT_EQ(spelling.octave, c.octave);
        EXPECT_EQ(spelling.accidental, c.accidental);
    }
}

TEST(MidiKeySpellingTest, EverySpellingSoundsItsKey) {
    constexpr std::int32_t kScale[] = {0, 2, 4, 5, 7, 9, 11};
    const auto alteration = [](std::uint8_t accidental) {
        switch (accidental) {
            case 0x30:
                return -2;
            case 0x20:
                return -1;
            case 0x80:
                return 1;
            case 0xC0:
                return 2;
            default:
                return 0;
        }
    };
    for (const std::uint8_t kind : {kSharps, kFlats}) {
        for (std::int32_t count = 0; count <= 7; ++count) {
            // Keys 0 and 127 stay outside the loop; key 0 spelt as B sharp, for one, would need
            // octave -1.
            for (std::int32_t key = 1; key < 127; ++key) {
                const TMidiKeySpelling s = SpellMidiKey(key, kind, count);
                ASSERT_EQ(kScale[s.step] + alteration(s.accidental) + 12 * s.octave, key)
                    << "key " << key << ", kind " << int{kind} << ", count " << count;
            }
        }
    }
}

}  // namespace
}  // namespace corv
