#pragma once
// Playback styles: ways of playing a score-linked model without changing the score. Swing plays beamed pairs
// of eighths long-short; the randomizer moves note starts and velocities by small random amounts. A style is
// an event-adding note group that works on whole measures while they regenerate from the score, before the
// note groups run (ApplyBefore). Styles sit in styles groups, one in the model root, every part and every
// track; one style object is shared by many groups and counts them, and the last group to let it go deletes it.

#include <cstdint>
#include <functional>
#include <vector>

#include "midi/CMidiAddingGroups.h"

namespace corv {

class CDurationChunk;
class CMidiNote;

// A source of random numbers in the C library's range, 0 to 32767.
using TMidiRandomSource = std::function<int()>;
constexpr int kMidiRandomMax = 32767;
// A source seeded from the clock, for the program.
TMidiRandomSource MakeClockSeededRandomSource();

class CMidiStyle : public CMidiNormalEventAddingGroup {
public:
    CMidiStyle(int kind, std::int32_t id) : CMidiNormalEventAddingGroup(kind, id) {}

    // The number of styles groups holding the style.
    std::int32_t GetRefCount() const { return m_refCount; }
    void AddRef() { ++m_refCount; }
    // Answers the count left.
    std::int32_t Release() { return --m_refCount; }

    void Generate(CMidiMeasure& /*measure*/) override {}
    // The style's work on a measure linked to a score measure; then its added events are put in time order.
    virtual void ApplyBefore(CMidiMeasure& measure);
    virtual void ApplyAfter(CMidiMeasure& /*measure*/) {}
    // The measure regenerates, and so do its neighbours in the track when a note at its edge may belong to
    // the style's work there.
    void OnMeasureChanged(CMidiMeasure* measure) override;
    // Styles belong to no score symbol.
    bool HasScoreTwin() const override { return true; }

protected:
    virtual void Apply(CMidiMeasure& measure) = 0;
    // Whether the chunk in the voice slot of the first (last) vertical event of a measure makes the
    // neighbouring measure regenerate with this one.
    virtual bool ReachesOver(const CDurationChunk& chunk, bool first) const = 0;

private:
    std::int32_t m_refCount = 0;
};

// Swing: a beamed pair of eighths of d ticks each plays 4d/3 + 2d/3.
class CStyleSwing : public CMidiStyle {
public:
    CStyleSwing() : CMidiStyle(kSwingKind, 0) {}

protected:
    void Apply(CMidiMeasure& measure) override;
    bool ReachesOver(const CDurationChunk& chunk, bool first) const override;
};

// The randomizer: every note that heads its tie chain moves by up to the maximum time shift (ticks) and its
// velocity by up to the maximum velocity change (per cent of 127), both weighted towards small changes.
class CMidiRandomStyle : public CMidiStyle {
public:
    CMidiRandomStyle(std::uint32_t maxTimeShift, std::uint32_t maxVelocityChange, TMidiRandomSource random);

    std::uint32_t GetMaxTimeShift() const { return m_maxTimeShift; }
    std::uint32_t GetMaxVelocityChange() const { return m_maxVelocityChange; }
    void SetMaxima(std::uint32_t maxTimeShift, std::uint32_t maxVelocityChange);
    // Moves one note and changes its played velocity; its notated offset and written velocity stay. Two
    // numbers are drawn even when the shifted start falls outside the system and nothing changes.
    void Humanize(CMidiNote& note);

protected:
    void Apply(CMidiMeasure& measure) override;
    bool ReachesOver(const CDurationChunk& chunk, bool first) const override;

private:
    std::uint32_t m_maxTimeShift;
    std::uint32_t m_maxVelocityChange;
    TMidiRandomSource m_random;
};

// The styles of the root, a part or a track. Holding a style counts one reference to it.
class CMidiStylesGroup : public CMidiNormalEventAddingGroup {
public:
    CMidiStylesGroup() : CMidiNormalEventAddingGroup(kStylesGroupKind, 0) {}
    ~CMidiStylesGroup() override { Clear(); }

    // A randomizer goes to the end, any other style to the front, so swing plays before the randomizer.
    void AddStyle(CMidiStyle* style);
    // The first style of the kind leaves; the last holder deletes it.
    void RemoveStyle(int kind);
    CMidiStyle* FindStyle(int kind) const;
    void Clear();
    void CopyFrom(const CMidiStylesGroup& other);
    const std::vector<CMidiStyle*>& GetStyles() const { return m_styles; }
    bool HasScoreTwin() const override { return true; }

    void Generate(CMidiMeasure& measure) override;
    void ApplyBefore(CMidiMeasure& measure);
    void ApplyAfter(CMidiMeasure& measure);
    void OnMeasureChanged(CMidiMeasure* measure) override;

private:
    static void Release(CMidiStyle* style);

    std::vector<CMidiStyle*> m_styles;  // counted references
};

}  // namespace corv
