/*
 * Keeps one part of the MIDI model: its tracks, its systems (the stretches of bars the tracks
 * share) and the styles handed to new tracks. Tracks and systems form a grid, each system having
 * one slot per track, so inserting or removing either also updates slot numbers, indexes and
 * links. The time functions turn ticks into positions of measure, beat and tick and back by
 * walking the systems, and text input and output build on them. Changed measures gather in a
 * pending list until FlushPendingUpdates resets them and, on request, regenerates them in score
 * order.
 */
#include "midi/CMidiPart.h"

#include "midi/CMidiStyles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/MidiCaptions.h"
#include "midi/MidiStatus.h"
#include "midi/MidiViewHints.h"
#include "midi/OwnedObjects.h"
#include "model/CPart.h"
#include "model/CRepeatStructure.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CNoteBaseChunk.h"

namespace corv {

namespace {

constexpr std::int32_t kMaxTick = std::numeric_limits<std::int32_t>::max();

// Ticks are added up in 64 bits and saturated here, so a sum past the 32-bit range does not wrap
// to a negative time: 2147483000 + 1920 gives 2147483647, and a negative sum gives 0.
std::int32_t ClampTick(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, kMaxTick));
}

// Reads one decimal number the way the "%d" of a formatted read does: leading white space, an optional sign,
// at least one digit. False (and `at` unchanged) when there is none or it does not fit 32 bits.
bool ReadInt(const std::string& text, std::size_t& at, std::int32_t& value) {
    std::size_t pos = at;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    // std::from_chars takes a minus but no plus, so the plus is skipped by hand; the check below
    // then refuses "+-5", which would otherwise read as -5.
    const bool plus = pos < text.size() && text[pos] == '+';
    if (plus)
        ++pos;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || (plus && *first == '-'))
        return false;
    at = static_cast<std::size_t>(end - text.data());
    return true;
}

}  // namespace

CMidiPart::CMidiPart(std::int32_t id, CMidi* midi)
    : CMidiRangeSelectionObject(id), m_midi(midi), m_styles(std::make_unique<CMidiStylesGroup>()) {}

CMidiPart::~CMidiPart() {
    // Both lists hold plain pointers to measures of the tracks, so they are emptied before the
    // tracks go.
    m_pending.clear();
    m_work.clear();
    // The tracks go first: their measures still look at their systems while they die.
    m_tracks.clear();
    m_systems.clear();
}

CPart* CMidiPart::GetScorePart() const {
    return dynamic_cast<CPart*>(GetScoreObject());
}

// The play order for playback from the score: the selected systems if there are any, otherwise the
// part's full play order. Null for a part without a score part or system manager.
std::unique_ptr<CRepeatStructure> CMidiPart::BuildRepeatStructure() const {
    const CPart* scorePart = GetScorePart();
    const CSystemManager* manager = scorePart ? scorePart->GetSystemManager() : nullptr;
    if (!manager)
        return nullptr;
    auto order = std::make_unique<CRepeatStructure>();
    order->Clear();
    // Takes only the first unbroken run of systems with a selection. With selected measures in
    // systems 2, 3 and 5 the order holds 2 and 3, because system 4 ends the loop.
    for (int index = 0; index < manager->GetSystemCount(); ++index) {
        CSystem* system = manager->GetSystem(index);
        if (system && system->HasSelectedMeasure())
            order->Append(PlaybackOrderEntry{index, system, 0});
        else if (!order->IsEmpty())
            break;
    }
    if (order->IsEmpty())
        scorePart->BuildPlayOrder(*order);
    return order;
}

std::string CMidiPart::GetName() const {
    if (const CPart* part = GetScorePart())
        return part->GetName();
    return m_name;
}

std::string CMidiPart::GetCaption(bool shortForm) const {
    return MidiPartCaption(static_cast<unsigned>(m_partIndex + 1), GetName(), shortForm);
}

// Leaves a part with no systems and a single track, the conductor in slot 0. The styles group is
// not cleared, so InsertTrack copies the existing styles into the new conductor. Without a CMidi
// the track gets the id 0.
void CMidiPart::Reset() {
    m_pending.clear();
    m_work.clear();
    m_tracks.clear();
    // A plain pointer into the tracks just destroyed; it must not outlive them.
    m_drumTrack = nullptr;
    m_systems.clear();
    InsertTrack(0, std::make_unique<CMidiTrack>(m_midi ? m_midi->NewObjectId() : 0, this, true));
}

