#include "model/CMeasure.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/FirstPast.h"
#include "base/ScoreKinds.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScoreChangeChannel.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/IScoreChangeListener.h"
#include "model/LoadedEventTimes.h"
#include "spans/CLongPedalChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr int kSystemRow = 0;
constexpr int kStaffRow = 1;
constexpr int kChunksRow = 2;
constexpr int kKeySignatureRow = 3;
constexpr int kLowPositionVersion = 518;
constexpr int kLineCountVersion = 576;
constexpr int kLineMaskVersion = 580;

// Notes are spelt walking the clefs and the columns in list order.
bool IsSpeltInOrder(TKindCode kind) {
    return kind == kClefKind || kind == kVerticalEventKind;
}

std::vector<const CMeasureChunk*> SpellingOrder(std::span<CMeasureChunk* const> chunks, const CMeasureChunk* skip) {
    std::vector<const CMeasureChunk*> order;
    for (const CMeasureChunk* chunk : chunks) {
        if (chunk != skip && IsSpeltInOrder(chunk->GetKind()))
            order.push_back(chunk);
    }
    return order;
}

// Whether the clef the measure starts with would now be another one: a clef of its own reached or left
// position 0. The columns' clefs are told relative to the start clef, so the pitch pass must run again even
// though no clef passed a column.
bool StartClefMoved(const CMeasure& measure) {
    const CMeasureChunk* atStart = nullptr;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->GetKind() == kClefKind && chunk->GetPosition() == 0)
            atStart = chunk;
    }
    if (atStart)
        return atStart != measure.GetStartClef();
    const CClefChunk* start = measure.GetStartClef();
    return start && measure.IndexOfChunk(*start) >= 0;
}

}  // namespace

CMeasure::CMeasure(TObjectId id) : CScoreObject(kMeasureKind, id) {}

CMeasure::~CMeasure() {
    const std::vector<CMeasureChunk*> chunks = std::move(m_chunks);
    m_chunks.clear();
    for (CMeasureChunk* chunk : chunks)
        delete chunk;
    // The clefs and marks of this measure went with their chunks; those of earlier measures let go of it here.
    SetStartClef(nullptr);
    SetEndClef(nullptr);
    SetStartDynamic(nullptr);
    SetEndDynamic(nullptr);
    if (CKeySignatureChunk* signature = m_keySignature) {
        m_keySignature = nullptr;
        signature->RemoveMeasure(this, true, nullptr);
    }
}

void CMeasure::AttachToSystemAndStaff(CSystem* system, CStaff* staff) {
    if (CSystemManager* manager = system ? system->GetSystemManager() : nullptr)
        ForgetClefCarryOnAttach(*manager, *system, staff);
    m_system = system;
    m_staff = staff;
    if (system && staff)
        system->SetMeasure(staff->GetIndex(), this);
    if (staff && system)
        staff->SetMeasure(system->GetIndex(), this);
    m_shown = false;
    const CMeasure* previous = GetMeasureInPreviousSystem();
    if (previous) {
        if (CKeySignatureChunk* signature = previous->GetKeySignature())
            signature->AddMeasure(this);
    }
    // The clef in force is read from the measures before when needed (GetClefCarriedIn); the start and end clef
    // the staff keeps follow from the end clef of the measure before, and so do those after this one when this
    // measure brings clefs of its own (a bar put back by an undo). The dynamic in force is kept: a bar inserted
    // where a mark governs is governed by it, and so are the notes later put into the bar.
    if (system && staff) {
        staff->RelinkClefsFrom(staff->IndexOfMeasure(this));
        PropagateDynamic(previous ? previous->GetEndDynamic() : nullptr);
        if (IScoreChangeListener* changes = GetChangeChannel())
            changes->MeasureAttached(*this);
    }
}

IScoreChangeListener* CMeasure::GetChangeChannel() const {
    const CPart* part = GetPart();
    return part ? part->GetChangeChannel() : nullptr;
}

CSystemManager* CMeasure::GetSystemManager() const {
    return m_system ? m_system->GetSystemManager() : nullptr;
}

