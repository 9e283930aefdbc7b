#include "model/CSystemManager.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <set>
#include <utility>

#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/GoverningMarks.h"
#include "model/IScoreChangeListener.h"
#include "model/ITempoChange.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kRecognitionWidth = 100;

std::uint64_t NewClefCarryStamp() {
    // Shared by every part, so that a measure moved from one part to another never matches its new memo; 0 is
    // the stamp of a measure that remembers nothing.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

template <typename T>
T* At(const std::vector<T*>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(index)];
}

template <typename T>
int IndexIn(const std::vector<T*>& list, const T* object) {
    const auto at = std::find(list.begin(), list.end(), object);
    return at == list.end() ? CSystemManager::kAbsent : static_cast<int>(at - list.begin());
}

// The place of a system or staff in its list. The index the object holds is right except while a list is being
// changed; checking it first keeps ownership tests over a long part linear.
template <typename T>
int IndexOfListed(const std::vector<T*>& list, const T* object) {
    if (!object)
        return CSystemManager::kAbsent;
    if (At(list, object->GetIndex()) == object)
        return object->GetIndex();
    return IndexIn(list, object);
}

// Puts a loaded system or staff into slot `index` of its list, growing the list to reach it, and tells the object
// its manager and place. A negative index changes nothing.
template <typename T>
void PlaceLoaded(std::vector<T*>& list, int index, T* object, CSystemManager* manager) {
    if (index < 0)
        return;
    if (index >= static_cast<int>(list.size()))
        list.resize(static_cast<std::size_t>(index) + 1, nullptr);
    list[static_cast<std::size_t>(index)] = object;
    if (object) {
        object->SetSystemManager(manager);
        object->SetIndex(index);
    }
}

// The last steps of putting a new system after `previous` (null at the start): the bars are numbered again, the
// time signature in force before it governs it too, and the listeners are told. Answers the system.
CSystem* SettleNewSystem(CSystemManager& manager, CSystem* previous, CSystem* system) {
    // Indexes first: the signature sorts its systems by them.
    manager.RenumberMeasures();
    if (previous && previous->GetTimeSignature())
        previous->GetTimeSignature()->AddSystem(system, true);
    if (IScoreChangeListener* changes = manager.GetChangeChannel())
        changes->SystemAdded(*system);
    return system;
}

// Chains the staff's dynamics again from the measure in `slot` on, as the staff's clefs are.
void RelinkDynamicsFrom(CStaff& staff, int slot) {
    RelinkMarksFrom<CDynaSymbolChunk>(staff, slot, &CMeasure::GetEndDynamic, &CMeasure::GetStartDynamic,
                                      &CMeasure::PropagateDynamic);
}

}  // namespace

CSystemManager::CSystemManager(std::int32_t* idCounter)
    : m_idCounter(idCounter ? idCounter : &m_ownCounter), m_clefCarryStamp(NewClefCarryStamp()) {}

CSystemManager::~CSystemManager() {
    for (CStaff* staff : m_staves)
        delete staff;
    m_staves.clear();
    // Last to first: each system's measures leave the lists of the key and time signatures they fall under,
    // and leaving from the end of a list costs nothing, where leaving from its front moves the whole list.
    for (auto system = m_systems.rbegin(); system != m_systems.rend(); ++system)
        delete *system;
    m_systems.clear();
}

void CSystemManager::ForgetClefCarry() {
    if (m_clefCarryEntries == 0)
        return;
    m_clefCarryStamp = NewClefCarryStamp();
    m_clefCarryEntries = 0;
}

void CSystemManager::EndClefCarry() {
    if (m_clefCarryDepth > 0 && --m_clefCarryDepth == 0)
        ForgetClefCarry();
}

void CSystemManager::EndCoverageIndex() {
    if (m_coverageIndexDepth == 0 || --m_coverageIndexDepth > 0)
        return;
    for (CStaff* staff : m_staves)
        if (staff)
            staff->DropCoverageIndex();
}

