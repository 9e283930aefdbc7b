#pragma once
// A MIDI model object that contains others (the model root, a part, a track, a measure): it carries a
// selected tick range and passes marking, selection and copy marks on to its children.

#include <cstdint>

#include "midi/CMidiObject.h"

namespace corv {

class CMidiRangeSelectionObject : public CMidiObject {
public:
    using CMidiObject::CMidiObject;

    std::int32_t GetRangeStart() const { return m_rangeStart; }
    std::int32_t GetRangeEnd() const { return m_rangeEnd; }

    virtual void MarkAll(bool includeSelf) = 0;
    virtual void UnmarkAll(bool includeSelf) = 0;
    // Selects the object and the children that lie in start..end (both inclusive, ticks relative to this
    // object; -1 = unbounded); channel events only on the channels of the mask.
    virtual void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) = 0;
    virtual void SelectAll(bool includeSelf) = 0;
    virtual void DeselectAll(bool includeSelf) = 0;
    virtual void SetCopyMarkAll(bool value, bool includeSelf) = 0;
    virtual void TakeSelectionAll(bool includeSelf) = 0;

protected:
    void SetRange(std::int32_t start, std::int32_t end) {
        m_rangeStart = start;
        m_rangeEnd = end;
    }
    void ClearRange() { SetRange(-1, -1); }
    // Step 1 of a range selection: the range holds when it starts before the object's extent.
    void TakeRange(std::int32_t start, std::int32_t end, std::int32_t extent) {
        if (start < extent)
            SetRange(start, end);
        else
            ClearRange();
    }

private:
    std::int32_t m_rangeStart = -1;
    std::int32_t m_rangeEnd = -1;
};

}  // namespace corv
