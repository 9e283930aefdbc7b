#pragma once
// A score saved whole to DIZ bytes and opened again into a score of its own, as the program opens a saved
// document: for the tests that check what a save keeps.

#include <cstdint>
#include <vector>

#include "model/CKindFactory.h"
#include "model/CScore.h"
#include "support/CTestScoreDocument.h"

namespace corv::test {

class CReopenedScore {
public:
    // Saves `saved` and opens the bytes with `factory`'s kind table.
    explicit CReopenedScore(CScore& saved, const CKindFactory& factory = ScoreKindFactory());
    CReopenedScore(const CReopenedScore&) = delete;
    CReopenedScore& operator=(const CReopenedScore&) = delete;

    // The bytes the save wrote, and whether the save reported a failure.
    const std::vector<std::uint8_t>& SavedBytes() const { return m_bytes; }
    bool SaveFailed() const { return m_saveFailed; }
    // What the opening answered; the score is empty unless Loaded.
    ScoreLoadStatus Status() const { return m_status; }
    CScore& Score() { return m_score; }

private:
    std::vector<std::uint8_t> m_bytes;
    bool m_saveFailed = false;
    // Declared before the score, which refers to it until it dies.
    CTestScoreDocument m_document;
    CScore m_score;
    ScoreLoadStatus m_status{};
};

}  // namespace corv::test