void CSystemManager::EndPitchDeferral() {
    if (m_pitchDeferralDepth == 0 || --m_pitchDeferralDepth > 0)
        return;
    std::vector<CStaff*> stale;
    stale.swap(m_pitchesStale);
    // In staff order, and only staves still in the part: one removed meanwhile is gone.
    for (CStaff* staff : m_staves) {
        if (staff && std::find(stale.begin(), stale.end(), staff) != stale.end())
            staff->PropagateClefs();
    }
}

void CSystemManager::DeferPitchesOf(CStaff* staff) {
    if (std::find(m_pitchesStale.begin(), m_pitchesStale.end(), staff) == m_pitchesStale.end())
        m_pitchesStale.push_back(staff);
}

IScoreChangeListener* CSystemManager::GetChangeChannel() const {
    return m_part ? m_part->GetChangeChannel() : nullptr;
}

TObjectId CSystemManager::NewId() {
    // One atomic step: recognition workers build their pages' grids on the document's counter at once.
    return static_cast<TObjectId>(std::atomic_ref<std::int32_t>(*m_idCounter).fetch_add(1) + 1);
}

void CSystemManager::InitWithIds(CPart* part, TObjectId staffId, TObjectId systemId, TObjectId measureId,
                                 TObjectId startBarlineId, TObjectId endBarlineId) {
    m_part = part;
    CreateStaff(staffId, CStaff::kNormal, 0);
    auto* system = new CSystem(systemId, 0, this, 0);
    m_systems.insert(m_systems.begin(), system);
    // The given measure id is kept, so that re-creating a deleted part restores the measure under its id.
    system->InitFirst(this, m_staves, measureId, CSystem::kDefaultWidth);
    (new CBarlineChunk(startBarlineId ? startBarlineId : NewId(), part, CBarlineChunk::kPlain))
        ->SetSystem(system, true);
    (new CBarlineChunk(endBarlineId ? endBarlineId : NewId(), part, CBarlineChunk::kPlain))->SetSystem(system, false);
    RenumberMeasures();
}

void CSystemManager::InitForRecognition(CPart* part) {
    m_part = part;
    CreateStaff(0, CStaff::kNormal, 0);
    CreateSystemAt(0, kRecognitionWidth);
    RenumberMeasures();
}

void CSystemManager::ResizeForLoad(CPart* part, int staffCount, int systemCount) {
    m_part = part;
    m_staves.assign(static_cast<std::size_t>(std::max(staffCount, 0)), nullptr);
    m_systems.assign(static_cast<std::size_t>(std::max(systemCount, 0)), nullptr);
}

void CSystemManager::SetStaffAt(int index, CStaff* staff) {
    PlaceLoaded(m_staves, index, staff, this);
}

void CSystemManager::SetSystemAt(int index, CSystem* system) {
    PlaceLoaded(m_systems, index, system, this);
}

