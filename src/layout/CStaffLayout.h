#pragma once
// One staff of one system line: the staff's measures in the line's systems, left to right, with the row's
// vertical geometry (space above, staff space, space below, top and bottom step), its horizontal position on
// the page and the group flags the line completes. The line creates its entries when it is placed on a page and
// destroys them at the next pagination. All lengths are page units; steps are the painter's (0x8000 is the
// bottom line of a five-line staff, 0x8008 its top line).

#include <cstdint>
#include <optional>
#include <vector>

#include "base/KindCode.h"
#include "layout/CInsertionCursor.h"
#include "layout/ILayoutItem.h"
#include "layout/LayoutFwd.h"

namespace corv {

class CMeasure;
class CMeasureChunk;
class COperationRecorder;
class CScorePainter;
class CStaff;
class CSystem;
class CSystemLayout;
class CVerticalEventChunk;
struct TSystemRecord;
struct TDragHandleIdentity;

// A horizontal range of an ossia staff's row in which the ossia is shown, relative to the row's left x.
struct TOssiaExtent {
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::int32_t spanId = 0;
};

class CStaffLayout : public ICaretStaff, public ILayoutItem {
public:
    static constexpr std::int32_t kInitialStep = 0x8004;
    static constexpr std::int32_t kBottomLineStep = 0x8000;
    static constexpr std::int32_t kTopLineStep = 0x8008;
    // Group flag bits: member, start and end of the barline group, the brace and the grand staff.
    static constexpr std::uint32_t kBarlineMember = 1;
    static constexpr std::uint32_t kBarlineStart = 2;
    static constexpr std::uint32_t kBarlineEnd = 4;
    static constexpr std::uint32_t kBraceMember = 16;
    static constexpr std::uint32_t kBraceStart = 32;
    static constexpr std::uint32_t kBraceEnd = 64;
    static constexpr std::uint32_t kGrandMember = 256;
    static constexpr std::uint32_t kGrandStart = 512;
    static constexpr std::uint32_t kGrandEnd = 1024;

    CStaffLayout(CStaff* staff, CSystemLayout* line);
    // Gives its layout boxes back to the pool.
    ~CStaffLayout() override;
    CStaffLayout(const CStaffLayout&) = delete;
    CStaffLayout& operator=(const CStaffLayout&) = delete;

    // Appends the measure; the first one sets the row's spaces and steps, every one gets the row's staff space
    // as its effective staff space and widens the step range.
    void AddMeasure(CMeasure* measure);
    // A staff of one, two or three lines takes the room of a five-line staff.
    void NormalizeStaffRange();
    // Completes the start and end bits of the three groups from the neighbouring entries' staves (null at the
    // ends of the line): when the staves that start or end a group are hidden on this line, the first and last
    // shown members take over.
    void ComputeGroupFlags(const CStaff* previous, const CStaff* next);

    CStaff* GetStaff() const { return m_staff; }
    CSystemLayout* GetLine() const { return m_line; }
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }
    int GetStaffIndex() const;
    // Row commands (SystemLayoutCommands.cpp): one value of the staff geometry on every measure of the row, the
    // measure's other two kept.
    bool SetSpaceAboveWithUndo(COperationRecorder* recorder, std::int32_t value);
    bool SetSpaceBelowWithUndo(COperationRecorder* recorder, std::int32_t value);
    bool SetStaffSpaceWithUndo(COperationRecorder* recorder, std::int32_t value);
    // Staff row commands (StaffRowCommands.cpp). HideStaff is the user's "Delete staff" on this line, one undo
    // step: the texts go to the nearest ordinary staff below (above, for the line's last entry), the ossia
    // entries directly around it are emptied and hidden, the signatures its bars start go on in the next system,
    // and the row is emptied and hidden.
    bool HideStaff(COperationRecorder* recorder);
    bool ClearAndHideMeasures(COperationRecorder* recorder);
    // Texts and tempo marks move bar by bar to the other row; nothing when the rows differ in length.
    bool MoveTextsTo(COperationRecorder* recorder, const CStaffLayout& other);
    // Deletes the voice from the row's measures, or from its first measure to the staff's end.
    bool DeleteVoice(COperationRecorder* recorder, int voice, bool toEnd);
    // The selected notes of every event of the row move by steps and staves.
    bool MoveSelectedNotes(COperationRecorder* recorder, std::int32_t steps, int staves);
    // A lyric line removed from (inserted into) every event of the row; the deletion answers the number of
    // measures of the row.
    int DeleteLyricLine(COperationRecorder* recorder, int line);
    bool InsertLyricLine(COperationRecorder* recorder, int line);

