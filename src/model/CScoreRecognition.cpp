// The score-level finish of a recognition run: the measure clean-up of every part, the staves' names, then
// pagination.

#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {

void CScore::FinishRecognition(std::int32_t joinOffsetVoices) {
    const CPart::TRecognitionCleanUp tidyMeasures = [joinOffsetVoices](CSystemManager& manager,
                                                                       COperationRecorder& recorder) {
        for (CSystem* system : manager.GetSystems())
            system->FinishRecognition(&recorder, joinOffsetVoices);
        return true;
    };
    for (const auto& part : m_parts) {
        if (auto* own = dynamic_cast<CPart*>(part.get()))
            own->FinishRecognition(tidyMeasures);
    }
    Repaginate();
}

}  // namespace corv