void CMeasure::SetKeySignatureRef(CKeySignatureChunk* signature) {
    if (m_keySignature && signature && m_keySignature != signature) {
        CKeySignatureChunk* old = m_keySignature;
        m_keySignature = nullptr;
        old->RemoveMeasure(this, true, nullptr);
    }
    const bool changed = m_keySignature != signature;
    m_keySignature = signature;
    if (changed)
        ReportChanged();
}

void CMeasure::ReportChanged() {
    if (IScoreChangeListener* changes = GetChangeChannel())
        changes->MeasureChanged(*this);
}

bool CMeasure::OwnsKeySignature() const {
    return m_keySignature && m_keySignature->GetFirstMeasure() == this;
}

std::int32_t CMeasure::GetParam(int index) const {
    switch (index) {
        case 0:
            return m_spaceAbove;
        case 1:
            return m_spaceBelow;
        case 2:
            return m_staffSpace;
        case 3:
            return m_lowPosition;
        case 4:
            return m_lineCount;
        case 5:
            return m_bottomStep;
        case 6:
            return static_cast<std::int32_t>(m_invisibleLines);
        default:
            return 0;
    }
}

void CMeasure::SetParam(int index, std::int32_t value) {
    switch (index) {
        case 0:
            m_spaceAbove = value;
            break;
        case 1:
            m_spaceBelow = value;
            break;
        case 2:
            m_staffSpace = value;
            break;
        case 3:
            m_lowPosition = value;
            break;
        case 4:
            m_lineCount = value;
            break;
        case 5:
            m_bottomStep = value;
            break;
        case 6:
            m_invisibleLines = static_cast<std::uint32_t>(value);
            break;
        default:
            break;
    }
}

void CMeasure::SetStaffLineCount(std::int32_t count) {
    m_invisibleLines = count == 2 ? 2 : 0;
    m_lineCount = count == 2 ? 3 : count;
    m_bottomStep = 0x8005 - m_lineCount;
}

int CMeasure::GetVisibleLineCount() const {
    if (m_invisibleLines == 0 || m_lineCount <= 0)
        return m_lineCount;
    int hidden = 0;
    for (int line = 0; line < std::min(m_lineCount, 32); ++line) {
        if (m_invisibleLines & (1u << line))
            ++hidden;
    }
    return m_lineCount - hidden;
}

std::int32_t CMeasure::GetSystemWidth() const {
    return m_system ? m_system->GetScaledWidth() : 0;
}

std::int32_t CMeasure::GetNominalWidth() const {
    return m_system ? m_system->GetNominalWidth() : 0;
}

namespace {

std::int32_t HeadWidthOver(std::int32_t staffSpace, std::int32_t width) {
    if (width <= 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<double>(staffSpace * 9 / 8) / width * CMeasureChunk::kMaxPosition);
}

}  // namespace

std::int32_t CMeasure::GetHeadWidthPosition() const {
    return HeadWidthOver(m_staffSpace, GetNominalWidth());
}

std::int32_t CMeasure::GetScaledHeadWidthPosition() const {
    return HeadWidthOver(m_scaledStaffSpace, GetContentWidth());
}

std::int32_t CMeasure::TimeToLinearPosition(std::int32_t ticks) const {
    const std::int64_t length = GetMeasureLength();
    if (length <= 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(ticks) * CMeasureChunk::kMaxPosition / length);
}

std::int32_t CMeasure::LinearPositionToTime(std::int32_t position) const {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(position) * GetMeasureLength() /
                                     CMeasureChunk::kMaxPosition);
}

CPart* CMeasure::GetPart() const {
    return m_system ? m_system->GetPart() : nullptr;
}

CScore* CMeasure::GetScore() const {
    const CPart* part = GetPart();
    return part ? part->GetScore() : nullptr;
}

void CMeasure::RemoveFromSystemAndStaff(std::vector<CScoreObject*>* deleted) {
    if (m_system) {
        if (const int slot = m_system->IndexOfMeasure(this); slot >= 0)
            m_system->TakeMeasure(slot);
    }
    if (m_staff) {
        if (const int slot = m_staff->IndexOfMeasure(this); slot >= 0)
            m_staff->TakeMeasure(slot, true);
    }
    DetachAndDelete(deleted);
}

