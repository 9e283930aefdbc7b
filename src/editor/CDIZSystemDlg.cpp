// The System Manager's rules: reading the staff set of the current part and line, the permissions of the two
// controlling systems, editing names, abbreviations and voice instruments in the list, and applying visibility,
// names and voices to the line, the following lines, the part or a new document.

#include "editor/CDIZSystemDlg.h"

#include <algorithm>
#include <cctype>

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/ShellStrings.h"
#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CMidiInstrument.h"
#include "doctables/InstrumentNames.h"
#include "editor/CScoreEditor.h"
#include "layout/CPageSpacingSnapshot.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreEdits.h"
#include "properties/IPropertiesOwner.h"

namespace corv {
namespace {

// The permission rows of "Active" and "Super"; entries 8 and 12 are not used.
constexpr std::array<int, 13> kActiveRow = {1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0};
// The entries are read by index: 0 staff boxes and visibility, 1 voice boxes, 2 names and
// abbreviations, 3 voice instruments, 5 and 6 insert above and below, 7 remove, 9 to 11 the
// visibility, names and voices apply boxes. UpdatePermissions copies one of the two rows and then
// adjusts the copy for the chosen scope, so these tables hold only the starting point.
constexpr std::array<int, 13> kSuperRow = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0};

// Text of blanks alone gives an empty string; without that early return, substr would be called
// with npos as its start and throw.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Works byte by byte, so letters that take several bytes in UTF-8 are not folded as characters.
// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// such bytes have where char is signed.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool SameText(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

// UTF-8 characters of the text, and its first n characters.
std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes long,
    // counts as one character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

// Cuts in front of the byte that starts character n + 1, so a multi-byte character is not split. A
// text with n characters or fewer comes back whole.
std::string FirstCharacters(const std::string& text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == n)
                return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

}  // namespace

CDIZSystemDlg::CDIZSystemDlg(CScoreEditor* editor, IPropertiesOwner* app, ICheckedMessageBoxView* boxes,
                             ISetupDialogMessages* messages, const CDialogUnits& units, bool* superRequest)
    : CDIZPrevNextDialog(kTemplateId, editor, app, boxes, messages), m_units(units), m_list(units) {
    // The request is good for one opening: it is remembered for OnInitDialog and cleared at its
    // source, so the next dialog starts with the active system unless asked again.
    if (superRequest) {
        m_superStart = *superRequest;
        *superRequest = false;
    }
}

CDIZSystemDlg::~CDIZSystemDlg() = default;

// The part is asked from the editor at each call instead of being kept, since navigation and
// applied changes can move the editor. Callers must expect null.
CPart* CDIZSystemDlg::CurrentPart() const {
    return GetEditor() ? GetEditor()->ResyncAndGetCurrent() : nullptr;
}

// Parts come in score order, and entries that are not a CPart are left out. BuildRowFlags and
// FillList both walk this list, which keeps their row numbers in step.
std::vector<CPart*> CDIZSystemDlg::Parts() const {
    std::vector<CPart*> parts;
    if (!GetEditor())
        return parts;
    CScore& score = GetEditor()->GetScore();
    for (int i = 0; i < score.GetPartCount(); ++i)
        if (auto* part = dynamic_cast<CPart*>(score.GetPart(i)))
            parts.push_back(part);
    return parts;
}

// Looks up the 128 program names once, so FormatRow and the voice editor can use the program
// number as an index. Without an editor the General MIDI scheme is used.
void CDIZSystemDlg::BuildInstrumentNames() {
    const int scheme = GetEditor() ? GetEditor()->GetScore().GetInstrumentTemplates().GetInstrumentScheme() : 0;
    for (int program = 0; program < 128; ++program)
        m_instrumentNames[static_cast<std::size_t>(program)] = GetInstrumentName(program, scheme);
}

// The order matters: the staff state gives the part's rows, the row flags need their count, and
// the list is filled from both. RefreshRows then derives the checks and permissions from what has
// been built.
void CDIZSystemDlg::OnInitDialog() {
    CDIZPrevNextDialog::OnInitDialog();
    BuildInstrumentNames();
    m_list.ResetContent();
    m_list.SetTabStops(kTabStops);
    m_list.SetListStyle(0x15 | CScrollListBox::kNoRepaint);
    m_list.SetBackgroundColorIndex(15);
    m_list.SetLeftMargin(6);
    ReadStaffState(true);
    m_applyTo = kApplyAll;
    m_controlling = m_superStart ? kSuper : kActive;
    BuildRowFlags();
    FillList();
    m_list.SetTopIndex(m_firstRow);
    RefreshRows();
    // A new dialog keeps every voice; ReadStaffState would otherwise leave flags that already
    // exist as they are.
    for (auto& keep : m_keep)
        keep.fill(1);
    m_visibility = m_partNames = m_voices = false;
    UpdatePermissions();
    UpdateApplyChecks();
    SetEnabled(kOpenTemplates, true);
}

// Rebuilds what the dialog knows about the current part and line. With `rebuildPartRows` false the
// rows with the names and programs edited in the dialog are left alone, and just the presence,
// line and usage data are read again. Without a current part nothing is touched.
void CDIZSystemDlg::ReadStaffState(bool rebuildPartRows) {
    CPart* part = CurrentPart();
    if (!part)
        return;
    if (rebuildPartRows) {
        m_partRows.FillFromPart(*part);
        m_staffCount = m_partRows.GetCount();
    }
    // The editor may have no current line; the line's list is then emptied so that no staves of an
    // earlier line remain in it.
    const CSystemLayout* line = GetEditor()->GetCurrentLine();
    if (line)
        m_lineRows.FillFromLine(*line);
    else
        m_lineRows = CStaffRowList();
    m_lineRows.SetPart(part);
    m_markedRows.MarkLineStaves(*part, m_lineRows);
    const CSystemManager& manager = *part->GetSystemManager();
    // The larger of the two counts is used because these arrays are indexed both by list row and
    // by the part's staff number, and the two can differ when the part's rows were not rebuilt.
    const std::size_t count = static_cast<std::size_t>(std::max(m_staffCount, manager.GetNonOssiaStaffCount()));
    m_super.assign(count, 0);
    m_line.assign(count, 0);
    // Unlike the two arrays above, the keep flags are resized and not reset: choices already made
    // survive a new read, and staves added at the end start with all four voices kept.
    m_keep.resize(count, {1, 1, 1, 1});
    // First a staff counts as present when it has a present measure anywhere in the part; the loop
    // after this adds the staves of the current line.
    for (int i = 0; i < manager.GetNonOssiaStaffCount(); ++i)
        if (const CStaff* staff = manager.GetNonOssiaStaff(i))
            m_super[static_cast<std::size_t>(i)] = staff->HasPresentMeasure() ? 1 : 0;
    // Line rows are matched to the part by staff, not by position, because a line can show fewer
    // staves than the part has. If a part has three staves and the line shows the first and third,
    // m_line becomes 1, 0, 1. A staff without a non-ossia index is skipped.
    for (int r = 0; r < m_lineRows.GetCount(); ++r) {
        const int k = manager.IndexOfNonOssiaStaff(m_lineRows.GetStaff(r));
        if (k < 0 || k >= static_cast<int>(count))
            continue;
        m_line[static_cast<std::size_t>(k)] = 1;
        m_super[static_cast<std::size_t>(k)] = 1;
    }
    SetChangesPending(false);
    m_dataLoss = false;
    GetEditor()->GetPartLayoutValues(m_partUsage);
    GetEditor()->GetSystemLayoutValues(m_lineUsage);
    // Entries the editor did not deliver are filled with zeros, so those voices count as unused
    // and get neither a name in the list nor an editor.
    m_partUsage.resize(count, {0, 0, 0, 0});
    m_lineUsage.resize(count, {0, 0, 0, 0});
}

