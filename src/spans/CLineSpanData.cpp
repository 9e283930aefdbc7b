/*
 * Keeps the chords under a line in step with its extent and voice, and reports those whose
 * sounding keys change with it. Every rebuild, voice change or release compares or copies the old
 * membership around the base call.
 */
#include "spans/CLineSpanData.h"

#include <algorithm>
#include <set>

#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

void CLineSpanData::ReleaseMembers() {
    const std::vector<CStemChunk*> old = GetAssociatedStems();
    CAnchoredSpanData::ReleaseMembers();
    if (MovesMemberKeys())
        ReportKeysChanged(old);
}

void CLineSpanData::Reassociate() {
    const std::vector<CStemChunk*> old = GetAssociatedStems();
    ReassociateStems(m_voice);
    if (!MovesMemberKeys())
        return;
    // Only the chords that joined or left sound another key now.
    const std::vector<CStemChunk*>& now = GetAssociatedStems();
    // Collects both differences: old {A, B} and new {B, C} give A and C, while B keeps its key and
    // is left out.
    std::vector<CStemChunk*> changed;
    for (CStemChunk* stem : old) {
        if (std::find(now.begin(), now.end(), stem) == now.end())
            changed.push_back(stem);
    }
    for (CStemChunk* stem : now) {
        if (std::find(old.begin(), old.end(), stem) == old.end())
            changed.push_back(stem);
    }
    ReportKeysChanged(changed);
}

void CLineSpanData::ReportKeysChanged(const std::vector<CStemChunk*>& chords) {
    // The change channel refills a whole measure for one report.
    std::set<const CMeasure*> reported;
    for (CStemChunk* chord : chords) {
        CVerticalEventChunk* event = chord->GetVerticalEvent();
        // A chord without an event does not use up its measure's one report, because the insert
        // runs only after the event test.
        if (event && reported.insert(chord->GetMeasure()).second)
            event->ReportChanged();
    }
}

void CLineSpanData::RebuildPieces() {
    CAnchoredSpanData::RebuildPieces();
    Reassociate();
}

}  // namespace corv
