#pragma once
// Marks in force over a stretch of a staff (clefs, dynamics) and what they govern. Each mark lists the measures
// it is in force at the start of, those it is in force at the end of, and the columns it governs inside
// measures. A measure's or column's own setter leaves the list of the mark it pointed at and joins the new
// mark's, so an item is listed once, by the one mark it points at: the helpers below rely on that. A staff
// chains the marks from measure to measure, each measure starting with the one the measure before it ends with.

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace corv {

// An item that joins was pointing elsewhere and is not listed yet; a search for it (the whole list, for a mark
// that governs a long passage) made relinking a staff grow with the square of its measures.
template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (item && (list.empty() || list.back() != item))
        list.push_back(item);
}

// Takes the item out of the list. The ends are tried first (a staff lets go of its measures last to first, or
// first to last, a closing staff from the front), then the place `sortedPlace` answers for a list kept in an
// order (the list's end for none), then the list from the back: a mark governing a long passage is not walked
// whole for each item that leaves it.
template <typename T, typename TPlace>
void RemoveListed(std::vector<T*>& list, const T* item, TPlace sortedPlace) {
    if (list.empty())
        return;
    if (list.back() == item) {
        list.pop_back();
        return;
    }
    if (list.front() == item) {
        list.erase(list.begin());
        return;
    }
    auto at = sortedPlace(list);
    if (at == list.end() || *at != item) {
        const auto fromBack = std::find(list.rbegin(), list.rend(), item);
        at = fromBack == list.rend() ? list.end() : std::next(fromBack).base();
    }
    if (at != list.end())
        list.erase(at);
}

template <typename T>
void RemoveListed(std::vector<T*>& list, const T* item) {
    RemoveListed(list, item, [](std::vector<T*>& unsorted) { return unsorted.end(); });
}

// Points a measure's start or end slot at a mark: the measure leaves the list of the mark it pointed at and joins
// the new mark's.
template <typename TMark, typename TMeasure>
void RepointMeasure(TMark*& slot, TMark* mark, TMeasure* measure, bool atEnd) {
    if (mark == slot)
        return;
    if (slot)
        slot->RemoveMeasure(measure, atEnd);
    slot = mark;
    if (mark)
        mark->AddMeasure(measure, atEnd);
}

// How the measures and columns a mark of type TMark governs point at it.
template <typename TMeasure, typename TMark, typename TEvent>
struct TGovernedLinks {
    TMark* (TMeasure::*startOf)() const;
    void (TMeasure::*setStart)(TMark*);
    TMark* (TMeasure::*endOf)() const;
    void (TMeasure::*setEnd)(TMark*);
    TMark* (TEvent::*markOf)() const;
    void (TEvent::*setMark)(TMark*);
};

// Empties a mark's lists and sets every measure and column still pointing at it to none. The lists are moved
// out first: each setter leaves the mark's lists.
template <typename TMeasure, typename TMark, typename TEvent>
void ReleaseGoverned(const TMark& mark, std::vector<TMeasure*>& starts, std::vector<TMeasure*>& ends,
                     std::vector<TEvent*>& events, const TGovernedLinks<TMeasure, TMark, TEvent>& links) {
    const std::vector<TMeasure*> heldStarts = std::move(starts);
    const std::vector<TMeasure*> heldEnds = std::move(ends);
    const std::vector<TEvent*> heldEvents = std::move(events);
    starts.clear();
    ends.clear();
    events.clear();
    for (TMeasure* measure : heldStarts) {
        if ((measure->*links.startOf)() == &mark)
            (measure->*links.setStart)(nullptr);
    }
    for (TMeasure* measure : heldEnds) {
        if ((measure->*links.endOf)() == &mark)
            (measure->*links.setEnd)(nullptr);
    }
    for (TEvent* event : heldEvents) {
        if ((event->*links.markOf)() == &mark)
            (event->*links.setMark)(nullptr);
    }
}

// Chains a staff's marks of one family again from the measure in `slot` on: that measure takes the mark the
// measure before it ends with (`endOf`), and so does each next one until a measure already starts with what it
// is handed (`startOf`): its links were made from that, and so were those after it. `chain` links a measure to
// the mark handed to it and answers the mark the measure ends with.
template <typename TMark, typename TStaff, typename TEndOf, typename TStartOf, typename TChain>
void RelinkMarksFrom(TStaff& staff, int slot, TEndOf endOf, TStartOf startOf, TChain chain) {
    TMark* inForce = nullptr;
    for (int before = std::min(slot, staff.GetMeasureCount()) - 1; before >= 0; --before) {
        if (const auto* measure = staff.GetMeasure(before)) {
            inForce = std::invoke(endOf, *measure);
            break;
        }
    }
    for (int at = std::max(slot, 0); at < staff.GetMeasureCount(); ++at) {
        auto* measure = staff.GetMeasure(at);
        if (!measure)
            continue;
        if (at > slot && std::invoke(startOf, *measure) == inForce)
            break;
        inForce = std::invoke(chain, *measure, inForce);
    }
}

}  // namespace corv
