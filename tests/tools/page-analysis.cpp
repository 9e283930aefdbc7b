// page-analysis: runs page analysis on one page image and prints what it found as JSON: the page, its skew and
// the turn that straightened it, the long runs, the staves with their line polylines, samples and flags, and the
// systems. A test tool, not installed.
// Usage: page-analysis IMAGE [DPI]   (DPI overrides the resolution stored in the file)

#include "imaging/CGear.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveFinder.h"
#include "recognition/driver/PageSkew.h"
#include "recognition/driver/TPageScale.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace corv;

namespace {

void PrintStave(const TStaveEntry& entry, const TStaveRecord* record, bool last) {
    std::printf("    {\"spacing\": %d, \"left\": %d, \"right\": %d, \"systemFlags\": %d, \"pairFlags\": %d,\n",
                entry.spacing, entry.leftX, entry.rightX, entry.systemFlags, entry.pairFlags);
    std::printf("     \"leftConnection\": %d, \"splitFlags\": %d, \"drift\": %d, \"heavyStroke\": [%d, %d],\n",
                entry.leftConnection, entry.splitFlags, entry.drift, entry.heavyStroke[0], entry.heavyStroke[1]);
    std::printf("     \"lines\": [");
    for (int k = record ? record->FirstSlot() : 0; record && k < record->EndSlot(); ++k) {
        const TStaveLine& line = record->slot[k];
        std::printf("%s\n       [", k == record->FirstSlot() ? "" : ",");
        for (int w = line.First(); w < line.End(); w += 2)
            std::printf("%s[%d, %d]", w == line.First() ? "" : ", ", line.w[w], line.w[w + 1]);
        std::printf("]");
    }
    std::printf("],\n     \"samples\": [");
    for (int k = 0; k < entry.sampleCount; ++k) {
        const TStaveSample& sample = entry.samples[k];
        std::printf("%s\n       {\"x\": %d, \"y\": [", k == 0 ? "" : ",", sample.x);
        for (int j = 0; j < sample.lineCount; ++j)
            std::printf("%s%d", j == 0 ? "" : ", ", sample.y[j]);
        std::printf("]}");
    }
    std::printf("]}%s\n", last ? "" : ",");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: page-analysis IMAGE [DPI]\n");
        return 2;
    }
    CGear gear;
    if (gear.LoadPage(argv[1], 1, nullptr) != 0 || !gear.Image()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const int dpi = argc > 2 ? std::atoi(argv[2]) : GetDpiX(*gear.Image());
    CRleImage image;
    TPageScale scale;
    std::optional<CStaveFinder> finder;
    TSystemTable table;
    int found = 0;
    auto analyse = [&]() {
        if (!image.Build(*gear.Image(), 1)) {
            std::fprintf(stderr, "%s\n", image.ErrorText().c_str());
            return false;
        }
        scale = TPageScale::For(image, dpi);
        image.SetScale(scale.sixthInch, scale.unit);
        finder.emplace(image, scale);
        found = finder->FindPageStaves(table);
        return true;
    };
    // As in recognition: a skew found on the first attempt turns the page, which is then analysed once more.
    if (!analyse())
        return 1;
    const int firstSkew = table.skew;
    const double turn = SkewCorrectionDegrees(firstSkew);
    if (firstSkew != 0 && (gear.Rotate(turn, false) != 0 || !analyse()))
        return 1;
    const CLongRunList& runs = finder->LongRuns();
    std::printf("{\"image\": \"%s\", \"width\": %d, \"height\": %d, \"dpi\": %d, \"analysed\": %d,\n", argv[1],
                scale.width, scale.height, scale.dpi, found);
    std::printf("  \"firstSkew\": %d, \"turnedBy\": %.4f, \"skew\": %d,\n", firstSkew, firstSkew != 0 ? turn : 0.0,
                table.skew);
    std::printf(
        "  \"longRunsFound\": %d, \"longRuns\": %d, \"lineSpacing\": %d, \"secondSpacing\": %d, "
        "\"mergeDistance\": %d,\n",
        runs.m_countAtSearchEnd - 1, runs.Count() - 1, runs.m_spacing, runs.m_secondSpacing, runs.m_mergeDistance);
    // Each long run as [x0, y0, x1, y1, ym, slope]: the candidates the staves were assembled from.
    std::printf("  \"longRunList\": [");
    for (int i = 1; i < runs.Count(); ++i) {
        const TLongRun& r = runs.Run(i);
        std::printf("%s[%d, %d, %d, %d, %d, %d]", i == 1 ? "" : ", ", r.x0, r.y0, r.x1, r.y1, r.ym, r.slope);
    }
    std::printf("],\n");
    std::printf("  \"staves\": [\n");
    // After a split of side-by-side systems the entries no longer match the stave records one to one.
    const std::vector<TStaveRecord>& records = finder->Records();
    const bool matched = static_cast<int>(records.size()) == table.count;
    for (int i = 0; i < table.count; ++i)
        PrintStave(table.entries[i], matched ? &records[i] : nullptr, i + 1 == table.count);
    // A system runs from a stave without the joined-above flag down to the first stave without joined-below.
    std::printf("  ],\n  \"systems\": [");
    for (int i = 0; i < table.count;) {
        int j = i;
        while (j + 1 < table.count && (table.entries[j].systemFlags & kSystemJoinedBelow))
            ++j;
        std::printf("%s[", i == 0 ? "" : ", ");
        for (int k = i; k <= j; ++k)
            std::printf("%s%d", k == i ? "" : ", ", k);
        std::printf("]");
        i = j + 1;
    }
    std::printf("],\n  \"warnings\": [");
    for (std::size_t i = 0; i < finder->Warnings().size(); ++i)
        std::printf("%s\"%s\"", i == 0 ? "" : ", ", finder->Warnings()[i].c_str());
    std::printf("]}\n");
    return 0;
}
