/*
 * Holds one bar across the staves of a part: a slot per staff for that staff's measure, the
 * barline on either side, a time signature that other systems may share, and the bar's widths and
 * spacing. The system deletes its measures itself, but gives up barlines and signature by
 * unlinking, since others may still use them. Loading runs in three steps: Load keeps only ids,
 * LinkByKind turns them into pointers as objects are offered, and AfterLoad drops barlines that do
 * not point back. Walks to neighbouring systems go through the barlines first and through the
 * manager's index where there is none.
 */
#include "model/CSystem.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CMidiSyncObject.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/IMidiSystemClock.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Rows of the reference table that Load fills and LinkByKind matches against. The row numbers are
// not the order on disk, where the measures come last. In the barlines row, entry 0 is the start
// and entry 1 the end.
constexpr int kMeasuresRow = 0;
constexpr int kPartRow = 1;
constexpr int kBarlinesRow = 2;
constexpr int kTimeSignatureRow = 3;
// Document property: 1 plays every measure as written instead of holding it to the time signature.

}  // namespace

CSystem::CSystem(TObjectId id) : CScoreObject(kSystemKind, id) {}

// The slots start out null, and a negative staff count gives none. No measure is made here.
CSystem::CSystem(TObjectId id, int staffCount, CSystemManager* manager, int index)
    : CScoreObject(kSystemKind, id),
      m_index(index),
      m_manager(manager),
      m_measures(static_cast<std::size_t>(std::max(staffCount, 0)), nullptr) {}

CSystem::~CSystem() {
    if (m_timeSignature)
        m_timeSignature->RemoveSystem(this, true);
    // Each barline deletes itself when this was its last system.
    if (CBarlineChunk* start = m_startBarline) {
        // Cleared before the unlink, so anything that comes back to this system during the call no
        // longer finds the barline.
        m_startBarline = nullptr;
        start->UnlinkSystem(this, nullptr);
    }
    if (CBarlineChunk* end = m_endBarline) {
        m_endBarline = nullptr;
        end->UnlinkSystem(this, nullptr);
    }
    for (CMeasure* measure : m_measures)
        delete measure;
}

// Gives every staff a new measure, entered both in the slot here and in the staff at the system's
// index. Slot order is the order of the staves passed in. Old slot pointers are overwritten, not
// deleted, so this is for a system that has no measures yet.
void CSystem::InitWithStaves(CSystemManager* manager, const std::vector<CStaff*>& staves, int index,
                             std::int32_t width) {
    m_manager = manager;
    m_index = index;
    m_nominalWidth = m_scaledWidth = width;
    m_measures.assign(staves.size(), nullptr);
    for (std::size_t slot = 0; slot < staves.size(); ++slot) {
        auto* measure = new CMeasure(manager->NewId());
        m_measures[slot] = measure;
        measure->SetSystemAndShown(this, true);
        staves[slot]->InsertMeasure(index, measure);
    }
}

// Makes a measure for the first staff only; the other slots stay null until CreateMissingMeasures
// or SetMeasure fills them. A measureId of 0 asks the manager for a fresh id.
void CSystem::InitFirst(CSystemManager* manager, const std::vector<CStaff*>& staves, TObjectId measureId,
                        std::int32_t width) {
    m_manager = manager;
    m_index = 0;
    m_nominalWidth = m_scaledWidth = width;
    m_measures.assign(staves.size(), nullptr);
    if (staves.empty())
        return;
    auto* measure = new CMeasure(measureId != 0 ? measureId : manager->NewId());
    m_measures.front() = measure;
    measure->SetSystemAndShown(this, true);
    staves.front()->InsertMeasure(0, measure);
}

// Fills the null slots and leaves the others as they are. Slot n is attached to the manager's
// staff n, so the slots must already stand in staff order.
void CSystem::CreateMissingMeasures() {
    if (!m_manager)
        return;
    for (int slot = 0; slot < GetMeasureCount(); ++slot) {
        if (m_measures[static_cast<std::size_t>(slot)])
            continue;
        auto* measure = new CMeasure(m_manager->NewId());
        measure->AttachToSystemAndStaff(this, m_manager->GetStaff(slot));
    }
}

