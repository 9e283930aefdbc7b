/*
 * Keeps a tempo span's list of vertical events in step with two other parties: the span data of
 * each event and the span's MIDI twin. The list is emptied and filled again from the anchors
 * whenever the pieces are rebuilt, and its first and last entries give the ticks between which the
 * tempo changes. The accelerando class adds a kind and a custom text; choosing a kind also sets
 * both percentages, so loading and copying assign the kind directly and then the stored values.
 */
#include "spans/CAccelerandoChunkData.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CScorePainter.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "model/IMidiSystemClock.h"
#include "platform/CodePage.h"
#include "spans/INoteGroupTwin.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The event's tick in the MIDI model: its system's start plus its time, null without a MIDI system.
bool EventTick(const CVerticalEventChunk& event, std::int64_t extra, std::int32_t& tick) {
    const CMeasure* measure = MeasureOfChunk(&event);
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    const IMidiSystemClock* clock = system ? system->GetMidiSystem() : nullptr;
    if (!clock)
        return false;
    // The sum is made in 64 bits, so a large event time plus a long duration cannot overflow
    // before the conversion. `extra` is score time, not ticks.
    tick = clock->GetStartTick() + clock->ScoreTimeToTicks(std::int64_t{event.GetTime()} + extra);
    return true;
}

}  // namespace

// The list is emptied before the events let go, so a call back into the span during the loop finds
// no events. The twin is not told here.
CTempoChunkData::~CTempoChunkData() {
    const std::vector<CVerticalEventChunk*> events = std::move(m_events);
    m_events.clear();
    for (CVerticalEventChunk* event : events)
        event->RemoveSpanData(*this);
}

CVerticalEventChunk* CTempoChunkData::GetFirstAssociated() const {
    return m_events.empty() ? nullptr : m_events.front();
}

CVerticalEventChunk* CTempoChunkData::GetLastAssociated() const {
    return m_events.empty() ? nullptr : m_events.back();
}

void CTempoChunkData::CollectMembers(std::vector<CScoreObject*>& list) const {
    list.insert(list.end(), m_events.begin(), m_events.end());
}

CChunk* CTempoChunkData::GetFirstMember() const {
    return GetFirstAssociated();
}

CChunk* CTempoChunkData::GetLastMember() const {
    return GetLastAssociated();
}

void CTempoChunkData::AddAssociated(CVerticalEventChunk& event) {
    if (std::find(m_events.begin(), m_events.end(), &event) != m_events.end())
        return;
    m_events.push_back(&event);
    event.AddSpanData(*this);
    TellTwinAboutEvent(event, true);
}

void CTempoChunkData::RemoveAssociated(CVerticalEventChunk& event) {
    const auto it = std::find(m_events.begin(), m_events.end(), &event);
    if (it == m_events.end())
        return;
    m_events.erase(it);
    event.RemoveSpanData(*this);
    TellTwinAboutEvent(event, false);
}

void CTempoChunkData::ReleaseMembers() {
    while (!m_events.empty())
        RemoveAssociated(*m_events.back());
}

// The covered events are collected into a list of their own, so joining them does not disturb the
// walk over the bars. Events covered before and after leave and join again.
void CTempoChunkData::Reassociate() {
    ReleaseMembers();
    for (CVerticalEventChunk* event : CoveredEvents())
        AddAssociated(*event);
}

void CTempoChunkData::RebuildPieces() {
    CAnchoredSpanData::RebuildPieces();
    Reassociate();
}

void CTempoChunkData::ForgetMember(CChunk& member) {
    const auto it = std::find(m_events.begin(), m_events.end(), &member);
    if (it == m_events.end())
        return;
    // The pointer is copied out because erasing invalidates the iterator. The twin call below
    // still reads the event's voice slots and its measure, so the event has to be intact when it
    // reports that it is going.
    CVerticalEventChunk* event = *it;
    m_events.erase(it);
    TellTwinAboutEvent(*event, false);
}

// Slots that are empty or hold something other than a chord are passed over. An event without
// chords still reaches the twin with an empty list, which refreshes the event's measure.
void CTempoChunkData::TellTwinAboutEvent(const CVerticalEventChunk& event, bool joined) const {
    std::vector<const CStemChunk*> chords;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const auto* chord = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(slot)))
            chords.push_back(chord);
    }
    TellNoteGroupTwin(*this, chords, MeasureOfChunk(&event), joined);
}

