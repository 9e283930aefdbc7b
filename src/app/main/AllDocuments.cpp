/*
 * Applies one operation to each open document it is handed: recomputing event times measure by
 * measure, or sending instrument set-ups to the MIDI devices. Null entries and documents of an
 * unsuitable kind are passed over, so they do not keep the rest from being handled.
 */
#include "app/main/AllDocuments.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "doctables/CInstrumentList.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "playback/CMidiDeviceManager.h"

namespace corv {

void RecalcAllScores(const std::vector<CCorvanelle4Doc*>& documents) {
    for (CCorvanelle4Doc* document : documents) {
        if (document == nullptr || !document->IsScoreDocument())
            continue;
        CScore& score = *document->GetScore();
        for (int index = 0; index < score.GetPartCount(); ++index) {
            // The cast gives null for a part that is not a CPart; such a part, or one without a
            // system manager, has no systems to walk.
            auto* part = dynamic_cast<CPart*>(score.GetPart(index));
            if (part == nullptr || part->GetSystemManager() == nullptr)
                continue;
            for (CSystem* system : part->GetSystemManager()->GetSystems())
                for (CMeasure* measure : system->GetMeasures())
                    if (measure != nullptr)
                        measure->RecalcEventTimes(false);
        }
    }
}

void ReassignAllInstruments(const std::vector<CCorvanelle4Doc*>& documents, CMidiDeviceManager* devices,
                            const std::function<void()>& refreshConsole) {
    for (CCorvanelle4Doc* document : documents) {
        // A null `devices` skips each document instead of returning, so control still reaches the
        // console refresh below.
        if (document == nullptr || devices == nullptr || document->GetInstrumentList() == nullptr)
            continue;
        if (!document->IsScoreDocument() && !document->IsMidiDocument())
            continue;
        for (const auto& instrument : document->GetInstrumentList()->Instruments())
            devices->SendSetup(*instrument);
    }
    // Calling an empty std::function would throw, so the callback may be left out.
    if (refreshConsole)
        refreshConsole();
}

}  // namespace corv
