#include "symbols/CKeySignatureChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "symbols/AccidentalState.h"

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
    for (CMeasure* measure : m_measures)
        measure->RecalcPitches();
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
    if (std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end())
        return;
    // Measures mostly join at the end of the run; sorting is needed only when one does not.
    const bool inOrder = m_measures.empty() || m_measures.back()->GetSystemIndex() <= measure->GetSystemIndex();
    m_measures.push_back(measure);
    if (!inOrder)
        SortMeasures();
}

void CKeySignatureChunk::RemoveMeasure(CMeasure* measure, bool deleteWhenEmpty, std::vector<CScoreObject*>* deleted) {
    if (measure && measure->GetKeySignature() == this)
        measure->ClearKeySignatureRef();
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