CPart* CSystem::GetPart() const {
    return m_manager ? m_manager->GetPart() : nullptr;
}

IPropertiesOwner* CSystem::GetDocumentProperties() const {
    const CPart* part = GetPart();
    return part ? part->GetDocumentProperties() : nullptr;
}

// Null means either a slot out of range or an empty one; callers that need to tell them apart must
// check the count.
CMeasure* CSystem::GetMeasure(int slot) const {
    if (slot < 0 || slot >= GetMeasureCount())
        return nullptr;
    return m_measures[static_cast<std::size_t>(slot)];
}

// Grows the slots as needed: with 2 slots, setting slot 4 makes 5 and leaves 2 and 3 null. A
// measure already in the slot is overwritten without being deleted, so take it out with
// TakeMeasure first if it is still needed or must be freed.
void CSystem::SetMeasure(int slot, CMeasure* measure) {
    if (slot < 0)
        return;
    if (slot >= GetMeasureCount())
        m_measures.resize(static_cast<std::size_t>(slot) + 1, nullptr);
    m_measures[static_cast<std::size_t>(slot)] = measure;
    if (measure)
        measure->SetSystemRef(this);
}

// Hands the measure to the caller, who now has to delete or place it. The slot stays, empty, so
// the slots after it keep their numbers; the measure's own link to this system is not changed
// here.
CMeasure* CSystem::TakeMeasure(int slot) {
    CMeasure* measure = GetMeasure(slot);
    if (measure)
        m_measures[static_cast<std::size_t>(slot)] = nullptr;
    return measure;
}

void CSystem::InsertMeasureSlot(int slot) {
    slot = std::clamp(slot, 0, GetMeasureCount());
    m_measures.insert(m_measures.begin() + slot, nullptr);
}

// Erases the slot without deleting its measure, and every later slot moves down by one. Call
// TakeMeasure first to keep hold of the measure.
void CSystem::RemoveMeasureSlot(int slot) {
    if (slot >= 0 && slot < GetMeasureCount())
        m_measures.erase(m_measures.begin() + slot);
}

// Rebuilds the slots in the order of the given staves; a staff without a measure here gets a null
// slot. With measures for treble and bass and the staves given as bass, treble, the bass measure
// moves to slot 0. Measures whose staff is not listed, or whose place is already taken, are
// deleted, so pointers to them must not be kept across this call.
void CSystem::ReorderMeasuresByStaves(const std::vector<CStaff*>& staves) {
    std::vector<CMeasure*> reordered(staves.size(), nullptr);
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        const auto at = std::find(staves.begin(), staves.end(), measure->GetStaff());
        // A measure without a staff could match a null entry in the list, hence the separate test
        // of its staff.
        if (at != staves.end() && measure->GetStaff() && !reordered[static_cast<std::size_t>(at - staves.begin())])
            reordered[static_cast<std::size_t>(at - staves.begin())] = measure;
        else
            delete measure;
    }
    m_measures = std::move(reordered);
}

// Null is turned away first, because a search for it would find the first empty slot.
int CSystem::IndexOfMeasure(const CMeasure* measure) const {
    if (!measure)
        return -1;
    const auto at = std::find(m_measures.begin(), m_measures.end(), measure);
    return at == m_measures.end() ? -1 : static_cast<int>(at - m_measures.begin());
}

CMeasure* CSystem::FindMeasureById(TObjectId id) const {
    for (CMeasure* measure : m_measures) {
        if (measure && measure->GetId() == id)
            return measure;
    }
    return nullptr;
}

CStaff* CSystem::GetStaffAt(int slot) const {
    const CMeasure* measure = GetMeasure(slot);
    return measure ? measure->GetStaff() : nullptr;
}

// Counts n down on non-ossia measures only, hidden ones included. For slots main, ossia, main and
// n = 1, the first takes n to 0, the ossia is passed over and slot 2 is returned.
CMeasure* CSystem::GetMainMeasure(int n) const {
    for (CMeasure* measure : m_measures) {
        if (measure && !measure->IsOssiaStaff() && n-- == 0)
            return measure;
    }
    return nullptr;
}