    // The graphical velocity and tempo controllers (StaffRowLanes.cpp), drawn in the band from 0x7FF900 to
    // 0x800F00 of the staff. Their items live in the score's two item pools and are built when a lane is drawn.
    // Velocity: one item for every event with note heads, a bar as high as its velocity (a hairpin or crescendo
    // word ramps the events left at the default velocity); a line drawn across the bars sets the velocities of
    // those under it. Tempo: the tempo of the line's first system, then the steps of every accelerando, metronome
    // mark and tempo word of the line, moved onto this row by musical time.
    void BuildVelocityItems();
    void ReleaseVelocityItems();
    void DrawVelocityLane(CScorePainter& painter);
    // The level of each box of the boxes list as the velocity lane draws it; -1 for a box without a bar.
    std::vector<std::int32_t> ComputeVelocityLevels();
    bool SetVelocitiesAlongLine(COperationRecorder* recorder, std::int32_t x0, std::int32_t level0, std::int32_t x1,
                                std::int32_t level1);
    int FindVelocityBox(const CVerticalEventChunk& event) const;
    // The levels of the events a span covers, ramped from a to b; `levels` runs parallel to the boxes list.
    void RampVelocities(const std::vector<CVerticalEventChunk*>& covered, std::int32_t a, std::int32_t b,
                        std::vector<std::int32_t>& levels) const;
    // The times of the first and last covered events, with the lengths of the systems between them added.
    void GetRampRange(const std::vector<CVerticalEventChunk*>& covered, std::int64_t& first, std::int64_t& last) const;
    void BuildTempoItems();
    void ReleaseTempoItems();
    void DrawTempoLane(CScorePainter& painter, const std::vector<TSystemRecord>& records, const CSystem* firstSystem);
    bool DeleteTempoMarksBetween(COperationRecorder* recorder, std::int32_t xa, std::int32_t xb);
    const std::vector<int>& GetVelocityItemIndices() const { return m_velocityItems; }
    const std::vector<int>& GetTempoItemIndices() const { return m_tempoItems; }
    CLayoutBox* GetLaneItem(bool tempo, int index) const;
    int GetNonOssiaIndex() const;
    std::uint32_t GetGroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(std::uint32_t flags) { m_groupFlags = flags; }

    std::int32_t GetSpaceAbove() const { return m_spaceAbove; }
    std::int32_t GetSpaceBelow() const { return m_spaceBelow; }
    // The line's squeeze sets them; the measures keep their own values.
    void SetSpaces(std::int32_t above, std::int32_t below);
    std::int32_t GetTopStep() const { return m_topStep; }
    std::int32_t GetBottomStep() const { return m_bottomStep; }
    // (top step - bottom step) x staff space / 2.
    std::int32_t GetStaffHeight() const;
    // Space above + staff height + space below.
    std::int64_t GetRowHeight() const;

    std::int32_t GetRightX() const { return m_rightX; }
    std::int32_t GetTopY() const { return m_topY; }
    std::int32_t GetMiddleY() const { return m_middleY; }
    // Places the row: its left x and the page y of its top line; the right x follows from the measures' widths.
    void Place(std::int32_t leftX, std::int32_t topY);
    // The page y of a staff step on this row, and the step at a page y (rounded toward the top line) with the
    // own-staff flag, as the row's hit tests take it.
    std::int32_t StepToY(std::int32_t step) const;
    std::int32_t YToStep(std::int32_t y) const;

    int IndexOfMeasure(const CMeasure* measure) const;
    // The measure whose range [start, start + width) holds x (relative to the left x), with x's offset in it.
    // Past the end or before the start: null, or with clamp the last (offset x + its width - total) or first
    // (offset x) measure.
    CMeasure* FindMeasureAtX(std::int32_t x, std::int32_t& offset, bool clamp) const;
    // The same with a page x.
    bool FindMeasureAt(std::int32_t pageX, CMeasure*& measure, std::int32_t& offset, bool clamp) const;
    // Page x relative to the measure's own left edge; false when the measure is not in the row.
    bool GetXInMeasure(const CMeasure* measure, std::int32_t pageX, std::int32_t& x) const;

    // Hands the painter the row's layout item, below the item registered before it (CStaffLayoutDrawing.cpp).
    void RegisterLayout(CScorePainter& painter) const;
    // Takes the row's place from where the painter put it: makes the row current, and sets the top y, the middle
    // y and the left and right x (both the staff's x origin; drawing moves the right one along the bars) in
    // page units.
    void PrepareReferences(CScorePainter& painter);
    // The row's staff lines bar by bar, with their selection, repeat-last sign and multi-rest count, at the place
    // the painter gave the row; an ossia row only over its ossia extents. Then, when the row has layout boxes,
    // the ledger lines of its vertical events and every symbol through its boxes, and its lyrics unless the
    // document hides them.
    void Draw(CScorePainter& painter) const;
    // The lyrics through the lyric boxes, each box with the boxes before and after it in the row (none at the
    // row's ends), at the row's origin.
    void DrawLyrics(CScorePainter& painter) const;

