#include "model/CPart.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "base/IDizDocument.h"
#include "base/ScoreKinds.h"
#include "layout/CScorePage.h"
#include "model/CIdAssigner.h"
#include "model/CMeasure.h"
#include "model/CPlayOrderBuilder.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/LoadedEventTimes.h"
#include "model/ScoreLoading.h"
#include "platform/CodePage.h"

namespace corv {
namespace {

constexpr int kStavesRow = 0;
constexpr int kSystemsRow = 1;
constexpr int kHeaderOffsetsVersion = 523;

}  // namespace

CPart::CPart(TObjectId id) : CScoreObject(kPartKind, id) {}

CPart::~CPart() {
    // The pages' lines refer to the systems: they go first.
    m_pages.clear();
    m_manager.reset();
}

void CPart::Init(CScore* score, TObjectId staffId, TObjectId systemId, TObjectId measureId, TObjectId startBarlineId,
                 TObjectId endBarlineId) {
    m_score = score;
    m_manager = std::make_unique<CSystemManager>(GetIdCounter());
    m_manager->InitWithIds(this, staffId, systemId, measureId, startBarlineId, endBarlineId);
}

void CPart::InitForRecognition(CScore* score) {
    m_score = score;
    m_manager = std::make_unique<CSystemManager>(GetIdCounter());
    m_manager->InitForRecognition(this);
}

IPropertiesOwner* CPart::GetDocumentProperties() const {
    return m_score ? m_score->GetDocumentProperties() : nullptr;
}

std::int32_t* CPart::GetIdCounter() {
    std::int32_t* counter = m_score ? m_score->GetIdCounter() : nullptr;
    return counter ? counter : &m_ownIdCounter;
}

std::int32_t CPart::GetParam(int index) const {
    switch (index) {
        case 0:
            return m_showTitle ? 1 : 0;
        case 1:
            return m_showComposer ? 1 : 0;
        case 2:
            return m_titleOffset;
        case 3:
            return m_composerOffset;
        default:
            return 0;
    }
}

void CPart::SetParam(int index, std::int32_t value) {
    switch (index) {
        case 0:
            m_showTitle = value != 0;
            break;
        case 1:
            m_showComposer = value != 0;
            break;
        case 2:
            m_titleOffset = value;
            break;
        case 3:
            m_composerOffset = value;
            break;
        default:
            break;
    }
}

CSystem* CPart::FindSystemById(TObjectId id) const {
    return m_manager ? m_manager->FindSystemById(id) : nullptr;
}

CStaff* CPart::FindStaffById(TObjectId id) const {
    return m_manager ? m_manager->FindStaffById(id) : nullptr;
}

CBarlineChunk* CPart::FindBarlineById(TObjectId id) const {
    return m_manager ? m_manager->FindBarlineById(id) : nullptr;
}

CStaff* CPart::CreateStaff(TObjectId id, std::int32_t ossiaKind, int index) {
    return m_manager ? m_manager->CreateStaff(id, ossiaKind, index) : nullptr;
}

std::unique_ptr<CPart> CPart::Clone(CScore* target, std::int32_t* idCounter) {
    CDizWriteStream out;
    Save(out, false);
    if (out.Failed())
        return nullptr;
    CDizReadStream in(out);
    std::vector<CScoreObject*> list;
    if (!LoadChunkList(list, in)) {
        DeleteUnowned(list);
        return nullptr;
    }
    SortByKindOrder(list);

    CPart* clone = nullptr;
    for (CScoreObject* object : list) {
        if (auto* part = object->GetKind() == kPartKind ? dynamic_cast<CPart*>(object) : nullptr) {
            part->m_score = target;
            part->PrepareForLinking();
            clone = part;
        }
    }
    if (!clone) {
        DeleteUnowned(list);
        return nullptr;
    }
    CIdMap idMap;
    idMap.Build(list);
    for (CScoreObject* object : list) {
        object->ResolveReferences(idMap);
        object->ClearReferences();
    }
    std::int32_t* counter = idCounter ? idCounter : (target ? target->GetIdCounter() : nullptr);
    if (!counter)
        counter = &clone->m_ownIdCounter;
    CIdAssigner assigner;
    assigner.SetCounter(counter);
    assigner.AssignNewIds(list);
    {
        // As when a score opens: each measure works out its event times in its own after-load step, after the
        // staves have joined their tuplets' notes; a part's walk ahead of that counted those notes at their
        // written length.
        CLoadedEventTimes times;
        for (CScoreObject* object : list)
            object->AfterLoad();
        if (clone->m_manager)
            times.Finish({clone->m_manager.get()});
    }
    clone->m_score = nullptr;

    // Whatever the clone's grid did not take goes; the clone itself is handed to the caller.
    list.erase(std::remove(list.begin(), list.end(), clone), list.end());
    DeleteUnowned(list);
    return std::unique_ptr<CPart>(clone);
}

void CPart::PrepareForLinking() {
    if (m_manager)
        return;
    PrepareReferences(2);
    m_manager = std::make_unique<CSystemManager>(GetIdCounter());
    m_manager->ResizeForLoad(this, GetReferenceCount(kStavesRow), GetReferenceCount(kSystemsRow));
}

void CPart::AddStaffRef(TObjectId id) {
    PrepareReferences(2);
    AddReference(kStavesRow, id);
}

void CPart::AddSystemRef(TObjectId id) {
    PrepareReferences(2);
    AddReference(kSystemsRow, id);
}

void CPart::AttachAfterLoad(CScore& score) {
    m_score = &score;
    PrepareForLinking();
}

void CPart::Save(CDizWriteStream& out, bool selectionOnly) {
    // Note records carry their keys, which each note reads through the clef in force.
    const CClefCarryPass pass(m_manager.get());
    out.BeginChunk(GetKind(), GetId());
    out.WriteString(m_name, kTextCodeUtf8);
    out.WriteBE(m_showTitle ? 1 : 0, 1);
    out.WriteBE(m_showComposer ? 1 : 0, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_titleOffset), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_composerOffset), 4);
    m_pageTemplates.Write(out);
    if (m_manager) {
        m_manager->WriteStaffIds(out);
        m_manager->WriteSystemIds(out);
    } else {
        out.WriteBE(0, 2);
        out.WriteBE(0, 2);
    }
    m_pageImages.Write(out);
    out.EndChunk();
    if (m_manager) {
        m_manager->SaveStaves(out, selectionOnly);
        m_manager->SaveSystems(out, selectionOnly);
    }
}