// The conductor counts as one track whenever there are tracks; an empty part gives 0 in both
// forms, not -1.
int CMidiPart::GetTrackCount(bool excludeConductor) const {
    const int count = static_cast<int>(m_tracks.size());
    return excludeConductor && count > 0 ? count - 1 : count;
}

CMidiTrack* CMidiPart::GetTrack(int index) const {
    return OwnedAt(m_tracks, index);
}

int CMidiPart::IndexOfTrack(const CMidiTrack* track) const {
    return IndexOfOwned(m_tracks, track);
}

CMidiTrack* CMidiPart::FindTrackById(std::int32_t id) const {
    return FindOwnedById(m_tracks, id);
}

void CMidiPart::RenumberTracks(int from) {
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < m_tracks.size(); ++i)
        m_tracks[i]->SetSlotIndex(static_cast<int>(i));
}

void CMidiPart::RenumberGlobalTracks() {
    if (m_midi)
        m_midi->RenumberGlobalTracks();
}

void CMidiPart::Notify(const CHint& hint) const {
    if (m_midi)
        m_midi->NotifyViews(hint);
}

// Takes ownership and returns the plain pointer, or null for a null track. The index is clamped,
// so a too large one appends. The track may bring measures with it: they are paired with the
// systems in order, and measures left over get new systems at the end.
CMidiTrack* CMidiPart::InsertTrack(int index, std::unique_ptr<CMidiTrack> track) {
    if (!track)
        return nullptr;
    if (m_midi)
        m_midi->StopUnlessRecording();
    index = std::clamp(index, 0, GetTrackCount(false));
    CMidiTrack* inserted = track.get();
    inserted->GetStyles().CopyFrom(*m_styles);
    m_tracks.insert(m_tracks.begin() + index, std::move(track));
    RenumberTracks(index);
    RenumberGlobalTracks();
    int next = 0;
    // Each system opens a slot at the index even when the track has no measure for it, which keeps
    // the slot numbers equal to the track numbers in all systems.
    for (const auto& system : m_systems) {
        system->InsertMeasureSlot(index);
        if (CMidiMeasure* measure = inserted->GetMeasure(next)) {
            system->SetMeasureSlot(index, measure);
            measure->SetSystem(system.get());
            ++next;
        }
    }
    // A track with five measures in a part of three systems gets two more systems here. They are
    // made with EMeasures::None, since the measure already exists and InsertSystem would otherwise
    // add another one to this track.
    while (CMidiMeasure* measure = inserted->GetMeasure(next)) {
        CMidiSystem* system = InsertSystem(m_midi ? m_midi->NewObjectId() : 0, GetSystemCount(), EMeasures::None);
        system->SetMeasureSlot(index, measure);
        measure->SetSystem(system);
        ++next;
    }
    Notify(CMidiTrackInsertHint(kMidiHintTrackInserted, *inserted, inserted->GetId()));
    return inserted;
}

CMidiTrack* CMidiPart::AppendTrack(std::unique_ptr<CMidiTrack> track) {
    return InsertTrack(GetTrackCount(false), std::move(track));
}

// Hands the track over to the caller, or gives null when it is not in this part. Views hear of it
// twice: before the removal, while the track still stands in its slot, and after it, when tracks
// and systems are consistent again.
std::unique_ptr<CMidiTrack> CMidiPart::TakeTrack(CMidiTrack* track) {
    if (m_midi)
        m_midi->StopUnlessRecording();
    const int index = IndexOfTrack(track);
    if (index < 0 || track->GetSlotIndex() < 0)
        return nullptr;
    Notify(CMidiTrackRemoveHint(kMidiHintTrackRemoving, *track, track->GetId()));
    // A copy, because RemovePending erases from m_pending during the loop. A measure of the taken
    // track must not stay queued, as the next flush would work on a track that has left the part.
    const std::vector<CMidiMeasure*> pending = m_pending;
    for (CMidiMeasure* measure : pending) {
        if (measure->GetTrack() == track)
            RemovePending(measure);
    }
    std::unique_ptr<CMidiTrack> taken = std::move(m_tracks[static_cast<std::size_t>(index)]);
    if (track == m_drumTrack)
        m_drumTrack = nullptr;
    m_tracks.erase(m_tracks.begin() + index);
    RenumberTracks(index);
    RenumberGlobalTracks();
    for (const auto& system : m_systems)
        system->RemoveMeasureSlot(index);
    Notify(CMidiTrackRemoveHint(kMidiHintTrackRemoved, *taken, taken->GetId()));
    return taken;
}