    // The row's layout (CStaffLayoutBoxes.cpp). Lays out the row's symbols in the pool's boxes: every measure
    // from left to right with the line's record of its system, the first starting the line and the last ending
    // it, the barlines at the systems' edges (the end one before the courtesy room); then the boxes are sorted
    // smallest first and, on an ossia staff, only what stands over the ossia pieces is kept. The boxes built
    // before are given back first. With `lyricsOnly` only the lyric boxes are rebuilt.
    void LayoutMeasures(CLayoutBoxPool& pool, bool lyricsOnly);
    void BuildLayoutBoxes(CLayoutBoxPool& pool) { LayoutMeasures(pool, false); }
    bool IsLaidOut() const { return m_laidOut; }
    // Gives the boxes back to the pool: the lyric boxes always, the symbol and barline boxes unless
    // `lyricsOnly`.
    void ReleaseBoxes(bool lyricsOnly);
    // A stable sort of the symbol boxes by capped height (positions) x capped width (page units), smallest first,
    // so that hit testing finds the smallest box under the pointer.
    void SortBoxesByArea();
    // The x ranges of the ossia pieces among the boxes, with their spans' ids.
    void CollectOssiaExtents();
    // Gives back every box that is not an ossia piece's and touches no ossia extent.
    void DropBoxesOutsideOssias();
    // The symbol boxes, the barline boxes (flag kLayoutBoxBarlineList) and the lyric boxes (flag
    // kLayoutBoxLyricList): indices into the pool.
    const std::vector<int>& GetLayoutBoxIndices() const { return m_boxes; }
    const std::vector<int>& GetBarlineBoxIndices() const { return m_barlineBoxes; }
    const std::vector<int>& GetLyricBoxIndices() const { return m_lyricBoxes; }
    CLayoutBoxPool* GetLayoutBoxPool() const { return m_boxPool; }
    // Removes the index from the list the box's flags choose.
    void RemoveBox(int index);

    // The first box of the symbol boxes, then of the barline boxes, that holds (page x, step)
    // edges included, the step taken on this staff; with a filter, only boxes whose owner's kind it accepts.
    // Null when none does.
    CLayoutBox* HitTestBox(std::int32_t x, std::int32_t step, const std::vector<TKindCode>* filter = nullptr) const;
    // Every symbol box that meets the rectangle (page x, staff steps of this staff, corners in
    // any order): its owner is selected; any other box's owner loses its mouse-over highlight.
    void SelectBoxesInRect(std::int32_t x1, std::int32_t step1, std::int32_t x2, std::int32_t step2,
                           const std::vector<TKindCode>* filter = nullptr) const;
    // The measures whose staff area (bottom to top line) meets the rectangle, appended in row order.
    void CollectMeasuresInRect(std::int32_t x1, std::int32_t step1, std::int32_t x2, std::int32_t step2,
                               std::vector<CMeasure*>& measures) const;

    // Draws every symbol box through its owner, with the row's colour flags (black on a printed page).
    void DrawBoxes(CScorePainter& painter, int flags) const;
    void DrawBarlines(CScorePainter& painter, int flags) const;
    // Every drag handle as a small square at its place; the painter keeps where it drew each.
    void DrawHandles(CScorePainter& painter) const;

    // Questions of the row's measures.
    bool UsesVoice(int voice) const;
    // The next chunk of the kind after `after` (null: from the row's start), on through the following measures.
    CMeasureChunk* NextChunkOfKind(const CMeasureChunk* after, TKindCode kind) const;
    CMeasureChunk* FindFirstVerticalEvent() const;
    // The width of the clef at the start of the row's first measure, and of the key signature at the start of a
    // measure of the row, for a staff space; as the line's insets reserve them.
    std::int32_t GetLeadingWidth(std::int32_t space) const;
    std::int32_t GetKeyWidth(int measureIndex, std::int32_t space) const;
    // Lyrics: the largest lyric line count of the row's events, whether there is any, whether a line is empty
    // in every event, and the staff position of the baseline: the first measure's (seven steps below the
    // bottom line unless the user dragged it).
    int GetLyricLineCount() const;
    bool HasLyrics() const { return GetLyricLineCount() > 0; }
    bool IsLyricLineEmpty(int line) const;
    std::int32_t GetLyricBaseline() const override;
    std::int32_t GetRowWidth() const override;

