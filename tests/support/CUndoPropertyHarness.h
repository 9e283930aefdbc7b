#pragma once
// The do/undo/redo property check every editing test reuses. It runs a random sequence of edits, undos and
// redos on a document's score and, after each step, compares the score's saved bytes (the in-memory DIZ
// stream) with the snapshot kept for that place in the history: undo must give back exactly the bytes from
// before the edit, redo exactly those from after it. Every part's grid must pass the invariant check after
// every step, and an edit that was refused must leave the bytes untouched and no undo step behind.
//
// The sequence comes from a seed; a run names the seed of the first failure so that it can be replayed, and
// with CORV_UNDO_DUMP set the message shows the bytes of both snapshots around the first difference;
// CORV_UNDO_TRACE names every step on stderr; CORV_UNDO_FILES=PREFIX writes both snapshots of a failure to
// PREFIX.want and PREFIX.got, which diz-dump lists record by record.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace corv {
class COperationRecorder;
class CScore;
}  // namespace corv

namespace corv::test {

class CTestEditDocument;

// One kind of random edit. `run` makes its changes through the recorder inside the transaction the harness
// opened and answers false when it found nothing to do; the edit counts only when the transaction ends with
// an undo step.
struct TUndoAction {
    std::string name;
    std::function<bool(std::mt19937& random, COperationRecorder& recorder, CScore& score)> run;
};

struct TUndoRunResult {
    // Empty when every step held; otherwise the first failure, with the seed and the step.
    std::string failure;
    int edits = 0;
    int refusedEdits = 0;
    int undos = 0;
    int redos = 0;
};

// The document's whole score as the bytes a save writes.
std::vector<std::uint8_t> SnapshotScore(CScore& score);

// A check of the layers that follow the score, run after every step; it answers what it found wrong, or empty.
using TUndoStepCheck = std::function<std::string()>;

// Runs `steps` random steps from `seed` on the document: about half edits (an action picked at random, in a
// transaction named 44164), a quarter undos, a quarter redos. The document's history must be empty at the
// start.
TUndoRunResult RunUndoProperty(CTestEditDocument& document, const std::vector<TUndoAction>& actions, std::uint32_t seed,
                               int steps, const TUndoStepCheck& check = {});

// Prints the run's figures: "seed S: E edits, R refused, U undos, D redos".
void PrintUndoRun(std::uint32_t seed, const TUndoRunResult& result);

// The seed for this run's second sequence: CORV_UNDO_SEED when set (to replay a failure), else a fresh one.
std::uint32_t UndoPropertyRunSeed();

}  // namespace corv::test
