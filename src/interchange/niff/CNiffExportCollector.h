#pragma once
// Lays a score out through the score painter (printing mode, zoom 100, no display) and turns one staff entry of
// one system line at a time into positioned records for the NIFF export: barlines, clefs, signatures, vertical
// events with their stems, noteheads and rests, and the other symbols of the staff's measures, each with its
// layout box in page units. x values are relative to the left end of the line, top and bottom to the staff's
// top line (larger is lower on the page).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/KindCode.h"

namespace corv {

class CLongChunkData;
class CMeasure;
class CPart;
class CScore;
class CScorePage;
class CScorePainter;
class CScoreObject;
class CStaffLayout;
class CSystemLayout;

struct TNiffRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct TNiffPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct TNiffRecord {
    TKindCode kind = 0;
    const CScoreObject* object = nullptr;
    std::int32_t x = 0;
    TNiffRect box;
    bool hasBox = false;
    // A slur's curve: start, first control point, second control point, end.
    TNiffPoint points[4];
};

class CNiffExportCollector {
public:
    CNiffExportCollector();
    ~CNiffExportCollector();
    CNiffExportCollector(const CNiffExportCollector&) = delete;
    CNiffExportCollector& operator=(const CNiffExportCollector&) = delete;

    // Lays out every page of the score with a painter of its own; all selections none.
    void Init(CScore& score);
    bool SelectPart(int i);
    bool SelectPage(int i);
    bool SelectLine(int i);
    bool SelectStaff(int i);

    CScorePage* Page() const { return m_page; }
    CSystemLayout* Line() const { return m_line; }
    CStaffLayout* Staff() const { return m_staff; }
    int StaffEntryCount() const;
    // The index within its part of the staff of entry i of the current line; -1 without entry i.
    int StaffNumber(int i) const;
    // The rectangle of staff entry i on its page, inside the page's margins and the line's insets, x `units`
    // / 9144 (page units are 9144 per inch).
    TNiffRect GetStaffRect(std::int32_t units, int i) const;
    TNiffRect GetLineRect(std::int32_t units) const;
    // Page width and height x units / 9144.
    std::int32_t PageWidth(std::int32_t units) const;
    std::int32_t PageHeight(std::int32_t units) const;

    // Fills the records of the current staff entry.
    void Collect();
    const std::vector<TNiffRecord>& Records() const { return m_records; }
    int SetCursor(int i);
    int NextRecord();
    int FindNextRecord(TKindCode kind, int after) const;
    TKindCode RecordKind(int i) const;
    const CScoreObject* RecordObject(int i) const;
    std::int32_t RecordX(int i, std::int32_t units) const;
    TNiffRect RecordRect(int i, std::int32_t units) const;
    int FindRecord(const CScoreObject* object) const;
    // Point k (0..3) of a slur record, x units / 9144.
    TNiffPoint RecordPoint(int i, int k, std::int32_t units) const;
    int Cursor() const { return m_cursor; }

    static std::int32_t Convert(std::int64_t value, std::int32_t units) {
        return static_cast<std::int32_t>(value * units / 9144);
    }

private:
    void CollectMeasure(const CMeasure& measure, bool firstOfLine);
    void AddSymbol(const CScoreObject& object, TKindCode kind);
    void AddSpan(const CScoreObject& anchor, TKindCode kind);
    void AddBarline(const CScoreObject* barline, std::int32_t x);
    bool BoxOf(const CScoreObject& object, TNiffRect& box, std::int32_t& x) const;
    int PainterPageIndex() const;

    CScore* m_score = nullptr;
    std::unique_ptr<CScorePainter> m_painter;
    std::vector<const CScorePage*> m_painterPages;
    CPart* m_part = nullptr;
    CScorePage* m_page = nullptr;
    CSystemLayout* m_line = nullptr;
    CStaffLayout* m_staff = nullptr;
    int m_partIndex = -1;
    int m_pageIndex = -1;
    int m_lineIndex = -1;
    int m_staffIndex = -1;
    std::int32_t m_topLineY = 0;
    std::vector<TNiffRecord> m_records;
    int m_cursor = -1;
    // The boxes of the first and last piece of every spanning marking drawn on the current staff entry.
    std::map<const CLongChunkData*, std::pair<TNiffRect, TNiffRect>> m_pieceBoxes;
};

}  // namespace corv
