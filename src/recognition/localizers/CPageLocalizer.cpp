// The page localizer: stem-table slots, managers, the page's hand-over and its clearing.

#include "recognition/localizers/CPageLocalizer.h"

#include <cstddef>
#include <utility>

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/ISymbolHandOver.h"
#include "recognition/localizers/StemHandOver.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/CStemTable.h"
#include "recognition/notes/FalseStems.h"
#include "recognition/notes/GraceNotes.h"
#include "recognition/notes/StemFinish.h"
#include "recognition/notes/StemMarksCheck.h"
#include "recognition/notes/StemSharing.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace corv {

namespace {

bool SlotInRange(int stave) {
    return static_cast<unsigned>(stave) < CPageLocalizer::kStemTableSlots;
}

// Two rectangles name the same object when every edge differs by 4 pixels or less.
bool NearlySame(const TRect32& a, const TRect32& b) {
    return std::abs(a.left - b.left) < 5 && std::abs(a.top - b.top) < 5 && std::abs(a.right - b.right) < 5 &&
           std::abs(a.bottom - b.bottom) < 5;
}

bool HoldsNearlySame(const CLocMgr& manager, const TRect32& rect) {
    for (int i = 0; i < manager.GetCount(); ++i)
        if (NearlySame(manager.GetData(i).rect, rect))
            return true;
    return false;
}

}  // namespace

CStemTable& CPageLocalizer::GetStemTable(int stave) {
    if (!SlotInRange(stave))
        throw CLocExc_BadNumStave(stave);
    std::unique_ptr<CStemTable>& slot = m_stemTables[static_cast<std::size_t>(stave)];
    if (!slot) {
        try {
            slot = std::make_unique<CStemTable>();
        } catch (const std::bad_alloc&) {
            throw CLocExc_NoMemory();
        }
        ++m_stemTableCount;
    }
    return *slot;
}

std::pair<int, int>& CPageLocalizer::GetStavePair(int stave) {
    if (!SlotInRange(stave))
        throw CLocExc_BadNumStave(stave);
    return m_stavePairs[static_cast<std::size_t>(stave)];
}

const std::pair<int, int>& CPageLocalizer::GetStavePair(int stave) const {
    if (!SlotInRange(stave))
        throw CLocExc_BadNumStave(stave);
    return m_stavePairs[static_cast<std::size_t>(stave)];
}

CLocStem& CPageLocalizer::GetStemOfStave(int stave, int stem) const {
    if (!SlotInRange(stave) || !m_stemTables[static_cast<std::size_t>(stave)])
        throw CLocExc_BadNumStave(stave);
    return m_stemTables[static_cast<std::size_t>(stave)]->GetStem(stem);
}

int CPageLocalizer::CountStemTables() const {
    int n = 0;
    while (n < kStemTableSlots && m_stemTables[static_cast<std::size_t>(n)])
        ++n;
    return n;
}

void CPageLocalizer::ResetStemTables() {
    for (auto& table : m_stemTables)
        table.reset();
    m_stavePairs.fill({1, 1});
    m_stemTableCount = 0;
}

void CPageLocalizer::SetStaveGeometry(int stave, const TStaveEntry& entry, const TRleBitmapDesc& desc, int size1,
                                      int size2) {
    // The sizes travel as one byte each.
    GetStemTable(stave).Params().Setup(&entry, &desc, size1 & 0xFF, size2 & 0xFF, m_heavyBeams);
}

std::vector<TRect32> CPageLocalizer::ClefRects() const {
    std::vector<TRect32> rects;
    for (int i = 0; i < m_clefs.GetCount(); ++i)
        rects.push_back(m_clefs.GetData(i).rect);
    return rects;
}

void CPageLocalizer::BeginStemSearch(const CRleImage& image, int stave, const TStaveEntry* above,
                                     const TStaveEntry& entry, const TStaveEntry* below,
                                     const std::array<TRleRect, 3>& bands) {
    if (!SlotInRange(stave))
        throw CLocExc_BadNumStave(stave);
    if (!m_stemFinder || m_finderImage != &image) {
        m_stemFinder = std::make_unique<CStemFinder>(image);
        m_finderImage = &image;
    }
    m_stemFinder->SetStave(stave);
    // The strokes of a chord diagram, a clef, a pedal mark or a dynamic are no stems: candidates are cut against the
    // diagrams' rectangles, then against the clefs', each followed by the mark they run into.
    m_guitarTrim.clear();
    for (int i = 0; i < m_guitar.GetCount(); ++i)
        m_guitarTrim.push_back(m_guitar.GetData(i).rect);
    m_clefTrim = ClefRects();
    m_stemFinder->SetTrimRects(m_guitarTrim, m_clefTrim);
    m_stemFinder->SetMarkFinder([this](TRect32& rect) { return FindMarkOverlapping(rect); });
    m_stemFinder->FindStems(above, entry, below, bands);
}

