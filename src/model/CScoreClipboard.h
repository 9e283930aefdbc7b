#pragma once
// The program's score clipboard: a private copy of the selected material of one part, kept in a clipboard
// score and document of its own (so no clipboard id ever comes from a user document), and its paste into any
// score document through that document's edit recorder as one undo step "Paste".
//
// The application owns one and hands it to the editors; the MIDI-to-score conversion makes a temporary one to
// extract one staff (CopyForResync). Copy is in CScoreClipboard.cpp, paste in CScoreClipboardPaste.cpp.
//
// A copy writes the part's marked objects into an in-memory document stream and reads them back; passes then
// pull spanning markings inside the copied notes, drop clef-only systems at the edges (carrying their clef
// changes on), drop empty staves and objects that lost their partners, and give everything new ids.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "model/CPasteAssociationsMap.h"
#include "model/CPasteOptions.h"

namespace corv {

class CMeasure;
class COperationRecorder;
class CPart;
class CScore;
class CScoreObject;
class CStandaloneScoreDocument;
class CSystemManager;
class IPropertiesOwner;
class CScoreClipboard;

// The paste options dialog, as the clipboard asks it: it edits the clipboard's options while it runs and
// answers whether the user chose OK. The shell implements it with a dialog; tests answer from a script.
class IPasteOptionsDialog {
public:
    virtual ~IPasteOptionsDialog() = default;
    virtual bool Run(CScoreClipboard& clipboard) = 0;
};

class CScoreClipboard {
public:
    CScoreClipboard();
    ~CScoreClipboard();
    CScoreClipboard(const CScoreClipboard&) = delete;
    CScoreClipboard& operator=(const CScoreClipboard&) = delete;

    // The dialog a paste at a barline shows, and the application preferences that may switch it off
    // (neither owned; none: no dialog).
    void SetPasteDialog(IPasteOptionsDialog* dialog) { m_dialog = dialog; }
    void SetPreferences(const IPropertiesOwner* preferences) { m_preferences = preferences; }

    void SetShowPasteDialog(std::uint8_t flag) { m_showDialog = flag; }
    std::uint8_t GetShowPasteDialog() const { return m_showDialog; }
    CPasteOptions& GetOptions() { return m_options; }
    const CPasteOptions& GetOptions() const { return m_options; }
    CPasteAssociationsMap& GetAssociations() { return m_associations; }

    // The parts of the score holding marked objects (the score updates the marks from the selection).
    static int CountMarkedParts(CScore& score);
    // Replaces the content with the marked material of the part; the editor passes 1, 1.
    void CopySelection(CPart& part, bool trimEmptySystems, bool dropEmptyStaves);
    // As CopySelection, but keeps only the staff of that index.
    void CopyForResync(CPart& part, bool trimEmptySystems, int staffIndex);
    // Deletes the clipboard part, score and document.
    void Clear();

    bool HasContent() const { return m_part != nullptr; }
    CPart* GetPart() const { return m_part; }
    CScore* GetScore() const { return m_score.get(); }

    // Pastes whole bars, system by system, from the system at `systemIndex` of the manager's part (its system
    // count for the final barline), merging, inserting or replacing as the options say; replace 1 (Paste
    // Replace) switches the options to replace first. Runs the dialog first when both the show flag and the
    // preference are on; a cancelled dialog pastes nothing. Answers whether a paste was made.
    bool PasteAtBarline(CSystemManager& manager, int systemIndex, COperationRecorder& recorder, std::uint8_t replace);
    // Pastes staff by staff so that the clipboard's earliest symbol lands at `position` of the measure (0 to
    // 0x8000), never through the dialog. The editor wraps it in a group of its own.
    bool PasteAtVerticalEvent(CMeasure& measure, std::int32_t position, COperationRecorder& recorder,
                              std::uint8_t replace);

private:
    // Copy (CScoreClipboard.cpp).
    bool LoadSelection(CPart& part, std::vector<CScoreObject*>& list);
    void PullSpanAnchorsInside(std::vector<CScoreObject*>& list);
    void TrimEmptySystems(std::vector<CScoreObject*>& list);
    void DropEmptyStaves(std::vector<CScoreObject*>& list);
    void KeepOnlyStaff(std::vector<CScoreObject*>& list, int staffIndex);
    void DropOrphans(std::vector<CScoreObject*>& list);
    void AssignNewIds(std::vector<CScoreObject*>& list);

    // Paste (CScoreClipboardPaste.cpp).
    // Each answers false when a step was refused, which takes the whole paste back.
    bool PasteSystems(CSystemManager& manager, int systemIndex, COperationRecorder& recorder);
    bool PasteAtPosition(CMeasure& target, std::int32_t position, COperationRecorder& recorder);
    // Closes the paste's undo step; false when the paste was taken back.
    bool EndPaste(COperationRecorder& recorder);
    // Replace at a note position: the target range the clipboard row will cover loses its chunks.
    void DeleteRowRange(const CMeasure& row, CMeasure& targetRow, std::int32_t offset, COperationRecorder& recorder);
    void MergeTextStyles(CScore& target, COperationRecorder& recorder, int& before, int& after);
    void PruneInstrumentTemplates(CSystemManager& manager, COperationRecorder& recorder, int before, int after);
    void PruneTextStyles(CSystemManager& manager, COperationRecorder& recorder, int before, int after);

    CPasteAssociationsMap m_associations;
    std::uint8_t m_showDialog = 1;
    CPasteOptions m_options;
    std::unique_ptr<CStandaloneScoreDocument> m_document;
    // Owned by the document's holder, this clipboard; it owns the part through its part list.
    std::unique_ptr<CScore> m_score;
    CPart* m_part = nullptr;
    // The maps one paste hands to the routines through the options.
    std::map<int, int> m_styleMap;
    std::set<int> m_usedStyles;
    IPasteOptionsDialog* m_dialog = nullptr;
    const IPropertiesOwner* m_preferences = nullptr;
};

}  // namespace corv
