#pragma once
// The dynamics verifiers, one class per dynamic mark, and their hand-over as dynamics of the page score. The
// page localizer owns one of each; it hands over only the kinds the score shows (CPageLocalizer.cpp), the
// others serve its queries. Four marks (pppp, ppp, fff, ffff) are never accepted: their shapes are too close to
// their neighbours' to tell apart by these features.

#include "recognition/localizers/CSymbol.h"

#include <optional>

namespace corv {

// What sets one dynamic's verifier apart from the others: its kind code, its references (and a second set for a
// mark engraved in two forms) and tolerance, and the least width and height of its box in staff spaces. One row
// per verified kind, in one table (CDynamicSymbol.cpp); what each kind tests beyond these is its own class.
struct TDynamicValues {
    int code = 0;
    CSymbol::TReferences references{};
    std::optional<CSymbol::TReferences> secondReferences;
    int tolerance = -1;
    double minWidth = 0;
    double minHeight = 0;
};

class CDynamicSymbol : public CSymbol {
public:
    // A verifier that never accepts.
    explicit CDynamicSymbol(CPageLocalizer& localizer) : CSymbol(localizer) {}
    // The verifier of kind `kindCode`, with that kind's row of the table.
    CDynamicSymbol(CPageLocalizer& localizer, int kindCode);
    // The table's row of `kindCode`; a row that accepts nothing (tolerance -1) for a kind without one.
    static const TDynamicValues& ValuesOf(int kindCode);

    // A dynamic at every box taken, of the dynamic kind of this verifier's kind code: stave by stave, right to
    // left within a stave, the cursor put on each stave once.
    void MakeScoreObjects(ISymbolHandOver& builder, int cursor) override;
    // The dynamic kind of the score model for a kind code; p for codes without one.
    static int DynamicKindFor(int kindCode);

    // Letter tests on a box of stave `stave`; false when the box cannot be read. The left half holds the three
    // stems of an m, joined at one height.
    bool HasLetterM(const TRect32& box, int stave) const;
    // The right part holds an f: a hooked top that leaves the left part white, over a thick stroke.
    bool HasLetterF(const TRect32& box, int stave) const;
    // The box holds a p: a stem on the left, a closed bowl on its right above the middle, and below the bowl a
    // descender whose left edge does not drift right.
    bool IsLetterP(const TRect32& box, int stave) const;
    // The box's right half, from its middle column, is a p.
    bool RightHalfIsP(const TRect32& box, int stave) const;
    // The box cut right of its first letter (at the thinnest column right of the middle) is a p.
    bool LeftLetterIsP(const TRect32& box, int stave) const;

protected:
    // The candidate when its box is at least the kind's least width by its least height and its features lie
    // within the tolerance of either reference set, with the nearer distance in `distance`; none otherwise.
    std::optional<TCandidate> SizedCandidate(const TRect32& box, int stave, const TSymbolFeatures& features,
                                             double& distance) const;
    // A kind's answer to TestCandidate: the distance, truncated, when SizedCandidate takes the box and the kind's
    // own tests `accepts(candidate)` hold; -1 otherwise. The kind's tests run only on a candidate that was taken.
    template <class Accepts>
    int Verdict(const TRect32& box, int stave, const TSymbolFeatures& features, Accepts accepts) const {
        double distance = 0;
        const std::optional<TCandidate> candidate = SizedCandidate(box, stave, features, distance);
        return candidate && accepts(*candidate) ? static_cast<int>(distance) : -1;
    }

private:
    const TDynamicValues* m_values = nullptr;
};

class CDynamicPPPP : public CDynamicSymbol {
public:
    explicit CDynamicPPPP(CPageLocalizer& localizer) : CDynamicSymbol(localizer) {}
};

class CDynamicPPP : public CDynamicSymbol {
public:
    explicit CDynamicPPP(CPageLocalizer& localizer) : CDynamicSymbol(localizer) {}
};

class CDynamicFFF : public CDynamicSymbol {
public:
    explicit CDynamicFFF(CPageLocalizer& localizer) : CDynamicSymbol(localizer) {}
};

class CDynamicFFFF : public CDynamicSymbol {
public:
    explicit CDynamicFFFF(CPageLocalizer& localizer) : CDynamicSymbol(localizer) {}
};

// pp: two p's.
class CDynamicPP : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16509;
    explicit CDynamicPP(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

// p: one p; a box whose sixth invariant is 0 is never one.
class CDynamicP : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16510;
    explicit CDynamicP(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

// mp: an m in the left half and a p in the right half.
class CDynamicMP : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16511;
    explicit CDynamicMP(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

// fp: an f whose columns rise gently, and a p right of the gap between them at the bottom.
class CDynamicFP : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16558;
    explicit CDynamicFP(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

// mf: an m in the left half and an f.
class CDynamicMF : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16512;
    explicit CDynamicMF(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

// f: no column black over the whole height (that is a stem), no empty row, few thin rows.
class CDynamicF : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16513;
    explicit CDynamicF(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

// ff: one body without empty rows or columns, measured against two reference sets (the second its table row's).
class CDynamicFF : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16514;
    static constexpr TReferences kSecondReferences{250, 164, 11, 10, 0, 0};
    explicit CDynamicFF(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

// sf: an s in the left half, wide at its top and bottom strokes and thin on its spine, and an f; kept for the
// queries, never handed over.
class CDynamicSF : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16516;
    explicit CDynamicSF(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

// sfz: size and features only; kept for the queries, never handed over.
class CDynamicSFZ : public CDynamicSymbol {
public:
    static constexpr int kKindCode = 16517;
    explicit CDynamicSFZ(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

}  // namespace corv
