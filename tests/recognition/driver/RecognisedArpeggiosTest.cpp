// Arpeggios through a whole recognition run: a wavy line drawn in front of a chord of an engraved corpus page is
// collected by the page's final passes, becomes an arpeggio on that chord and stays in the saved score; corpus
// pages without arpeggios get none.

#include "RecognisedCorpusPage.h"
#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace corv {
namespace {

// An arpeggio of a score: the staff it stands on and the page rectangle of its chord's voice chunks.
struct TScoreArpeggio {
    int staff = -1;
    int chordLeft = INT_MAX;
    int chordTop = INT_MAX;
    int chordBottom = INT_MIN;
    bool linked = false;  // part of a chain across staves
};

std::vector<TScoreArpeggio> ArpeggiosOf(const CScore& score) {
    std::vector<TScoreArpeggio> found;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager* manager = static_cast<CPart&>(score.GetPart(p)->GetPartObject()).GetSystemManager();
        if (!manager)
            continue;
        for (const CSystem* system : manager->GetSystems())
            for (const CMeasure* measure : system->GetMeasures())
                for (const CMeasureChunk* chunk : measure->GetChunks()) {
                    const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                    if (!event || !event->GetArpeggio())
                        continue;
                    TScoreArpeggio arpeggio;
                    arpeggio.staff = measure->GetStaff()->GetIndex();
                    arpeggio.linked = event->GetArpeggio()->GetUpper() || event->GetArpeggio()->GetLower();
                    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                        if (const CDurationChunk* voice = event->GetVoiceChunk(slot)) {
                            const SourceImageRect& r = voice->GetSourceImageRect();
                            arpeggio.chordLeft = std::min(arpeggio.chordLeft, r.left);
                            arpeggio.chordTop = std::min(arpeggio.chordTop, r.top);
                            arpeggio.chordBottom = std::max(arpeggio.chordBottom, r.bottom);
                        }
                    found.push_back(arpeggio);
                }
    }
    return found;
}

// The arpeggios of the score as it reads after saving and loading it again.
std::vector<TScoreArpeggio> SavedArpeggiosOf(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    CDizReadStream in(std::vector<std::uint8_t>(out.Bytes().begin(), out.Bytes().end()));
    CStandaloneScoreDocument document;
    CScore loaded;
    loaded.SetDocument(&document);
    EXPECT_EQ(loaded.LoadFromStream(&document, in), ScoreLoadStatus::Loaded);
    return ArpeggiosOf(loaded);
}

bool Bit(const RasterImage& page, int x, int y) {
    return (GetImageRow(page, y)[x >> 3] & (0x80u >> (x & 7))) != 0;
}

// A wavy line of the engraver's kind: a stroke 5 pixels wide swinging 3 pixels either way every `period` rows,
// drawn in the ink of the page's pixel (`inkX`, `inkY`).
void DrawArpeggio(RasterImage& page, int x, int top, int bottom, double period, int inkX, int inkY) {
    const bool ink = Bit(page, inkX, inkY);
    for (int y = top; y < bottom; ++y) {
        const int centre = x + static_cast<int>(std::lround(3 * std::sin(2 * std::numbers::pi * y / period)));
        std::uint8_t* row = GetImageRow(page, y);
        for (int c = centre - 2; c <= centre + 2; ++c) {
            const auto bit = static_cast<std::uint8_t>(0x80u >> (c & 7));
            row[c >> 3] = static_cast<std::uint8_t>(ink ? row[c >> 3] | bit : row[c >> 3] & ~bit);
        }
    }
}

TEST(RecognisedArpeggiosTest, AnArpeggioDrawnBeforeAChordReachesTheSavedScore) {
    // The chord of three heads at x 1919 of the first stave of piano-300 (rows 303 to 375, its bar's second
    // event), with 78 free pixels before it; the line stands about half a staff space in front of the heads (its
    // right edge at 1903), where the engraver puts one.
    CGear gear;
    ASSERT_EQ(gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/piano-300.tif", 1, nullptr), kGearOk);
    RasterImage page = *gear.Image();
    // The page's ink: a pixel in the middle of the first stave's top line (rows 261 and 262 at x 1000).
    ASSERT_EQ(Bit(page, 1000, 261), Bit(page, 1000, 262));
    ASSERT_NE(Bit(page, 1000, 261), Bit(page, 1000, 250)) << "the line is ink, the space above it paper";
    DrawArpeggio(page, 1898, 292, 388, 16, 1000, 261);
    CGear drawn;
    ASSERT_EQ(drawn.SetImage(&page), kGearOk);
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "piano-300-arpeggio.tif";
    ASSERT_EQ(drawn.Save(path, 40, false), kGearOk);

    CStandaloneScoreDocument document;
    CScore score;
    ASSERT_TRUE(test::RecognizePageFile(path.string(), score, document));
    std::filesystem::remove(path);
    for (const std::vector<TScoreArpeggio>& arpeggios : {ArpeggiosOf(score), SavedArpeggiosOf(score)}) {
        std::printf("arpeggios on piano-300 with one drawn: %zu\n", arpeggios.size());
        ASSERT_EQ(arpeggios.size(), 1u);
        const TScoreArpeggio& a = arpeggios[0];
        EXPECT_EQ(a.staff, 0);
        // The chord's image may reach a little left of its heads (1919), never back over the line.
        EXPECT_GT(a.chordLeft, 1903) << "on the chord just right of the line";
        EXPECT_LE(a.chordLeft, 1919);
        EXPECT_LT(a.chordTop, 320);
        EXPECT_GT(a.chordBottom, 355);
        EXPECT_FALSE(a.linked) << "the line stays on its stave";
    }
}

TEST(RecognisedArpeggiosTest, PagesWithoutArpeggiosGetNone) {
    for (const char* page : {"piano-300.tif", "melody-300.tif", "choir-300.tif", "dense-300.tif", "dynamics-300.tif",
                             "restkinds-300.tif", "meters-300.tif"}) {
        SCOPED_TRACE(page);
        CStandaloneScoreDocument document;
        CScore score;
        ASSERT_TRUE(test::RecognizeCorpusPage(page, score, document));
        const std::size_t found = ArpeggiosOf(score).size();
        std::printf("arpeggios on %s: %zu\n", page, found);
        EXPECT_EQ(found, 0u);
    }
}

}  // namespace
}  // namespace corv
