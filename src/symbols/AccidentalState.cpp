/*
 * Keeps the alterations in force as copy-on-write tables and turns staff steps into MIDI keys. A
 * state without a table borrows a shared key table from ApplyKey; a later Set that changes a value
 * goes through OwnTable, which copies the table first. ComputeMidiKey reads the state but does not
 * change it, so written accidentals have to be applied separately, in note order.
 */
#include "symbols/AccidentalState.h"

#include "symbols/CClefChunk.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corv {
namespace {

// Step indexes in the order a key signature adds its accidentals.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr std::array<int, 7> kFlatOrder = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
constexpr std::array<std::int32_t, 7> kScale = {0, 2, 4, 5, 7, 9, 11};
constexpr std::uint8_t kKeySharps = 0x80;
constexpr std::uint8_t kKeyFlats = 0x20;
constexpr std::int32_t kMaxKeyCount = 7;
constexpr std::int32_t kMaxMidiKey = 127;

// The % operator keeps the sign of the value, so the modulus is added and reduced again: -1 with 7
// gives -1, then 6, then 6. The modulus must be positive.
std::int32_t EuclideanMod(std::int32_t value, std::int32_t modulus) {
    return ((value % modulus) + modulus) % modulus;
}

// Removing the remainder first makes the division exact and rounds down: for -1 and 7, (-1 - 6) /
// 7 is -1, where plain division would give 0.
std::int32_t EuclideanDiv(std::int32_t value, std::int32_t divisor) {
    return (value - EuclideanMod(value, divisor)) / divisor;
}

bool InRange(std::int32_t diatonic) {
    return diatonic >= 0 && diatonic < CAccidentalState::kSize;
}

using TKeyTable = std::array<std::int8_t, CAccidentalState::kSize>;

// The tables of the fourteen keys, one to seven sharps then one to seven flats, made once. This list keeps a
// hold on each, so a state sharing one always finds it shared and copies it before a change.
const std::array<std::shared_ptr<TKeyTable>, 2 * kMaxKeyCount>& KeyTables() {
    static const auto tables = [] {
        std::array<std::shared_ptr<TKeyTable>, 2 * kMaxKeyCount> made;
        for (std::int32_t n = 1; n <= kMaxKeyCount; ++n) {
            for (const bool sharps : {true, false}) {
                auto table = std::make_shared<TKeyTable>();
                const std::array<int, 7>& order = sharps ? kSharpOrder : kFlatOrder;
                for (int octave = 0; octave < CAccidentalState::kOctaves; ++octave) {
                    for (std::int32_t i = 0; i < n; ++i)
                        (*table)[static_cast<std::size_t>(octave * CAccidentalState::kSteps +
                                                          order[static_cast<std::size_t>(i)])] = sharps ? 1 : -1;
                }
                // Sharps fill slots 0 to 6 and flats 7 to 13, so three flats go to 7 + 3 - 1 = 9.
                // ApplyKey uses the same formula, and the two must stay in step.
                made[static_cast<std::size_t>((sharps ? 0 : kMaxKeyCount) + n - 1)] = std::move(table);
            }
        }
        return made;
    }();
    return tables;
}

}  // namespace

std::int32_t CAccidentalState::Get(std::int32_t diatonic) const {
    return InRange(diatonic) && m_table ? (*m_table)[static_cast<std::size_t>(diatonic)] : 0;
}

void CAccidentalState::Set(std::int32_t diatonic, std::int32_t alteration) {
    if (!InRange(diatonic))
        return;
    // Clamped before the narrowing cast, so 200 is kept as 127 instead of wrapping to a negative
    // value.
    const auto value = static_cast<std::int8_t>(std::clamp<std::int32_t>(alteration, INT8_MIN, INT8_MAX));
    // Compared before OwnTable is called, because that call may create or copy a table.
    if (Get(diatonic) == value)
        return;
    OwnTable()[static_cast<std::size_t>(diatonic)] = value;
    // Back to all 0 (a natural cancelling the only alteration): the state lets its table go.
    if (value == 0 && std::all_of(m_table->begin(), m_table->end(), [](std::int8_t a) { return a == 0; }))
        m_table.reset();
}

std::int32_t CAccidentalState::Get(std::int32_t step, std::int32_t octave) const {
    return Get(EuclideanMod(octave, kOctaves) * kSteps + EuclideanMod(step, kSteps));
}

void CAccidentalState::Set(std::int32_t step, std::int32_t octave, std::int32_t alteration) {
    Set(EuclideanMod(octave, kOctaves) * kSteps + EuclideanMod(step, kSteps), alteration);
}