// Numbers the rows of all parts one after the other. With parts of 2, 3 and 1 staves and the
// second one current, m_firstRow is 2 and m_totalRows is 6. A staff of the current part is
// therefore reached as row - m_firstRow throughout the dialog.
void CDIZSystemDlg::BuildRowFlags() {
    m_totalRows = 0;
    m_firstRow = 0;
    const CPart* current = CurrentPart();
    for (const CPart* part : Parts()) {
        if (part == current)
            m_firstRow = m_totalRows;
        m_totalRows += part->GetSystemManager()->GetNonOssiaStaffCount();
    }
    m_rowFlags.assign(static_cast<std::size_t>(m_totalRows), 0);
    for (int row = 0; row < m_totalRows; ++row)
        if (!IsCurrentPartRow(row))
            m_rowFlags[static_cast<std::size_t>(row)] = kRowOtherPart;
}

// A row outside the list, such as -1 for no selection, gives 0, which reads as not present.
std::uint8_t CDIZSystemDlg::GetRowFlags(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rowFlags.size()))
        return 0;
    return m_rowFlags[static_cast<std::size_t>(row)];
}

// `row` counts within the current part, not within the list. The text starts with a tab, which
// leaves column 0 empty, so the name is column 1, the abbreviation 2 and the voices 3 to 6. A
// flute staff using just its first voice gives "\tFlute\tFl.\tFlute\t\t\t".
std::string CDIZSystemDlg::FormatRow(int row) {
    if (row < 0 || row >= m_partRows.GetCount())
        return {};
    const TStaffRow& staffRow = m_partRows.At(row);
    // The super system shows the voices used in the part, the active system those used in the
    // current line.
    const auto& usage = m_controlling == kSuper ? m_partUsage : m_lineUsage;
    std::string text = "\t" + staffRow.name + "\t" + staffRow.abbreviation;
    const CInstrumentTemplateTable* templates =
        GetEditor() ? &GetEditor()->GetScore().GetInstrumentTemplates() : nullptr;
    for (int voice = 0; voice < 4; ++voice) {
        // The tab is added before the usage test, so an unused voice leaves an empty column and
        // the later voices stay in place.
        text += "\t";
        if (row >= static_cast<int>(usage.size()) ||
            !usage[static_cast<std::size_t>(row)][static_cast<std::size_t>(voice)])
            continue;
        int program = staffRow.programs[static_cast<std::size_t>(voice)];
        // A voice without a program of its own shows that of the staff's template. When the result
        // is not in 0 to 127, for example because the template index is out of range, the cell
        // stays blank.
        if (program == CMidiInstrument::kProgramOfStaff && templates && staffRow.templateIndex >= 0 &&
            staffRow.templateIndex < templates->GetCount())
            program = templates->GetAt(staffRow.templateIndex).program;
        if (program >= 0 && program < 128)
            text += m_instrumentNames[static_cast<std::size_t>(program)];
    }
    return text;
}

std::string CDIZSystemDlg::GetRowText(int row) {
    return IsCurrentPartRow(row) ? FormatRow(row - m_firstRow) : m_list.GetText(row);
}

// Rows must be added in the order BuildRowFlags counted them. Other parts are listed for
// orientation: their rows are disabled and their voice columns blank, and their staff lists are
// thrown away after filling.
void CDIZSystemDlg::FillList() {
    m_list.ResetContent();
    const CPart* current = CurrentPart();
    for (CPart* part : Parts()) {
        if (part == current) {
            for (int i = 0; i < m_partRows.GetCount(); ++i) {
                const int row = m_list.AddString(FormatRow(i));
                m_list.SetRowEnabled(row, m_partRows.At(i).ossia ? 0 : 1);
            }
            continue;
        }
        CStaffRowList rows;
        rows.FillFromPart(*part);
        for (int i = 0; i < rows.GetCount(); ++i) {
            const int row = m_list.AddString("\t" + rows.GetName(i) + "\t" + rows.GetAbbreviation(i) + "\t\t\t\t");
            m_list.SetRowEnabled(row, 0);
        }
    }
}

// Recomputes the present flags from the check source, then the texts, permissions and buttons. The
// flags have to come first, because the voice boxes test them.
void CDIZSystemDlg::RefreshRows() {
    for (auto& flags : m_rowFlags)
        flags = static_cast<std::uint8_t>(flags & ~kRowPresent);
    const std::vector<int>& source = CheckSource();
    // Rows of other parts are marked present regardless of the source, which holds entries for the
    // current part alone. A staff beyond the end of the source counts as not present.
    for (int row = 0; row < m_totalRows; ++row) {
        const int staff = row - m_firstRow;
        if (!IsCurrentPartRow(row) ||
            (staff < static_cast<int>(source.size()) && source[static_cast<std::size_t>(staff)]))
            m_rowFlags[static_cast<std::size_t>(row)] |= kRowPresent;
    }
    // Scroll position and selection are saved around the text replacement, so a refresh does not
    // move the list under the user.
    const int top = m_list.GetTopIndex();
    const int selection = m_list.GetCurSel();
    for (int i = 0; i < m_partRows.GetCount() && m_firstRow + i < m_list.GetCount(); ++i) {
        m_list.ReplaceRowText(m_firstRow + i, FormatRow(i));
        m_list.SetRowEnabled(m_firstRow + i, m_partRows.At(i).ossia ? 0 : 1);
    }
    m_list.SetTopIndex(top);
    m_list.SetCurSel(selection);
    UpdatePermissions();
    UpdateApplyChecks();
    UpdateButtons();
}

