#pragma once
// A MIDI model object that contains others (the model root, a part, a track, a measure): it carries a
// selected tick range and passes marking, selection and copy marks on to its children. The walks here serve
// the containers of containers (the model's parts, a part's tracks, a track's measures); a measure, whose
// children are events, has walks of its own.

#include <cstdint>
#include <functional>

#include "midi/CMidiObject.h"

namespace corv {

class CMidiRangeSelectionObject : public CMidiObject {
public:
    using CMidiObject::CMidiObject;

    std::int32_t GetRangeStart() const { return m_rangeStart; }
    std::int32_t GetRangeEnd() const { return m_rangeEnd; }

    virtual void MarkAll(bool includeSelf);
    virtual void UnmarkAll(bool includeSelf);
    // Selects the object and the children that lie in start..end (both inclusive, ticks relative to this
    // object; -1 = unbounded); channel events only on the channels of the mask. A range that starts at or
    // after the object's end selects every child whole.
    virtual void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask);
    virtual void SelectAll(bool includeSelf);
    // Selects the object whole with everything in it, whatever range it had (the MIDI editor's "whole time
    // range" and a click on a track's label).
    void SelectWholeRange() { SelectAll(true); }
    virtual void DeselectAll(bool includeSelf);
    virtual void SetCopyMarkAll(bool value, bool includeSelf);
    virtual void TakeSelectionAll(bool includeSelf);

protected:
    using TChildVisit = std::function<void(CMidiRangeSelectionObject&)>;
    // Visits the children in order.
    virtual void ForEachChild(const TChildVisit& visit) = 0;
    // The end of what the object covers, in its own ticks.
    virtual std::int32_t GetExtent() const = 0;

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
