// The part's pages and its part-wide layout commands.

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

#include "base/COperationRecorder.h"
#include "layout/CScorePage.h"
#include "layout/CStaffGroupingTable.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/COpPartPageTemplates.h"
#include "model/CPaginationPass.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

namespace {

// Wider than any page: a system this wide stands alone on its line.
constexpr std::int32_t kLoneSystemWidth = 0x19999999;

// The setters record an operation even when the value stays; a part-wide command changes only what differs, so
// that its undo step holds what it really changed.
void SetSpacingIfChanged(COperationRecorder* recorder, CSystem& system, int index, std::int32_t value) {
    if (system.GetSpacingParam(index) != value)
        system.SetSpacingParamWithUndo(recorder, index, value);
}

void SetMeasureParamIfChanged(COperationRecorder* recorder, CMeasure& measure, int index, std::int32_t value) {
    if (measure.GetParam(index) != value)
        measure.SetParamWithUndo(recorder, index, value);
}

}  // namespace

void CPart::Paginate(bool longView) {
    if (m_manager) {
        // Each line's start measures the clef its first bar carries in: one walk back per staff, not per line.
        const CClefCarryPass pass(m_manager.get());
        m_manager->Paginate(m_pages, m_pageTemplates, longView);
        // A spanning marking has one piece per bar it crosses, laid out on the bars' new widths.
        if (!m_holdSpanningLayout)
            m_manager->RebuildSpanningMarkingsAll();
    } else {
        // A part that never got its grid still shows one empty page.
        m_pages.clear();
        m_pageTemplates.ResetPageCounter();
        m_pages.push_back(std::make_unique<CScorePage>(m_pageTemplates.NextPageTemplate(), 0, this));
    }
    // Pages are numbered through the score: this part's come after those of the parts before it.
    if (m_score) {
        m_score->RebuildPageList();
    } else {
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            m_pages[i]->SetPageNumber(static_cast<int>(i));
    }
}

CScorePage* CPart::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)].get() : nullptr;
}

CSystemLayout* CPart::FindLineBySystemIndex(int index) const {
    for (const auto& page : m_pages) {
        if (CSystemLayout* line = page->FindLineBySystemIndex(index))
            return line;
    }
    return nullptr;
}

void CPart::RepaginateThroughScore() {
    if (m_score)
        m_score->Repaginate(this);
    else
        Paginate(false);
}

void CPart::SetMeasuresPerLine(COperationRecorder* recorder, int first, int last, int n) {
    if (!m_manager)
        return;
    // Lines made before the last edit may name systems that are gone: lay the part out afresh first (an
    // unpaginated part stays so, and the command does nothing).
    if (GetPageCount() == 0)
        return;
    RepaginateRecorded(recorder);
    n = std::max(n, 1);
    first = std::max(first, 0);
    last = std::min(last, m_manager->GetSystemCount() - 1);
    // Each line's width comes from the page the lines before it put it on, so the part is laid out again after
    // every line. When laying out changes no measure's shown flag, a pass that lays out only through the line
    // asked about and goes back only as far as the new widths can move finds the same lines as a pagination of
    // the whole part, and the part is paginated once at the end. Otherwise every line repaginates the part; the
    // marking pieces, which pagination does not read and which follow the bars the command keeps, are then
    // rebuilt once at the end.
    const bool longView = m_score && m_score->GetViewMode() == ViewMode::LongView;
    std::vector<std::unique_ptr<CScorePage>> passPages;
    std::optional<CPaginationPass> pass;
    if (!longView && m_manager->HasUniformShownStaves())
        pass.emplace(*m_manager, passPages, m_pageTemplates, false);
    m_holdSpanningLayout = !pass;
    // Each line's start measures the clef its first bar carries in; the command changes no clef.
    const CClefCarryPass carry(m_manager.get());
    bool changed = false;
    while (first <= last) {
        const CSystemLayout* line = pass ? pass->LayOutThrough(first) : FindLineBySystemIndex(first);
        if (!line || !line->GetPage() || !line->GetFirstSystem())
            break;
        const std::int64_t usable = line->GetPage()->GetContentWidth() - line->GetLeftIndent() - line->GetRightIndent();
        const auto width = static_cast<std::int32_t>(std::clamp<std::int64_t>(usable / n, 1, 0x7fffffff));
        CSystem* system = line->GetFirstSystem();
        int firstChanged = system->GetIndex();
        for (int i = 0; i < n && system; ++i, system = system->GetNext()) {
            system->SetWidthWithUndo(recorder, width);
            firstChanged = std::min(firstChanged, system->GetIndex());
        }
        changed = true;
        if (pass)
            pass->RewindBefore(firstChanged);
        else
            RepaginateRecorded(recorder);
        // A pass that ends at the last system has nothing after it; stop before `first` wraps.
        if (first > last - n)
            break;
        first += n;
    }
    m_holdSpanningLayout = false;
    const bool stepwise = pass.has_value();
    pass.reset();
    passPages.clear();
    if (!changed)
        return;
    if (stepwise)
        RepaginateRecorded(recorder);
    else
        m_manager->RebuildSpanningMarkingsAll();
}