int CSystem::CountShownMainMeasures() const {
    return static_cast<int>(std::count_if(m_measures.begin(), m_measures.end(),
                                          [](const CMeasure* m) { return m && m->IsShown() && !m->IsOssiaStaff(); }));
}

bool CSystem::AreAllMeasuresHidden() const {
    return GetFirstShownMeasure() == nullptr;
}

CMeasure* CSystem::GetFirstShownMeasure() const {
    for (CMeasure* measure : m_measures) {
        if (measure && measure->IsShown())
            return measure;
    }
    return nullptr;
}

CMeasure* CSystem::GetLastShownMeasure() const {
    for (auto at = m_measures.rbegin(); at != m_measures.rend(); ++at) {
        if (*at && (*at)->IsShown())
            return *at;
    }
    return nullptr;
}

bool CSystem::HasRepeatLastMeasure() const {
    return std::any_of(m_measures.begin(), m_measures.end(), [](const CMeasure* m) { return m && m->IsRepeatLast(); });
}

// Looks from the given slot to the last one; a negative slot starts at the top.
bool CSystem::HasShownMeasureFrom(int slot) const {
    for (int i = std::max(slot, 0); i < GetMeasureCount(); ++i) {
        if (m_measures[static_cast<std::size_t>(i)] && m_measures[static_cast<std::size_t>(i)]->IsShown())
            return true;
    }
    return false;
}

// The index counts shown measures only, ossia staves among them, so it is not a slot number once
// something above is hidden.
CMeasure* CSystem::GetVisibleMeasure(int index) const {
    for (CMeasure* measure : m_measures) {
        if (measure && measure->IsShown() && index-- == 0)
            return measure;
    }
    return nullptr;
}

bool CSystem::HasSelectedMeasure() const {
    return std::any_of(m_measures.begin(), m_measures.end(),
                       [](const CMeasure* m) { return m && m->IsMeasureSelected(); });
}

// A measure that is not in this system has index -1, so the walk starts at -2 and ends at once
// with null.
CMeasure* CSystem::GetMeasureAbove(const CMeasure* measure, bool skipHidden) const {
    for (int slot = IndexOfMeasure(measure) - 1; slot >= 0 && measure; --slot) {
        CMeasure* above = m_measures[static_cast<std::size_t>(slot)];
        if (above && (!skipHidden || above->IsLineVisible()))
            return above;
    }
    return nullptr;
}

CMeasure* CSystem::GetMeasureBelow(const CMeasure* measure, bool skipHidden) const {
    // Unlike the walk upwards, this one must test the start: an absent measure gives -1, and the
    // next slot would be 0, a real one.
    const int start = IndexOfMeasure(measure);
    for (int slot = start + 1; start >= 0 && slot < GetMeasureCount(); ++slot) {
        CMeasure* below = m_measures[static_cast<std::size_t>(slot)];
        if (below && (!skipHidden || below->IsLineVisible()))
            return below;
    }
    return nullptr;
}

namespace {

// The time columns of the measures, or only those with a selected voice.
int CountEvents(const std::vector<CMeasure*>& measures, bool selectedOnly) {
    int count = 0;
    for (const CMeasure* measure : measures) {
        if (!measure)
            continue;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (chunk->GetKind() != kVerticalEventKind)
                continue;
            // The cast matters only when counting selected columns; for the full count the kind is
            // enough.
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            if (!selectedOnly || (event && event->IsAnySelected()))
                ++count;
        }
    }
    return count;
}

}  // namespace

// Columns are counted per measure: two staves with 4 columns each give 8, even where the columns
// fall at the same time.
int CSystem::CountVerticalEvents() const {
    return CountEvents(m_measures, false);
}

int CSystem::CountSelectedVerticalEvents() const {
    return CountEvents(m_measures, true);
}

