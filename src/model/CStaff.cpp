#include "model/CStaff.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/IDizDocument.h"
#include "base/ScoreKinds.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CMidiInstrument.h"
#include "doctables/InstrumentNames.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/GoverningMarks.h"
#include "model/LoadedEventTimes.h"
#include "platform/CodePage.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr int kPartRow = 0;
constexpr int kMeasuresRow = 1;
constexpr int kSpanningRow = 2;
constexpr int kVoiceBlocksVersion = 521;
constexpr int kVoiceMixVersion = 527;
constexpr int kVoicePresenceVersion = 530;
constexpr int kStrOssiaTop = 63065;
constexpr int kStrOssiaBottom = 63066;
// Presence bits of a voice block.
constexpr std::uint32_t kVolumePresent = 1;
constexpr std::uint32_t kPanPresent = 2;

// One measure's step of the key signature chain along a staff: a measure with a key signature of its own links
// it after the one in force, which it then becomes; any other measure is listed by the key signature in force.
CKeySignatureChunk* CarryKeySignature(CMeasure& measure, CKeySignatureChunk* inForce) {
    if (measure.OwnsKeySignature()) {
        CKeySignatureChunk::LinkNeighbours(inForce, measure.GetKeySignature());
        return measure.GetKeySignature();
    }
    if (inForce && measure.GetKeySignature() != inForce)
        inForce->AddMeasure(&measure);
    return inForce;
}

// How many ossia staves of `kind` follow one another beside `staff`, walking from it by `step` (the previous or
// the next staff); -1 when `staff` is an ossia itself.
int CountOssiasBeside(const CStaff& staff, CStaff* (CStaff::*step)() const, std::int32_t kind) {
    if (staff.IsOssia())
        return -1;
    int count = 0;
    for (const CStaff* at = (staff.*step)(); at && at->GetOssiaKind() == kind; at = (at->*step)())
        ++count;
    return count;
}

}  // namespace

CKeySignatureChunk* ChainLoadedMeasure(CMeasure& measure, CKeySignatureChunk* key, CDynaSymbolChunk*& dynamic) {
    // A measure just read has no dynamics yet: setting them lists it with its marks in staff order, as a walk
    // that cleared the staff first did.
    measure.RefreshPedals();
    key = CarryKeySignature(measure, key);
    dynamic = measure.ChainDynamic(dynamic);
    return key;
}

CStaff::CStaff(TObjectId id) : CScoreObject(kStaffKind, id) {
    InitDrumKeyMaps(m_drumKeyMaps);
}

// Measures belong to their systems; whoever removes a staff from its grid lets its measures go first
// (CSystemManager::RemoveStaff). A staff that a damaged load never placed must not touch them at all.
CStaff::~CStaff() {
    m_tellingCoverage = true;
    while (!m_spanning.empty())
        m_spanning.back()->DetachAndDelete(nullptr);
    // The instruments of the document's list outlive the staff: none may keep pointing at it. Those the staff
    // owns go with it.
    for (std::size_t voice = 0; voice < m_voices.size(); ++voice) {
        if (CMidiInstrument* instrument = m_voices[voice]; instrument && instrument->GetStaff() == this)
            instrument->SetStaff(nullptr, static_cast<int>(voice));
    }
}

void CStaff::Init(CSystemManager* manager, int index, int systemCount) {
    m_manager = manager;
    m_index = index;
    m_measures.assign(static_cast<std::size_t>(std::max(systemCount, 0)), nullptr);
    for (int voice = 0; voice < kVoiceCount; ++voice)
        GetVoice(voice);
}

CPart* CStaff::GetPart() const {
    return m_manager ? m_manager->GetPart() : nullptr;
}

int CStaff::GetNonOssiaIndex() const {
    if (IsOssia() || !m_manager)
        return -1;
    const int index = m_manager->IndexOfNonOssiaStaff(this);
    return index == CSystemManager::kAbsent ? -1 : index;
}

CStaff* CStaff::GetNextStaff() const {
    return m_manager ? m_manager->GetStaff(m_manager->IndexOfStaff(this) + 1) : nullptr;
}

CStaff* CStaff::GetPreviousStaff() const {
    if (!m_manager)
        return nullptr;
    const int index = m_manager->IndexOfStaff(this);
    return index == CSystemManager::kAbsent ? nullptr : m_manager->GetStaff(index - 1);
}