bool CSystemManager::CompleteGridAfterLoad() {
    bool mended = false;
    // Objects taken out of the grid here are only let go, never deleted: they are still in the load's list,
    // and the load deletes what no container holds.
    const auto dropEmpty = [&mended](auto& list) {
        const auto end = std::remove(list.begin(), list.end(), nullptr);
        if (end != list.end()) {
            mended = true;
            list.erase(end, list.end());
        }
    };
    dropEmpty(m_staves);
    dropEmpty(m_systems);
    RenumberStaves();

    // One walk over the systems, in their order: each takes its index, its slots are mended and its measures
    // fill slot i of the staves. A system's measures lie together in memory, read one after the other; a walk of
    // every system per staff would read a long part's systems again for each staff, long after they left the
    // processor's caches. The order changes nothing: a measure lives in one slot of one system only, so each
    // staff slot and each measure's staff is written once, and new measures take their ids system by system as
    // before.
    const int staffCount = GetStaffCount();
    const int systemCount = GetSystemCount();
    for (CStaff* staff : m_staves) {
        if (staff->GetMeasureCount() != systemCount)
            mended = true;
        staff->ResizeMeasureSlots(systemCount);
    }
    for (int i = 0; i < systemCount; ++i) {
        CSystem* const system = m_systems[static_cast<std::size_t>(i)];
        system->SetIndex(i);
        if (system->GetMeasureCount() != staffCount) {
            mended = true;
            while (system->GetMeasureCount() > staffCount) {
                if (CMeasure* measure = system->TakeMeasure(system->GetMeasureCount() - 1))
                    measure->SetSystemRef(nullptr);
                system->RemoveMeasureSlot(system->GetMeasureCount() - 1);
            }
            while (system->GetMeasureCount() < staffCount)
                system->InsertMeasureSlot(system->GetMeasureCount());
        }
        for (int slot = 0; slot < staffCount; ++slot) {
            CMeasure* measure = system->GetMeasure(slot);
            if (!measure) {
                mended = true;
                measure = new CMeasure(NewId());
                system->SetMeasure(slot, measure);
            }
            CStaff* const staff = m_staves[static_cast<std::size_t>(slot)];
            if (staff->GetMeasure(i) != measure)
                mended = true;
            staff->SetMeasure(i, measure);
        }
    }
    if (RelinkBarlineChain())
        mended = true;
    // A signature governs one unbroken run of systems (its first system owns and saves it), but a damaged file
    // can have a system name a signature whose run another one has already ended. Such a system leaves it and
    // then joins the signature in force before it (ChainTimeSignatures), as a system without one does.
    std::set<const CTimeSignatureChunk*> ended;
    CTimeSignatureChunk* inForce = nullptr;
    for (CSystem* system : m_systems) {
        CTimeSignatureChunk* signature = system->GetTimeSignature();
        if (!signature || signature == inForce)
            continue;
        if (ended.count(signature) != 0) {
            signature->RemoveSystem(system, false);
            mended = true;
            continue;
        }
        if (inForce)
            ended.insert(inForce);
        inForce = signature;
    }
    // Each signature's list is sorted once: its systems follow each other, and sorting it again for every one of
    // them would cost a sort per system (and a long signature's list a long sort each time).
    const CTimeSignatureChunk* sorted = nullptr;
    for (CSystem* system : m_systems) {
        CTimeSignatureChunk* signature = system->GetTimeSignature();
        if (signature && signature != sorted) {
            signature->SortSystems();
            sorted = signature;
        }
    }
    return mended;
}

