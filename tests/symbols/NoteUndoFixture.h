#pragma once
// The editing score of ScoreUndoFixture with two chords added: a chord of three notes (C4, F4 with a sharp, C5)
// in the third slot of the first staff's event of the first system, and a chord of one note (B4) in the second
// slot of the first staff's event of the second system.

#include "model/ScoreUndoFixture.h"
#include "symbols/PitchTestScore.h"

namespace corv::test {

struct TNoteUndoFixture : TScoreUndoFixture {
    TNoteUndoFixture() {
        auto next = [this] { return document.Next(); };
        first = AddChordTo(EventOf(0), CDurationChunk::kQuarter, {{kC4, 0}, {kF4, 0x80}, {kC5, 0}}, next);
        second = AddChordTo(EventOf(1), CDurationChunk::kHalf, {{kB4, 0}}, next);
    }

    // The first staff's vertical event in the system.
    CVerticalEventChunk& EventOf(int system) {
        for (CMeasureChunk* chunk : part->GetSystemManager()->GetSystem(system)->GetMeasure(0)->GetChunks()) {
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                return *event;
        }
        throw std::logic_error("the fixture has no event");
    }

    CStemChunk* first = nullptr;
    CStemChunk* second = nullptr;
};

}  // namespace corv::test