// Only ever sets entries to true, so running it over several systems with one vector yields the
// staves shown in at least one of them. The vector grows when needed and is never cut.
void CSystem::MarkShownStaves(std::vector<bool>& shown) const {
    if (shown.size() < m_measures.size())
        shown.resize(m_measures.size(), false);
    for (std::size_t slot = 0; slot < m_measures.size(); ++slot) {
        if (m_measures[slot] && m_measures[slot]->IsShown())
            shown[slot] = true;
    }
}

void CSystem::CountKinds(std::map<TKindCode, int>& counts) const {
    for (const CMeasure* measure : m_measures) {
        if (measure && measure->IsShown())
            measure->CountKinds(counts);
    }
    // A shared signature is counted by its first system alone, so totals over several systems do
    // not count it again.
    if (OwnsTimeSignature())
        ++counts[kTimeSignatureKind];
}

std::int32_t CSystem::GetOwnTimeSignatureWidth(std::int32_t unit) const {
    return OwnsTimeSignature() ? 2 * unit : 0;
}

// Null slots count as empty, and so does a system that merely continues a signature begun earlier;
// only the signature's first system is held non-empty by it.
bool CSystem::IsEmpty() const {
    return !OwnsTimeSignature() && std::all_of(m_measures.begin(), m_measures.end(),
                                               [](const CMeasure* m) { return !m || m->HoldsOnlyAnchors(); });
}

// The walk begins with this system, so a filled one answers false whatever follows it.
// ArePrecedingEmpty works the same way in the other direction.
bool CSystem::AreFollowingEmpty() const {
    for (const CSystem* system = this; system; system = system->GetNext()) {
        if (!system->IsEmpty())
            return false;
    }
    return true;
}

bool CSystem::ArePrecedingEmpty() const {
    for (const CSystem* system = this; system; system = system->GetPrevious()) {
        if (!system->IsEmpty())
            return false;
    }
    return true;
}

// Replaces one side and unlinks the old barline, which may delete itself and is then reported
// through the list. The new barline is not told about this system, so the caller has to make that
// link.
void CSystem::SetBarline(bool start, CBarlineChunk* barline, std::vector<CScoreObject*>* deleted) {
    CBarlineChunk*& side = start ? m_startBarline : m_endBarline;
    if (side == barline)
        return;
    if (CBarlineChunk* old = side) {
        // Emptied before the unlink, so that a call back into this system does not meet the old
        // barline again.
        side = nullptr;
        old->UnlinkSystem(this, deleted);
    }
    side = barline;
}

// Replacing one signature by another takes this system off the old one. Passing null only clears
// the pointer and leaves the old signature's list of systems alone.
void CSystem::SetTimeSignature(CTimeSignatureChunk* signature) {
    if (m_timeSignature == signature)
        return;
    if (m_timeSignature && signature) {
        CTimeSignatureChunk* old = m_timeSignature;
        // With the field already null, a SetTimeSignature(nullptr) coming back from RemoveSystem
        // would return at the first test.
        m_timeSignature = nullptr;
        old->RemoveSystem(this, true);
    }
    m_timeSignature = signature;
}

// A signature may serve several systems, and the first of them stands for it. Saving, counting and
// collecting all ask this, so that the signature is handled once rather than once per system.
bool CSystem::OwnsTimeSignature() const {
    return m_timeSignature && m_timeSignature->IsFirstSystem(this);
}

// An end barline has the last word: if it has no system on its right the answer is null, and the
// manager is not asked. Without a barline the result depends on m_index being up to date.
CSystem* CSystem::GetNext() const {
    if (m_endBarline)
        return m_endBarline->GetRightSystem();
    return m_manager ? m_manager->GetSystem(m_index + 1) : nullptr;
}

CSystem* CSystem::GetPrevious() const {
    if (m_startBarline)
        return m_startBarline->GetLeftSystem();
    return m_manager ? m_manager->GetSystem(m_index - 1) : nullptr;
}

bool CSystem::IsFirst() const {
    return m_manager && m_manager->GetFirstSystem() == this;
}

bool CSystem::IsKeptWithPrevious() const {
    return m_startBarline && m_startBarline->GetPageLayout() == CBarlineChunk::kLayoutKeepTogether;
}