void CPageLocalizer::AddStaveStems(const CRleImage& image, int stave) {
    if (!m_stemFinder || m_stemFinder->Stave() != stave)
        return;
    m_stemFinder->PruneCandidates();
    try {
        GetStemTable(stave).AddStaveCandidates(*m_stemFinder, image);
    } catch (const CLocExc&) {
        // A full table or a stave without parameters keeps the stems it took.
    }
    m_stemFinder->Clear();
}

void CPageLocalizer::ShareStems() {
    corv::ShareStems(StemTables());
}

void CPageLocalizer::AnalyseStemSides(const CRleImage& image) {
    for (auto& table : m_stemTables)
        if (table)
            table->AnalyseAllSides(image);
}

int CPageLocalizer::AnalyseStemNotes(const CRleImage& image) {
    int accepted = 0;
    for (auto& table : m_stemTables)
        if (table)
            accepted += table->AnalyseAllNotes(image);
    return accepted;
}

int CPageLocalizer::CleanUpStems(const CRleImage& image) {
    for (auto& table : m_stemTables) {
        if (!table)
            continue;
        table->RemoveStemsWithoutHeads();
        table->SplitTwoVoiceStems(image);
        table->ResolveStemPairs(image);
    }
    ResolveSharedStems(StemTables());
    const auto staves =
        std::count_if(m_stemTables.begin(), m_stemTables.end(), [](const auto& t) { return t != nullptr; });
    if (staves > 1)
        AssignCrossStaffHeads(StemTables());
    const std::vector<TRect32> clefs = ClefRects();
    int kept = 0;
    for (auto& table : m_stemTables) {
        if (!table)
            continue;
        // Stems that are strokes of the clef, a time signature, an accidental or a tempo mark go before finishing.
        RemoveFalseStems(*table, image, clefs);
        FinishStems(*table, image, m_bowings);
        CheckMarksOfNeighbours(*table);
        kept += table->Count();
    }
    const std::vector<CStemTable*> tables = StemTables();
    m_beams.Sort(tables, image);
    m_beams.CountStemEndBeams(tables, image);
    m_beams.AlignStemDirections(tables);
    return kept;
}

void CPageLocalizer::ResolveStemOverlaps() {
    constexpr unsigned kTenutos = kMarkTenutoAbove | kMarkTenutoBelow;
    for (CStemTable* table : StemTables()) {
        if (!table)
            continue;
        try {
            const CStaveParams& params = table->Params();
            const int h = params.staveHeight;
            for (int i = 0; i < table->Count(); ++i) {
                CLocStem& a = table->GetStem(i);
                // The table runs right to left: the walk ends at the first stem ending more than a stave height
                // left of this one.
                for (int j = i + 1; j < table->Count(); ++j) {
                    CLocStem& b = table->GetStem(j);
                    if (b.BoundsRect.right < a.BoundsRect.left - h)
                        break;
                    if ((a.MarkFlags & kTenutos) && b.LedgerCount > 0)
                        a.ClearMarksNearLedgers(b.LedgerRect, params);
                    if ((b.MarkFlags & kTenutos) && a.LedgerCount > 0)
                        b.ClearMarksNearLedgers(a.LedgerRect, params);
                }
            }
        } catch (const CLocExc&) {
            // This table keeps the marks cleared before.
        }
    }
}

int CPageLocalizer::FindGraceNotes(const CRleImage& image) {
    if (!m_stemSideReader)
        return 0;
    const int before = m_graceNotes.GetCount();
    const int staves = CountStemTables();
    try {
        for (int stave = 0; stave < staves; ++stave) {
            const CStemTable& table = *m_stemTables[static_cast<std::size_t>(stave)];
            for (int i = 0; i < table.Count(); ++i) {
                // A grace note has a short stem of its own, which the page's stems no longer hold (its small head
                // is no note head): the window before it may hold the grace note before it in a beamed group, so
                // the search goes on leftwards from each grace note found, as from a stem standing where it is.
                CLocStem stem = table.GetStem(i);
                TRect32 rect;
                int position = 0;
                while (stem.FindGraceNote(table.Params(), image, m_stemSideReader, rect, position) &&
                       m_graceNotes.AddDataIfFree(stave, rect, position))
                    stem.BoundsRect = rect;
            }
        }
    } catch (const CLocExc&) {
        // The grace notes found so far stay; the rest of the page is not searched.
    }
    return m_graceNotes.GetCount() - before;
}

