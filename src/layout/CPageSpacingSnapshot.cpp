/*
 * Keeps each bar's share of its line while the usable line width changes. Capture stores widths in
 * page, line and bar order. Apply walks them again and finds each line by the running index of its
 * first bar, since pagination rebuilds the line objects. The part must keep the same bars in the
 * same order between the two calls.
 */
#include "layout/CPageSpacingSnapshot.h"

#include <algorithm>

#include "base/IStagedProgress.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {
namespace {

// The laid-out line that holds the system, or null.
const CSystemLayout* FindLineOf(const CPart& part, const CSystem* system) {
    if (!system)
        return nullptr;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CScorePage* page = part.GetPage(p);
        for (int l = 0; page && l < page->GetLineCount(); ++l) {
            const CSystemLayout* line = page->GetLine(l);
            for (int s = 0; line && s < line->GetSystemCount(); ++s) {
                if (line->GetSystem(s) == system)
                    return line;
            }
        }
    }
    return nullptr;
}

}  // namespace

CPageSpacingSnapshot::CPageSpacingSnapshot(IStagedProgress* progress, CPart& part)
    : m_progress(progress), m_part(part), m_manager(part.GetSystemManager()) {}

void CPageSpacingSnapshot::Capture(bool repaginate) {
    if (repaginate)
        m_part.Paginate(false);
    for (int p = 0; p < m_part.GetPageCount(); ++p) {
        const CScorePage* page = m_part.GetPage(p);
        for (int l = 0; page && l < page->GetLineCount(); ++l) {
            const CSystemLayout* line = page->GetLine(l);
            if (!line)
                continue;
            CapturedLine captured;
            captured.lineWidth = line->GetSystemsWidth();
            for (int s = 0; s < line->GetSystemCount(); ++s) {
                const CSystem* system = line->GetSystem(s);
                // A null bar still takes an entry, with width 0, so the number of widths keeps
                // Apply's bar index in step.
                captured.systemWidths.push_back(system ? system->GetScaledWidth() : 0);
            }
            m_lines.push_back(std::move(captured));
        }
    }
}

void CPageSpacingSnapshot::Apply(COperationRecorder* recorder) {
    if (m_progress)
        m_progress->PushStage(static_cast<int>(m_lines.size()));
    int first = 0;
    for (const CapturedLine& captured : m_lines) {
        // Widths set for the previous line can move the breaks after it, so the layout is rebuilt
        // before this line is measured.
        m_part.Paginate(false);
        const CSystemLayout* line = m_manager ? FindLineOf(m_part, m_manager->GetSystem(first)) : nullptr;
        if (line && captured.lineWidth > 0) {
            const double factor =
                static_cast<double>(line->GetSystemsWidth()) / static_cast<double>(captured.lineWidth);
            // With a recorded width of 1000 and a new one of 800 the factor is 0.8, so bars of 400
            // and 600 become 320 and 480.
            for (std::size_t j = 0; j < captured.systemWidths.size(); ++j) {
                CSystem* system = m_manager->GetSystem(first + static_cast<int>(j));
                // Keeps a bar at least one unit wide and the product within 32 bits for the cast,
                // which drops the fraction.
                const double width = std::clamp(factor * captured.systemWidths[j], 1.0, 2147483647.0);
                if (system)
                    system->SetWidthWithUndo(recorder, static_cast<std::int32_t>(width));
            }
        }
        if (m_progress)
            m_progress->Step(1);
        // Passed-over lines count too; otherwise later lines would be looked up by the wrong bar.
        first += static_cast<int>(captured.systemWidths.size());
    }
    if (m_progress)
        m_progress->PopStage();
}

}  // namespace corv