void CMeasure::DetachAndDelete(std::vector<CScoreObject*>* deleted) {
    // The destructor lets go of the key signature and the dynamic marks; the twin goes with the object's links.
    if (deleted)
        deleted->push_back(this);
    delete this;
}

IPropertiesOwner* CMeasure::GetDocumentProperties() const {
    return m_system ? m_system->GetDocumentProperties() : nullptr;
}

CBarlineChunk* CMeasure::GetBarline(bool start) const {
    if (!m_system)
        return nullptr;
    return start ? m_system->GetStartBarline() : m_system->GetEndBarline();
}

int CMeasure::CountOssiasAbove() const {
    return m_staff ? m_staff->CountOssiasAbove() : 0;
}

int CMeasure::CountOssiasBelow() const {
    return m_staff ? m_staff->CountOssiasBelow() : 0;
}

int CMeasure::GetIndex() const {
    if (m_staff)
        return m_staff->IndexOfMeasure(this);
    return m_system ? m_system->IndexOfMeasure(this) : -1;
}

namespace {

int SlotInSystem(const CMeasure& measure) {
    if (const CStaff* staff = measure.GetStaff())
        return staff->GetIndex();
    return measure.GetSystem() ? measure.GetSystem()->IndexOfMeasure(&measure) : -1;
}

}  // namespace

CMeasure* CMeasure::GetMeasureInNextSystem() const {
    const CSystem* next = m_system ? m_system->GetNext() : nullptr;
    return next ? next->GetMeasure(SlotInSystem(*this)) : nullptr;
}

CMeasure* CMeasure::GetMeasureInPreviousSystem() const {
    const CSystem* previous = m_system ? m_system->GetPrevious() : nullptr;
    return previous ? previous->GetMeasure(SlotInSystem(*this)) : nullptr;
}

CMeasure* CMeasure::GetMeasureBelow(bool skipInvisible) const {
    if (!m_system)
        return nullptr;
    for (int slot = m_system->IndexOfMeasure(this) + 1; slot > 0 && slot < m_system->GetMeasureCount(); ++slot) {
        CMeasure* measure = m_system->GetMeasure(slot);
        if (measure && (!skipInvisible || measure->m_lineVisible))
            return measure;
    }
    return nullptr;
}

CMeasure* CMeasure::GetMeasureAbove(bool skipInvisible) const {
    if (!m_system)
        return nullptr;
    for (int slot = m_system->IndexOfMeasure(this) - 1; slot >= 0; --slot) {
        CMeasure* measure = m_system->GetMeasure(slot);
        if (measure && (!skipInvisible || measure->m_lineVisible))
            return measure;
    }
    return nullptr;
}

CTimeSignatureChunk* CMeasure::GetTimeSignature() const {
    return m_system ? m_system->GetTimeSignature() : nullptr;
}

bool CMeasure::IsOssiaStaff() const {
    return m_staff && m_staff->GetOssiaKind() != 0;
}

CMeasureChunk* CMeasure::FindChunkById(TObjectId id) const {
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->CScoreObject::GetId() == id)
            return chunk;
    }
    return nullptr;
}

void CMeasure::SortChunks() {
    SortChunksAfter(nullptr);
}

void CMeasure::SortChunksAfter(const CMeasureChunk* joined) {
    const std::vector<const CMeasureChunk*> spelt = SpellingOrder(m_chunks, joined);
    const CMeasureChunk* endClef = nullptr;
    for (const CMeasureChunk* chunk : spelt)
        endClef = chunk->GetKind() == kClefKind ? chunk : endClef;
    std::stable_sort(m_chunks.begin(), m_chunks.end(), [](const CMeasureChunk* a, const CMeasureChunk* b) {
        return a->GetPosition() < b->GetPosition();
    });
    const bool respell = (joined && IsSpeltInOrder(joined->GetKind())) || SpellingOrder(m_chunks, joined) != spelt;
    // Two clefs may have changed places.
    if (const CMeasureChunk* clef = FindLastChunkOfKind(kClefKind))
        ClefsMayHaveChanged(*clef);
    // A mark may have passed an event or another mark.
    if (const CMeasureChunk* dynamic = FindLastChunkOfKind(kDynamicKind))
        DynamicsMayHaveChanged(*dynamic);
    else if (const CMeasureChunk* event = FindFirstChunkOfKind(kVerticalEventKind))
        DynamicsMayHaveChanged(*event);
    CoveredNotesMayHaveChanged();
    if (respell || StartClefMoved(*this))
        SpellingMayHaveChanged(FindLastChunkOfKind(kClefKind) != endClef);
}

