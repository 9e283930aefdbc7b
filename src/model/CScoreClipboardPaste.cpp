// The score clipboard's paste: at a barline whole bars system by system (merged, inserted or replacing, after
// the paste options dialog when it is on), at a note position staff by staff from the clipboard's earliest
// symbol on. The clipboard's instrument templates and text styles are merged into the target first and those
// the pasted material does not use are taken out again at the end. One paste is one undo step "Paste".

#include <array>
#include <map>
#include <set>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreEdits.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CTextChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = CMeasureChunk::kMaxPosition;

CScore* ScoreOf(const CSystemManager& manager) {
    return manager.GetPart() ? manager.GetPart()->GetScore() : nullptr;
}

// The symbols a paste at a note position lines up: not clefs, meta chunks or parts of spanning markings.
bool IsContent(const CMeasureChunk& chunk) {
    const TKindCode kind = chunk.GetKind();
    return kind != kClefKind && kind != kMetaEventKind && !chunk.IsSpanAnchor() && !chunk.IsSpanPiece();
}

const CMeasureChunk* FirstContent(const CMeasure& measure) {
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (IsContent(*chunk))
            return chunk;
    }
    return nullptr;
}

// The pasted texts take the target's index of the clipboard style they carry; the styles they end up with
// are the used ones.
void MapPastedTexts(const CPasteAssociations& associations, const std::map<int, int>& styleMap, std::set<int>& used,
                    COperationRecorder& recorder) {
    for (const auto& [sourceId, copy] : associations.Copies()) {
        auto* text = copy && copy->GetKind() == kTextKind ? dynamic_cast<CTextChunk*>(copy) : nullptr;
        if (!text)
            continue;
        const auto found = styleMap.find(text->GetTextData().StyleIndex());
        if (found != styleMap.end())
            text->SetStyleWithUndo(&recorder, found->second);
        used.insert(text->GetTextData().StyleIndex());
    }
}

}  // namespace

bool CScoreClipboard::PasteAtBarline(CSystemManager& manager, int systemIndex, COperationRecorder& recorder,
                                     std::uint8_t replace) {
    if (!m_part)
        return false;
    m_associations.Clear();
    m_options.includeHiddenMeasures = 0;
    m_options.atBarline = 1;
    if (replace) {
        m_options.insertNewBars = 0;
        m_options.replace = replace;
    }
    const bool askFirst =
        m_showDialog && m_dialog && (!m_preferences || m_preferences->GetPrefBool(kPrefShowPasteDialog));
    if (askFirst && !m_dialog->Run(*this))
        return false;
    return PasteSystems(manager, systemIndex, recorder);
}

bool CScoreClipboard::PasteSystems(CSystemManager& manager, int systemIndex, COperationRecorder& recorder) {
    CScore* target = ScoreOf(manager);
    recorder.Begin(kUndoPaste);
    const int templatesBefore = target ? target->GetInstrumentTemplates().GetCount() : 0;
    for (int i = 0; i < CPasteOptions::kTableSize; ++i)
        m_options.templateMap[static_cast<std::size_t>(i)] = i;
    if (m_score && target) {
        std::array<int, CInstrumentTemplateTable::kMaxTemplates> map{};
        m_score->MergeInstrumentTemplatesInto(*target, recorder, map);
        for (int i = 0; i < m_score->GetInstrumentTemplates().GetCount(); ++i)
            m_options.templateMap[static_cast<std::size_t>(i)] = map[static_cast<std::size_t>(i)];
    }
    const int templatesAfter = target ? target->GetInstrumentTemplates().GetCount() : 0;
    int stylesBefore = 0;
    int stylesAfter = 0;
    if (target)
        MergeTextStyles(*target, recorder, stylesBefore, stylesAfter);
    m_associations.Clear();
    m_options.styleMap = &m_styleMap;
    m_options.usedStyles = &m_usedStyles;
    m_part->PasteInto(manager, systemIndex, &recorder, m_associations, m_options);
    if (!recorder.HasFailed()) {
        MapPastedTexts(m_associations, m_styleMap, m_usedStyles, recorder);
        PruneInstrumentTemplates(manager, recorder, templatesBefore, templatesAfter);
        PruneTextStyles(manager, recorder, stylesBefore, stylesAfter);
        // Event times are not saved: the pasted bars work theirs out once their tuplets are pasted and joined.
        // Worked out as their chunks came in, tuplet notes counted at their written length.
        manager.RecalcEventTimes();
    }
    return EndPaste(recorder);
}