// Starts from the fixed table at each call, so adjustments made for an earlier scope do not
// linger. It reaches the staff boxes, row buttons and voice boxes through PlaceStaffChecks, which
// must run after the box-disabled flags are set.
void CDIZSystemDlg::UpdatePermissions() {
    m_permissions = m_controlling == kSuper ? kSuperRow : kActiveRow;
    const bool wide = m_applyTo == kApplySuperSystem || m_applyTo == kApplyAll || m_applyTo == kApplyScorePart;
    // In the active system names cannot be edited while the scope is a line or the lines from it
    // on, since a name belongs to the staff as a whole. The wider scopes open entry 2; the super
    // system scope also takes the staff boxes away.
    if (m_controlling == kActive && wide) {
        m_permissions[2] = 1;
        if (m_applyTo == kApplySuperSystem)
            m_permissions[0] = 0;
    }
    if (m_controlling == kSuper && m_applyTo == kApplySuperSystem)
        m_permissions[0] = 0;
    for (int row = m_firstRow; row < m_firstRow + m_staffCount && row < m_totalRows; ++row) {
        auto& flags = m_rowFlags[static_cast<std::size_t>(row)];
        flags = m_permissions[0] ? static_cast<std::uint8_t>(flags & ~kRowBoxDisabled)
                                 : static_cast<std::uint8_t>(flags | kRowBoxDisabled);
    }
    PlaceStaffChecks();
    UpdateRowButtons();
    for (int column = 0; column <= 7; ++column) {
        const int entry = column <= 1 ? 2 : column <= 5 ? 3 : 4;
        m_list.SetColumnEnabled(column, m_permissions[static_cast<std::size_t>(entry)]);
    }
    if (m_controlling == kSuper) {
        for (int voice = 0; voice < 4; ++voice) {
            SetChecked(kFirstVoiceBox + voice, false);
            SetEnabled(kFirstVoiceBox + voice, false);
        }
    } else {
        UpdateVoiceChecks();
    }
}

// Brings the three apply boxes in line with the permissions, so it has to run after
// UpdatePermissions.
void CDIZSystemDlg::UpdateApplyChecks() {
    const auto& row = m_controlling == kSuper ? kSuperRow : kActiveRow;
    SetEnabled(kVisibilityBox, row[9] != 0);
    SetEnabled(kPartNamesBox, row[10] != 0);
    SetEnabled(kVoicesBox, row[11] != 0);
    // The scope-adjusted permissions have the last word over the table: in the active system entry
    // 10 is 0, yet the names box is enabled once a wide scope has set entry 2.
    SetEnabled(kPartNamesBox, m_permissions[2] != 0);
    SetEnabled(kVisibilityBox, m_permissions[0] != 0);
    // A tick is dropped as soon as it is no longer permitted and does not come back by itself.
    // With the active system, names ticked for the whole score lose the tick when the scope
    // becomes one line, and stay cleared when the scope is widened again.
    m_visibility = m_visibility && row[9] && m_permissions[0];
    m_partNames = m_partNames && m_permissions[2];
    m_voices = m_voices && row[11];
    SetChecked(kVisibilityBox, m_visibility);
    SetChecked(kPartNamesBox, m_partNames);
    SetChecked(kVoicesBox, m_voices);
    UpdateButtons();
}

// While a cell editor is open OK stays enabled, because it then stores the cell; the Apply buttons
// wait until that has happened.
void CDIZSystemDlg::UpdateButtons() {
    if (GetOpenCellEditor() != 0) {
        SetEnabled(kApplyToNew, false);
        SetEnabled(kApply, false);
        SetEnabled(kIdOk, true);
        return;
    }
    // Pending edits count as well as ticks, so OK and Apply are off when there is nothing to do. A
    // new document further needs the active system and a scope covering the part or more.
    const bool any = m_visibility || m_partNames || m_voices || HasChangesPending();
    SetEnabled(kApply, any);
    SetEnabled(kIdOk, any);
    SetEnabled(kApplyToNew,
               any && (m_applyTo == kApplyScorePart || m_applyTo == kApplyAll) && m_controlling == kActive);
}

void CDIZSystemDlg::UpdateRowButtons() {
    const int selected = m_list.GetCurSel();
    if (GetOpenCellEditor() != 0 || selected < 0 || m_list.IsRowEnabled(selected) == 0 || !IsCurrentPartRow(selected)) {
        SetEnabled(kInsertAbove, false);
        SetEnabled(kInsertBelow, false);
        SetEnabled(kRemove, false);
        return;
    }
    SetEnabled(kInsertAbove, m_permissions[5] != 0);
    SetEnabled(kInsertBelow, m_permissions[6] != 0);
    // Remove needs another staff marked in m_super, so the part is not left without a present
    // staff. With m_super 1, 0 the second staff can be removed but the first cannot.
    bool another = false;
    for (int i = 0; i < m_staffCount && i < static_cast<int>(m_super.size()); ++i)
        if (i != selected - m_firstRow && m_super[static_cast<std::size_t>(i)])
            another = true;
    SetEnabled(kRemove, m_staffCount >= 2 && m_permissions[7] && another);
}

