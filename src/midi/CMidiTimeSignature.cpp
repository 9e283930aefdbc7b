/*
 * Sends and writes a time signature by fetching the values from the system of the event's measure
 * at each call, and hands a signature read from a file to that system. The event therefore has to
 * be in a measure before ReadData, or the values read are dropped.
 */
#include "midi/CMidiTimeSignature.h"

#include "midi/CMidiFileBuffer.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiSystem.h"
#include "midi/MidiStatus.h"

#include <algorithm>

namespace corv {

CMidiTimeSignature::CMidiTimeSignature(std::int32_t id) : CMidiMetaEvent(id, kMetaTimeSignature) {}

TMidiTimeSignature CMidiTimeSignature::GetValues() const {
    const CMidiMeasure* measure = GetMidiMeasure();
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    return system ? system->GetTimeSignature() : TMidiTimeSignature{};
}

// 8 halves to 4, 2 and 1, which is power 3; 6 goes to 3 and 1, so it counts as power 2, like 4.
int CMidiTimeSignature::DenominatorPower(std::int32_t denominator) {
    int power = 0;
    while (denominator > 1) {
        denominator /= 2;
        ++power;
    }
    return power;
}

bool CMidiTimeSignature::SetOffset(std::int32_t /*offset*/) {
    return CMidiMetaEvent::SetOffset(0);
}

bool CMidiTimeSignature::SetNotatedOffset(std::int32_t /*offset*/) {
    return CMidiMetaEvent::SetNotatedOffset(0);
}

std::uint32_t CMidiTimeSignature::GetMessage(int /*index*/) const {
    const TMidiTimeSignature values = GetValues();
    // 6/8 gives 0x93060300; the low byte stays 0.
    return kTimeSignatureCommand << 24 | (static_cast<std::uint32_t>(values.numerator) & 0xFFu) << 16 |
           static_cast<std::uint32_t>(DenominatorPower(values.denominator)) << 8;
}

std::vector<std::uint8_t> CMidiTimeSignature::GetData() const {
    const TMidiTimeSignature values = GetValues();
    return {
        static_cast<std::uint8_t>(values.numerator), static_cast<std::uint8_t>(DenominatorPower(values.denominator)),
        static_cast<std::uint8_t>(values.clocksPerClick), static_cast<std::uint8_t>(values.thirtySecondsPerQuarter)};
}

bool CMidiTimeSignature::ReadData(std::int64_t length, CMidiFileBuffer& reader) {
    std::uint8_t bytes[4] = {};
    // The bytes are consumed before the system is looked up, so the reader moves on even outside a
    // system.
    if (length < 4 || !reader.ReadBytes(4, bytes))
        return false;
    CMidiMeasure* measure = GetMidiMeasure();
    CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system)
        return true;
    TMidiTimeSignature values;
    values.numerator = bytes[0];
    // The cap keeps the shift in range: power 9 is taken as 7, giving 128.
    values.denominator = 1 << std::min<int>(bytes[1], kMaxDenominatorPower);
    values.clocksPerClick = bytes[2];
    values.thirtySecondsPerQuarter = bytes[3];
    // A signature the system cannot take leaves the one in force.
    system->SetTimeSignature(values);
    return true;
}

CMidiTrackEvent* CMidiTimeSignature::Clone() const {
    // Only the id is copied; the values come from whichever system the copy is put into.
    auto* copy = new CMidiTimeSignature(GetId());
    return copy;
}

}  // namespace corv
