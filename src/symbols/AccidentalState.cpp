#include "symbols/AccidentalState.h"

#include <algorithm>

#include "symbols/CClefChunk.h"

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

std::int32_t EuclideanMod(std::int32_t value, std::int32_t modulus) {
    return ((value % modulus) + modulus) % modulus;
}

std::int32_t EuclideanDiv(std::int32_t value, std::int32_t divisor) {
    return (value - EuclideanMod(value, divisor)) / divisor;
}

bool InRange(std::int32_t diatonic) {
    return diatonic >= 0 && diatonic < CAccidentalState::kSize;
}

}  // namespace

std::int32_t CAccidentalState::Get(std::int32_t diatonic) const {
    return InRange(diatonic) ? m_alterations[static_cast<std::size_t>(diatonic)] : 0;
}

void CAccidentalState::Set(std::int32_t diatonic, std::int32_t alteration) {
    if (InRange(diatonic))
        m_alterations[static_cast<std::size_t>(diatonic)] = alteration;
}

std::int32_t CAccidentalState::Get(std::int32_t step, std::int32_t octave) const {
    return Get(EuclideanMod(octave, kOctaves) * kSteps + EuclideanMod(step, kSteps));
}

void CAccidentalState::Set(std::int32_t step, std::int32_t octave, std::int32_t alteration) {
    Set(EuclideanMod(octave, kOctaves) * kSteps + EuclideanMod(step, kSteps), alteration);
}

void CAccidentalState::ApplyKey(std::int32_t count, std::uint8_t kind) {
    const std::int32_t n = std::clamp(count, 0, kMaxKeyCount);
    const std::array<int, 7>* order = nullptr;
    std::int32_t alteration = 0;
    if (kind == kKeySharps) {
        order = &kSharpOrder;
        alteration = 1;
    } else if (kind == kKeyFlats) {
        order = &kFlatOrder;
        alteration = -1;
    } else {
        return;
    }
    for (int octave = 0; octave < kOctaves; ++octave) {
        for (std::int32_t i = 0; i < n; ++i)
            Set((*order)[static_cast<std::size_t>(i)], octave, alteration);
    }
}

std::int32_t CAccidentalState::AlterationOf(std::uint8_t accidental) {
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
    const std::int32_t alteration = written == 0 ? state.Get(diatonic) : CAccidentalState::AlterationOf(written);
    return MidiKeyOfDiatonic(diatonic, alteration, octaveShift);
}

std::int32_t MidiKeyOfDiatonic(std::int32_t diatonic, std::int32_t alteration, std::int32_t octaveShift) {
    const std::int64_t key = std::int64_t{kScale[static_cast<std::size_t>(EuclideanMod(diatonic, 7))]} + alteration +
                             (std::int64_t{EuclideanDiv(diatonic, 7)} + octaveShift) * 12;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(key, 0, kMaxMidiKey));
}

}  // namespace corv
