#pragma once
// Reads damaged copies of a saved score for the damage harness: a refused copy must leave the score without
// parts, and every vertical event of a copy that loads goes through the test's check.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "model/CPart.h"
#include "model/CScore.h"
#include "support/CTestScoreDocument.h"
#include "support/DamageHarness.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

// `load(score, document, bytes)` answers 0 when it read the bytes into the score; `check` sees every vertical
// event of each part of a score that loaded.
template <typename TLoad, typename TCheck>
ReadVerdict ReadCheckingEachEvent(std::span<const std::uint8_t> bytes, TLoad load, TCheck check) {
    CTestScoreDocument document;
    CScore loaded;
    if (load(loaded, document, std::vector<std::uint8_t>(bytes.begin(), bytes.end())) != 0) {
        EXPECT_EQ(loaded.GetPartCount(), 0);
        return ReadVerdict::Refused;
    }
    for (int p = 0; p < loaded.GetPartCount(); ++p)
        ForEachVerticalEvent(dynamic_cast<CPart&>(loaded.GetPart(p)->GetPartObject()), check);
    return ReadVerdict::Loaded;
}

// The valid file loads, every truncation of it is refused but those at `cleanCuts`, and some single-byte
// corruptions are refused.
inline void ExpectDamagedCopiesRefused(const std::vector<std::uint8_t>& valid, const TReader& read,
                                       const std::set<std::size_t>& cleanCuts) {
    EXPECT_EQ(read(valid), ReadVerdict::Loaded);
    ExpectTruncationsRefused(valid, read, cleanCuts);
    EXPECT_GT(RunSingleByteCorruptions(valid, read), 0);
}

}  // namespace corv::test