// The returned owner is dropped at once, which deletes the track.
void CMidiPart::RemoveTrack(CMidiTrack* track) {
    TakeTrack(track);
}

CMidiTrackEvent* CMidiPart::FindEventById(std::int32_t id) const {
    for (const auto& track : m_tracks) {
        if (CMidiTrackEvent* event = track->FindEventById(id))
            return event;
    }
    return nullptr;
}

// Inserts an empty track and gives it one measure for each existing system, so that events moved
// into it find a measure at any time the systems cover. The end of track is set after the measures
// are in place.
CMidiTrack* CMidiPart::AddChannelTrack(int slot, std::int32_t endTick) {
    auto created = std::make_unique<CMidiTrack>(m_midi ? m_midi->NewObjectId() : 0, this, false);
    CMidiTrack* track = InsertTrack(slot, std::move(created));
    for (const auto& system : m_systems)
        track->AddMeasure(std::make_unique<CMidiMeasure>(m_midi ? m_midi->NewObjectId() : 0), system.get());
    track->SetEndOfTrack(endTick);
    return track;
}

// Spreads the events of track 0 over new tracks: one track for all channels, or one for each
// channel in use. Does nothing without a track 0 or without systems.
void CMidiPart::SplitChannelsToTracks(bool perChannel) {
    CMidiTrack* source = GetTrack(0);
    if (!source || m_systems.empty())
        return;
    const CMidiTrackEvent* sourceEnd = source->GetEndOfTrack();
    // Without an end-of-track event the new tracks end where the last system ends.
    const std::int32_t endTick = sourceEnd ? sourceEnd->GetTime() : GetEndTime();
    TChannelTracks channelTracks{};
    CMidiTrack* defaultTrack = source;
    if (!perChannel) {
        defaultTrack = AddChannelTrack(GetTrackCount(false), endTick);
        channelTracks.fill(defaultTrack);
    } else {
        std::array<bool, kMidiChannelCount> used{};
        for (const auto& [instrument, count] : source->GetInstrumentUses()) {
            if (count > 0)
                used[instrument->GetChannel() & 0x0F] = true;
        }
        // New tracks follow the conductor in channel order: with channels 0 and 9 in use, channel
        // 0 goes to slot 1 and channel 9 to slot 2. Unused channels keep a null entry in the
        // table.
        int next = 1;
        for (std::size_t channel = 0; channel < used.size(); ++channel) {
            if (used[channel])
                channelTracks[channel] = AddChannelTrack(next++, endTick);
        }
        // The default track is the one in slot 1. If the part still has only track 0, the source
        // itself remains the default.
        if (GetTrackCount(false) > 1)
            defaultTrack = GetTrack(1);
    }
    source->MoveEventsToTracks(channelTracks, defaultTrack);
}

void CMidiPart::SortEvents(int mode) {
    for (const auto& track : m_tracks)
        track->SortEvents(mode);
}

CMidiSystem* CMidiPart::GetFirstSystem() const {
    return m_systems.empty() ? nullptr : m_systems.front().get();
}

CMidiSystem* CMidiPart::GetLastSystem() const {
    return m_systems.empty() ? nullptr : m_systems.back().get();
}

CMidiSystem* CMidiPart::GetSystem(int index) const {
    return OwnedAt(m_systems, index);
}

// Uses the index stored in the system instead of searching, and confirms it by looking the system
// up again. This relies on RelinkSystems after each insertion or removal; a null system or one of
// another part gives -1.
int CMidiPart::IndexOfSystem(const CMidiSystem* system) const {
    return system && system->GetPart() == this && GetSystem(system->GetIndex()) == system ? system->GetIndex() : -1;
}

CMidiSystem* CMidiPart::FindSystemById(std::int32_t id) const {
    return FindOwnedById(m_systems, id);
}

// Zero-based number of the system's first measure. A system may hold several measures, so the
// number differs from the index: with counts of 1, 4 and 1 the third system starts at measure 5.
int CMidiPart::GetFirstMeasureNumber(const CMidiSystem* system) const {
    const int index = IndexOfSystem(system);
    if (index < 0)
        return -1;
    int number = 0;
    for (int i = 0; i < index; ++i)
        number += m_systems[static_cast<std::size_t>(i)]->GetMeasureCount();
    return number;
}

int CMidiPart::GetLastMeasureNumber() const {
    return m_systems.empty() ? 0 : GetFirstMeasureNumber(GetLastSystem()) + 1;
}

