#pragma once
// Octave lines: a digit 8 (or a g read for one), often followed by letters, and a row of short dashes over or
// under the notes it moves, often ending in a short hook. The localizer collects the small marks in the free space
// above and below every stave, chains marks of like size into dash rows, reads the text in front of each row, keeps
// the rows whose text begins with "8" or "g", finds where the hook points and gives each line to one stave. The
// page localizer owns one, runs it once a page after the stem passes, asks it whether a rectangle belongs to a
// line, and has it hand the lines to the score builder.

#include "recognition/driver/TRleRect.h"
#include "recognition/localizers/RegionText.h"

#include <functional>
#include <vector>

namespace corv {

class CRleImage;
class ISymbolHandOver;
struct TStaveEntry;
struct TSystemTable;

struct COctaveLine {
    std::vector<TRect32> dashes;
    TRect32 rect;
    int stave = 0;  // -1: to be removed
    int side = 0;   // 1 the hook points down, -1 up, 0 no hook found
};

class COctaveLineLocalizer {
public:
    // `reader` reads the text in front of a dash row; without one the page's runs are read by a text recogniser.
    explicit COctaveLineLocalizer(TTextLineReader reader = {});

    // The search of one page over the staves of `staves`; `cancelled` ends the stave loop (the lines found so far
    // are still filtered and kept).
    void Run(const CRleImage& image, const TSystemTable& staves, const std::function<bool()>& cancelled = {});
    // The region of one stave's free space: marks, dash rows, the text of each row.
    void ScanRegion(const TRect32& region);
    void CollectMarks(const TRect32& region);
    void GroupDashes();
    void ReadOctaveTexts();
    int FindHookSide(const COctaveLine& line) const;
    void FilterLines();

    // Every kept line to the builder, in list order, the cursor put on its stave first.
    void MakeScoreObjects(ISymbolHandOver& builder, int cursor) const;
    // True when `rect` meets the rectangle of a kept line.
    bool IntersectsLine(const TRect32& rect) const;
    void Clear();

    const std::vector<COctaveLine>& Lines() const { return m_lines; }
    const std::vector<TRect32>& Marks() const { return m_marks; }
    const std::vector<std::vector<TRect32>>& Rows() const { return m_rows; }
    // Sets the page and the current stave directly, for a region scanned without Run.
    void SetStave(const CRleImage& image, const TSystemTable& staves, int stave);

private:
    // The stave's top and bottom line at column x.
    int TopAt(int stave, int x) const;
    int BottomAt(int stave, int x) const;

    TTextLineReader m_reader;
    const CRleImage* m_image = nullptr;
    const TSystemTable* m_staves = nullptr;
    int m_stave = 0;
    int m_spacing = 1;  // the current stave's staff space
    std::vector<TRect32> m_marks;
    std::vector<std::vector<TRect32>> m_rows;
    std::vector<COctaveLine> m_lines;
};

}  // namespace corv
