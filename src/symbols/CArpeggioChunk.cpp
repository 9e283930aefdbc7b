#include "symbols/CArpeggioChunk.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CMidiSyncObject.h"
#include "model/IScoreMidi.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr int kEventRow = 0;
constexpr int kLinkRow = 2;

// One side of the chain's links, m_upper or m_lower; the class hands them in, so that the walks and relinks
// below serve both directions.
using TLinkSide = CArpeggioChunk* CArpeggioChunk::*;

// Whether the walk from `from` along `side` meets `target` (`from` itself counts).
bool Reaches(const CArpeggioChunk* from, const CArpeggioChunk* target, TLinkSide side) {
    for (const CArpeggioChunk* at = from; at; at = at->*side) {
        if (at == target)
            return true;
    }
    return false;
}

// Points `self`'s `toward` link at `other` and answers the arpeggio it pointed at before. With `bothSides` the
// old partner lets go of `self` when it pointed back, `other` lets go of the arpeggio it had on its `back` side
// when that one pointed at it, and then points back at `self`.
const CArpeggioChunk* Relink(CArpeggioChunk* self, CArpeggioChunk* other, TLinkSide toward, TLinkSide back,
                             bool bothSides) {
    CArpeggioChunk* old = self->*toward;
    if (bothSides && old && old->*back == self)
        old->*back = nullptr;
    self->*toward = other;
    if (bothSides && other) {
        CArpeggioChunk* had = other->*back;
        if (had && had->*toward == other)
            had->*toward = nullptr;
        other->*back = self;
    }
    return old;
}

}  // namespace

CArpeggioChunk::CArpeggioChunk(TObjectId id) : CChunk(kArpeggioKind, id) {}

CArpeggioChunk::~CArpeggioChunk() {
    // The twin is let go first, so that the MIDI side deletes it rather than play a chord's roll for an
    // arpeggio that is no longer there.
    Unlink();
    if (m_event && m_event->GetArpeggio() == this)
        m_event->SetArpeggio(nullptr);
    if (m_upper && m_upper->m_lower == this)
        m_upper->m_lower = nullptr;
    if (m_lower && m_lower->m_upper == this)
        m_lower->m_upper = nullptr;
}

void CArpeggioChunk::SetVerticalEvent(CVerticalEventChunk* event) {
    m_event = event;
    if (event) {
        event->SetArpeggio(this);
        event->ReportChanged();
    }
}

void CArpeggioChunk::DetachFromVerticalEvent(bool deleteArpeggio) {
    CVerticalEventChunk* event = m_event && m_event->GetArpeggio() == this ? m_event : nullptr;
    if (event)
        event->SetArpeggio(nullptr);
    m_event = nullptr;
    RefillMidiArpeggio();
    if (deleteArpeggio)
        delete this;
    // Told once the arpeggio has gone, so that the chord plays unrolled again.
    if (event)
        event->ReportChanged();
}

CMidiArpeggio* CArpeggioChunk::GetMidiArpeggio() const {
    auto* twin = dynamic_cast<IScoreMidiTwin*>(GetMidiObject());
    return twin ? twin->AsMidiArpeggio() : nullptr;
}

void CArpeggioChunk::RefillMidiArpeggio() const {
    if (auto* twin = dynamic_cast<IScoreMidiTwin*>(GetMidiObject()))
        twin->RefillMembers();
}

void CArpeggioChunk::ReportSoundChanged() const {
    if (m_event)
        m_event->ReportChanged();
}

void CArpeggioChunk::SetPitchRange(std::int32_t highest, std::int32_t lowest) {
    m_highest = highest;
    m_lowest = lowest;
    RefillMidiArpeggio();
    ReportSoundChanged();
}

void CArpeggioChunk::SetOwnPlayback(std::uint8_t playback) {
    m_playback = playback;
    ReportSoundChanged();
}

bool CArpeggioChunk::CoversStep(std::int32_t step) const {
    // After the load's checks and LinkNext's refusals a chain has no ring, so both walks end.
    const CArpeggioChunk* top = this;
    while (top->m_upper)
        top = top->m_upper;
    const CArpeggioChunk* bottom = this;
    while (bottom->m_lower)
        bottom = bottom->m_lower;
    return step <= top->m_highest && step >= bottom->m_lowest;
}

