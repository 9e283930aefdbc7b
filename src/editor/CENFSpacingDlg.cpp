// The Staff Spacing dialog's rules: reading a line's spacing, applying every value again on each change inside
// one open transaction, copying the values to the following systems or to all of them.

#include "editor/CENFSpacingDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "editor/CScoreEditor.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"

namespace corv {
namespace {

// Measure geometry parameters.
constexpr int kParamAbove = 0;
constexpr int kParamBelow = 1;
constexpr int kParamSpace = 2;

// The limits are spin positions, not display values. Above, below and system spacing count tenths,
// staff space hundredths and top offset whole units, so 1 to 1000 means 0.1 to 100.0 for a space
// above but 0.01 to 10.00 for a staff space.
struct TSpinRange {
    int spin;
    int edit;
    int low;
    int high;
};
constexpr TSpinRange kSpins[] = {
    {CENFSpacingDlg::kSpinAbove, CENFSpacingDlg::kEditAbove, 1, 1000},
    {CENFSpacingDlg::kSpinBelow, CENFSpacingDlg::kEditBelow, 1, 1000},
    {CENFSpacingDlg::kSpinStaffSpace, CENFSpacingDlg::kEditStaffSpace, 1, 1000},
    {CENFSpacingDlg::kSpinSystemSpacing, CENFSpacingDlg::kEditSystemSpacing, 1, 100},
    {CENFSpacingDlg::kSpinTopOffset, CENFSpacingDlg::kEditTopOffset, -3200, 3200},
};

const TSpinRange* FindSpin(int spin) {
    for (const TSpinRange& range : kSpins)
        if (range.spin == spin)
            return &range;
    return nullptr;
}

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// For values from zero up this rounds to the nearest step: 12.34 at scale 10 becomes 123.4, then
// 123.9, is cut to 123 and gives 12.3.
double RoundTo(double value, double scale) {
    return static_cast<int>(value * scale + 0.5) / scale;
}

// The low 16 bits of a spin position, as the spin control keeps it.
int Low16(int value) {
    // Positions above 32767 wrap to negative ones: 40000 becomes -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

// A number typed into an edit; false for text that is not one.
bool ParseNumber(const std::string& text, double& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod skips leading white space and stops at the first character it can't use. Only blanks
    // and tabs may follow, so "12.5 " passes and "12x" fails, and on failure the caller's value
    // stays untouched.
    const double parsed = std::strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = parsed;
    return true;
}

}  // namespace

CENFSpacingDlg::CENFSpacingDlg(CScoreEditor* editor, IPropertiesOwner* app, ISetupDialogMessages* messages,
                               const CDialogUnits& units)
    : CDIZPrevNextDialog(kTemplateId, editor, app, nullptr, messages), m_units(units), m_list(units) {}

CENFSpacingDlg::~CENFSpacingDlg() = default;

// There are 360 page units to a millimetre and 9144 to an inch, so 3600 shows as 10.0 mm or about
// 3.94 tenths of an inch. Without an application object the inch form is used.
double CENFSpacingDlg::ToDisplay(std::int32_t pageUnits) const {
    const bool millimetres = GetApp() && GetApp()->GetPrefInt(kPrefDisplayUnits) == 1;
    return millimetres ? pageUnits / 360.0 : pageUnits * 10.0 / 9144.0;
}

std::int32_t CENFSpacingDlg::FromDisplay(double value) const {
    const bool millimetres = GetApp() && GetApp()->GetPrefInt(kPrefDisplayUnits) == 1;
    const double units = millimetres ? value * 360.0 : value * 9144.0 / 10.0;
    // The clamp comes first because converting a double outside the integer's range is undefined.
    return static_cast<std::int32_t>(std::clamp(units, -2147483648.0, 2147483647.0));
}

CENFSpacingDlg::TGeometry CENFSpacingDlg::GeometryOf(const CStaffLayout& entry) {
    // The measures keep the values; the row's own spaces may be squeezed to fit the page.
    const CMeasure* first = entry.GetMeasures().empty() ? nullptr : entry.GetMeasures().front();
    // The first measure speaks for the whole row; a row without measures has just its own spaces
    // to offer.
    if (!first)
        return TGeometry{entry.GetSpaceAbove(), entry.GetSpaceBelow(), entry.GetStaffSpace()};
    return TGeometry{first->GetParam(kParamAbove), first->GetParam(kParamBelow), first->GetParam(kParamSpace)};
}

// The tabs make columns 0 to 5: number, name, abbreviation, above, below, staff space. OnListClick
// picks the edit by these column numbers, so the order must match there. Text beyond 511 bytes is
// cut.
std::string CENFSpacingDlg::FormatRow(const CStaffLayout& entry) const {
    const TGeometry geometry = GeometryOf(entry);
    const CStaff* staff = entry.GetStaff();
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%i.\t%s\t%s\t%.1f\t%.1f\t%.2f", entry.GetStaffIndex() + 1,
                  staff ? staff->GetName().c_str() : "", staff ? staff->GetAbbreviation().c_str() : "",
                  ToDisplay(geometry.above), ToDisplay(geometry.below), ToDisplay(geometry.space));
    return buffer;
}

void CENFSpacingDlg::OnInitDialog() {
    CDIZPrevNextDialog::OnInitDialog();
    m_list.ResetContent();
    m_list.SetTabStops(kTabStops);
    m_list.SetListStyle(0x15 | CScrollListBox::kNoRepaint);
    m_list.SetBackgroundColorIndex(15);
    m_list.SetLeftMargin(6);
    FillList();
    // The two line-wide edits are visible from the start, while the three cell edits stay hidden
    // until a click in the list opens one.
    for (const TSpinRange& range : kSpins)
        m_shown[range.edit] = range.edit == kEditSystemSpacing || range.edit == kEditTopOffset;
    // Reload opens the transaction on this recorder, so it has to be set first.
    m_recorder = GetEditor() ? &GetEditor()->GetRecorder() : nullptr;
    Reload();
    // Set last, so that OnEditChange ignores the line-wide edits until their values have been read
    // from the line.
    m_initialised = true;
}

void CENFSpacingDlg::FillList() {
    m_list.ResetContent();
    CSystemLayout* line = GetEditor() ? GetEditor()->GetCurrentLine() : nullptr;
    if (!line)
        return;
    for (int i = 0; i < line->GetStaffCount(); ++i)
        m_list.AddString(FormatRow(*line->GetStaff(i)));
}

// Opens a new transaction, so an earlier one should have been ended by then, as OnCopy does
// through PrepareToLeave. Only the line-wide values are read here; the three cell values wait for
// a click on a row.
void CENFSpacingDlg::Reload() {
    if (m_recorder)
        m_recorder->Begin(kUndoChangeSpacing);
    CSystemLayout* line = GetEditor() ? GetEditor()->GetCurrentLine() : nullptr;
    if (line) {
        m_systemSpacing = RoundTo(ToDisplay(line->GetSystemSpacing()), 10.0);
        m_topOffset = static_cast<int>(ToDisplay(line->GetTopOffset()) + 0.5);
    }
    FillList();
    ShowValues();
    SetSpinPositions();
}

// Writes the texts directly instead of through SetEditText, so showing values doesn't trigger
// OnEditChange and apply them.
void CENFSpacingDlg::ShowValues() {
    m_texts[kEditAbove] = Format("%.1f", m_spaceAbove);
    m_texts[kEditBelow] = Format("%.1f", m_spaceBelow);
    m_texts[kEditStaffSpace] = Format("%.2f", m_staffSpace);
    m_texts[kEditSystemSpacing] = Format("%.1f", m_systemSpacing);
    m_texts[kEditTopOffset] = Format("%.0f", m_topOffset);
}

// The inverse of the scaling in OnSpinDelta: a staff space of 2.50 gives position 250, a system
// spacing of 2.5 gives 25.
void CENFSpacingDlg::SetSpinPositions() {
    m_spins[kSpinAbove] = Low16(static_cast<int>(m_spaceAbove * 10));
    m_spins[kSpinBelow] = Low16(static_cast<int>(m_spaceBelow * 10));
    m_spins[kSpinStaffSpace] = Low16(static_cast<int>(m_staffSpace * 100));
    m_spins[kSpinSystemSpacing] = Low16(static_cast<int>(m_systemSpacing * 10));
    m_spins[kSpinTopOffset] = Low16(static_cast<int>(m_topOffset));
}

void CENFSpacingDlg::ReadControls() {
    const std::pair<int, double*> bound[] = {{kEditTopOffset, &m_topOffset},
                                             {kEditAbove, &m_spaceAbove},
                                             {kEditBelow, &m_spaceBelow},
                                             {kEditStaffSpace, &m_staffSpace},
                                             {kEditSystemSpacing, &m_systemSpacing}};
    // A text that isn't a number leaves its member as it was. The message appears only for a
    // visible edit, so a hidden one can't bother the user.
    for (const auto& [id, value] : bound) {
        double parsed = 0;
        if (ParseNumber(GetEditText(id), parsed)) {
            *value = parsed;
        } else if (IsEditShown(id) && GetMessages()) {
            // The value from before stays.
            GetMessages()->ShowText("Please enter a number.");
        }
    }
}

void CENFSpacingDlg::SetEditText(int id, std::string text) {
    m_texts[id] = std::move(text);
    OnEditChange(id);
}

const std::string& CENFSpacingDlg::GetEditText(int id) const {
    static const std::string empty;
    const auto found = m_texts.find(id);
    return found == m_texts.end() ? empty : found->second;
}

bool CENFSpacingDlg::IsEditShown(int id) const {
    const auto found = m_shown.find(id);
    return found != m_shown.end() && found->second;
}

void CENFSpacingDlg::ShowEdit(int id, bool shown) {
    m_shown[id] = shown;
}

int CENFSpacingDlg::GetSpinPos(int spinId) const {
    const auto found = m_spins.find(spinId);
    return found == m_spins.end() ? 0 : found->second;
}

void CENFSpacingDlg::OnSpinDelta(int spinId, int delta) {
    const TSpinRange* range = FindSpin(spinId);
    if (!range)
        return;
    // With the staff space spin at 250, a delta of 1 gives 251 and the text "2.51". Setting that
    // text runs OnEditChange, which applies the spacing and computes the spin positions again from
    // the values read.
    const int position = std::clamp(GetSpinPos(spinId) + delta, range->low, range->high);
    m_spins[spinId] = position;
    std::string text;
    if (spinId == kSpinTopOffset)
        text = Format("%.0f", position);
    else if (spinId == kSpinStaffSpace)
        text = Format("%.2f", position / 100.0);
    else
        text = Format("%.1f", position / 10.0);
    SetEditText(range->edit, std::move(text));
}

// A cell edit counts only while it is shown, a line-wide one only after initialisation. Setting
// the spins afterwards lets the next arrow press start from a number the user typed.
void CENFSpacingDlg::OnEditChange(int id) {
    const bool cellEdit = (id == kEditAbove || id == kEditBelow || id == kEditStaffSpace) && IsEditShown(id);
    const bool lineEdit = (id == kEditSystemSpacing || id == kEditTopOffset) && m_initialised;
    if (!cellEdit && !lineEdit)
        return;
    ApplySpacing(false);
    SetSpinPositions();
}

void CENFSpacingDlg::OnListClick(CPoint cursor) {
    // While a cell edit is shown, OnOK ends that edit and not the dialog. This click therefore
    // just closes the editor and selects no other row.
    if (GetOpenCellEditor() != 0) {
        OnOK();
        return;
    }
    m_list.SetCurSel(m_list.ItemFromPoint(cursor));
    // ShowValues below rewrites all five texts from the members, so the members must take over the
    // typed numbers first.
    ReadControls();
    TListCell cell;
    CRect rect;
    int stops[std::size(kTabStops) + 1] = {};
    std::copy(std::begin(kTabStops), std::end(kTabStops), stops);
    const int column = LocateListCell(m_units, m_list, CPoint{}, stops, cell, rect, 1, cursor);
    int edit = 0;
    if (column == 3)
        edit = kEditAbove;
    else if (column == 4)
        edit = kEditBelow;
    else if (column == 5)
        edit = kEditStaffSpace;
    CSystemLayout* line = GetEditor() ? GetEditor()->GetCurrentLine() : nullptr;
    if (edit == 0 || !line || !line->GetStaff(cell.row))
        return;
    // From here on ApplySpacing gives this row the three edited values. All three are loaded from
    // the row before its edit opens; otherwise the first change to one would also write the other
    // two left from another row.
    m_selectedRow = cell.row;
    const TGeometry geometry = GeometryOf(*line->GetStaff(cell.row));
    m_spaceAbove = RoundTo(ToDisplay(geometry.above), 10.0);
    m_spaceBelow = RoundTo(ToDisplay(geometry.below), 10.0);
    m_staffSpace = RoundTo(ToDisplay(geometry.space), 100.0);
    ShowValues();
    BeginCellEdit(m_list, edit, rect);
    ShowEdit(edit, true);
    SetSpinPositions();
}

void CENFSpacingDlg::ApplySpacing(bool fromHere) {
    ReadControls();
    CScoreEditor* editor = GetEditor();
    CSystemLayout* line = editor ? editor->GetCurrentLine() : nullptr;
    if (!line || !m_recorder)
        return;
    // Collected before the Abort below, which takes back what this transaction has applied. If row
    // 0 was changed first and row 2 is being edited now, reading row 0 after the Abort would bring
    // back its old spacing and lose the change.
    std::vector<TGeometry> values;
    for (int j = 0; j < line->GetStaffCount(); ++j) {
        if (j == m_selectedRow)
            values.push_back(
                TGeometry{FromDisplay(m_spaceAbove), FromDisplay(m_spaceBelow), FromDisplay(m_staffSpace)});
        else
            values.push_back(GeometryOf(*line->GetStaff(j)));
    }
    // Starting over keeps one application of the values in the transaction instead of one for each
    // keystroke.
    m_recorder->Abort();
    m_recorder->Begin(kUndoChangeSpacing);
    for (int j = 0; j < line->GetStaffCount(); ++j) {
        const TGeometry& value = values[static_cast<std::size_t>(j)];
        line->SetStaffGeometryWithUndo(m_recorder, j, value.above, value.below, value.space, fromHere);
    }
    line->SetSystemSpacingWithUndo(m_recorder, FromDisplay(m_systemSpacing), fromHere);
    line->SetTopOffsetWithUndo(m_recorder, FromDisplay(m_topOffset));
    editor->ResyncIfNeeded();
    editor->RefreshView();
}

void CENFSpacingDlg::ApplySpacingToAll() {
    // Must come first: it restarts the transaction, which would take back anything recorded
    // earlier. The changes below join the same transaction, so they form one undo step with it.
    ApplySpacing(false);
    CScoreEditor* editor = GetEditor();
    CSystemLayout* line = editor ? editor->GetCurrentLine() : nullptr;
    CPart* part = editor ? editor->ResyncAndGetCurrent() : nullptr;
    if (!line || !part || !m_recorder)
        return;
    part->GetSystemManager()->SetLineGapAll(m_recorder, FromDisplay(m_systemSpacing));
    for (int j = 0; j < line->GetStaffCount(); ++j) {
        const CStaffLayout* entry = line->GetStaff(j);
        // Read after ApplySpacing, so the row being edited already carries its new values.
        const TGeometry geometry = GeometryOf(*entry);
        if (CStaff* staff = entry->GetStaff())
            staff->SetStaffGeometryWithUndo(m_recorder, geometry.above, geometry.below, geometry.space);
    }
}

void CENFSpacingDlg::OnCopy() {
    ReadControls();
    // Any target other than kCopyAllSystems means this system and the following ones.
    if (m_copyTarget == kCopyAllSystems)
        ApplySpacingToAll();
    else
        ApplySpacing(true);
    // Ends the copy as its own undo step before Reload opens the next transaction. Without this,
    // the Abort in the next ApplySpacing or in OnCancel would take the copy back.
    PrepareToLeave();
    Reload();
    if (CScoreEditor* editor = GetEditor()) {
        editor->ResyncIfNeeded();
        editor->RefreshView();
    }
}

void CENFSpacingDlg::EndSpacingEdit() {
    // Read while the edit is still shown, as a hidden one gives no message for a bad number.
    ReadControls();
    for (int id : {kEditAbove, kEditBelow, kEditStaffSpace})
        if (IsEditShown(id))
            ShowEdit(id, false);
    CloseCellEditor();
    FillList();
    // FillList has emptied the list, so the selection has to be set again.
    m_list.SetCurSel(m_selectedRow);
    m_list.EnableWindow(true);
}

bool CENFSpacingDlg::PrepareToLeave() {
    EndSpacingEdit();
    // Cleared after EndSpacingEdit, which still needs the row for its selection. No row matches
    // -1, so ApplySpacing then keeps the spacing each row has.
    m_selectedRow = -1;
    if (m_recorder && m_recorder->IsRecording())
        m_recorder->End();
    return true;
}

void CENFSpacingDlg::OnOK() {
    // With a cell edit open, the first OK closes only that edit and a second one ends the dialog.
    // The values were applied as they changed, so ending the transaction is enough to keep them.
    for (int id : {kEditAbove, kEditBelow, kEditStaffSpace}) {
        if (IsEditShown(id)) {
            EndSpacingEdit();
            return;
        }
    }
    if (m_recorder && m_recorder->IsRecording())
        m_recorder->End();
    EndDialog(kIdOk);
}

void CENFSpacingDlg::OnCancel() {
    // Takes back just the open transaction; steps already ended by a copy or by PrepareToLeave
    // stay. The view is refreshed afterwards to show the restored spacing.
    if (m_recorder)
        m_recorder->Abort();
    if (CScoreEditor* editor = GetEditor()) {
        editor->ResyncIfNeeded();
        editor->RefreshView();
    }
    EndDialog(kIdCancel);
}

}  // namespace corv
