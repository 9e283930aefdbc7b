// Stroke runs of the sign passes: column runs of a profile, strips of found symbols taken out, three zone lists
// merged, and the sorted list of found-symbol rectangles.

#include "recognition/notes/StrokeRuns.h"
#include "recognition/driver/CPageRecognizer.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/StaveZones.h"

#include <algorithm>

namespace corv {

// Reads no further than the shorter of the rectangle and the profile. With rect.left 10, threshold
// 5 and counts 2 6 8 5 1, it appends {11, 3, 8, 0}; the last word is left for the caller to fill.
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
        // A full list ends the scan; Append has noted the overflow, and the runs already stored
        // stay.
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
        // Each profile is indexed from its own left edge: with the zone at 100 and the strip at
        // 104, column 106 is entry 6 of the zone and entry 2 of the strip.
        const std::size_t zi = static_cast<std::size_t>(x - zone.left);
        const std::size_t si = static_cast<std::size_t>(x - strip.left);
        if (zi < zoneProfile.size() && si < stripProfile.size())
            zoneProfile[zi] -= stripProfile[si];
    }
    return 1;
}

// A three-way merge by x over lists that are each sorted. Each run is widened by about half a unit
// per side as it enters `merged`, and a later run either joins the last entry or starts a new one.
int MergeStrokeRuns(TStrokeRunList& merged, TStrokeRunList& above, TStrokeRunList& stave, TStrokeRunList& below,
                    int unit) {
    // Read order on equal x: the stave zone, then below, then above.
    TStrokeRunList* lists[3] = {&stave, &below, &above};
    int at[3];
    for (int k = 0; k < 3; ++k) {
        lists[k]->w[lists[k]->NextFree()] = 0x7fff;  // end mark; the list keeps four spare words for it
        at[k] = lists[k]->PassStart();
    }
    // With unit 4 the limit is 2 and the growth 4: a run at 100 of width 3 is stored as 98 with
    // width 7, ending at 105. A next run at 103 has gap 103 - 105 + 4 = 2 and joins; one at 104
    // has gap 3 and stands alone.
    const int limit = unit <= 3 ? 2 : unit / 2;
    const int grow = unit & ~1;
    for (;;) {
        int pick = -1;
        // The strict comparison keeps the earlier list of `lists` on equal x.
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
        // Without an entry in this pass the gap is forced over the limit, so a run never joins a
        // stretch left by an earlier pass.
        const int gap = hasPrevious ? x - (merged.w[prev] + merged.w[prev + 1]) + unit : limit + 1;
        if (gap > limit) {
            // The weight is a quarter of the largest count, but at least two units: with unit 4, a
            // count of 60 gives 15 and a count of 20 gives 8.
            if (!merged.Append(x - unit / 2, width + grow, std::max(run[2] / 4, 2 * unit), run[3]))
                break;
            continue;
        }
        const int prevEnd = merged.w[prev] + merged.w[prev + 1];
        const int left = std::min<int>(merged.w[prev], x - unit / 2);
        // The maximum matters when the new run ends inside the previous one, which must not become
        // shorter.
        const int end = std::max(prevEnd, x + width + grow);
        merged.w[prev] = static_cast<std::int16_t>(left);
        merged.w[prev + 1] = static_cast<std::int16_t>(end - left);
        merged.w[prev + 2] = static_cast<std::int16_t>(std::max<int>(merged.w[prev + 2], run[2] / 4));
    }
    return merged.Count();
}

// Insertion from the back: larger entries move up one place until the slot is found. With (10,5)
// and (20,3) stored, another (20,3) takes index 8 and the old one moves to 12.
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
    // In a found list, word 1 holds the index of the latest insertion, so PassStart() returns that
    // place.
    list.w[1] = static_cast<std::int16_t>(i);
    return 1;
}

