#pragma once
// The base of the localizer managers: the list of found objects of one symbol kind on a page, each tied to a page
// stave and a rectangle. Records are added while the page is analysed and handed to the page score, right to left
// within each stave, when it ends. The page localizer owns one manager per kind and empties them all at the end
// of every page; a manager owns its records.

#include "recognition/driver/TRleRect.h"

#include <functional>
#include <memory>
#include <vector>

namespace corv {

class CEraseMask;
class ISymbolHandOver;

// One found object. The kinds that keep more derive their records from it; a manager's records all have one form.
struct TLocMgrData {
    virtual ~TLocMgrData() = default;
    int stave = 0;  // page stave, 0 the topmost
    TRect32 rect;   // page pixels
    int value = 0;  // kind-specific: clef code, count read, character code ...
};

// The inclusive test of FindCovering: edges that only touch count.
bool RectsTouch(const TRect32& a, const TRect32& b);

class CLocMgr {
public:
    CLocMgr() = default;
    CLocMgr(const CLocMgr&) = delete;
    CLocMgr& operator=(const CLocMgr&) = delete;
    virtual ~CLocMgr() = default;

    // Negative exactly when record i comes first: the lower stave, then within a stave the larger left edge.
    virtual int Compare(int i, int j) const;
    virtual void Swap(int i, int j);
    virtual int GetCount() const { return static_cast<int>(m_data.size()); }
    // Hands record i to the builder; the base makes nothing.
    virtual void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor);
    virtual void RemoveAll() { m_data.clear(); }
    // A selection sort (not stable) by Compare.
    virtual void Sort();
    // Sorts with the base sort, whatever Sort does for this kind, then hands every record over in that order,
    // putting the cursor on each stave once, at the first of its records.
    virtual void MakeScoreObjects(ISymbolHandOver& builder, int cursor);
    // Erases every record's rectangle from the page image (defined in SymbolErasure.cpp).
    virtual void EraseFromImage(CEraseMask& mask);

    // Appends a plain record; duplicates are allowed. The character form keeps only the value's low byte.
    void AddData(int stave, const TRect32& rect, int value);
    void AddCharData(int stave, const TRect32& rect, char value);
    // Appends a position-only record (stave and box), as the symbol matcher keeps the boxes it examined and the
    // verifiers the boxes they took.
    void AddBox(int stave, const TRect32& box) { AddData(stave, box, 0); }
    // Appends a position-only record of a rectangle as it stands (the trash keeps the boxes of a key change's
    // cancelling naturals so).
    void AddRect(int stave, const TRect32& rect) { AddData(stave, rect, 0); }
    // True when a record of stave `stave` holds `box` whole (edges may coincide).
    bool ContainsBox(const TRect32& box, int stave) const;
    // Appends a plain record unless its rectangle meets the rectangle of a record already held; true when appended.
    bool AddDataIfFree(int stave, const TRect32& rect, int value);
    // Record i; throws CLocExc_BadNum(i) outside 0 .. count - 1.
    TLocMgrData& GetData(int i);
    const TLocMgrData& GetData(int i) const;
    // Removes record i (later ones move down); throws CLocExc_BadNum(i) outside 0 .. count - 1.
    void RemoveAt(int i);
    // The first record whose rectangle touches or overlaps `rect` (edges inclusive): `rect` becomes its rectangle.
    bool FindCovering(TRect32& rect) const;

protected:
    void Append(std::unique_ptr<TLocMgrData> record) { m_data.push_back(std::move(record)); }
    void InsertAt(int i, std::unique_ptr<TLocMgrData> record);
    void BaseSort();
    // Sorts with the base sort, then calls `handOver` with the index of every record in that order, putting the
    // cursor on each stave once, at the first of its records.
    void ForEachByStave(ISymbolHandOver& builder, int cursor, const std::function<void(int i)>& handOver);

private:
    std::vector<std::unique_ptr<TLocMgrData>> m_data;
};

}  // namespace corv
