#include "symbols/CKeySignatureChunk.h"

#include <algorithm>
#include <climits>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"

namespace corv {

CKeySignatureChunk::CKeySignatureChunk(TObjectId id) : CChunk(kKeySignatureKind, id) {}

CKeySignatureChunk::~CKeySignatureChunk() {
    if (m_next && m_next->m_previous == this)
        m_next->m_previous = nullptr;
    if (m_previous && m_previous->m_next == this)
        m_previous->m_next = nullptr;
    const std::vector<CMeasure*> measures = std::move(m_measures);
    m_measures.clear();
    for (CMeasure* measure : measures) {
        if (measure->GetKeySignature() == this)
            measure->ClearKeySignatureRef();
    }
}

void CKeySignatureChunk::SetKey(std::uint8_t count, std::uint8_t kind, bool courtesy) {
    m_count = count;
    m_keyKind = kind;
    m_courtesy = courtesy;
    // The alterations every governed measure starts from have changed.
    for (CMeasure* measure : m_measures) {
        measure->RecalcPitches();
        measure->ReportChanged();
    }
}

CKeySignatureChunk* CKeySignatureChunk::InsertAt(CMeasure& measure, TObjectId id) {
    if (measure.OwnsKeySignature() || !measure.GetStaff())
        return nullptr;
    auto* key = new CKeySignatureChunk(id);
    key->AddMeasure(&measure);
    RelinkStaffOf(measure);
    // The measures the signature now governs were reported as they left the one before, ahead of their notes'
    // new spelling: they are reported again with it.
    for (CMeasure* governed : key->m_measures)
        governed->ReportChanged();
    return key;
}

void CKeySignatureChunk::RelinkStaffOf(CMeasure& measure) {
    if (CStaff* staff = measure.GetStaff()) {
        staff->RelinkKeySignatures();
        staff->PropagateClefs();
    }
}

int CKeySignatureChunk::GetCancelCount() const {
    if (!m_previous)
        return 0;
    const int previous = std::min<int>(m_previous->m_count, kMaxCount);
    if (previous > 0 && m_previous->m_keyKind != m_keyKind)
        return previous;
    return std::max(previous - std::min<int>(m_count, kMaxCount), 0);
}

std::int32_t CKeySignatureChunk::GetWidth(std::int32_t unit, bool withCancels) const {
    if (withCancels && m_previous && m_previous->m_keyKind == m_keyKind && m_previous->m_count == m_count)
        return 0;
    const std::int64_t signs = std::int64_t{std::min<int>(m_count, kMaxCount)} + (withCancels ? GetCancelCount() : 0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(unit * signs + unit / 2, INT32_MIN, INT32_MAX));
}

std::array<std::int32_t, CKeySignatureChunk::kMaxCount> CKeySignatureChunk::AccidentalSteps(std::int32_t clefKind,
                                                                                            bool flats) {
    using TSteps = std::array<std::int32_t, kMaxCount>;
    struct TRow {
        TSteps sharps;
        TSteps flats;
    };
    static constexpr TRow kTreble = {{8, 5, 9, 6, 3, 7, 4}, {4, 7, 3, 6, 2, 5, 1}};
    static constexpr TRow kBass = {{6, 3, 7, 4, 1, 5, 2}, {2, 5, 1, 4, 0, 3, -1}};
    static constexpr TRow kMezzoSoprano = {{5, 2, 6, 3, 7, 4, 8}, {8, 4, 7, 3, 6, 2, 5}};
    static constexpr TRow kAlto = {{7, 4, 8, 5, 9, 6, 3}, {3, 6, 2, 5, 1, 4, 0}};
    static constexpr TRow kTenor = {{2, 6, 3, 7, 4, 8, 5}, {5, 8, 4, 7, 3, 6, 2}};
    const TRow* row = &kTreble;
    switch (clefKind) {
        case CClefChunk::kBass:
        case CClefChunk::kBassOctaveUp:
        case CClefChunk::kBassOctaveDown:
            row = &kBass;
            break;
        case CClefChunk::kMezzoSoprano:
            row = &kMezzoSoprano;
            break;
        case CClefChunk::kAlto:
            row = &kAlto;
            break;
        case CClefChunk::kTenor:
            row = &kTenor;
            break;
        case CClefChunk::kPercussion:
        case CClefChunk::kTablature:
            return {};
        default:
            break;
    }
    return flats ? row->flats : row->sharps;
}

void CKeySignatureChunk::LinkNeighbours(CKeySignatureChunk* previous, CKeySignatureChunk* next) {
    // Links stay mutual: a signature's old partner forgets it first. The destructor clears only mutual links,
    // so a one-way link left here (a damaged file can have a signature linked into two chains) would dangle
    // once the signature is deleted.
    if (previous) {
        if (previous->m_next && previous->m_next->m_previous == previous)
            previous->m_next->m_previous = nullptr;
        previous->m_next = next;
    }
    if (next) {
        if (next->m_previous && next->m_previous->m_next == next)
            next->m_previous->m_next = nullptr;
        next->m_previous = previous;
    }
}

void CKeySignatureChunk::AddMeasure(CMeasure* measure) {
    if (!measure)
        return;
    measure->SetKeySignatureRef(this);
    // Measures mostly join at the end of the run; sorting is needed only when one does not. One that comes
    // after the last in the run cannot be in it yet, so only the others are looked for.
    const int last = m_measures.empty() ? -1 : m_measures.back()->GetSystemIndex();
    const int index = measure->GetSystemIndex();
    if (last >= index && std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end())
        return;
    const bool inOrder = last <= index;
    m_measures.push_back(measure);
    if (!inOrder)
        SortMeasures();
}

void CKeySignatureChunk::RemoveMeasure(CMeasure* measure, bool deleteWhenEmpty, std::vector<CScoreObject*>* deleted) {
    if (measure && measure->GetKeySignature() == this) {
        measure->ClearKeySignatureRef();
        // The measure plays no key now (until a signature before it takes it): its MIDI twin follows.
        measure->ReportChanged();
    }
    // A measure is listed once. A part closing down lets go of its measures last to first, so the one leaving
    // is mostly the last: no walk of the whole list for it.
    if (!m_measures.empty() && m_measures.back() == measure)
        m_measures.pop_back();
    else
        m_measures.erase(std::remove(m_measures.begin(), m_measures.end(), measure), m_measures.end());
    if (deleteWhenEmpty && m_measures.empty()) {
        if (deleted)
            deleted->push_back(this);
        delete this;
    }
}

void CKeySignatureChunk::SortMeasures() {
    std::stable_sort(m_measures.begin(), m_measures.end(),
                     [](const CMeasure* a, const CMeasure* b) { return a->GetSystemIndex() < b->GetSystemIndex(); });
}

void CKeySignatureChunk::ApplyToAccidentalState(CAccidentalState& state) const {
    state.ApplyKey(m_count, m_keyKind);
}

void CKeySignatureChunk::Load(CDizReadStream& in) {
    CChunk::Load(in);
    m_keyKind = static_cast<std::uint8_t>(in.ReadBE(1));
    // No key has more than seven accidentals; a damaged count is kept to that.
    m_count = std::min(static_cast<std::uint8_t>(in.ReadBE(1)), kMaxCount);
    m_courtesy = in.ReadBE(1) != 0;
    SetHidden(in.ReadBE(1) != 0);
}

void CKeySignatureChunk::WriteBody(CDizWriteStream& out, bool) {
    out.WriteBE(m_keyKind, 1);
    out.WriteBE(m_count, 1);
    out.WriteBE(m_courtesy ? 1 : 0, 1);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
}

CScoreObject* CKeySignatureChunk::GetOwner() const {
    for (CMeasure* measure : m_measures) {
        if (measure->GetKeySignature() == this)
            return measure;
    }
    return nullptr;
}

}  // namespace corv