bool CSystemManager::RelinkBarlineChain() {
    if (m_systems.empty())
        return false;
    bool changed = false;
    // Sorted lists rather than node sets: a long part has thousands of barlines, and a load calls this once per
    // part right after freeing the load's reference tables, when every small allocation is slow.
    std::vector<CBarlineChunk*> before;
    before.reserve(2 * m_systems.size());
    for (CSystem* system : m_systems) {
        if (system->GetStartBarline())
            before.push_back(system->GetStartBarline());
        if (system->GetEndBarline())
            before.push_back(system->GetEndBarline());
    }
    std::sort(before.begin(), before.end());
    before.erase(std::unique(before.begin(), before.end()), before.end());
    // Chain entry i is the barline before system i; the last entry ends the last system. A barline named a
    // second time, or none, gives way to a new one.
    std::vector<CBarlineChunk*> chain;
    chain.reserve(m_systems.size() + 1);
    chain.push_back(m_systems.front()->GetStartBarline());
    for (CSystem* system : m_systems)
        chain.push_back(system->GetEndBarline());
    std::vector<std::pair<CBarlineChunk*, std::size_t>> places;
    places.reserve(chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i)
        places.emplace_back(chain[i], i);
    std::sort(places.begin(), places.end());
    std::vector<bool> replaced(chain.size(), false);
    for (std::size_t k = 0; k < places.size(); ++k) {
        if (!places[k].first || (k > 0 && places[k - 1].first == places[k].first))
            replaced[places[k].second] = true;
    }
    // New barlines take their ids in chain order.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (replaced[i]) {
            changed = true;
            chain[i] = new CBarlineChunk(NewId(), m_part, CBarlineChunk::kPlain);
        }
    }
    for (std::size_t i = 1; i < m_systems.size(); ++i) {
        if (m_systems[i]->GetStartBarline() != chain[i])
            changed = true;
    }
    std::vector<CBarlineChunk*> used = chain;
    std::sort(used.begin(), used.end());
    // A system outside the grid that still names a barline whose side changes lets go of it, so that no
    // one-way link outlives the barline.
    const auto letGo = [](CBarlineChunk* barline, CSystem* left, CSystem* right) {
        CSystem* oldLeft = barline->GetLeftSystem();
        CSystem* oldRight = barline->GetRightSystem();
        if (oldLeft && oldLeft != left && oldLeft->GetEndBarline() == barline)
            oldLeft->ClearBarlineRef(false);
        if (oldRight && oldRight != right && oldRight->GetStartBarline() == barline)
            oldRight->ClearBarlineRef(true);
    };
    for (CBarlineChunk* barline : before) {
        if (!std::binary_search(used.begin(), used.end(), barline)) {
            letGo(barline, nullptr, nullptr);
            barline->SetSideRef(nullptr, false);
            barline->SetSideRef(nullptr, true);
        }
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        CSystem* left = i > 0 ? m_systems[i - 1] : nullptr;
        CSystem* right = i < m_systems.size() ? m_systems[i] : nullptr;
        CBarlineChunk* barline = chain[i];
        if (barline->GetLeftSystem() != left || barline->GetRightSystem() != right)
            changed = true;
        letGo(barline, left, right);
        barline->SetSideRef(left, false);
        barline->SetSideRef(right, true);
        barline->SetPart(m_part);
        if (left)
            left->SetBarlineRef(false, barline);
        if (right)
            right->SetBarlineRef(true, barline);
    }
    return changed;
}

CSystem* CSystemManager::GetSystem(int index) const {
    return At(m_systems, index);
}

CStaff* CSystemManager::GetStaff(int index) const {
    return At(m_staves, index);
}

int CSystemManager::GetNonOssiaStaffCount() const {
    return static_cast<int>(
        std::count_if(m_staves.begin(), m_staves.end(), [](const CStaff* s) { return s && !s->IsOssia(); }));
}

CStaff* CSystemManager::GetNonOssiaStaff(int n) const {
    for (CStaff* staff : m_staves) {
        if (staff && !staff->IsOssia() && n-- == 0)
            return staff;
    }
    return nullptr;
}

int CSystemManager::IndexOfSystem(const CSystem* system) const {
    return IndexOfListed(m_systems, system);
}

int CSystemManager::IndexOfStaff(const CStaff* staff) const {
    return IndexOfListed(m_staves, staff);
}

int CSystemManager::IndexOfNonOssiaStaff(const CStaff* staff) const {
    if (!staff || staff->IsOssia())
        return kAbsent;
    int index = 0;
    for (const CStaff* each : m_staves) {
        if (each == staff)
            return index;
        if (each && !each->IsOssia())
            ++index;
    }
    return kAbsent;
}

CMeasure* CSystemManager::GetFirstMeasure(bool skipHidden) const {
    const CSystem* first = GetFirstSystem();
    if (!first || m_staves.empty())
        return nullptr;
    CMeasure* measure = first->GetMeasure(0);
    if (!skipHidden)
        return measure;
    while (measure && !measure->IsLineVisible())
        measure = measure->GetMeasureBelow(false);
    return measure;
}

