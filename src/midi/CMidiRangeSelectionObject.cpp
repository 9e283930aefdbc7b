/*
 * Recursive walks over a tree of MIDI containers: each handles the object itself and hands the
 * same call to its children through ForEachChild, parent first when marking or selecting, children
 * first in the other walks.
 */
#include "midi/CMidiRangeSelectionObject.h"

namespace corv {

// A false includeSelf is passed down unchanged, so nested containers using this walk skip
// themselves too.
void CMidiRangeSelectionObject::MarkAll(bool includeSelf) {
    if (includeSelf)
        Mark();
    ForEachChild([includeSelf](CMidiRangeSelectionObject& child) { child.MarkAll(includeSelf); });
}

void CMidiRangeSelectionObject::UnmarkAll(bool includeSelf) {
    ForEachChild([includeSelf](CMidiRangeSelectionObject& child) { child.UnmarkAll(includeSelf); });
    if (includeSelf)
        Unmark();
}

void CMidiRangeSelectionObject::SelectRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) {
    // Must precede the child walk, which passes on the stored range, not the arguments: with
    // extent 1920, 2000..2400 is stored as -1..-1, so the children get an unbounded range.
    TakeRange(start, end, GetExtent());
    Select();
    ForEachChild([this, channelMask](CMidiRangeSelectionObject& child) {
        child.SelectRange(m_rangeStart, m_rangeEnd, channelMask);
    });
}

void CMidiRangeSelectionObject::SelectAll(bool includeSelf) {
    ClearRange();
    if (includeSelf)
        Select();
    ForEachChild([includeSelf](CMidiRangeSelectionObject& child) { child.SelectAll(includeSelf); });
}

void CMidiRangeSelectionObject::DeselectAll(bool includeSelf) {
    // The range is dropped even when includeSelf is false and the object keeps its selection.
    ClearRange();
    ForEachChild([includeSelf](CMidiRangeSelectionObject& child) { child.DeselectAll(includeSelf); });
    if (includeSelf)
        Deselect();
}

void CMidiRangeSelectionObject::SetCopyMarkAll(bool value, bool includeSelf) {
    ForEachChild([value, includeSelf](CMidiRangeSelectionObject& child) { child.SetCopyMarkAll(value, includeSelf); });
    if (includeSelf)
        SetCopyMark(value);
}

void CMidiRangeSelectionObject::TakeSelectionAll(bool includeSelf) {
    ForEachChild([includeSelf](CMidiRangeSelectionObject& child) { child.TakeSelectionAll(includeSelf); });
    if (includeSelf)
        TakeSelection();
}

}  // namespace corv
