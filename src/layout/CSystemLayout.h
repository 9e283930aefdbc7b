#pragma once
// One line of music on a page: a run of consecutive systems set side by side, with one staff entry for every
// staff the line shows. Pagination fills a line system by system and offers it to a page, which gives it its
// width, its staff entries and its systems' insets. Owned by its page; owns its staff entries. Page units.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "layout/CStaffHandle.h"
#include "layout/CStaffLayout.h"
#include "model/CSystemManager.h"

namespace corv {

class CBarlineChunk;
class COperationRecorder;
class IMessageBoxService;
class CScorePage;
class CScorePainter;
class CStaff;
class IPropertiesOwner;
class CSystem;
class ISignMeasurer;

// What the line keeps of each of its systems: the offsets of the signs at its start and the room at the end.
struct TSystemRecord {
    CSystem* system = nullptr;
    std::int32_t startGap = 0;
    std::int32_t barlineEnd = 0;
    std::int32_t signsEnd = 0;
    std::int32_t timeEnd = 0;
    std::int32_t contentLeft = 0;
    std::int32_t courtesyTime = 0;
    std::int32_t courtesyKeys = 0;
    std::int32_t endRoom = 0;
    std::int32_t rightReserve = 0;
};

class CSystemLayout {
public:
    static constexpr std::int32_t kNoNameOffset = -100;

    CSystemLayout();
    ~CSystemLayout();
    CSystemLayout(const CSystemLayout&) = delete;
    CSystemLayout& operator=(const CSystemLayout&) = delete;

    // Appends the system; the first one gives the line its spacing values. A staff shown in any system of the
    // line is shown in the whole line.
    void AddSystem(CSystem* system);
    // Width for the fitting test: the systems' nominal widths plus the line's two indents.
    std::int64_t GetFitWidth() const { return m_totalWidth + m_leftIndent + m_rightIndent; }
    std::int64_t GetTotalWidth() const { return m_totalWidth; }
    // Justifies the line: the systems share the available width minus the indents in proportion to their
    // nominal widths (each truncated).
    void SetWidth(std::int32_t available);
    std::int64_t GetSystemsWidth() const { return m_systemsWidth; }
    // Makes one entry per shown staff (at least the part's first non-ossia staff), marks the measures shown or
    // not uniformly across the line, and completes the group flags.
    void BuildStaffEntries();
    void ComputeGroupFlags();
    // Left insets for the signs at each system's start, then right insets for courtesy signs at the line's end.
    // Without a measurer no room is kept for clefs and key signatures.
    void ComputeInsets(const ISignMeasurer* measurer);
    void ComputeLeftInsets(const ISignMeasurer* measurer);
    void ComputeRightInsets(const ISignMeasurer* measurer);
    // Lays the line out: its insets, then every row's boxes and drag handles (only the lyric boxes with
    // `lyricsOnly`). Answers the number of staff entries.
    int Layout(CLayoutBoxPool& boxes, CDragHandlePool& handles, bool lyricsOnly);
    // The insets again, and every row gives back its boxes and handles. Answers the number of staff entries.
    int ResetStaffEntries();
    // Sum of the rows' heights, plus top offset, plus twice the system spacing; cached.
    std::int32_t GetHeight() const;
    // Shrinks the spaces above and below every row by the amount in proportion; nothing when they sum to less.
    void Squeeze(std::int64_t amount);
    bool StartsWithForcedBreak() const;

    CScorePage* GetPage() const { return m_page; }
    void SetPage(CScorePage* page) { m_page = page; }
    int GetSystemCount() const { return static_cast<int>(m_records.size()); }
    CSystem* GetSystem(int index) const;
    CSystem* GetFirstSystem() const { return GetSystem(0); }
    CSystem* GetLastSystem() const { return GetSystem(GetSystemCount() - 1); }
    const std::vector<TSystemRecord>& GetRecords() const { return m_records; }
    bool HoldsSystem(const CSystem* system) const;

    int GetStaffCount() const { return static_cast<int>(m_entries.size()); }
    CStaffLayout* GetStaff(int index) const;
    CStaffLayout* GetFirstStaff() const { return GetStaff(0); }
    CStaffLayout* GetLastStaff() const { return GetStaff(GetStaffCount() - 1); }
    int IndexOfStaff(const CStaffLayout* entry) const;
    CStaffLayout* FindStaffEntry(const CStaff* staff) const;
    bool ShowsStaff(const CStaff* staff) const { return FindStaffEntry(staff) != nullptr; }
    // The entries that are not ossia staves.
    int CountVisibleStaves() const;
    CStaffLayout* GetVisibleStaff(int index) const;
    CStaffLayout* GetFirstVisibleStaff() const { return GetVisibleStaff(0); }
    // The row the barlines and jumps are drawn from: the first that is not an ossia staff (an ossia row's
    // drawing is cut to its stretches), or the first row when all are.
    CStaffLayout* GetBarlineStaff() const {
        CStaffLayout* visible = GetFirstVisibleStaff();
        return visible ? visible : GetFirstStaff();
    }

