#pragma once
// The page's row-span mask: per pixel row the column spans that located symbols cover, so the passes that come
// after them can tell ink already read from ink still to read.

#include <vector>

namespace corv {

class CSpanMask {
public:
    struct TSpan {
        int left = 0;   // first column
        int right = 0;  // last column
    };

    // A mask of `height` rows, all empty.
    explicit CSpanMask(int height = 0) : m_rows(height > 0 ? static_cast<std::size_t>(height) : 0) {}

    // The span left .. right of every row top .. bottom - 1; nothing for an empty width or height.
    void AddRect(int left, int top, int right, int bottom);
    // Row by row, the quadrilateral between the vertical segment at x1 from top1 to bottom1 and the one at x2
    // from top2 to bottom2 (either may be the left one), the edges interpolated between them.
    void AddQuad(int x1, int top1, int bottom1, int x2, int top2, int bottom2);
    // True when a span of row y holds column x.
    bool Covers(int x, int y) const;
    // The spans of row y, merged and in order; empty outside the mask.
    std::vector<TSpan> Row(int y) const;
    int Height() const { return static_cast<int>(m_rows.size()); }

private:
    void AddSpan(int y, int left, int right);

    std::vector<std::vector<TSpan>> m_rows;
};

}  // namespace corv
