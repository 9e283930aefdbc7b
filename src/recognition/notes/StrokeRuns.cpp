// Stroke runs of the sign passes: column runs of a profile, strips of found symbols taken out, three zone lists
// merged, and the sorted list of found-symbol rectangles.

#include "recognition/notes/StrokeRuns.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/StaveZones.h"

#include <algorithm>

namespace corv {

int CollectColumnRuns(int threshold, const TRleRect& rect, std::span<const int> profile, TStrokeRunList& list) {
    const int columns = std::min<int>(rect.right - rect.left, static_cast<int>(profile.size()));
    int c = 0;
    while (c < columns) {
        if (profile[c] < threshold) {
            ++c;
            continue;
        }
        const int start = c;
        int largest = 0;
        while (c < columns && profile[c] >= threshold)
            largest = std::max(largest, profile[c++]);
        if (!list.Append(rect.left + start, c - start, largest, 0))
            break;
        ++c;  // the column after a run is below the threshold
    }
    return list.Count();
}

int SubtractStripProfile(const TRleRect& zone, std::span<int> zoneProfile, const TRleRect& strip,
                         std::span<const int> stripProfile) {
    TRleRect common;
    if (!IntersectRect16(common, zone, strip))
        return 0;
    for (int x = common.left; x < common.right; ++x) {
        const std::size_t zi = static_cast<std::size_t>(x - zone.left);
        const std::size_t si = static_cast<std::size_t>(x - strip.left);
        if (zi < zoneProfile.size() && si < stripProfile.size())
            zoneProfile[zi] -= stripProfile[si];
    }
    return 1;
}

int MergeStrokeRuns(TStrokeRunList& merged, TStrokeRunList& above, TStrokeRunList& stave, TStrokeRunList& below,
                    int unit) {
    // Read order on equal x: the stave zone, then below, then above.
    TStrokeRunList* lists[3] = {&stave, &below, &above};
    int at[3];
    for (int k = 0; k < 3; ++k) {
        lists[k]->w[lists[k]->NextFree()] = 0x7fff;  // end mark; the list keeps four spare words for it
        at[k] = lists[k]->PassStart();
    }
    const int limit = unit <= 3 ? 2 : unit / 2;
    const int grow = unit & ~1;
    for (;;) {
        int pick = -1;
        for (int k = 0; k < 3; ++k)
            if (at[k] < lists[k]->NextFree() && (pick < 0 || lists[k]->w[at[k]] < lists[pick]->w[at[pick]]))
                pick = k;
        if (pick < 0)
            break;
        const std::int16_t* run = &lists[pick]->w[at[pick]];
        at[pick] += 4;
        const int x = run[0];
        const int width = run[1];
        const int prev = merged.NextFree() - 4;
        const bool hasPrevious = prev >= merged.PassStart();
        const int gap = hasPrevious ? x - (merged.w[prev] + merged.w[prev + 1]) + unit : limit + 1;
        if (gap > limit) {
            if (!merged.Append(x - unit / 2, width + grow, std::max(run[2] / 4, 2 * unit), run[3]))
                break;
            continue;
        }
        const int prevEnd = merged.w[prev] + merged.w[prev + 1];
        const int left = std::min<int>(merged.w[prev], x - unit / 2);
        const int end = std::max(prevEnd, x + width + grow);
        merged.w[prev] = static_cast<std::int16_t>(left);
        merged.w[prev + 1] = static_cast<std::int16_t>(end - left);
        merged.w[prev + 2] = static_cast<std::int16_t>(std::max<int>(merged.w[prev + 2], run[2] / 4));
    }
    return merged.Count();
}

int InsertFoundRect(const TRleRect& rect, TFoundRectList& list) {
    if (list.NextFree() + 4 > kFoundRectListWords) {
        list.overflowed = true;
        return 0;
    }
    int i = list.NextFree();
    while (i > kListFirstEntry) {
        const std::int16_t* before = &list.w[i - 4];
        if (before[0] < rect.left || (before[0] == rect.left && before[1] < rect.top))
            break;
        std::copy(before, before + 4, &list.w[i]);
        i -= 4;
    }
    list.w[i] = rect.left;
    list.w[i + 1] = rect.top;
    list.w[i + 2] = rect.right;
    list.w[i + 3] = rect.bottom;
    list.w[0] = static_cast<std::int16_t>(list.NextFree() + 4);
    list.w[1] = static_cast<std::int16_t>(i);
    return 1;
}

std::vector<TRleRect> FoundStrips(const TRleRect& zone, const TFoundRectList* found, int spacing, bool toTop,
                                  int pageWidth, int pageHeight) {
    std::vector<TRleRect> strips;
    if (!found)
        return strips;
    for (int i = kListFirstEntry; i < found->NextFree(); i += 4) {
        TRleRect strip;
        if (!IntersectRect16(strip, zone, FoundRect(*found, i)))
            continue;
        InflateRectInPage(strip, spacing, 0, pageWidth, pageHeight);
        if (toTop)
            strip.top = zone.top;
        else
            strip.bottom = zone.bottom;
        if (!strips.empty())
            strip.left = static_cast<std::int16_t>(std::max<int>(strip.left, strips.back().right + spacing));
        if (!IsRectEmpty16(strip))
            strips.push_back(strip);
    }
    return strips;
}

int CollectZoneStrokeRuns(const CRleImage& image, const TStaveEntry& entry, const TStaveZones& zones,
                          TZoneStrokeLists& lists) {
    if (IsRectEmpty16(zones.above))
        return 0;
    const int s = entry.spacing;
    struct TZone {
        const TRleRect& rect;
        TStrokeRunList& list;
        const TFoundRectList* found;
        bool toTop;
        bool isStave;
    };
    const TZone zoneList[3] = {
        {zones.above, lists.above, lists.foundUpper, true, false},
        {zones.stave, lists.stave, lists.foundUpper, true, true},
        {zones.below, lists.below, lists.foundLower, false, false},
    };
    std::vector<int> profile;
    std::vector<int> strip;
    for (const TZone& zone : zoneList) {
        zone.list.MarkPassStart();
        if (IsRectEmpty16(zone.rect))
            continue;
        int least = 0;
        int largest = 0;
        int mean = 0;
        profile.assign(static_cast<std::size_t>(zone.rect.right - zone.rect.left), 0);
        image.ColumnProfile(zone.rect, least, largest, mean, profile);
        for (const TRleRect& cut : FoundStrips(zone.rect, zone.found, s, zone.toTop, image.Width(), image.Height())) {
            int a = 0;
            int b = 0;
            int c = 0;
            strip.assign(static_cast<std::size_t>(cut.right - cut.left), 0);
            image.ColumnProfile(cut, a, b, c, strip);
            SubtractStripProfile(zone.rect, profile, cut, strip);
        }
        const int threshold = s / 2 + (zone.isStave ? entry.typicalBlack : mean) + s;
        const int first = zone.list.NextFree();
        CollectColumnRuns(threshold, zone.rect, profile, zone.list);
        for (int i = first; i < zone.list.NextFree(); i += 4)
            zone.list.w[i + 3] = static_cast<std::int16_t>((zone.rect.top + zone.rect.bottom) / 2);
    }
    lists.merged.MarkPassStart();
    MergeStrokeRuns(lists.merged, lists.above, lists.stave, lists.below, image.Unit());
    return 1;
}

}  // namespace corv