bool CScoreClipboard::PasteAtVerticalEvent(CMeasure& measure, std::int32_t position, COperationRecorder& recorder,
                                           std::uint8_t replace) {
    if (!m_part)
        return false;
    m_associations.Clear();
    m_options.replace = replace;
    m_options.includeHiddenMeasures = 0;
    m_options.atBarline = 0;
    return PasteAtPosition(measure, position, recorder);
}

bool CScoreClipboard::PasteAtPosition(CMeasure& target, std::int32_t position, COperationRecorder& recorder) {
    CSystemManager* manager = target.GetSystemManager();
    CScore* score = manager ? ScoreOf(*manager) : nullptr;
    recorder.Begin(kUndoPaste);
    m_options.styleMap = &m_styleMap;
    m_options.usedStyles = &m_usedStyles;
    int stylesBefore = 0;
    int stylesAfter = 0;
    if (score)
        MergeTextStyles(*score, recorder, stylesBefore, stylesAfter);
    m_associations.Clear();

    // The earliest content position M of the first clipboard system that has any, and the bars K skipped to
    // reach it.
    CMeasure* first = m_part->GetSystemManager()->GetFirstMeasure(true);
    std::int32_t earliest = kBarEnd;
    int skippedBars = 0;
    for (const CMeasure* row = first; row; row = row->GetMeasureInNextSystem()) {
        earliest = kBarEnd;
        const CSystem* system = row->GetSystem();
        for (const CMeasure* measure = row; measure; measure = system->GetMeasureBelow(measure, true)) {
            if (const CMeasureChunk* chunk = FirstContent(*measure); chunk && chunk->GetPosition() < earliest)
                earliest = chunk->GetPosition();
        }
        if (earliest < kBarEnd)
            break;
        ++skippedBars;
    }
    // The empty clipboard systems before the first with content land on the measures before the clicked one.
    CMeasure* targetRow = &target;
    for (int i = 0; i < skippedBars && targetRow; ++i)
        targetRow = targetRow->GetMeasureInPreviousSystem();

    const std::int32_t offset = position - earliest;
    const CMeasure* row = first;
    while (row && targetRow && manager) {
        if (m_options.replace)
            DeleteRowRange(*row, *targetRow, offset, recorder);
        std::int32_t at = offset;
        for (const CMeasure* measure = row; measure; measure = measure->GetMeasureInNextSystem()) {
            if (!measure->PasteInto(*targetRow, &recorder, m_associations, at))
                break;
            at += kBarEnd;
        }
        if (const CStaff* staff = row->GetStaff(); staff && targetRow->GetStaff()) {
            const int slot = targetRow->GetStaff()->IndexOfMeasure(targetRow);
            staff->PasteSpans(*targetRow->GetStaff(), &recorder, m_associations, slot, offset);
        }
        row = row->GetSystem()->GetMeasureBelow(row, true);
        targetRow = targetRow->GetSystem()->GetMeasureBelow(targetRow, true);
    }
    if (!recorder.HasFailed()) {
        MapPastedTexts(m_associations, m_styleMap, m_usedStyles, recorder);
        if (manager)
            PruneTextStyles(*manager, recorder, stylesBefore, stylesAfter);
    }
    return EndPaste(recorder);
}