// A use count of one means that no other state holds the table, so it can be written in place. A
// table from KeyTables has a count of at least two here and is therefore copied. The reference
// stays good until m_table is replaced or released.
CAccidentalState::TTable& CAccidentalState::OwnTable() {
    if (!m_table)
        m_table = std::make_shared<TTable>();
    else if (m_table.use_count() > 1)
        m_table = std::make_shared<TTable>(*m_table);
    return *m_table;
}

// The same handle settles it without comparing bytes. Otherwise a missing table counts as all
// zeros, so a null state equals one whose table holds nothing but zeros.
bool CAccidentalState::operator==(const CAccidentalState& other) const {
    if (m_table == other.m_table)
        return true;
    static const TTable kNone{};
    return (m_table ? *m_table : kNone) == (other.m_table ? *other.m_table : kNone);
}

void CAccidentalState::ApplyKey(std::int32_t count, std::uint8_t kind) {
    const std::int32_t n = std::clamp(count, 0, kMaxKeyCount);
    if (kind != kKeySharps && kind != kKeyFlats)
        return;
    const bool sharps = kind == kKeySharps;
    if (n == 0)
        return;
    if (!m_table) {
        // The common case, a measure's state seeded from its key: no table of its own.
        m_table = KeyTables()[static_cast<std::size_t>((sharps ? 0 : kMaxKeyCount) + n - 1)];
        return;
    }
    // The state already has alterations, so the key is laid over them: steps outside the key keep
    // theirs. Two sharps write +1 to steps 3 and 0 in all eleven octaves. Call Clear first to get
    // the bare key.
    const std::array<int, 7>& order = sharps ? kSharpOrder : kFlatOrder;
    for (int octave = 0; octave < kOctaves; ++octave) {
        for (std::int32_t i = 0; i < n; ++i)
            Set(order[static_cast<std::size_t>(i)], octave, sharps ? 1 : -1);
    }
}

std::int32_t CAccidentalState::AlterationOf(std::uint8_t accidental) {
    // Masking makes 0x84, a cautionary sharp, count as 0x80 and give +1. A natural falls to the
    // default and gives 0.
    switch (accidental & ~(kCautionary | kStyleBits)) {
        case kFlat:
            return -1;
        case kDoubleFlat:
            return -2;
        case kSharp:
            return 1;
        case kDoubleSharp:
            return 2;
        default:
            return 0;
    }
}

// A natural stores 0 and so cancels a sharp or flat from the key, whereas the byte 0 means no
// accidental and leaves the state alone.
void CAccidentalState::ApplyAccidental(std::int32_t diatonic, std::uint8_t accidental) {
    if (accidental == 0)
        return;
    Set(diatonic, AlterationOf(accidental));
}

std::int32_t ComputeMidiKey(const CClefChunk* clef, std::int32_t staffStep, std::uint8_t accidental,
                            const CAccidentalState& state, std::int32_t octaveShift) {
    const std::int32_t step = staffStep & 0xFFFF;
    if (!clef)
        return step;
    const std::int32_t kind = clef->GetClefKind();
    if (kind == CClefChunk::kPercussion || kind == CClefChunk::kTablature)
        return 0;
    const std::int32_t diatonic = clef->StaffStepToDiatonic(step);
    if (diatonic < 0)
        return 0;
    // A cautionary accidental repeats what is in force; it sounds the state.
    const std::uint8_t written = (accidental & CAccidentalState::kCautionary) ? 0 : accidental;
    // With +1 in force, a note without an accidental sounds a semitone up, a written flat sounds
    // -1 and a natural 0.
    const std::int32_t alteration = written == 0 ? state.Get(diatonic) : CAccidentalState::AlterationOf(written);
    return MidiKeyOfDiatonic(diatonic, alteration, octaveShift);
}

// Middle C, index 35, has remainder 0 and octave 5, giving 60; index 38 with +1 gives 5 + 1 + 60 =
// 66. An octaveShift of 1 adds 12. The sum is made in 64 bits so that a large shift cannot
// overflow before the clamp.
std::int32_t MidiKeyOfDiatonic(std::int32_t diatonic, std::int32_t alteration, std::int32_t octaveShift) {
    const std::int64_t key = std::int64_t{kScale[static_cast<std::size_t>(EuclideanMod(diatonic, 7))]} + alteration +
                             (std::int64_t{EuclideanDiv(diatonic, 7)} + octaveShift) * 12;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(key, 0, kMaxMidiKey));
}

}  // namespace corv