bool CSystem::HasForcedBreak() const {
    return m_startBarline && m_startBarline->GetPageLayout() == CBarlineChunk::kLayoutBreakPage;
}

// Reads the end barline, where IsKeptWithPrevious reads the start one; between two neighbours that
// is the same barline seen from either side.
bool CSystem::KeepsNextOnLine() const {
    return m_endBarline && m_endBarline->GetPageLayout() == CBarlineChunk::kLayoutKeepTogether;
}

// Adds nominal widths up to and including the first system not kept with its next. With widths
// 300, 200 and 250 and only the first barline keeping together, the result is 500. The sum is 64
// bits wide because a long chain could pass 32.
std::int64_t CSystem::GetChainWidth() const {
    std::int64_t width = 0;
    // Walked, not recursed: a chain may run over every system of a long part.
    for (const CSystem* system = this; system; system = system->GetNext()) {
        width += system->m_nominalWidth;
        if (!system->KeepsNextOnLine())
            break;
    }
    return width;
}

const CSystem* CSystem::GetChainEnd() const {
    const CSystem* end = this;
    while (end->KeepsNextOnLine()) {
        const CSystem* next = end->GetNext();
        // A barline that keeps together but has nothing on its right ends the chain here.
        if (!next)
            break;
        end = next;
    }
    return end;
}

std::int32_t CSystem::GetBarNumber() const {
    return m_startBarline ? m_startBarline->GetBarNumber() : 0;
}

// Sets both widths, which discards earlier scaling. Anything below 1 becomes 1, and the width
// really set is returned.
std::int32_t CSystem::SetWidth(std::int32_t width) {
    m_nominalWidth = m_scaledWidth = std::max(width, 1);
    return m_nominalWidth;
}

// Scales from the nominal width each time, so rounding does not add up: 101 at 0.5 gives 50, and a
// later factor of 1.0 gives 101 again. The fraction is cut off.
void CSystem::ScaleWidth(double factor) {
    m_scaledWidth = static_cast<std::int32_t>(m_nominalWidth * factor);
}

// The result is negative when the insets exceed the width: 100 less 60 and 50 is -10. The
// subtraction runs in 64 bits and is then clamped, so extreme insets cannot overflow.
std::int32_t CSystem::GetContentWidth() const {
    const std::int64_t width = static_cast<std::int64_t>(m_scaledWidth) - m_leftInset - m_rightInset;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void CSystem::SetInsets(std::int32_t left, std::int32_t right) {
    m_leftInset = left;
    m_rightInset = right;
}

void CSystem::SetMultiRestCount(std::int32_t count) {
    m_multiRestCount = count;
    if (m_manager)
        m_manager->RenumberMeasures();
}

// Takes the longest measure, hidden ones included; with no measures the length is 0.
void CSystem::UpdateSystemLength() {
    m_systemLength = 0;
    for (const CMeasure* measure : m_measures) {
        if (measure)
            m_systemLength = std::max(m_systemLength, measure->GetActualLength());
    }
}

namespace {

template <class TImaged>
void ShiftImagePage(TImaged& imaged, int delta) {
    // Works on a copy of the rectangle, so the changed page takes effect only through the setter.
    // Objects without an image are left alone.
    SourceImageRect rect = imaged.GetSourceImageRect();
    if (!rect.HasImage())
        return;
    rect.page = static_cast<std::int16_t>(rect.page + delta);
    imaged.SetSourceImageRect(rect);
}

// A voice of another type fails the cast and nothing happens, which lets the caller try each stem
// type in turn without checking first.
template <class TStem>
void ShiftNoteImagePages(const CDurationChunk& voice, int delta) {
    if (const auto* stem = dynamic_cast<const TStem*>(&voice))
        for (auto* note : stem->GetNotes())
            ShiftImagePage(*note, delta);
}

}  // namespace

void CSystem::ShiftImagePages(int delta) {
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        ShiftImagePage(*measure, delta);
        // The chords, rests and heads read from the page point at it too: the finishing pass joins the events
        // of one column by their images, which must stay on the page of their bar.
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                CDurationChunk* voice = event->GetVoiceChunk(slot);
                if (!voice)
                    continue;
                ShiftImagePage(*voice, delta);
                ShiftNoteImagePages<CStemChunk>(*voice, delta);
                ShiftNoteImagePages<CTabulatureStemChunk>(*voice, delta);
            }
        }
    }
}

