// CMeasure's automatic beaming: per voice, the chords of the non-grace vertical events are grouped by the beat
// groups of the time signature (BeamGrouping) and each group is handed to the caller's beam maker.

#include <array>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/BeamGrouping.h"
#include "model/CMeasure.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

std::int32_t CMeasure::GetBeamGroupLength() const {
    const CTimeSignatureChunk* signature = GetTimeSignature();
    return signature ? BeamGroupLength(signature->GetNumerator(), signature->GetDenominator())
                     : BeamGroupLengthWithoutSignature();
}

int CMeasure::AutoBeamVoices(COperationRecorder* recorder, const TBeamMaker& makeBeam) {
    if (!makeBeam)
        return 0;
    std::array<std::vector<CDurationChunk*>, CVerticalEventChunk::kVoiceSlots> voices;
    for (CMeasureChunk* chunk : m_chunks) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event || event->IsGrace())
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (voice && (voice->GetKind() == kStemKind || voice->GetKind() == kTabulatureStemKind))
                voices[static_cast<std::size_t>(slot)].push_back(voice);
        }
    }
    const std::int32_t groupLength = GetBeamGroupLength();
    int made = 0;
    for (const std::vector<CDurationChunk*>& chords : voices) {
        std::vector<TBeamChord> plain;
        plain.reserve(chords.size());
        for (const CDurationChunk* chord : chords)
            plain.push_back({chord->GetVeTime(), chord->GetDurationCode(), chord->IsInBeam()});
        for (const std::vector<std::size_t>& group : GroupChordsForBeams(plain, groupLength)) {
            std::vector<CDurationChunk*> members;
            members.reserve(group.size());
            for (std::size_t index : group)
                members.push_back(chords[index]);
            if (makeBeam(recorder, *this, members))
                ++made;
        }
    }
    return made;
}

}  // namespace corv