int CStaff::CountOssiasAbove() const {
    return CountOssiasBeside(*this, &CStaff::GetPreviousStaff, kOssiaAbove);
}

int CStaff::CountOssiasBelow() const {
    return CountOssiasBeside(*this, &CStaff::GetNextStaff, kOssiaBelow);
}

CStaff* CStaff::GetOssiaAbove(int n) const {
    const int count = CountOssiasAbove();
    if (n < 0 || n >= count)
        return nullptr;
    return m_manager->GetStaff(m_manager->IndexOfStaff(this) - count + n);
}

CStaff* CStaff::GetOssiaBelow(int n) const {
    if (n < 0 || n >= CountOssiasBelow())
        return nullptr;
    return m_manager->GetStaff(m_manager->IndexOfStaff(this) + 1 + n);
}

CMeasure* CStaff::GetMeasure(int slot) const {
    if (slot < 0 || slot >= GetMeasureCount())
        return nullptr;
    return m_measures[static_cast<std::size_t>(slot)];
}

void CStaff::SetMeasure(int slot, CMeasure* measure) {
    if (slot < 0)
        return;
    if (slot >= GetMeasureCount())
        m_measures.resize(static_cast<std::size_t>(slot) + 1, nullptr);
    m_measures[static_cast<std::size_t>(slot)] = measure;
    if (measure)
        measure->SetStaff(this);
}

void CStaff::InsertMeasure(int slot, CMeasure* measure) {
    if (measure)
        measure->SetStaff(this);
    slot = std::clamp(slot, 0, GetMeasureCount());
    m_measures.insert(m_measures.begin() + slot, measure);
}

CMeasure* CStaff::TakeMeasure(int slot, bool keepSlots) {
    CMeasure* measure = GetMeasure(slot);
    if (slot >= 0 && slot < GetMeasureCount())
        m_measures[static_cast<std::size_t>(slot)] = nullptr;
    if (!keepSlots)
        m_measures.erase(std::remove(m_measures.begin(), m_measures.end(), nullptr), m_measures.end());
    return measure;
}

void CStaff::RemoveMeasureSlot(int slot) {
    if (slot >= 0 && slot < GetMeasureCount())
        m_measures.erase(m_measures.begin() + slot);
}

void CStaff::ResizeMeasureSlots(int count) {
    m_measures.resize(static_cast<std::size_t>(std::max(count, 0)), nullptr);
}

int CStaff::IndexOfMeasure(const CMeasure* measure) const {
    if (!measure)
        return -1;
    // Slot i holds the measure of system i, so the index the system last stored is the answer whenever it is
    // still right; only a stale one (during a structure edit) costs the search. Passes that ask for every
    // measure's slot stay linear in the document that way.
    if (const CSystem* system = measure->GetSystem()) {
        const int hint = system->GetIndex();
        if (hint >= 0 && hint < GetMeasureCount() && m_measures[static_cast<std::size_t>(hint)] == measure)
            return hint;
    }
    const auto at = std::find(m_measures.begin(), m_measures.end(), measure);
    return at == m_measures.end() ? -1 : static_cast<int>(at - m_measures.begin());
}

CMeasure* CStaff::FindMeasureById(TObjectId id) const {
    for (CMeasure* measure : m_measures) {
        if (measure && measure->GetId() == id)
            return measure;
    }
    return nullptr;
}

CMeasure* CStaff::GetFirstShownMeasure() const {
    for (CMeasure* measure : m_measures) {
        if (measure && measure->IsShown())
            return measure;
    }
    return nullptr;
}

CMeasure* CStaff::GetNextMeasure(const CMeasure* measure) const {
    if (!measure)
        return GetMeasure(0);
    const int slot = IndexOfMeasure(measure);
    return slot < 0 ? nullptr : GetMeasure(slot + 1);
}

bool CStaff::HasPresentMeasure() const {
    return std::any_of(m_measures.begin(), m_measures.end(), [](const CMeasure* m) { return m && m->IsShown(); });
}

bool CStaff::AllMeasuresHoldOnlyAnchors() const {
    return std::all_of(m_measures.begin(), m_measures.end(),
                       [](const CMeasure* m) { return !m || m->HoldsOnlyAnchors(); });
}