void CPart::AddEmptyLines(COperationRecorder* recorder, int lines, int barsPerLine) {
    if (!m_manager)
        return;
    const int n = std::max(barsPerLine, 1);
    const CSystem* model = m_manager->GetLastSystem();
    auto applyModel = [model, recorder](CSystem* system) {
        if (!model)
            return;
        for (int p = 0; p < 4; ++p)
            system->SetSpacingParamWithUndo(recorder, p, model->GetSpacingParam(p));
        for (int slot = 0; slot < system->GetMeasureCount() && slot < model->GetMeasureCount(); ++slot) {
            CMeasure* measure = system->GetMeasure(slot);
            const CMeasure* from = model->GetMeasure(slot);
            if (!measure || !from)
                continue;
            for (int p = 0; p < 4; ++p)
                measure->SetParamWithUndo(recorder, p, from->GetParam(p));
        }
    };
    auto showMainMeasures = [recorder](CSystem* system) {
        for (int slot = 0; slot < system->GetMeasureCount(); ++slot) {
            CMeasure* measure = system->GetMeasure(slot);
            const CStaff* staff = system->GetStaffAt(slot);
            if (measure && staff && !staff->IsOssia() && !measure->IsShown())
                measure->SetShownWithUndo(recorder, true);
        }
    };
    // Appends a system that takes the model's layout; null when the recorder refused it.
    auto append = [&](std::int32_t width) -> CSystem* {
        CSystem* system = nullptr;
        if (recorder) {
            system = m_manager->InsertSystemWithUndo(recorder, m_manager->GetSystemCount(), false);
            if (system && system->GetNominalWidth() != width)
                system->SetWidthWithUndo(recorder, width);
        } else {
            system = m_manager->CreateSystemAt(m_manager->GetSystemCount(), width);
        }
        if (system) {
            showMainMeasures(system);
            applyModel(system);
        }
        return system;
    };
    for (int line = 0; line < lines; ++line) {
        CSystem* system = append(kLoneSystemWidth);
        if (!system)
            break;
        RepaginateRecorded(recorder);
        const std::int32_t width = std::max(system->GetScaledWidth() / n, 1);
        system->SetWidthWithUndo(recorder, width);
        for (int bar = 1; bar < n; ++bar) {
            if (!append(width))
                break;
        }
    }
    if (!recorder || !recorder->HasHistory())
        m_manager->RenumberMeasures();
    RepaginateRecorded(recorder);
}

void CPart::SetFirstLineIndent(COperationRecorder* recorder, std::int32_t indent) {
    if (!m_manager)
        return;
    const auto& systems = m_manager->GetSystems();
    for (std::size_t i = 0; i < systems.size(); ++i) {
        CSystem* system = systems[i];
        SetSpacingIfChanged(recorder, *system, 1, i == 0 ? indent : 0);
        SetSpacingIfChanged(recorder, *system, 2, 0);
    }
    RepaginateRecorded(recorder);
}

void CPart::SetStaffGeometryAll(COperationRecorder* recorder, std::int32_t lineGap, std::int32_t spaceAbove,
                                std::int32_t spaceBelow) {
    if (!m_manager)
        return;
    for (CSystem* system : m_manager->GetSystems()) {
        SetSpacingIfChanged(recorder, *system, 0, lineGap);
        for (CMeasure* measure : system->GetMeasures()) {
            if (!measure)
                continue;
            SetMeasureParamIfChanged(recorder, *measure, 0, spaceAbove);
            SetMeasureParamIfChanged(recorder, *measure, 1, spaceBelow);
        }
    }
    RepaginateRecorded(recorder);
}

void CPart::SetStaffSpaceAll(COperationRecorder* recorder, std::int32_t staffSpace) {
    if (!m_manager)
        return;
    for (CSystem* system : m_manager->GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            if (measure)
                SetMeasureParamIfChanged(recorder, *measure, 2, staffSpace);
        }
    }
    RepaginateRecorded(recorder);
}

void CPart::CopySystemLayoutToAll(COperationRecorder* recorder, const CSystem* model) {
    if (m_manager)
        m_manager->CopySystemLayoutToAll(recorder, model);
}