void CArpeggioChunk::SetProperty(std::uint8_t playback) {
    m_playback = playback;
    for (CArpeggioChunk* up = m_upper; up && up->m_playback != playback; up = up->m_upper)
        up->m_playback = playback;
    for (CArpeggioChunk* down = m_lower; down && down->m_playback != playback; down = down->m_lower)
        down->m_playback = playback;
    // The chain's top arpeggio plays the whole chain.
    GetTop()->RefillMidiArpeggio();
    GetTop()->ReportSoundChanged();
}

void CArpeggioChunk::ReportLinkChanged(const CArpeggioChunk* old, const CArpeggioChunk* now) const {
    // Both chains, the one left and the one joined, play anew: the limits that apply to each may have changed.
    for (const CArpeggioChunk* arpeggio : {static_cast<const CArpeggioChunk*>(this), old, now}) {
        if (arpeggio) {
            arpeggio->RefillMidiArpeggio();
            arpeggio->ReportSoundChanged();
        }
    }
}

bool CArpeggioChunk::IsAtOrAbove(const CArpeggioChunk* other) const {
    return Reaches(this, other, &CArpeggioChunk::m_upper);
}

bool CArpeggioChunk::IsAtOrBelow(const CArpeggioChunk* other) const {
    return Reaches(this, other, &CArpeggioChunk::m_lower);
}

bool CArpeggioChunk::LinkNext(CArpeggioChunk* lower, bool bothSides) {
    if (lower == m_lower)
        return true;
    // A link to an arpeggio at or above this one would close a ring.
    if (lower && (IsAtOrAbove(lower) || lower->IsAtOrBelow(this)))
        return false;
    const CArpeggioChunk* old = Relink(this, lower, &CArpeggioChunk::m_lower, &CArpeggioChunk::m_upper, bothSides);
    ReportLinkChanged(old, lower);
    return true;
}

bool CArpeggioChunk::LinkPrevious(CArpeggioChunk* upper, bool bothSides) {
    if (upper == m_upper)
        return true;
    if (upper && (IsAtOrBelow(upper) || upper->IsAtOrAbove(this)))
        return false;
    const CArpeggioChunk* old = Relink(this, upper, &CArpeggioChunk::m_upper, &CArpeggioChunk::m_lower, bothSides);
    ReportLinkChanged(old, upper);
    return true;
}

std::vector<CVerticalEventChunk*> CArpeggioChunk::GetChainEvents() const {
    const CArpeggioChunk* top = this;
    while (top->m_upper)
        top = top->m_upper;
    std::vector<CVerticalEventChunk*> events;
    for (const CArpeggioChunk* at = top; at; at = at->m_lower) {
        if (at->m_event)
            events.push_back(at->m_event);
    }
    return events;
}

bool CArpeggioChunk::ChainAcceptsPosition(std::int32_t position) const {
    for (const CVerticalEventChunk* event : GetChainEvents()) {
        std::int32_t allowed = 0;
        if (event != m_event && !event->CanMoveAloneTo(position, allowed))
            return false;
    }
    return true;
}

bool CArpeggioChunk::MoveChainWithUndo(COperationRecorder* recorder, std::int32_t position) {
    bool done = true;
    for (CVerticalEventChunk* event : GetChainEvents())
        done = event->MoveOwnPositionWithUndo(recorder, position) && done;
    return done;
}

CArpeggioChunk* CArpeggioChunk::GetTop() {
    CArpeggioChunk* top = this;
    while (top->m_upper)
        top = top->m_upper;
    return top;
}

CArpeggioChunk* CArpeggioChunk::GetBottom() {
    CArpeggioChunk* bottom = this;
    while (bottom->m_lower)
        bottom = bottom->m_lower;
    return bottom;
}