void CMeasure::AfterLoad() {
    // An opened score's staff chains through this system and its event times, which the staves and the part left
    // to their measures, before the sort below as their own walks did them.
    CLoadedEventTimes* const times = CLoadedEventTimes::Active();
    if (times)
        times->Reach(*this);
    const auto byPlace = [](const CMeasureChunk* a, const CMeasureChunk* b) {
        return a->GetPosition() < b->GetPosition();
    };
    if (!std::is_sorted(m_chunks.begin(), m_chunks.end(), byPlace)) {
        // The sort relinks along the whole staff, which then has its chains made to its end, as before any
        // measure's step.
        if (times)
            times->FinishStaves();
        SortChunks();
        return;
    }
    // Saved measures come in order, so the sort would move nothing. SortChunks would then still relink the
    // dynamics of the whole staff for every measure that holds a mark, a walk over the staff per such measure
    // that made opening a long score grow with the square of its length. Nothing moved, so the links the staff
    // made (CStaff::AfterLoad) still hold; this measure's events take the mark in force, as a measure without
    // marks always did. The clef memo and the covering markings are told as SortChunks tells them.
    if (const CMeasureChunk* clef = FindLastChunkOfKind(kClefKind))
        ClefsMayHaveChanged(*clef);
    if (FindLastChunkOfKind(kDynamicKind) || FindFirstChunkOfKind(kVerticalEventKind))
        PropagateDynamic(m_startDynamic);
    CoveredNotesMayHaveChanged();
}

void CMeasure::CoveredNotesMayHaveChanged() const {
    // A part that dies deletes its staves before its systems, so the staff is asked for only while its manager
    // still lists it. A score that loads, resets or dies is muted: its markings are rebuilt after a load, or go.
    const CSystemManager* manager = m_system ? m_system->GetSystemManager() : nullptr;
    // Compared by address alone: the staff may be gone.
    if (!m_staff || !manager ||
        std::find(manager->GetStaves().begin(), manager->GetStaves().end(), m_staff) == manager->GetStaves().end())
        return;
    const auto* channel = dynamic_cast<const CScoreChangeChannel*>(GetChangeChannel());
    if (!channel || !channel->IsMuted())
        m_staff->CoveredNotesMayHaveChanged(*this);
}

bool CMeasure::HasChunkOfKind(TKindCode kind) const {
    return std::any_of(m_chunks.begin(), m_chunks.end(),
                       [kind](const CMeasureChunk* c) { return c->GetKind() == kind; });
}

CVerticalEventChunk* CMeasure::FindNearestVerticalEvent(std::int32_t position, int side) const {
    CVerticalEventChunk* best = nullptr;
    std::int64_t bestDistance = 0;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() != kVerticalEventKind)
            continue;
        const std::int32_t at = chunk->GetPosition();
        if ((side < 0 && at > position) || (side > 0 && at < position))
            continue;
        const std::int64_t distance = std::abs(std::int64_t{at} - position);
        // The list is in position order: once the distance grows, no later event comes nearer.
        if (best && distance > bestDistance)
            break;
        if (!best || distance < bestDistance) {
            best = static_cast<CVerticalEventChunk*>(chunk);
            bestDistance = distance;
        }
    }
    return best;
}

namespace {

// Whether a chunk is of `kind`; every chunk is of kind 0.
auto OfKind(TKindCode kind) {
    return [kind](const CMeasureChunk* chunk) { return kind == 0 || chunk->GetKind() == kind; };
}

}  // namespace