// The manager's half of the part's command, kept beside the part's other layout commands and their helpers.
void CSystemManager::CopySystemLayoutToAll(COperationRecorder* recorder, const CSystem* model) {
    if (!model)
        return;
    for (CSystem* system : m_systems) {
        if (system == model)
            continue;
        SetSpacingIfChanged(recorder, *system, 0, model->GetSpacingParam(0));
        for (int slot = 0; slot < system->GetMeasureCount() && slot < model->GetMeasureCount(); ++slot) {
            const CMeasure* from = model->GetMeasure(slot);
            CMeasure* measure = system->GetMeasure(slot);
            if (!from || !measure || !from->IsLineVisible())
                continue;
            for (int p = 0; p < 4; ++p)
                SetMeasureParamIfChanged(recorder, *measure, p, from->GetParam(p));
        }
    }
}

void CPart::RepaginateRecorded(COperationRecorder* recorder) {
    if (!recorder || !recorder->HasHistory() || !m_manager) {
        RepaginateThroughScore();
        return;
    }
    // Pagination shows or hides whole staves of a line, which changes saved flags of measures. So that undo
    // gives back the bytes from before the command, those changes enter the command's undo step: each changed
    // flag is put back and set again through the recorder.
    std::vector<std::pair<CMeasure*, bool>> before;
    for (CSystem* system : m_manager->GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            if (measure)
                before.emplace_back(measure, measure->IsShown());
        }
    }
    RepaginateThroughScore();
    for (const auto& [measure, shown] : before) {
        if (measure->IsShown() == shown)
            continue;
        measure->SetShown(shown);
        measure->SetShownWithUndo(recorder, !shown);
    }
}

const CPart::TRecognisedTemplates CPart::kDefaultRecognisedTemplates = {{
    {9, 0, 0, 0},
    {0, 1, 0, 0},
    {21, 0, 1, 0},
    {66, 67, 0, 1},
}};

std::int32_t CPart::GetDivisionsLcm() const {
    constexpr std::int64_t kBound = std::numeric_limits<std::int32_t>::max();
    std::int64_t divisions = 1;
    if (!m_manager)
        return 1;
    for (const CStaff* staff : m_manager->GetStaves()) {
        for (const CMeasure* measure : staff->GetMeasures()) {
            if (measure)
                divisions = std::min(std::lcm(divisions, std::int64_t{measure->GetDivisionsNeeded()}), kBound);
        }
    }
    return static_cast<std::int32_t>(divisions);
}

void CPart::NameRecognisedStaves(COperationRecorder* recorder, const TRecognisedTemplates& templates) {
    if (!m_manager)
        return;
    std::vector<CStaff*> staves;
    for (CStaff* staff : m_manager->GetStaves()) {
        if (!staff->IsOssia())
            staves.push_back(staff);
    }
    const std::size_t count = staves.size();
    if (count >= 1 && count <= templates.size()) {
        for (std::size_t i = 0; i < count; ++i)
            staves[i]->SetTemplateWithUndo(recorder, templates[count - 1][i]);
        // A piano among the templates gets its pans (and a two-staff piano its grand staff).
        if (count >= 2)
            PairPianoStaves(recorder);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i + 1);
        staves[i]->SetNameAndAbbreviationWithUndo(recorder, "Part " + number, "Prt" + number);
    }
}

bool CPart::FinishRecognition(const TRecognitionCleanUp& cleanUp, const TRecognisedTemplates& templates) {
    if (!m_manager)
        return false;
    COperationRecorder recorder(nullptr, nullptr, GetIdCounter());
    recorder.Begin(0);
    const bool cleaned = !cleanUp || cleanUp(*m_manager, recorder);
    NameRecognisedStaves(&recorder, templates);
    recorder.End();
    return cleaned;
}

bool CPart::ScaleAll(COperationRecorder* recorder, int percent) {
    if (!m_manager || percent <= 0)
        return false;
    for (CSystem* system : m_manager->GetSystems())
        system->ScaleWithUndo(recorder, percent);
    if (recorder && recorder->HasHistory()) {
        CPageTemplateList templates = m_pageTemplates;
        templates.ScaleAll(percent);
        SetPageTemplatesWithUndo(recorder, templates);
    }
    RepaginateRecorded(recorder);
    return true;
}

bool CPart::SetPageTemplatesWithUndo(COperationRecorder* recorder, const CPageTemplateList& templates) {
    return recorder && recorder->HasHistory() && recorder->Do(std::make_unique<COpPartPageTemplates>(this, templates));
}