    // The line above, on this page or the one before; where the line stands on its page and in its part.
    CSystemLayout* GetPreviousLine() const;
    bool IsFirstOnPage() const;
    bool IsLastOnPage() const;
    bool IsFirstOfPart() const;

    std::int32_t GetLeftIndent() const { return m_leftIndent; }
    std::int32_t GetRightIndent() const { return m_rightIndent; }
    std::int32_t GetNameOffset() const { return m_nameOffset; }
    std::int32_t GetSystemSpacing() const { return m_systemSpacing; }
    std::int32_t GetTopOffset() const { return m_topOffset; }

    // Page y of the line's top (its page's line top; 0 without a page), and of an entry's top staff line.
    std::int32_t GetTop() const;
    // The line's top plus its top offset.
    std::int32_t GetStaffAreaTop() const { return GetTop() + m_topOffset; }
    std::int32_t GetStaffTop(const CStaffLayout* entry) const;
    // Gives every entry its page position: x from the page's left margin plus the left indent, y of its top line.
    void PlaceStaves();
    // The first entry whose row holds the page point between its bottom and top line (edges included).
    CStaffLayout* HitTestStaff(std::int32_t x, std::int32_t y) const;
    // The entry nearest the page point (squared distance to its staff box); the first on a tie; null without
    // entries.
    CStaffLayout* FindNearestStaff(std::int32_t x, std::int32_t y, std::int64_t& distance) const;

    // Line commands (SystemLayoutCommands.cpp). They change the model only, through the recorder inside the
    // caller's undo group; the caller repaginates, which rebuilds this line. With toEnd a command runs from the
    // line's first system to the part's last instead of over the line.
    // Staff geometry (space above, below, staff space) of the entry's staff.
    bool SetStaffGeometryWithUndo(COperationRecorder* recorder, int entry, std::int32_t above, std::int32_t below,
                                  std::int32_t space, bool toEnd);
    // Spacing parameters: 0 system spacing; 4 top offset of the first system, or of every system; 3 name offset.
    bool SetSystemSpacingWithUndo(COperationRecorder* recorder, std::int32_t value, bool toEnd);
    bool SetTopOffsetWithUndo(COperationRecorder* recorder, std::int32_t value);
    bool SetTopOffsetAllWithUndo(COperationRecorder* recorder, std::int32_t value);
    bool SetNameOffsetWithUndo(COperationRecorder* recorder, std::int32_t value);
    // The widths the line gave its systems become their nominal widths; ResizeSystems scales them first by
    // (systems width + delta) / systems width.
    bool FreezeSystemWidths(COperationRecorder* recorder);
    bool ResizeSystems(COperationRecorder* recorder, std::int32_t delta);
    // Shows the staff's measure in every system of the range.
    bool ShowStaffMeasures(COperationRecorder* recorder, int staffIndex, bool toEnd);
    // Splits the line at the barline (x from the start of the line's systems) into two lines side by side: the
    // right one starts x + 1800 further in and is lifted by this line's height, the left one ends w - x + 1800
    // before the right margin, both systems at the barline lose 1800, and the right system takes the staff
    // geometry of the line's first. Nothing for a barline without a system on either side.
    static constexpr std::int32_t kSplitGap = 1800;
    bool SplitAtBarlineWithUndo(COperationRecorder* recorder, const CBarlineChunk& barline, std::int32_t x);
    // Staff and line commands (StaffRowCommands.cpp). The indents first copy the layout to the line's systems,
    // then set parameter 1 (2) of the first. CopyLayoutToSystems takes the system after the line (the line's
    // first when there is none) as source for CopyLayoutFrom, which copies it to every system but the first.
    bool SetLeftIndentWithUndo(COperationRecorder* recorder, std::int32_t value);
    bool SetRightIndentWithUndo(COperationRecorder* recorder, std::int32_t value);
    bool CopyLayoutToSystems(COperationRecorder* recorder);
    bool CopyLayoutFrom(COperationRecorder* recorder, const CSystem& source);
    // Empties and hides the staff's measure in every system of the range, with the ossia staves directly above
    // (ossia above) and below it (ossia below).
    bool ClearStaffMeasures(COperationRecorder* recorder, int staffIndex, bool toEnd);
    // Voice usage of the line's entries on staves 0..99; DeleteUnusedVoices deletes each voice marked 0 from
    // those staves (CStaffLayout::DeleteVoice).
    void CollectVoiceUsage(CSystemManager::TVoiceUsage& table) const;
    bool DeleteUnusedVoices(COperationRecorder* recorder, const CSystemManager::TVoiceUsage& table, bool toEnd);
    // Inserts a staff of the ossia kind (0 ordinary, 1 ossia above, 2 ossia below) on a side of the entry's
    // staff, or shows or reuses a staff hidden there; x is a position in the row. Answers that staff, null when
    // refused.
    CStaff* InsertStaffNear(COperationRecorder* recorder, const CStaffLayout& entry, bool below, std::int32_t kind,
                            std::int32_t x);
    // Whether the next (previous) line, across pages too, has as many systems as this one; otherwise the
    // message 61471 goes to the service (when given) and the answer is false.
    static constexpr int kMergeRefusedMessage = 61471;
    bool CanMergeWithNext(IMessageBoxService* messages) const;
    bool CanMergeWithPrevious(IMessageBoxService* messages) const;
    // The systems of the lower line join the staves of the upper line's systems pair by pair
    // (CSystem::MoveStavesIntoWithUndo); the first pair that fails ends the merge with false.
    bool MergeWithNext(COperationRecorder* recorder);
    bool MergeWithPrevious(COperationRecorder* recorder);
    // CSystem::RelinkStavesWithUndo with the order on every system of the line.
    bool ReorderStaves(std::span<const int> order, COperationRecorder* recorder, int scope);

