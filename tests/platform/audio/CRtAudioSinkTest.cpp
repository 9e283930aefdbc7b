#include "platform/audio/CRtAudioSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace corv {
namespace {

// Whatever output the machine has (none on a build machine), starting, replacing and stopping a sound never
// fails badly: an empty sound does not start, and a sound starts only where there is a device to play it.
TEST(CRtAudioSinkTest, StartsReplacesAndStopsASoundWithOrWithoutADevice) {
    CRtAudioSink sink;
    EXPECT_FALSE(sink.Play(TWaveSound{}));
    TWaveSound tone{22050, 2, {}};
    for (int i = 0; i < 2205; ++i)
        tone.samples.insert(tone.samples.end(), 2, 0.1f * static_cast<float>(std::sin(i * 0.1)));
    const bool started = sink.Play(tone);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink.Play(tone), started) << "a second sound takes the first's place";
    sink.Stop();
    sink.Stop();
}

}  // namespace
}  // namespace corv
