#pragma once
// The MIDI editor's velocity and duration scaling: the selected notes of a part get their velocities (kept in
// 1 .. 127) and the lengths of their tie chains (at least one tick) multiplied by two factors, in one undo step
// "Change velocities/durations"; a part linked to a score is then rebuilt into its score.

#include <cstdint>

namespace corv {

class CMidiPart;
class COperationRecorder;

constexpr std::int32_t kUndoChangeVelocitiesDurations = 44200;

// The new velocity and chain length of one note.
int ScaledVelocity(int velocity, double factor);
std::int32_t ScaledDuration(std::int32_t duration, double factor);

// The step: true when nothing was to change (both factors 1, no note selected) or every change was kept;
// false when a change was refused, after the recorder took the whole step back.
bool ScalePartVelocitiesDurations(COperationRecorder* recorder, CMidiPart& part, double durationFactor,
                                  double velocityFactor);

}  // namespace corv