    // ILayoutItem.
    void RemoveLayoutBoxIndex(int index, int flags) override;
    void RemoveDragHandleIndex(int index) override;
    std::vector<int> GetDragHandles() const override { return m_handles; }
    bool IsOssia() const override;
    std::int32_t GetStaffSpace() const override { return m_staffSpace; }
    std::int32_t GetLeftX() const override { return m_leftX; }
    std::optional<std::int32_t> XInOwnerMeasure(ILayoutOwner& owner, std::int32_t x) const override;
    std::optional<std::int32_t> XInMeasureAt(std::int32_t x) const override;

    // The row's drag handles: indices into the score's handle pool, listed by their owners as they build them.
    void SetHandlePool(CDragHandlePool* pool) { m_handlePool = pool; }
    void AddDragHandle(int index) { m_handles.push_back(index); }
    const std::vector<int>& GetDragHandleIndices() const { return m_handles; }
    // Gives the handles back, then lets the owner of every symbol box and barline box make its handles in the
    // pool; every handle is told the row.
    void BuildHandles(CDragHandlePool& pool);
    bool HandlesBuilt() const { return m_handlesBuilt; }
    void ReleaseHandles();
    void RemoveHandle(int index);
    // Over a copy of the handle list, every handle of the kind whose owner is selected moves by (dx, dy); a
    // handle that an earlier move took out of the list is passed over.
    void MoveHandlesOf(COperationRecorder* recorder, std::int32_t dx, std::int32_t dy, std::int32_t kind) override;
    // The first handle whose last drawn device point lies within 3 pixels of (x, y) on both axes; null when none
    // does or the row has no pool.
    CDragHandle* FindHandleAt(std::int32_t deviceX, std::int32_t deviceY) const;
    // The handle with that identity, or null.
    CDragHandle* FindHandle(const TDragHandleIdentity& identity) const;

    std::vector<TOssiaExtent>& OssiaExtents() { return m_ossiaExtents; }
    const std::vector<TOssiaExtent>& GetOssiaExtents() const { return m_ossiaExtents; }
    // The span id of the extent that holds x (ends included), or 0.
    std::int32_t FindOssiaAt(std::int32_t x) const;

    // ICaretStaff.
    const void* PainterKey() const override { return this; }
    bool IsTablature() const override;
    int TopStep() const override { return m_topStep; }
    int BottomStep() const override { return m_bottomStep; }
    bool MeasureLinesAt(int x, int& firstLineStep, int& lineCount) const override;

private:
    // The ledger lines of the row's columns, then every symbol through its boxes, then the lyrics, at the row's
    // origin.
    void DrawSymbols(CScorePainter& painter, int flags) const;
    // Lyric widths and text sizes measured on the painter's device (boxes built later take them).
    void MeasureTexts(CScorePainter& painter) const;
    // Whether the document shows lyrics ("Lyric Appearance").
    bool ShowsLyrics() const;
    // Moves the boxes the measures listed into the list their flags choose.
    void SortIntoLists(std::vector<int>& built);

    std::vector<CMeasure*> m_measures;
    // The controllers' items, indices into the score's pools (null until first built).
    std::vector<int> m_velocityItems;
    std::vector<int> m_tempoItems;
    CLayoutBoxPool* m_velocityPool = nullptr;
    CLayoutBoxPool* m_tempoPool = nullptr;
    bool m_velocityBuilt = false;
    bool m_tempoBuilt = false;
    std::int32_t m_accelerandoFirst = -1;
    std::int32_t m_accelerandoLast = -1;
    std::vector<TOssiaExtent> m_ossiaExtents;
    std::vector<int> m_handles;
    CDragHandlePool* m_handlePool = nullptr;
    std::vector<int> m_boxes;  // indices into *m_boxPool
    std::vector<int> m_barlineBoxes;
    std::vector<int> m_drawOrder;  // the symbol boxes as the measures built them
    std::vector<int> m_lyricBoxes;
    bool m_laidOut = false;
    bool m_handlesBuilt = false;
    CLayoutBoxPool* m_boxPool = nullptr;
    CStaff* m_staff;
    CSystemLayout* m_line;
    std::int32_t m_spaceAbove = 0;
    std::int32_t m_spaceBelow = 0;
    std::int32_t m_staffSpace = 1;
    std::int32_t m_topStep = kInitialStep;
    std::int32_t m_bottomStep = kInitialStep;
    std::int32_t m_leftX = 0;
    std::int32_t m_topY = 0;
    std::int32_t m_rightX = 0;
    std::int32_t m_middleY = 0;
    std::uint32_t m_groupFlags = 0;
};

}  // namespace corv
