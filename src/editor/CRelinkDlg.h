#pragma once
// The Part Linking dialog without its window: which staves of the part the systems of the editor's current line
// belong to. The user ticks as many staves as the line shows; applying moves each shown bar, in order, to the
// ticked staff. The dialog also merges the line with the line before or after it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/UndoNames.h"
#include "editor/CDIZPrevNextDialog.h"

namespace corv {

class CPart;
class CSystemLayout;

class CRelinkDlg : public CDIZPrevNextDialog {
public:
    static constexpr int kTemplateId = 183;
    static constexpr int kMergeWith = 1165;
    static constexpr int kApplyTo = 1136;
    static constexpr int kFirstBox = 1040;  // 1040 .. 1049
    static constexpr int kBoxCount = 10;
    static constexpr int kApplySystem = 0;      // scope 128
    static constexpr int kApplySystemPlus = 1;  // scope 8, the following systems too
    static constexpr int kStrCheckMore = 78;
    static constexpr int kStrUncheckSome = 79;
    static constexpr int kTabStops[] = {86, 140};

    CRelinkDlg(CScoreEditor* editor, IPropertiesOwner* app, ICheckedMessageBoxView* boxes,
               ISetupDialogMessages* messages, const CDialogUnits& units);
    ~CRelinkDlg() override;

    void OnInitDialog() override;
    void LoadLinks();
    void PlaceLinkChecks(int top);
    bool ApplyRelink();
    void OnOK();
    void OnCancel();
    std::string GetRowText(int row) override;
    bool PrepareToLeave() override;
    void ApplyChanges() override;

    // A button of the dialog: the navigation buttons (with "Merge with" the system buttons merge), Apply.
    void OnButton(int id);
    // Check box 1040 + j clicked.
    void OnLinkBox(int box, bool checked);
    // The list scrolled: the boxes follow its top row.
    void OnListScroll();
    void SetMergeWith(bool merge) { m_mergeWith = merge; }
    void SetApplyTo(int index) { m_applyTo = index; }

    CScrollListBox& GetList() { return m_list; }
    bool IsBoxVisible(int box) const {
        return box >= 0 && box < kBoxCount && m_boxVisible[static_cast<std::size_t>(box)];
    }
    int GetBoxState(int box) const {
        return box >= 0 && box < kBoxCount ? m_boxStates[static_cast<std::size_t>(box)] : 0;
    }
    const std::vector<int>& GetLinks() const { return m_links; }
    int GetTickedCount() const { return m_tickedCount; }
    int GetNeededCount() const { return m_neededCount; }

private:
    CPart* GetPart() const;
    // Merges the line with the previous or the next one as one undo step; a refused merge leaves nothing.
    void Merge(bool previous);

    CDialogUnits m_units;
    bool m_mergeWith = false;
    CScrollListBox m_list;
    int m_applyTo = kApplySystem;
    std::array<int, kBoxCount> m_boxStates{};
    std::array<bool, kBoxCount> m_boxVisible{};
    // One per ordinary staff of the part, sized to the part.
    std::vector<int> m_links;
    int m_tickedCount = 0;
    int m_neededCount = 0;
    int m_staffCount = 0;
    std::vector<int> m_checkedStaves;
};

}  // namespace corv
