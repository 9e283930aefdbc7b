#pragma once
// The rests found on a page: one record per rest with its kind, handed to the page score with the augmentation
// dots found right of it. The page localizer owns the manager; the manager reaches the page image and the
// stave's parameters through it when it hands its rests over.

#include "recognition/localizers/CLocMgr.h"

namespace corv {

class CPageLocalizer;
class CRleImage;

class CLocMgrRest : public CLocMgr {
public:
    explicit CLocMgrRest(CPageLocalizer& localizer) : m_localizer(localizer) {}

    // A rest of note-value code `kind` (2 whole .. 7 thirty-second); nothing is added when a held rest of the
    // same kind overlaps `rect`.
    void AddRest(int stave, const TRect32& rect, int kind);
    // Counts the rest's dots on the page image (none when the page has no image or the stave no parameters)
    // and hands the rest over at its left edge.
    void MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) override;

    // The augmentation dots right of rest `rest` on a stave of staff space `spacing` pixels: at most three, each
    // found in a window starting where the one before it ended; the first window that holds no dot ends the
    // count.
    static int CountDots(const CRleImage& image, const TRect32& rest, int spacing);

private:
    CPageLocalizer& m_localizer;
};

}  // namespace corv
