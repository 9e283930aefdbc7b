// The synthesizer loads its SoundFont with OpenMP, whose runtime (libgomp) ThreadSanitizer cannot see into: it
// reports the runtime's own allocations across its worker threads as races. RtMidi hands messages to the JACK
// process thread through JACK's lock-free ring buffer, and the test's RtMidi input queues what arrives in a
// lock-free queue of its own; it cannot see the ordering of either. Our threads are checked as usual.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
    return "race:libgomp.so\n"
           "race:jack_ringbuffer\n"
           "race:MidiInApi::MidiQueue\n";
}