// The staff boxes are a fixed column beside a scrolling list: box b stands for row top + b, so
// with the list scrolled to row 3, box 2 is row 5. After every scroll the same boxes mean other
// staves, and their state has to be computed again. Boxes beyond the last row are hidden.
void CDIZSystemDlg::PlaceStaffChecks() {
    const int top = m_list.GetTopIndex();
    const int shown = std::min(m_totalRows, kStaffBoxCount);
    const std::vector<int>& source = CheckSource();
    for (int box = 0; box < kStaffBoxCount; ++box) {
        const int row = top + box;
        const bool visible = box < shown && row < m_totalRows;
        m_staffBoxShown[static_cast<std::size_t>(box)] = visible;
        bool checked = false;
        if (visible && IsCurrentPartRow(row)) {
            const int staff = row - m_firstRow;
            checked = staff < static_cast<int>(source.size()) && source[static_cast<std::size_t>(staff)];
        }
        SetChecked(kFirstStaffBox + box, checked);
        // A box belonging to another part is shown but stays disabled and unchecked, because the
        // check source says nothing about it.
        SetEnabled(kFirstStaffBox + box, visible && !(GetRowFlags(row) & (kRowOtherPart | kRowBoxDisabled)));
    }
    UpdateButtons();
    UpdateRowButtons();
    UpdateVoiceChecks();
}

// The four voice boxes show the keep flags of the selected row. They are usable when the row
// belongs to the current part, its staff is present, and both voice and staff visibility are
// permitted in the present scope.
void CDIZSystemDlg::UpdateVoiceChecks() {
    const int selected = m_list.GetCurSel();
    const bool usable = IsCurrentPartRow(selected) && m_permissions[1] && m_permissions[0] &&
                        m_applyTo != kApplySuperSystem && (GetRowFlags(selected) & kRowPresent);
    for (int voice = 0; voice < 4; ++voice) {
        // `usable` is tested first, so m_keep is not indexed when there is no suitable selected
        // row.
        const bool checked =
            usable && m_keep[static_cast<std::size_t>(selected - m_firstRow)][static_cast<std::size_t>(voice)] != 0;
        SetChecked(kFirstVoiceBox + voice, checked);
        SetEnabled(kFirstVoiceBox + voice, usable);
    }
}

// An id that was not given a state counts as disabled.
bool CDIZSystemDlg::IsControlEnabled(int id) const {
    const auto found = m_enabled.find(id);
    return found != m_enabled.end() && found->second;
}

bool CDIZSystemDlg::IsBoxChecked(int id) const {
    const auto found = m_checked.find(id);
    return found != m_checked.end() && found->second;
}

void CDIZSystemDlg::OnStaffBox(int box, bool checked) {
    // With a cell editor open, OnOK stores the cell and returns without ending the dialog. The
    // other box handlers and PrepareToLeave rely on this too.
    if (GetOpenCellEditor() != 0)
        OnOK();
    const int row = m_list.GetTopIndex() + box;
    if (!IsCurrentPartRow(row) || !IsControlEnabled(kFirstStaffBox + box))
        return;
    const int staff = row - m_firstRow;
    // This overwrites the whole flag byte, including the box-disabled bit; UpdatePermissions below
    // sets that bit again where it applies.
    m_rowFlags[static_cast<std::size_t>(row)] = checked ? kRowPresent : 0;
    auto& line = m_line[static_cast<std::size_t>(staff)];
    if (line) {
        m_lineRows.RemoveLineMark(m_partRows.GetStaff(staff));
        line = 0;
        // Taking a staff out of the line can remove music, so OK will ask before it applies
        // visibility. Unchecking a voice sets the same mark.
        m_dataLoss = true;
    } else {
        m_lineRows.InsertLineRow(staff);
        line = 1;
    }
    m_super[static_cast<std::size_t>(staff)] = 1;
    m_list.SetCurSel(row);
    m_list.ReplaceRowText(row, FormatRow(staff));
    UpdatePermissions();
    UpdateButtons();
}

// Stores the choice for the selected staff and leaves the music alone; voices are removed when
// visibility is applied. Checking the box again restores the keep flag but not m_dataLoss, so the
// warning can still appear.
void CDIZSystemDlg::OnVoiceBox(int voice, bool checked) {
    const int selected = m_list.GetCurSel();
    if (IsCurrentPartRow(selected) && voice >= 0 && voice < 4) {
        m_keep[static_cast<std::size_t>(selected - m_firstRow)][static_cast<std::size_t>(voice)] = checked ? 1 : 0;
        SetChecked(kFirstVoiceBox + voice, checked);
        if (!checked)
            m_dataLoss = true;
    }
    if (GetOpenCellEditor() != 0)
        OnOK();
}

void CDIZSystemDlg::OnApplyBox(int id, bool checked) {
    if (id == kVisibilityBox) {
        m_visibility = checked;
    } else if (id == kPartNamesBox) {
        // The names box carries the voices box with it in both directions, while the voices box
        // can be changed alone.
        m_partNames = checked;
        m_voices = checked;
        SetChecked(kVoicesBox, checked);
    } else if (id == kVoicesBox) {
        m_voices = checked;
    }
    SetChecked(id, checked);
    UpdateButtons();
    if (GetOpenCellEditor() != 0)
        OnOK();
}

void CDIZSystemDlg::OnControllingChanged(int index) {
    m_controlling = index == kSuper ? kSuper : kActive;
    RefreshRows();
}

void CDIZSystemDlg::OnApplyToChanged(int index) {
    // The clamp relies on kApplySystem being the lowest scope number and kApplyAll the highest.
    m_applyTo = std::clamp(index, kApplySystem, kApplyAll);
    UpdateButtons();
    // The scope changes the permissions, which affect the staff boxes and the apply ticks, so the
    // rows are refreshed as a whole.
    RefreshRows();
}

void CDIZSystemDlg::OnListScroll() {
    PlaceStaffChecks();
}

void CDIZSystemDlg::OnListClick(CPoint cursor) {
    // A click outside an open editor stores the cell and does nothing more; it takes a second
    // click to open another cell.
    if (GetOpenCellEditor() != 0) {
        OnOK();
        return;
    }
    // The row must be selected before BeginEditAtCursor, because LocateListCell looks at the
    // selected row and takes just the column from the cursor.
    m_list.SetCurSel(m_list.ItemFromPoint(cursor));
    UpdateRowButtons();
    UpdateVoiceChecks();
    BeginEditAtCursor(cursor);
}

