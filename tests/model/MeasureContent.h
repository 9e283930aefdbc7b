#pragma once
// A measure's content as a list of lines, for tests that compare a pasted or rebuilt measure with its source.

#include <string>
#include <vector>

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

// What a reader of the score sees of a measure's symbols: kinds and places, and of each vertical event its
// grace state, lyrics and voices down to the note heads. Ids are left out, since a paste gives new ones.
inline std::vector<std::string> DescribeContent(const CMeasure& measure) {
    std::vector<std::string> lines;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        std::string line = std::to_string(chunk->GetKind()) + "@" + std::to_string(chunk->GetPosition());
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            line += event->IsGrace() ? " grace" : "";
            for (int i = 0; i < event->GetLyricCount(); ++i)
                line += " lyric " + event->GetLyric(i).GetText() + event->GetLyric(i).GetSeparator();
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* voice = event->GetVoiceChunk(slot);
                if (!voice)
                    continue;
                line += " | " + std::to_string(slot) + ":" + std::to_string(voice->GetKind()) + " code " +
                        std::to_string(voice->GetDurationCode()) + " dots " + std::to_string(voice->GetDots()) +
                        " key " + std::to_string(voice->GetOrderKey());
                if (const auto* rest = dynamic_cast<const CRestChunk*>(voice))
                    line += " at " + std::to_string(rest->GetBasePitch());
                if (const auto* chord = dynamic_cast<const CStemChunk*>(voice)) {
                    for (const CNoteChunk* note : chord->GetNotes())
                        line += " note " + std::to_string(note->GetPitch()) + "/" +
                                std::to_string(note->GetAccidental()) + "/" + std::to_string(note->GetStoredVelocity());
                }
            }
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace corv::test
