#include "recognition/driver/TieHalves.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CTieChunkData.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <vector>

namespace corv {

namespace {

CMeasure* MeasureOfNote(const CNoteChunk* note) {
    CDurationChunk* stem = note ? note->GetStem() : nullptr;
    return stem ? MeasureOfChunk(stem->GetVerticalEvent()) : nullptr;
}

}  // namespace

void JoinTieHalves(CSystemManager& manager) {
    for (CStaff* staff : manager.GetStaves()) {
        if (!staff)
            continue;
        std::vector<CTieChunkData*> starts;
        std::vector<CTieChunkData*> ends;
        for (CLongChunkData* data : staff->GetSpanningData())
            if (auto* tie = dynamic_cast<CTieChunkData*>(data); tie && (!tie->GetStartNote() || !tie->GetEndNote()))
                (tie->GetStartNote() ? starts : ends).push_back(tie);
        std::vector<CTieChunkData*> dropped;
        for (CTieChunkData* end : ends) {
            CNoteChunk* note = end->GetEndNote();
            CMeasure* measure = MeasureOfNote(note);
            // The start half ends the line before: its note in the bar just before, at the same pitch.
            const auto half = std::find_if(starts.begin(), starts.end(), [&](CTieChunkData* start) {
                const CMeasure* before = MeasureOfNote(start->GetStartNote());
                return note && measure && before && before->GetMeasureInNextSystem() == measure &&
                       start->GetStartNote()->GetPitch() == note->GetPitch();
            });
            dropped.push_back(end);
            if (half == starts.end())
                continue;
            end->SetNote(1, nullptr);
            (*half)->SetNote(1, note);
            (*half)->RebuildPieces();
            starts.erase(half);
        }
        // A half whose other half was not found cannot be kept: a tie is saved with both its notes.
        dropped.insert(dropped.end(), starts.begin(), starts.end());
        for (CTieChunkData* tie : dropped)
            tie->DetachAndDelete(nullptr);
    }
}

}  // namespace corv
