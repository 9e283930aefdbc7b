// The image pane's drawing through the editor: each page drawn as an image page with its part's scan at the
// page's place, reduced or enlarged to the zoom, and the reduced scans kept until the page images change.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "editor/EditorScore.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterImageList.h"
#include "model/CPart.h"
#include "model/CRasterPageImageReader.h"
#include "model/CScore.h"
#include "model/PageImageList.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "support/TempFolder.h"

namespace corv::test {
namespace {

constexpr int kScanWidth = 600;
constexpr int kScanHeight = 800;
constexpr int kScanDpi = 300;

// A bilevel 300 dpi scan whose ink is a solid square (left, top, side 100) and a one-pixel line across most of
// row 500, which a reduction must not lose.
void SaveScan(const std::filesystem::path& path, int squareLeft, int squareTop) {
    RasterImage page;
    ASSERT_EQ(CreateImage(page, kScanHeight, kScanWidth, IMG_BILEVEL), kRasterOk);
    const auto ink = [&](int x, int y) { GetImageRow(page, y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); };
    for (int y = squareTop; y < squareTop + 100; ++y)
        for (int x = squareLeft; x < squareLeft + 100; ++x)
            ink(x, y);
    for (int x = 50; x < 550; ++x)
        ink(x, 500);
    SetDpiX(page, kScanDpi);
    SetDpiY(page, kScanDpi);
    auto list = NewImageList();
    ASSERT_EQ(PutInShell(*list, page), kRasterOk);
    ASSERT_EQ(SaveImagePages(path, *list, kSaveTiffNoneAlt), kRasterOk);
}

bool ScanInk(int x, int y, int squareLeft, int squareTop) {
    const bool square = x >= squareLeft && x < squareLeft + 100 && y >= squareTop && y < squareTop + 100;
    return square || (y == 500 && x >= 50 && x < 550);
}

// A device that keeps the pixels of every bitmap drawn transparent, so that the picture can be read back.
class CPictureDevice : public CRecordingDeviceContext {
public:
    void TransparentBitmap(int x, int y, int width, int height, const CBitmapView& bitmap, ColorRef transparent,
                           int sourceX, int sourceY) override {
        CRecordingDeviceContext::TransparentBitmap(x, y, width, height, bitmap, transparent, sourceX, sourceY);
        TDrawn drawn{{x, y, x + width, y + height}, sourceX, sourceY, bitmap.stride, {}};
        drawn.pixels.assign(bitmap.pixels.begin(), bitmap.pixels.end());
        m_drawn.push_back(std::move(drawn));
    }
    // Ink: a black pixel of a drawn bitmap (its white is transparent).
    bool InkAt(int x, int y) const {
        return std::any_of(m_drawn.begin(), m_drawn.end(), [&](const TDrawn& drawn) {
            if (x < drawn.rect.left || x >= drawn.rect.right || y < drawn.rect.top || y >= drawn.rect.bottom)
                return false;
            const std::size_t at = static_cast<std::size_t>(drawn.sourceY + y - drawn.rect.top) * drawn.stride +
                                   static_cast<std::size_t>(drawn.sourceX + x - drawn.rect.left);
            return at < drawn.pixels.size() && (drawn.pixels[at] & 0xFFFFFF) == 0;
        });
    }
    bool DrewBitmaps() const { return !m_drawn.empty(); }

private:
    struct TDrawn {
        CRect rect;
        int sourceX = 0;
        int sourceY = 0;
        int stride = 0;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<TDrawn> m_drawn;
};

class EditorPageImages : public ::testing::Test {
protected:
    EditorPageImages() : score(1, 2, 4) {}

    CPart& Part() { return dynamic_cast<CPart&>(score.Score().GetPart(0)->GetPartObject()); }
    bool SetScan(const std::filesystem::path& path) { return Part().SetPageImage(0, path.string(), 1, "", &reader); }

