#include "support/DamageHarness.h"

#include <gtest/gtest.h>

namespace corv::test {

int ExpectTruncationsRefused(const std::vector<std::uint8_t>& valid, const TReader& read,
                             const std::set<std::size_t>& cleanCuts) {
    int refused = 0;
    for (std::size_t length = 0; length < valid.size(); ++length) {
        // A copy of exactly the prefix, so that reading one byte too far lands outside the allocation.
        const std::vector<std::uint8_t> prefix(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
        const ReadVerdict verdict = read(prefix);
        if (verdict == ReadVerdict::Refused)
            ++refused;
        else
            EXPECT_TRUE(cleanCuts.count(length)) << "a copy cut to " << length << " of " << valid.size()
                                                 << " bytes loaded without being reported damaged";
    }
    return refused;
}

int RunSingleByteCorruptions(const std::vector<std::uint8_t>& valid, const TReader& read) {
    int refused = 0;
    for (std::size_t offset = 0; offset < valid.size(); ++offset) {
        const std::uint8_t original = valid[offset];
        const std::uint8_t replacements[] = {0x00, 0xFF, static_cast<std::uint8_t>(original + 1),
                                             static_cast<std::uint8_t>(original ^ 0x80)};
        for (std::uint8_t value : replacements) {
            if (value == original)
                continue;
            std::vector<std::uint8_t> copy = valid;
            copy[offset] = value;
            if (read(copy) == ReadVerdict::Refused)
                ++refused;
        }
    }
    return refused;
}

}  // namespace corv::test
