/*
 * Cuts a bilevel crop into separate blobs of ink by flood fill, and joins blobs that belong
 * together. FindConnectedComponents uses up the crop: a set bit is ink there, and clearing it
 * marks the pixel as visited. Each blob is redrawn in an image of its own with the opposite
 * polarity, which is why Merge looks for zero pixels. Both routes hand the finished image to
 * SetImage, which forgets the pixel count, so they store the count afterwards.
 */
#include "ocr/CGlyphComponent.h"

#include <algorithm>
#include <deque>
#include <new>

namespace corv {

namespace {

constexpr int kMaxComponentWidth = 350;
constexpr int kMaxComponentHeight = 250;

struct TPoint {
    int x;
    int y;
};

// A new CImage has undefined pixels and reports a failed allocation only by being empty, so
// failure becomes an exception here and the whole image is set to paper before ink is drawn.
std::unique_ptr<CImage> NewPaperImage(int width, int height) {
    auto image = std::make_unique<CImage>(width, height);
    if (!image->IsValid())
        throw std::bad_alloc();
    image->Fill(1);
    return image;
}

}  // namespace

void CGlyphComponent::SetImage(std::unique_ptr<CImage> image) {
    m_image = std::shared_ptr<CImage>(std::move(image));
    width = m_image ? m_image->Width() : 0;
    height = m_image ? m_image->Height() : 0;
    pixels = -1;
}

void CGlyphComponent::Merge(const CGlyphComponent& other) {
    const int newLeft = std::min(left, other.left);
    const int newTop = std::min(top, other.top);
    const int newRight = std::max(Right(), other.Right());
    const int newBottom = std::max(BottomRow(), other.BottomRow());
    // Right and BottomRow are inclusive, hence the + 1: columns 2..5 and 4..9 unite to 9 - 2 + 1 =
    // 8 columns.
    auto image = NewPaperImage(newRight - newLeft + 1, newBottom - newTop + 1);
    for (const CGlyphComponent* part : {static_cast<const CGlyphComponent*>(this), &other}) {
        const CImage* source = part->Image();
        if (source == nullptr)
            continue;
        // Only ink is copied, so paper of one part never erases ink of the other where the boxes
        // overlap.
        for (int y = 0; y < source->Height(); ++y)
            for (int x = 0; x < source->Width(); ++x)
                if (source->GetPixel(x, y) == 0)
                    image->SetPixel(part->left - newLeft + x, part->top - newTop + y, 0);
    }
    const int total = std::max(pixels, 0) + std::max(other.pixels, 0);
    SetImage(std::move(image));
    left = newLeft;
    top = newTop;
    pixels = total;
}

std::vector<CGlyphComponent> FindConnectedComponents(CImage& image) {
    std::vector<CGlyphComponent> components;
    const int w = image.Width();
    const int h = image.Height();
    std::deque<TPoint> queue;
    std::deque<TPoint> points;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (image.GetPixel(x, y) == 0)
                continue;
            // Pixels are cleared when queued, not when taken out, so none can enter the queue
            // twice.
            image.SetPixel(x, y, 0);
            queue.clear();
            points.clear();
            queue.push_back({x, y});
            int left = x;
            int right = x;
            int top = y;
            int bottom = y;
            while (!queue.empty()) {
                const TPoint p = queue.front();
                queue.pop_front();
                points.push_back(p);
                for (int ny = std::max(0, p.y - 1); ny <= std::min(h - 1, p.y + 1); ++ny)
                    for (int nx = std::max(0, p.x - 1); nx <= std::min(w - 1, p.x + 1); ++nx) {
                        if (image.GetPixel(nx, ny) == 0)
                            continue;
                        image.SetPixel(nx, ny, 0);
                        queue.push_back({nx, ny});
                        left = std::min(left, nx);
                        right = std::max(right, nx);
                        top = std::min(top, ny);
                        bottom = std::max(bottom, ny);
                    }
            }
            const int cw = right - left + 1;
            const int ch = bottom - top + 1;
            // The size test comes after the fill, so a dropped blob is already cleared and its
            // remains cannot start new components.
            if (cw > kMaxComponentWidth || ch > kMaxComponentHeight)
                continue;
            auto glyph = NewPaperImage(cw, ch);
            for (const TPoint& p : points)
                glyph->SetPixel(p.x - left, p.y - top, 0);
            CGlyphComponent component;
            component.SetImage(std::move(glyph));
            component.left = left;
            component.top = top;
            component.pixels = static_cast<int>(points.size());
            components.push_back(std::move(component));
        }
    }
    return components;
}

}  // namespace corv
