// Symbol erasure: what each manager erases from the page image, and the page localizer's erasure of everything
// located on a page, with the copy of the unerased page that the passes needing it swap in and out.

#include "recognition/localizers/CPageLocalizer.h"

#include "imaging/RasterImage.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CLocMgr.h"
#include "recognition/localizers/LocMgrKinds.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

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

void CLocMgrBeam::EraseFromImage(CEraseMask& mask, const std::vector<CStemTable*>& tables) const {
    struct TBeamEnd {
        int left = 0;
        int right = 0;
        int y = 0;       // the beamed end's row: the outer edge of the outermost beam
        int inward = 1;  // +1 when the beams stack downwards from it (a top end), -1 upwards
        int lines = 0;
        int pitch = 0;  // from one beam line to the next, pixels
        int spacing = 0;
    };
    for (const CLocBeamPage& beam : m_beams) {
        std::vector<TBeamEnd> ends;
        for (int k = 0; k < std::min(beam.stemCount, CLocBeamPage::kStems); ++k) {
            const TBeamStemRef& ref = beam.stems[static_cast<std::size_t>(k)];
            if (ref.stave < 0 || ref.stave >= static_cast<int>(tables.size()) || !tables[ref.stave] || ref.stem < 0 ||
                ref.stem >= tables[ref.stave]->Count())
                continue;
            const CLocStem& stem = tables[ref.stave]->GetStem(ref.stem);
            const TStemEnd& end = stem.Ends[ref.end == 0 ? 0U : 1U];
            const int spacing = std::max(3, tables[ref.stave]->Params().staveHeight / 4);
            TBeamEnd e;
            e.left = stem.StemRect.left;
            e.right = stem.StemRect.right;
            e.inward = ref.end == 0 ? 1 : -1;
            e.y = ref.end == 0 ? stem.StemRect.top : stem.StemRect.bottom - 1;
            e.lines = std::max({1, end.Beams(), beam.count});
            e.spacing = spacing;
            e.pitch = end.Beams() > 1 && end.step != 0 ? std::abs(end.step) : (3 * spacing) / 4;
            ends.push_back(e);
        }
        std::sort(ends.begin(), ends.end(), [](const TBeamEnd& a, const TBeamEnd& b) { return a.left < b.left; });
        // A beam is half a staff space thick or more; the recorded thickness may be of one trace of it only.
        const int thickness = std::max({2, beam.thickness, ends.empty() ? 0 : (ends[0].spacing + 1) / 2});
        for (std::size_t k = 1; k < ends.size(); ++k) {
            const TBeamEnd& a = ends[k - 1];
            const TBeamEnd& b = ends[k];
            const int lines = std::max(a.lines, b.lines);
            auto edges = [&](const TBeamEnd& e, int& top, int& bottom) {
                const int depth = (lines - 1) * e.pitch + thickness + 1;
                top = e.inward > 0 ? e.y - 1 : e.y - depth;
                bottom = e.inward > 0 ? e.y + depth : e.y + 2;
            };
            int top0 = 0;
            int bottom0 = 0;
            int top1 = 0;
            int bottom1 = 0;
            edges(a, top0, bottom0);
            edges(b, top1, bottom1);
            mask.EraseBand(a.left, top0, bottom0, b.right, top1, bottom1);
        }
    }
}

