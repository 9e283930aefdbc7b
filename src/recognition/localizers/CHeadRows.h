#pragma once
// The head rows of a page: note heads without a stem (whole notes, breves and their chords), found by the
// note-head locator in glyphs no other pass took, gathered per stave into columns of heads. Each column is a stem
// record without a stem (CLocStem::AppendNote); once the page's glyphs are dispatched, Process finishes every row
// like a stem (heads ordered, accidentals, marks, dots, bounds) and inserts it into its stave's stem table by x,
// so that the hand-over gives it to the score builder like any other chord.

#include "recognition/driver/TRleRect.h"

#include <memory>
#include <vector>

namespace corv {

class CLocStem;
class CNoteHeadLocator;
class CPageLocalizer;
class CRleImage;

class CHeadRows {
public:
    // One empty array per stave that has a stem table; `image` is the page the heads were found on.
    CHeadRows(const CRleImage& image, CPageLocalizer& localizer);
    ~CHeadRows();
    CHeadRows(const CHeadRows&) = delete;
    CHeadRows& operator=(const CHeadRows&) = delete;

    int StaveCount() const { return static_cast<int>(m_rows.size()); }
    int RowCount(int stave) const;
    const CLocStem& Row(int stave, int i) const;

    // Takes the heads the locator found in one glyph of stave `stave`: they join the first row of the stave whose
    // middle lies less than two head widths from the first head's middle, else they start a new row. False when
    // there are no heads, no arrays or the stave is outside them.
    bool AddHeadRow(int stave, const CNoteHeadLocator& locator);
    // The same for heads given with their staff positions, in the locator's order; `breves` when they stand
    // between a breve's bars, which makes their row a breve's.
    bool AddHeads(int stave, const std::vector<TRect32>& heads, const std::vector<int>& positions, bool breves = false);
    // Finishes every row on the unerased page and inserts it into its stave's stem table; false when there are
    // no arrays. The erased page's runs are back when it returns, however it ends.
    bool Process();
    // The ledger lines a head at `position` with rectangle `head` has on stave `stave`.
    int CountHeadLedgerLines(int position, const TRect32& head, int stave, const CRleImage& image);
    // Of two heads one step apart lying almost on each other the one in a space stays.
    static void DropNeighbourHeads(CLocStem& row);
    // Inserts a copy of `row` into the stave's stem table at its place by x; nothing when the table is full.
    void InsertIntoStemTable(int stave, const CLocStem& row);

    // How many ledger windows the search of CountHeadLedgerLines looks at for a head at `position`: 0 on the
    // stave, at most 20.
    static int LedgerWindows(int position);

private:
    void FinishRow(int stave, CLocStem& row, const CRleImage& image);

    const CRleImage& m_image;
    CPageLocalizer& m_localizer;
    std::vector<std::vector<std::unique_ptr<CLocStem>>> m_rows;
};

}  // namespace corv
