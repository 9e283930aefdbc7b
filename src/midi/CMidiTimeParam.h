#pragma once
// The time and duration cells of the MIDI event list. A time is an absolute tick of the event (notated or
// performed as the mode says), shown as "measure:beat:tick" counted from 1:1:0000, or as plain ticks when the
// model shows ticks. A duration is a length in ticks, shown as whole measures, beats and ticks counted from 0
// in the bars of the event's system, or as plain ticks.

#include <cstdint>
#include <string>

#include "midi/CMidiParam.h"

namespace corv {

class CMidiTimeParam : public CMidiNumericParam {
public:
    // Takes the event's time in the parameter's mode.
    CMidiTimeParam(CMidiTrackEvent* event, int column, std::string label);

    // Never below 0.
    void SetValue(std::int32_t value) override;

    std::string GetValidChars() const override;
    std::string GetText() const override;
    // "m:b:t" with missing fields 1, 1, 0; valid when m and b are 1 or more and t is 0 or more.
    bool IsValidText(const std::string& text) const override;
    // Needs an event in a model.
    bool SetText(const std::string& text) override;
    void Refresh() override;

protected:
    CMidiTimeParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t value);
    bool ShowsTicks() const;
};

class CMidiDurationParam : public CMidiTimeParam {
public:
    CMidiDurationParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t duration);

    std::string GetText() const override;
    // As a time, but valid when all three fields are 0 or more.
    bool IsValidText(const std::string& text) const override;
    // Needs an event in a measure of a system.
    bool SetText(const std::string& text) override;
    // A note reads the length of its tie chain in the mode; other events keep their value.
    void Refresh() override;
};

}  // namespace corv