void CSystem::FlagAllMeasures() {
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->SetRhythmError(true);
    }
}

void CSystem::FinishRecognition(COperationRecorder* recorder, std::int32_t joinOption) {
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->FinishRecognition(recorder, joinOption);
    }
}

void CSystem::DeselectMeasures() {
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->DeselectMeasure();
    }
}

// Gives the stored lock flag as 1 or 0, without the document property that GetLockToTimeSignature
// applies. An unknown index reads as 0, and SetSpacingParam ignores it.
std::int32_t CSystem::GetSpacingParam(int index) const {
    if (index >= 0 && index < kSpacingParamCount)
        return m_spacing[index];
    if (index == kLockParam)
        return m_lockToTimeSignature ? 1 : 0;
    return 0;
}

// Plain spacing values are just stored. The lock does more, and only when it really changes: 5
// after 1 counts as no change, since both mean true.
void CSystem::SetSpacingParam(int index, std::int32_t value) {
    if (index >= 0 && index < kSpacingParamCount)
        m_spacing[index] = value;
    else if (index == kLockParam && (value != 0) != m_lockToTimeSignature) {
        m_lockToTimeSignature = value != 0;
        // The bar's event times follow the lock, and its MIDI twin plays by it.
        RecalcEventTimes();
        SyncLockToMidi();
    }
}

// The document property outranks the bar: when it is 1 the answer is false, while the bar's own
// flag stays stored and counts again once the property changes.
bool CSystem::GetLockToTimeSignature() const {
    if (const IPropertiesOwner* properties = GetDocumentProperties()) {
        // A document property, kept with the document's preferences.
        if (properties->GetPrefInt(kPropPlayAsWritten) == 1)
            return false;
    }
    return m_lockToTimeSignature;
}

void CSystem::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->SetMarked(marked);
    }
    // The signature may belong to other systems too, so marking or unmarking this one changes it
    // for them as well.
    if (m_timeSignature)
        m_timeSignature->SetMarked(marked);
}

// Asks every measure and the signature even after one has answered true, since each call may also
// bring that object's own mark up to date. Stopping early would leave the rest stale.
bool CSystem::UpdateMarked() {
    bool marked = false;
    for (CMeasure* measure : m_measures) {
        if (measure && measure->UpdateMarked())
            marked = true;
    }
    if (m_timeSignature && m_timeSignature->UpdateMarked())
        marked = true;
    CScoreObject::SetMarked(marked);
    return marked;
}

// Reads the fields in exactly the order Save writes them; a change to one needs the same change in
// the other. No pointer is set here.
void CSystem::Load(CDizReadStream& in) {
    PrepareReferences(4);
    AddReference(kPartRow, in.ReadBE(4));
    AddReference(kBarlinesRow, in.ReadBE(4));
    AddReference(kBarlinesRow, in.ReadBE(4));
    AddReference(kTimeSignatureRow, in.ReadBE(4));
    in.ReadBE(m_multiRestCount, 4);
    const int count = static_cast<int>(in.ReadBE(2));
    for (int i = 0; i < count && !in.IsDamaged(); ++i)
        AddReference(kMeasuresRow, in.ReadBE(4));
    // Sized by the ids actually read rather than by the stored count, because a damaged stream
    // ends the loop early.
    m_measures.assign(static_cast<std::size_t>(GetReferenceCount(kMeasuresRow)), nullptr);
    in.ReadBE(m_nominalWidth, 4);
    // 16 bits on disk, read back sign-extended.
    m_spacing[0] = static_cast<std::int16_t>(in.ReadBE(2));
    for (int i = 1; i < kSpacingParamCount; ++i)
        in.ReadBE(m_spacing[i], 4);
    m_lockToTimeSignature = in.ReadBE(1) != 0;
}