void CPart::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    if (m_manager)
        m_manager->SetMarkedAll(marked);
}

bool CPart::UpdateMarked() {
    CScoreObject::SetMarked(m_manager && m_manager->UpdateMarkedAll());
    return IsMarked();
}

void CPart::Load(CDizReadStream& in) {
    PrepareReferences(2);
    m_name = in.ReadString(kTextCodeUtf8);
    m_showTitle = in.ReadBE(1) != 0;
    m_showComposer = in.ReadBE(1) != 0;
    // Files before the offsets were added hold the page-template block right after the flags.
    if (in.GetVersion() >= kHeaderOffsetsVersion) {
        in.ReadBE(m_titleOffset, 4);
        in.ReadBE(m_composerOffset, 4);
    }
    if (!m_pageTemplates.Read(in))
        in.MarkDamaged();
    ReadReferenceRow(in, kStavesRow);
    ReadReferenceRow(in, kSystemsRow);
    m_pageImages.Read(in);
    // Every staff, every system and every measure of the grid is a record of its own, at least a record header
    // long, after this one. A part naming more than the rest of the stream can hold is damage: otherwise a small
    // hostile file naming 65535 staves and systems would have the load make up billions of measures.
    const std::int64_t staves = GetReferenceCount(kStavesRow);
    const std::int64_t systems = GetReferenceCount(kSystemsRow);
    const std::int64_t leastBytes = (staves * systems + staves + systems) * kDizRecordHeaderSize;
    if (leastBytes > in.Size() - in.Position())
        in.MarkDamaged();
}

bool CPart::MustFindRow(int row) const {
    return row == kStavesRow || row == kSystemsRow;
}

int CPart::FindSlotToLink(int row, TObjectId id, const std::function<bool(int)>& taken) {
    // The load offers the row's objects in the row's order, so the slot after the last one linked is nearly
    // always the one: it is tried first. Any slot before it that names the same id was offered this very
    // object already and took it or refused it for a reason that still holds.
    int& next = m_nextLinkSlot[static_cast<std::size_t>(row)];
    const int count = GetReferenceCount(row);
    const auto fits = [&](int i) { return GetReference(row, i) == id && !taken(i); };
    int slot = -1;
    if (next < count && fits(next)) {
        slot = next;
    } else {
        for (int i = 0; i < count && slot < 0; ++i) {
            if (fits(i))
                slot = i;
        }
    }
    if (slot >= 0)
        next = slot + 1;
    return slot;
}