void CStaff::CreateMissingMeasures() {
    if (!m_manager)
        return;
    ResizeMeasureSlots(m_manager->GetSystemCount());
    for (int slot = 0; slot < GetMeasureCount(); ++slot) {
        if (!m_measures[static_cast<std::size_t>(slot)])
            (new CMeasure(m_manager->NewId()))->AttachToSystemAndStaff(m_manager->GetSystem(slot), this);
    }
}

void CStaff::RemoveAndDelete(std::vector<CScoreObject*>* deleted) {
    for (int slot = 0; slot < GetMeasureCount(); ++slot) {
        CMeasure* measure = m_measures[static_cast<std::size_t>(slot)];
        if (!measure)
            continue;
        measure->ClearAllChunks(deleted, false);
        if (CSystem* system = measure->GetSystem())
            system->TakeMeasure(system->IndexOfMeasure(measure));
        m_measures[static_cast<std::size_t>(slot)] = nullptr;
        if (deleted)
            deleted->push_back(measure);
        delete measure;
    }
    if (deleted)
        deleted->push_back(this);
    if (m_manager && m_manager->IndexOfStaff(this) != CSystemManager::kAbsent)
        m_manager->RemoveStaff(this);
    else
        delete this;
}

bool CStaff::RemoveIfEmpty(std::vector<CScoreObject*>* deleted) {
    if (!AllMeasuresHoldOnlyAnchors())
        return false;
    RemoveAndDelete(deleted);
    return true;
}

void CStaff::InitReferences() {
    PrepareReferences(3);
    if (GetReferenceCount(kPartRow) == 0)
        AddReference(kPartRow, 0);
}

void CStaff::SetPartReference(TObjectId id) {
    InitReferences();
    SetReference(kPartRow, 0, id);
}

void CStaff::AddMeasureReference(TObjectId id) {
    InitReferences();
    AddReference(kMeasuresRow, id);
    m_measures.push_back(nullptr);
}

void CStaff::AddSpanningReference(TObjectId id) {
    InitReferences();
    AddReference(kSpanningRow, id);
}

CLongChunkData* CStaff::FindSpanningDataById(TObjectId id) const {
    const auto found = std::find_if(m_spanning.begin(), m_spanning.end(),
                                    [id](const CLongChunkData* data) { return data->GetId() == id; });
    return found == m_spanning.end() ? nullptr : *found;
}

void CStaff::AddSpanningData(CLongChunkData& data) {
    // A marking is on one staff's list at a time: SetStaff takes it off the old staff before it adds it here.
    assert(!data.m_listedBy || data.m_listedBy == this);
    if (data.m_listedBy == this)
        return;
    m_spanning.push_back(&data);
    data.m_listedBy = this;
    IndexAddedMarking(data);
}

void CStaff::RemoveSpanningData(CLongChunkData& data) {
    // Searched from the end: a closing staff lets go of its markings last to first.
    const auto at = std::find(m_spanning.rbegin(), m_spanning.rend(), &data);
    if (at != m_spanning.rend())
        m_spanning.erase(std::next(at).base());
    if (data.m_listedBy == this)
        data.m_listedBy = nullptr;
    UnindexMarking(data);
}

void CStaff::MoveSpanningDataTo(const CLongChunkData& data, int index) {
    const auto at = std::find(m_spanning.begin(), m_spanning.end(), &data);
    if (at == m_spanning.end() || index < 0)
        return;
    CLongChunkData* moving = *at;
    m_spanning.erase(at);
    DropCoverageIndex();
    const auto place = std::min<std::size_t>(static_cast<std::size_t>(index), m_spanning.size());
    m_spanning.insert(m_spanning.begin() + static_cast<std::ptrdiff_t>(place), moving);
}

int CStaff::IndexOfSpanningData(const CLongChunkData& data) const {
    const auto at = std::find(m_spanning.begin(), m_spanning.end(), &data);
    return at == m_spanning.end() ? -1 : static_cast<int>(at - m_spanning.begin());
}

void CStaff::MoveSpanningMarkingsTo(CStaff& other) {
    if (&other == this)
        return;
    const std::vector<CLongChunkData*> moving = m_spanning;
    for (CLongChunkData* data : moving)
        data->SetStaff(&other);
    m_spanning.clear();
    DropCoverageIndex();
}

