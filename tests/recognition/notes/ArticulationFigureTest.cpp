// The articulation tests on engraved pages: for every stem of the articulation page the six tests run on the
// region the truth gives (the stem united with its heads, the stave's lines at the stem) and their marks are
// compared with the engraver's; on the plain notes of the articulation, melody and piano pages no mark may be
// found. Prints the share found per kind and the false marks, and fails below the figures reached.

#include "recognition/notes/Articulations.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace corv {
namespace {

// The mark bits of the engraver's kinds; mordent and prall are the mordent analyser's, not these tests'.
unsigned MarkBit(const std::string& kind, bool above) {
    static const std::map<std::string, std::pair<unsigned, unsigned>> bits = {
        {"fermata", {kMarkFermataAbove, kMarkFermataBelow}},
        {"accent", {kMarkAccentAbove, kMarkAccentBelow}},
        {"marcato", {kMarkMarcatoAbove, kMarkMarcatoBelow}},
        {"tenuto", {kMarkTenutoAbove, kMarkTenutoBelow}},
        {"staccato", {kMarkStaccatoAbove, kMarkStaccatoBelow}},
        {"upbow", {kMarkUpBow, kMarkUpBow}},
        {"downbow", {kMarkDownBow, kMarkDownBow}},
    };
    const auto it = bits.find(kind);
    if (it == bits.end())
        return 0;
    return above ? it->second.first : it->second.second;
}

// One stem of the truth with its heads and the marks of its notes.
struct TTruthStem {
    TMarkSearch search;
    bool up = false;
    std::vector<std::pair<std::string, bool>> marks;  // kind, above
    TRect32 ledgers;                                  // the ledger lines of its heads, empty when none
    int staveHeight = 0;
};

double LineYAt(const nlohmann::json& line, double x) {
    const double x0 = line["x0"].get<double>();
    const double x1 = line["x1"].get<double>();
    const double y0 = line["y0"].get<double>();
    const double y1 = line["y1"].get<double>();
    return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y0;
}

// The stave's line weight as barline detection measures it: the black height of its five lines in one column.
// Each line's height is the most common height of its column runs, sampled along the line (the engraver's line
// width rounds up on the raster: 2.08 pixels become 3).
int LineWeight(const CRleImage& image, const nlohmann::json& lines, double space) {
    int weight = 0;
    for (const auto& line : lines) {
        std::map<int, int> heights;
        for (double x = line["x0"].get<double>(); x < line["x1"].get<double>(); x += 7) {
            int start = 0;
            int end = 0;
            const int y = static_cast<int>(std::floor(LineYAt(line, x)));
            if (image.GetColumnRun(y, static_cast<int>(x), start, end) == kRunBlack && end - start < space / 2)
                ++heights[end - start];
        }
        int best = 0;
        int mode = 0;
        for (const auto& [height, count] : heights)
            if (count > best) {
                best = count;
                mode = height;
            }
        weight += mode;
    }
    return weight;
}

TRect32 LedgerBox(double x, double y, double space) {
    return {static_cast<int>(x - space), static_cast<int>(y - 2), static_cast<int>(x + space) + 1,
            static_cast<int>(y + 3)};
}

std::vector<TTruthStem> TruthStems(const std::string& page, const CRleImage& image) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page + ".json");
    const nlohmann::json truth = nlohmann::json::parse(in);
    std::vector<TTruthStem> stems;
    for (const auto& stave : truth["staves"]) {
        const double space = stave["space"].get<double>();
        const auto& lines = stave["lines"];
        const int unit = LineWeight(image, lines, space);
        const int headWidth = static_cast<int>(std::lround(1.2 * space));
        std::map<std::pair<long, long>, std::size_t> byStem;  // stem x and top, in tenths of a pixel
        for (const auto& note : stave.value("notes", nlohmann::json::array())) {
            if (!note.contains("stem"))
                continue;
            const auto& stem = note["stem"];
            const double sx = stem["x"].get<double>();
            const TRect32 stemBox{static_cast<int>(std::floor(sx - 1.5)), static_cast<int>(stem["top"].get<double>()),
                                  static_cast<int>(std::ceil(sx + 1.5)),
                                  static_cast<int>(std::ceil(stem["bottom"].get<double>()))};
            const double hx = note["x"].get<double>();
            const double hy = note["y"].get<double>();
            const TRect32 headBox{
                static_cast<int>(std::floor(hx - 0.6 * space)), static_cast<int>(std::floor(hy - 0.5 * space)),
                static_cast<int>(std::ceil(hx + 0.6 * space)), static_cast<int>(std::ceil(hy + 0.5 * space))};
            const std::pair<long, long> key{std::lround(sx * 10), std::lround(stem["top"].get<double>() * 10)};
            auto [it, added] = byStem.try_emplace(key, stems.size());
            if (added) {
                TTruthStem s;
                s.search.region = stemBox;
                s.search.unit = unit;
                s.search.headWidth = headWidth;
                s.search.topLine = static_cast<int>(std::lround(LineYAt(lines[0], sx)));
                s.search.bottomLine = static_cast<int>(std::lround(LineYAt(lines[4], sx)));
                s.up = stem["up"].get<bool>();
                stems.push_back(s);
            }
            TTruthStem& s = stems[it->second];
            s.search.region = UnionRect32(s.search.region, headBox);
            s.staveHeight = static_cast<int>(std::lround(4 * space));
            // Ledger lines at the even positions between the stave and the head, about two spaces wide.
            const int position = note["position"].get<int>();
            const double bottomY = LineYAt(lines[4], hx);
            for (int q = 138; q <= position; q += 2)
                s.ledgers = UnionRect32(s.ledgers, LedgerBox(hx, bottomY - (q - 128) * space / 2, space));
            for (int q = 126; q >= position; q -= 2)
                s.ledgers = UnionRect32(s.ledgers, LedgerBox(hx, bottomY - (q - 128) * space / 2, space));
            for (const auto& mark : note.value("marks", nlohmann::json::array()))
                s.marks.emplace_back(mark["kind"].get<std::string>(), mark["above"].get<bool>());
        }
    }
    return stems;
}

