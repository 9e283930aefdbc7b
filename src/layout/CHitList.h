#pragma once
// What a rubber band in the score view touched: candidates (objects under the band), accepted hits (symbols that
// passed the edit mode's filter) and selected measures, with the band they came from. The score editor owns the
// list while the user drags; the objects belong to the score and are never deleted here.

#include <list>
#include <memory>

#include "platform/gdi/GdiTypes.h"

namespace corv {

class CChunk;
class CMeasure;
class CScoreObject;
class CSelectionRect;
class CSystemManager;

// The editor's highlighting, which the list drives when it shows or hides what the band touched.
class IHitHighlighter {
public:
    virtual ~IHitHighlighter() = default;
    // Redraws the object's box highlighted (`on`) or plain.
    virtual void HighlightBox(CScoreObject& object, bool on) = 0;
    virtual void HighlightMeasure(CMeasure& measure, bool on) = 0;
};

class CHitList {
public:
    CHitList() = default;
    ~CHitList();
    CHitList(const CHitList&) = delete;
    CHitList& operator=(const CHitList&) = delete;

    // Keeps `rect` (not owned, may be null) and copies its start and end client points.
    void AttachSelection(CSelectionRect* rect);
    CSelectionRect* GetSelection() const { return m_selection; }

    bool IsEmpty() const { return m_candidates.empty() && m_hits.empty() && m_measures.empty(); }
    void ClearCandidates() { m_candidates.clear(); }
    void ClearHits() { m_hits.clear(); }
    void AddCandidate(CScoreObject* object) { m_candidates.push_back(object); }
    // Appends a symbol to the accepted hits (the selection set).
    void AddObject(CChunk* chunk) { m_hits.push_back(chunk); }
    void AddMeasure(CMeasure* measure) { m_measures.push_back(measure); }
    bool ContainsCandidate(const CScoreObject* object) const;
    bool ContainsMeasure(const CMeasure* measure) const;

    // Of the selected measures (only those of staff `staffIndex` unless it is -1), the one whose staff comes
    // first in its part, then whose system comes first; null when none qualifies.
    CMeasure* FindFirstMeasure(int staffIndex) const;
    // Smallest and largest index of the pages the selected measures' systems stand on; INT_MAX and -1 when
    // there are none (a system on no laid-out page has no page).
    int GetFirstPageIndex() const;
    int GetLastPageIndex() const;

    void SelectAll();
    void HighlightAll(IHitHighlighter& editor, bool on);

    // The score editor's selection operations. The area is the band's rectangle in layout units, or the
    // current page's after Select All.
    void SetArea(const CRect& area) { m_area = area; }
    // 0 when made, 1 after a left-button band, 2 after a right-button (measure) band.
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    const CRect& GetArea() const { return m_area; }
    // The hits become the candidates that are chunks (the candidates passed the edit mode's filter when they
    // were collected).
    void FilterHits();
    // Widens the measures to the block of every staff and system between the smallest and largest staff and
    // system index among them, staff by staff and system by system, each highlighted; so a band over parts
    // of two staves selects whole bars of both. Answers the first staff index, -1 without measures.
    int ExpandToMeasureBlock(const CSystemManager& manager);
    // Rebuilds the measures from the hits: a chord gives its vertical event's measure, any other measure-level
    // symbol its own; each once, in order of first appearance. Without any the measures stay as they were.
    void CollectMeasuresOfObjects();
    // The candidates and measures of this list that `other` does not hold.
    std::unique_ptr<CHitList> Subtract(const CHitList& other) const;
    // -2 without hits; the voice every hit shares; -1 as soon as two differ.
    int GetCommonVoice() const;

    const std::list<CScoreObject*>& Candidates() const { return m_candidates; }
    const std::list<CChunk*>& Hits() const { return m_hits; }
    const std::list<CMeasure*>& Measures() const { return m_measures; }
    // Client points of the band as attached: start x, start y, end x, end y.
    int StartClientX() const { return m_startX; }
    int StartClientY() const { return m_startY; }
    int EndClientX() const { return m_endX; }
    int EndClientY() const { return m_endY; }

private:
    std::list<CScoreObject*> m_candidates;
    std::list<CChunk*> m_hits;
    std::list<CMeasure*> m_measures;
    CSelectionRect* m_selection = nullptr;
    int m_startX = 0;
    int m_startY = 0;
    int m_endX = 0;
    int m_endY = 0;
    CRect m_area;
    int m_state = 0;
};

}  // namespace corv
