#pragma once
// Finds the stems of one stave: thin vertical strokes longer than one line spacing that belong to the stave.
// The sign stage hands it the bands of every strip of a stave (above, on and below the stave); it scans them
// column by column from the right, keeps the strokes that pass its tests as candidate rectangles in descending
// order of their left edge, and merges strokes that are pieces of one stem. The page localizer owns one finder
// and turns its candidates into the stave's stem table. Works in page pixels on the run-length page image.

#include "recognition/driver/TRleRect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace corv {

class CRleImage;
struct TStaveEntry;

class CStemFinder {
public:
    static constexpr int kCapacity = 1000;  // candidates of one stave

    explicit CStemFinder(const CRleImage& image) : m_image(image) {}

    // No candidates, no staves, no symbols to trim against.
    void Clear();
    // Starts collecting for another stave (clearing the candidates); the same stave keeps accumulating.
    void SetStave(int index);
    int Stave() const { return m_stave; }
    // The located symbols that cut strokes crossing them, in the order they are tried: the fretboard diagrams'
    // rectangles, then the clefs'; borrowed until the next Clear.
    void SetTrimRects(std::span<const TRect32> guitar, std::span<const TRect32> clefs) {
        m_guitar = guitar;
        m_clefs = clefs;
    }
    // Asked after the rectangles of each list: true when a located pedal mark or dynamic overlaps the rectangle
    // given, which then becomes the mark's. None bound: no marks cut strokes. Kept until the next Clear.
    using TMarkFinder = std::function<bool(TRect32&)>;
    void SetMarkFinder(TMarkFinder finder) { m_marks = std::move(finder); }

    // Scans the three bands of one strip of the stave `entry`; `above` and `below` are the neighbouring staves
    // (null where there is none). Returns 1.
    int FindStems(const TStaveEntry* above, const TStaveEntry& entry, const TStaveEntry* below,
                  const std::array<TRleRect, 3>& bands);
    // Removes candidates that lie inside their neighbour in the list. Returns 1.
    int PruneCandidates();

    int CandidateCount() const { return m_count; }
    const TRleRect& Candidate(int i) const { return m_candidates[static_cast<std::size_t>(i)]; }
    // Adds a stroke: merged into a candidate it continues, else inserted in order; 0 when the list is full.
    int AddCandidate(const TRleRect& stroke);

    // Thresholds of the stave being scanned, pixels; set by FindStems (tests set them through SetSpacing).
    void SetSpacing(int spacing, int typicalBlack);

private:
    int ScanRegion(const TRleRect& band);
    int EdgeOffset(int k) const;
    // 1 for a white gap longer than the gap tolerance at (x, y), 0 for a stroke; top and end bound either.
    int TraceStroke(int x, int y, int& top, int& end) const;
    bool ExtendStroke(TRleRect& stroke) const;
    // Where a stem standing in steps ends beyond `from` (its last row) going `dir` (+1 down, -1 up), its run there
    // reaching into columns left..right: `row` is `from` itself when no step continues it; with `wide` the steps
    // end at a head or a beam, `row` being its first row and columns..columnsEnd the stem's last run before it.
    struct TSteps {
        int row = 0;
        bool wide = false;
        int columns = 0;
        int columnsEnd = 0;
    };
    TSteps FollowSteps(int left, int right, int from, int dir) const;
    // A run of column x from start to end (exclusive) that is only a line of this stave or a neighbour.
    bool OnStaveLine(int x, int start, int end) const;
    // Cuts stave lines that a trace of column x reached across a white gap off both ends of top .. end.
    void TrimLineEnds(int x, int& top, int& end) const;
    // Cuts a mark that the traces of columns left .. right (exclusive) reached across a white gap off either
    // end of top .. end.
    void TrimMarks(int left, int right, int& top, int& end) const;
    // Per row of top .. end (exclusive), how far the stem traced in columns left .. right stands sideways of
    // where it stands at the middle row, following its steps.
    std::vector<int> StemShifts(int left, int right, int top, int end) const;
    bool MeasureWidth(TRleRect& stroke);
    // Moves the measured edges of a stem standing in steps to the edges most of its rows share.
    void CentreOnRows(TRleRect& stroke) const;
    bool BelongsToStave(const TRleRect& stroke) const;
    // Cuts `stroke` at the first of `symbols` it crosses, or else at the first located mark it overlaps, keeping
    // its longer part; false when it lies inside that symbol or what is left is no longer than a spacing.
    bool TrimAgainstSymbols(TRleRect& stroke, std::span<const TRect32> symbols) const;
    // Both trims, the fretboard diagrams' first, stopping at the first that refuses.
    bool TrimAgainstAll(TRleRect& stroke) const;
    bool MergeCandidate(int j, const TRleRect& stroke);
    void PlaceInOrder(int j);

    const CRleImage& m_image;
    int m_stave = -1;
    int m_edgeStep = 1;
    int m_edgeThreshold = 0;
    int m_gapTolerance = 0;
    int m_extension = 2;
    int m_maxWidth = 6;
    int m_spacing = 0;
    int m_bandRight = 0;  // right edge of the stave band of the current strip
    std::vector<int> m_profile;
    std::vector<int> m_widths;
    const TStaveEntry* m_above = nullptr;
    const TStaveEntry* m_entry = nullptr;
    const TStaveEntry* m_below = nullptr;
    std::span<const TRect32> m_guitar;
    std::span<const TRect32> m_clefs;
    TMarkFinder m_marks;
    int m_count = 0;
    std::array<TRleRect, kCapacity> m_candidates{};
};

}  // namespace corv
