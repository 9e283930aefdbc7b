// page-analysis: runs page analysis on one page image and prints what it found as JSON: the page, the long
// runs, the staves with their line polylines and samples, and the systems. A test tool, not installed.
// Usage: page-analysis IMAGE [DPI]   (DPI overrides the resolution stored in the file)

#include "imaging/ImagePages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveFinder.h"
#include "recognition/driver/TPageScale.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace corv;

namespace {

void PrintStave(const TStaveEntry& entry, const TStaveRecord& record, bool last) {
    std::printf("    {\"spacing\": %d, \"left\": %d, \"right\": %d, \"systemFlags\": %d,\n", entry.spacing, entry.leftX,
                entry.rightX, entry.systemFlags);
    std::printf("     \"lines\": [");
    for (int k = record.FirstSlot(); k < record.EndSlot(); ++k) {
        const TStaveLine& line = record.slot[k];
        std::printf("%s\n       [", k == record.FirstSlot() ? "" : ",");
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
    const auto pages = LoadImagePagesBilevel(argv[1], nullptr, nullptr);
    if (!pages || GetImageCount(*pages) < 1) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const RasterImage& page = GetListImage(*pages, 0);
    const int dpi = argc > 2 ? std::atoi(argv[2]) : GetDpiX(page);
    CRleImage image;
    if (!image.Build(page)) {
        std::fprintf(stderr, "%s\n", image.ErrorText().c_str());
        return 1;
    }
    const TPageScale scale = TPageScale::For(image, dpi);
    image.SetScale(scale.sixthInch, scale.unit);
    CStaveFinder finder(image, scale);
    TSystemTable table;
    const int found = finder.FindPageStaves(table);
    const CLongRunList& runs = finder.LongRuns();
    std::printf("{\"image\": \"%s\", \"width\": %d, \"height\": %d, \"dpi\": %d, \"analysed\": %d,\n", argv[1],
                scale.width, scale.height, scale.dpi, found);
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
    for (int i = 0; i < table.count; ++i)
        PrintStave(table.entries[i], finder.Records()[i], i + 1 == table.count);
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
    for (std::size_t i = 0; i < finder.Warnings().size(); ++i)
        std::printf("%s\"%s\"", i == 0 ? "" : ", ", finder.Warnings()[i].c_str());
    std::printf("]}\n");
    return 0;
}