CMeasureChunk* CMeasure::FindNextChunkOfKind(const CMeasureChunk* after, TKindCode kind) const {
    return FirstMatchPast(m_chunks.begin(), m_chunks.end(), after, OfKind(kind));
}

CMeasureChunk* CMeasure::FindPreviousChunkOfKind(const CMeasureChunk* before, TKindCode kind) const {
    return FirstMatchPast(m_chunks.rbegin(), m_chunks.rend(), before, OfKind(kind));
}

bool CMeasure::HoldsOnlyAnchors() const {
    // A visiting column stands for another staff's notes, not for content of this measure.
    return std::all_of(m_chunks.begin(), m_chunks.end(), [](const CMeasureChunk* chunk) {
        const TKindCode kind = chunk->GetKind();
        return kind == kClefKind || kind == kMetaEventKind || kind == kVisitingEventKind || chunk->IsSpanAnchor() ||
               chunk->IsSpanPiece();
    });
}

void CMeasure::CountKinds(std::map<TKindCode, int>& counts) const {
    for (const CMeasureChunk* chunk : m_chunks)
        ++counts[chunk->GetKind()];
    if (OwnsKeySignature())
        ++counts[kKeySignatureKind];
}

void CMeasure::ClearAllChunks(std::vector<CScoreObject*>* deleted, bool hide) {
    while (!m_chunks.empty()) {
        CMeasureChunk* chunk = m_chunks.front();
        if (!chunk->DetachFromMeasure(*this, true, deleted))
            RemoveChunk(*chunk, true, deleted);
    }
    m_repeatLast = false;
    if (hide)
        m_shown = false;
}

int CMeasure::GetContentLeft() const {
    return m_system ? m_system->GetLeftInset() : 0;
}

int CMeasure::GetContentWidth() const {
    return m_system ? m_system->GetContentWidth() : 0;
}

int CMeasure::GetSystemIndex() const {
    return m_system ? m_system->GetIndex() : 0;
}

std::int32_t CMeasure::GetMeasureLength() const {
    const CTimeSignatureChunk* signature = GetTimeSignature();
    return signature ? signature->GetMeasureLength() : CTimeSignatureChunk::kWholeNote;
}

void CMeasure::AddChunk(CMeasureChunk& chunk) {
    if (chunk.AttachToMeasure(*this))
        return;  // AttachToMeasure called back here and the chunk is listed
    if (std::find(m_chunks.begin(), m_chunks.end(), &chunk) == m_chunks.end())
        m_chunks.push_back(&chunk);
    // The notes after a new clef or column are spelt again once it stands in its place.
    SortChunksAfter(&chunk);
    ClefsMayHaveChanged(chunk);
    DynamicsMayHaveChanged(chunk);
}

void CMeasure::RemoveChunk(CMeasureChunk& chunk, bool deleteChunk, std::vector<CScoreObject*>* deleted) {
    if (chunk.DetachFromMeasure(*this, deleteChunk, deleted))
        return;  // DetachFromMeasure called back here
    const bool spelt = IsSpeltInOrder(chunk.GetKind());
    const bool wasEndClef = FindLastChunkOfKind(kClefKind) == &chunk;
    m_chunks.erase(std::remove(m_chunks.begin(), m_chunks.end(), &chunk), m_chunks.end());
    // A column out of every bar is under no dynamic: the mark's list of what it governs lets it go.
    if (auto* event = chunk.GetKind() == kVerticalEventKind ? dynamic_cast<CVerticalEventChunk*>(&chunk) : nullptr)
        event->SetDynamic(nullptr);
    ClefsMayHaveChanged(chunk);
    DynamicsMayHaveChanged(chunk);
    // While the chunk still lives, so that the chords it takes along leave their markings in order.
    CoveredNotesMayHaveChanged();
    if (deleted)
        deleted->push_back(&chunk);
    if (deleteChunk)
        delete &chunk;
    // Once a column is gone with the visiting columns it made, so that the pass never walks what it leaves.
    if (spelt)
        SpellingMayHaveChanged(wasEndClef);
}