// Relies on the list being sorted by left, which makes the last kept strip the left neighbour of
// the next. A null list gives no strips.
std::vector<TRleRect> FoundStrips(const TRleRect& zone, const TFoundRectList* found, int spacing, bool toTop,
                                  int pageWidth, int pageHeight) {
    std::vector<TRleRect> strips;
    if (!found)
        return strips;
    for (int i = kListFirstEntry; i < found->NextFree(); i += 4) {
        TRleRect strip;
        if (!IntersectRect16(strip, zone, FoundRect(*found, i)))
            continue;
        CPageRecognizer::InflateRectInPage(strip, spacing, 0, pageWidth, pageHeight);
        // The stretch also takes out the ink between the symbol and that edge of the zone.
        if (toTop)
            strip.top = zone.top;
        else
            strip.bottom = zone.bottom;
        // Keeps any column from being subtracted twice. With spacing 10, a symbol at 50 to 60
        // gives strip 40 to 70; a next one at 75 to 90 would start at 65 but is moved to 80. A
        // strip with nothing left is dropped.
        if (!strips.empty())
            strip.left = static_cast<std::int16_t>(std::max<int>(strip.left, strips.back().right + spacing));
        if (!IsRectEmpty16(strip))
            strips.push_back(strip);
    }
    return strips;
}

int CollectZoneStrokeRuns(const CRleImage& image, const TStaveEntry& entry, const TStaveZones& zones,
                          TZoneStrokeLists& lists) {
    // Returns before any list is touched, so the pass starts of an earlier call stay in place.
    if (IsRectEmpty16(zones.above))
        return 0;
    const int s = entry.spacing;
    // Binds a zone to the caller's own list by reference, so runs collected in the loop land
    // directly in `lists`.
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
        // Marked even for an empty zone: the merge reads from the pass start, and would otherwise
        // take the zone's previous runs again.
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
        // One and a half spacings above the usual ink: with s = 10 and a base of 20 the threshold
        // is 35. The stave zone takes its base from the entry, the others from the mean measured
        // before the strips were subtracted.
        const int threshold = s / 2 + (zone.isStave ? entry.typicalBlack : mean) + s;
        const int first = zone.list.NextFree();
        CollectColumnRuns(threshold, zone.rect, profile, zone.list);
        // CollectColumnRuns leaves word 3 at zero; only the entries it has just added get the
        // zone's middle row.
        for (int i = first; i < zone.list.NextFree(); i += 4)
            zone.list.w[i + 3] = static_cast<std::int16_t>((zone.rect.top + zone.rect.bottom) / 2);
    }
    // Stretches from earlier passes stay in front of this mark, and neither the merge nor the
    // analysis changes them.
    lists.merged.MarkPassStart();
    MergeStrokeRuns(lists.merged, lists.above, lists.stave, lists.below, image.Unit());
    AnalyseStrokeRuns(image, entry, zones, lists.merged, lists.foundUpper, lists.foundLower);
    return 1;
}