// Opens the editor that fits the clicked column: 1 the name list, 2 the abbreviation text, 3 to 6
// the instrument of voices 0 to 3. A disabled row, a row of another part, a missing permission or
// a voice that is not used opens nothing.
void CDIZSystemDlg::BeginEditAtCursor(CPoint cursor) {
    // The array is one longer than kTabStops and starts zeroed, so the copy ends with the 0 that
    // LocateListCell stops at.
    int stops[std::size(kTabStops) + 1] = {};
    std::copy(std::begin(kTabStops), std::end(kTabStops), stops);
    TListCell cell;
    CRect rect;
    const int column = LocateListCell(m_units, m_list, CPoint{}, stops, cell, rect, 1, cursor);
    const int row = cell.row;
    if (row < 0 || m_list.IsRowEnabled(row) == 0 || !IsCurrentPartRow(row) || column < 1 || column > 6)
        return;
    // In the active system a staff that is not present in the line has nothing there to edit.
    if (m_controlling == kActive && !(GetRowFlags(row) & kRowPresent))
        return;
    const int staff = row - m_firstRow;
    const TStaffRow& staffRow = m_partRows.At(staff);
    if (column == 1 || column == 2) {
        if (!m_permissions[2])
            return;
        m_editRow = staff;
        m_editColumn = column;
        if (column == 1) {
            FillNameCombo();
            m_editorText = staffRow.name;
            // Widens the name list by the width of column 2, so it also covers the abbreviation
            // and has room for longer names.
            rect.right += m_units.ToPixelsX(kTabStops[2]) - m_units.ToPixelsX(kTabStops[1]);
            BeginCellEdit(m_list, kNameEditor, rect);
        } else {
            m_editorText = staffRow.abbreviation;
            BeginCellEdit(m_list, kAbbreviationEditor, rect);
        }
        return;
    }
    const int voice = column - 3;
    const auto& usage = m_controlling == kSuper ? m_partUsage : m_lineUsage;
    if (!m_permissions[3] || !usage[static_cast<std::size_t>(staff)][static_cast<std::size_t>(voice)])
        return;
    m_editRow = staff;
    m_editColumn = column;
    m_editorItems.assign(m_instrumentNames.begin(), m_instrumentNames.end());
    // The item number equals the program number, since the list is the 128 program names in order.
    m_editorSelection = staffRow.programs[static_cast<std::size_t>(voice)];
    BeginCellEdit(m_list, kVoiceEditor, rect);
}

void CDIZSystemDlg::BeginCellEdit(CScrollListBox& list, int editorId, const CRect& rect) {
    // The base registers the open editor first. PlaceStaffChecks at the end depends on that:
    // through it the button updates find an editor open and turn off Apply, insert and remove.
    CDIZPrevNextDialog::BeginCellEdit(list, editorId, rect);
    SetEnabled(kApply, false);
    SetEnabled(kApplyToNew, false);
    SetEnabled(kIdOk, true);
    SetEnabled(kIdCancel, true);
    PlaceStaffChecks();
}

// Item 0 is the command for adding a new part, which OnNameItemChosen and CommitNameEdit both
// expect there. The part's own names follow without repeats, ignoring case, and then the template
// names, which may repeat a name from the part.
void CDIZSystemDlg::FillNameCombo() {
    m_editorItems.clear();
    m_editorItems.emplace_back(GetString(kStrAddNewPart));
    for (int i = 0; i < m_partRows.GetCount(); ++i) {
        bool repeated = false;
        for (int j = 0; j < i; ++j)
            repeated = repeated || SameText(m_partRows.GetName(i), m_partRows.GetName(j));
        if (!repeated)
            m_editorItems.push_back(m_partRows.GetName(i));
    }
    if (GetEditor()) {
        const CInstrumentTemplateTable& templates = GetEditor()->GetScore().GetInstrumentTemplates();
        for (int i = 0; i < templates.GetCount(); ++i)
            m_editorItems.push_back(templates.GetName(i));
    }
}

// Settles what a typed or chosen name means. A name from the list brings its abbreviation,
// template and programs with it, taken from another staff of the part first and from the templates
// second. Other text is a free name: it changes the name and abbreviation, and leaves the template
// and programs as they were.
void CDIZSystemDlg::CommitNameEdit() {
    TStaffRow& row = m_partRows.At(m_editRow);
    const std::string typed = Trim(m_editorText);
    // A name of up to 15 characters is its own abbreviation; a longer one keeps 14 and gets a
    // period, so "Tenor Saxophone 2" becomes "Tenor Saxophon.".
    const std::string candidate = CharacterCount(typed) < 16 ? typed : FirstCharacters(typed, 14) + ".";
    // The first item counts once "Add New Part..." has made it a template's name.
    const bool addItem = !m_editorItems.empty() && m_editorItems.front() == GetString(kStrAddNewPart);
    // The command item is left out of the search, so typing its text is treated as a free name.
    const bool listed = std::any_of(m_editorItems.begin() + (addItem ? 1 : 0), m_editorItems.end(),
                                    [&](const std::string& item) { return SameText(item, typed); });
    bool taken = false;
    if (listed) {
        // Another staff with this name wins over a template, so changes the user made to that
        // staff, such as different programs per voice, are carried over.
        for (int i = 0; i < m_partRows.GetCount() && !taken; ++i) {
            if (i == m_editRow || !SameText(m_partRows.GetName(i), typed))
                continue;
            const TStaffRow source = m_partRows.At(i);
            row.name = source.name;
            row.abbreviation = source.abbreviation;
            row.templateIndex = source.templateIndex;
            row.programs = source.programs;
            taken = true;
        }
        const CInstrumentTemplateTable* templates =
            GetEditor() ? &GetEditor()->GetScore().GetInstrumentTemplates() : nullptr;
        for (int i = 0; templates && i < templates->GetCount() && !taken; ++i) {
            if (!SameText(templates->GetName(i), typed))
                continue;
            row.name = templates->GetName(i);
            row.abbreviation = templates->GetAbbreviation(i);
            row.templateIndex = i;
            // A template has one program, and all four voices get it.
            row.programs.fill(templates->GetAt(i).program);
            taken = true;
        }
        // Without this, confirming the row's unchanged name would replace its abbreviation with
        // the generated one.
        if (!taken && SameText(row.name, typed))
            taken = true;  // the row's own name again
    }
    if (!taken) {
        row.name = typed;
        row.abbreviation = candidate;
    }
    SetChangesPending(true);
    m_partNames = true;
    m_voices = true;
}