bool CPart::UnifyKeySignaturesByStaff(COperationRecorder* recorder) {
    bool done = m_manager != nullptr;
    for (CStaff* staff : m_manager ? m_manager->GetStaves() : std::vector<CStaff*>{})
        done = staff->UnifyKeySignaturesWithUndo(recorder) && done;
    return done;
}

bool CPart::UnifyKeySignaturesBySystem(COperationRecorder* recorder) {
    bool done = m_manager != nullptr;
    for (CSystem* system : m_manager ? m_manager->GetSystems() : std::vector<CSystem*>{})
        done = system->UnifyKeySignaturesWithUndo(recorder) && done;
    return done;
}

bool CPart::UnifyClefs(COperationRecorder* recorder) {
    bool done = m_manager != nullptr;
    for (CStaff* staff : m_manager ? m_manager->GetStaves() : std::vector<CStaff*>{})
        done = staff->UnifyClefsWithUndo(recorder) && done;
    return done;
}

bool CPart::ApplyVoiceUsage(COperationRecorder* recorder, const CSystemManager::TVoiceUsage& table) {
    if (!m_manager)
        return false;
    const bool done = m_manager->RemoveUnusedVoices(recorder, table);
    RepaginateRecorded(recorder);
    return done;
}

bool CPart::ReapplyStaffGrouping(COperationRecorder* recorder) {
    if (!m_manager)
        return false;
    CStaffGroupingTable table(*m_manager);
    table.Normalize();
    return table.Apply(recorder);
}

bool CPart::PairPianoStaves(COperationRecorder* recorder) {
    if (!m_manager)
        return false;
    constexpr std::int32_t kPianoUpperTemplate = 0;
    constexpr std::int32_t kPianoLowerTemplate = 1;
    bool paired = false;
    bool done = true;
    const int count = m_manager->GetNonOssiaStaffCount();
    for (int n = 0; n + 1 < count; ++n) {
        CStaff* upper = m_manager->GetNonOssiaStaff(n);
        CStaff* lower = m_manager->GetNonOssiaStaff(n + 1);
        if (upper->GetTemplate() != kPianoUpperTemplate || lower->GetTemplate() != kPianoLowerTemplate)
            continue;
        done = m_manager->SetPianoPans(recorder, *lower, *upper) && done;
        paired = true;
    }
    // Only a part that is one piano becomes a grand staff: two other instruments keep their groups.
    if (paired && count == 2)
        done = m_manager->GroupTwoStavesAsGrandStaff(recorder) && done;
    return done;
}

bool CPart::UnifyTimeSignatures(COperationRecorder* recorder) {
    if (!m_manager)
        return false;
    // With a history the signatures are inserted and deleted through their operations; without one (a part
    // that may belong to no score, which the operations need to find their objects) directly.
    const bool history = recorder && recorder->HasHistory();
    // The list is read again on every pass: nothing here adds or removes systems, but deleting a signature
    // changes which one is in force further on.
    for (int i = 1; i < m_manager->GetSystemCount(); ++i) {
        CSystem* system = m_manager->GetSystem(i);
        CTimeSignatureChunk* inForce = system->GetTimeSignature();
        if (!inForce) {
            // Common time from the first bar on, for every bar up to the next signature.
            CSystem& first = *m_manager->GetSystem(0);
            if (first.OwnsTimeSignature())
                continue;  // a broken chain; the first bar's signature stays as it is
            const auto id = static_cast<TObjectId>(recorder ? recorder->NewObjectId() : m_manager->NewId());
            if (!history) {
                auto* signature = new CTimeSignatureChunk(id);
                signature->SetSignature(4, 0, true);
                signature->AddSystem(&first, true);
                m_manager->ChainTimeSignatures();
                continue;
            }
            CTimeSignatureChunk* common = InsertTimeSignature(recorder, id, first);
            if (!common)
                return false;
            // A new signature starts as common time already; the step records a change only when it is not.
            const bool isCommon = common->GetNumerator() == 4 && common->GetDenominator() == 0 && common->HasCourtesy();
            if (!isCommon && !common->SetSignatureWithUndo(recorder, 4, 0, true))
                return false;
        } else if (inForce->IsFirstSystem(system)) {
            // The bars it governed fall under the signature before it (none before the first bar's).
            if (history) {
                if (!inForce->DeleteWithUndo(recorder))
                    return false;
                continue;
            }
            CTimeSignatureChunk* previous = m_manager->GetSystem(i - 1)->GetTimeSignature();
            const std::vector<CSystem*> governed = inForce->GetSystems();
            for (CSystem* each : governed) {
                if (previous)
                    previous->AddSystem(each, true);  // drops `inForce`, which deletes itself after the last
                else
                    inForce->RemoveSystem(each, true);
            }
        }
    }
    return true;
}

}  // namespace corv
