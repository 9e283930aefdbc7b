#pragma once
// Lookups in the owning lists of the MIDI model (the model's parts, a part's tracks and systems, a track's
// measures): by position, by address and by object id.

#include <cstdint>
#include <memory>
#include <vector>

namespace corv {

// The object at the index; null outside the list.
template <typename T>
T* OwnedAt(const std::vector<std::unique_ptr<T>>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)].get()
                                                                       : nullptr;
}

// The object's index; -1 when the list does not hold it.
template <typename T>
int IndexOfOwned(const std::vector<std::unique_ptr<T>>& list, const T* object) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == object)
            return static_cast<int>(i);
    }
    return -1;
}

// The first object with the id; null when none has it.
template <typename T>
T* FindOwnedById(const std::vector<std::unique_ptr<T>>& list, std::int32_t id) {
    for (const auto& object : list) {
        if (object->GetId() == id)
            return object.get();
    }
    return nullptr;
}

}  // namespace corv