std::vector<CStemTable*> CPageLocalizer::StemTables() const {
    std::vector<CStemTable*> tables;
    tables.reserve(m_stemTables.size());
    for (const auto& table : m_stemTables)
        tables.push_back(table.get());
    return tables;
}

bool CPageLocalizer::HasStemMarkContaining(const TRect32& rect) const {
    for (const auto& table : m_stemTables)
        if (table && table->HasMarkContaining(rect))
            return true;
    return false;
}

void CPageLocalizer::HandOverStems(ISymbolHandOver& builder, int cursor) {
    for (int stave = 0; stave < kStemTableSlots; ++stave) {
        CStemTable* table = m_stemTables[static_cast<std::size_t>(stave)].get();
        if (!table || table->Count() == 0 || !builder.SelectStave(cursor, stave))
            continue;
        for (int i = 0; i < table->Count(); ++i) {
            CLocStem& stem = table->GetStem(i);
            if (stem.HandedOver || !stem.Valid)
                continue;
            try {
                HandOverStem(stem, builder, cursor, 0, stem.Direction == 0 ? 0 : 1);
            } catch (const CLocExc&) {
                // That stem stays on the page unhanded; the others go on.
            }
        }
    }
}

void CPageLocalizer::AddGuitarRect(int stave, const TRect32& rect) {
    if (!HoldsNearlySame(m_guitar, rect))
        m_guitar.AddData(stave, rect, 0);
}

void CPageLocalizer::AddTrash(int stave, const TRect32& rect) {
    if (!HoldsNearlySame(m_trash, rect))
        m_trash.AddTrash(stave, rect);
}

bool CPageLocalizer::FindGuitarCovering(TRect32& rect) const {
    for (int i = 0; i < m_guitar.GetCount(); ++i) {
        TRect32 held = m_guitar.GetData(i).rect;
        held.top -= (held.bottom - held.top) / 6;
        if (RectsTouch(held, rect)) {
            rect = m_guitar.GetData(i).rect;
            return true;
        }
    }
    return false;
}