namespace {

// Closes the gap by moving later entries down, so index `i` then holds the entry that followed.
// Callers go on from there without a step.
void RemoveEntry(TStrokeRunList& list, int i) {
    std::copy(list.w.begin() + i + 4, list.w.begin() + list.NextFree(), list.w.begin() + i);
    list.w[0] = static_cast<std::int16_t>(list.NextFree() - 4);
}

bool InsertEntry(TStrokeRunList& list, int i, int a, int b, int c, int d) {
    if (list.NextFree() + 4 > kStrokeRunListWords) {
        list.overflowed = true;
        return false;
    }
    // Copied from the back because source and target overlap; a forward copy would overwrite
    // entries not yet moved.
    std::copy_backward(list.w.begin() + i, list.w.begin() + list.NextFree(), list.w.begin() + list.NextFree() + 4);
    list.w[i] = static_cast<std::int16_t>(a);
    list.w[i + 1] = static_cast<std::int16_t>(b);
    list.w[i + 2] = static_cast<std::int16_t>(c);
    list.w[i + 3] = static_cast<std::int16_t>(d);
    list.w[0] = static_cast<std::int16_t>(list.NextFree() + 4);
    return true;
}

// Takes the found symbols' ink out of the band's column profile: each rectangle met with the band, a line
// spacing wider on both sides, reaching the band's top (upper list) or bottom, and starting a spacing right of
// the rectangle before it in the list.
void SubtractFound(const CRleImage& image, const TRleRect& band, std::vector<int>& profile, const TFoundRectList* found,
                   int spacing, bool toTop) {
    if (!found)
        return;
    std::vector<int> strip;
    bool subtracted = false;
    for (int i = kListFirstEntry; i < found->NextFree(); i += 4) {
        TRleRect cut;
        if (!IntersectRect16(cut, band, FoundRect(*found, i)))
            continue;
        CPageRecognizer::InflateRectInPage(cut, spacing, 0, image.Width(), image.Height());
        // Once a strip has been subtracted, the bound is the right edge of the preceding list
        // entry, whether or not that entry met the band. If it ended at 60 and the spacing is 10,
        // this strip starts at 70 or later, where the widened one before it ended.
        if (subtracted && i > kListFirstEntry)
            cut.left = static_cast<std::int16_t>(std::max<int>(cut.left, found->w[i - 4 + 2] + spacing));
        // Widening can reach past the band, and the moved left edge can pass the right one; this
        // trims the first case and skips the second.
        if (!IntersectRect16(cut, cut, band))
            continue;
        if (toTop)
            cut.top = band.top;
        else
            cut.bottom = band.bottom;
        int least = 0;
        int largest = 0;
        int mean = 0;
        strip.assign(static_cast<std::size_t>(std::max(0, cut.right - cut.left)), 0);
        image.ColumnProfile(cut, least, largest, mean, strip);
        SubtractStripProfile(band, profile, cut, strip);
        subtracted = true;
    }
}

}  // namespace