bool CStaff::IsTablature() const {
    const CMeasure* first = GetMeasure(0);
    const CClefChunk* clef = first ? first->GetClefAt(0) : nullptr;
    return clef && clef->GetClefKind() == CClefChunk::kTablature;
}

bool CStaff::IsPercussion() const {
    const CMeasure* first = GetMeasure(0);
    const CClefChunk* clef = first ? first->GetClefAt(0) : nullptr;
    return clef && clef->GetClefKind() == CClefChunk::kPercussion;
}

bool CStaff::IsVoiceUsed(int voice) const {
    if (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return false;
    for (const CMeasure* measure : m_measures) {
        for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            if (event && event->GetVoiceChunk(voice))
                return true;
        }
    }
    return false;
}

void CStaff::MarkUsedKeys(std::array<bool, 256>& used) const {
    for (const CMeasure* measure : m_measures) {
        for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* voice = event->GetVoiceChunk(slot);
                for (const CNoteBaseChunk* note : voice ? voice->CollectNotes() : std::vector<CNoteBaseChunk*>()) {
                    const std::int32_t key = note->GetMidiKey(true);
                    if (key >= 0 && key < 256)
                        used[static_cast<std::size_t>(key)] = true;
                }
            }
        }
    }
}

std::string CStaff::GetVoiceInstrumentName(int voice) {
    const CInstrumentTemplateTable* templates = GetInstrumentTemplates();
    const CMidiInstrument* instrument = GetVoice(voice);
    if (instrument && instrument->HasOwnProgram())
        return GetInstrumentName(instrument->GetProgram() & 0x7F, templates ? templates->GetInstrumentScheme() : 0);
    if (templates && m_template >= 0 && m_template < templates->GetCount())
        return templates->GetName(m_template);
    return GetName();
}

void CStaff::RebuildSpanningMarkings() {
    // A rebuild ends by laying its pieces out. What some families do after it (taking the notes they cover
    // again) moves no anchor, stem or bar, so a second layout repeats the first unless the first turned a stem.
    for (CLongChunkData* data : m_spanning) {
        data->RebuildPieces();
        if (!data->IsLayoutSettled())
            data->LayoutPieces();
    }
}

void CStaff::RefillMidiPeers() {
    for (CLongChunkData* data : m_spanning)
        data->RefillMidiPeer();
}

void CStaff::LayoutSpanningMarkings() {
    for (CLongChunkData* data : m_spanning)
        data->LayoutPieces();
}

void CStaff::CoveredNotesMayHaveChanged(const CMeasure& measure) {
    if (m_tellingCoverage)
        return;
    m_tellingCoverage = true;
    if (!m_manager || !m_manager->IsIndexingCoverage())
        DropCoverageIndex();
    const std::vector<CLongChunkData*> markings =
        m_manager && m_manager->IsIndexingCoverage() ? MarkingsThatMayCover(measure) : m_spanning;
    for (CLongChunkData* data : markings)
        data->CoveredNotesMayHaveChanged(measure);
    m_tellingCoverage = false;
}

void CStaff::PruneIncompleteSpanningMarkingsWithUndo(COperationRecorder* recorder) {
    RebuildSpanningMarkings();
    const std::vector<CLongChunkData*> markings = m_spanning;
    for (CLongChunkData* data : markings) {
        auto* span = dynamic_cast<CAnchoredSpanData*>(data);
        if (span && !span->IsComplete())
            span->DeleteWithUndo(recorder);
    }
}

void CStaff::RelinkKeySignatures() {
    CKeySignatureChunk* inForce = nullptr;
    for (CMeasure* measure : m_measures) {
        if (measure)
            inForce = CarryKeySignature(*measure, inForce);
    }
    if (inForce)
        CKeySignatureChunk::LinkNeighbours(inForce, nullptr);
}

void CStaff::ClearClefs() {
    // Forgetting the memo leaves every measure to work the clef it carries in out again from the clefs before it.
    if (m_manager)
        m_manager->ForgetClefCarry();
    // Last to first: each measure then leaves the back of its clefs' lists, which the chain filled in staff
    // order, and a clef in force over the rest of a long staff is not searched for every measure.
    for (auto at = m_measures.rbegin(); at != m_measures.rend(); ++at) {
        if (CMeasure* measure = *at) {
            measure->SetStartClef(nullptr);
            measure->SetEndClef(nullptr);
        }
    }
}

