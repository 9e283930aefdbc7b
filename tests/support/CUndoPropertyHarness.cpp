// The do/undo/redo property check: random steps, byte snapshots per history place, grid invariants.

#include "support/CUndoPropertyHarness.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/CDizWriteStream.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEditName = 44164;  // "Properties"

std::string Describe(std::uint32_t seed, int step, const std::string& what) {
    std::ostringstream text;
    text << "seed " << seed << ", step " << step << ": " << what;
    return text.str();
}

// Where two snapshots first differ, for the failure message.
std::string FirstDifference(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    std::ostringstream text;
    text << "bytes differ at offset " << at << " (expected " << expected.size() << " bytes, got " << actual.size()
         << ")";
    if (std::getenv("CORV_UNDO_DUMP")) {
        const std::size_t from = at > 48 ? at - 48 : 0;
        for (const auto* bytes : {&expected, &actual}) {
            text << "\n";
            for (std::size_t i = from; i < bytes->size() && i < at + 48; ++i)
                text << (i == at ? "|" : " ") << std::hex << int((*bytes)[i]) << std::dec;
        }
    }
    return text.str();
}

std::string CheckGrids(CScore& score) {
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const auto* part = dynamic_cast<const CPart*>(score.GetPart(p));
        if (!part)
            return "part " + std::to_string(p) + " is not a part";
        const std::vector<std::string> problems = CheckScoreGrid(*part);
        if (!problems.empty())
            return "part " + std::to_string(p) + ": " + problems.front();
    }
    return {};
}

}  // namespace

std::vector<std::uint8_t> SnapshotScore(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

std::uint32_t UndoPropertyRunSeed() {
    if (const char* fixed = std::getenv("CORV_UNDO_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(fixed, nullptr, 10));
    return std::random_device{}();
}

TUndoRunResult RunUndoProperty(CTestEditDocument& document, const std::vector<TUndoAction>& actions, std::uint32_t seed,
                               int steps, const TUndoStepCheck& check) {
    TUndoRunResult result;
    CScore& score = document.m_score;
    COperationHistory& history = document.m_history;
    COperationRecorder& recorder = document.m_recorder;
    std::mt19937 random(seed);
    // snapshots[k]: the score with the first k edits of the history applied.
    std::vector<std::vector<std::uint8_t>> snapshots{SnapshotScore(score)};
    // editNames[k]: the action that made edit k + 1, for the failure message.
    std::vector<std::string> editNames;
    std::size_t applied = 0;
    // With CORV_UNDO_TRACE set every step that did something is named on stderr, to find a failure's history.
    const bool trace = std::getenv("CORV_UNDO_TRACE") != nullptr;
    if (history.GetEditCount() != 0 || actions.empty()) {
        result.failure = "the history must start empty and there must be actions";
        return result;
    }

    for (int step = 0; step < steps; ++step) {
        const int roll = std::uniform_int_distribution<int>(0, 3)(random);
        std::string what;
        if (roll <= 1) {
            const TUndoAction& action =
                actions[std::uniform_int_distribution<std::size_t>(0, actions.size() - 1)(random)];
            what = "edit \"" + action.name + "\"";
            const int editsBefore = history.GetEditCount();
            recorder.Begin(kEditName);
            const bool ran = action.run(random, recorder, score);
            const bool ended = recorder.End();
            if (recorder.IsRecording()) {
                result.failure = Describe(seed, step, what + " left its transaction open");
                return result;
            }
            const bool recorded =
                history.GetEditCount() != editsBefore || history.GetUndoCount() != static_cast<int>(applied);
            if (recorded) {
                // A step is recorded only for an edit that ran and whose transaction ended well.
                if (!ran || !ended || history.GetUndoCount() != static_cast<int>(applied) + 1 || history.CanRedo()) {
                    result.failure = Describe(seed, step, what + " recorded a step it did not report as done");
                    return result;
                }
                ++applied;
                snapshots.resize(applied);
                snapshots.push_back(SnapshotScore(score));
                editNames.resize(applied - 1);
                editNames.push_back(action.name);
                ++result.edits;
            } else {
                // Nothing was recorded, so nothing may have changed.
                ++result.refusedEdits;
            }
        } else if (roll == 2) {
            if (!history.CanUndo())
                continue;
            what = "undo of \"" + editNames[applied - 1] + "\"";
            if (!history.Undo()) {
                result.failure = Describe(seed, step, what + " failed");
                return result;
            }
            --applied;
            ++result.undos;
        } else {
            if (!history.CanRedo())
                continue;
            what = "redo of \"" + editNames[applied] + "\"";
            if (!history.Redo()) {
                result.failure = Describe(seed, step, what + " failed");
                return result;
            }
            ++applied;
            ++result.redos;
        }
        if (trace && !what.empty())
            std::cerr << "step " << step << ": " << what << ", " << applied << " applied\n";
        if (static_cast<std::size_t>(history.GetUndoCount()) != applied) {
            result.failure = Describe(seed, step, what + ": the history is not where the steps put it");
            return result;
        }
        const std::vector<std::uint8_t> now = SnapshotScore(score);
        if (now != snapshots[applied]) {
            if (const char* dump = std::getenv("CORV_UNDO_FILES")) {
                std::ofstream(std::string(dump) + ".want", std::ios::binary)
                    .write(reinterpret_cast<const char*>(snapshots[applied].data()), snapshots[applied].size());
                std::ofstream(std::string(dump) + ".got", std::ios::binary)
                    .write(reinterpret_cast<const char*>(now.data()), now.size());
            }
            result.failure = Describe(
                seed, step, what + " did not give back the saved score: " + FirstDifference(snapshots[applied], now));
            return result;
        }
        if (std::string problem = CheckGrids(score); !problem.empty()) {
            result.failure = Describe(seed, step, what + " broke the grid: " + problem);
            return result;
        }
        if (std::string problem = check ? check() : std::string(); !problem.empty()) {
            result.failure = Describe(seed, step, what + ": " + problem);
            return result;
        }
    }
    return result;
}

void PrintUndoRun(std::uint32_t seed, const TUndoRunResult& result) {
    std::cout << "seed " << seed << ": " << result.edits << " edits, " << result.refusedEdits << " refused, "
              << result.undos << " undos, " << result.redos << " redos\n";
}

}  // namespace corv::test