std::int32_t CTempoChunkData::GetStartTick() const {
    std::int32_t tick = 0;
    return m_events.empty() || !EventTick(*m_events.front(), 0, tick) ? 0 : tick;
}

std::int32_t CTempoChunkData::GetEndTick() const {
    std::int32_t tick = 0;
    if (m_events.empty())
        return 0;
    const CVerticalEventChunk& last = *m_events.back();
    // The duration is added in score time and converted together with the event's time: an event
    // at 0x4000 lasting 0x2000 ends at the system's start tick plus the ticks of 0x6000.
    return EventTick(last, last.GetLongestDuration(false), tick) ? tick : 0;
}

void CTempoChunkData::SetBeginValue(int value) {
    m_begin = value;
    RefreshTwin();
}

void CTempoChunkData::SetEndValue(int value) {
    m_end = value;
    RefreshTwin();
}

// Sets both values without refreshing the twin, unlike the two setters above, because it also
// serves loading, copying and the choice of a kind.
void CTempoChunkData::SetValues(int begin, int end) {
    m_begin = begin;
    m_end = end;
}

void CAccelerandoChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                             std::int32_t space) const {
    const auto* data = dynamic_cast<const CAccelerandoChunkData*>(GetData());
    if (!data)
        return;
    // Pushed only after the data check, so that the early return leaves no colour on the painter's
    // stack; the single pop below matches it.
    painter.PushColor(ColorFlags(flags), -1);
    const std::string text = data->GetUncommonName();
    if (!text.empty())
        painter.DrawTempoChangeCustomText(boxLeft, data->GetBasePitch(), text, flags, ShowsContinuation(flags),
                                          SpanStart(boxLeft), boxLeft, boxRight, SpanEnd(boxRight, space));
    else
        painter.DrawTempoChangeText(boxLeft, data->GetBasePitch(), data->GetSubtype(), flags, ShowsContinuation(flags),
                                    SpanStart(boxLeft), boxLeft, boxRight, SpanEnd(boxRight, space));
    painter.PopColor(1);
}

CAccelerandoChunkData::CAccelerandoChunkData(TObjectId id) : CTempoChunkData("acc", id) {}

void CAccelerandoChunkData::SetSubtype(int subtype) {
    switch (subtype) {
        case kDecelerando:
            m_subtype = kDecelerando;
            SetValues(100, 35);
            break;
        case kRitenuto:
            m_subtype = kRitenuto;
            SetValues(100, 50);
            break;
        default:
            m_subtype = kAccelerando;
            SetValues(100, 150);
            break;
    }
}

void CAccelerandoChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    const auto* source = dynamic_cast<const CAccelerandoChunkData*>(&other);
    if (!source)
        return;
    // Assigned directly, since SetSubtype would put the kind's standard ramp in place of the
    // source's percentages.
    m_subtype = source->m_subtype;
    SetBasePitch(source->GetBasePitch());
    SetValues(source->GetBeginValue(), source->GetEndValue());
    m_text = source->m_text;
}

// The reads follow the order and widths of WriteBody; a field added to one has to be added to the
// other.
void CAccelerandoChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    SetBasePitch(static_cast<std::int32_t>(in.ReadBE(4)));
    // A damaged subtype reads as an accelerando; the percentages stay as stored.
    const int subtype = static_cast<int>(in.ReadBE(2));
    m_subtype = subtype == kDecelerando || subtype == kRitenuto ? subtype : kAccelerando;
    // Read in two statements, because the order in which a call evaluates its arguments is not
    // fixed and the begin value comes first in the record.
    const int begin = static_cast<int>(in.ReadBE(2));
    const int end = static_cast<int>(in.ReadBE(2));
    SetValues(begin, end);
    if (in.GetVersion() > kLastVersionWithoutText)
        m_text = in.ReadString(kTextCodeUtf8);
}

void CAccelerandoChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint32_t>(GetBasePitch()), 4);
    out.WriteBE(static_cast<std::uint16_t>(m_subtype), 2);
    out.WriteBE(static_cast<std::uint16_t>(GetBeginValue()), 2);
    out.WriteBE(static_cast<std::uint16_t>(GetEndValue()), 2);
    out.WriteString(m_text, kTextCodeUtf8);
}

CAnchoredSpanPiece* CAccelerandoChunkData::MakePiece(TObjectId id) {
    return new CAccelerandoChunk(GetPieceKind(), id, *this);
}

}  // namespace corv
