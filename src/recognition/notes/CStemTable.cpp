// The stem table's slot operations and its per-stem passes.

#include "recognition/notes/CStemTable.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/notes/CStemFinder.h"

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
    stem.CrossStaffMark = 1;
    auto& stems = *m_stems;
    int i = m_count - 1;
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
    stems[static_cast<std::size_t>(m_count)].Reset();
}

void CStemTable::AddStaveCandidates(const CStemFinder& finder, const CRleImage& image) {
    if (!m_params.setUp)
        throw CLocExc_BadStaveParams();
    for (int k = 0; k < finder.CandidateCount(); ++k) {
        const TRleRect& c = finder.Candidate(k);
        if (IsRectEmpty16(c))
            continue;
        if (m_count >= kFillLimit)
            throw CLocExc_NoEmptyStem();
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

int CStemTable::LocateAllNotes(const CRleImage& image) {
    int accepted = 0;
    for (int i = 0; i < m_count; ++i) {
        CLocStem& stem = (*m_stems)[static_cast<std::size_t>(i)];
        try {
            accepted += stem.LocateNotes(image, m_params);
        } catch (const CLocExc&) {
            stem.Valid = 0;
        }
    }
    return accepted;
}

void CStemTable::RemoveStemsWithoutHeads() {
    for (int i = m_count - 1; i >= 0; --i) {
        const CLocStem& stem = (*m_stems)[static_cast<std::size_t>(i)];
        if (!stem.Valid || stem.NoteCount == 0)
            RemoveAt(i);
    }
}

int CStemTable::SplitTwoVoiceStems(const CRleImage& image) {
    int added = 0;
    for (int i = 0; i < m_count && m_count < kCapacity; ++i) {
        CLocStem& stem = (*m_stems)[static_cast<std::size_t>(i)];
        if (!stem.Valid || !stem.NeedsSplit(m_params))
            continue;
        CLocStem lower;
        CLocStem upper = stem;
        try {
            if (!upper.Split(lower))
                continue;
            upper.RecountAfterSplit(image, m_params);
            lower.RecountAfterSplit(image, m_params);
        } catch (const CLocExc&) {
            continue;  // the stem stays whole
        }
        stem = upper;
        InsertAt(i + 1, lower);
        ++i;
        ++added;
    }
    return added;
}

}  // namespace corv