void CStaff::RelinkClefsFrom(int slot) {
    if (!m_clefChaining || slot < 0)
        return;
    RelinkMarksFrom<const CClefChunk>(*this, slot, &CMeasure::GetEndClef, &CMeasure::GetStartClef,
                                      &CMeasure::ChainClef);
}

void CStaff::PropagateClefs() {
    if (!m_clefChaining)
        return;
    if (m_manager && m_manager->IsDeferringPitches()) {
        m_manager->DeferPitchesOf(this);
        return;
    }
    // Every note asks for its clef; the memo answers each from the measure before it.
    const CClefCarryPass pass(m_manager);
    const CClefChunk* inForce = nullptr;
    for (CMeasure* measure : m_measures) {
        if (measure)
            inForce = measure->PropagateClef(inForce);
    }
}

std::string CStaff::GetName() const {
    if (m_ossiaKind == kOssiaAbove)
        return std::string(GetString(kStrOssiaTop));
    if (IsOssia())
        return std::string(GetString(kStrOssiaBottom));
    const CInstrumentTemplateTable* templates = GetOwnTemplateTable();
    return m_name.empty() && templates ? templates->GetName(m_template) : m_name;
}

std::string CStaff::GetAbbreviation() const {
    if (IsOssia())
        return {};
    const CInstrumentTemplateTable* templates = GetOwnTemplateTable();
    return m_abbreviation.empty() && templates ? templates->GetAbbreviation(m_template) : m_abbreviation;
}

const CInstrumentTemplateTable* CStaff::GetOwnTemplateTable() const {
    // The index comes from the file: a table without that row has nothing to show.
    const CInstrumentTemplateTable* templates = GetInstrumentTemplates();
    return templates && m_template >= 0 && m_template < templates->GetCount() ? templates : nullptr;
}

const CInstrumentTemplateTable* CStaff::GetInstrumentTemplates() const {
    const CPart* part = GetPart();
    const CScore* score = part ? part->GetScore() : nullptr;
    return score ? &score->GetInstrumentTemplates() : nullptr;
}

CInstrumentList* CStaff::GetInstrumentList() const {
    const CPart* part = GetPart();
    const CScore* score = part ? part->GetScore() : nullptr;
    IDizDocument* document = score ? score->GetDocument() : nullptr;
    return document ? document->GetInstrumentList() : nullptr;
}

bool CStaff::IsInSameGroup(const CStaff* other) const {
    if ((m_grouping & (kGroupMember | kGroupStart | kGroupEnd)) == 0 || !other)
        return false;
    if (other == this)
        return (m_grouping & kGroupMember) != 0;
    if (!m_manager)
        return false;
    const int own = m_manager->IndexOfStaff(this);
    const int target = m_manager->IndexOfStaff(other);
    if (own == CSystemManager::kAbsent || target == CSystemManager::kAbsent)
        return false;
    // The other staff must belong to a group too, and not to one that begins below or ends above this staff;
    // without that check a staff at the edge of a group would count its ungrouped neighbour as a member.
    const std::uint32_t otherFlags = other->m_grouping;
    if (!(otherFlags & kGroupMember) || (target > own && (otherFlags & kGroupStart)) ||
        (target < own && (otherFlags & kGroupEnd)))
        return false;
    if (target > own) {
        if (m_grouping & kGroupEnd)
            return false;
        for (int i = own + 1; i < target; ++i) {
            const std::uint32_t flags = m_manager->GetStaff(i)->m_grouping;
            if ((flags & kGroupEnd) || !(flags & kGroupMember))
                return false;
        }
        return true;
    }
    if (m_grouping & kGroupStart)
        return false;
    for (int i = own - 1; i > target; --i) {
        const std::uint32_t flags = m_manager->GetStaff(i)->m_grouping;
        if ((flags & kGroupStart) || !(flags & kGroupMember))
            return false;
    }
    return true;
}

CMidiInstrument* CStaff::GetVoice(int voice) {
    if (voice < 0 || voice >= kVoiceCount)
        return nullptr;
    CMidiInstrument*& instrument = m_voices[static_cast<std::size_t>(voice)];
    // TODO: play a percussion staff through the document's shared percussion instrument once clefs tell
    // percussion staves apart.
    if (!instrument) {
        CMidiInstrument* made = CreateVoiceInstrument(voice);
        instrument = made;
        made->SetStaff(this, voice);
    }
    return instrument;
}

