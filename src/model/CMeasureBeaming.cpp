// CMeasure's automatic beaming: per voice, the chords of the non-grace vertical events are grouped by the beat
// groups of the time signature (BeamGrouping) and each group gets a beam, made through the recorder.

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/BeamGrouping.h"
#include "model/CMeasure.h"
#include "spans/BeamInsertion.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using TVoiceChords = std::array<std::vector<CDurationChunk*>, CVerticalEventChunk::kVoiceSlots>;

// Rests and other duration kinds fail this test, so a rest in a voice slot leaves no entry in that
// voice's list.
bool IsChord(const CDurationChunk& chunk) {
    return chunk.GetKind() == kStemKind || chunk.GetKind() == kTabulatureStemKind;
}

// The chords of each voice slot, from the non-grace vertical events in list order.
TVoiceChords CollectVoiceChords(std::span<CMeasureChunk* const> chunks) {
    TVoiceChords voices;
    for (CMeasureChunk* chunk : chunks) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        // The cast gives null for chunks that are not vertical events, so this one test drops both
        // those and the grace events.
        if (!event || event->IsGrace())
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            CDurationChunk* voice = event->GetVoiceChunk(slot);
            // An event adds at most one chord to a slot, so a voice's list follows the order of
            // the measure's events.
            if (voice && IsChord(*voice))
                voices[static_cast<std::size_t>(slot)].push_back(voice);
        }
    }
    return voices;
}

// Entry i describes chords[i]. BeamEachGroup relies on this when it uses the indices of a group on
// the original span, so leaving an entry out here would shift the groups onto the wrong chords.
std::vector<TBeamChord> PlainChords(std::span<CDurationChunk* const> chords) {
    std::vector<TBeamChord> plain;
    plain.reserve(chords.size());
    for (const CDurationChunk* chord : chords)
        plain.push_back({chord->GetVeTime(), chord->GetDurationCode(), chord->IsInBeam()});
    return plain;
}

// Hands each group of `chords` GroupChordsForBeams finds to the beam maker; answers how many beams it made.
int BeamEachGroup(COperationRecorder* recorder, CMeasure& measure, std::span<CDurationChunk* const> chords,
                  std::int32_t groupLength, const CMeasure::TBeamMaker& makeBeam) {
    int made = 0;
    // The plain copies are taken once, before the first beam is made, so the in-beam flags used
    // for grouping are those from before this call.
    for (const std::vector<std::size_t>& group : GroupChordsForBeams(PlainChords(chords), groupLength)) {
        std::vector<CDurationChunk*> members;
        members.reserve(group.size());
        for (std::size_t index : group)
            members.push_back(chords[index]);
        // A group the maker turns down is not counted, and the loop goes on with the next one.
        if (makeBeam(recorder, measure, members))
            ++made;
    }
    return made;
}

// Gives BeamChords the signature of a beam maker, so its checks on the staff and the number of
// chords apply to automatic beams too.
bool MakeBeam(COperationRecorder* recorder, CMeasure& measure, std::span<CDurationChunk* const> chords) {
    return measure.BeamChords(recorder, chords);
}

}  // namespace

std::int32_t CMeasure::GetBeamGroupLength() const {
    const CTimeSignatureChunk* signature = GetTimeSignature();
    return signature ? BeamGroupLength(signature->GetNumerator(), signature->GetDenominator())
                     : BeamGroupLengthWithoutSignature();
}

int CMeasure::AutoBeamVoices(COperationRecorder* recorder, const TBeamMaker& makeBeam) {
    if (!makeBeam)
        return 0;
    // Read once, so all voices are split by the same length; each voice is grouped on its own and
    // no group mixes chords of two voices.
    const std::int32_t groupLength = GetBeamGroupLength();
    int made = 0;
    for (const std::vector<CDurationChunk*>& chords : CollectVoiceChords(GetChunks()))
        made += BeamEachGroup(recorder, *this, chords, groupLength, makeBeam);
    return made;
}

bool CMeasure::AutoBeamWithUndo(COperationRecorder* recorder) {
    // The removal comes first because PlainChords reads the in-beam flags afterwards; chords of a
    // beam about to go would otherwise still be reported as beamed.
    const int removed = RemoveTrivialBeamsWithUndo(recorder);
    // The beaming has to stand on the left of the ||: on the right it would be skipped whenever a
    // beam had been removed.
    return AutoBeamVoices(recorder, &MakeBeam) > 0 || removed > 0;
}

int CMeasure::RemoveTrivialBeamsWithUndo(COperationRecorder* recorder) {
    // The beams first: deleting one takes its pieces out of this and other measures.
    std::vector<CBeamChunkData*> beams;
    for (CMeasureChunk* chunk : GetChunks()) {
        const auto* piece = chunk->GetKind() == kBeamPieceKind ? dynamic_cast<const CBeamChunk*>(chunk) : nullptr;
        auto* beam = piece ? dynamic_cast<CBeamChunkData*>(piece->GetSpanData()) : nullptr;
        // Several pieces in this measure can belong to one beam; it is listed once so that it is
        // not deleted twice.
        if (beam && std::find(beams.begin(), beams.end(), beam) == beams.end())
            beams.push_back(beam);
    }
    int removed = 0;
    for (CBeamChunkData* beam : beams) {
        // A beam with one stem or none goes, unless its first associated chord is a grace chord.
        if (beam->GetStems().size() > 1 || beam->FirstAssociatedIsGrace())
            continue;
        if (beam->DeleteWithUndo(recorder))
            ++removed;
    }
    return removed;
}

bool CMeasure::BeamChords(COperationRecorder* recorder, std::span<CDurationChunk* const> chords) {
    if (chords.size() < 2 || !m_staff)
        return false;
    return InsertBeamWithUndo(*m_staff, chords, recorder) != nullptr;
}

int CMeasure::BeamGroups(COperationRecorder* recorder, std::span<CDurationChunk* const> chords) {
    // One group as long as the bar: only the note values split the chords.
    return BeamEachGroup(recorder, *this, chords, std::numeric_limits<std::int32_t>::max(), &MakeBeam);
}

// Uses the source's beams as time ranges, voice by voice: this measure's chords of the same slot
// inside a range are passed to BeamGroups, which may split them again by note value.
int CMeasure::CopyBeamsFrom(COperationRecorder* recorder, const CMeasure& source) {
    const TVoiceChords sourceVoices = CollectVoiceChords(source.GetChunks());
    const TVoiceChords voices = CollectVoiceChords(GetChunks());
    int made = 0;
    for (std::size_t slot = 0; slot < voices.size(); ++slot) {
        for (const CDurationChunk* first : sourceVoices[slot]) {
            // Asking for the first chord takes each beam up once, however many chords it has.
            const auto* beam = first->IsFirstInBeam() ? dynamic_cast<const CBeamChunkData*>(first->GetBeam()) : nullptr;
            if (!beam || beam->GetStems().empty())
                continue;
            const std::int32_t start = beam->GetStems().front()->GetVeTime();
            const std::int32_t end = beam->GetStems().back()->GetVeTime();
            std::vector<CDurationChunk*> inRange;
            for (CDurationChunk* chord : voices[slot]) {
                // Both ends count. With a source beam from time 0 to 360, chords here at 0, 240
                // and 360 are taken and one at 480 is not.
                if (chord->GetVeTime() >= start && chord->GetVeTime() <= end)
                    inRange.push_back(chord);
            }
            // An empty range or a single chord adds nothing, since BeamChords wants at least two.
            made += BeamGroups(recorder, inRange);
        }
    }
    return made;
}

}  // namespace corv
