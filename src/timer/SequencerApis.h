#pragma once
// The MIDI sequencers worth asking for ports: the inputs and the outputs ask the same ones, in the same order.

#include <rtmidi/RtMidi.h>

#include <vector>

namespace corv {

// Asking a sequencer that is not there only prints complaints. ALSA needs its sequencer device; JACK a running
// server, which keeps its socket in /dev/shm. ALSA comes first.
std::vector<RtMidi::Api> AvailableSequencerApis();

}  // namespace corv
