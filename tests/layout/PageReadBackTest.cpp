// A page of music laid out by the program, drawn at 300 dpi and read by the recognition road: the notes read back
// are compared with the notes written, bar by bar, as the sequence of (staff position, duration class) of the
// heads. Prints the share read back, and every bar not read back in full, and fails below 95 percent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/PageRendering.h"
#include "layout/PainterSheets.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/driver/RecognisedNotes.h"
#include "recognition/localizers/CSignStage.h"
#include "support/TempFolder.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv {
namespace {

using test::Treble;

constexpr int kDpi = 300;
// Page units are 9144 to the inch; the renderer's zoom 1 draws 91.44 pixels to the inch.
constexpr double kZoom = kDpi / 91.44;

class CNoQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Continue; }
};

// (staff, bar) -> the (position, duration code) of its heads in reading order.
using TBars = std::map<std::pair<int, int>, std::vector<std::pair<int, int>>>;

TBars BarsOf(const std::vector<TRecognisedNote>& notes) {
    std::map<std::pair<int, int>, std::vector<const TRecognisedNote*>> sorted;
    for (const TRecognisedNote& note : notes)
        sorted[{note.staff, note.bar}].push_back(&note);
    TBars bars;
    for (auto& [place, list] : sorted) {
        std::stable_sort(list.begin(), list.end(), [](const TRecognisedNote* a, const TRecognisedNote* b) {
            return std::tie(a->event, a->position) < std::tie(b->event, b->position);
        });
        for (const TRecognisedNote* note : list)
            bars[place].emplace_back(note->position, note->code);
    }
    return bars;
}

// Length of the longest common subsequence.
int Common(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b) {
    std::vector<std::vector<int>> length(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            length[i][j] =
                a[i - 1] == b[j - 1] ? length[i - 1][j - 1] + 1 : std::max(length[i - 1][j], length[i][j - 1]);
    return length[a.size()][b.size()];
}

TEST(PageReadBackTest, NotesOfAPageDrawnAt300DpiReadBackWithTheirPlacesAndDurations) {
    ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR));
    // A piano page: quarters with seconds, thirds and accidentals over halves in the bass, from the bar's first
    // eighth (just after the signs at a line's start) to its last quarter (just before the next barline).
    test::CScoreBuilder b;
    constexpr int kBars = 8;
    b.AddPart(2, kBars);
    b.Brace(0, 1);
    b.Clef(1, 0, CClefChunk::kBass);
    const int tops[] = {0, 2, 4, 1, 3, 5, -1, 2};
    for (int bar = 0; bar < kBars; ++bar) {
        const int t = tops[bar];
        b.Chord(0, bar, 0x0400, CDurationChunk::kQuarter, {Treble(t), Treble(t + 2)});
        b.Chord(0, bar, 0x2600, CDurationChunk::kQuarter, {Treble(t + 3)});
        CStemChunk& second = b.Chord(0, bar, 0x4A00, CDurationChunk::kQuarter, {Treble(t + 1), Treble(t + 2)});
        b.Chord(0, bar, 0x6800, CDurationChunk::kQuarter, {Treble(t + 4)});
        if (bar % 3 == 0)
            second.GetNotes().front()->SetAccidental(0x08);
        b.Chord(1, bar, 0x0400, CDurationChunk::kHalf, {Treble(2 - t / 2)});
        b.Chord(1, bar, 0x4A00, CDurationChunk::kHalf, {Treble(4 - t / 2)});
    }
    b.Finish();
    // The builder's first bar keeps the part's starting width; the bars share the line evenly, as spaced music
    // of even bars does.
    for (CSystem* system : b.Part(0).GetSystemManager()->GetSystems())
        system->SetWidth(2000);
    b.Score().Repaginate();
    ASSERT_EQ(b.Score().GetPageCount(), 1);
    CScorePage& page = *b.Score().GetPageAt(0);
    test::CPageRenderer renderer(b.Score(), kZoom);
    CImageSurface picture(renderer.PixelWidth(page), renderer.PixelHeight(page));
    renderer.Draw(page, picture.DeviceContext());
    picture.SavePng(std::filesystem::path(CORV_TEST_OUTPUT_DIR) / "page-read-back.png");
    std::unique_ptr<RasterImage> image = NewBilevelImage(picture.Height(), picture.Width());
    ASSERT_TRUE(image);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = GetImageRow(*image, y);
        for (int x = 0; x < picture.Width(); ++x)
            if ((picture.Pixel(x, y) & 0xFF) < 128)
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
    }
    SetDpiX(*image, kDpi);
    SetDpiY(*image, kDpi);
    test::CTempFolder folder;
    const std::filesystem::path file = folder.Path() / "page.tif";
    CGear writer;
    ASSERT_EQ(writer.SetImage(image.get()), kGearOk);
    ASSERT_EQ(writer.Save(file, 40, false), kGearOk);

    std::vector<std::unique_ptr<CGear>> gears;
    gears.push_back(std::make_unique<CGear>());
    std::vector<TRecogItem> items{TRecogItem{gears.back().get(), file, 1, false}};
    CStandaloneScoreDocument document;
    CScore read;
    read.SetDocument(&document);
    CNoQuestions questions;
    CRecognitionRun run(items, questions, nullptr, 1, true);
    run.SetSignStageMaker([] { return std::make_unique<CSignStage>(); });
    ASSERT_TRUE(run.RecognizeAll(read, document.m_counter));

    const TBars written = BarsOf(ListRecognisedNotes(b.Score()));
    const TBars found = BarsOf(ListRecognisedNotes(read));
    int notes = 0;
    int right = 0;
    for (const auto& [place, heads] : written) {
        const auto at = found.find(place);
        notes += static_cast<int>(heads.size());
        const int common = at == found.end() ? 0 : Common(heads, at->second);
        right += common;
        if (common != static_cast<int>(heads.size())) {
            std::string text =
                "  staff " + std::to_string(place.first + 1) + " bar " + std::to_string(place.second + 1) + ": written";
            for (const auto& [position, code] : heads)
                text += " " + std::to_string(position) + "/" + DurationClassName(code);
            text += "; read";
            for (const auto& [position, code] : at == found.end() ? std::vector<std::pair<int, int>>{} : at->second)
                text += " " + std::to_string(position) + "/" + DurationClassName(code);
            std::printf("%s\n", text.c_str());
        }
    }
    const double percent = notes ? 100.0 * right / notes : 0;
    std::printf(
        "page read back at %d dpi: %d/%d notes with their staff position and duration class (%.1f%%); "
        "compared bar by bar and staff by staff, rests and the bars' other signs left out\n",
        kDpi, right, notes, percent);
    EXPECT_EQ(notes, kBars * (6 + 2));
    EXPECT_GE(percent, 95.0);
}

}  // namespace
}  // namespace corv