void CMeasure::RefreshPedals() {
    // Gathered first: a refresh attaches and detaches copies, which sit in other staves' measures, but the
    // list is not walked while anything may change it.
    std::vector<CPedalChunk*> pedals;
    std::vector<CLongPedalStepChunk*> steps;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kPedalKind)
            pedals.push_back(static_cast<CPedalChunk*>(chunk));
        else if (chunk->GetKind() == kLongPedalStepKind)
            steps.push_back(static_cast<CLongPedalStepChunk*>(chunk));
    }
    for (CPedalChunk* pedal : pedals)
        pedal->RefreshVisitingPedals();
    for (CLongPedalStepChunk* step : steps)
        step->UpdateCopies();
}

void CMeasure::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    for (CMeasureChunk* chunk : m_chunks)
        chunk->SetMarked(chunk->GetKind() == kMetaEventKind ? false : marked);
    if (m_keySignature)
        m_keySignature->SetMarked(marked);
}

bool CMeasure::UpdateMarked() {
    bool marked = m_measureSelected;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kMetaEventKind)
            chunk->SetMarked(false);
        else if (m_measureSelected)
            chunk->SetMarked(true);
        else if (chunk->UpdateMarked())
            marked = true;
    }
    if (m_keySignature) {
        if (m_measureSelected)
            m_keySignature->SetMarked(true);
        else if (m_keySignature->UpdateMarked())
            marked = true;
    }
    CScoreObject::SetMarked(marked);
    return marked;
}

void CMeasure::Load(CDizReadStream& in) {
    PrepareReferences(4);
    AddReference(kSystemRow, in.ReadBE(4));
    AddReference(kStaffRow, in.ReadBE(4));
    AddReference(kKeySignatureRow, in.ReadBE(4));
    in.ReadBE(m_spaceAbove, 4);
    in.ReadBE(m_spaceBelow, 4);
    m_staffSpace = static_cast<std::int32_t>(in.ReadBE(2));
    const int version = in.GetVersion();
    if (version >= kLowPositionVersion)
        in.ReadBE(m_lowPosition, 4);
    if (version >= kLineCountVersion) {
        in.ReadBE(m_bottomStep, 4);
        in.ReadBE(m_lineCount, 4);
    }
    if (version >= kLineMaskVersion)
        m_invisibleLines = in.ReadBE(4);
    m_sourceRect.Read(in);
    m_shown = in.ReadBE(1) != 0;
    m_repeatLast = in.ReadBE(1) != 0;
    // The list's room is taken now, beside the measure, rather than while linking, when it would land after the
    // whole document, away from the measure its passes read along with it.
    m_chunks.reserve(static_cast<std::size_t>(ReadReferenceRow(in, kChunksRow)));
}

void CMeasure::AddChunkReference(TObjectId id) {
    PrepareReferences(4);
    AddReference(kChunksRow, id);
}

void CMeasure::SetKeySignatureReference(TObjectId id) {
    PrepareReferences(4);
    if (GetReferenceCount(kKeySignatureRow) == 0)
        AddReference(kKeySignatureRow, id);
    else
        SetReference(kKeySignatureRow, 0, id);
}

bool CMeasure::HasKeySignatureReference() const {
    return GetReference(kKeySignatureRow, 0) != 0;
}

bool CMeasure::MustFindRow(int row) const {
    return row == kChunksRow;
}

void CMeasure::LinkByKind(CScoreObject* object) {
    const TKindCode kind = object->GetKind();
    const TObjectId id = object->GetId();
    if (kind == kSystemKind || kind == kStaffKind) {
        // The system and the staff place the measure themselves (CSystem::LinkByKind, and the staff slots
        // follow the systems when the part completes its grid).
        return;
    }
    if (kind == kKeySignatureKind) {
        auto* signature = dynamic_cast<CKeySignatureChunk*>(object);
        if (signature && !m_keySignature && HasReference(kKeySignatureRow, id) && signature->GetMeasures().empty()) {
            m_keySignature = signature;
            signature->AppendLoadedMeasure(this);
        }
        return;
    }
    if (!IsMeasureListedKind(kind) || !HasReference(kChunksRow, id) || FindChunkById(id))
        return;
    auto* chunk = dynamic_cast<CMeasureChunk*>(object);
    // A chunk stands in one list only: the measure its record names.
    if (!chunk || !chunk->HasReference(0, GetId()) || !chunk->TakeLoadedMeasure(*this))
        return;
    m_chunks.push_back(chunk);
    ClefsMayHaveChanged(*chunk);
}