// The last system that starts at or before the tick; relies on the starts ascending. With
// exclusive set, a tick on a boundary belongs to the system before it: for starts 0 and 1920, tick
// 1920 gives the second system, or the first when exclusive. A tick before all starts gives the
// first system, and only an empty part gives null.
CMidiSystem* CMidiPart::FindSystemAt(std::int32_t tick, bool exclusive) const {
    if (m_systems.empty())
        return nullptr;
    CMidiSystem* found = nullptr;
    for (const auto& system : m_systems) {
        const std::int32_t start = system->GetStartTick();
        if (exclusive ? start >= tick : start > tick)
            break;
        found = system.get();
    }
    return found ? found : GetFirstSystem();
}

// Gives the same answer as FindSystemAt but walks the links from a system already known, which is
// short when the tick is close to it. At most one of the two loops moves. A null start or one of
// another part falls back to the full search.
CMidiSystem* CMidiPart::FindSystemNear(CMidiSystem* from, std::int32_t tick, bool exclusive) const {
    if (!from || from->GetPart() != this)
        return FindSystemAt(tick, exclusive);
    const auto starts = [&](const CMidiSystem* system) {
        return exclusive ? system->GetStartTick() < tick : system->GetStartTick() <= tick;
    };
    CMidiSystem* system = from;
    while (system->GetNext() && starts(system->GetNext()))
        system = system->GetNext();
    while (system->GetPrevious() && !starts(system))
        system = system->GetPrevious();
    return system;
}

std::int32_t CMidiPart::GetEndTime() const {
    const CMidiSystem* last = GetLastSystem();
    return last ? ClampTick(static_cast<std::int64_t>(last->GetStartTick()) + last->GetLength()) : 0;
}

// Starts one system before the changed place, since that one has a new next neighbour.
void CMidiPart::RelinkSystems(int from) {
    // Links before the changed place stand as they were; a part read from a long file appends thousands.
    for (auto i = static_cast<std::size_t>(std::max(0, from - 1)); i < m_systems.size(); ++i) {
        ILinkedItem* previous = i > 0 ? m_systems[i - 1].get() : nullptr;
        ILinkedItem* next = i + 1 < m_systems.size() ? m_systems[i + 1].get() : nullptr;
        m_systems[i]->SetItemLinks(previous, next);
        // The system before the changed place only got a new neighbour; its index still holds.
        if (static_cast<int>(i) >= from)
            m_systems[i]->SetIndex(static_cast<int>(i));
    }
}

// Inserts a system of one measure at the clamped index and, depending on the mode, an empty
// measure into the tracks. The links and indexes are renewed before any measure is added, so the
// system already knows its place by then.
CMidiSystem* CMidiPart::InsertSystem(std::int32_t id, int index, EMeasures measures) {
    if (m_midi)
        m_midi->StopUnlessRecording();
    index = std::clamp(index, 0, GetSystemCount());
    auto created = std::make_unique<CMidiSystem>(id, this);
    CMidiSystem* system = created.get();
    m_systems.insert(m_systems.begin() + index, std::move(created));
    RelinkSystems(index);
    system->SetMeasureCount(1);
    const bool linked = GetScorePart() != nullptr;
    for (const auto& track : m_tracks) {
        // TracksWithoutStaff adds measures only in a part with a score part, and only to tracks
        // that have no staff; in a part without a score it adds none.
        const bool wanted = measures == EMeasures::AllTracks ||
                            (measures == EMeasures::TracksWithoutStaff && linked && !track->GetStaff());
        if (!wanted)
            continue;
        // The track's measures before this system: one for each earlier system that holds one.
        // Appended at the end, every measure the track has lies before it.
        int position = index == GetSystemCount() - 1 ? track->GetMeasureCount() : 0;
        // A track may lack a measure in some systems, so its measure position can be lower than
        // the system index. Inserting at index 2 into a track with a measure in system 0 but none
        // in system 1 gives position 1.
        for (int i = 0; i < index && index != GetSystemCount() - 1; ++i) {
            if (m_systems[static_cast<std::size_t>(i)]->GetMeasure(track->GetSlotIndex()))
                ++position;
        }
        track->InsertMeasure(position, std::make_unique<CMidiMeasure>(m_midi ? m_midi->NewObjectId() : 0), system);
    }
    return system;
}

CMidiSystem* CMidiPart::AppendSystem(bool allTracks) {
    return InsertSystem(m_midi ? m_midi->NewObjectId() : 0, GetSystemCount(), allTracks);
}

