#pragma once
// A small part for the symbol tests: one or more staves by a run of systems, every measure shown.

#include <memory>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv::test {

inline std::unique_ptr<CPart> MakeGridPart(int staves, int systems) {
    // Ids from the part's own counter, so that the saved records never share one.
    auto part = std::make_unique<CPart>(1);
    std::int32_t& counter = *part->GetIdCounter();
    counter = 1;
    const auto next = [&counter] { return static_cast<TObjectId>(++counter); };
    part->Init(nullptr, next(), next(), next(), next(), next());
    CSystemManager& manager = *part->GetSystemManager();
    for (int s = 1; s < staves; ++s) {
        manager.CreateStaff(0, 0, s);
        manager.CreateMeasuresForStaff(s);
    }
    for (int i = 1; i < systems; ++i)
        manager.CreateSystemAt(i, 2000);
    for (CSystem* system : manager.GetSystems()) {
        for (CMeasure* measure : system->GetMeasures())
            measure->SetShown(true);
    }
    return part;
}

}  // namespace corv::test
