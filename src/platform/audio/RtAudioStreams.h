#pragma once
// Ending an RtAudio stream, for the outputs that play through one.

#include <memory>

class RtAudio;

namespace corv {

// Stops and closes the stream when one is open; a library that fails at it is let go, to be made afresh when it
// is next needed.
void CloseRtAudioStream(std::unique_ptr<RtAudio>& audio);

}  // namespace corv