bool CSystem::MustFindRow(int row) const {
    return row == kMeasuresRow || row == kBarlinesRow;
}

// Offered one object at a time, in whatever order they come; an object whose id does not match is
// ignored, and a link already made is kept.
void CSystem::LinkByKind(CScoreObject* object) {
    const TKindCode kind = object->GetKind();
    const TObjectId id = object->GetId();
    if (kind == kMeasureKind) {
        auto* measure = dynamic_cast<CMeasure*>(object);
        // A measure lives in one slot of one system only: the system its own record names (a measure that a
        // reader made by hand, with no record, names none).
        if (!measure || measure->GetSystem() ||
            (measure->GetReferenceCount(0) > 0 && !measure->HasReference(0, GetId())))
            return;
        // Slot i belongs to entry i of the measures row, so slots must not be inserted, removed or
        // reordered before linking is done. Returning after the first match keeps a measure in one
        // slot even if its id is listed twice.
        for (int slot = 0; slot < GetReferenceCount(kMeasuresRow); ++slot) {
            if (GetReference(kMeasuresRow, slot) == id && !m_measures[static_cast<std::size_t>(slot)]) {
                SetMeasure(slot, measure);
                return;
            }
        }
    } else if (kind == kPartKind) {
        // The part's own linking places the system; the manager is stored there (CSystemManager::SetSystemAt).
    } else if (kind == kBarlineKind) {
        auto* barline = dynamic_cast<CBarlineChunk*>(object);
        if (!barline)
            return;
        if (GetReference(kBarlinesRow, 0) == id && !m_startBarline)
            m_startBarline = barline;
        else if (GetReference(kBarlinesRow, 1) == id && !m_endBarline)
            m_endBarline = barline;
    } else if (kind == kTimeSignatureKind) {
        // The signature is joined through AddSystem instead of by setting the field, because it
        // keeps its own list of systems, on which OwnsTimeSignature relies.
        auto* signature = dynamic_cast<CTimeSignatureChunk*>(object);
        if (signature && signature->IsLoadedValid() && HasReference(kTimeSignatureRow, id) && !m_timeSignature)
            signature->AddSystem(this, false);
    }
}

// Needs the barlines to have linked their systems already. A one-sided link would send GetNext or
// GetPrevious off to a system that is not a neighbour, so it is simply forgotten, without an
// unlink.
void CSystem::AfterLoad() {
    if (m_startBarline && m_startBarline->GetRightSystem() != this)
        m_startBarline = nullptr;
    if (m_endBarline && m_endBarline->GetLeftSystem() != this)
        m_endBarline = nullptr;
}

// Lists the contents before the system itself.
void CSystem::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->CollectLeafObjects(list);
    }
    if (OwnsTimeSignature())
        m_timeSignature->CollectLeafObjects(list);
    list.push_back(this);
}

// A system that knows its manager but is not in the manager's list has no owner, as when it has
// been taken out or not yet put in.
CScoreObject* CSystem::GetOwner() const {
    if (!m_manager || m_manager->IndexOfSystem(this) == CSystemManager::kAbsent)
        return nullptr;
    return m_manager->GetPart();
}

void CSystem::Save(CDizWriteStream& out, bool selectionOnly) {
    const CPart* part = GetPart();
    out.BeginChunk(GetKind(), GetId());
    out.WriteBE(part ? part->GetId() : 0, 4);
    out.WriteBE(m_startBarline ? m_startBarline->CScoreObject::GetId() : 0, 4);
    out.WriteBE(m_endBarline ? m_endBarline->CScoreObject::GetId() : 0, 4);
    out.WriteBE(m_timeSignature ? m_timeSignature->CScoreObject::GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_multiRestCount), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_measures.size()), 2);
    // Empty slots are written as id 0, so the remaining measures keep their slot numbers on
    // loading.
    for (const CMeasure* measure : m_measures)
        out.WriteBE(measure ? measure->GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_nominalWidth), 4);
    // Only two bytes are kept: -20 goes out as 65516, and Load's cast to 16 bits makes it -20
    // again. Values must lie between -32768 and 32767 to come back unchanged.
    out.WriteBE(static_cast<std::uint32_t>(m_spacing[0]), 2);
    for (int i = 1; i < kSpacingParamCount; ++i)
        out.WriteBE(static_cast<std::uint32_t>(m_spacing[i]), 4);
    out.WriteBE(m_lockToTimeSignature ? 1 : 0, 1);
    out.EndChunk();

    // Measures and signature follow as chunks of their own, after the system's chunk is closed;
    // the system's record refers to them by id only.
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->Save(out, selectionOnly);
    }
    if (OwnsTimeSignature() && (!selectionOnly || m_timeSignature->IsMarked()))
        m_timeSignature->Save(out, selectionOnly);
}

