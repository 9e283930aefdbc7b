#pragma once
// The arpeggio collector of a page: the vertical pieces of arpeggio lines that the glyph dispatcher finds among
// the leftover glyphs are joined into lines, each line knowing the staves it reaches into, and a chord in front
// of which a line stands finds it stave by stave. The page localizer owns one and empties it for every page.
//
// Rectangles are page pixels: left, top, right, bottom.

#include "recognition/driver/TRleRect.h"

#include <array>
#include <cstdint>

namespace corv {

class CArpeggioChunk;
class ISymbolHandOver;
struct TSystemTable;

class CArpeggioCollector {
public:
    static constexpr int kMaxLines = 100;

    struct TLine {
        TRect32 rect{};
        bool used = false;                // taken by a chord of the current stave
        CArpeggioChunk* chunk = nullptr;  // the arpeggio last made from the line: the previous link of its chain
        int lowest = 0;                   // the stave range the line reaches
        int highest = 0;
    };

    CArpeggioCollector() = default;

    // The page's staves and how many of them have stem tables (the leading indexes); kept until the next call.
    void SetPage(const TSystemTable& staves, int stemTables);
    // Forgets the lines and the page's staves.
    void Reset() {
        m_count = 0;
        m_staves = nullptr;
        m_stemTables = 0;
    }

    // Adds a piece on stave `stave`; a piece that continues a line up or down (ends closer than the mean doubled
    // width, left edges closer than it) lengthens that line. False when the list is full.
    bool AddLine(const TRect32& piece, int stave);
    // The first unused line reaching stave `stave` that stands just in front of the chord in `chord`: its
    // rectangle and index. False when there is none.
    bool FindForChord(int stave, const TRect32& chord, TRect32& line, int& index) const;
    // Marks the line used for the current stave and remembers the arpeggio made from it.
    void Take(int index, CArpeggioChunk* chunk);
    // The next stave begins: every line may be used again.
    void ClearUsed();
    // Makes the page's arpeggios through the hand-over, stave by stave from the page's first (the cursor put on
    // each): every chord that finds a line gets an arpeggio over the line's rows, chained under the arpeggio the
    // same line gave on the stave above. The lines are gone afterwards. False when the page has no stave.
    bool MakeArpeggios(ISymbolHandOver& builder, int cursor);

    int Count() const { return m_count; }
    const TLine& Line(int i) const { return m_lines[static_cast<std::size_t>(i)]; }
    double MeanWidth() const { return m_meanWidth1; }

private:
    void SetStaveRange(TLine& line, int stave) const;

    int m_count = 0;
    double m_meanWidth1 = 0;
    double m_meanWidth2 = 0;
    std::array<TLine, kMaxLines> m_lines{};
    const TSystemTable* m_staves = nullptr;
    int m_stemTables = 0;
};

}  // namespace corv
