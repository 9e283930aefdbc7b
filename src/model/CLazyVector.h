#pragma once
// A list that costs one pointer while it is empty: the items live in a std::vector made on the first change.
// For the lists that nearly every symbol carries and few fill (a chord's tuplets and covering lines, an event's
// lyrics), where an empty std::vector would take three pointers in each of a long score's hundred thousand
// symbols.
//
// Reading goes through Items() (or begin/end), which answers one shared empty vector while nothing was added;
// changing goes through Edit(), which makes the vector. Clear() gives the room back.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace corv {

template <class T>
class CLazyVector {
public:
    CLazyVector() = default;
    CLazyVector(const CLazyVector& other)
        : m_items(other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.m_items)) {}
    CLazyVector& operator=(const CLazyVector& other) {
        if (this != &other)
            m_items = other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.m_items);
        return *this;
    }
    CLazyVector(CLazyVector&&) noexcept = default;
    CLazyVector& operator=(CLazyVector&&) noexcept = default;

    const std::vector<T>& Items() const { return m_items ? *m_items : NoItems(); }
    std::vector<T>& Edit() {
        if (!m_items)
            m_items = std::make_unique<std::vector<T>>();
        return *m_items;
    }
    // The items, leaving the list empty.
    std::vector<T> Take() {
        std::vector<T> items;
        if (m_items)
            items = std::move(*m_items);
        m_items.reset();
        return items;
    }
    void Clear() { m_items.reset(); }
    // Adds `item` unless it is listed already; answers whether it was added.
    bool AddOnce(const T& item) {
        if (std::find(begin(), end(), item) != end())
            return false;
        Edit().push_back(item);
        return true;
    }
    // Takes every item equal to `item` off the list; answers whether there was one.
    bool Erase(const T& item) {
        if (!m_items)
            return false;
        const auto kept = std::remove(m_items->begin(), m_items->end(), item);
        const bool found = kept != m_items->end();
        m_items->erase(kept, m_items->end());
        return found;
    }

    bool empty() const { return !m_items || m_items->empty(); }
    std::size_t size() const { return m_items ? m_items->size() : 0; }
    const T& operator[](std::size_t i) const { return (*m_items)[i]; }
    typename std::vector<T>::const_iterator begin() const { return Items().begin(); }
    typename std::vector<T>::const_iterator end() const { return Items().end(); }

private:
    static const std::vector<T>& NoItems() {
        static const std::vector<T> none;
        return none;
    }

    std::unique_ptr<std::vector<T>> m_items;
};

}  // namespace corv