CMidiInstrument* CStaff::CreateVoiceInstrument(int voice) {
    if (CInstrumentList* list = GetInstrumentList())
        return list->CreateInstrument();
    auto& owned = m_ownedVoices[static_cast<std::size_t>(voice)];
    owned = std::make_unique<CMidiInstrument>();
    return owned.get();
}

void CStaff::SetVoiceObject(CMidiInstrument* instrument, int voice) {
    if (voice < 0 || voice >= kVoiceCount || !instrument || m_voices[static_cast<std::size_t>(voice)] == instrument)
        return;
    CMidiInstrument* replaced = m_voices[static_cast<std::size_t>(voice)];
    m_voices[static_cast<std::size_t>(voice)] = instrument;
    if (replaced && replaced->GetStaff() == this &&
        std::find(m_voices.begin(), m_voices.end(), replaced) == m_voices.end())
        replaced->SetStaff(nullptr, replaced->GetVoice());
    m_ownedVoices[static_cast<std::size_t>(voice)].reset();
    instrument->SetStaff(this, voice);
}

void CStaff::ForgetVoiceObject(const CMidiInstrument* instrument) {
    for (CMidiInstrument*& slot : m_voices) {
        if (slot == instrument)
            slot = nullptr;
    }
}

std::uint8_t CStaff::GetVoiceProgram(int voice) {
    const CMidiInstrument* instrument = GetVoice(voice);
    return instrument ? instrument->GetProgram() : CMidiInstrument::kProgramOfStaff;
}

bool CStaff::HasTemplateProgram(int voice) {
    return GetVoiceProgram(voice) == CMidiInstrument::kProgramOfStaff;
}

void CStaff::SetVoiceProgram(int voice, std::uint8_t program) {
    if (CMidiInstrument* instrument = GetVoice(voice))
        instrument->SetProgram(program);
}

void CStaff::RegisterVoices() {
    CInstrumentList* list = GetInstrumentList();
    if (!list)
        return;
    for (std::size_t voice = 0; voice < m_ownedVoices.size(); ++voice) {
        if (m_ownedVoices[voice])
            list->AddInstrument(std::move(m_ownedVoices[voice]));
        if (m_pendingSolo[voice] && m_voices[voice])
            m_voices[voice]->SetSolo(true);
        m_pendingSolo[voice] = false;
    }
}

void CStaff::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->SetMarked(marked);
    }
    for (CLongChunkData* data : m_spanning)
        data->SetMarked(marked);
}

bool CStaff::UpdateMarked() {
    bool marked =
        std::any_of(m_measures.begin(), m_measures.end(), [](const CMeasure* m) { return m && m->IsMarked(); });
    // Every marking is asked, so each sets its own flag.
    for (CLongChunkData* data : m_spanning) {
        if (data->UpdateMarked())
            marked = true;
    }
    CScoreObject::SetMarked(marked);
    return marked;
}

void CStaff::ReadVoiceBlock(CDizReadStream& in, int voice) {
    const int version = in.GetVersion();
    CMidiInstrument* instrument = GetVoice(voice);
    instrument->SetPort(in.ReadBE(4));
    instrument->SetChannel(static_cast<std::uint8_t>(in.ReadBE(1)));
    instrument->SetFixedChannel(in.ReadBE(1) != 0);
    const auto transposition = static_cast<std::int32_t>(in.ReadBE(4));
    if (transposition != CMidiInstrument::kTranspositionOfStaff)
        instrument->SetTransposition(transposition);
    const auto program = static_cast<std::uint8_t>(in.ReadBE(1));
    if (program != CMidiInstrument::kProgramOfStaff)
        instrument->SetProgram(program);
    if (version < kVoiceMixVersion)
        return;
    const std::uint32_t present = version >= kVoicePresenceVersion ? in.ReadBE(1) : (kVolumePresent | kPanPresent);
    if (present & kVolumePresent)
        instrument->SetVolume(static_cast<int>(in.ReadBE(1)));
    if (present & kPanPresent)
        instrument->SetPan(static_cast<int>(in.ReadBE(1)));
    instrument->SetMute(in.ReadBE(1) != 0);
    m_pendingSolo[static_cast<std::size_t>(voice)] = in.ReadBE(1) != 0;
    instrument->SetSolo(m_pendingSolo[static_cast<std::size_t>(voice)]);
}

