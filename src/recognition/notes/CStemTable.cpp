// The stem table's slot operations and its per-stem passes.

#include "recognition/notes/CStemTable.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/notes/CStemFinder.h"

#include <algorithm>

namespace corv {

void CStemTable::Reset() {
    m_count = 0;
    m_params.Reset();
    for (CLocStem& stem : *m_stems)
        stem.Reset();
}

CLocStem& CStemTable::GetStem(int i) {
    if (i < 0 || i >= kCapacity)
        throw CLocExc_BadNumStem(i);
    return (*m_stems)[static_cast<std::size_t>(i)];
}

const CLocStem& CStemTable::GetStem(int i) const {
    if (i < 0 || i >= kCapacity)
        throw CLocExc_BadNumStem(i);
    return (*m_stems)[static_cast<std::size_t>(i)];
}

// Moves the tail up from the last stem downwards, so a record is copied on before its slot is
// overwritten. With 255 stems held one more still fits; with 256 any position throws. Pass a
// record held outside the table, as SplitTwoVoiceStems does: one in a slot after i would be
// overwritten by the shift before it is stored.
void CStemTable::InsertAt(int i, const CLocStem& stem) {
    if (i < 0 || i > std::min(m_count, kFillLimit) || m_count >= kCapacity)
        throw CLocExc_BadNumStem(i);
    auto& stems = *m_stems;
    for (int k = m_count; k > i; --k)
        stems[static_cast<std::size_t>(k)] = stems[static_cast<std::size_t>(k - 1)];
    stems[static_cast<std::size_t>(i)] = stem;
    ++m_count;
}

void CStemTable::InsertSorted(CLocStem& stem) {
    if (m_count < 0 || m_count >= kFillLimit)
        return;
    // Set before the copy below, so that the caller's record and the stored one both carry the
    // mark.
    stem.CrossStaffMark = 1;
    auto& stems = *m_stems;
    int i = m_count - 1;
    // The strict comparison puts a stem behind those with the same left edge: into lefts 90, 60,
    // 40 a new 60 moves the 40 to slot 3 and lands in slot 2.
    while (i >= 0 && stems[static_cast<std::size_t>(i)].StemRect.left < stem.StemRect.left) {
        stems[static_cast<std::size_t>(i + 1)] = stems[static_cast<std::size_t>(i)];
        --i;
    }
    stems[static_cast<std::size_t>(i + 1)] = stem;
    ++m_count;
}

void CStemTable::RemoveAt(int i) {
    if (i < 0 || i >= m_count)
        throw CLocExc_BadNumStem(i);
    auto& stems = *m_stems;
    for (int k = i; k + 1 < m_count; ++k)
        stems[static_cast<std::size_t>(k)] = stems[static_cast<std::size_t>(k + 1)];
    --m_count;
    // The shift leaves a stale copy of the last stem here; GetStem also hands out slots past the
    // count, which must read as reset records.
    stems[static_cast<std::size_t>(m_count)].Reset();
}

void CStemTable::AddStaveCandidates(const CStemFinder& finder, const CRleImage& image) {
    if (!m_params.setUp)
        throw CLocExc_BadStaveParams();
    for (int k = 0; k < finder.CandidateCount(); ++k) {
        const TRleRect& c = finder.Candidate(k);
        if (IsRectEmpty16(c))
            continue;
        // Tested after empty candidates are skipped, so a table at its limit throws just for a
        // candidate that needs a slot.
        if (m_count >= kFillLimit)
            throw CLocExc_NoEmptyStem();
        // The count rises before the beam lines are traced, so a stem whose tracing throws is held
        // all the same.
        CLocStem& stem = (*m_stems)[static_cast<std::size_t>(m_count++)];
        stem.Reset();
        stem.StemRect = {c.left, c.top, c.right, c.bottom};
        stem.BoundsRect = stem.StemRect;
        try {
            stem.FindBeamLines(image, m_params);
        } catch (const CLocExc&) {
            // The stem stays without beams; its head search decides about it.
        }
    }
}

void CStemTable::AnalyseAllSides(const CRleImage& image) {
    for (int i = 0; i < m_count; ++i) {
        try {
            (*m_stems)[static_cast<std::size_t>(i)].AnalyseSides(image, m_params);
        } catch (const CLocExc&) {
            // That stem keeps the ends it had; the next goes on.
        }
    }
}

int CStemTable::AnalyseAllNotes(const CRleImage& image) {
    int accepted = 0;
    for (int i = 0; i < m_count; ++i) {
        CLocStem& stem = (*m_stems)[static_cast<std::size_t>(i)];
        try {
            accepted += stem.AnalyseNotes(image, m_params);
        } catch (const CLocExc&) {
            // The throw skipped the addition, so the stem is not counted, and
            // RemoveStemsWithoutHeads drops it even if some heads had been found.
            stem.Valid = 0;
        }
    }
    return accepted;
}

void CStemTable::RemoveStemsWithoutHeads() {
    // Walks from the end, so that a removal moves down stems already tested and none is passed
    // over.
    for (int i = m_count - 1; i >= 0; --i) {
        const CLocStem& stem = (*m_stems)[static_cast<std::size_t>(i)];
        if (!stem.Valid || stem.NoteCount == 0)
            RemoveAt(i);
    }
}

int CStemTable::SplitTwoVoiceStems(const CRleImage& image) {
    int added = 0;
    // The count is tested again before each split because InsertAt below stands outside the try:
    // on a full table its throw would end the whole pass.
    for (int i = 0; i < m_count && m_count < kCapacity; ++i) {
        CLocStem& stem = (*m_stems)[static_cast<std::size_t>(i)];
        if (!stem.Valid || !stem.NeedsSplit(m_params))
            continue;
        CLocStem lower;
        try {
            if (!stem.SplitInto(lower, image, m_params))
                continue;
        } catch (const CLocExc&) {
            continue;  // the stem stays whole
        }
        InsertAt(i + 1, lower);
        ++i;
        ++added;
    }
    return added;
}

int CStemTable::ResolveStemPairs(const CRleImage& image) {
    int removed = 0;
    auto& stems = *m_stems;
    for (int i = 0; i < m_count; ++i) {
        // j advances where a pair stays; after RemoveAt(j) the next stem already stands in slot j.
        // The references are taken afresh on each turn for the same reason.
        for (int j = i + 1; j < m_count;) {
            CLocStem& a = stems[static_cast<std::size_t>(i)];
            CLocStem& b = stems[static_cast<std::size_t>(j)];
            const TRect32 meet{
                std::max(a.BoundsRect.left, b.BoundsRect.left), std::max(a.BoundsRect.top, b.BoundsRect.top),
                std::min(a.BoundsRect.right, b.BoundsRect.right), std::min(a.BoundsRect.bottom, b.BoundsRect.bottom)};
            if (IsRectEmpty32(a.BoundsRect) || IsRectEmpty32(b.BoundsRect) || IsRectEmpty32(meet)) {
                ++j;
                continue;
            }
            a.ClearMarksNearLedgers(b.LedgerRect, m_params);
            b.ClearMarksNearLedgers(a.LedgerRect, m_params);
            int out = 0;
            int result = 0;
            try {
                // The order decides: a later rule is asked only while the earlier ones returned 0,
                // and the two stems are separated only when none of the three settled the pair.
                result = a.ClipByAccidental(b, out, m_params);
                if (!result)
                    result = a.ClipByFlagStrokes(b, out, m_params);
                if (!result)
                    result = a.ResolveSharedHeads(b, out, image, m_params);
                if (!result) {
                    a.ClearOverlappingAccidentals(b, m_params);
                    a.SeparateFrom(b, image, m_params);
                }
            } catch (const CLocExc&) {
                // Both stems stay, with whatever changes were made to them before the throw.
                result = 0;
            }
            if (!result) {
                ++j;
                continue;
            }
            ++removed;
            // A settled pair loses stem a when `out` is non-zero, else stem b. Losing a ends the
            // inner walk, since its later partners must now be compared with the stem that took
            // its slot.
            if (out) {
                RemoveAt(i);
                --i;  // the next stem moved into slot i
                break;
            }
            RemoveAt(j);
        }
    }
    return removed;
}

bool CStemTable::HasMarkContaining(const TRect32& rect) const {
    const auto& stems = *m_stems;
    for (int i = 0; i < m_count; ++i)
        if (stems[static_cast<std::size_t>(i)].IsNearEndMark(rect))
            return true;
    return false;
}

void CStemTable::SeparateTouchingStems(const CRleImage& image) {
    const int h = m_params.staveHeight;
    for (int i = 0; i < m_count; ++i) {
        CLocStem& q = GetStem(i);
        // The try spans the whole inner walk: one throw gives up the remaining partners of q,
        // unlike ResolveStemPairs, where it costs a single pair.
        try {
            for (int j = i + 1; j < m_count; ++j) {
                CLocStem& r = GetStem(j);
                // Ends the walk at the first stem whose bounds stop more than a stave height left
                // of q's: with height 40 and q starting at 300, a right edge of 259 ends it and
                // 260 does not.
                if (r.BoundsRect.right < q.BoundsRect.left - h)
                    break;
                const TRect32 meet{std::max(q.BoundsRect.left, r.BoundsRect.left),
                                   std::max(q.BoundsRect.top, r.BoundsRect.top),
                                   std::min(q.BoundsRect.right, r.BoundsRect.right),
                                   std::min(q.BoundsRect.bottom, r.BoundsRect.bottom)};
                if (!IsRectEmpty32(meet))
                    q.SeparateFrom(r, image, m_params);
            }
        } catch (const CLocExc&) {
            // The next stem goes on.
        }
    }
}

}  // namespace corv