void CPageLocalizer::EraseLocatedSymbols(RasterImage& page, CRleImage& runs, const TSystemTable& staves) {
    m_eraseMask.Setup(page, runs, staves, CEraseMask::kPageLevels);
    m_savedImage = m_eraseMask.CopyBitmap();
    m_savedIsUnerased = m_savedImage != nullptr;
    const int tables = CountStemTables();
    for (int s = 0; s < tables; ++s) {
        const CStemTable& table = *m_stemTables[static_cast<std::size_t>(s)];
        for (int i = 0; i < table.Count(); ++i)
            table.GetStem(i).Erase(m_eraseMask, 0, table.Params());
    }
    // The beams come between the text and the clefs. Chord symbols, jumps, multi-measure rests, grace notes,
    // measure repeats, long pedals and the dynamics pppp, ppp, fff and ffff stay on the page.
    CLocMgr* const before[] = {&m_trash, &m_guitar, &m_text};
    for (CLocMgr* manager : before)
        manager->EraseFromImage(m_eraseMask);
    m_beams.EraseFromImage(m_eraseMask, StemTables());
    CLocMgr* const after[] = {&m_clefs,     &m_keySigns,   &m_timeSigns, &m_barlines,   &m_rests,      &m_pedalPed,
                              &m_pedalStar, &m_pianissimo, &m_piano,     &m_mezzopiano, &m_fortepiano, &m_mezzoforte,
                              &m_forte,     &m_fortissimo, &m_sforzato,  &m_sforzando};
    for (CLocMgr* manager : after)
        manager->EraseFromImage(m_eraseMask);
    m_eraseMask.RedrawLines();
    m_eraseMask.RebuildRle();
    // With the neighbouring notes gone, accidentals they hid can be seen: a second search for the heads without
    // one, and what it finds is erased too.
    int found = 0;
    for (int s = 0; s < tables; ++s) {
        CStemTable& table = *m_stemTables[static_cast<std::size_t>(s)];
        for (int i = 0; i < table.Count(); ++i) {
            try {
                CLocStem& stem = table.GetStem(i);
                stem.SortNoteHeads();
                found += stem.RecheckNoteHeads(runs, table.Params(), 1);
            } catch (const CLocExc&) {
                // That stem keeps what it had.
            }
        }
    }
    if (found <= 0)
        return;
    for (int s = 0; s < tables; ++s) {
        CStemTable& table = *m_stemTables[static_cast<std::size_t>(s)];
        table.SeparateTouchingStems(runs);
        for (int i = 0; i < table.Count(); ++i)
            table.GetStem(i).Erase(m_eraseMask, 1, table.Params());
    }
    m_eraseMask.RedrawLines();
    m_eraseMask.RebuildRle();
}

namespace {

// The page as a bilevel bitmap in recognition form (bottom-up rows, a set bit paper) drawn from its row runs;
// null when the memory cannot be had.
std::unique_ptr<RasterImage> DrawRuns(const CRleImage& runs) {
    auto page = std::make_unique<RasterImage>();
    if (CreateImage(*page, runs.Height(), runs.Width(), IMG_BILEVEL) != kRasterOk)
        return nullptr;
    std::uint8_t* bits = GetImageBits(*page);
    const std::size_t stride = static_cast<std::size_t>(GetImageStride(*page));
    const int rows = runs.Height();
    std::fill(bits, bits + stride * static_cast<std::size_t>(rows), std::uint8_t{0xFF});
    for (int y = 0; y < rows; ++y) {
        const TRleLine line = runs.RowLine(y);
        if (!line)
            continue;
        std::uint8_t* row = bits + static_cast<std::size_t>(rows - 1 - y) * stride;
        const std::uint16_t* pairs = line + kRleHeaderWords;
        const int pairCount = (line[0] - kRleHeaderWords) / 2;
        for (int k = 0; k < pairCount; ++k)
            for (int x = pairs[2 * k]; x < pairs[2 * k + 1] && x < runs.Width(); ++x)
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80U >> (x & 7)));
    }
    return page;
}

}  // namespace

bool CPageLocalizer::ErasePage(CRleImage& runs, const TSystemTable& staves) {
    RestorePage();
    m_drawnPage = DrawRuns(runs);
    if (!m_drawnPage)
        return false;
    EraseLocatedSymbols(*m_drawnPage, runs, staves);
    return m_savedImage != nullptr;
}

void CPageLocalizer::RestorePage() noexcept {
    if (!m_drawnPage || !m_savedImage || !m_eraseMask.HasPage())
        return;
    // Whichever of the two a pass left live, the unerased bitmap goes live again and the erased one goes.
    if (m_savedIsUnerased)
        m_eraseMask.SwapBitmap(*m_savedImage);
    m_savedImage.reset();
    m_savedIsUnerased = false;
    m_eraseMask.RebuildRle();
}

bool CPageLocalizer::SwapSavedImage() {
    if (!m_savedImage || !m_eraseMask.HasPage())
        return false;
    m_eraseMask.SwapBitmap(*m_savedImage);
    m_savedIsUnerased = !m_savedIsUnerased;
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
    try {
        localize(*runs);
    } catch (...) {
        SwapSavedImage();
        throw;
    }
    // The runs stay those of the unerased page for the rest of it.
    SwapSavedImage();
}

}  // namespace corv
