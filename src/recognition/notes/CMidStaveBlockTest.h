#pragma once
// The mid-stave block test: whether a glyph left over on a five-line stave is a block filling the stave's middle,
// from line 2 to line 4, as a measure-repeat sign does. The block is found on the row profile between those
// lines, then every row of its upper half (line 2 to line 3) and lower half (line 3 to line 4) is scored for the
// runs it holds: a sign of this kind opens out from a full row, keeps two runs whose edges drift out and then in
// again, and closes. The glyph dispatcher keeps one for the page.
//
// Boxes are page pixels with right and bottom the last column and row; a run's end is its last column.

#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"

namespace corv {

class CRleImage;

class CMidStaveBlockTest {
public:
    // A black run of a row: its first and last column.
    struct TRun {
        int start = 0;
        int end = 0;
    };
    // The runs of a row inside the block: how many, the first and the last.
    struct TRowRuns {
        int count = 0;
        TRun first;
        TRun last;
    };

    CMidStaveBlockTest() = default;
    void Init(const CRleImage& image, const TSystemTable& staves);
    void SetContext(const CRleImage& image, const TSystemTable& staves);

    // True when the glyph in `box` on stave `stave` is such a block; Weak() then tells a score below 0.81.
    bool Test(int stave, const TRect32& box);
    bool Weak() const { return m_weak; }
    // The score of the last test that reached the scoring (0 .. 1), and the block it scored.
    double LastScore() const { return m_score; }
    const TRect32& Block() const { return m_block; }

    // The runs of row y between left and right: a run is at least t1 long, white gaps shorter than t1 are bridged.
    TRowRuns CountRuns(int y, int left, int right) const;
    // The next run of row y starting at or right of x, up to right, with gaps shorter than t1 bridged; false when
    // none is left.
    bool NextRun(int y, int& x, int right, TRun& run) const;

    // The two row scores. `a`/`b` and `left`/`right` are the remembered run, `c`/`d` the row's run; `drift` is the
    // edge drift counter, which the edge score moves.
    static double ScoreRunCentre(int runs, int a, int b, int c, int d);
    double ScoreRowEdges(int runs, int left, int right, int c, int d, int& drift) const;

    void SetTolerances(int spacing);

private:
    enum class Phase { First, Stable, Closed };
    struct THalf {
        Phase phase = Phase::First;
        int drift = 1;
        TRun edges{0, 0x7fff};
        TRun centre{0, 0};
        int stableRows = 0;
        bool twoRuns = false;
        double sum = 0;
        int rows = 0;
    };
    // Scores row `runs` in `half` and moves it to its next phase; `upper` picks which run is the edge run.
    void StepPhase(THalf& half, const TRowRuns& runs, bool upper) const;
    bool FindBlock(const TRect32& box);
    int ColumnCount(int x, int top, int bottom) const;

    const CRleImage* m_image = nullptr;
    const TSystemTable* m_staves = nullptr;
    TStaveLines m_lines{};
    int m_t1 = 2;
    int m_t2 = 2;
    int m_t3 = 3;
    bool m_weak = false;
    double m_score = 0;
    TRect32 m_block{};
};

}  // namespace corv