bool Meet(const TRect32& a, const TRect32& b) {
    return !IsRectEmpty32(a) && !IsRectEmpty32(b) && std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The six tests in the order the finishing pass runs them, bowings on. A tenuto on a ledger line of the stem's
// heads is dropped as the finishing pass drops it (the ledger rectangle widened by a tenth of the stave height);
// `onLedgers` counts those.
unsigned RunTests(const CRleImage& image, const TTruthStem& stem, TTransferBuffers& buffers, int& onLedgers) {
    const TMarkSearch& search = stem.search;
    TRect32 above;
    TRect32 below;
    unsigned flags = TestFermata(image, search, buffers, above, below);
    flags |= TestBowings(image, search, buffers, above, below);
    flags |= TestAccent(image, search, buffers, above, below);
    flags |= TestMarcato(image, search, stem.up, buffers, above, below);
    const unsigned tenuto = TestTenuto(image, search, buffers, above, below);
    TRect32 ledgers = stem.ledgers;
    ledgers.top -= (stem.staveHeight + 5) / 10;
    ledgers.bottom += (stem.staveHeight + 5) / 10;
    for (const auto& [bit, rect] : {std::pair{kMarkTenutoAbove, above}, std::pair{kMarkTenutoBelow, below}})
        if (tenuto & bit) {
            if (Meet(rect, ledgers))
                ++onLedgers;
            else
                flags |= bit;
        }
    if (!(flags & (kMarkFermataAbove | kMarkFermataBelow)))
        flags |= TestStaccato(image, search, buffers, above, below);
    return flags;
}

std::string FlagNames(unsigned flags) {
    static const char* const names[] = {"upbow",    "downbow",  "fermata^", "fermata_", "accent^",   "accent_",
                                        "marcato^", "marcato_", "tenuto^",  "tenuto_",  "staccato^", "staccato_"};
    std::string text;
    for (int i = 0; i < 12; ++i)
        if (flags & (1u << i))
            text += std::string(text.empty() ? "" : " ") + names[i];
    return text;
}

struct TKindCount {
    int found = 0;
    int total = 0;
};

TEST(ArticulationFigureTest, MarksOfTheArticulationPageAndNoneOnPlainNotes) {
    TTransferBuffers buffers;
    std::map<std::string, TKindCount> kinds;
    int marks = 0;
    int marksFound = 0;
    int plainStems = 0;
    int plainFalse = 0;
    int markedFalse = 0;
    int onLedgers = 0;
    for (const char* page : {"marks-300", "melody-300", "piano-300"}) {
        const test::CTestBitmap bitmap = test::LoadCorpusPage(page);
        ASSERT_GT(bitmap.desc.width, 0) << page;
        const CRleImage image = test::BuildImage(bitmap);
        const std::vector<TTruthStem> stems = TruthStems(page, image);
        ASSERT_FALSE(stems.empty()) << page;
        std::printf("%s: line weight %d, head width %d\n", page, stems[0].search.unit, stems[0].search.headWidth);
        for (const TTruthStem& stem : stems) {
            const unsigned flags = RunTests(image, stem, buffers, onLedgers);
            unsigned expected = 0;
            bool onlyOthers = !stem.marks.empty();
            for (const auto& [kind, above] : stem.marks) {
                const unsigned bit = MarkBit(kind, above);
                if (bit == 0)
                    continue;
                onlyOthers = false;
                expected |= bit;
                ++marks;
                ++kinds[kind].total;
                if (flags & bit) {
                    ++marksFound;
                    ++kinds[kind].found;
                } else {
                    std::printf("  %s: %s %s at x %d missed (found: %s)\n", page, kind.c_str(),
                                above ? "above" : "below", stem.search.region.left, FlagNames(flags).c_str());
                }
            }
            const unsigned wrong = flags & ~expected;
            if (stem.marks.empty()) {
                ++plainStems;
                plainFalse += wrong ? 1 : 0;
            } else {
                markedFalse += wrong ? 1 : 0;
            }
            if (wrong)
                std::printf("  %s: false %s at the stem over (%d, %d)-(%d, %d)%s\n", page, FlagNames(wrong).c_str(),
                            stem.search.region.left, stem.search.region.top, stem.search.region.right,
                            stem.search.region.bottom, onlyOthers ? " (a mordent or prall)" : "");
        }
    }
    for (const auto& [kind, count] : kinds)
        std::printf("%-9s %2d/%2d found on the right side\n", kind.c_str(), count.found, count.total);
    std::printf("marks     %2d/%2d found (%.1f%%); mordent and prall are the mordent analyser's, not counted\n",
                marksFound, marks, marks ? 100.0 * marksFound / marks : 0.0);
    std::printf(
        "plain stems with a false mark: %d/%d (%.2f%%); marked stems with a further false mark: %d; tenuto "
        "bars on ledger lines dropped: %d\n",
        plainFalse, plainStems, plainStems ? 100.0 * plainFalse / plainStems : 0.0, markedFalse, onLedgers);
    // Every mark of the six tests is found. The two plain stems with a mark: a lyric's i-dot within the staccato
    // window below a beamed stem, and a letter of the lyrics that the wedge tracer takes for a marcato below.
    // The five mordent and prall zigzags hold a v and a caret that pass as an up-bow and a marcato above; which
    // mark wins there is the finishing pass's choice.
    EXPECT_EQ(marks, 42);
    EXPECT_EQ(marksFound, marks);
    EXPECT_GE(plainStems, 280);
    EXPECT_LE(plainFalse, 2);
    EXPECT_LE(markedFalse, 5);
}

}  // namespace
}  // namespace corv