void CMidiPart::RemoveSystem(CMidiSystem* system) {
    const int index = IndexOfSystem(system);
    if (index < 0)
        return;
    if (m_midi)
        m_midi->StopUnlessRecording();
    // The measures belong to the tracks, so each is removed from its own track before the system
    // goes.
    for (int slot = 0; slot < system->GetMeasureCountOfTracks(); ++slot) {
        CMidiMeasure* measure = system->GetMeasure(slot);
        CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
        if (track)
            track->RemoveMeasure(measure, false);
    }
    // Kept alive until the function ends: the list is closed, relinked and the following starts
    // are recomputed before the system is destroyed.
    std::unique_ptr<CMidiSystem> removed = std::move(m_systems[static_cast<std::size_t>(index)]);
    m_systems.erase(m_systems.begin() + index);
    RelinkSystems(index);
    if (CMidiSystem* next = GetSystem(index))
        next->RecomputeStarts();
}

// Works back from the end and stops at the first system holding an event, so nothing with content
// is lost. With ten systems, a count of 4 and an event in the seventh, the last three go and seven
// remain.
void CMidiPart::RemoveEmptySystemsPast(int count) {
    while (GetSystemCount() > std::max(count, 0)) {
        CMidiSystem* last = GetLastSystem();
        for (int slot = 0; slot < last->GetMeasureCountOfTracks(); ++slot) {
            if (const CMidiMeasure* measure = last->GetMeasure(slot); measure && measure->GetEventCount() > 0)
                return;
        }
        RemoveSystem(last);
    }
}

// Finds the system for the tick and appends systems until one reaches it; an empty part gets its
// first one this way. If the last system ends at 1920, tick 1920 needs a new system, but with
// exclusive set it still fits. The comparison is in 64 bits so that adding 1 to the end cannot
// overflow.
CMidiSystem* CMidiPart::ExtendTo(std::int32_t tick, bool exclusive) {
    CMidiSystem* system = FindSystemAt(tick, exclusive);
    while (!system ||
           static_cast<std::int64_t>(tick) >= static_cast<std::int64_t>(system->GetEndTime()) + (exclusive ? 1 : 0)) {
        CMidiSystem* appended = AppendSystem(true);
        if (!appended || appended == system)
            return nullptr;
        system = appended;
    }
    return system;
}

// All results are zero-based, and an empty part gives 0, 0, 0. For example, with 480 ticks a beat
// and one system of three 4/4 measures, tick 5000 gives measure 2 with 1160 ticks left, which is
// beat 2 and tick 200.
void CMidiPart::TimeToPosition(std::int32_t tick, std::int32_t& measure, std::int32_t& beat,
                               std::int32_t& tickInBeat) const {
    measure = 0;
    beat = 0;
    tickInBeat = 0;
    const CMidiSystem* system = GetFirstSystem();
    if (!system)
        return;
    tick = std::max(tick, 0);
    std::int64_t number = 0;
    // Stops at the last system even when the tick lies beyond its end; the division below then
    // goes on counting bars of that system's length.
    while (system->GetEndTime() <= tick && system->GetNext()) {
        number += system->GetMeasureCount();
        system = system->GetNext();
    }
    std::int32_t rest = tick - system->GetStartTick();
    const std::int32_t perMeasure = system->GetTicksPerMeasure();
    if (perMeasure > 0 && rest >= perMeasure) {
        number += rest / perMeasure;
        rest %= perMeasure;
    }
    measure = ClampTick(number);
    beat = system->TicksToBeats(rest, tickInBeat);
}

// The inverse of TimeToPosition: measure 2, beat 2, tick 200 in 4/4 with 480 ticks a beat gives
// 3840 + 960 + 200 = 5000. A negative part or a part without systems gives 0.
std::int32_t CMidiPart::PositionToTime(std::int32_t measure, std::int32_t beat, std::int32_t tick) const {
    const CMidiSystem* system = GetFirstSystem();
    if (measure < 0 || beat < 0 || tick < 0 || !system)
        return 0;
    std::int64_t sum = 0;
    std::int64_t left = measure;
    // Whole systems passed; a position beyond the last system goes on with its bar length.
    auto walk = [&]() {
        while (left >= system->GetMeasureCount() && system->GetNext()) {
            sum += system->GetLength();
            left -= system->GetMeasureCount();
            system = system->GetNext();
        }
    };
    walk();
    const std::int32_t numerator = system->GetNumerator();
    if (numerator > 0 && beat >= numerator) {
        // Each numerator's worth of beats is one more bar.
        left += beat / numerator;
        beat %= numerator;
        // The carried bars may lead into a later system, so the walk runs again. In 4/4, measure 0
        // and beat 5 become measure 1 and beat 1, and the bar and beat lengths below are those of
        // the system reached.
        walk();
    }
    sum += left * system->GetTicksPerMeasure();
    sum += static_cast<std::int64_t>(beat) * system->GetTicksPerBeat() + tick;
    return ClampTick(sum);
}

