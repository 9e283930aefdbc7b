// Symbol erasure: what each manager erases from the page image, and the page localizer's erasure of everything
// located on a page, with the copy of the unerased page that the passes needing it swap in and out.

#include "recognition/localizers/CPageLocalizer.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CLocMgr.h"
#include "recognition/localizers/LocMgrKinds.h"

#include <algorithm>

namespace corv {

void CLocMgr::EraseFromImage(CEraseMask& mask) {
    for (int i = 0; i < GetCount(); ++i)
        mask.EraseRect(GetData(i).rect);
}

void CLocMgrClef::EraseFromImage(CEraseMask& mask) {
    // Bit 7 of the clef code marks a clef inside a measure; low bits 1 a treble clef.
    constexpr int kInsideMeasure = 0x80;
    constexpr int kTreble = 1;
    for (int i = 0; i < GetCount(); ++i) {
        const TLocMgrData& d = GetData(i);
        TRect32 rect = d.rect;
        if ((d.value & kInsideMeasure) == 0 && (d.value & 0x0F) == kTreble) {
            const int grow = (rect.bottom - rect.top) / 6;
            rect.top -= grow;
            rect.bottom += grow;
        }
        mask.EraseRect(rect);
    }
}

void CLocMgrKeySign::EraseFromImage(CEraseMask& mask) {
    for (int i = 0; i < GetCount(); ++i) {
        const TLocKeySignData& d = KeySign(i);
        for (int k = 0; k < std::min(d.partCount, TLocKeySignData::kMaxParts); ++k)
            mask.EraseRect(d.parts[static_cast<std::size_t>(k)]);
    }
}

void CLocMgrTimeSign::EraseFromImage(CEraseMask& mask) {
    for (int i = 0; i < GetCount(); ++i)
        for (const TRect32& part : TimeSign(i).parts)
            mask.EraseRect(part);
}

void CPageLocalizer::EraseLocatedSymbols(RasterImage& page, CRleImage& runs, const TSystemTable& staves) {
    m_eraseMask.Setup(page, runs, staves, CEraseMask::kPageLevels);
    m_savedImage = m_eraseMask.CopyBitmap();
    const int tables = CountStemTables();
    for (int s = 0; s < tables; ++s) {
        const CStemTable& table = *m_stemTables[static_cast<std::size_t>(s)];
        for (int i = 0; i < table.Count(); ++i)
            table.GetStem(i).RegisterPixels(m_eraseMask, false, table.Params());
    }
    // The beams are not erased here yet: their bands between the stems' ends come with the beam manager's own
    // erasure (CEraseMask::EraseBand). Chord symbols, jumps, multi-measure rests, grace notes, measure repeats,
    // long pedals and the dynamics pppp, ppp, fff and ffff stay on the page.
    CLocMgr* const erased[] = {&m_trash,      &m_guitar,     &m_text,       &m_clefs,      &m_keySigns,
                               &m_timeSigns,  &m_barlines,   &m_rests,      &m_pedalPed,   &m_pedalStar,
                               &m_pianissimo, &m_piano,      &m_mezzopiano, &m_fortepiano, &m_mezzoforte,
                               &m_forte,      &m_fortissimo, &m_sforzato,   &m_sforzando};
    for (CLocMgr* manager : erased)
        manager->EraseFromImage(m_eraseMask);
    m_eraseMask.RedrawLines();
    m_eraseMask.RebuildRle();
}

bool CPageLocalizer::SwapSavedImage() {
    if (!m_savedImage || !m_eraseMask.HasPage())
        return false;
    m_eraseMask.SwapBitmap(*m_savedImage);
    return true;
}

void CPageLocalizer::RunLongSymbols(const std::function<void(const CRleImage&)>& localize) {
    CRleImage* runs = m_eraseMask.Runs();
    if (!runs)
        return;
    if (!SwapSavedImage()) {
        localize(*runs);
        return;
    }
    m_eraseMask.RebuildRle();
    localize(*runs);
    // The runs stay those of the unerased page for the rest of it.
    SwapSavedImage();
}

}  // namespace corv