void CMeasure::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (CMeasureChunk* chunk : m_chunks)
        chunk->CollectLeafObjects(list);
    if (OwnsKeySignature())
        m_keySignature->CollectLeafObjects(list);
}

CScoreObject* CMeasure::GetOwner() const {
    return m_system && m_system->IndexOfMeasure(this) >= 0 ? m_system : nullptr;
}

void CMeasure::Save(CDizWriteStream& out, bool selectionOnly) {
    // A selection copy takes the bar's own start clef along, marked or not, first: the copy then reads with the
    // clef its notes were written under.
    CClefChunk* ownStartClef =
        selectionOnly && m_startClef && m_startClef->GetPosition() == 0 && IndexOfChunk(*m_startClef) >= 0 ? m_startClef
                                                                                                           : nullptr;
    std::vector<CMeasureChunk*> saved;
    if (ownStartClef)
        saved.push_back(ownStartClef);
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk == ownStartClef)
            continue;
        // The pieces of spanning markings are made again from their markings after a load: they have no
        // records, so the chunk row must not name them either (a named chunk that is not in the file is damage).
        // The same holds for the visiting copies of pedal marks and pedal-line steps and the visiting columns of
        // cross-staff notes.
        if (!IsSavedChunk(*chunk))
            continue;
        if (!selectionOnly || (chunk->IsMarked() && chunk->GetKind() != kMetaEventKind))
            saved.push_back(chunk);
    }
    const bool ownsKey = OwnsKeySignature();

    out.BeginChunk(GetKind(), GetId());
    out.WriteBE(m_system ? m_system->GetId() : 0, 4);
    out.WriteBE(m_staff ? m_staff->GetId() : 0, 4);
    out.WriteBE(ownsKey ? m_keySignature->CScoreObject::GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_spaceAbove), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_spaceBelow), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_staffSpace), 2);
    out.WriteBE(static_cast<std::uint32_t>(m_lowPosition), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_bottomStep), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_lineCount), 4);
    out.WriteBE(m_invisibleLines, 4);
    m_sourceRect.Write(out);
    out.WriteBE(m_shown ? 1 : 0, 1);
    out.WriteBE(m_repeatLast ? 1 : 0, 1);
    out.WriteBE(static_cast<std::uint32_t>(saved.size()), 2);
    for (const CMeasureChunk* chunk : saved)
        out.WriteBE(chunk->CScoreObject::GetId(), 4);
    out.EndChunk();

    for (CMeasureChunk* chunk : saved)
        chunk->Save(out, selectionOnly);
    if (ownsKey && (!selectionOnly || m_keySignature->IsMarked()))
        m_keySignature->Save(out, selectionOnly);
}

int CMeasure::IndexOfChunk(const CMeasureChunk& chunk) const {
    const auto found = std::find(m_chunks.begin(), m_chunks.end(), &chunk);
    return found == m_chunks.end() ? -1 : static_cast<int>(found - m_chunks.begin());
}

bool CMeasure::IsSavedChunk(const CMeasureChunk& chunk) {
    return !chunk.IsSpanPiece() && chunk.GetKind() != kVisitingPedalKind && chunk.GetKind() != kLongPedalVisitKind &&
           chunk.GetKind() != kVisitingEventKind;
}

int CMeasure::SavedIndexOfChunk(const CMeasureChunk& chunk) const {
    if (!IsSavedChunk(chunk))
        return -1;
    int index = 0;
    for (const CMeasureChunk* listed : m_chunks) {
        if (listed == &chunk)
            return index;
        index += IsSavedChunk(*listed) ? 1 : 0;
    }
    return -1;
}