// Stores the open editor's value in the dialog's own row, not in the score; CommitChanges writes
// it there later. Each editor ticks the apply flag for what it changed, so the edit is not left
// out when applying.
void CDIZSystemDlg::CommitCell() {
    const int editor = GetOpenCellEditor();
    TStaffRow& row = m_partRows.At(m_editRow);
    if (editor == kVoiceEditor) {
        const std::size_t voice = static_cast<std::size_t>(m_editColumn - 3);
        // A selection outside 0 to 127 means no program was chosen, and the stored one is kept.
        if (m_editorSelection >= 0 && m_editorSelection < 128 && m_editorSelection != row.programs[voice])
            row.programs[voice] = m_editorSelection;
        SetChangesPending(true);
        m_voices = true;
    } else if (editor == kAbbreviationEditor) {
        row.abbreviation = Trim(m_editorText);
        SetChangesPending(true);
        m_partNames = true;
    } else if (editor == kNameEditor) {
        CommitNameEdit();
    }
    const int top = m_list.GetTopIndex();
    // This must come after the row is updated, because it rebuilds the list text from the row, and
    // before the updates below, because they disable most buttons as long as an editor is
    // registered as open.
    EndCellEdit(m_list, editor, m_firstRow + m_editRow);
    m_list.SetTopIndex(top);
    UpdateApplyChecks();
    UpdateButtons();
    UpdateRowButtons();
    PlaceStaffChecks();
}

// An unchanged table is not stored, which avoids an undo step that does nothing.
void CDIZSystemDlg::StoreTemplates(const CInstrumentTemplateTable& table) {
    CScoreEditor* editor = GetEditor();
    if (!editor || table == editor->GetScore().GetInstrumentTemplates())
        return;
    COperationRecorder& recorder = editor->GetRecorder();
    recorder.Begin(kUndoChangeScoreVoices);
    SetInstrumentTemplatesWithUndo(editor->GetScore(), &recorder, table);
    recorder.End();
}

void CDIZSystemDlg::OnOpenTemplates() {
    if (!GetEditor() || !m_templatesDialog)
        return;
    // The dialog works on a copy, so cancelling it leaves the score's templates untouched.
    CInstrumentTemplateTable table = GetEditor()->GetScore().GetInstrumentTemplates();
    std::string chosen;
    if (m_templatesDialog(table, false, chosen))
        StoreTemplates(table);
}

// Item 0 opens the templates dialog in choosing mode, and the chosen template then serves as the
// typed name. Cancelling, or choosing nothing, leaves the cell editor open as it was.
void CDIZSystemDlg::OnNameItemChosen(int index) {
    if (index != 0 || GetOpenCellEditor() != kNameEditor || !GetEditor() || !m_templatesDialog)
        return;
    CInstrumentTemplateTable table = GetEditor()->GetScore().GetInstrumentTemplates();
    std::string chosen;
    if (!m_templatesDialog(table, true, chosen) || chosen.empty())
        return;
    // The table has to be in the score before CommitCell, because CommitNameEdit looks the chosen
    // name up in the score's templates.
    StoreTemplates(table);
    // Replacing the command item makes CommitNameEdit count item 0 as an ordinary name; a newly
    // added template would otherwise not be found in the list.
    m_editorItems.front() = chosen;
    m_editorText = chosen;
    CommitCell();
}

// The typed text is still in m_editorText and was not copied to the row, so rebuilding the list
// text brings the old value back.
void CDIZSystemDlg::CloseCellEditorWithoutStoring() {
    const int top = m_list.GetTopIndex();
    EndCellEdit(m_list, GetOpenCellEditor(), m_firstRow + m_editRow);
    m_list.SetTopIndex(top);
    PlaceStaffChecks();
}

// Rows and staves are paired by their non-ossia number, so this must run before staves are
// deleted; afterwards row i would be written to a different staff. The smaller count guards
// against a list and a part of different length.
void CDIZSystemDlg::ApplyNamesAndVoices(COperationRecorder& recorder, CPart& part) {
    const CSystemManager& manager = *part.GetSystemManager();
    const int count = std::min(manager.GetNonOssiaStaffCount(), m_partRows.GetCount());
    for (int i = 0; i < count; ++i) {
        CStaff* staff = manager.GetNonOssiaStaff(i);
        const TStaffRow& row = m_partRows.At(i);
        if (!staff)
            continue;
        if (m_partNames) {
            staff->SetTemplateWithUndo(&recorder, row.templateIndex);
            // The voices follow the template's transposition.
            for (int voice = 0; voice < 4; ++voice)
                if (CMidiInstrument* instrument = staff->GetVoice(voice))
                    instrument->SetTransposition(CMidiInstrument::kTranspositionOfStaff);
            staff->SetNameAndAbbreviationWithUndo(&recorder, row.name, row.abbreviation);
            staff->UpdateTrackNameEvent(&recorder);
        }
        if (m_voices) {
            for (int voice = 0; voice < 4; ++voice)
                staff->SetVoiceInstrumentWithUndo(
                    &recorder, voice, static_cast<std::uint8_t>(row.programs[static_cast<std::size_t>(voice)]));
        }
    }
}

// The scope decides the method: for a line, or a line and those after it, unkept voices are
// deleted in a range of systems; for other scopes the part hides them everywhere.
void CDIZSystemDlg::ApplyVoiceVisibility(COperationRecorder& recorder, CPart& part, int scope) {
    CSystemManager& manager = *part.GetSystemManager();
    if (scope != kApplySystem && scope != kApplySystemPlus) {
        // The keep flags count the part's non-ossia staves; the part counts every staff, and an ossia staff
        // keeps its voices.
        std::vector<std::array<std::int32_t, 4>> keep(static_cast<std::size_t>(manager.GetStaffCount()), {1, 1, 1, 1});
        for (int i = 0; i < manager.GetNonOssiaStaffCount() && i < static_cast<int>(m_keep.size()); ++i) {
            // With an ossia staff first and two ordinary staves after it, m_keep[0] goes to
            // keep[1] and m_keep[1] to keep[2], while keep[0] stays at all voices kept.
            const int index = manager.IndexOfStaff(manager.GetNonOssiaStaff(i));
            if (index >= 0 && index < static_cast<int>(keep.size()))
                keep[static_cast<std::size_t>(index)] = m_keep[static_cast<std::size_t>(i)];
        }
        part.HideVoices(&recorder, keep);
        return;
    }
    const CSystemLayout* line = GetEditor() ? GetEditor()->GetCurrentLine() : nullptr;
    if (!line)
        return;
    // Both scopes start at the current line's first system; they differ in ending at the line's
    // last system or at the part's.
    const int first = manager.IndexOfSystem(line->GetFirstSystem());
    const int last =
        scope == kApplySystem ? manager.IndexOfSystem(line->GetLastSystem()) : manager.GetSystemCount() - 1;
    for (int i = 0; i < manager.GetNonOssiaStaffCount() && i < static_cast<int>(m_keep.size()); ++i) {
        CStaff* staff = manager.GetNonOssiaStaff(i);
        for (int voice = 0; staff && voice < 4; ++voice)
            if (!m_keep[static_cast<std::size_t>(i)][static_cast<std::size_t>(voice)])
                staff->DeleteVoiceInRange(&recorder, voice, first, last);
    }
}

