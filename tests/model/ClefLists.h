#pragma once
// The check that the clefs kept along the staves (each measure's start and end clef, each column's clef, each
// clef's lists of what it governs) agree with the clef in force that the rest of the program reads.

#include <algorithm>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "symbols/CClefChunk.h"
#include "symbols/CVeBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv::test {

// What is wrong with the clefs kept along the staves, or empty: every measure of a staff that chains its clefs
// must start and end with the clef in force there (CMeasure::GetClefAt, which the rest of the program reads),
// every vertical event must be governed by the clef its notes are spelt under (its own clef, else its
// measure's start clef), and every clef must list exactly the measures and events that point at it, each once.
inline std::string CheckClefLists(CScore& score, bool& anyEventAfterAChange) {
    anyEventAfterAChange = false;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const auto* part = dynamic_cast<const CPart*>(score.GetPart(p));
        for (const CStaff* staff : part ? part->GetSystemManager()->GetStaves() : std::vector<CStaff*>{}) {
            if (!staff->IsClefChaining())
                continue;
            const std::string where = "part " + std::to_string(p) + ", staff " + std::to_string(staff->GetIndex());
            std::vector<const CClefChunk*> clefs;
            for (const CMeasure* measure : staff->GetMeasures()) {
                if (!measure)
                    continue;
                const std::string bar = where + ", bar " + std::to_string(staff->IndexOfMeasure(measure));
                if (measure->GetStartClef() != measure->GetClefAt(0))
                    return bar + " does not start with the clef in force (" +
                           (measure->GetStartClef() ? "a clef" : "none") + " for " +
                           (measure->GetClefAt(0) ? "a clef" : "none") + ")";
                if (measure->GetEndClef() != measure->GetClefAt(CMeasureChunk::kMaxPosition))
                    return bar + " does not end with the clef in force";
                // The notes of a column are spelt under the clef in force before it in the list, starting from
                // the clef the measure carries in (a column listed before a clef at its own position is not
                // governed by that clef).
                const CClefChunk* inForce = measure->GetClefCarriedIn();
                for (const CMeasureChunk* chunk : measure->GetChunks()) {
                    if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk)) {
                        clefs.push_back(clef);
                        inForce = clef;
                    }
                    const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                    if (!event || chunk->GetKind() != kVerticalEventKind)
                        continue;
                    const CClefChunk* governing = event->GetClef() ? event->GetClef() : measure->GetStartClef();
                    // A column listed before the bar's first clef, with no clef carried in, is spelt under none;
                    // the column can only point at a clef, and points at none, which names the start clef.
                    if (governing != inForce && (inForce || event->GetClef())) {
                        std::string list;
                        for (const CMeasureChunk* each : measure->GetChunks()) {
                            if (each->GetKind() == kClefKind || each->GetKind() == kVerticalEventKind)
                                list += std::string(each->GetKind() == kClefKind ? " clef@" : " column@") +
                                        std::to_string(each->GetPosition()) + (each == chunk ? "*" : "");
                        }
                        return bar + ": an event is not governed by the clef in force at its place (" +
                               (event->GetClef() ? "its own clef" : "the start clef") + ";" + list + ")";
                    }
                    anyEventAfterAChange = anyEventAfterAChange || event->GetClef();
                }
            }
            for (const CClefChunk* clef : clefs) {
                std::size_t starts = 0, ends = 0, events = 0;
                const auto once = [](const auto& list, const auto* item) {
                    return std::count(list.begin(), list.end(), item) == 1;
                };
                for (const CMeasure* measure : staff->GetMeasures()) {
                    if (!measure)
                        continue;
                    starts += measure->GetStartClef() == clef ? 1 : 0;
                    ends += measure->GetEndClef() == clef ? 1 : 0;
                    if ((measure->GetStartClef() == clef && !once(clef->GetMeasures(false), measure)) ||
                        (measure->GetEndClef() == clef && !once(clef->GetMeasures(true), measure)))
                        return where + ": a clef does not list a measure it governs once";
                    for (const CMeasureChunk* chunk : measure->GetChunks()) {
                        const auto* column = dynamic_cast<const CVeBaseChunk*>(chunk);
                        if (column && column->GetClef() == clef) {
                            ++events;
                            if (!once(clef->GetEvents(), column))
                                return where + ": a clef does not list a column it governs once";
                        }
                    }
                }
                if (clef->GetMeasures(false).size() != starts || clef->GetMeasures(true).size() != ends ||
                    clef->GetEvents().size() != events)
                    return where + ": a clef lists what it does not govern";
            }
        }
    }
    return {};
}

}  // namespace corv::test
