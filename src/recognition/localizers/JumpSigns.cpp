// The segno and coda signs above a stave: compact glyphs around each barline, read by the jump-sign classifier.

#include "ocr/CImage.h"
#include "ocr/CTriClassifier.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/notes/GraceNotes.h"

#include <algorithm>
#include <vector>

namespace corv {

char CPageLocalizer::ReadJumpSign(const CRleImage& image, const TRect32& box) {
    const std::unique_ptr<CImage> glyph = CStemSideClassifier::CutWindow(image, box);
    if (!glyph)
        return '0';
    CTriClassifier classifier;
    classifier.InitJumpSign();
    return classifier.Recognize(*glyph);
}

int CPageLocalizer::FindJumpSigns(const CRleImage& image, const TStaveEntry& entry, const TRleRect& region, int& cursor,
                                  int stave) {
    const int sp = entry.spacing;
    if (sp <= 0)
        return 0;
    TRect32 window{std::max(cursor + 1, region.left - 4 * sp), region.top, region.left + 4 * sp,
                   std::max(0, region.bottom - sp / 2)};
    cursor = region.left + 4 * sp;
    // The window is kept on the page before it is profiled.
    ClipRect(window, image.Width(), image.Height());
    if (window.right <= window.left || window.bottom <= window.top)
        return 0;
    std::vector<int> columns;
    std::vector<int> rows;
    int min = 0;
    int max = 0;
    int mean = 0;
    TRleRect w16;
    SetRect16(w16, window.left, window.top, window.right, window.bottom);
    image.ColumnProfile(w16, min, max, mean, columns);
    if (max <= sp || columns.empty())
        return 0;
    int open = -1;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        if (open < 0) {
            if (columns[static_cast<std::size_t>(i)] > sp)
                open = i;
            continue;
        }
        if (columns[static_cast<std::size_t>(i)] > sp)
            continue;
        const int g0 = window.left + open;
        const int g1 = window.left + i;
        open = -1;
        TRleRect group;
        SetRect16(group, g0, window.top, g1, window.bottom);
        image.RowProfile(group, min, max, mean, rows);
        for (int r = 0; r < static_cast<int>(rows.size());) {
            if (rows[static_cast<std::size_t>(r)] == 0) {
                ++r;
                continue;
            }
            const int first = r;
            while (r < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(r)] > 0)
                ++r;
            DetectJumpSign(image, {g0, window.top + first, g1, window.top + r}, sp, cursor, stave);
        }
    }
    return 0;
}

void CPageLocalizer::DetectJumpSign(const CRleImage& image, const TRect32& block, int sp, int& cursor, int stave) {
    // The block is grown to its glyph before its height is judged: a glyph without a vertical stroke (the segno's
    // curves and slash) shows its tall columns as pieces shorter than the glyph, each of which would fail alone.
    // Growing never shrinks a block, so every block tall enough on its own still passes.
    TRect32 box = block;
    if (!image.GrowBox(box, 6 * sp))
        return;
    if (box.bottom - box.top < 1.5 * sp)
        return;
    if (box.right - box.left < sp || box.bottom - box.top < sp)
        return;
    const auto area = [](const TRect32& r) {
        return static_cast<long long>(r.right - r.left) * static_cast<long long>(r.bottom - r.top);
    };
    bool dropped = false;
    for (int i = 0; i < m_jumps.GetCount();) {
        const TRect32& held = m_jumps.GetData(i).rect;
        if (!RectsMeet(held, box)) {
            ++i;
            continue;
        }
        if (area(box) < area(held)) {
            dropped = true;
            break;
        }
        m_jumps.RemoveAt(i);
    }
    cursor = box.right;
    if (dropped)
        return;
    const char c = m_jumpSignReader ? m_jumpSignReader(image, box) : ReadJumpSign(image, box);
    if (c == 'C') {
        // A coda's vertical stroke runs through its middle, longer than most of its width.
        const int mid = (box.left + box.right) / 2;
        const int y = (box.top + box.bottom) / 2;
        bool stroke = false;
        for (int x = mid - 3; x <= mid + 2 && !stroke; ++x) {
            int start = 0;
            int end = 0;
            stroke = image.GetColumnRun(y, x, start, end) == kRunBlack && end - start > 0.8 * (box.right - box.left);
        }
        if (!stroke)
            return;
    } else if (c != 'S') {
        return;
    }
    m_jumps.AddCharData(stave, box, c);
}

}  // namespace corv