// `onward` extends the change from the current line to those after it. Staves left out lose their
// measures here but stay in the part.
void CDIZSystemDlg::ApplyStaffVisibilityInLine(COperationRecorder& recorder, CPart& part, bool onward) {
    CSystemLayout* line = GetEditor() ? GetEditor()->GetCurrentLine() : nullptr;
    if (!line)
        return;
    CSystemManager& manager = *part.GetSystemManager();
    std::vector<CStaff*> staves;
    for (int i = 0; i < manager.GetNonOssiaStaffCount(); ++i)
        staves.push_back(manager.GetNonOssiaStaff(i));
    for (int i = 0; i < static_cast<int>(staves.size()) && i < static_cast<int>(m_line.size()); ++i) {
        // m_line counts non-ossia staves, whereas the line expects a position among all staves, so
        // the number is translated first.
        const int index = manager.IndexOfStaff(staves[static_cast<std::size_t>(i)]);
        if (m_line[static_cast<std::size_t>(i)])
            line->ShowStaffMeasures(&recorder, index, onward);
        else
            line->ClearStaffMeasures(&recorder, index, onward);
    }
}

// Works on the staff objects directly and needs no index translation. An unchecked staff is
// cleared but remains in the part, unlike in ApplyStaffSetToAll, which deletes it.
void CDIZSystemDlg::ApplyStaffVisibilityInPart(COperationRecorder& recorder, CPart& part) {
    CSystemManager& manager = *part.GetSystemManager();
    std::vector<CStaff*> staves;
    for (int i = 0; i < manager.GetNonOssiaStaffCount(); ++i)
        staves.push_back(manager.GetNonOssiaStaff(i));
    for (int i = 0; i < static_cast<int>(staves.size()) && i < static_cast<int>(m_line.size()); ++i) {
        if (m_line[static_cast<std::size_t>(i)])
            staves[static_cast<std::size_t>(i)]->ShowAllMeasures(&recorder);
        else
            staves[static_cast<std::size_t>(i)]->ClearWithUndo(&recorder);
    }
}

void CDIZSystemDlg::ApplyStaffSetToAll(COperationRecorder& recorder, CPart& part) {
    CSystemManager& manager = *part.GetSystemManager();
    const int count = std::min(manager.GetNonOssiaStaffCount(), static_cast<int>(m_line.size()));
    int deleted = 0;
    for (int i = 0; i < count; ++i) {
        // Each deletion moves the following staves up by one, so they are read that many places
        // earlier. With m_line 1, 0, 1 the second staff is deleted, and the third is then found at
        // 2 - 1 = 1. A deletion that fails is not counted.
        CStaff* staff = manager.GetNonOssiaStaff(i - deleted);
        if (!staff)
            continue;
        if (m_line[static_cast<std::size_t>(i)]) {
            staff->PullSignaturesToFirstMeasure(&recorder);
            staff->ShowAllMeasures(&recorder);
        } else if (staff->DeleteWithUndo(&recorder)) {
            ++deleted;
        }
    }
}

// The common path of OK, Apply and the steps that need a settled score first. False means nothing
// was applied to the score: a cell was only stored, there is no part, no staff is checked, or the
// user cancelled. `okPath` adds the data-loss question; `result`, which may be null, receives how
// the dialog should end.
bool CDIZSystemDlg::CommitChanges(bool okPath, int* result) {
    if (GetOpenCellEditor() != 0) {
        CommitCell();
        return false;
    }
    CScoreEditor* editor = GetEditor();
    CPart* part = CurrentPart();
    if (!editor || !part)
        return false;
    // Applying visibility with no staff checked would empty the part, so it is refused with a
    // message.
    if (m_visibility) {
        bool present = false;
        for (int row = m_firstRow; row < m_firstRow + m_staffCount; ++row)
            present = present || (GetRowFlags(row) & kRowPresent);
        if (!present) {
            ShowMessage(std::string(GetString(kStrNoStaffChecked)));
            return false;
        }
    }
    if (okPath) {
        if (result)
            *result = kIdOk;
        // The warning is on when there is no preference service. It needs a staff or voice to have
        // been unchecked and visibility to be applied, as otherwise no music is removed.
        const bool warn = !GetApp() || GetApp()->GetPrefBool(kPrefDataLossWarning);
        if (m_visibility && m_dataLoss && warn) {
            int check = 0;
            const int answer = GetBoxes()
                                   ? CheckedMessageBoxIds(*GetBoxes(), kStrAppTitle, kStrDataLoss, kStrDontAskAgain,
                                                          kStrOkNew, kStrOk, kStrCancel, 0, &check, 1)
                                   : kIdCancel;
            // Ticking "don't ask again" turns the warning off for later, but cancelling leaves the
            // preference alone.
            if (GetApp() && answer != kIdCancel)
                GetApp()->SetPrefBool(kPrefDataLossWarning, check == 0);
            // The first button asks for a new document: this returns before anything is recorded,
            // and the current score stays as it is.
            if (answer == kIdYes) {
                if (result)
                    *result = kResultApplyToNew;
                return true;
            }
            if (answer != kIdNo)
                return false;
        }
    }
    COperationRecorder& recorder = editor->GetRecorder();
    // Everything between Begin and End forms one undo step. Each return after this point has to
    // call End first.
    recorder.Begin(kUndoSystemManager);
    // Names come before visibility, since ApplyStaffSetToAll may delete staves and shift the
    // numbers that rows and staves are paired by.
    ApplyNamesAndVoices(recorder, *part);
    // With neither visibility nor voices to apply, or with the super system scope, the names just
    // written are all there is, and the later passes are skipped.
    if ((!m_visibility && !m_voices) || m_applyTo == kApplySuperSystem) {
        recorder.End();
        m_dataLoss = false;
        SetChangesPending(false);
        editor->ResyncIfNeeded();
        Reload();
        UpdateButtons();
        return true;
    }
    if (m_visibility) {
        // Voices go first, while the keep flags still match the staves; the staff set is changed
        // only after the score has been paginated again.
        ApplyVoiceVisibility(recorder, *part, m_applyTo == kApplyAll ? kApplyScorePart : m_applyTo);
        editor->GetScore().Repaginate();
        editor->ResyncIfNeeded();
        switch (m_applyTo) {
            case kApplySystem:
                ApplyStaffVisibilityInLine(recorder, *part, false);
                break;
            case kApplySystemPlus:
                ApplyStaffVisibilityInLine(recorder, *part, true);
                break;
            case kApplyScorePart:
                ApplyStaffVisibilityInPart(recorder, *part);
                break;
            // This is kApplyAll, as the super system scope has already returned above.
            default:
                ApplyStaffSetToAll(recorder, *part);
                break;
        }
        editor->ResyncIfNeeded();
    }
    recorder.End();
    editor->ResyncIfNeeded();
    ReadStaffState(false);
    editor->RefreshView();
    // Rebuilds the list from the score, so the user sees what was really stored and not what was
    // typed.
    Reload();
    m_dataLoss = false;
    SetChangesPending(false);
    UpdateButtons();
    UpdateNavigationButtons(true);
    return true;
}

