// The localizer manager base: record list, order and hand-over.

#include "recognition/localizers/CLocMgr.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/localizers/ISymbolHandOver.h"

#include <algorithm>
#include <utility>

namespace corv {

bool RectsTouch(const TRect32& a, const TRect32& b) {
    // Edges count as touching: a rectangle ending at 10 meets one starting at 10.
    return a.top <= b.bottom && a.bottom >= b.top && a.right >= b.left && a.left <= b.right;
}

int CLocMgr::Compare(int i, int j) const {
    const TLocMgrData& a = *m_data.at(static_cast<std::size_t>(i));
    const TLocMgrData& b = *m_data.at(static_cast<std::size_t>(j));
    // A negative result puts i first. Staves go in ascending order, but within a stave the larger
    // left edge comes first, so records run from right to left.
    if (a.stave != b.stave)
        return a.stave < b.stave ? -1 : 1;
    if (a.rect.left != b.rect.left)
        return a.rect.left > b.rect.left ? -1 : 1;
    return 0;
}

void CLocMgr::Swap(int i, int j) {
    std::swap(m_data.at(static_cast<std::size_t>(i)), m_data.at(static_cast<std::size_t>(j)));
}

// By default a record hands nothing over; MakeScoreObjects still sorts the list and selects the
// staves.
void CLocMgr::MakeScoreObject(int, ISymbolHandOver&, int) {}

void CLocMgr::BaseSort() {
    const int count = static_cast<int>(m_data.size());
    // A selection sort: each pass brings the first remaining record to p. The qualified calls use
    // this class's own order even if a derived manager declares another, and swapping exchanges
    // only pointers, so references to records stay good.
    for (int p = 0; p + 1 < count; ++p) {
        int candidate = p;
        for (int q = p + 1; q < count; ++q)
            if (CLocMgr::Compare(q, candidate) < 0)
                candidate = q;
        if (candidate != p)
            CLocMgr::Swap(candidate, p);
    }
}

void CLocMgr::Sort() {
    BaseSort();
}

void CLocMgr::ForEachByStave(ISymbolHandOver& builder, int cursor, const std::function<void(int i)>& handOver) {
    // Sorting first brings the records of a stave together, so SelectStave is called once per
    // stave, before its first record.
    BaseSort();
    for (int i = 0; i < static_cast<int>(m_data.size()); ++i) {
        if (i == 0 || m_data[i]->stave != m_data[i - 1]->stave)
            builder.SelectStave(cursor, m_data[i]->stave);
        handOver(i);
    }
}

void CLocMgr::MakeScoreObjects(ISymbolHandOver& builder, int cursor) {
    ForEachByStave(builder, cursor, [&](int i) { MakeScoreObject(i, builder, cursor); });
}

void CLocMgr::AddData(int stave, const TRect32& rect, int value) {
    auto record = std::make_unique<TLocMgrData>();
    record->stave = stave;
    record->rect = rect;
    record->value = value;
    Append(std::move(record));
}

void CLocMgr::AddCharData(int stave, const TRect32& rect, char value) {
    // The cast keeps codes above 127 positive where char is signed: the byte 0xE9 is stored as
    // 233, not -23.
    AddData(stave, rect, static_cast<unsigned char>(value));
}

bool CLocMgr::AddDataIfFree(int stave, const TRect32& rect, int value) {
    // Records of every stave are checked, not only those of the given one, and a single meeting
    // rectangle refuses the new record.
    for (const auto& held : m_data)
        if (RectsMeet(held->rect, rect))
            return false;
    AddData(stave, rect, value);
    return true;
}

TLocMgrData& CLocMgr::GetData(int i) {
    if (i < 0 || i >= static_cast<int>(m_data.size()))
        throw CLocExc_BadNum(i);
    return *m_data[static_cast<std::size_t>(i)];
}

const TLocMgrData& CLocMgr::GetData(int i) const {
    // The cast only reuses the range check above; the non-const version changes nothing itself.
    return const_cast<CLocMgr*>(this)->GetData(i);
}

void CLocMgr::RemoveAt(int i) {
    if (i < 0 || i >= static_cast<int>(m_data.size()))
        throw CLocExc_BadNum(i);
    m_data.erase(m_data.begin() + i);
}

bool CLocMgr::FindCovering(TRect32& rect) const {
    for (const auto& held : m_data)
        if (RectsTouch(held->rect, rect)) {
            // The caller's rectangle is replaced by that of the first touching record in list
            // order; when none touches, it stays as it was.
            rect = held->rect;
            return true;
        }
    return false;
}

bool CLocMgr::ContainsBox(const TRect32& box, int stave) const {
    for (const auto& held : m_data)
        if (held->stave == stave && held->rect.left <= box.left && held->rect.top <= box.top &&
            held->rect.right >= box.right && held->rect.bottom >= box.bottom)
            return true;
    return false;
}

void CLocMgr::InsertAt(int i, std::unique_ptr<TLocMgrData> record) {
    // An index out of range is pulled to the nearest end instead of throwing as RemoveAt does: -1
    // inserts at the front, and one past the count appends.
    m_data.insert(m_data.begin() + std::clamp(i, 0, static_cast<int>(m_data.size())), std::move(record));
}

}  // namespace corv
