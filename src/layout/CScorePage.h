#pragma once
// One laid-out page of a part: a copy of its page template, the system lines placed on it top to bottom, its
// index in the part and the heights kept for the title and the composer. Pages exist only in memory: the part
// owns its list and pagination rebuilds it after every edit. The page owns its lines. Page units.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layout/CPageTemplate.h"
#include "layout/CSystemLayout.h"

namespace corv {

class COperationRecorder;
class CPart;
class CStaff;
class CScorePainter;
struct CBitmapView;
class CStaffLayout;
class IPropertiesOwner;
class ISignMeasurer;

class CScorePage {
public:
    static constexpr std::int32_t kTitleHeight = 4572;     // half an inch
    static constexpr std::int32_t kComposerHeight = 3048;  // a third of an inch

    CScorePage(const CPageTemplate& pageTemplate, int pageIndex, CPart* part);
    ~CScorePage();
    CScorePage(const CScorePage&) = delete;
    CScorePage& operator=(const CScorePage&) = delete;

    // Justifies the line to the content width and builds its staff entries; a page that already holds a line
    // refuses it (false) when it does not fit the content height below the header or starts with a page break.
    // A line taller than the content height is squeezed by the excess. An accepted line is owned by the page.
    bool AddLine(std::unique_ptr<CSystemLayout>& line);
    // Long view: the page becomes exactly as tall as its header and first line with the margins.
    void FitLongView();
    // Lets go of the lines from index `count` on, and of the height they took.
    void DropLinesFrom(int count);

    const CPageTemplate& GetTemplate() const { return m_template; }
    std::int32_t GetWidth() const { return m_template.GetWidth(); }
    std::int32_t GetHeight() const { return m_template.GetHeight(); }
    std::int64_t GetContentWidth() const;
    std::int64_t GetContentHeight() const;
    int GetPageIndex() const { return m_pageIndex; }
    CPart* GetPart() const { return m_part; }
    std::int64_t GetUsedHeight() const { return m_usedHeight; }
    std::int32_t GetTitleHeight() const { return m_titleHeight; }
    std::int32_t GetComposerHeight() const { return m_composerHeight; }
    void SetHeaderHeights(std::int32_t title, std::int32_t composer);
    // The page's number among all pages of the score, set after every pagination.
    int GetPageNumber() const { return m_pageNumber; }
    void SetPageNumber(int number) { m_pageNumber = number; }
    // The widths of the signs at the lines' starts; the symbols' own by default, null for none.
    void SetSignMeasurer(const ISignMeasurer* measurer) { m_measurer = measurer; }

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    CSystemLayout* GetLine(int index) const;
    int IndexOfLine(const CSystemLayout* line) const;
    bool IsFirstLine(const CSystemLayout* line) const;
    bool IsLastLine(const CSystemLayout* line) const;
    // Top margin + header heights + the heights of the lines above; the sum over all lines for one not here.
    std::int32_t GetLineTop(const CSystemLayout* line) const;
    // The line whose systems' indexes span the given index, or null.
    CSystemLayout* FindLineBySystemIndex(int index) const;
    // The line whose first and last systems' start barlines carry bar numbers around the given one, or null.
    CSystemLayout* FindLineByBarNumber(std::int32_t barNumber) const;
    CSystemLayout* FindLineOfSystem(const CSystem* system) const;
    // The staff entry under a page point on the first line that has one, or null.
    CStaffLayout* HitTestLine(std::int32_t x, std::int32_t y, CSystemLayout** line) const;
    // The staff entry nearest a page point over all lines (the first on a tie), or null on a page without staves.
    CStaffLayout* FindNearestLine(std::int32_t x, std::int32_t y, CSystemLayout** line) const;

    // Painting (CStaffLayoutDrawing.cpp). Registers the page and then its lines with the painter (which builds
    // the lines' staff handles).
    void RegisterLayout(CScorePainter& painter);
    // The page number as the document's page-number settings ask, the title and composer in the header room,
    // then every line. `properties` are the document's (null: the settings' defaults). The sheet itself is the
    // caller's: a view draws it, printing does not. `handlesLine`, when it is one of the page's lines, draws its
    // staff handles (the editor's current line in Properties mode).
    void Draw(CScorePainter& painter, const IPropertiesOwner* properties,
              const CSystemLayout* handlesLine = nullptr) const;
    // Every line's rows take their places from the painter.
    void PrepareStaffReferences(CScorePainter& painter);
    // A rubber band in page units passed to every line (CSystemLayout::CollectMeasuresInRect, SelectBoxesInRect).
    void CollectMeasuresInRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                               std::vector<CMeasure*>& measures) const;
    void SelectBoxesInRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                           const std::vector<TKindCode>* filter = nullptr) const;
    // Whether the part has a scanned page image for this page, with its file and page in the file.
    bool GetPageImage(std::string& path, int& pageInFile) const;
    // The sheet as an image page and, with a bitmap, the scanned page in it.
    void DrawPageImage(CScorePainter& painter, const CBitmapView* bitmap, const CRect& visible) const;
    // Lays out the symbols of every line of the page in the pool's boxes, so that Draw shows them.
    void BuildLayoutBoxes(CLayoutBoxPool& pool);
    // Line commands over the page (StaffRowCommands.cpp): the staff hidden in every line from the system index
    // on that shows it (CStaffLayout::HideStaff); the layout copied to the systems of every line.
    bool HideStaffFromSystem(COperationRecorder* recorder, const CStaff& staff, int firstSystem);
    bool CopyLineLayouts(COperationRecorder* recorder);

    // Navigation and questions (CScorePageLines.cpp). The line above and below a line of the page (null: the
    // page's last, resp. first line); at the page's edge, with `leavePage`, the neighbouring page's nearest line.
    CSystemLayout* GetPreviousLine(const CSystemLayout* line, bool leavePage) const;
    CSystemLayout* GetNextLine(const CSystemLayout* line, bool leavePage) const;
    // The part's page before and after this one, null at the ends or without a part.
    CScorePage* GetPreviousPage() const;
    CScorePage* GetNextPage() const;
    bool IsFirstPage() const;
    std::pair<std::int32_t, std::int32_t> GetSize() const { return {GetWidth(), GetHeight()}; }
    std::string GetSizeText(bool metricUnits) const { return m_template.GetSizeText(metricUnits); }
    const ISignMeasurer* GetSignMeasurer() const { return m_measurer; }
    // Full layout of every line: insets, boxes and drag handles.
    void LayoutSystems(CLayoutBoxPool& boxes, CDragHandlePool& handles);

private:
    CPageTemplate m_template;
    std::vector<std::unique_ptr<CSystemLayout>> m_lines;
    std::int64_t m_usedHeight = 0;
    int m_pageIndex;
    CPart* m_part;
    std::int32_t m_titleHeight = 0;
    std::int32_t m_composerHeight = 0;
    int m_pageNumber = 0;
    const ISignMeasurer* m_measurer = nullptr;
};

}  // namespace corv
