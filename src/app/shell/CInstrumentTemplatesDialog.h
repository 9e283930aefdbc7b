#pragma once
// The values and rules of the Instrument Templates dialog, apart from its widget: a working copy of a score's
// instrument template table edited row by row in place (name, abbreviation, program or drum kit, transposition),
// the row colours of the colour strip (taken into the table only on OK), the naming schemes, and the user's
// default table ("instemp.def") reloaded, reset to the shipped one or stored.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "doctables/CInstrumentTemplateTable.h"
#include "platform/CDataFolders.h"

namespace corv {

class CInstrumentTemplatesDialog {
public:
    enum EColumn { kNameColumn = 0, kAbbreviationColumn, kInstrumentColumn, kTranspositionColumn };
    enum class EEditor { None, Name, Abbreviation, Program, DrumKit, Transposition };
    static constexpr int kNameLength = 25;
    static constexpr int kAbbreviationLength = 11;
    static constexpr int kMaxTransposition = 24;

    explicit CInstrumentTemplatesDialog(CDataFolders folders);

    // The working table: the caller copies the score's table in before the start and takes it after OK.
    CInstrumentTemplateTable& Table() { return m_table; }
    const CInstrumentTemplateTable& Table() const { return m_table; }
    void SetInitialRow(int row) { m_initialRow = row; }
    void SetAddAtStart(bool add) { m_addAtStart = add; }

    void InitDialog();

    int RowCount() const { return m_table.GetCount(); }
    // The colour a row shows in the strip (the table's colour until OK takes the strip's).
    std::uint32_t RowColour(int row) const { return m_colours[static_cast<std::size_t>(row)]; }
    // The strip's colour dialog chose `colour` for the row.
    void SetRowColour(int row, std::uint32_t colour);
    struct TRowText {
        std::string name;
        std::string abbreviation;
        std::string instrument;     // the program's name, or the drum kit's for a drum template
        std::string transposition;  // "%d"; empty for a drum template
        bool drum = false;
    };
    TRowText RowText(int row) const;
    int Selection() const { return m_selection; }
    void SelectRow(int row);

    // The 128 names the program and drum-kit lists offer in the table's schemes.
    std::vector<std::string> ProgramNames() const;
    std::vector<std::string> DrumKitNames() const;

    // Add is possible while the table has room and no editor is open.
    bool CanAdd() const;
    void Add();

    // A click on a cell: an open editor is committed first, the row is selected and the column's editor opens.
    void ClickCell(int row, EColumn column);
    EEditor Editor() const { return m_editor; }
    int EditorRow() const { return m_editorRow; }
    // What the open editor shows: the text of an edit box, the chosen item of a list (for the transposition the
    // item 24 - transposition).
    const std::string& EditorText() const { return m_editorText; }
    int EditorItem() const { return m_editorItem; }
    void SetEditorText(std::string text);
    void SetEditorItem(int item);
    void CommitEditor();
    void CancelEditor();

    // The naming schemes: instrument 0..5, drum list position 0..5 (scheme 6..11). An open editor is committed.
    void SelectInstrumentScheme(int scheme);
    void SelectDrumSchemeItem(int item);

    // Default: the user's table again (else the shipped one, stored as the user's). Reset Default: the shipped
    // table, stored as the user's at once. False (table unchanged) when no table could be read; `error` says why.
    bool LoadDefault(std::string* error = nullptr);
    bool ResetDefault(std::string* error = nullptr);

    // "Apply these settings in for all future files".
    bool& StoreAsDefault() { return m_storeAsDefault; }
    // OK: with an editor open only commits it and answers false (the dialog stays); otherwise takes the strip's
    // colours into the table, remembers the selected template's name, stores the table as the user's when asked,
    // and answers true. `error` says why storing failed (the dialog still closes).
    bool OnOk(std::string* error = nullptr);
    // After OK: whether a row was selected, and its template's name.
    std::pair<bool, std::string> GetSelectedName() const { return {m_hadSelection, m_selectedName}; }

private:
    void FillRows(int keepRow);
    void OpenEditor(int row, EColumn column);

    CDataFolders m_folders;
    CInstrumentTemplateTable m_table;
    std::vector<std::uint32_t> m_colours;
    int m_initialRow = -1;
    bool m_addAtStart = false;
    int m_selection = -1;
    EEditor m_editor = EEditor::None;
    int m_editorRow = -1;
    std::string m_editorText;
    int m_editorItem = 0;
    bool m_storeAsDefault = false;
    bool m_hadSelection = false;
    std::string m_selectedName;
};

}  // namespace corv