MidiTimeDisplay CMidiPart::GetTimeDisplay() const {
    return m_midi ? m_midi->GetTimeDisplay() : MidiTimeDisplay::MeasureBeatTick;
}

// FormatTime and FormatPosition call each other, but only in opposite display modes: here the call
// is made when ticks are not shown, there when they are. A change to one condition must keep this,
// or the calls would not end.
std::string CMidiPart::FormatTime(std::int32_t tick) const {
    if (GetTimeDisplay() == MidiTimeDisplay::Ticks)
        return std::to_string(static_cast<std::uint32_t>(tick));
    std::int32_t measure = 0;
    std::int32_t beat = 0;
    std::int32_t inBeat = 0;
    TimeToPosition(tick, measure, beat, inBeat);
    return FormatPosition(measure, beat, inBeat);
}

std::string CMidiPart::FormatPosition(std::int32_t measure, std::int32_t beat, std::int32_t tick) const {
    if (GetTimeDisplay() == MidiTimeDisplay::Ticks)
        return FormatTime(PositionToTime(measure, beat, tick));
    char text[48];
    // The text counts measures and beats from 1 but ticks from 0, so 2, 2, 200 becomes "3:3:0200".
    // Three numbers of ten digits with their colons fit the buffer.
    std::snprintf(text, sizeof text, "%u:%u:%04u", static_cast<unsigned>(measure) + 1u,
                  static_cast<unsigned>(beat) + 1u, static_cast<unsigned>(tick));
    return text;
}

// Gives -1 for a text that is no time. In the position form at least measure and beat are needed:
// "3:2" is accepted with tick 0, "3" is not.
std::int32_t CMidiPart::ParseTime(const std::string& text) const {
    if (GetTimeDisplay() == MidiTimeDisplay::Ticks) {
        std::size_t pos = 0;
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
        if (error != std::errc() || value < 0)
            return -1;
        // A number other than 0 is taken even with characters after it, so "12x" reads as 12. A 0
        // counts only when the text ends there; "0x" gives -1.
        if (value != 0)
            return value;
        return end == text.data() + text.size() ? 0 : -1;
    }
    std::int32_t measure = -1;
    std::int32_t beat = -1;
    std::int32_t tick = 0;
    ParsePosition(text, measure, beat, tick);
    return measure >= 0 && beat >= 0 && tick >= 0 ? PositionToTime(measure, beat, tick) : -1;
}

void CMidiPart::ParsePosition(const std::string& text, std::int32_t& measure, std::int32_t& beat,
                              std::int32_t& tick) const {
    if (GetTimeDisplay() == MidiTimeDisplay::Ticks) {
        TimeToPosition(ParseTime(text), measure, beat, tick);
        return;
    }
    // These defaults stand for whatever the text does not supply: "3" leaves the beat at -1, while
    // a missing tick counts as 0.
    measure = -1;
    beat = -1;
    tick = 0;
    std::size_t at = 0;
    std::int32_t value = 0;
    if (!ReadInt(text, at, value))
        return;
    // The text counts from 1, the result from 0. The smallest 32-bit number is caught because
    // subtracting 1 from it would overflow.
    measure = value > std::numeric_limits<std::int32_t>::min() ? value - 1 : -1;
    if (at >= text.size() || text[at] != ':' || !ReadInt(text, ++at, value))
        return;
    beat = value > std::numeric_limits<std::int32_t>::min() ? value - 1 : -1;
    if (at >= text.size() || text[at] != ':' || !ReadInt(text, ++at, value))
        return;
    tick = value;
}

void CMidiPart::Rescale(std::int32_t oldDivision, std::int32_t newDivision) {
    if (CMidiSystem* first = GetFirstSystem())
        first->RecomputeStarts();
    for (const auto& track : m_tracks)
        track->Rescale(oldDivision, newDivision);
}

