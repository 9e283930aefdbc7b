#include "symbols/CTimeSignatureChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"

namespace corv {

CTimeSignatureChunk::CTimeSignatureChunk(TObjectId id) : CChunk(kTimeSignatureKind, id) {}

CTimeSignatureChunk::~CTimeSignatureChunk() {
    // Systems that still name this signature forget it, so none keeps a dangling reference.
    const std::vector<CSystem*> systems = std::move(m_systems);
    m_systems.clear();
    for (CSystem* system : systems) {
        if (system->GetTimeSignature() == this)
            system->SetTimeSignatureRef(nullptr);
    }
}

void CTimeSignatureChunk::SetSignature(std::int32_t numerator, std::int32_t denominator, bool courtesy) {
    m_numerator = numerator;
    m_denominator = denominator;
    m_courtesy = courtesy;
    // Every governed bar has a new length: its event times and rhythm check follow.
    for (CSystem* system : m_systems) {
        for (CMeasure* measure : system->GetMeasures()) {
            if (measure)
                measure->RecalcEventTimes(false);
        }
    }
}

bool CTimeSignatureChunk::IsValidSignature(std::int32_t numerator, std::int32_t denominator) {
    return numerator >= 1 && numerator <= kMaxNumerator && denominator >= 0 && denominator <= kMaxDenominator;
}

std::int32_t CTimeSignatureChunk::GetMeasureLength() const {
    if (m_denominator == 0)
        return kWholeNote;
    // 64 bits: a numerator set by a caller beyond the file bounds must not overflow the product.
    const std::int64_t length = static_cast<std::int64_t>(m_numerator) * kWholeNote / m_denominator;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
}

std::int32_t CTimeSignatureChunk::GetBeatLength() const {
    const std::int32_t divisor = GetEffectiveDenominator();
    return divisor > 0 ? kWholeNote / divisor : kWholeNote;
}

std::int32_t CTimeSignatureChunk::GetEffectiveDenominator() const {
    return m_denominator == 0 ? m_numerator : m_denominator;
}

bool CTimeSignatureChunk::IsFirstMeasure(const CMeasure& measure) const {
    return measure.GetSystem() && IsFirstSystem(measure.GetSystem());
}

void CTimeSignatureChunk::AddMeasure(CMeasure& measure) {
    if (CSystem* system = measure.GetSystem())
        AddSystem(system, true);
}

void CTimeSignatureChunk::AddSystem(CSystem* system, bool sort) {
    if (!system)
        return;
    // A system names a signature exactly while the signature lists it (a system joins only through here and
    // leaves through RemoveSystem or its own destructor), so a system that names this one is listed already:
    // no search of the list, which a long piece under one signature would make quadratic when it loads.
    if (system->GetTimeSignature() == this)
        return;
    system->SetTimeSignature(this);
    // Systems mostly join at the end of the run; sorting is needed only when one does not.
    const bool inOrder = m_systems.empty() || m_systems.back()->GetIndex() <= system->GetIndex();
    m_systems.push_back(system);
    if (sort && !inOrder)
        SortSystems();
}

void CTimeSignatureChunk::RemoveSystem(CSystem* system, bool deleteWhenEmpty) {
    if (system && system->GetTimeSignature() == this)
        system->SetTimeSignatureRef(nullptr);
    // A system is listed once (AddSystem); one closing down after the systems behind it is the last.
    if (!m_systems.empty() && m_systems.back() == system)
        m_systems.pop_back();
    else
        m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), system), m_systems.end());
    if (deleteWhenEmpty && m_systems.empty())
        delete this;
}

void CTimeSignatureChunk::SortSystems() {
    const auto byIndex = [](const CSystem* a, const CSystem* b) { return a->GetIndex() < b->GetIndex(); };
    // A loaded signature lists its systems in order already. One look at each is enough then: a merge sort
    // would read every system of a long run many times over, long after it left the processor's caches.
    if (std::is_sorted(m_systems.begin(), m_systems.end(), byIndex))
        return;
    std::stable_sort(m_systems.begin(), m_systems.end(), byIndex);
}

void CTimeSignatureChunk::Load(CDizReadStream& in) {
    CChunk::Load(in);
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    in.ReadBE(numerator, 4);
    in.ReadBE(denominator, 4);
    m_courtesy = in.ReadBE(1) != 0;
    SetHidden(in.ReadBE(1) != 0);
    m_loadedValid = IsValidSignature(numerator, denominator);
    if (m_loadedValid) {
        m_numerator = numerator;
        m_denominator = denominator;
    }
}

void CTimeSignatureChunk::WriteBody(CDizWriteStream& out, bool) {
    out.WriteBE(static_cast<std::uint32_t>(m_numerator), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_denominator), 4);
    out.WriteBE(m_courtesy ? 1 : 0, 1);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
}

CScoreObject* CTimeSignatureChunk::GetOwner() const {
    for (CSystem* system : m_systems) {
        if (system->GetTimeSignature() == this)
            return system;
    }
    return nullptr;
}

}  // namespace corv
