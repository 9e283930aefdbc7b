// Undoable deletion of one MIDI event.

#include "midi/COpMidiEventDel.h"

#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/COpMidiEventIns.h"

namespace corv {

COpMidiEventDel::COpMidiEventDel(const CMidiTrackEvent& event) : COpMidiEvent(event) {}

COpMidiEventDel::COpMidiEventDel(const CMidiAtomOperation& other, std::int32_t eventId) : COpMidiEvent(other) {
    // An insertion's path ends at the measure, so the event id and the deeper level are added here
    // for GetEvent to find the event.
    Ids()[IMidiPathObject::kEvent] = eventId;
    SetDepth(IMidiPathObject::kEvent);
}

COpMidiEventDel::~COpMidiEventDel() = default;

bool COpMidiEventDel::Apply() {
    CMidiTrackEvent* event = GetEvent();
    CMidiMeasure* measure = event ? event->GetMidiMeasure() : nullptr;
    if (!measure)
        return false;
    // Copying comes before any change, so an event that cannot be cloned leaves the model as it
    // was.
    std::unique_ptr<CMidiTrackEvent> copy(event->Clone());
    if (!copy)
        return false;
    // The copy waits outside the model: it must not count as a use of the instrument meanwhile.
    const std::int32_t instrumentId = InstrumentIdOf(*copy);
    if (auto* channelEvent = dynamic_cast<CMidiEvent*>(copy.get()))
        channelEvent->SetInstrument(nullptr);
    // Both ranks have to be taken while the event and its end still lie in their measures; after
    // the removal there is nothing left to rank. An event without a placed end keeps -1.
    const int rank = measure->RankAmongEquals(event);
    const CMidiTrackEvent* end = event->GetEndEventOf();
    const int endRank = end && end->GetMidiMeasure() ? end->GetMidiMeasure()->RankAmongEquals(end) : -1;
    event->RemoveFromMeasure(*measure, true);
    // The members are set after the removal, so a refused execution leaves the state of the last
    // successful one.
    m_rank = rank;
    m_endRank = endRank;
    m_copy = std::move(copy);
    m_instrumentId = instrumentId;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiEventDel::CreateAtomInverse() const {
    if (!m_copy)
        return nullptr;
    // The inverse gets its own clone and m_copy stays here, so an inverse can be created more than
    // once. The clone has no instrument, which is why the id travels beside it.
    std::unique_ptr<CMidiTrackEvent> prototype(m_copy->Clone());
    if (!prototype)
        return nullptr;
    auto inverse = std::make_unique<COpMidiEventIns>(*this, std::move(prototype), m_instrumentId);
    inverse->SetRank(m_rank, m_endRank);
    return inverse;
}

}  // namespace corv