// The dialog stays open when CommitChanges answers false, for instance after it has merely stored
// an open cell.
void CDIZSystemDlg::OnOK() {
    int result = kIdOk;
    if (!CommitChanges(true, &result))
        return;
    if (result == kResultApplyToNew) {
        OnApplyToNew();
        return;
    }
    EndDialog(result);
}

void CDIZSystemDlg::OnCancel() {
    // Cancel closes an open cell editor first and needs a second use to end the dialog.
    if (GetOpenCellEditor() != 0) {
        CloseCellEditorWithoutStoring();
        return;
    }
    EndDialog(kIdCancel);
}

void CDIZSystemDlg::OnApplyToNew() {
    // A new document gets the names shown in the list even when the names box is not ticked.
    // Nothing is applied here; the result tells how the dialog ended.
    m_partNames = true;
    EndDialog(kResultApplyToNew);
}

// Applies the settings to the given part, not to the editor's current one, with the scope fixed to
// the whole part. If the part's owner is not a CScore, the pagination steps are left out.
void CDIZSystemDlg::ApplyToNewDocument(COperationRecorder& recorder, CPart& part) {
    CScore* score = dynamic_cast<CScore*>(part.GetOwner());
    if (score)
        score->Repaginate();
    recorder.Begin(kUndoSystemManager);
    CPageSpacingSnapshot snapshot(nullptr, part);
    // The spacing is captured before the first change and applied after the last, still inside the
    // undo step, so undo takes it back together with the rest.
    snapshot.Capture(false);
    if (m_visibility) {
        ApplyVoiceVisibility(recorder, part, kApplyScorePart);
        if (score)
            score->Repaginate();
    }
    // This has to stay ahead of ApplyStaffSetToAll, for the rows are matched to the staves by
    // number.
    ApplyNamesAndVoices(recorder, part);
    if (m_visibility) {
        ApplyStaffSetToAll(recorder, part);
        part.SetStaffGeometryAll(&recorder, 914, 2743, 2743);
        part.SetStaffSpaceAll(&recorder, 457);
    }
    snapshot.Apply(&recorder);
    recorder.End();
    if (score)
        score->Repaginate();
}

// Reads everything from the score again, so edits in the rows that were not applied are lost. The
// steps keep the order of OnInitDialog, because each uses the counts set by the one before.
void CDIZSystemDlg::Reload() {
    ReadStaffState(true);
    BuildRowFlags();
    FillList();
    m_list.SetTopIndex(m_firstRow);
    RefreshRows();
}

// Applies without the data-loss question, which belongs to the OK path.
void CDIZSystemDlg::ApplyChanges() {
    CommitChanges(false, nullptr);
}

bool CDIZSystemDlg::PrepareToLeave() {
    // Storing the open cell marks the changes as pending, so AskApplyChanges takes that last edit
    // into account.
    if (GetOpenCellEditor() != 0)
        OnOK();
    return AskApplyChanges();
}

// Applies what is pending before staves are inserted or removed, then finds the staff of the
// selected row. Null means there is none and the caller must stop.
CStaff* CDIZSystemDlg::CommitAndGetRowStaff(CPart*& part) {
    // The row is remembered because committing can reload the list and lose the selection. The
    // part and staff are fetched only afterwards, as the commit may have changed the staff set.
    const int row = m_list.GetCurSel();
    CommitChanges(false, nullptr);
    m_list.SetCurSel(row);
    part = CurrentPart();
    if (!IsCurrentPartRow(row) || !part || !GetEditor())
        return nullptr;
    return part->GetSystemManager()->GetNonOssiaStaff(row - m_firstRow);
}

void CDIZSystemDlg::AfterStaffCountChange() {
    GetEditor()->ResyncIfNeeded();
    GetEditor()->RefreshView();
    Reload();
    // Reload leaves nothing pending, which disables OK; it is enabled again here so the user can
    // close the dialog with it after the change.
    SetEnabled(kIdOk, true);
}

void CDIZSystemDlg::OnInsert(bool below) {
    CPart* part = nullptr;
    CStaff* staff = CommitAndGetRowStaff(part);
    if (!staff)
        return;
    CSystemManager& manager = *part->GetSystemManager();
    int index = manager.IndexOfStaff(staff);
    // The new staff goes behind the ossia staves that directly follow the selected one. With
    // staves A, ossia, B and A selected, inserting below gives position 2 and inserting above
    // gives 0.
    if (below) {
        ++index;
        while (index < manager.GetStaffCount() && manager.GetStaff(index)->IsOssia())
            ++index;
    }
    part->InsertStaffWithUndo(&GetEditor()->GetRecorder(), index, 0, nullptr);
    AfterStaffCountChange();
}

void CDIZSystemDlg::OnRemove() {
    CPart* part = nullptr;
    CStaff* staff = CommitAndGetRowStaff(part);
    if (!staff)
        return;
    COperationRecorder& recorder = GetEditor()->GetRecorder();
    recorder.Begin(kUndoDeleteStaff);
    // The staff goes with the ossia staves directly above and below it.
    staff->DeleteWithUndo(&recorder);
    recorder.End();
    AfterStaffCountChange();
}

}  // namespace corv