// m_pending holds all measures of the coming flush, sorted, and m_work those of them not yet
// expanded. A measure already pending is ignored, so each enters m_work once per flush; this is
// what lets the expanding loop in FlushPendingUpdates come to an end.
void CMidiPart::AddPending(CMidiMeasure* measure) {
    if (!measure || std::find(m_pending.begin(), m_pending.end(), measure) != m_pending.end())
        return;
    m_pending.push_back(measure);
    m_work.push_back(measure);
    // Negating the global index reverses the tracks: in one system, global tracks 0, 1 and 3 get
    // the keys 0, -1 and -3 and so run as 3, 1, 0. Measures without a system come before all
    // others.
    auto key = [](const CMidiMeasure* m) {
        const CMidiSystem* system = m->GetSystem();
        const CMidiTrack* track = m->GetTrack();
        // Systems in order; in one system the highest global track first, the conductor's measure last.
        return std::make_pair(system ? system->GetIndex() : -1, track ? -track->GetGlobalIndex() : 0);
    };
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [&key](const CMidiMeasure* a, const CMidiMeasure* b) { return key(a) < key(b); });
}

// Must clear both lists, as a measure left in m_work alone would still be expanded by the next
// flush.
void CMidiPart::RemovePending(CMidiMeasure* measure) {
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), measure), m_pending.end());
    m_work.erase(std::remove(m_work.begin(), m_work.end(), measure), m_work.end());
}

void CMidiPart::AddTieChainMeasuresPending(const CMidiMeasure& measure) {
    // A note tied in from an earlier bar plays what the groups of its chain's first bar gave it (an accent's
    // loudness reaches along the whole chain): those bars play anew too, before this one, as in a fresh build.
    // The score's ties count as well as the twin's: a note group of the other bar may have moved its note away
    // from this one (a tremolo plays it as short notes), and only that bar's fresh notes tie again. And a note of
    // this bar that a later note is tied on from may have started or ended the chain: those bars play anew too.
    std::vector<CMidiMeasure*> others;
    // Collects a measure once, and only if it is another measure of the same track; a null note,
    // or one without a measure, is passed over.
    const auto add = [&measure, &others](const CMidiNote* note) {
        CMidiMeasure* held = note ? note->GetMidiMeasure() : nullptr;
        if (held && held != &measure && held->GetTrack() == measure.GetTrack() &&
            std::find(others.begin(), others.end(), held) == others.end())
            others.push_back(held);
    };
    const auto twin = [](const CNoteBaseChunk* head) {
        return head ? dynamic_cast<const CMidiNote*>(head->GetMidiObject()) : nullptr;
    };
    for (const CMidiTrackEvent* event : measure.GetEvents()) {
        const auto* note = dynamic_cast<const CMidiNote*>(event);
        // The walk also ends on returning to its own note or after kMaxTieWalk steps, so a tie
        // chain that closes on itself cannot hang the update.
        int steps = 0;
        for (const CMidiNote* previous = note ? note->GetTiePrevious() : nullptr;
             previous && previous != note && steps < kMaxTieWalk; previous = previous->GetTiePrevious(), ++steps)
            add(previous);
        const auto* head = note ? dynamic_cast<const CNoteBaseChunk*>(note->GetScoreObject()) : nullptr;
        // Runs the same walk over the score's ties twice, first back and then forward from the
        // note's head.
        for (const auto along : {&CNoteBaseChunk::GetPrevTiedNote, &CNoteBaseChunk::GetNextTiedNote}) {
            steps = 0;
            for (const CNoteBaseChunk* tied = head ? (head->*along)() : nullptr;
                 tied && tied != head && steps < kMaxTieWalk; tied = (tied->*along)(), ++steps)
                add(twin(tied));
        }
    }
    for (CMidiMeasure* held : others) {
        if (std::find(m_pending.begin(), m_pending.end(), held) == m_pending.end())
            AddPending(held);
    }
}

