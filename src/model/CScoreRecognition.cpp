// The score-level finish of a recognition run: every part's system manager finishes its grid, the staves are
// named, the ossia pairs linked and the staves' trills and tuplets settled; a score starting in alla breve gets its
// default tempo and the guitar chords of each part one height; then every part is paginated again.

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"

namespace corv {

void CScore::FinishRecognition(std::int32_t joinOffsetVoices) {
    const CPart::TRecognitionCleanUp tidyMeasures = [joinOffsetVoices](CSystemManager& manager,
                                                                       COperationRecorder& recorder) {
        return manager.FinishRecognition(&recorder, joinOffsetVoices);
    };
    for (const auto& part : m_parts) {
        auto* own = dynamic_cast<CPart*>(part.get());
        if (!own)
            continue;
        // A change the clean-up could not make leaves the rest of the part as it is; the part goes on.
        own->FinishRecognition(tidyMeasures);
        if (CSystemManager* manager = own->GetSystemManager()) {
            manager->LinkOssiaPairs();
            // Trills settle on the notes they were read beside and tuplets on their beams.
            manager->RecognitionStaffPass();
        }
    }
    // Nothing of a fresh recognition is undoable.
    COperationRecorder recorder(nullptr, nullptr, GetIdCounter());
    AdjustDefaultTempo(&recorder);
    AlignChunksOfKind(&recorder, kGuitarChordKind, false);
    Repaginate();
}

}  // namespace corv
