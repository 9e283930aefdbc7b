#pragma once
// One connected component of a text crop: its bounding box in the crop, the gaps the merging rules keep, its
// pixel count and a shared image of exactly its box, in which ink is a clear bit and paper a set bit (the
// recogniser inverts it before classification). Copies share the image.

#include "ocr/CImage.h"

#include <climits>
#include <memory>
#include <vector>

namespace corv {

class CGlyphComponent {
public:
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int gapLeft = INT_MAX;
    int gapBelow = INT_MAX;
    int round = -1;  // cache of the round test: -1 not tested, 0 no, 1 yes
    int pixels = -1;

    // Takes ownership of `image` and its size; the pixel count is unknown until set.
    void SetImage(std::unique_ptr<CImage> image);
    CImage* Image() const { return m_image.get(); }
    int Right() const { return left + width - 1; }
    int BottomRow() const { return top + height - 1; }
    // The union of both boxes, ink where either has ink; gaps and the round cache stay this component's.
    void Merge(const CGlyphComponent& other);

private:
    std::shared_ptr<CImage> m_image;
};

// The 8-connected components of the set pixels of `image`, rows from the top, each left to right. Clears every
// pixel it visits. Components wider than 350 or taller than 250 pixels are dropped. Throws std::bad_alloc.
std::vector<CGlyphComponent> FindConnectedComponents(CImage& image);

}  // namespace corv