void CStaff::WriteVoiceBlock(CDizWriteStream& out, int voice) {
    const CMidiInstrument* instrument = GetVoice(voice);
    out.WriteBE(instrument->GetPort(), 4);
    out.WriteBE(instrument->GetChannel(), 1);
    out.WriteBE(instrument->IsFixedChannel() ? 1 : 0, 1);
    out.WriteBE(static_cast<std::uint32_t>(instrument->GetTransposition()), 4);
    out.WriteBE(instrument->GetProgram(), 1);
    const std::uint32_t present =
        (instrument->IsVolumeSetByUser() ? kVolumePresent : 0) | (instrument->IsPanSetByUser() ? kPanPresent : 0);
    out.WriteBE(present, 1);
    if (present & kVolumePresent)
        out.WriteBE(instrument->GetVolume(), 1);
    if (present & kPanPresent)
        out.WriteBE(instrument->GetPan(), 1);
    out.WriteBE(instrument->IsSilenced() ? 1 : 0, 1);
    out.WriteBE(instrument->IsSolo() ? 1 : 0, 1);
}

void CStaff::Load(CDizReadStream& in) {
    PrepareReferences(3);
    AddReference(kPartRow, in.ReadBE(4));
    in.ReadBE(m_index, 4);
    m_name = in.ReadString(kTextCodeUtf8);
    m_abbreviation = in.ReadString(kTextCodeUtf8);
    m_grouping = in.ReadBE(4);
    in.ReadBE(m_template, 4);
    m_ossiaKind = static_cast<std::int32_t>(in.ReadBE(1));
    if (in.GetVersion() >= kVoiceBlocksVersion) {
        for (int voice = 0; voice < kVoiceCount; ++voice)
            ReadVoiceBlock(in, voice);
    }
    // Before the maps were stored per staff, every staff takes the maps the stream holds for the document.
    if (in.GetVersion() >= kDrumAllMapsVersion)
        ReadDrumKeyMaps(m_drumKeyMaps, in);
    else
        m_drumKeyMaps = in.DrumKeyMaps();
    m_measures.assign(static_cast<std::size_t>(ReadReferenceRow(in, kMeasuresRow)), nullptr);
    ReadReferenceRow(in, kSpanningRow);
}

bool CStaff::MustFindRow(int row) const {
    return row == kMeasuresRow || row == kSpanningRow;
}

void CStaff::LinkByKind(CScoreObject* object) {
    // The slots only record what the file says: the part checks them against the systems when it completes
    // its grid (CSystemManager::CompleteGridAfterLoad), and the systems' measures win.
    if (object->GetKind() == kMeasureKind) {
        const int slots = std::min(GetMeasureReferenceCount(), GetMeasureCount());
        const auto takes = [&](int slot) {
            if (GetReference(kMeasuresRow, slot) != object->GetId() || m_measures[static_cast<std::size_t>(slot)])
                return false;
            m_measures[static_cast<std::size_t>(slot)] = dynamic_cast<CMeasure*>(object);
            m_nextLinkSlot = slot + 1;
            return true;
        };
        if (m_nextLinkSlot < slots && takes(m_nextLinkSlot))
            return;
        for (int slot = 0; slot < slots; ++slot) {
            if (takes(slot))
                return;
        }
    }
    if (auto* data = dynamic_cast<CLongChunkData*>(object))
        TakeLoadedSpanningData(*data);
}

bool CStaff::TakeLoadedSpanningData(CLongChunkData& data) {
    if (data.GetStaff() || !data.HasReference(0, GetId()))
        return false;
    // The markings come in the order of the row, whichever side links them, so the slot after the last one
    // taken is tried first: searching the whole row for each of a long staff's markings grows with their square.
    const TObjectId id = data.GetId();
    const int count = GetReferenceCount(kSpanningRow);
    int slot = m_nextSpanningSlot;
    if (slot >= count || GetReference(kSpanningRow, slot) != id) {
        slot = 0;
        while (slot < count && GetReference(kSpanningRow, slot) != id)
            ++slot;
        if (slot == count)
            return false;
    }
    m_nextSpanningSlot = slot + 1;
    data.SetStaff(this);
    return true;
}