bool CScoreClipboard::EndPaste(COperationRecorder& recorder) {
    m_options.styleMap = nullptr;
    m_options.usedStyles = nullptr;
    // A refused step has taken the whole paste back: the copies the associations name are gone.
    const bool failed = recorder.HasFailed();
    if (failed)
        m_associations.Clear();
    return recorder.End() && !failed;
}

void CScoreClipboard::DeleteRowRange(const CMeasure& row, CMeasure& targetRow, std::int32_t offset,
                                     COperationRecorder& recorder) {
    // The first measure of the row, here or later, that holds anything; from its first chunk that is not a
    // clef to the last chunk of the row's last measure.
    const CMeasure* start = &row;
    while (start && start->GetChunks().empty())
        start = start->GetMeasureInNextSystem();
    if (!start)
        return;
    std::int32_t from = kBarEnd;
    for (const CMeasureChunk* chunk : start->GetChunks()) {
        if (chunk->GetKind() != kClefKind) {
            from = chunk->GetPosition();
            break;
        }
    }
    std::int32_t to = 0;
    for (const CMeasure* measure = start; measure; measure = measure->GetMeasureInNextSystem()) {
        if (measure->GetMeasureInNextSystem())
            to += kBarEnd;
        else if (!measure->GetChunks().empty())
            to += measure->GetChunks().back()->GetPosition();
    }
    from += offset;
    to += offset;
    for (CMeasure* measure = &targetRow; measure && to >= 0; measure = measure->GetMeasureInNextSystem()) {
        measure->DeleteChunksWithUndo(&recorder, 0, from, to, true, false);
        from -= kBarEnd;
        to -= kBarEnd;
    }
}

void CScoreClipboard::MergeTextStyles(CScore& target, COperationRecorder& recorder, int& before, int& after) {
    m_styleMap.clear();
    m_usedStyles.clear();
    before = target.GetTextStyles().GetSize();
    if (m_score)
        m_score->MergeTextStylesInto(target, recorder, m_styleMap);
    after = target.GetTextStyles().GetSize();
}

void CScoreClipboard::PruneInstrumentTemplates(CSystemManager& manager, COperationRecorder& recorder, int before,
                                               int after) {
    CScore* target = ScoreOf(manager);
    if (!target || after <= before)
        return;
    // Every appended template a staff of the target part refers to after the paste stays: the staff counters
    // of the last pasted system alone would miss a staff whose measures there were all hidden.
    std::set<int> referred;
    for (const CStaff* staff : manager.GetStaves())
        referred.insert(staff->GetTemplate());
    const CInstrumentTemplateTable& old = target->GetInstrumentTemplates();
    CInstrumentTemplateTable pruned;
    pruned.SetInstrumentScheme(old.GetInstrumentScheme());
    pruned.SetDrumScheme(old.GetDrumScheme());
    std::map<int, int> remap;
    for (int k = 0; k < after; ++k) {
        if (k >= before && !referred.count(k))
            continue;
        const int index = pruned.AddTemplate();
        pruned.GetAt(index) = old.GetAt(k);
        pruned.GetAt(index).index = static_cast<std::int16_t>(index);
        remap[k] = index;
    }
    if (pruned.GetCount() == after)
        return;
    manager.RemapStaffTemplates(&recorder, remap);
    SetInstrumentTemplatesWithUndo(*target, &recorder, pruned);
}

void CScoreClipboard::PruneTextStyles(CSystemManager& manager, COperationRecorder& recorder, int before, int after) {
    CScore* target = ScoreOf(manager);
    if (!target || after <= before)
        return;
    const CETextStyleMgr& old = target->GetTextStyles();
    CETextStyleMgr pruned = old;
    pruned.RemoveAll();
    std::map<int, int> remap;
    for (int c = 0; c < after; ++c) {
        if (c >= before && !m_usedStyles.count(c))
            continue;
        remap[c] = pruned.Add(old.GetAt(c));
    }
    if (pruned.GetSize() == after)
        return;
    manager.RemapTextStyles(&recorder, remap);
    SetTextStylesWithUndo(*target, &recorder, pruned);
}

}  // namespace corv
