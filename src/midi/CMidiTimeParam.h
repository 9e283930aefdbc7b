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
    // "m:b:t" with missing fields 1, 1, 0; valid when m and b are 1 or more (0 or more for a duration) and t
    // is 0 or more.
    bool IsValidText(const std::string& text) const override;
    // Needs an event in a model (for a duration, in a measure of a system).
    bool SetText(const std::string& text) override;
    void Refresh() override;

protected:
    CMidiTimeParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t value);
    bool ShowsTicks() const;
    // Measures and beats of a time count from 1, those of a duration from 0.
    virtual std::int32_t FirstPositionField() const { return 1; }
    // Whether the event gives what turns a position into ticks.
    virtual bool CanConvertPositions() const;
    virtual std::int32_t PositionToTicks(std::int32_t measure, std::int32_t beat, std::int32_t tick) const;
};

class CMidiDurationParam : public CMidiTimeParam {
public:
    CMidiDurationParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t duration);

    std::string GetText() const override;
    // A note reads the length of its tie chain in the mode; other events keep their value.
    void Refresh() override;

protected:
    std::int32_t FirstPositionField() const override { return 0; }
    // Needs an event in a measure of a system.
    bool CanConvertPositions() const override;
    std::int32_t PositionToTicks(std::int32_t measures, std::int32_t beats, std::int32_t ticks) const override;
};

}  // namespace corv