CSystem* CSystemManager::FindSystemById(TObjectId id) const {
    // An indexed place is only trusted when the system there still carries the id.
    if (const auto at = m_systemPlaceById.find(id); at != m_systemPlaceById.end()) {
        CSystem* system = At(m_systems, at->second);
        if (system && system->GetId() == id)
            return system;
    }
    const auto found = std::find_if(m_systems.begin(), m_systems.end(),
                                    [id](const CSystem* system) { return system && system->GetId() == id; });
    if (found == m_systems.end())
        return nullptr;
    // The list changed since the index was made: make it again, so that the lookups after the change that
    // moved this system find theirs at once. The first of two systems that share an id wins, as the walk does.
    m_systemPlaceById.clear();
    m_systemPlaceById.reserve(m_systems.size());
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        if (const CSystem* system = m_systems[i])
            m_systemPlaceById.emplace(system->GetId(), static_cast<int>(i));
    }
    return *found;
}

CStaff* CSystemManager::FindStaffById(TObjectId id) const {
    for (CStaff* staff : m_staves) {
        if (staff && staff->GetId() == id)
            return staff;
    }
    return nullptr;
}

CMeasure* CSystemManager::FindMeasureById(TObjectId id) const {
    for (const CSystem* system : m_systems) {
        if (CMeasure* measure = system ? system->FindMeasureById(id) : nullptr)
            return measure;
    }
    return nullptr;
}

CBarlineChunk* CSystemManager::FindBarlineById(TObjectId id) const {
    for (const CSystem* system : m_systems) {
        if (!system)
            continue;
        if (CBarlineChunk* start = system->GetStartBarline(); start && start->CScoreObject::GetId() == id)
            return start;
        if (CBarlineChunk* end = system->GetEndBarline(); end && end->CScoreObject::GetId() == id)
            return end;
    }
    return nullptr;
}

std::int32_t CSystemManager::GetFirstBarNumber() const {
    const CSystem* system = GetFirstSystem();
    return system ? system->GetBarNumber() : 0;
}

std::int32_t CSystemManager::GetLastBarNumber() const {
    const CSystem* system = GetLastSystem();
    return system ? system->GetBarNumber() : 0;
}

CSystem* CSystemManager::FindSystemByBarNumber(std::int32_t n) const {
    CSystem* previous = nullptr;
    for (CSystem* system : m_systems) {
        const std::int32_t bar = system->GetBarNumber();
        if (bar == n)
            return system;
        if (bar > n)
            return previous;
        previous = system;
    }
    if (!previous)
        return nullptr;
    const std::int64_t rest = previous->GetMultiRestCount();
    return rest != 0 && n < previous->GetBarNumber() + rest ? previous : nullptr;
}

void CSystemManager::RenumberMeasures() {
    std::int32_t first = 0;
    if (const IPropertiesOwner* properties = m_part ? m_part->GetDocumentProperties() : nullptr)
        first = properties->GetPrefInt(kPropStartingBarNumber);
    RenumberMeasures(first);
}

void CSystemManager::RenumberMeasures(std::int32_t firstNumber) {
    if (m_systems.empty())
        return;
    if (CBarlineChunk* start = m_systems.front()->GetStartBarline())
        start->SetBarNumber(firstNumber);
    // Counted in 64 bits and held at the largest bar number: a damaged file's multi-rest counts can add up past
    // it.
    std::int64_t number = firstNumber;
    for (int i = 0; i < GetSystemCount(); ++i) {
        CSystem* system = m_systems[static_cast<std::size_t>(i)];
        const std::int32_t rest = system->GetMultiRestCount();
        number = std::min<std::int64_t>(number + (rest > 1 ? rest : 1), INT32_MAX);
        if (CBarlineChunk* end = system->GetEndBarline())
            end->SetBarNumber(static_cast<std::int32_t>(number));
        system->SetIndex(i);
    }
}

void CSystemManager::RenumberStaves() {
    for (int i = 0; i < GetStaffCount(); ++i) {
        if (CStaff* staff = m_staves[static_cast<std::size_t>(i)])
            staff->SetIndex(i);
    }
}

void CSystemManager::ChainTimeSignatures() {
    CTimeSignatureChunk* inForce = nullptr;
    for (CSystem* system : m_systems) {
        if (!system->GetTimeSignature() && inForce)
            inForce->AddSystem(system, true);
        inForce = system->GetTimeSignature();
    }
}

