// The Part Linking dialog's rules: the link flags of the current line, moving the line's bars to the ticked
// staves, and merging lines.

#include "editor/CRelinkDlg.h"

#include <algorithm>
#include <string>

#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "editor/CScoreEditor.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {
namespace {

// Replaces one occurrence at most; a text without `what` comes back unchanged.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

CRelinkDlg::CRelinkDlg(CScoreEditor* editor, IPropertiesOwner* app, ICheckedMessageBoxView* boxes,
                       ISetupDialogMessages* messages, const CDialogUnits& units)
    : CDIZPrevNextDialog(kTemplateId, editor, app, boxes, messages), m_units(units), m_list(units) {}

CRelinkDlg::~CRelinkDlg() = default;

// Asking for the part resyncs the editor first, so the pointer belongs to the present layout. Null
// without an editor or a current part.
CPart* CRelinkDlg::GetPart() const {
    return GetEditor() ? GetEditor()->ResyncAndGetCurrent() : nullptr;
}

void CRelinkDlg::OnInitDialog() {
    CDIZPrevNextDialog::OnInitDialog();
    m_list.SetTabStops(kTabStops);
    m_list.SetListStyle(CScrollListBox::kEllipsis | CScrollListBox::kNoRepaint);
    m_list.SetBackgroundColorIndex(15);
    m_list.SetLeftMargin(6);
    m_applyTo = kApplySystem;
    LoadLinks();
}

std::string CRelinkDlg::GetRowText(int row) {
    CPart* part = GetPart();
    const CStaff* staff = part ? part->GetSystemManager()->GetNonOssiaStaff(row) : nullptr;
    if (!staff)
        return {};
    return staff->GetName() + "\t" + staff->GetAbbreviation();
}

// Rebuilds list, ticks and counts from the current line, dropping ticks that were not applied. It
// has to run again whenever the current line changes, because m_links is indexed by the part's
// ordinary staves and m_neededCount comes from the line.
void CRelinkDlg::LoadLinks() {
    CPart* part = GetPart();
    const CSystemLayout* line = GetEditor() ? GetEditor()->GetCurrentLine() : nullptr;
    m_neededCount = line ? line->CountVisibleStaves() : 0;
    m_tickedCount = m_neededCount;
    m_staffCount = part ? part->GetSystemManager()->GetNonOssiaStaffCount() : 0;
    m_list.ResetContent();
    m_links.assign(static_cast<std::size_t>(m_staffCount), 0);
    for (int i = 0; i < m_staffCount; ++i)
        m_list.AddString(GetRowText(i));
    if (line && part) {
        for (int k = 0; k < line->CountVisibleStaves(); ++k) {
            const int index = part->GetSystemManager()->IndexOfNonOssiaStaff(line->GetVisibleStaff(k)->GetStaff());
            if (index >= 0 && index < m_staffCount)
                m_links[static_cast<std::size_t>(index)] = 1;
        }
    }
    PlaceLinkChecks(m_list.GetTopIndex());
}

// The ten boxes are a window on m_links that starts at the list's top row. With 14 staves and top
// 6, box 7 shows staff 13, while box 8 would be staff 14 and is hidden with state 0.
void CRelinkDlg::PlaceLinkChecks(int top) {
    const int shown = std::min(m_staffCount, kBoxCount);
    for (int j = 0; j < kBoxCount; ++j) {
        const int staff = top + j;
        const bool visible = j < shown && staff < m_staffCount;
        m_boxVisible[static_cast<std::size_t>(j)] = visible;
        m_boxStates[static_cast<std::size_t>(j)] = visible ? m_links[static_cast<std::size_t>(staff)] : 0;
    }
}

void CRelinkDlg::OnListScroll() {
    PlaceLinkChecks(m_list.GetTopIndex());
}

void CRelinkDlg::OnLinkBox(int box, bool checked) {
    const int staff = m_list.GetTopIndex() + box;
    // IsBoxVisible also refuses a box outside 0 to 9, which keeps the m_boxStates index below in
    // range.
    if (!IsBoxVisible(box) || staff >= m_staffCount)
        return;
    const int state = checked ? 1 : 0;
    // The old state is compared before it is overwritten, so a repeated click message with the
    // same state doesn't count twice.
    if (m_links[static_cast<std::size_t>(staff)] != state)
        m_tickedCount += checked ? 1 : -1;
    m_links[static_cast<std::size_t>(staff)] = state;
    m_boxStates[static_cast<std::size_t>(box)] = state;
    m_list.SetCurSel(staff);
    SetChangesPending(true);
}

// Records the relink as one undo step and answers whether it was kept. The tick count must match
// first: a line of 3 staves with 5 ticked asks the user to uncheck 2. Repainting and closing are
// left to the callers.
bool CRelinkDlg::ApplyRelink() {
    if (m_tickedCount != m_neededCount) {
        const int difference = std::abs(m_tickedCount - m_neededCount);
        const int textId = m_tickedCount < m_neededCount ? kStrCheckMore : kStrUncheckSome;
        ShowMessage(ReplaceFirst(std::string(GetString(textId)), "%1", std::to_string(difference)));
        return false;
    }
    CScoreEditor* editor = GetEditor();
    CPart* part = GetPart();
    CSystemLayout* line = editor ? editor->GetCurrentLine() : nullptr;
    if (!part || !line)
        return false;
    SetChangesPending(false);
    m_checkedStaves.clear();
    // Walking the staves upward gives an ascending list: ticks on staves 0, 2 and 3 become {0, 2,
    // 3}.
    for (int i = 0; i < m_staffCount; ++i)
        if (m_links[static_cast<std::size_t>(i)])
            m_checkedStaves.push_back(i);
    COperationRecorder& recorder = editor->GetRecorder();
    recorder.Begin(kUndoRelinkParts);
    const int scope = m_applyTo == kApplySystemPlus ? CSystem::kRelinkOnward : 128;
    bool done = line->ReorderStaves(m_checkedStaves, &recorder, scope);
    part->GetSystemManager()->RelinkPartsPass(&recorder);
    // The call stands left of && so that it runs even when ReorderStaves failed; `done` stays true
    // only if both succeeded.
    done = part->GetSystemManager()->DeleteUnusedOssiaStaves(&recorder) && done;
    if (!done) {
        // A relink refused half way is taken back whole.
        recorder.Abort();
        return false;
    }
    recorder.End();
    return true;
}

// Keeps the dialog open, so the other views are updated here. A refused relink changes no view.
void CRelinkDlg::ApplyChanges() {
    if (!ApplyRelink())
        return;
    if (CPart* part = GetPart())
        part->RequestRepaginate();
    if (GetEditor())
        GetEditor()->UpdateAllViews();
}

bool CRelinkDlg::PrepareToLeave() {
    return AskApplyChanges();
}

// A refused relink leaves the dialog open with the ticks as the user set them.
void CRelinkDlg::OnOK() {
    if (!ApplyRelink())
        return;
    if (CPart* part = GetPart())
        part->RequestRepaginate();
    EndDialog(kIdOk);
}

// Drops ticks not yet applied; steps that Apply already recorded stay in the score.
void CRelinkDlg::OnCancel() {
    EndDialog(kIdCancel);
}

void CRelinkDlg::Merge(bool previous) {
    // Pending ticks are settled before the merge, since they describe the line as it is now. The
    // line is fetched afterwards because applying them can change the layout.
    if (!PrepareToLeave())
        return;
    CScoreEditor* editor = GetEditor();
    CSystemLayout* line = editor ? editor->GetCurrentLine() : nullptr;
    if (!line)
        return;
    // Asked before Begin, so a refusal opens no undo step.
    const bool mergeable = previous ? line->CanMergeWithPrevious(GetMessages()) : line->CanMergeWithNext(GetMessages());
    if (!mergeable)
        return;
    COperationRecorder& recorder = editor->GetRecorder();
    recorder.Begin(kUndoMergeSystems);
    const bool merged = previous ? line->MergeWithPrevious(&recorder) : line->MergeWithNext(&recorder);
    // Either way a failed merge keeps nothing of what it did.
    if (merged)
        recorder.End();
    else
        recorder.Abort();
    // The line pointer from before the merge may no longer be valid, so the editor is brought in
    // step first and LoadLinks then reads the line afresh.
    editor->ResyncIfNeeded();
    editor->RefreshView();
    UpdateNavigationButtons(true);
    LoadLinks();
}

void CRelinkDlg::OnButton(int id) {
    if (id == kApply) {
        ApplyChanges();
        return;
    }
    // Must come before OnNavigationButton, which would otherwise take the same two ids as plain
    // moves.
    if (m_mergeWith && (id == kPrevSystem || id == kNextSystem)) {
        Merge(id == kPrevSystem);
        return;
    }
    if (OnNavigationButton(id))
        LoadLinks();
}

}  // namespace corv
