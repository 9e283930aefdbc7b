// The synthesizer loads its SoundFont with OpenMP, whose runtime (libgomp) ThreadSanitizer cannot see into: it
// reports the runtime's own allocations across its worker threads as races. Our threads are checked as usual.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
    return "race:libgomp.so\n";
}