// Takes the system out of the manager, then deletes it, so neither the caller nor any later line
// may touch it afterwards. The list is filled before the deletion, while the measures can still be
// walked.
void CSystem::RemoveAndDelete(bool keepEnd, std::vector<CScoreObject*>* deleted) {
    if (m_manager)
        m_manager->RemoveSystem(this, keepEnd, deleted);
    if (deleted) {
        deleted->push_back(this);
        for (CMeasure* measure : m_measures) {
            if (!measure)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks())
                chunk->CollectLeafObjects(*deleted);
            deleted->push_back(measure);
        }
        // The signature goes with the system only when no other system keeps it.
        if (m_timeSignature && m_timeSignature->GetSystems().size() == 1)
            deleted->push_back(m_timeSignature);
    }
    // From here the entries for this system and its measures in the list point to freed objects;
    // they serve for comparing addresses, not for access.
    delete this;
}

// With onlyAtEnds, an empty system goes only if everything before it or everything after it is
// empty too. Of five systems with only the third filled, the others qualify, but an empty one
// between two filled ones stays. After true, this object no longer exists.
bool CSystem::RemoveIfEmpty(std::vector<CScoreObject*>* deleted, bool onlyAtEnds) {
    if (!IsEmpty() || (onlyAtEnds && !AreFollowingEmpty() && !ArePrecedingEmpty()))
        return false;
    RemoveAndDelete(false, deleted);
    return true;
}

// Fills the fixed entries with 0 for a system built without Load, so the setters below have a
// place to write to. The counts are checked first, so repeated calls add no second set.
void CSystem::InitReferences() {
    PrepareReferences(4);
    if (GetReferenceCount(kPartRow) == 0)
        AddReference(kPartRow, 0);
    while (GetReferenceCount(kBarlinesRow) < 2)
        AddReference(kBarlinesRow, 0);
    if (GetReferenceCount(kTimeSignatureRow) == 0)
        AddReference(kTimeSignatureRow, 0);
}

void CSystem::SetPartReference(TObjectId id) {
    InitReferences();
    SetReference(kPartRow, 0, id);
}

// Adds the id and its empty slot together, which keeps the pairing LinkByKind depends on.
void CSystem::AddMeasureReference(TObjectId id) {
    InitReferences();
    AddReference(kMeasuresRow, id);
    m_measures.push_back(nullptr);
}

void CSystem::SetStartBarlineReference(TObjectId id) {
    InitReferences();
    SetReference(kBarlinesRow, 0, id);
}

void CSystem::SetEndBarlineReference(TObjectId id) {
    InitReferences();
    SetReference(kBarlinesRow, 1, id);
}

void CSystem::SetTimeSignatureReference(TObjectId id) {
    InitReferences();
    SetReference(kTimeSignatureRow, 0, id);
}

bool CSystem::HasTimeSignatureReference() const {
    return GetReference(kTimeSignatureRow, 0) != 0;
}

TObjectId CSystem::GetPartIdReference() const {
    return GetReference(kPartRow, 0);
}

// Null when there is no MIDI object or when it does not offer the clock interface, so callers must
// check.
const IMidiSystemClock* CSystem::GetMidiSystem() const {
    return dynamic_cast<const IMidiSystemClock*>(GetMidiObject());
}

}  // namespace corv