void CSystemManager::PropagateTempo() {
    for (CSystem* system : m_systems) {
        const ITempoChange* last = nullptr;
        std::int32_t lastTime = 0;
        for (const CMeasure* measure : system->GetMeasures()) {
            if (!measure)
                continue;
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                if (chunk->GetKind() != kTempoMarkKind && chunk->GetKind() != kTempoWordKind)
                    continue;
                const auto* tempo = dynamic_cast<const ITempoChange*>(chunk);
                // Ties keep the first found, in staff and chunk order.
                if (tempo && (!last || tempo->GetTimeOffset() > lastTime)) {
                    last = tempo;
                    lastTime = tempo->GetTimeOffset();
                }
            }
        }
        if (CSystem* next = system->GetNext())
            next->SetStartTempo(last ? last->GetQuarterTempo() : system->GetStartTempo());
    }
}

CStaff* CSystemManager::CreateStaff(TObjectId id, std::int32_t ossiaKind, int index) {
    if (id == 0)
        id = NewId();
    if (index < 0 || index >= GetStaffCount()) {
        index = GetStaffCount();
        m_staves.push_back(nullptr);
    } else {
        m_staves.insert(m_staves.begin() + index, nullptr);
    }
    auto* staff = new CStaff(id);
    m_staves[static_cast<std::size_t>(index)] = staff;
    staff->Init(this, index, GetSystemCount());
    staff->SetOssiaKind(ossiaKind);
    RenumberStaves();
    for (CSystem* system : m_systems)
        system->ReorderMeasuresByStaves(m_staves);
    // The MIDI twin gives the staff its track in the part's twin.
    if (IScoreChangeListener* changes = GetChangeChannel())
        changes->StaffAdded(*staff);
    return staff;
}

void CSystemManager::RemoveStaff(CStaff* staff) {
    const int index = IndexOfStaff(staff);
    if (index == kAbsent)
        return;
    for (CMeasure* measure : staff->GetMeasures()) {
        if (measure && measure->GetStaff() == staff)
            measure->SetStaff(nullptr);
    }
    m_staves.erase(m_staves.begin() + index);
    if (IScoreChangeListener* changes = GetChangeChannel())
        changes->StaffRemoved(*staff);
    delete staff;
    RenumberStaves();
    // The removed staff's measures are no longer in the staff order and go with it.
    for (CSystem* system : m_systems)
        system->ReorderMeasuresByStaves(m_staves);
}

CSystem* CSystemManager::CreateSystemAt(int index, std::int32_t width) {
    if (index < 0 || index >= GetSystemCount())
        index = GetSystemCount();
    auto* system = new CSystem(NewId(), 0, this, index);
    m_systems.insert(m_systems.begin() + index, system);
    system->InitWithStaves(this, m_staves, index, width);

    CSystem* previous = GetSystem(index - 1);
    CSystem* next = GetSystem(index + 1);
    if (previous && previous->GetEndBarline())
        previous->GetEndBarline()->SetSystem(system, true);
    else
        (new CBarlineChunk(NewId(), m_part, CBarlineChunk::kPlain))->SetSystem(system, true);
    auto* end = new CBarlineChunk(NewId(), m_part, CBarlineChunk::kPlain);
    end->SetSystem(system, false);
    if (next)
        end->SetSystem(next, true);
    return SettleNewSystem(*this, previous, system);
}