// Runs in stages: complete the set of measures, reset them all, regenerate them all if styles are
// to be reapplied, then adjust the program changes. Without reapplying, tied measures are not
// drawn in and nothing is regenerated.
void CMidiPart::FlushPendingUpdates(bool reapplyStyles) {
    if (m_pending.empty())
        return;
    while (!m_work.empty()) {
        // The batch is moved out because AddPending appends to m_work during the loop; measures
        // added that way form the next round, until a round adds none.
        const std::vector<CMidiMeasure*> taken = std::move(m_work);
        m_work.clear();
        for (CMidiMeasure* measure : taken) {
            if (reapplyStyles) {
                measure->MarkPending(true);
                AddTieChainMeasuresPending(*measure);
            }
            // Slot 0 is the conductor's, so its measure is updated along with any other measure of
            // the system.
            if (const CMidiSystem* system = measure->GetSystem())
                AddPending(system->GetMeasure(0));
        }
    }
    bool startsDone = false;
    // A copy, so that the loops below are not disturbed by changes to m_pending and can still run
    // after it is cleared.
    const std::vector<CMidiMeasure*> pending = m_pending;
    for (CMidiMeasure* measure : pending) {
        CMidiSystem* system = measure->GetSystem();
        // The list is sorted by system, so the first unlocked system met is the earliest one. The
        // starts are recomputed once, on that system, before its measure is reset.
        if (!startsDone && system && !system->IsLockedToTimeSignature()) {
            system->RecomputeStarts();
            startsDone = true;
        }
        measure->ResetGenerated(false);
    }
    // The groups run once every pending measure is back to its own values: a group spanning several
    // measures (an arpeggio chain over staves) needs all of them reset before it moves any note.
    if (reapplyStyles) {
        for (CMidiMeasure* measure : pending)
            measure->Regenerate();
    }
    // Cleared only after the regeneration, so measures queued while it ran do not start another
    // round; those queued from here on wait for the next flush.
    m_pending.clear();
    m_work.clear();
    // A refilled first measure may have lost a staff's own program change while later bars still play its
    // instrument: each track that played anew brings them in step.
    std::vector<CMidiTrack*> tracks;
    for (CMidiMeasure* measure : pending) {
        if (CMidiTrack* track = measure->GetTrack();
            track && std::find(tracks.begin(), tracks.end(), track) == tracks.end())
            tracks.push_back(track);
    }
    for (CMidiTrack* track : tracks)
        track->RefreshAutoProgramChanges();
}

bool CMidiPart::HasSelection() const {
    return IsSelected() ||
           std::any_of(m_tracks.begin(), m_tracks.end(), [](const auto& track) { return track->HasSelection(); });
}

void CMidiPart::ForEachChild(const TChildVisit& visit) {
    for (const auto& track : m_tracks)
        visit(*track);
}

// The conductor cannot be removed. Without a score part any other track of this part can; with
// one, the drum track has to stay, and so does the last staff that is not an ossia.
bool CMidiPart::CanRemoveTrack(const CMidiTrack* track) const {
    if (!track || track->GetPart() != this || track->IsConductor())
        return false;
    const CPart* scorePart = GetScorePart();
    if (!scorePart)
        return true;
    const CSystemManager* manager = scorePart->GetSystemManager();
    return track != m_drumTrack && manager && manager->GetNonOssiaStaffCount() > 1;
}

CMidiProgramChange* CMidiPart::FindLastProgramChange(std::int32_t tick, int channel, std::uint32_t port) const {
    CMidiProgramChange* latest = nullptr;
    for (const auto& track : m_tracks) {
        CMidiProgramChange* found = track->FindLastProgramChange(tick, channel, port);
        // Only a strictly later change replaces the one found, so of two at the same time the one
        // in the lower track wins.
        if (found && (!latest || found->GetTime() > latest->GetTime()))
            latest = found;
    }
    return latest;
}

// The event's own track comes first, even when another track has a later change: with one at 0 in
// its own track and one at 960 elsewhere, an event at 1920 gets the one at 0. The other tracks
// count only when its own has none.
CMidiProgramChange* CMidiPart::FindProgramChangeFor(const CMidiTrackEvent& event, int channel,
                                                    std::uint32_t port) const {
    const std::int32_t tick = event.GetTime();
    if (const CMidiTrack* own = event.GetTrack(); own && own->GetPart() == this) {
        if (CMidiProgramChange* found = own->FindLastProgramChange(tick, channel, port))
            return found;
    }
    return FindLastProgramChange(tick, channel, port);
}

CMidiInstrument* CMidiPart::GetInstrumentInForce(const CMidiTrackEvent& event, int channel, std::uint32_t port) const {
    const CMidiProgramChange* change = FindProgramChangeFor(event, channel, port);
    return change ? change->GetInstrument() : nullptr;
}

// The style goes into the part's group as well as into the present tracks, because InsertTrack
// fills later tracks from that group.
void CMidiPart::AddStyle(CMidiStyle* style) {
    if (!style)
        return;
    m_styles->AddStyle(style);
    for (const auto& track : m_tracks)
        track->AddStyle(style);
}

// Has to clear the group too, or the next inserted track would bring the style back.
void CMidiPart::RemoveStyle(int kind) {
    for (const auto& track : m_tracks)
        track->RemoveStyle(kind);
    m_styles->RemoveStyle(kind);
}

void CMidiPart::ApplyStyles() {
    for (const auto& track : m_tracks)
        track->ApplyStyles();
}

}  // namespace corv
