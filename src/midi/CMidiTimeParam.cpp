// Time and duration cells of the MIDI event list.

#include "midi/CMidiTimeParam.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrackEvent.h"

namespace corv {

namespace {

struct TPosition {
    std::int32_t measure = 1;
    std::int32_t beat = 1;
    std::int32_t tick = 0;
};

// Reads up to three numbers separated by colons, as "%d:%d:%d" would: the fields not read keep their
// defaults.
TPosition ReadPosition(const std::string& text) {
    // "5" reads as measure 5, beat 1, tick 0, and empty text as 1:1:0.
    TPosition position;
    std::int32_t* fields[] = {&position.measure, &position.beat, &position.tick};
    const char* at = text.c_str();
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            // Anything but a colon ends the reading without an error, so "3:2x" gives 3:2:0.
            if (*at != ':')
                break;
            ++at;
        }
        char* end = nullptr;
        errno = 0;
        // On overflow strtoll stops at its own limits and the clamp narrows the result to 32 bits,
        // so a huge number becomes 2147483647 instead of wrapping.
        const long long value = std::strtoll(at, &end, 10);
        if (end == at)
            break;
        *fields[i] = static_cast<std::int32_t>(std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                                                     std::numeric_limits<std::int32_t>::max()));
        at = end;
    }
    return position;
}

const CMidiSystem* SystemOf(const CMidiTrackEvent* event) {
    const CMidiMeasure* measure = event ? event->GetMidiMeasure() : nullptr;
    return measure ? measure->GetSystem() : nullptr;
}

}  // namespace

CMidiTimeParam::CMidiTimeParam(CMidiTrackEvent* event, int column, std::string label)
    : CMidiNumericParam(event, column, std::move(label), 0) {
    // For an event outside a measure no time is read, and the 0 passed to the base stands.
    if (event && event->GetMidiMeasure())
        SetValueAndInitial(event->GetModeTime(GetMode()));
}

CMidiTimeParam::CMidiTimeParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t value)
    : CMidiNumericParam(event, column, std::move(label), value) {
    SetValueAndInitial(value);
}

void CMidiTimeParam::SetValue(std::int32_t value) {
    CMidiNumericParam::SetValue(std::max(value, 0));
}

bool CMidiTimeParam::ShowsTicks() const {
    const CMidi* midi = GetEvent() ? GetEvent()->GetMidi() : nullptr;
    return midi && midi->GetTimeDisplay() == MidiTimeDisplay::Ticks;
}

std::string CMidiTimeParam::GetValidChars() const {
    return ShowsTicks() ? "0123456789" : "0123456789:";
}

std::string CMidiTimeParam::GetText() const {
    const CMidi* midi = GetEvent() ? GetEvent()->GetMidi() : nullptr;
    return midi ? midi->FormatTime(GetValue()) : CMidiNumericParam::GetText();
}

bool CMidiTimeParam::IsValidText(const std::string& text) const {
    if (ShowsTicks())
        return CMidiNumericParam::IsValidText(text);
    const TPosition position = ReadPosition(text);
    // "0:1:0" is refused for a time, whose measures start at 1, but accepted for a duration, which
    // starts at 0.
    const std::int32_t first = FirstPositionField();
    return position.measure >= first && position.beat >= first && position.tick >= 0;
}

bool CMidiTimeParam::SetText(const std::string& text) {
    // Has to come before the conversion, because PositionToTicks follows the event's pointers
    // without checking them. A duration outside a system refuses plain ticks here too.
    if (!CanConvertPositions())
        return false;
    if (ShowsTicks())
        return CMidiNumericParam::SetText(text);
    if (!IsValidText(text))
        return false;
    const TPosition position = ReadPosition(text);
    // PositionToTicks is virtual, so a duration converts by the bars of its event's system;
    // SetValue then raises a negative result to 0.
    SetValue(PositionToTicks(position.measure, position.beat, position.tick));
    return true;
}

bool CMidiTimeParam::CanConvertPositions() const {
    return GetEvent() && GetEvent()->GetMidi();
}

std::int32_t CMidiTimeParam::PositionToTicks(std::int32_t measure, std::int32_t beat, std::int32_t tick) const {
    // The model counts measures and beats from 0: 3:2:10 is passed on as 2, 1, 10.
    return GetEvent()->GetMidi()->PositionToTime(measure - 1, beat - 1, tick);
}

void CMidiTimeParam::Refresh() {
    if (GetEvent() && GetEvent()->GetMidiMeasure())
        SetValueAndInitial(GetEvent()->GetModeTime(GetMode()));
}

CMidiDurationParam::CMidiDurationParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t duration)
    : CMidiTimeParam(event, column, std::move(label), duration) {}

std::string CMidiDurationParam::GetText() const {
    const CMidiSystem* system = SystemOf(GetEvent());
    if (ShowsTicks() || !system)
        return CMidiNumericParam::GetText();
    std::int32_t bars = 0;
    std::int32_t beats = 0;
    std::int32_t ticks = 0;
    // The split starts at the event's offset, since a duration may run on into bars of another
    // signature. In 4/4 at 480 ticks a quarter, 2400 ticks show as 1:1:0000.
    system->SplitDuration(GetEvent()->GetModeOffset(GetMode()), GetValue(), bars, beats, ticks);
    char text[48];
    std::snprintf(text, sizeof text, "%d:%d:%04d", bars, beats, ticks);
    return text;
}

bool CMidiDurationParam::CanConvertPositions() const {
    // Stricter than the base, because PositionToTicks here uses the system without a null check.
    return SystemOf(GetEvent()) != nullptr;
}

std::int32_t CMidiDurationParam::PositionToTicks(std::int32_t measures, std::int32_t beats, std::int32_t ticks) const {
    // Takes the same offset as GetText, so text and value convert over the same bars; the counts
    // already start at 0 and need no shift.
    return SystemOf(GetEvent())->PositionToDuration(GetEvent()->GetModeOffset(GetMode()), measures, beats, ticks);
}

void CMidiDurationParam::Refresh() {
    // The cast gives null for other events and for no event; the value then stays and still
    // becomes the initial one.
    if (auto* note = dynamic_cast<CMidiNote*>(GetEvent()))
        SetValue(note->GetTieChainLength(GetMode()));
    TakeAsInitial();
}

}  // namespace corv
