#pragma once
// The dynamics and pedal symbol matcher: takes one leftover box of ink on a stave, grows it to the whole glyph,
// describes the glyph by its moment invariants and lets every dynamics and pedal verifier judge it; the verifier
// with the smallest answer below the threshold keeps the grown box. It remembers every box it examined, so a
// glyph is judged once. The glyph dispatcher makes one for a run over a page.

#include "recognition/localizers/CSymbol.h"

#include <array>

namespace corv {

class CPageLocalizer;
class CRleImage;
struct TSystemTable;

class CSymbolMatcher {
public:
    static constexpr int kThreshold = 80;  // answers from 0 to 79 are accepted
    static constexpr int kVerifierCount = 15;

    // `pedals` is the recognition option that lets the pedal verifiers judge (off: no pedal mark is found).
    CSymbolMatcher(const CRleImage& image, const TSystemTable& staves, CPageLocalizer& localizer, bool pedals);
    CSymbolMatcher(const CSymbolMatcher&) = delete;
    CSymbolMatcher& operator=(const CSymbolMatcher&) = delete;

    // Points the verifiers at the localizer's and gives each the page's stave table.
    void AttachVerifiers(const TSystemTable& staves);
    // True when a verifier took the glyph of `box` (page pixels, right and bottom the last column and row of
    // ink) on stave `stave`; the verifier keeps the grown box, `box` is not changed. A glyph that hangs from a
    // stem, or stands in a word of text (a letter of a title), is no mark.
    bool Match(const TRect32& box, int stave);
    // Grows or shrinks `box` to the glyph; false when it reaches beyond four staff spaces, crosses the stave's
    // bottom line, lies far outside the staves or is lower than a staff space.
    bool GrowBox(TRect32& box, int stave) const;
    // The features of columns left .. right - 1 and rows top .. bottom - 1. With the glyph's stave, a thin stroke
    // that comes down into the rectangle through its top and ends there apart from the glyph's ink (the end of a
    // stem hanging beside it) is left out of them.
    void ComputeFeatures(int left, int top, int right, int bottom, int stave = -1);
    // True when a verifier already holds a box touching or overlapping `box`.
    bool OverlapsFound(const TRect32& box) const;
    // Forgets the examined boxes.
    void Release() { m_examined.RemoveAll(); }

    const TSymbolFeatures& Features() const { return m_features; }
    // The boxes examined so far, grown as far as they grew.
    const CLocMgr& Examined() const { return m_examined; }
    // The rule of the competition: an answer from 0 up to below `best` makes `slot` the winner and the answer the
    // new best, so an equal answer later keeps the earlier winner.
    static void Offer(int answer, int slot, int& best, int& winner) {
        if (answer >= 0 && answer < best) {
            best = answer;
            winner = slot;
        }
    }

private:
    // The verifier of slot k (0 .. 14, the dynamics pppp to sfz, then the press mark and the star) with the
    // smallest answer from `first` to `last`, better than `best`.
    void Compete(const TRect32& box, int stave, const TSymbolFeatures& features, int first, int last, int& best,
                 int& winner) const;
    // A lone p may be the right letter of pp, mp or fp: the box widened to the left by its own width is offered
    // to those three. True when one of them took it.
    bool TryTwoLetterMark(const TRect32& box, int stave);

    const CRleImage& m_image;
    const TSystemTable* m_staves = nullptr;
    CPageLocalizer& m_localizer;
    bool m_pedals;
    CSymbol m_examined;
    std::array<CSymbol*, kVerifierCount> m_verifiers{};
    TSymbolFeatures m_features;
    int m_threshold = kThreshold;
};

}  // namespace corv
