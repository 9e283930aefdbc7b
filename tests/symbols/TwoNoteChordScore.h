#pragma once
// The editing score of the undo fixture with a treble clef and, on the first staff, chords of C4 and E4 in voice 2
// (the fixture's rests keep voices 0 and 1), for the byte checks of chord, beam and tie edits.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CClefChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchTestScore.h"

namespace corv::test {

struct TTwoNoteChordScore : TScoreUndoFixture {
    // One chord of the note value `durationCode` at each of `positions` in each of the first `systems` bars.
    TTwoNoteChordScore(int systems, std::initializer_list<std::int32_t> positions, int durationCode) {
        CStaff& staff = *part->GetSystemManager()->GetStaff(0);
        auto* clef = new CClefChunk(document.Next());
        clef->AttachToMeasure(*staff.GetMeasure(0));
        for (int system = 0; system < systems; ++system) {
            CMeasure& measure = *staff.GetMeasure(system);
            for (const std::int32_t position : positions) {
                auto* event = new CVerticalEventChunk(document.Next());
                event->SetPosition(position);
                event->AttachToMeasure(measure);
                auto* chord = new CStemChunk(document.Next(), durationCode, 0);
                int slot = 2;
                EXPECT_TRUE(event->AddDurationChunk(*chord, slot));
                for (const std::int32_t pitch : {kC4, kC4 + 2})
                    chord->AddNewNote(document.Next(), pitch, 0);
                chords.push_back(chord);
            }
            measure.SortChunks();
        }
        staff.PropagateClefs();
    }

    std::vector<CStemChunk*> chords;  // bar by bar, in the order of `positions`
};

}  // namespace corv::test
