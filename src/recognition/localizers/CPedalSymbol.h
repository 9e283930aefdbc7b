#pragma once
// The pedal-mark verifiers: the press mark (the letters Ped and a full stop) and the release mark (a star).
// Both hand their boxes over as pedal marks of the page score. The page localizer owns one of each.

#include "recognition/localizers/CSymbol.h"

namespace corv {

class CPedalSymbol : public CSymbol {
public:
    using CSymbol::CSymbol;
    // A pedal mark at every box taken, pressed for the press mark and released for the star: stave by stave,
    // right to left within a stave, the cursor put on each stave once.
    void MakeScoreObjects(ISymbolHandOver& builder, int cursor) override;
};

class CPedalPed : public CPedalSymbol {
public:
    static constexpr int kKindCode = 16532;
    explicit CPedalPed(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

class CPedalStar : public CPedalSymbol {
public:
    static constexpr int kKindCode = 16533;
    explicit CPedalStar(CPageLocalizer& localizer);
    int TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const override;
};

}  // namespace corv