    // The image pane's picture of the first page at the zoom, drawn through the clip (device pixels).
    struct TPicture {
        CPictureDevice device;
        CRect page;
        CRect clip;
        double scale = 0;  // device pixels per scan pixel
    };
    void Draw(TPicture& picture, double zoom, int clipInset) {
        score.Editor().SetZoom(zoom);
        score.Editor().EnsureInSync();
        picture.page = score.Editor().GetPainter().GetPageRect(0);
        picture.clip = {picture.page.left + clipInset, picture.page.top + clipInset, picture.page.right,
                        picture.page.bottom};
        // The scan's inch is 9144 page units; its resolution is as the file states it, in whole pixels per metre.
        const PageImageEntry* scan = Part().GetPageImages().GetEntry(0);
        picture.scale = 9144.0 / (scan ? scan->GetResolution() : kScanDpi) * zoom / 100;
        score.Editor().DrawSourceImages(picture.device, picture.clip);
    }

    // The picture against the scan with its square at (left, top): inside the clip, every ink pixel lies on
    // scan ink (give or take a pixel of rounding), and every scan ink pixel shows as ink near its place.
    static void ExpectShowsScan(const TPicture& picture, int squareLeft, int squareTop) {
        const double f = picture.scale;
        const auto scanInkNear = [&](int x, int y) {
            for (int sy = static_cast<int>((y - picture.page.top - 1) / f);
                 sy <= static_cast<int>((y - picture.page.top + 2) / f); ++sy)
                for (int sx = static_cast<int>((x - picture.page.left - 1) / f);
                     sx <= static_cast<int>((x - picture.page.left + 2) / f); ++sx)
                    if (ScanInk(sx, sy, squareLeft, squareTop))
                        return true;
            return false;
        };
        const int right = std::min(picture.clip.right, picture.page.left + static_cast<int>(kScanWidth * f) + 4);
        const int bottom = std::min(picture.clip.bottom, picture.page.top + static_cast<int>(kScanHeight * f) + 4);
        int ink = 0;
        int stray = 0;
        for (int y = picture.clip.top; y < bottom; ++y)
            for (int x = picture.clip.left; x < right; ++x)
                if (picture.device.InkAt(x, y)) {
                    ++ink;
                    stray += scanInkNear(x, y) ? 0 : 1;
                }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(stray, 0);
        int lost = 0;
        for (int sy = 0; sy < kScanHeight; ++sy)
            for (int sx = 0; sx < kScanWidth; ++sx) {
                const int x = picture.page.left + static_cast<int>(sx * f);
                const int y = picture.page.top + static_cast<int>(sy * f);
                if (!ScanInk(sx, sy, squareLeft, squareTop) || x <= picture.clip.left || y <= picture.clip.top)
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = picture.device.InkAt(x + dx, y + dy);
                lost += near ? 0 : 1;
            }
        EXPECT_EQ(lost, 0);
    }