void CStaff::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (CLongChunkData* data : m_spanning)
        data->CollectLeafObjects(list);
    list.push_back(this);
}

void CStaff::AfterLoad() {
    RebuildSpanningMarkings();
    RegisterVoices();
    // A score being opened makes these chains in its measures' own after-load steps, a system at a time.
    CLoadedEventTimes* const loading = CLoadedEventTimes::Active();
    if (loading && !m_chainingDynamics) {
        loading->DeferStaff(*this);
        return;
    }
    // Three chains along the staff are made in one walk over its measures, each measure finished while its
    // symbols are in the processor's caches: on a long score a walk of its own would read the whole staff from
    // memory again. Pedal copies are never saved: the file's marks make them again, in the grouped staves'
    // measures. The key signatures in force link measures only. The dynamics read this measure's marks and
    // events. None of the three reads what another makes, so each measure's order of them does not matter.
    const bool relinkDynamics = !m_chainingDynamics;
    if (relinkDynamics) {
        m_chainingDynamics = true;
        ClearDynamics();
    }
    CKeySignatureChunk* keyInForce = nullptr;
    CDynaSymbolChunk* dynamicInForce = nullptr;
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        measure->RefreshPedals();
        keyInForce = CarryKeySignature(*measure, keyInForce);
        if (relinkDynamics)
            dynamicInForce = measure->PropagateDynamic(dynamicInForce);
    }
    if (keyInForce)
        CKeySignatureChunk::LinkNeighbours(keyInForce, nullptr);
    if (relinkDynamics)
        m_chainingDynamics = false;
}

void CStaff::RefreshPedals() {
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->RefreshPedals();
    }
}

CScoreObject* CStaff::GetOwner() const {
    if (!m_manager || m_manager->IndexOfStaff(this) == CSystemManager::kAbsent)
        return nullptr;
    return m_manager->GetPart();
}

void CStaff::Save(CDizWriteStream& out, bool selectionOnly) {
    std::vector<CLongChunkData*> saved;
    for (CLongChunkData* data : m_spanning) {
        if (!selectionOnly || data->IsMarked())
            saved.push_back(data);
    }
    const CPart* part = GetPart();
    out.BeginChunk(GetKind(), GetId());
    out.WriteBE(part ? part->GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_index), 4);
    out.WriteString(m_name, kTextCodeUtf8);
    out.WriteString(m_abbreviation, kTextCodeUtf8);
    out.WriteBE(m_grouping, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_template), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_ossiaKind), 1);
    for (int voice = 0; voice < kVoiceCount; ++voice)
        WriteVoiceBlock(out, voice);
    WriteDrumKeyMaps(m_drumKeyMaps, out);
    out.WriteBE(static_cast<std::uint32_t>(m_measures.size()), 2);
    for (const CMeasure* measure : m_measures)
        out.WriteBE(measure ? measure->GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(saved.size()), 2);
    for (const CLongChunkData* data : saved)
        out.WriteBE(data->GetId(), 4);
    out.EndChunk();
    for (CLongChunkData* data : saved)
        data->Save(out, selectionOnly);
}

int CStaff::GetMeasureReferenceCount() const {
    return GetReferenceCount(kMeasuresRow);
}

std::int32_t* CStaff::GetIdCounter() const {
    CPart* part = GetPart();
    return part ? part->GetIdCounter() : nullptr;
}

CMeasureChunk* CStaff::FindNextChunkOfKind(const CMeasureChunk& after, TKindCode kind) const {
    const auto* measure =
        after.GetMeasure() ? dynamic_cast<const CMeasure*>(&after.GetMeasure()->GetMeasureObject()) : nullptr;
    if (!measure || measure->GetStaff() != this)
        return nullptr;
    if (CMeasureChunk* next = measure->FindNextChunkOfKind(&after, kind))
        return next;
    for (const CMeasure* bar = measure->GetMeasureInNextSystem(); bar; bar = bar->GetMeasureInNextSystem()) {
        if (CMeasureChunk* first = bar->FindFirstChunkOfKind(kind))
            return first;
    }
    return nullptr;
}

}  // namespace corv