void CPart::LinkByKind(CScoreObject* object) {
    if (!m_manager)
        return;
    const TKindCode kind = object->GetKind();
    const TObjectId id = object->GetId();
    // An object goes into one slot of one part only: the first slot that names it, of the part its own
    // record names.
    if (kind == kStaffKind) {
        auto* staff = dynamic_cast<CStaff*>(object);
        if (!staff || staff->GetSystemManager() || !staff->HasReference(0, GetId()))
            return;
        const int slot = FindSlotToLink(kStavesRow, id, [this](int i) { return m_manager->GetStaff(i) != nullptr; });
        if (slot >= 0)
            m_manager->SetStaffAt(slot, staff);
    } else if (kind == kSystemKind) {
        auto* system = dynamic_cast<CSystem*>(object);
        if (!system || system->GetSystemManager() || system->GetPartIdReference() != GetId())
            return;
        const int slot = FindSlotToLink(kSystemsRow, id, [this](int i) { return m_manager->GetSystem(i) != nullptr; });
        if (slot >= 0)
            m_manager->SetSystemAt(slot, system);
    }
}

void CPart::AfterLoad() {
    if (!m_manager)
        return;
    // A spanning marking may have reported its mend already.
    m_mendedAfterLoad = m_manager->CompleteGridAfterLoad() || m_mendedAfterLoad;
    m_manager->RenumberMeasures();
    m_manager->ChainTimeSignatures();
    // Event times are derived, not stored: with the time signatures in place every measure recomputes them,
    // so a loaded score answers the times it had when it was saved. A score being opened leaves them to each
    // measure's own after-load step (CLoadedEventTimes).
    if (CLoadedEventTimes* times = CLoadedEventTimes::Active()) {
        times->Defer(*m_manager);
        return;
    }
    for (CSystem* system : m_manager->GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            if (measure)
                measure->RecalcEventTimes(false);
        }
    }
}

void CPart::RecalcPitches() {
    if (!m_manager)
        return;
    // One memo for all staves: cross-staff notes ask the staves beside theirs.
    const CClefCarryPass pass(m_manager.get());
    if (m_manager->IsDeferringPitches()) {
        for (CStaff* staff : m_manager->GetStaves()) {
            if (staff)
                staff->PropagateClefs();
        }
        return;
    }
    // Each staff's walk, taken one system at a time, top to bottom: a measure's walk reads and changes only its
    // own system (the columns of cross-staff notes stand in the measures beside it) and carries its clef to the
    // next measure of its staff, so within a system the measures are walked in the order a walk along each
    // staff in turn gives them, with the same result. On a long score the system's measures lie together in
    // memory, where a walk along one staff crosses the whole score once per staff and walks the cross-staff
    // neighbours' measures again long after they have left the processor's caches.
    std::vector<CStaff*> staves;
    for (CStaff* staff : m_manager->GetStaves()) {
        if (staff && staff->IsClefChaining())
            staves.push_back(staff);
    }
    std::vector<const CClefChunk*> inForce(staves.size(), nullptr);
    int slots = 0;
    for (const CStaff* staff : staves)
        slots = std::max(slots, staff->GetMeasureCount());
    for (int slot = 0; slot < slots; ++slot) {
        for (std::size_t at = 0; at < staves.size(); ++at) {
            if (slot >= staves[at]->GetMeasureCount())
                continue;
            if (CMeasure* measure = staves[at]->GetMeasure(slot))
                inForce[at] = measure->PropagateClef(inForce[at]);
        }
    }
}

void CPart::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    if (m_manager)
        m_manager->CollectLeafObjects(list);
    list.push_back(this);
}

CScoreObject* CPart::GetOwner() const {
    return m_score;
}

IScoreChangeListener* CPart::GetChangeChannel() const {
    return m_score ? &m_score->GetChangeChannel() : nullptr;
}

void CPart::BuildPlayOrder(CRepeatStructure& order) const {
    CPlayOrderBuilder::BuildPlayOrder(*this, order);
}

bool CPart::SetPageImage(int slot, const std::string& path, int page, const std::string& folder,
                         IPageImageReader* reader) {
    if (!reader && m_score && m_score->GetDocument())
        reader = m_score->GetDocument()->GetPageImageReader();
    // Page 0 names no page of a file: the first is taken rather than a place before it.
    return m_pageImages.SetEntry(slot, path, std::max(page - 1, 0), folder, reader);
}

}  // namespace corv