CSystem* CSystemManager::InsertSystem(TObjectId systemId, TObjectId barlineId, int index, bool keepRight) {
    if (index < 0 || index >= GetSystemCount())
        index = GetSystemCount();
    // A system before others puts itself on the walks of their measures for the clef they carry in.
    if (index < GetSystemCount())
        ForgetClefCarry();
    auto* system = new CSystem(systemId, GetStaffCount(), this, index);
    m_systems.insert(m_systems.begin() + index, system);
    for (CStaff* staff : m_staves)
        staff->InsertMeasure(index, nullptr);

    CSystem* previous = GetSystem(index - 1);
    CSystem* next = GetSystem(index + 1);
    auto* barline = new CBarlineChunk(barlineId, m_part, CBarlineChunk::kPlain);
    if (next && (!previous || keepRight)) {
        // The barline at the insertion point stays after the new system.
        next->GetStartBarline()->SetSystem(system, false);
        barline->SetSystem(system, true);
        if (previous)
            barline->SetSystem(previous, false);
    } else if (previous && keepRight) {
        previous->GetEndBarline()->SetSystem(system, false);
        barline->SetSystem(system, true);
        barline->SetSystem(previous, false);
    } else if (previous) {
        // The barline at the insertion point stays before the new system.
        previous->GetEndBarline()->SetSystem(system, true);
        barline->SetSystem(system, false);
        if (next)
            barline->SetSystem(next, true);
    } else {
        // The part had no system: the new one gets both barlines of its own.
        barline->SetSystem(system, true);
        (new CBarlineChunk(NewId(), m_part, CBarlineChunk::kPlain))->SetSystem(system, false);
    }
    return SettleNewSystem(*this, previous, system);
}

void CSystemManager::RemoveSystem(CSystem* system, bool joinPrevious, std::vector<CScoreObject*>* deleted) {
    const int index = IndexOfSystem(system);
    if (index == kAbsent)
        return;
    CSystem* neighbour = GetSystem(joinPrevious ? index - 1 : index + 1);
    CBarlineChunk* drop = joinPrevious ? system->GetStartBarline() : system->GetEndBarline();
    CBarlineChunk* keep = joinPrevious ? system->GetEndBarline() : system->GetStartBarline();
    if (drop) {
        if (neighbour)
            drop->UnlinkSystem(neighbour, deleted);
        drop->UnlinkSystem(system, deleted);
    }
    if (keep) {
        // The kept barline takes the neighbour in the removed system's place (or no system at a part's end).
        const bool keepIsEnd = joinPrevious;
        system->ClearBarlineRef(!keepIsEnd);
        keep->SetSideRef(nullptr, !keepIsEnd);
        if (neighbour)
            keep->SetSystem(neighbour, !keepIsEnd);
    }
    for (CStaff* staff : m_staves)
        staff->RemoveMeasureSlot(index);
    m_systems.erase(m_systems.begin() + index);
    // The measures after the gap follow the clef and the dynamic in force before it, not a clef or mark of the
    // measures that left.
    for (CStaff* staff : m_staves) {
        staff->RelinkClefsFrom(index);
        RelinkDynamicsFrom(*staff, index);
    }
    RenumberMeasures();
    if (IScoreChangeListener* changes = GetChangeChannel())
        changes->SystemRemoved(*system);
}

void CSystemManager::CreateMeasuresForStaff(int staffIndex) {
    CStaff* staff = GetStaff(staffIndex);
    if (!staff)
        return;
    staff->ResizeMeasureSlots(GetSystemCount());
    for (CSystem* system : m_systems) {
        if (!system->GetMeasure(staffIndex))
            (new CMeasure(NewId()))->AttachToSystemAndStaff(system, staff);
    }
}