void CMeasure::MoveChunkToSavedIndex(const CMeasureChunk& chunk, int savedIndex) {
    if (savedIndex < 0 || IndexOfChunk(chunk) < 0)
        return;
    // The index in the list without the chunk, as MoveChunkTo takes it.
    int index = 0;
    int saved = 0;
    for (const CMeasureChunk* listed : m_chunks) {
        if (listed == &chunk)
            continue;
        if (IsSavedChunk(*listed)) {
            if (saved == savedIndex)
                break;
            ++saved;
        } else if (saved == savedIndex && listed->GetPosition() >= chunk.GetPosition()) {
            break;
        }
        ++index;
    }
    MoveChunkTo(chunk, index);
}

int CMeasure::RankAtPositionOfChunk(const CMeasureChunk& chunk) const {
    if (!IsSavedChunk(chunk))
        return -1;
    int rank = 0;
    for (const CMeasureChunk* listed : m_chunks) {
        if (listed == &chunk)
            return rank;
        rank += listed->GetPosition() == chunk.GetPosition() && IsSavedChunk(*listed) ? 1 : 0;
    }
    return -1;
}

void CMeasure::MoveChunkToRankAtPosition(const CMeasureChunk& chunk, int rank) {
    if (rank < 0 || IndexOfChunk(chunk) < 0)
        return;
    // The index in the list without the chunk, as MoveChunkTo takes it.
    int index = 0;
    int equals = 0;
    for (const CMeasureChunk* listed : m_chunks) {
        if (listed == &chunk)
            continue;
        if (listed->GetPosition() > chunk.GetPosition())
            break;
        if (listed->GetPosition() == chunk.GetPosition() && IsSavedChunk(*listed) && equals++ == rank)
            break;
        ++index;
    }
    MoveChunkTo(chunk, index);
}

int CMeasure::MoveChunkTo(const CMeasureChunk& chunk, int index) {
    const int from = IndexOfChunk(chunk);
    if (from < 0)
        return -1;
    CMeasureChunk* moved = m_chunks[static_cast<std::size_t>(from)];
    const CMeasureChunk* endClef = FindLastChunkOfKind(kClefKind);
    m_chunks.erase(m_chunks.begin() + from);
    index = std::clamp(index, 0, static_cast<int>(m_chunks.size()));
    m_chunks.insert(m_chunks.begin() + index, moved);
    if ((index != from && IsSpeltInOrder(moved->GetKind())) || StartClefMoved(*this))
        SpellingMayHaveChanged(FindLastChunkOfKind(kClefKind) != endClef);
    ClefsMayHaveChanged(*moved);
    DynamicsMayHaveChanged(*moved);
    CoveredNotesMayHaveChanged();
    return from;
}

void CMeasure::ForgetClefCarryOnAttach(CSystemManager& manager, const CSystem& system, const CStaff* staff) const {
    // The walk for a clef goes back from system to system in one slot. A measure that fills an empty slot of
    // the last system lies on no other measure's walk, so an importer appending bar after bar keeps what the
    // memo knows; only an answer remembered for this measure's address (a measure freed before) goes.
    const bool appended = staff && !system.GetNext() &&
                          (!system.GetMeasure(staff->GetIndex()) || system.GetMeasure(staff->GetIndex()) == this);
    if (appended) {
        if (m_carriedClefStamp == manager.ClefCarryStamp())
            manager.CountClefCarryEntry(false);
        m_carriedClefStamp = 0;
    } else
        manager.ForgetClefCarry();
}

void CMeasure::SpellingMayHaveChanged(bool endClefMoved) {
    // The memo of carried clefs may name a clef that moved: the walk must not read it.
    if (endClefMoved) {
        if (CSystemManager* manager = GetSystemManager())
            manager->ForgetClefCarry();
    }
    Respell(endClefMoved);
}

void CMeasure::ClefsMayHaveChanged(const CMeasureChunk& chunk) const {
    if (chunk.GetKind() != kClefKind)
        return;
    if (CSystemManager* manager = GetSystemManager())
        manager->ForgetClefCarry();
}

}  // namespace corv
