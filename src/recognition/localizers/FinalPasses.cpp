// The page localizer's final passes: the glyph dispatcher run over what the erasure left (rests and the other
// leftover glyphs), then the settling of the marks that more than one stem claims.

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/localizers/CGlyphDispatcher.h"
#include "recognition/localizers/CHeadRows.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/notes/Articulations.h"

#include <cstdlib>

namespace corv {

namespace {

// The mark pairs of ArbitrateMarks, in the order they are settled: (bit, slot).
constexpr std::pair<unsigned, int> kNeighbourMarks[] = {
    {kMarkAccentAbove, 4},  {kMarkAccentBelow, 5},  {kMarkUpBow, 0},          {kMarkDownBow, 1},
    {kMarkFermataAbove, 2}, {kMarkFermataBelow, 3}, {kMarkMarcatoAbove, 6},   {kMarkMarcatoBelow, 7},
    {kMarkTenutoAbove, 8},  {kMarkTenutoBelow, 9},  {kMarkStaccatoAbove, 10}, {kMarkStaccatoBelow, 11},
};

// The marks of a stave that give way to the marks above the notes of the stave below: (bit, bit below).
constexpr std::pair<unsigned, unsigned> kCrossStaveMarks[] = {
    {kMarkAccentBelow, kMarkAccentAbove},
    {kMarkMarcatoBelow, kMarkUpBow},
    {kMarkMordentBelow, kMarkMordentAbove},
    {kMarkStrokeMordentBelow, kMarkStrokeMordentAbove},
};

int SlotOf(unsigned bit) {
    int slot = 0;
    while (bit > 1) {
        bit >>= 1;
        ++slot;
    }
    return slot;
}

bool OverlapsHorizontally(const TRect32& p, const TRect32& q) {
    const auto within = [](int x, const TRect32& r) { return x >= r.left && x <= r.right; };
    return within(p.left, q) || within(p.right, q) || within(q.left, p);
}

bool Intersect(const TRect32& a, const TRect32& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

int CentreX(const TRect32& r) {
    return (r.left + r.right) / 2;
}

int CentreY(const TRect32& r) {
    return (r.top + r.bottom) / 2;
}

}  // namespace

void CPageLocalizer::RunFinalPasses(const CRleImage& image, const TSystemTable& staves,
                                    const std::function<bool()>& cancelled) {
    // The arpeggio lines of this page learn the staves they reach from the page's staves.
    m_arpeggios.SetPage(staves, CountStemTables());
    {
        // Made and gone within this block, however the run ends. The heads without a stem that the run finds
        // join the stem tables once it is over.
        CHeadRows headRows(image, *this);
        CGlyphDispatcher dispatcher(image, staves, *this, false);
        dispatcher.SetFlags(CGlyphDispatcher::kFinalRun);
        dispatcher.SetHeadRows(&headRows);
        dispatcher.Run(cancelled);
        headRows.Process();
    }
    m_rests.Sort();
    m_keySigns.Sort();
    m_clefs.Sort();
    TrimStemsAtRests();
    DropKeySignaturesOnChords();
    ClearKeyAccidentals();
    ArbitrateMarks();
    ArbitrateCrossStaveMarks();
}

void CPageLocalizer::TrimStemsAtRests() {
    // Rests and stems both run right to left within a stave, so one walk of each stave's stems serves its rests.
    int stave = -1;
    int index = 0;
    int reach = 0;
    CStemTable* table = nullptr;
    try {
        for (int i = 0; i < m_rests.GetCount(); ++i) {
            const TLocMgrData& rest = m_rests.GetData(i);
            const int kind = rest.value & 0xF;
            if ((kind != 5 && kind != 6) || rest.stave < stave)
                continue;
            if (rest.stave > stave) {
                stave = rest.stave;
                index = 0;
                table = StemTableAt(stave);
                reach = table ? table->Params().staveHeight / 2 : 0;
            }
            for (; table && index < table->Count(); ++index) {
                CLocStem& stem = table->GetStem(index);
                if (stem.NotesRect.right < rest.rect.left - reach)
                    break;
                if (stem.NotesRect.right < rest.rect.left)
                    stem.TrimAgainstRest(rest.rect);
            }
        }
    } catch (const CLocExc&) {
        // What was trimmed stays trimmed.
    }
}

void CPageLocalizer::DropKeySignaturesOnChords() {
    int stave = -1;
    int index = 0;
    CStemTable* table = nullptr;
    try {
        for (int i = 0; i < m_keySigns.GetCount();) {
            const TLocMgrData& key = m_keySigns.GetData(i);
            if (key.stave < stave) {
                ++i;
                continue;
            }
            if (key.stave > stave) {
                stave = key.stave;
                index = 0;
                table = StemTableAt(stave);
            }
            bool dropped = false;
            for (; table && index < table->Count(); ++index) {
                CLocStem& stem = table->GetStem(index);
                if (stem.NotesExtRect.right < key.rect.right)
                    break;  // this stem and the rest lie left of the key: the next key goes on from here
                if (stem.NotesExtRect.left >= key.rect.right)
                    continue;
                int accidentals = 0;
                if (stem.DropNotesInside(key.rect, accidentals) && accidentals) {
                    dropped = true;
                    break;
                }
            }
            // The key read off a chord's accidentals goes; the record now at its index is examined next.
            if (dropped)
                m_keySigns.RemoveAt(i);
            else
                ++i;
        }
    } catch (const CLocExc&) {
        // The keys examined so far are settled; the others stay.
    }
}

CStemTable* CPageLocalizer::StemTableAt(int stave) const {
    return stave >= 0 && stave < kStemTableSlots ? m_stemTables[static_cast<std::size_t>(stave)].get() : nullptr;
}

bool CPageLocalizer::IsCoveredByRest5(TRect32& rect) const {
    for (int i = 0; i < m_rests.GetCount(); ++i) {
        const TLocMgrData& rest = m_rests.GetData(i);
        // The kind is the low four bits read as a signed value.
        const int kind = ((rest.value & 0xF) ^ 0x8) - 0x8;
        if (kind == 5 && RectsTouch(rest.rect, rect)) {
            rect = rest.rect;
            return true;
        }
    }
    return false;
}

void CPageLocalizer::ArbitrateMarks() {
    for (int stave = 0; stave < kStemTableSlots; ++stave) {
        CStemTable* table = m_stemTables[static_cast<std::size_t>(stave)].get();
        if (!table)
            continue;
        for (int j = 0; j < table->Count(); ++j) {
            CLocStem& q = table->GetStem(j);
            if (q.MarkFlags == 0)
                continue;
            TRect32 rect = q.MarkRects[SlotOf(kMarkDownBow)];
            if (q.MarkFlags & kMarkDownBow) {
                TRect32 other = rect;
                if (FindGuitarCovering(rect) || FindBeamCovering(other))
                    q.MarkFlags &= ~kMarkDownBow;
            }
            rect = q.MarkRects[SlotOf(kMarkFermataAbove)];
            if ((q.MarkFlags & kMarkFermataAbove) && FindGuitarCovering(rect))
                q.MarkFlags &= ~kMarkFermataAbove;
            rect = q.MarkRects[0];
            if ((q.MarkFlags & kMarkUpBow) && IsCoveredByRest5(rect))
                q.MarkFlags &= ~kMarkUpBow;
            for (const auto& [bit, slot] : kNeighbourMarks)
                ResolveNeighbourMarks(*table, j, bit, slot);
            rect = q.MarkRects[7];
            if (q.MarkFlags & kMarkMarcatoBelow) {
                TRect32 other = rect;
                if (IsCoveredByRest5(rect) || IsPedalOrDynamic(other))
                    q.MarkFlags &= ~kMarkMarcatoBelow;
            }
        }
    }
}

void CPageLocalizer::ResolveNeighbourMarks(CStemTable& table, int j, unsigned bit, int c) {
    CLocStem& p = table.GetStem(j);
    for (int k = j + 1; k < table.Count() && (p.MarkFlags & bit); ++k) {
        CLocStem& q = table.GetStem(k);
        if (!OverlapsHorizontally(p.NotesExtRect, q.NotesExtRect))
            break;
        if (!(q.MarkFlags & bit) || !Intersect(p.MarkRects[c], q.MarkRects[c]))
            continue;
        int dp = 0;
        int dq = 0;
        if (c < 2 || c % 2 == 0) {
            dp = p.NotesExtRect.top - p.MarkRects[c].top;
            dq = q.NotesExtRect.top - q.MarkRects[c].top;
        } else {
            dp = p.MarkRects[c].bottom - p.NotesExtRect.bottom;
            dq = q.MarkRects[c].bottom - q.NotesExtRect.bottom;
        }
        // The mark stays with the stem it lies nearer to; on a tie the stem further left gives it up.
        if (dq < dp)
            p.MarkFlags &= ~bit;
        else
            q.MarkFlags &= ~bit;
    }
}

void CPageLocalizer::ArbitrateCrossStaveMarks() {
    for (int stave = 0; stave + 1 < kStemTableSlots && stave + 1 < CountStemTables(); ++stave) {
        CStemTable* table = m_stemTables[static_cast<std::size_t>(stave)].get();
        CStemTable* below = m_stemTables[static_cast<std::size_t>(stave + 1)].get();
        if (!table || !below)
            continue;
        for (int j = 0; j < table->Count(); ++j) {
            CLocStem& q = table->GetStem(j);
            for (const auto& [bit, belowBit] : kCrossStaveMarks)
                if ((q.MarkFlags & bit) &&
                    TestCrossStaveMark(q.MarkRects[SlotOf(bit)], belowBit, SlotOf(belowBit), *below, q))
                    q.MarkFlags &= ~bit;
        }
    }
}

bool CPageLocalizer::TestCrossStaveMark(const TRect32& rect, unsigned bit, int c, CStemTable& below,
                                        const CLocStem& stem) {
    const CStaveParams& params = below.Params();
    const int w = params.filledHeadWidth > 0 ? params.filledHeadWidth : (params.entry ? params.entry->spacing : 0);
    for (int k = 0; k < below.Count(); ++k) {
        CLocStem& q2 = below.GetStem(k);
        if (!(q2.MarkFlags & bit) || std::abs(CentreX(q2.NotesExtRect) - CentreX(rect)) >= w)
            continue;
        const TRect32& mark = q2.MarkRects[c];
        if (RectsTouch(mark, rect)) {
            const int dm = std::abs(CentreY(stem.NotesExtRect) - CentreY(rect));
            const int dh = std::abs(CentreY(q2.NotesExtRect) - CentreY(mark));
            if (dm >= dh)
                return true;
            q2.MarkFlags &= ~bit;
        }
        if (CentreX(rect) > CentreX(mark) + 2 * w)
            break;
    }
    return false;
}

void CPageLocalizer::ClearKeyAccidentals() {
    for (int k = 0; k < m_keySigns.GetCount(); ++k) {
        const TLocMgrData& key = m_keySigns.GetData(k);
        CStemTable* table = StemTableAt(key.stave);
        for (int i = 0; table && i < table->Count(); ++i) {
            try {
                int out = 0;
                table->GetStem(i).ClearAccidentalsIn(key.rect, out);
            } catch (const CLocExc&) {
                // That stem keeps its accidentals.
            }
        }
    }
}

}  // namespace corv
