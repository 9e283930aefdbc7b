#pragma once
// The unassigned-glyph dispatcher: cuts the ink that no pass has claimed into glyph boxes, band by band down the
// page, merges boxes that overlap and offers each box to the recognisers its flags ask for; boxes nobody takes
// alone are tried again in pairs. What a recogniser takes stays in the page localizer's managers. Made on the
// stack for one run over a page.
//
// The sign stage runs it before the stems are searched, over the spaces between the staves with the dynamics
// and pedal symbol matcher alone (kDriverRun), and again in the page localizer's final passes on the erased page
// with the other recognisers (kFinalRun).

#include "recognition/driver/TRleRect.h"

#include <functional>
#include <memory>
#include <vector>

namespace corv {

class CHeadRows;
class CPageLocalizer;
class CMidStaveBlockTest;
class CNoteHeadLocator;
class CRestRecognizer;
class CRleImage;
class CSymbolMatcher;
struct TSystemTable;

class CGlyphDispatcher {
public:
    // Which passes and recognisers run.
    static constexpr unsigned kStaveBands = 0x1;  // cut boxes in the band of each stave
    static constexpr unsigned kSpaceBands = 0x2;  // cut boxes above, between and below the staves
    static constexpr unsigned kRests = 0x4;       // try rests
    static constexpr unsigned kNoteHeads = 0x8;   // try stemless note heads
    static constexpr unsigned kArpeggios = 0x10;  // try arpeggio pieces
    static constexpr unsigned kSymbols = 0x40;    // try dynamics and pedal marks
    static constexpr unsigned kMeasureRepeats = 0x80;
    static constexpr unsigned kPairs = 0x4000;  // pair the leftover boxes after the single pass
    static constexpr unsigned kDriverRun = kSpaceBands | kSymbols | kPairs;
    // The final passes' run: over staves and spaces with every recogniser but the symbol matcher.
    static constexpr unsigned kFinalRun = ~(0x20u | kSymbols);
    static constexpr int kInitialBoxes = 1000;
    static constexpr int kGrowBoxes = 200;

    // A box of the list: page pixels, right and bottom the last column and row; taken once a recogniser has it
    // or it went into a pair.
    struct TBox {
        TRect32 rect;
        bool consumed = false;
    };

    // `pedals` is the recognition option that lets the matcher find pedal marks.
    CGlyphDispatcher(const CRleImage& image, const TSystemTable& staves, CPageLocalizer& localizer, bool pedals);
    ~CGlyphDispatcher();
    CGlyphDispatcher(const CGlyphDispatcher&) = delete;
    CGlyphDispatcher& operator=(const CGlyphDispatcher&) = delete;

    void SetFlags(unsigned flags) { m_flags = flags; }
    // Where the note-head row puts the heads it finds; without it the row is not tried.
    void SetHeadRows(CHeadRows* rows) { m_headRows = rows; }
    unsigned Flags() const { return m_flags; }

    // The passes and the processing. `cancelled`, when given, is asked after the passes and after each box of
    // the pairing; a cancel ends the run there, what was found staying in the managers. A page without staves
    // has nothing to cut.
    void Run(const std::function<bool()>& cancelled = {});
    // Cuts a band (page pixels, right and bottom exclusive) into boxes and merges them into the list; `window` is
    // the widest fall of the column profile that ends a strip.
    void CutBand(const TRect32& band, int window);
    // Joins `box` with every box of the list it overlaps (corners inside each other, edges included) and appends
    // the result.
    void MergeBox(TRect32 box);
    // Offers a box to the recognisers; true when one took it.
    bool TryBox(TRect32& box);
    // The stave nearest the box's centre; the earlier on a tie.
    int NearestStave(const TRect32& box) const;

    const std::vector<TBox>& Boxes() const { return m_boxes; }

private:
    // The rest row of TryBox: a rest recognised in `box`, a flagged rest joined with the box of its flag
    // just above it, goes to the rest manager.
    bool TryRest(TRect32& box, int stave);
    // The arpeggio-piece row: a box that holds a wavy vertical line, its waves no longer than one and a half
    // quarters of the stave's height, goes to the arpeggio collector as the line's core box.
    bool TryArpeggioPiece(TRect32& box, int stave);
    // The note-head row: heads without a stem found in the box go to the head rows of its stave.
    bool TryNoteHeads(const TRect32& box, int stave);
    void SinglePass();
    void PairPass(const std::function<bool()>& cancelled);
    // Marks every unconsumed box lying inside `area` consumed.
    void ConsumeInside(const TRect32& area);

    const CRleImage& m_image;
    const TSystemTable& m_staves;
    CPageLocalizer& m_localizer;
    bool m_pedals;
    unsigned m_flags = ~0u;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_meanSpace = 0;
    std::vector<int> m_columns;  // the column profile of a band, then its compacted differences
    std::vector<int> m_stripRows;
    std::vector<int> m_subColumns;
    std::vector<int> m_pieceRows;
    std::vector<TBox> m_boxes;
    std::unique_ptr<CSymbolMatcher> m_matcher;
    std::unique_ptr<CRestRecognizer> m_rests;
    std::unique_ptr<CMidStaveBlockTest> m_measureRepeat;  // kept for the dispatcher's life
    std::unique_ptr<CNoteHeadLocator> m_noteHeads;        // made by Run when heads are tried
    CHeadRows* m_headRows = nullptr;
};

}  // namespace corv
