#pragma once
// The edits the autosave child makes, and the text dump of a score's model that the recovery test compares: the
// child writes the dump after a given edit, the test dumps the document it retrieved after the child was killed.

#include "base/COperationRecorder.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "support/ScoreGridInvariants.h"

#include <string>

namespace corv::test {

// Edit `n` (from 1) of the score as one undoable step: the title and tempo change every time, the first part's
// name every fifth edit.
inline bool MakeRecoveryEdit(CScore& score, COperationRecorder& recorder, int n) {
    constexpr std::int32_t kUndoChangeHeader = 44103;
    recorder.Begin(kUndoChangeHeader);
    score.SetTitleComposerWithUndo(&recorder, "Edit " + std::to_string(n), score.GetComposer());
    CScore::TDefaultTempo tempo = score.GetDefaultTempo();
    tempo.beatsPerMinute = 40 + n % 200;
    score.SetDefaultTempoWithUndo(&recorder, tempo);
    if (n % 5 == 0)
        if (auto* part = dynamic_cast<CPart*>(score.GetPart(0)))
            part->SetNameWithUndo(&recorder, "Part after edit " + std::to_string(n));
    return recorder.End();
}

// Title, composer, tempo, and every part's name and grid.
inline std::string DumpRecoveryModel(const CScore& score) {
    const CScore::TDefaultTempo& tempo = score.GetDefaultTempo();
    std::string dump = "title " + score.GetTitle() + "\ncomposer " + score.GetComposer() + "\ntempo " +
                       std::to_string(tempo.beatUnit) + (tempo.dotted ? "." : "") + " " +
                       std::to_string(tempo.beatsPerMinute) + "\n";
    for (int index = 0; index < score.GetPartCount(); ++index)
        if (const auto* part = dynamic_cast<const CPart*>(score.GetPart(index)))
            dump += "part " + part->GetName() + "\n" + DumpScoreGrid(*part);
    return dump;
}

}  // namespace corv::test