    // Painting (CStaffLayoutDrawing.cpp). Registers the staves below the painter's running position, with the
    // line's top offset and system spacing above them and the system spacing below, then builds the staff
    // handles.
    void RegisterLayout(CScorePainter& painter);
    // Group bars and curly braces, staff names as the document's "Show part names:" setting asks (null
    // properties: its default), the staff rows and the barlines between the line's systems; the staff handles
    // too when asked (Properties mode, on the editor's current line).
    void Draw(CScorePainter& painter, const IPropertiesOwner* properties, bool staffHandles = false) const;

    // Staff handles: one for every staff of the part but its ossia staves, hidden staves included, in staff
    // order, kept in the score's pool (without a pool the line makes none).
    void SetStaffHandlePool(CStaffHandlePool* pool) { m_staffHandlePool = pool; }
    // Gives the old handles back and makes new ones: a shown staff's handle stands at the middle of its staff,
    // measured from the top line of the line's first staff; a hidden staff's between the shown staves around
    // it, in proportion to the staff indices.
    void BuildStaffHandles();
    void ReleaseStaffHandles();
    const std::vector<int>& GetStaffHandleIndices() const { return m_staffHandles; }
    CStaffHandle* GetStaffHandle(int index) const;
    // An arrow at the left of every handle's staff, from the line's first staff; each handle keeps its rectangle.
    void DrawStaffHandles(CScorePainter& painter) const;
    // The first handle whose arrow holds the device point; the handle of a staff. Null when none.
    CStaffHandle* FindStaffHandleAt(int deviceX, int deviceY) const;
    CStaffHandle* FindStaffHandle(const CStaff* staff) const;
    // Every row takes its place from the painter (CStaffLayout::PrepareReferences).
    void PrepareStaffReferences(CScorePainter& painter);
    // The band of the line's staves, highlighted while a system dialog is open, and its limits while the spacing
    // dialog is.
    void DrawDialogMarks(CScorePainter& painter) const;
    void DrawSpacingMarks(CScorePainter& painter) const;
    // A rubber band in page units (corners in any order) passed to every row: the measures it meets are appended
    // in row order; the symbols it meets are selected (with a filter, only owners of the kinds it accepts).
    void CollectMeasuresInRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                               std::vector<CMeasure*>& measures) const;
    void SelectBoxesInRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                           const std::vector<TKindCode>* filter = nullptr) const;
    // Lays out the symbols of every staff row of the line in the pool's boxes (CStaffLayout::BuildLayoutBoxes).
    void BuildLayoutBoxes(CLayoutBoxPool& pool);
    // Every system of the line takes the width scaled width x (systems width + delta) / systems width, cut
    // toward zero, through the recorder (a barline dragged at the line's end).
    void ResizeSystems(COperationRecorder* recorder, std::int32_t delta) const;

private:
    void DrawGroupingSigns(CScorePainter& painter) const;
    void DrawStaffNames(CScorePainter& painter, const IPropertiesOwner* properties) const;
    void DrawBarlines(CScorePainter& painter) const;

    std::vector<std::unique_ptr<CStaffLayout>> m_entries;
    std::vector<TSystemRecord> m_records;
    CScorePage* m_page = nullptr;
    mutable std::int32_t m_height = 0;
    std::int64_t m_totalWidth = 0;
    std::int64_t m_systemsWidth = 0;
    std::int32_t m_leftIndent = 0;
    std::int32_t m_rightIndent = 0;
    std::int32_t m_nameOffset = kNoNameOffset;
    std::int32_t m_systemSpacing = 0;
    std::int32_t m_topOffset = 0;
    std::vector<bool> m_shownStaves;
    CStaffHandlePool* m_staffHandlePool = nullptr;
    std::vector<int> m_staffHandles;  // indices into *m_staffHandlePool
};

}  // namespace corv
