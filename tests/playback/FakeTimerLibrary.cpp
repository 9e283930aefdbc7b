// A stand-in for the timer library with only some of its exports: InitializeDll answers what the variable
// CORV_FAKE_TIMER_INIT says (1 when unset), MidiMessage keeps the words it gets, and there is no IsBufFull.

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
std::vector<std::uint32_t>& Words() {
    static std::vector<std::uint32_t> words;
    return words;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t InitializeDll(void*) {
    const char* answer = std::getenv("CORV_FAKE_TIMER_INIT");
    return answer ? static_cast<std::uint32_t>(std::atoi(answer)) : 1u;
}

extern "C" __attribute__((visibility("default"))) std::uint32_t MidiMessage(std::uint32_t word, std::int32_t) {
    Words().push_back(word);
    return 0;
}

extern "C" __attribute__((visibility("default"))) std::uint32_t FakeWordCount() {
    return static_cast<std::uint32_t>(Words().size());
}

extern "C" __attribute__((visibility("default"))) std::uint32_t FakeWord(std::uint32_t index) {
    return index < Words().size() ? Words()[index] : 0u;
}
