#pragma once
// The Staff Spacing dialog without its window: the vertical spacing of the score editor's current line (each
// staff's space above, space below and staff space, the line's system spacing and its first system's top
// offset), applied while the user types. A transaction stays open on the document's recorder from the moment the
// dialog reads a line: every change takes it back and applies all values again, OK and navigation keep it as
// one "Change spacing" step, Cancel takes it back.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "base/UndoNames.h"
#include "editor/CDIZPrevNextDialog.h"

namespace corv {

class COperationRecorder;
class CStaffLayout;

class CENFSpacingDlg : public CDIZPrevNextDialog {
public:
    static constexpr int kTemplateId = 312;
    static constexpr int kEditAbove = 1152;
    static constexpr int kEditBelow = 1153;
    static constexpr int kEditStaffSpace = 1154;
    static constexpr int kEditSystemSpacing = 1155;
    static constexpr int kEditTopOffset = 1156;
    static constexpr int kSpinAbove = 2061;
    static constexpr int kSpinBelow = 2062;
    static constexpr int kSpinStaffSpace = 2063;
    static constexpr int kSpinSystemSpacing = 2064;
    static constexpr int kSpinTopOffset = 2065;
    static constexpr int kCopyTarget = 1138;
    static constexpr int kCopyNextSystems = 0;
    static constexpr int kCopyAllSystems = 1;
    // Preference 48: 1 shows millimetres, 0 tenths of an inch.
    static constexpr int kPrefDisplayUnits = 0x30;
    static constexpr int kTabStops[] = {15, 66, 94, 143, 200, 255};

    CENFSpacingDlg(CScoreEditor* editor, IPropertiesOwner* app, ISetupDialogMessages* messages,
                   const CDialogUnits& units);
    ~CENFSpacingDlg() override;

    void OnInitDialog() override;
    void OnOK();
    void OnCancel();
    void ApplySpacing(bool fromHere);
    void ApplySpacingToAll();
    void OnCopy();
    void EndSpacingEdit();
    bool PrepareToLeave() override;
    void Reload() override;

    // The controls. SetEditText is the user typing into an edit; its change notification follows.
    void SetEditText(int id, std::string text);
    const std::string& GetEditText(int id) const;
    bool IsEditShown(int id) const;
    // An arrow of a spin pressed: the buddy edit shows the new position, then applies it.
    void OnSpinDelta(int spinId, int delta);
    int GetSpinPos(int spinId) const;
    // A click in the list (list client pixels) selects the row under it and opens the editor of its cell.
    void OnListClick(CPoint cursor);
    void SetCopyTarget(int target) { m_copyTarget = target; }
    CScrollListBox& GetList() { return m_list; }

    // Page units in display units and back (truncated toward zero).
    double ToDisplay(std::int32_t pageUnits) const;
    std::int32_t FromDisplay(double value) const;
    // The text of the line's entry as the list shows it.
    std::string FormatRow(const CStaffLayout& entry) const;

private:
    struct TGeometry {
        std::int32_t above = 0;
        std::int32_t below = 0;
        std::int32_t space = 0;
    };
    static TGeometry GeometryOf(const CStaffLayout& entry);
    void FillList();
    void ShowValues();
    void SetSpinPositions();
    void ReadControls();
    void OnEditChange(int id);
    void ShowEdit(int id, bool shown);

    CDialogUnits m_units;
    CScrollListBox m_list;
    double m_topOffset = 0;
    double m_spaceAbove = 10.0;
    double m_spaceBelow = 10.0;
    double m_staffSpace = 10.0;
    double m_systemSpacing = 0;
    int m_selectedRow = -1;
    int m_copyTarget = kCopyAllSystems;
    COperationRecorder* m_recorder = nullptr;
    bool m_initialised = false;
    std::map<int, std::string> m_texts;
    std::map<int, bool> m_shown;
    std::map<int, int> m_spins;
};

}  // namespace corv