// Works in place on the current pass in two rounds: first the runs are widened and united, then
// each is replaced by its stretches. The second round reads only x and width, so the weights and
// rows from the merge do not outlast it.
int AnalyseStrokeRuns(const CRleImage& image, const TStaveEntry& entry, const TStaveZones& zones,
                      TStrokeRunList& merged, const TFoundRectList* foundUpper, const TFoundRectList* foundLower) {
    TRleRect band;
    if (!UnionRect16(band, zones.above, zones.below))
        band = IsRectEmpty16(zones.above) ? zones.below : zones.above;
    if (IsRectEmpty16(band))
        return 1;
    const int s = entry.spacing;
    std::vector<int> profile(static_cast<std::size_t>(band.right - band.left), 0);
    int least = 0;
    int largest = 0;
    int mean = 0;
    image.ColumnProfile(band, least, largest, mean, profile);
    SubtractFound(image, band, profile, foundUpper, s, true);
    SubtractFound(image, band, profile, foundLower, s, false);
    // The larger of two bounds: with mean 20 and largest 100 the first is 40; with typicalBlack 25
    // and s = 10 the second is 35, so columns need 40. Mean and largest date from before the found
    // ink was removed.
    const int threshold = std::max(mean + (largest - mean) / 4, entry.typicalBlack + s);
    // False outside the band, which stops the widening at its edges and keeps the profile index in
    // range.
    auto reaches = [&](int x) {
        return x >= band.left && x < band.right && profile[static_cast<std::size_t>(x - band.left)] >= threshold;
    };

    // Widen each run over the columns that reach the threshold; a run that then overlaps the one before it in
    // this pass unites with it and takes its place. (The entries of earlier passes are stretches already; a
    // run united into one of them would leave this pass unanalysed.)
    const int passStart = merged.PassStart();
    for (int i = passStart; i < merged.NextFree();) {
        int end = merged.w[i] + merged.w[i + 1];
        // Looks at the column just after the run, as `end` is exclusive. Either side grows only if
        // its first tested column reaches the threshold.
        while (reaches(end))
            ++end;
        int x = merged.w[i];
        while (x >= band.left && reaches(x))
            --x;
        if (i > passStart) {
            const int px = merged.w[i - 4];
            const int pend = px + merged.w[i - 3];
            if ((x >= px && x < pend) || (end >= px && end < pend)) {
                x = std::min(x, px);
                end = std::max(end, pend);
                merged.w[i - 2] = merged.w[i + 2];
                merged.w[i - 1] = merged.w[i + 3];
                RemoveEntry(merged, i);
                // Steps back to the previous entry, which receives the united range below; the
                // next run has moved into the freed place. A previous 98 to 107 and a run 104 to
                // 115 become x = 98 with width 17.
                i -= 4;
            }
        }
        merged.w[i] = static_cast<std::int16_t>(x);
        merged.w[i + 1] = static_cast<std::int16_t>(end - x);
        i += 4;
    }

    // Replace each run by its vertical stretches of ink longer than half a line spacing.
    std::vector<int> rows;
    // Half the spacing, rounded up: with s = 9 it is 5, so a stretch needs at least 6 rows.
    const int shortest = s - s / 2;
    // `i` stays on the run being replaced: each stretch is inserted in front of it and pushes it
    // up by four words. Removing the run at the end leaves `i` on the next one.
    for (int i = merged.PassStart(); i < kStrokeRunListWords && i < merged.NextFree();) {
        const int x = merged.w[i];
        const int width = merged.w[i + 1];
        // A run may begin or end outside the band after the merge has widened it, so its columns
        // are clipped for the row count; the stored x and width are not.
        TRleRect runBand{static_cast<std::int16_t>(std::max<int>(x, band.left)), band.top,
                         static_cast<std::int16_t>(std::min<int>(x + width, band.right)), band.bottom};
        for (const auto& [list, upper] : {std::pair{foundUpper, true}, std::pair{foundLower, false}}) {
            if (!list)
                continue;
            for (int k = kListFirstEntry; k < list->NextFree(); k += 4) {
                TRleRect common;
                const TRleRect found = FoundRect(*list, k);
                if (!IntersectRect16(common, runBand, found))
                    continue;
                // Upper symbols push the top down and lower ones pull the bottom up, each tested
                // against the band as already cut. Rows 100 to 300 with an upper symbol ending at
                // 140 and a lower one starting at 260 leave 140 to 260.
                if (upper && found.bottom >= runBand.top)
                    runBand.top = found.bottom;
                else if (!upper && found.top < runBand.bottom)
                    runBand.bottom = found.top;
            }
        }
        // If the symbols leave no rows, the run yields no stretch and is just removed.
        if (!IsRectEmpty16(runBand)) {
            int a = 0;
            int b = 0;
            int c = 0;
            rows.assign(static_cast<std::size_t>(runBand.bottom - runBand.top), 0);
            image.RowProfile(runBand, a, b, c, rows);
            const int n = static_cast<int>(rows.size());
            int r = 0;
            while (r < n) {
                while (r < n && rows[r] == 0)
                    ++r;
                if (r >= n)
                    break;
                const int first = r;
                // A single blank row does not break a stretch, two in a row do: counts 3 0 2 0 0 4
                // give a stretch of length 3 and then one of length 1.
                while (r < n && (rows[r] > 0 || (r + 1 < n && rows[r + 1] > 0)))
                    ++r;
                const int length = r - first;
                // `r` is one past the stretch, so a band top of 140 with rows 0 to 29 gives middle
                // row 155. If the list is full, the stretch is dropped and `i` stays on the run,
                // which is still removed below.
                if (length > shortest && InsertEntry(merged, i, x, width, length, runBand.top + (first + r) / 2))
                    i += 4;
                ++r;  // the row after the stretch
            }
        }
        RemoveEntry(merged, i);
    }
    return 1;
}

}  // namespace corv