    CEditorScore score;
    CRasterPageImageReader reader;
    CTempFolder folder;
};

// A zoom below one device pixel per scan pixel draws the scan reduced, one above draws it enlarged; both show
// the scan's ink where it lies on the page, the thin line included, through a clip over the whole page or one
// that starts inside the scan.
TEST_F(EditorPageImages, ThePaneShowsTheScanAtItsPlaceReducedOrEnlarged) {
    SaveScan(folder / "scan.tif", 100, 120);
    ASSERT_TRUE(SetScan(folder / "scan.tif"));
    struct TCase {
        double zoom;
        int clipInset;
    };
    for (const TCase& c : {TCase{1.5, 0}, TCase{1.5, 60}, TCase{6.0, 0}, TCase{6.0, 250}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " clip inset " << c.clipInset);
        TPicture picture;
        Draw(picture, c.zoom, c.clipInset);
        ExpectShowsScan(picture, 100, 120);
    }
}

// The reduced scan is made once per zoom and kept: a changed page image shows only after the pane is told the
// images changed, and the scans come back from the new image then. A page whose scan cannot be read is drawn
// without one.
TEST_F(EditorPageImages, ReducedScansAreKeptUntilThePageImagesChange) {
    score.host.pageImageMode = true;
    SaveScan(folder / "first.tif", 100, 120);
    SaveScan(folder / "second.tif", 400, 200);
    ASSERT_TRUE(SetScan(folder / "first.tif"));
    score.Editor().RefreshSourceImages();
    {
        TPicture picture;
        Draw(picture, 1.5, 0);
        ExpectShowsScan(picture, 100, 120);
    }
    ASSERT_TRUE(SetScan(folder / "second.tif"));
    {
        TPicture picture;
        Draw(picture, 1.5, 0);
        ExpectShowsScan(picture, 100, 120);
    }
    score.Editor().RefreshSourceImages();
    {
        TPicture picture;
        Draw(picture, 1.5, 0);
        ExpectShowsScan(picture, 400, 200);
    }
    // Another zoom reduces the new scan again by itself.
    {
        TPicture picture;
        Draw(picture, 2.0, 0);
        ExpectShowsScan(picture, 400, 200);
    }

    EXPECT_FALSE(SetScan(folder / "gone.tif"));
    score.Editor().RefreshSourceImages();
    TPicture picture;
    Draw(picture, 1.5, 0);
    EXPECT_FALSE(picture.device.DrewBitmaps());
}

// The score keeps one cache of reduced scans per part for the view: drawing fills the slot of a page with a
// scan, collecting the caches again frees the scans and the next drawing makes them again. Nothing is kept for a
// zoom that enlarges the scan or for a page outside the clip.
TEST_F(EditorPageImages, CollectingTheCachesFreesTheReducedScansAndDrawingMakesThemAgain) {
    SaveScan(folder / "scan.tif", 100, 120);
    ASSERT_TRUE(SetScan(folder / "scan.tif"));
    CScore& scoreRoot = score.Score();
    CScorePainter& painter = score.Editor().GetPainter();
    const auto drawAt = [&](double zoom, std::vector<TPageImageCache>& caches, bool onPage) {
        score.Editor().SetZoom(zoom);
        score.Editor().EnsureInSync();
        const CRect page = painter.GetPageRect(0);
        const CRect clip = onPage ? page : CRect{page.right + 10, page.top, page.right + 100, page.bottom};
        CRecordingDeviceContext device;
        scoreRoot.DrawPagesWithImages(painter, device, clip, caches);
    };
    std::vector<TPageImageCache> caches(3);
    scoreRoot.CollectPageImageCaches(caches);
    ASSERT_EQ(caches.size(), 1U);
    ASSERT_EQ(caches[0].bitmaps.size(), 1U);
    EXPECT_EQ(caches[0].bitmaps[0], nullptr);

    drawAt(1.5, caches, true);
    ASSERT_NE(caches[0].bitmaps[0], nullptr);
    const int width = caches[0].bitmaps[0]->width;
    const double scale = 9144.0 / Part().GetPageImages().GetEntry(0)->GetResolution() * 1.5 / 100;
    EXPECT_NEAR(width, kScanWidth * scale, 1);
    EXPECT_NEAR(caches[0].bitmaps[0]->height, kScanHeight * scale, 1);

    scoreRoot.CollectPageImageCaches(caches);
    EXPECT_EQ(caches[0].bitmaps[0], nullptr);
    drawAt(1.5, caches, true);
    ASSERT_NE(caches[0].bitmaps[0], nullptr);
    EXPECT_EQ(caches[0].bitmaps[0]->width, width);

    drawAt(6.0, caches, true);
    EXPECT_EQ(caches[0].bitmaps[0], nullptr);
    drawAt(1.5, caches, false);
    EXPECT_EQ(caches[0].bitmaps[0], nullptr);
}

}  // namespace
}  // namespace corv::test