void CSystemManager::SwapMeasures(CStaff* staffA, int systemA, CStaff* staffB, int systemB) {
    CSystem* first = GetSystem(systemA);
    CSystem* second = GetSystem(systemB);
    if (!first || !second || !staffA || !staffB)
        return;
    const int slotA = staffA->GetIndex();
    const int slotB = staffB->GetIndex();
    CMeasure* a = first->GetMeasure(slotA);
    CMeasure* b = second->GetMeasure(slotB);
    if (!a || !b)
        return;
    // Each measure now carries in the clef of its new place, and so do the measures after each slot.
    ForgetClefCarry();
    first->SetMeasure(slotA, b);
    second->SetMeasure(slotB, a);
    staffA->SetMeasure(systemA, b);
    staffB->SetMeasure(systemB, a);
    // The MIDI twin carries the track-name events with their slots and rebuilds the two measures' twins.
    if (IScoreChangeListener* changes = GetChangeChannel())
        changes->MeasuresSwapped(*a, *b);
    // What the staves derive along their measures follows the measures to their new places: the dynamics in
    // force, and the notes' spelling under the clef each measure now carries in, on to the next bar that opens
    // with a clef. The cross-staff notes of the bars beside both places are spelt where their visiting columns
    // now belong. A swap is its own undo, so spelling both places again gives back the spelling from before.
    const bool aFirst = staffA != staffB || systemA <= systemB;
    (aFirst ? staffA : staffB)->RelinkClefsFrom(aFirst ? systemA : systemB);
    (aFirst ? staffB : staffA)->RelinkClefsFrom(aFirst ? systemB : systemA);
    RelinkDynamicsFrom(aFirst ? *staffA : *staffB, aFirst ? systemA : systemB);
    RelinkDynamicsFrom(aFirst ? *staffB : *staffA, aFirst ? systemB : systemA);
    for (CSystem* system : {first, second == first ? nullptr : second}) {
        for (CMeasure* measure : system ? system->GetMeasures() : std::vector<CMeasure*>{}) {
            if (measure && measure != a && measure != b)
                measure->Respell(false);
        }
    }
    b->Respell(true);
    a->Respell(true);
}

void CSystemManager::WriteStaffIds(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(m_staves.size()), 2);
    for (const CStaff* staff : m_staves)
        out.WriteBE(staff ? staff->GetId() : 0, 4);
}

void CSystemManager::WriteSystemIds(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(m_systems.size()), 2);
    for (const CSystem* system : m_systems)
        out.WriteBE(system ? system->GetId() : 0, 4);
}

void CSystemManager::SaveStaves(CDizWriteStream& out, bool selectionOnly) {
    for (CStaff* staff : m_staves)
        staff->Save(out, selectionOnly);
}

void CSystemManager::SaveSystems(CDizWriteStream& out, bool selectionOnly) {
    if (m_systems.empty())
        return;
    if (CBarlineChunk* start = m_systems.front()->GetStartBarline())
        start->Save(out, selectionOnly);
    for (CSystem* system : m_systems) {
        system->Save(out, selectionOnly);
        if (CBarlineChunk* end = system->GetEndBarline())
            end->Save(out, selectionOnly);
    }
}

void CSystemManager::SetMarkedAll(bool marked) {
    for (CSystem* system : m_systems)
        system->SetMarked(marked);
    for (CStaff* staff : m_staves)
        staff->SetMarked(marked);
}

bool CSystemManager::UpdateMarkedAll() {
    bool any = false;
    for (CSystem* system : m_systems)
        any = system->UpdateMarked() || any;
    for (CStaff* staff : m_staves)
        any = staff->UpdateMarked() || any;
    return any;
}

void CSystemManager::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (CSystem* system : m_systems) {
        system->CollectLeafObjects(list);
        if (CBarlineChunk* end = system->GetEndBarline())
            end->CollectLeafObjects(list);
    }
    for (CStaff* staff : m_staves)
        staff->CollectLeafObjects(list);
    if (CSystem* first = GetFirstSystem(); first && first->GetStartBarline())
        first->GetStartBarline()->CollectLeafObjects(list);
}

std::int64_t CSystemManager::GetTotalWidth() const {
    if (m_systems.empty())
        return 0;
    std::int64_t width = 0;
    for (const CSystem* system : m_systems)
        width += system->GetNominalWidth();
    return width + m_systems.front()->GetSpacingParam(1) + m_systems.front()->GetSpacingParam(2);
}

void CSystemManager::ScaleWidths(int percent) {
    for (CSystem* system : m_systems)
        system->SetWidth(
            static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * system->GetNominalWidth() / 100));
}

void CSystemManager::ShiftPageImageIndexes(int n) {
    for (CSystem* system : m_systems)
        system->ShiftImagePages(n);
}

}  // namespace corv
