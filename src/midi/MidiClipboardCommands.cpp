/*
 * Runs cut, delete and paste on a part as one undo step each, and copy without an undo step. Cut
 * and paste open the recorder, let the clipboard change the part, then run
 * CompleteMidiClipboardEdit inside the same step. That follow-up reads the changed measures from
 * the clipboard, so it has to come after the clipboard's own work. If either stage returns false
 * the step is aborted; otherwise the result is what the recorder's End returns.
 */
#include "midi/MidiClipboardCommands.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/COperationRecorder.h"
#include "midi/CMidi.h"
#include "midi/CMidiClipboard.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiResync.h"

namespace corv {

namespace {

constexpr std::int32_t kUndoCutCommand = 44183;
constexpr std::int32_t kUndoPasteCommand = 44093;

// The score follows its twin: the changed measures are rebuilt a run of consecutive measures of one track at
// a time, and the part is laid out again.
bool RebuildScore(CMidiPart& part, const std::vector<CMidiMeasure*>& changed, COperationRecorder* recorder) {
    // Runs are built per track, because the sort below uses the track's own measure order; null
    // entries and measures without a track are left out.
    std::map<CMidiTrack*, std::vector<CMidiMeasure*>> byTrack;
    for (CMidiMeasure* measure : changed) {
        if (measure && measure->GetTrack())
            byTrack[measure->GetTrack()].push_back(measure);
    }
    for (auto& [track, measures] : byTrack) {
        std::sort(measures.begin(), measures.end(), [track](const CMidiMeasure* a, const CMidiMeasure* b) {
            return track->IndexOfMeasure(a) < track->IndexOfMeasure(b);
        });
        std::vector<CMidiMeasure*> run;
        for (CMidiMeasure* measure : measures) {
            // A gap closes the run: with measures 3, 4 and 7 of a track changed, 3 and 4 are
            // resynced together and 7 by itself after the loop.
            if (!run.empty() && run.back()->GetNext() != measure) {
                if (!ResyncMeasures(run, recorder))
                    return false;
                run.clear();
            }
            run.push_back(measure);
        }
        if (!run.empty() && !ResyncMeasures(run, recorder))
            return false;
    }
    // Layout is requested once, after the last run; a failed run returns before this and leaves
    // the abort to the caller.
    part.RequestRepaginate();
    return true;
}

}  // namespace

bool CompleteMidiClipboardEdit(CMidiPart& part, const CMidiClipboard& clipboard, COperationRecorder* recorder) {
    if (part.GetScorePart())
        return RebuildScore(part, clipboard.GetChangedMeasures(), recorder);
    return part.ReassignInstrumentsWithUndo(recorder);
}

bool CopySelectedMidi(CMidiClipboard& clipboard, CMidiPart& part) {
    part.TakeSelectionAll(true);
    return clipboard.Copy(part);
}

bool CutSelectedMidi(CMidiClipboard& clipboard, CMidiPart& part, bool keepClipboard) {
    COperationRecorder* recorder = part.GetMidi() ? part.GetMidi()->GetOperationRecorder() : nullptr;
    if (!recorder)
        return false;
    part.TakeSelectionAll(true);
    recorder->Begin(kUndoCutCommand);
    const bool ok = (keepClipboard ? clipboard.Delete(part) : clipboard.Cut(part)) &&
                    CompleteMidiClipboardEdit(part, clipboard, recorder);
    if (!ok) {
        recorder->Abort();
        return false;
    }
    return recorder->End();
}

bool PasteMidi(CMidiClipboard& clipboard, CMidiPart& part, const TMidiPasteRequest& request) {
    COperationRecorder* recorder = part.GetMidi() ? part.GetMidi()->GetOperationRecorder() : nullptr;
    if (!recorder || clipboard.IsEmpty())
        return false;
    recorder->Begin(kUndoPasteCommand);
    // Any negative track, not just -1, falls back to the clipboard's first track; a negative start
    // is raised to tick 0 in the call below.
    const int firstTrack = request.firstTrack < 0 ? clipboard.GetFirstTrack() : request.firstTrack;
    const bool ok = clipboard.Paste(part, request.count, std::max(0, request.start), firstTrack, request.mode,
                                    request.oneTrack, request.newTracks) &&
                    CompleteMidiClipboardEdit(part, clipboard, recorder);
    if (!ok) {
        recorder->Abort();
        return false;
    }
    return recorder->End();
}

}  // namespace corv