namespace {

// The note of the event's chords that `better` prefers: of each chord the note `pick` answers.
template <typename TPick, typename TBetter>
CNoteChunk* FindEventNote(const CVerticalEventChunk* event, TPick pick, TBetter better) {
    CNoteChunk* found = nullptr;
    for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
        CNoteChunk* note = stem ? pick(*stem) : nullptr;
        if (note && (!found || better(note->GetPitch(), found->GetPitch())))
            found = note;
    }
    return found;
}

}  // namespace

CNoteChunk* CArpeggioChunk::GetTopNote() {
    return FindEventNote(
        GetTop()->m_event, [](const CStemChunk& stem) { return stem.GetHighestNote(); },
        [](std::int32_t a, std::int32_t b) { return a > b; });
}

CNoteChunk* CArpeggioChunk::GetBottomNote() {
    return FindEventNote(
        GetBottom()->m_event, [](const CStemChunk& stem) { return stem.GetLowestNote(); },
        [](std::int32_t a, std::int32_t b) { return a < b; });
}

void CArpeggioChunk::Select() {
    if (IsSelected())
        return;
    CChunk::Select();
    if (m_upper)
        m_upper->Select();
    if (m_lower)
        m_lower->Select();
}

void CArpeggioChunk::Deselect() {
    if (!IsSelected())
        return;
    CChunk::Deselect();
    if (m_upper)
        m_upper->Deselect();
    if (m_lower)
        m_lower->Deselect();
}

void CArpeggioChunk::InitReferences() {
    PrepareReferences(3);
}

void CArpeggioChunk::Load(CDizReadStream& in) {
    InitReferences();
    AddReference(kEventRow, in.ReadBE(4));
    AddReference(kLinkRow, in.ReadBE(4));
    AddReference(kLinkRow, in.ReadBE(4));
    m_style = static_cast<std::uint8_t>(in.ReadBE(1));
    in.ReadBE(m_highest, 4);
    in.ReadBE(m_lowest, 4);
    m_playback = static_cast<std::uint8_t>(in.ReadBE(1));
}

void CArpeggioChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    const auto idOf = [selectionOnly](const CChunk* chunk) -> std::uint32_t {
        return chunk && (!selectionOnly || chunk->IsMarked()) ? chunk->CScoreObject::GetId() : 0;
    };
    out.WriteBE(m_event ? m_event->CScoreObject::GetId() : 0, 4);
    out.WriteBE(idOf(m_upper), 4);
    out.WriteBE(idOf(m_lower), 4);
    out.WriteBE(m_style, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_highest), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_lowest), 4);
    out.WriteBE(m_playback, 1);
}

void CArpeggioChunk::LinkByKind(CScoreObject* object) {
    const TObjectId id = object->GetId();
    if (object->GetKind() == kArpeggioKind && object != this) {
        auto* other = static_cast<CArpeggioChunk*>(object);
        if (GetReference(kLinkRow, 0) == id && !m_upper)
            m_upper = other;
        else if (GetReference(kLinkRow, 1) == id && !m_lower)
            m_lower = other;
    } else if (object->GetKind() == kVerticalEventKind && FirstReference(kEventRow) == id && !m_event) {
        m_event = dynamic_cast<CVerticalEventChunk*>(object);
    }
}

void CArpeggioChunk::AfterLoad() {
    // A link counts only when the other side returns it.
    if (m_upper && m_upper->m_lower != this)
        m_upper = nullptr;
    if (m_lower && m_lower->m_upper != this)
        m_lower = nullptr;
    // Links returned both ways can still close a ring: walking up from here comes back here. Breaking the ring
    // above this arpeggio leaves a chain with this one at its top.
    int steps = 0;
    for (CArpeggioChunk* at = m_upper; at; at = at->m_upper) {
        if (at == this || ++steps > 0xFFFF) {
            if (m_upper && m_upper->m_lower == this)
                m_upper->m_lower = nullptr;
            m_upper = nullptr;
            break;
        }
    }
    // The event must hold this arpeggio as its own.
    if (m_event && m_event->GetArpeggio() != this)
        m_event = nullptr;
}

CScoreObject* CArpeggioChunk::GetOwner() const {
    return m_event && m_event->GetArpeggio() == this ? m_event : nullptr;
}

}  // namespace corv
