/*
 * Turns a note value with its dots, tuplets and grace or tremolo state into tick lengths, and
 * keeps one timed symbol in step with the objects that refer to it. The chunk stores no position,
 * time or measure: it asks its vertical event on each call, so without an event position and time
 * are 0 and the measure is null. Tuplet, beam and MIDI twin links have two sides, and the methods
 * here start a change that the other object completes. Changes that affect playback leave through
 * the event or the measure. Loading takes two steps: Load reads and repairs the fields, then
 * LinkByKind joins the chunk to its event.
 */
#include "symbols/CDurationChunk.h"
#include "base/ScoreKinds.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CMidiSyncObject.h"
#include "model/IScoreMidi.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/ITuplet.h"

namespace corv {
namespace {

// The reference row under which Load files the event's id; LinkByKind and
// GetVerticalEventReference must look in the same row.
constexpr int kEventRow = 0;

// Saturates instead of wrapping, so tick sums can be done in 64 bits and narrowed once at the end.
std::int32_t ClampToInt(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The typed side of a MIDI object the chunk lists; none for none.
IScoreMidiTwin* TypedTwin(CMidiSyncObject* object) {
    return dynamic_cast<IScoreMidiTwin*>(object);
}

bool IsListed(const std::vector<CMidiSyncObject*>& list, const CMidiSyncObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// -1 stands for no slot or no fixed voice, 0..3 for the four slots of an event.
bool IsValidVoice(int voice) {
    return voice >= -1 && voice <= 3;
}

void ReportTiedOnNotes(const CNoteBaseChunk& note, const CMeasure* home) {
    // The notes tied on from this one sound its key, now a new one. Those in other bars are not respelled with it (a
    // bar that starts a key of its own keeps its spelling), so they take the key here and their bars are reported.
    std::unordered_set<const CNoteBaseChunk*> seen{&note};
    // The set starts with the note itself, so ties that run in a circle end the walk: with A tied
    // to B and B back to A, B is handled once and the loop stops at A.
    for (CNoteBaseChunk* next = note.GetNextTiedNote(); next && seen.insert(next).second;
         next = next->GetNextTiedNote()) {
        next->RefreshMidiKey();
        const CDurationChunk* chord = next->GetStem();
        CVerticalEventChunk* event = chord ? chord->GetVerticalEvent() : nullptr;
        if (event && chord->GetMeasure() != home)
            event->ReportChanged();
    }
}

}  // namespace

// Dots are clamped before they are narrowed to a byte; narrowing first would turn 256 into 0
// rather than 6. The code is stored as given, and CodeTicks gives 0 for one out of range.
CDurationChunk::CDurationChunk(TObjectId id, TKindCode kind, int code, int dots)
    : CChunk(kind, id), m_dots(static_cast<std::int8_t>(std::clamp(dots, 0, kMaxDots))), m_code(code) {}

// The derived part is already destroyed here, so a virtual call made on the chunk from
// RemoveMember or MarkChunkGone finds the base version, and a pure virtual has none to find.
CDurationChunk::~CDurationChunk() {
    // The loop walks a local list, so a tuplet that calls back and edits m_tuplets cannot upset
    // the iteration.
    const std::vector<ITuplet*> tuplets = m_tuplets.Take();
    for (ITuplet* tuplet : tuplets)
        tuplet->RemoveMember(*this);
    RemoveAllArticulationGroups();
}

// Null is dropped here because RemoveAllArticulationGroups dereferences the entries without a
// test.
void CDurationChunk::AddArticulationGroup(CMidiSyncObject* twin) {
    if (twin)
        m_markTwins.AddOnce(twin);
}

// Changes only this side's list; the twin is not told, since it is the twin that binds and unbinds
// itself.
void CDurationChunk::RemoveArticulationGroup(CMidiSyncObject* twin) {
    m_markTwins.Erase(twin);
}

void CDurationChunk::RemoveAllArticulationGroups() {
    // Taken into a local list first, as a twin may call RemoveArticulationGroup while it lets go.
    const std::vector<CMidiSyncObject*> twins = m_markTwins.Take();
    for (CMidiSyncObject* twin : twins)
        twin->MarkChunkGone(*this);
}

// Returns the first listed twin whose typed side answers as a fermata; the articulation groups
// share the list and are passed over.
CMidiFermata* CDurationChunk::GetFermataPeer() const {
    for (CMidiSyncObject* group : m_markTwins) {
        if (CMidiFermata* fermata = TypedTwin(group) ? TypedTwin(group)->AsMidiFermata() : nullptr)
            return fermata;
    }
    return nullptr;
}

CMidiVelocityAsMod* CDurationChunk::GetVelocityMod() const {
    for (CMidiSyncObject* group : m_markTwins) {
        if (CMidiVelocityAsMod* peer = TypedTwin(group) ? TypedTwin(group)->AsMidiVelocityAsMod() : nullptr)
            return peer;
    }
    return nullptr;
}

void CDurationChunk::SetFermataPeer(CMidiSyncObject* peer) {
    IScoreMidiTwin* twin = TypedTwin(peer);
    if (!twin || !twin->AsMidiFermata() || IsListed(m_markTwins.Items(), peer))
        return;
    // The peer binds itself, which lists it here.
    twin->SetDurationChunk(this);
}

// Null passes both tests below and so only releases the current peer. An object of the wrong type
// returns before anything is released, which leaves the current peer bound.
void CDurationChunk::SetVelocityMod(CMidiSyncObject* peer) {
    IScoreMidiTwin* twin = TypedTwin(peer);
    if (peer && (!twin || !twin->AsMidiVelocityAsMod()))
        return;
    if (peer && IsListed(m_markTwins.Items(), peer))
        return;
    // Must come before the new binding: RemoveVelocityMod unbinds the first velocity peer it finds
    // in the list, which could then be the new one.
    RemoveVelocityMod();
    if (twin)
        twin->SetDurationChunk(this);
}

void CDurationChunk::RemoveVelocityMod() {
    for (CMidiSyncObject* group : m_markTwins) {
        IScoreMidiTwin* twin = TypedTwin(group);
        if (twin && twin->AsMidiVelocityAsMod()) {
            // Unbinding takes it out of the list.
            twin->SetDurationChunk(nullptr);
            // Unbinding has just changed the list this loop iterates over, so going on to the next
            // element would use an invalid iterator.
            return;
        }
    }
}

void CDurationChunk::UpdateVelocityMod() {
    if (CanHoldNotes())
        RefreshMidiMeasure();
}

void CDurationChunk::SetFermataTempo(std::int8_t tempo) {
    m_fermataTempo = tempo;
    RefreshMidiMeasure();
}

// A quarter, code 4, is 0x54000 >> 3 = 43008 ticks. The validity test also keeps code 0 from
// shifting by -1, which is undefined.
std::int32_t CDurationChunk::CodeTicks(int code) {
    return IsValidCode(code) ? kBreveTicks >> (code - 1) : 0;
}

// Links the chunk to an event and lets that event choose the slot. The former event is not told
// here; RemoveFromVerticalEvent is the call that takes the chunk out of it.
bool CDurationChunk::SetVerticalEvent(CVerticalEventChunk* event) {
    if (event == m_event)
        return true;
    // Set before the event is asked, so the chunk already points at it while AddDurationChunk
    // runs; a refusal clears the link again.
    m_event = event;
    if (!event)
        return true;
    int slot = -1;
    if (!event->AddDurationChunk(*this, slot)) {
        m_event = nullptr;
        return false;
    }
    return true;
}

// With deleteChunk set the object is gone on return, so it must come from new and the caller must
// not touch it afterwards.
void CDurationChunk::RemoveFromVerticalEvent(bool deleteChunk) {
    if (m_event)
        m_event->RemoveDurationChunk(*this);
    m_event = nullptr;
    m_voice = -1;
    if (deleteChunk)
        delete this;
}

CMeasure* CDurationChunk::GetMeasure() const {
    if (!m_event || !m_event->GetMeasure())
        return nullptr;
    // Null as well when the event's measure object is not a CMeasure, so callers need one null
    // test for all three cases.
    return dynamic_cast<CMeasure*>(&m_event->GetMeasure()->GetMeasureObject());
}

std::int32_t CDurationChunk::GetPosition() const {
    return m_event ? m_event->GetPosition() : 0;
}

std::int32_t CDurationChunk::GetLeftExtent() const {
    return std::max(GetAccidentalSpace(), 0);
}

std::int32_t CDurationChunk::GetRightExtent() const {
    // A dot stands about half a head past the symbol, and each takes half a head.
    constexpr std::int32_t kDotLeadUnits = 2;
    constexpr std::int32_t kDotUnits = 2;
    // In quarter head widths: one dot adds 2 + 2 = 4, a whole head, and two dots add 6. Without
    // dots the lead falls away too.
    const std::int32_t dots = GetDots() > 0 ? kDotLeadUnits + kDotUnits * GetDots() : 0;
    return std::max(GetWidthUnits(), 0) + dots;
}

std::int32_t CDurationChunk::GetHeadWidth(std::int32_t space) const {
    if (space < 0) {
        const CMeasure* measure = GetMeasure();
        space = measure ? measure->GetScaledStaffSpace() : CMeasure::kDefaultStaffSpace;
    }
    // A staff space of 16 gives a head of 18, or 9 for a grace chunk.
    const std::int64_t width = std::int64_t{space} * 9 / (IsGrace() ? 16 : 8);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, INT32_MAX / 8));
}

std::int32_t CDurationChunk::GetX(std::int32_t space) const {
    // Multiplies before dividing to keep the fraction: a head of 18 with shift 2 moves the glyph
    // by 36 / 4 = 9. Without an event only the shift counts.
    const std::int64_t x =
        std::int64_t{m_event ? m_event->GetX() : 0} + std::int64_t{GetHeadWidth(space)} * m_shift / 4;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
}

std::int32_t CDurationChunk::GetVeTime() const {
    return m_event ? m_event->GetTime() : 0;
}

std::int32_t CDurationChunk::GetVeTimeBeforeGraces() const {
    return m_event ? ClampToInt(std::int64_t{m_event->GetTime()} - m_event->GetGraceLeadIn()) : 0;
}

// Stores the field only. SetParam is the route that also has the measure recalculate its event
// times; the same holds for SetDots.
void CDurationChunk::SetDurationCode(int code) {
    if (IsValidCode(code))
        m_code = code;
}

void CDurationChunk::SetDots(int dots) {
    m_dots = static_cast<std::int8_t>(std::clamp(dots, 0, kMaxDots));
}

void CDurationChunk::ChangeDots(int count, bool relative) {
    // The sum is made in 64 bits, so a very large count cannot overflow before the clamp; 5 dots
    // plus 3 gives 6.
    SetDots(relative ? static_cast<int>(std::clamp<std::int64_t>(std::int64_t{m_dots} + count, 0, kMaxDots)) : count);
}

// Applies dots, tuplets, tremolo and grace in that order. An eighth is 21504 ticks, and in a 3:2
// triplet 21504 * 2 / 3 = 14336.
std::int32_t CDurationChunk::GetDuration(bool nominal) const {
    const std::int64_t base = CodeTicks(m_code);
    std::int64_t length = base;
    // A dotted quarter is 43008 + 21504 = 64512. Even the shortest value, 1344 ticks, divides
    // evenly down to its sixth dot, 21 ticks, so no remainder is lost.
    for (int i = 1; i <= m_dots; ++i)
        length += base >> i;
    for (const ITuplet* tuplet : m_tuplets) {
        const std::int64_t actual = tuplet->GetActualCount();
        // A tuplet that plays no notes would divide by zero; it leaves the length as it is.
        if (actual > 0)
            length = length * std::max<std::int64_t>(tuplet->GetNormalCount(), 0) / actual;
        // Capped after each tuplet so that nested ratios cannot keep growing the 64-bit product.
        length = std::min<std::int64_t>(length, INT32_MAX);
    }
    if (IsTremoloMember())
        length /= 2;
    // Tested before nominal, so a grace chunk answers the same either way: an eighth gives 21504 /
    // 3 = 7168, with no lead-in or time cut taken off.
    if (IsGrace())
        return ClampToInt(length / 3);
    if (nominal)
        return ClampToInt(length);
    const std::int64_t leadIn = m_event ? m_event->GetGraceLeadIn() : 0;
    return ClampToInt(length - leadIn - m_timeCut);
}

// Each halving below the quarter and each dot doubles the count, and each tuplet multiplies it by
// its actual count. A dotted eighth needs 2 * 2 = 4, a triplet eighth 2 * 3 = 6. The result is
// sufficient but not always the smallest.
std::int32_t CDurationChunk::GetDivisionsNeeded() const {
    std::int64_t divisions = m_code <= kQuarter ? 1 : std::int64_t{1} << std::min(m_code - kQuarter, 30);
    divisions <<= m_dots;
    for (const ITuplet* tuplet : m_tuplets) {
        if (tuplet->GetActualCount() > 0)
            divisions = std::min<std::int64_t>(divisions * tuplet->GetActualCount(), INT32_MAX);
    }
    return ClampToInt(divisions);
}

std::int32_t CDurationChunk::GetDurationInUnits(std::int32_t quarterUnits) const {
    if (!IsValidCode(m_code))
        return 0;
    std::int64_t value = quarterUnits;
    // With 480 units to the quarter a half is 480 << 1 = 960 and an eighth 480 >> 1 = 240; a dot
    // on that eighth adds 120 for 360. Units too coarse for the value round down.
    value = m_code <= kQuarter ? value << (kQuarter - m_code) : value >> (m_code - kQuarter);
    std::int64_t add = value;
    std::int64_t length = value;
    for (int i = 0; i < m_dots; ++i) {
        add /= 2;
        length += add;
    }
    for (const ITuplet* tuplet : m_tuplets) {
        if (tuplet->GetActualCount() > 0)
            length = length * std::max<std::int64_t>(tuplet->GetNormalCount(), 0) / tuplet->GetActualCount();
        length = std::clamp<std::int64_t>(length, INT32_MIN, INT32_MAX);
    }
    return ClampToInt(length);
}

// Nested tuplets multiply: 3:2 inside 5:4 gives 15:8. Counts go in as they are, zero included, so
// a caller that divides must test them. On false the outputs are left untouched.
bool CDurationChunk::GetTupletRatio(std::int32_t& actual, std::int32_t& normal) const {
    if (m_tuplets.empty())
        return false;
    std::int64_t a = 1;
    std::int64_t n = 1;
    for (const ITuplet* tuplet : m_tuplets) {
        a = std::clamp<std::int64_t>(a * tuplet->GetActualCount(), INT32_MIN, INT32_MAX);
        n = std::clamp<std::int64_t>(n * tuplet->GetNormalCount(), INT32_MIN, INT32_MAX);
    }
    actual = static_cast<std::int32_t>(a);
    normal = static_cast<std::int32_t>(n);
    return true;
}

ITuplet* CDurationChunk::GetTuplet(int index) const {
    return index >= 0 && index < GetTupletCount() ? m_tuplets[static_cast<std::size_t>(index)] : nullptr;
}

// The tuplet is listed before it is told, so a call back into AddTuplet finds it there and the
// exchange ends. RemoveTuplet works the same way round.
void CDurationChunk::AddTuplet(ITuplet& tuplet) {
    if (m_tuplets.AddOnce(&tuplet))
        tuplet.AddMember(*this);
}

void CDurationChunk::RemoveTuplet(ITuplet& tuplet) {
    if (m_tuplets.Erase(&tuplet))
        tuplet.RemoveMember(*this);
}

void CDurationChunk::SetVoiceIndex(int voice) {
    m_voice = static_cast<std::int8_t>(voice);
    // Key 0 means not set yet. The first slot fixes it, so a chunk placed in voice 2 gets key 3
    // and keeps it when it later moves to voice 0; voice -1 leaves it at 0.
    if (m_orderKey == 0)
        m_orderKey = static_cast<std::uint8_t>(voice + 1);
}

bool CDurationChunk::ChangeVoice(int voice) {
    if (voice < 0 || voice > 3)
        return false;
    // A work list instead of recursion, so a long chain of ties does not deepen the call stack. A
    // chunk is marked visited when it is queued, which keeps one reached from two sides from being
    // queued twice.
    std::vector<CDurationChunk*> pending{this};
    std::unordered_set<const CDurationChunk*> visited{this};
    while (!pending.empty()) {
        CDurationChunk* chunk = pending.back();
        pending.pop_back();
        chunk->MoveToVoice(voice);
        for (int side = 0; side < 2; ++side) {
            CDurationChunk* tied = chunk->GetTiedStem(side);
            if (tied && visited.insert(tied).second)
                pending.push_back(tied);
        }
    }
    return true;
}

// Relies on CollectNotes giving the lowest note first, as do GetLastNote and GetNextNote. Each
// call builds a new list, so a loop over all notes is cheaper on CollectNotes itself.
CNoteBaseChunk* CDurationChunk::GetFirstNote() const {
    const std::vector<CNoteBaseChunk*> notes = CollectNotes();
    return notes.empty() ? nullptr : notes.front();
}

CNoteBaseChunk* CDurationChunk::GetLastNote() const {
    const std::vector<CNoteBaseChunk*> notes = CollectNotes();
    return notes.empty() ? nullptr : notes.back();
}

CNoteBaseChunk* CDurationChunk::GetNextNote(const CNoteBaseChunk* note) const {
    const std::vector<CNoteBaseChunk*> notes = CollectNotes();
    if (!note)
        return notes.empty() ? nullptr : notes.front();
    const auto found = std::find(notes.begin(), notes.end(), note);
    // The end test comes first, since found + 1 may not be formed from the end iterator.
    return found == notes.end() || found + 1 == notes.end() ? nullptr : *(found + 1);
}

// Reads the cached keys without computing them; after a change of spelling RefreshNoteKeys has to
// run first.
void CDurationChunk::CollectNoteKeys(std::vector<std::int32_t>& keys) const {
    for (const CNoteBaseChunk* note : CollectNotes())
        keys.push_back(note->GetCachedMidiKey());
}

void CDurationChunk::RefreshNoteKeys() {
    for (CNoteBaseChunk* note : CollectNotes()) {
        // The old key is kept for comparison, so only a note that now sounds differently passes
        // the change along its ties. The chunk's own measure is not reported here.
        const std::int32_t before = note->GetCachedMidiKey();
        note->RefreshMidiKey();
        if (note->GetCachedMidiKey() != before)
            ReportTiedOnNotes(*note, GetMeasure());
    }
}

void CDurationChunk::MoveToVoice(int voice) {
    // Both must match: a chunk already in slot 1 but with no permanent voice still has to go
    // through the event.
    if (voice == m_voice && voice == m_permanentVoice)
        return;
    if (m_event) {
        // The event gets the old slot too, because the chunk standing in the target slot moves
        // there.
        m_event->PlaceInVoice(*this, voice, m_voice);
        m_event->SyncPermanentVoices(voice);
    }
    if (CLongChunkData* beam = GetBeam())
        beam->SetVoice(voice);
}

std::int32_t CDurationChunk::GetParam(int index) const {
    switch (index) {
        case kParamDots:
            return m_dots;
        case kParamOrderKey:
            return m_orderKey;
        case kParamCode:
            return m_code;
        case kParamFermata:
            return m_fermata;
        case kParamFermataTempo:
            return m_fermataTempo;
        default:
            return 0;
    }
}

void CDurationChunk::SetParam(int index, std::int32_t value) {
    switch (index) {
        case kParamDots:
        case kParamCode:
            if (index == kParamDots)
                SetDots(value);
            else
                SetDurationCode(value);
            // Dots and the code change the chunk's length, so every later event of the measure starts elsewhere
            // and the measure's MIDI notes follow.
            if (CMeasure* measure = GetMeasure())
                measure->RecalcEventTimes(false);
            break;
        case kParamOrderKey:
            // Keeps the low 8 bits, so 257 is stored as 1.
            m_orderKey = static_cast<std::uint8_t>(value);
            break;
        case kParamFermata:
            m_fermata = static_cast<std::int8_t>(value);
            RefreshMidiMeasure();
            break;
        case kParamFermataTempo:
            SetFermataTempo(static_cast<std::int8_t>(value));
            break;
        default:
            break;
    }
}

void CDurationChunk::RefreshMidiMeasure() {
    if (m_event)
        m_event->ReportChanged();
}

// False means the beam was already this one and nothing changed, not that the beam refused.
bool CDurationChunk::SetBeam(CLongChunkData* beam) {
    if (beam == m_beam)
        return false;
    if (auto* old = dynamic_cast<CBeamChunkData*>(m_beam))
        old->RemoveStem(*this);
    // Cleared before joining, because AddStem is expected to store the new link itself through
    // StoreBeamLink.
    m_beam = nullptr;
    if (auto* joined = dynamic_cast<CBeamChunkData*>(beam))
        joined->AddStem(*this);
    else
        m_beam = beam;
    return true;
}

bool CDurationChunk::IsFirstInBeam() const {
    const CLongChunkData* beam = GetBeam();
    return beam && beam->GetFirstMember() == this;
}

bool CDurationChunk::IsHighlighted() const {
    return CChunk::IsHighlighted() || (m_event && m_event->IsHighlighted());
}

void CDurationChunk::InitReferences() {
    CChunk::InitReferences();
}

// Reads the fields in the exact order and widths of WriteBody: 13 bytes, then the source
// rectangle. A change to one needs the same change in the other.
void CDurationChunk::Load(CDizReadStream& in) {
    InitReferences();
    AddReference(kEventRow, in.ReadBE(4));
    // Goes through a signed byte so that 0xFF reads as -1, no voice, and not as 255.
    int voice = static_cast<std::int8_t>(in.ReadBE(1));
    int permanentVoice = static_cast<std::int8_t>(in.ReadBE(1));
    m_code = static_cast<int>(in.ReadBE(2));
    int dots = static_cast<int>(in.ReadBE(1));
    m_orderKey = static_cast<std::uint8_t>(in.ReadBE(1));
    m_fermata = static_cast<std::int8_t>(in.ReadBE(1));
    m_fermataTempo = static_cast<std::int8_t>(in.ReadBE(1));
    SetHidden(in.ReadBE(1) != 0);
    m_sourceRect.Read(in);
    // Values every tick computation and voice slot relies on: a file holding others is damaged.
    if (!IsValidCode(m_code) || dots > kMaxDots || !IsValidVoice(voice) || !IsValidVoice(permanentVoice)) {
        // Repair comes after the whole record has been read, so the stream stays in place for the
        // next one. Code 12 becomes 9, while a voice of 7 becomes -1 rather than the nearest slot.
        in.MarkDamaged();
        m_code = std::clamp(m_code, kBreve, kShortestCode);
        dots = std::clamp(dots, 0, kMaxDots);
        voice = IsValidVoice(voice) ? voice : -1;
        permanentVoice = IsValidVoice(permanentVoice) ? permanentVoice : -1;
    }
    m_voice = static_cast<std::int8_t>(voice);
    m_permanentVoice = static_cast<std::int8_t>(permanentVoice);
    m_dots = static_cast<std::int8_t>(dots);
}

void CDurationChunk::LinkByKind(CScoreObject* object) {
    // Called with objects of other kinds as well; only a vertical event whose id matches the one
    // Load filed gets past this.
    if (object->GetKind() != kVerticalEventKind || !HasReference(kEventRow, object->GetId()))
        return;
    if (auto* event = dynamic_cast<CVerticalEventChunk*>(object))
        event->TakeLoadedVoice(*this);
}

CScoreObject* CDurationChunk::GetOwner() const {
    // The back link alone does not prove ownership: SetVerticalEvent sets it before the event has
    // given the chunk a slot.
    return m_event && m_event->SlotOf(*this) >= 0 ? m_event : nullptr;
}

void CDurationChunk::WriteBody(CDizWriteStream& out, bool) {
    // Id 0 is written when there is no event. The time cut, horizontal shift, half-beam direction,
    // tuplets and beam are not part of this record body.
    out.WriteBE(m_event ? m_event->CScoreObject::GetId() : 0, 4);
    // The cast to an unsigned byte writes -1 as 0xFF, which Load turns back into -1.
    out.WriteBE(static_cast<std::uint8_t>(m_voice), 1);
    out.WriteBE(static_cast<std::uint8_t>(m_permanentVoice), 1);
    out.WriteBE(static_cast<std::uint32_t>(m_code), 2);
    out.WriteBE(static_cast<std::uint32_t>(m_dots), 1);
    out.WriteBE(m_orderKey, 1);
    out.WriteBE(static_cast<std::uint8_t>(m_fermata), 1);
    out.WriteBE(static_cast<std::uint8_t>(m_fermataTempo), 1);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
    m_sourceRect.Write(out);
}

TObjectId CDurationChunk::GetVerticalEventReference() const {
    return FirstReference(kEventRow);
}

}  // namespace corv