bool CPageLocalizer::FindBeamCovering(TRect32& rect) const {
    for (int i = 0; i < m_beams.GetCount(); ++i) {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        m_beams.GetBegin(i, x0, y0);
        m_beams.GetEnd(i, x1, y1);
        const TRect32 spanned{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        if (RectsTouch(spanned, rect)) {
            rect = spanned;
            return true;
        }
    }
    return false;
}

bool CPageLocalizer::TouchesLongPedal(const TRect32& rect) const {
    for (int i = 0; i < m_longPedals.GetCount(); ++i)
        if (RectsMeet(m_longPedals.GetData(i).rect, rect))
            return true;
    return false;
}

void CPageLocalizer::MakeScoreObjects(ISymbolHandOver& builder, int cursor) {
    // The order of the page's hand-over: beams with their stems, then the other stems, the rests, the arpeggios
    // before the chords now in, the pedal marks and the dynamics the score shows. The long symbols and the octave
    // lines take their places in it with their localizers; of the dynamics, sfz and the never-accepted marks stay for
    // the queries. The chord diagrams come last.
    CLocMgr* const first[] = {&m_keySigns, &m_timeSigns, &m_clefs};
    for (CLocMgr* manager : first)
        manager->MakeScoreObjects(builder, cursor);
    m_beams.StavePass(builder, cursor, StemTables());
    HandOverStems(builder, cursor);
    m_rests.MakeScoreObjects(builder, cursor);
    m_arpeggios.MakeArpeggios(builder, cursor);
    CLocMgr* const marks[] = {&m_pedalPed,   &m_pedalStar,  &m_pianissimo, &m_piano,     &m_mezzopiano,
                              &m_fortepiano, &m_mezzoforte, &m_forte,      &m_fortissimo};
    for (CLocMgr* manager : marks)
        manager->MakeScoreObjects(builder, cursor);
    m_longSymbols.MakeScoreObjects(builder, cursor);
    CLocMgr* const then[] = {&m_jumps, &m_multiRests, &m_graceNotes, &m_measureRepeats, &m_longPedals, &m_guitarChords};
    for (CLocMgr* manager : then)
        manager->MakeScoreObjects(builder, cursor);
    m_octaveLines.MakeScoreObjects(builder, cursor);
}

void CPageLocalizer::RunOctaveLines(const CRleImage& image, const TSystemTable& staves,
                                    const std::function<bool()>& cancelled) {
    m_octaveLines.Clear();
    m_octaveLines.Run(image, staves, cancelled);
}

std::array<const CSymbol*, 15> CPageLocalizer::Verifiers() const {
    return {&m_pedalPed,   &m_pedalStar,  &m_pppp,       &m_ppp,        &m_pianissimo,
            &m_piano,      &m_mezzopiano, &m_fortepiano, &m_mezzoforte, &m_forte,
            &m_fortissimo, &m_fff,        &m_ffff,       &m_sforzato,   &m_sforzando};
}

std::array<CSymbol*, 15> CPageLocalizer::Verifiers() {
    std::array<CSymbol*, 15> verifiers{};
    const std::array<const CSymbol*, 15> held = std::as_const(*this).Verifiers();
    for (std::size_t i = 0; i < held.size(); ++i)
        verifiers[i] = const_cast<CSymbol*>(held[i]);  // members of this object, which is not const here
    return verifiers;
}

bool CPageLocalizer::IsPedalOrDynamic(TRect32& rect) const {
    if (m_pedalPed.FindCovering(rect) || m_pedalStar.FindCovering(rect))
        return true;
    // The fp marks are not asked: their boxes only go to the score.
    const CSymbol* const dynamics[] = {&m_pppp,  &m_ppp,        &m_pianissimo, &m_piano, &m_mezzopiano, &m_mezzoforte,
                                       &m_forte, &m_fortissimo, &m_fff,        &m_ffff,  &m_sforzato,   &m_sforzando};
    for (const CSymbol* dynamic : dynamics) {
        TRect32 probe = rect;
        if (dynamic->FindCovering(probe))
            return true;
    }
    return false;
}

bool CPageLocalizer::FindMarkOverlapping(TRect32& rect) const {
    for (const CSymbol* mark : Verifiers())
        if (mark->FindCovering(rect))
            return true;
    return false;
}

std::array<CLocMgr*, 30> CPageLocalizer::AllManagers() {
    return {&m_trash,     &m_guitar,         &m_guitarChords, &m_text,       &m_clefs,      &m_keySigns,
            &m_timeSigns, &m_rests,          &m_barlines,     &m_jumps,      &m_multiRests, &m_graceNotes,
            &m_ossias,    &m_measureRepeats, &m_longPedals,   &m_pedalPed,   &m_pedalStar,  &m_pppp,
            &m_ppp,       &m_pianissimo,     &m_piano,        &m_mezzopiano, &m_fortepiano, &m_mezzoforte,
            &m_forte,     &m_fortissimo,     &m_fff,          &m_ffff,       &m_sforzato,   &m_sforzando};
}

void CPageLocalizer::RemoveAll() noexcept {
    for (CLocMgr* manager : AllManagers())
        manager->RemoveAll();
    m_beams.RemoveAll();
    m_longSymbols.RemoveAll();
    m_arpeggios.Reset();
    m_octaveLines.Clear();
    // The verifiers forget the page's stave table with the page.
    for (CSymbol* verifier : Verifiers())
        verifier->SetStaves(nullptr);
    // The finder holds a reference to the page's image: a later page may sit at the same address, so the
    // finder goes with the page instead of being matched by address.
    m_stemFinder.reset();
    m_finderImage = nullptr;
}

void CPageLocalizer::Clear() noexcept {
    RemoveAll();
    ResetStemTables();
    m_pageImage = nullptr;
    RestorePage();
    m_eraseMask.Forget();
    m_savedImage.reset();
    m_savedIsUnerased = false;
    m_drawnPage.reset();
}

bool CPageLocalizer::IsClear() const {
    for (const CLocMgr* manager : const_cast<CPageLocalizer*>(this)->AllManagers())
        if (manager->GetCount() != 0)
            return false;
    return m_beams.GetCount() == 0 && m_longSymbols.Arcs().empty() && m_arpeggios.Count() == 0 &&
           m_octaveLines.Lines().empty() && m_stemTableCount == 0 && CountStemTables() == 0 && !m_savedImage;
}

}  // namespace corv
