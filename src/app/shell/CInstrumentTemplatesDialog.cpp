/*
 * Lets the user edit a table of instrument templates one cell at a time. ClickCell and Add open an
 * editor through OpenEditor; its value stays apart from the table until CommitEditor writes it
 * back or CancelEditor drops it. Row colours are kept in m_colours beside the table and reach it
 * only in OnOk, so both must keep the same row order. LoadDefault and ResetDefault read into a
 * separate table and replace m_table only after a file was read.
 */
#include "app/shell/CInstrumentTemplatesDialog.h"

#include <algorithm>

#include "doctables/InstrumentNames.h"

namespace corv {
namespace {

constexpr int kProgramCount = 128;
constexpr int kFirstDrumScheme = 6;
constexpr int kSchemesPerKind = 6;

// The first `count` characters of a UTF-8 text (whole characters).
std::string FirstCharacters(const std::string& text, int count) {
    std::size_t end = 0;
    for (int n = 0; n < count && end < text.size(); ++n) {
        ++end;
        // UTF-8 continuation bytes have the form 10xxxxxx, so this passes over the rest of the
        // character just begun and the cut never splits one. For "Flöte" and a count of 3, `end`
        // goes 1, 2, 4, because ö takes two bytes.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

}  // namespace

CInstrumentTemplatesDialog::CInstrumentTemplatesDialog(CDataFolders folders) : m_folders(std::move(folders)) {}

void CInstrumentTemplatesDialog::InitDialog() {
    // The rows come first because Add appends its colour to the list that FillRows builds.
    FillRows(m_initialRow);
    if (m_addAtStart)
        Add();
}

void CInstrumentTemplatesDialog::FillRows(int keepRow) {
    m_colours.clear();
    for (int row = 0; row < m_table.GetCount(); ++row)
        m_colours.push_back(m_table.GetAt(row).colour);
    // Keeps the wanted row if the table has it, else takes the first row, or -1 for an empty
    // table. With 5 templates, a keepRow of 9 selects row 0.
    m_selection = keepRow >= 0 && keepRow < m_table.GetCount() ? keepRow : (m_table.GetCount() > 0 ? 0 : -1);
}

void CInstrumentTemplatesDialog::SetRowColour(int row, std::uint32_t colour) {
    if (row >= 0 && row < static_cast<int>(m_colours.size()))
        m_colours[static_cast<std::size_t>(row)] = colour;
}

CInstrumentTemplatesDialog::TRowText CInstrumentTemplatesDialog::RowText(int row) const {
    TRowText text;
    const TInstrumentTemplate& t = m_table.GetAt(row);
    text.name = m_table.GetName(row);
    text.abbreviation = m_table.GetAbbreviation(row);
    text.drum = t.percussion != 0;
    // A drum row leaves the transposition text empty, matching OpenEditor, which opens no
    // transposition editor for it.
    if (text.drum) {
        text.instrument = m_table.GetDrumKitName(row);
    } else {
        text.instrument = m_table.GetProgramName(row);
        text.transposition = std::to_string(t.transposition);
    }
    return text;
}

void CInstrumentTemplatesDialog::SelectRow(int row) {
    if (row >= 0 && row < m_table.GetCount())
        m_selection = row;
}

std::vector<std::string> CInstrumentTemplatesDialog::ProgramNames() const {
    std::vector<std::string> names;
    for (int n = 0; n < kProgramCount; ++n)
        names.push_back(GetInstrumentName(n, m_table.GetInstrumentScheme()));
    return names;
}

std::vector<std::string> CInstrumentTemplatesDialog::DrumKitNames() const {
    std::vector<std::string> names;
    for (int n = 0; n < kProgramCount; ++n)
        names.push_back(GetInstrumentOrDrumName(n, m_table.GetDrumScheme()));
    return names;
}

bool CInstrumentTemplatesDialog::CanAdd() const {
    return m_editor == EEditor::None && m_table.GetCount() < CInstrumentTemplateTable::kMaxTemplates;
}

void CInstrumentTemplatesDialog::Add() {
    if (m_table.GetCount() >= CInstrumentTemplateTable::kMaxTemplates)
        return;
    const int row = m_table.AddTemplate();
    if (row < 0)
        return;
    m_table.SetAbbreviation(row, FirstCharacters(m_table.GetName(row), 3));
    m_table.GetAt(row).percussion = 0;
    // The new row needs its own colour entry, or SetRowColour would ignore it and OnOk would not
    // reach it.
    m_colours.push_back(0);
    m_selection = row;
    OpenEditor(row, kNameColumn);
}

void CInstrumentTemplatesDialog::ClickCell(int row, EColumn column) {
    // Committing comes before the row check, so a click outside the rows still keeps the open
    // edit. OpenEditor would otherwise overwrite its text or item.
    CommitEditor();
    if (row < 0 || row >= m_table.GetCount())
        return;
    m_selection = row;
    OpenEditor(row, column);
}

void CInstrumentTemplatesDialog::OpenEditor(int row, EColumn column) {
    const TInstrumentTemplate& t = m_table.GetAt(row);
    const bool drum = t.percussion != 0;
    switch (column) {
        case kNameColumn:
            m_editor = EEditor::Name;
            m_editorText = m_table.GetName(row);
            break;
        case kAbbreviationColumn:
            m_editor = EEditor::Abbreviation;
            m_editorText = m_table.GetAbbreviation(row);
            break;
        case kInstrumentColumn:
            m_editor = drum ? EEditor::DrumKit : EEditor::Program;
            // A stored program outside 0 to 127 is shown as the nearest valid item, and committing
            // the editor then stores that item.
            m_editorItem = std::clamp<int>(t.program, 0, kProgramCount - 1);
            break;
        case kTranspositionColumn:
            // A drum template has no transposition.
            if (drum)
                return;
            m_editor = EEditor::Transposition;
            // Items run from the highest transposition down: item 0 is +kMaxTransposition and item
            // kMaxTransposition is 0. A stored -2 becomes item kMaxTransposition + 2, and
            // CommitEditor reverses this with the same subtraction.
            m_editorItem = kMaxTransposition - std::clamp<int>(t.transposition, -kMaxTransposition, kMaxTransposition);
            break;
    }
    m_editorRow = row;
}

void CInstrumentTemplatesDialog::SetEditorText(std::string text) {
    const int limit = m_editor == EEditor::Name ? kNameLength : kAbbreviationLength;
    m_editorText = FirstCharacters(text, limit);
}

void CInstrumentTemplatesDialog::SetEditorItem(int item) {
    // The transposition list covers both signs and zero, so its last index is 2 *
    // kMaxTransposition.
    const int last = m_editor == EEditor::Transposition ? 2 * kMaxTransposition : kProgramCount - 1;
    m_editorItem = std::clamp(item, 0, last);
}

void CInstrumentTemplatesDialog::CommitEditor() {
    if (m_editor == EEditor::None)
        return;
    const int row = m_editorRow;
    TInstrumentTemplate& t = m_table.GetAt(row);
    switch (m_editor) {
        case EEditor::Name:
            m_table.SetName(row, m_editorText);
            break;
        case EEditor::Abbreviation:
            m_table.SetAbbreviation(row, m_editorText);
            break;
        // Both kinds share the `program` field; the template's percussion flag decides whether it
        // names an instrument or a drum kit.
        case EEditor::Program:
        case EEditor::DrumKit:
            t.program = static_cast<std::int16_t>(m_editorItem);
            break;
        case EEditor::Transposition:
            t.transposition = static_cast<std::int16_t>(kMaxTransposition - m_editorItem);
            break;
        case EEditor::None:
            break;
    }
    CancelEditor();
}

void CInstrumentTemplatesDialog::CancelEditor() {
    m_editor = EEditor::None;
    m_editorRow = -1;
    m_editorText.clear();
    m_editorItem = 0;
}

void CInstrumentTemplatesDialog::SelectInstrumentScheme(int scheme) {
    CommitEditor();
    if (scheme >= 0 && scheme < kSchemesPerKind)
        m_table.SetInstrumentScheme(scheme);
}

void CInstrumentTemplatesDialog::SelectDrumSchemeItem(int item) {
    CommitEditor();
    if (item >= 0 && item < kSchemesPerKind)
        m_table.SetDrumScheme(item + kFirstDrumScheme);
}

bool CInstrumentTemplatesDialog::LoadDefault(std::string* error) {
    // An open edit is dropped, not committed, since its row belongs to the table about to be
    // replaced. It is lost even if no file can be read.
    CancelEditor();
    CInstrumentTemplateTable loaded;
    if (!loaded.LoadUserFile(m_folders)) {
        if (!loaded.LoadShippedFile(m_folders)) {
            if (error)
                *error = "Neither \"" + std::string(CInstrumentTemplateTable::kUserFileName) + "\" nor \"" +
                         CInstrumentTemplateTable::kShippedFileName + "\" could be read.";
            return false;
        }
        // The shipped templates are stored as the user's file, so that a later load can find them
        // there. The result of this save does not change the returned value.
        loaded.SaveUserFile(m_folders, error);
    }
    m_table = loaded;
    // Rebuilds the colours from the loaded table, so colours set since the last fill are
    // discarded.
    FillRows(m_selection);
    return true;
}

bool CInstrumentTemplatesDialog::ResetDefault(std::string* error) {
    CancelEditor();
    CInstrumentTemplateTable shipped;
    if (!shipped.LoadShippedFile(m_folders)) {
        if (error)
            *error = "The program's instrument templates (\"" +
                     std::string(CInstrumentTemplateTable::kShippedFileName) + "\") could not be read.";
        return false;
    }
    m_table = shipped;
    FillRows(m_selection);
    // The table is already replaced here, so false from a failed save still leaves the shipped
    // templates in the dialog, whereas the false above leaves the old ones.
    return shipped.SaveUserFile(m_folders, error);
}

bool CInstrumentTemplatesDialog::OnOk(std::string* error) {
    // With an editor open, OK only commits the cell and answers false; a second call is needed to
    // accept the dialog.
    if (m_editor != EEditor::None) {
        CommitEditor();
        return false;
    }
    // Colours go into the table before SaveUserFile below, or the stored file would miss them.
    for (int row = 0; row < m_table.GetCount() && row < static_cast<int>(m_colours.size()); ++row)
        m_table.GetAt(row).colour = m_colours[static_cast<std::size_t>(row)];
    m_hadSelection = m_selection >= 0 && m_selection < m_table.GetCount();
    m_selectedName = m_hadSelection ? m_table.GetName(m_selection) : std::string();
    if (m_storeAsDefault)
        m_table.SaveUserFile(m_folders, error);
    return true;
}

}  // namespace corv
