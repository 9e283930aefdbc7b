#pragma once
// Asking the processor for memory a walk will read soon, so that it is on its way while the walk works on what
// comes before it. A request never faults: memory freed meanwhile may be asked for.

#include <cstddef>

namespace corv {

// Asks for every cache line of the `bytes` bytes from `at`, if `at` is not null.
inline void AskForMemory(const void* at, std::size_t bytes) {
    if (!at || bytes == 0)
        return;
    const char* const first = static_cast<const char*>(at);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(first + offset);
    __builtin_prefetch(first + bytes - 1);
}

}  // namespace corv
