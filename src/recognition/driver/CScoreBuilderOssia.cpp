// The score builder's ossia staves: the small staves the ossia pass finds above a stave for a few bars, added to
// the page (a page stave of their own) and to the part (an ossia staff shown over those bars, with the ossia span
// that marks where it shows).

#include "recognition/driver/CScoreBuilder.h"

#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/TSystemTable.h"
#include "spans/COssiaChunkData.h"

#include <algorithm>
#include <memory>

namespace corv {

namespace {

constexpr int kParamStaffSpace = 2;

}  // namespace

void CScoreBuilder::AddOssiaStaves(const TSystemTable& table) {
    if (!m_part)
        return;
    // An ossia entry stands in the table right before the stave it sits on: walk the table and the page staves
    // together, the page stave that follows an ossia entry taking it.
    const int count = std::clamp(table.count, 0, kMaxStaves);
    int line = 0;
    int stave = 0;
    const auto nextMainStave = [&]() {
        while (line < GetSystemCount()) {
            const auto& staves = m_pageSystems[static_cast<std::size_t>(line)].staves;
            while (stave < static_cast<int>(staves.size()) && staves[static_cast<std::size_t>(stave)].ossia)
                ++stave;
            if (stave < static_cast<int>(staves.size()))
                return true;
            ++line;
            stave = 0;
        }
        return false;
    };
    constexpr int kWalk = 3;
    for (int i = 0; i < count; ++i) {
        if (!nextMainStave())
            break;
        const TStaveEntry& entry = table.entries[static_cast<std::size_t>(i)];
        if (!entry.ossia) {
            ++stave;
            continue;
        }
        if (NextSystem(kWalk, line) && NextStave(kWalk, stave) && AddOssiaStave(entry, kWalk))
            ++stave;  // past the ossia just inserted; its main stave is the next one
    }
    ResetCursor(kWalk);
    int number = 0;
    for (TPageSystem& pageSystem : m_pageSystems)
        for (TPageStave& record : pageSystem.staves)
            record.tableIndex = number++;
    VerticalGeometry();
}

bool CScoreBuilder::AddOssiaStave(const TStaveEntry& entry, int cursor) {
    const TPageStave* below = GetCursorStaveRecord(cursor);
    if (!m_part || !below || below->ossia)
        return false;
    TPageStave ossia = StaveFromEntry(entry, below->tableIndex);
    ossia.ossia = true;
    std::int32_t startPosition = 0;
    std::int32_t endPosition = 0;
    std::int32_t inner = 0;
    // An ossia's ends stand on the barlines around the bars it covers: its bars are looked up a line spacing of
    // its stave inside its ends, so that an end drawn on a barline does not take in the bar beyond it.
    const int inset = std::min(below->spacing, (ossia.right - ossia.left) / 4);
    CMeasure* first = MeasureAtPixel(cursor, ossia.left + inset, startPosition, inner);
    CMeasure* last = MeasureAtPixel(cursor, ossia.right - inset, endPosition, inner);
    CStaff* mainStaff = first ? first->GetStaff() : nullptr;
    if (!first || !last || !mainStaff || last->GetStaff() != mainStaff || ossia.right <= ossia.left)
        return false;

    CSystemManager& manager = *m_part->GetSystemManager();
    CStaff* staff = m_recorder.CreateStaff(manager, manager.IndexOfStaff(mainStaff), CStaff::kOssiaAbove);
    ossia.staff = staff;
    const int slot = manager.IndexOfStaff(staff);
    CMeasure* ossiaFirst = first->GetSystem()->GetMeasure(slot);
    CMeasure* ossiaLast = last->GetSystem()->GetMeasure(slot);
    if (!ossiaFirst || !ossiaLast)
        return false;
    // The ossia's bars: shown, with its own staff space and image, from its first bar through its last.
    const std::int32_t space = ToPageUnits(std::int64_t{ossia.bottom} - ossia.top) / 4;
    for (CSystem* system = first->GetSystem(); system; system = system->GetNext()) {
        if (CMeasure* measure = system->GetMeasure(slot)) {
            measure->SetShown(true);
            measure->SetParam(kParamStaffSpace, space);
            measure->SetSourceImageRect(SourceRect({ossia.left, ossia.top, ossia.right, ossia.bottom}));
        }
        if (system == last->GetSystem())
            break;
    }
    auto span = std::make_unique<COssiaChunkData>(m_recorder.NewId());
    AttachEnds(*span, *ossiaFirst, startPosition, *ossiaLast, endPosition);
    span.release()->RebuildPieces();  // its staff owns it now

    TPageSystem& record = m_pageSystems[static_cast<std::size_t>(m_cursors[cursor].system)];
    record.staves.insert(record.staves.begin() + m_cursors[cursor].stave, ossia);
    record.left = std::min(record.left, ossia.left);
    record.top = std::min(record.top, ossia.top);
    record.right = std::max(record.right, ossia.right);
    record.bottom = std::max(record.bottom, ossia.bottom);
    return true;
}

}  // namespace corv
