/*
 * Keeps the MIDI side of a document: an ordered list of parts, the note groups with the measures
 * they stand in, the styles handed to inserted parts, and the playback settings. Parts enter
 * through InsertPart and leave through TakePart, which renumber the list and tell the document's
 * views. Questions about bars, beats and tempo go to the first part and its conductor track. The
 * document, its play window and the play controller may each be null, and the methods then fall
 * back to a neutral answer. Edits that can be undone are gathered into one group on a recorder.
 */
#include "midi/CMidi.h"

#include <algorithm>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNoteGroup.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiScoreTwins.h"
#include "midi/CMidiStyles.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/COpMidiDivisionChg.h"
#include "midi/COpMidiInstrumentBase.h"
#include "midi/IMidiDocument.h"
#include "midi/IMidiPlayControl.h"
#include "midi/IMidiPlayWindow.h"
#include "midi/MidiUndoGroup.h"
#include "midi/MidiViewHints.h"
#include "midi/OwnedObjects.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/UndoRecording.h"
#include "symbols/CTempoMarkChunk.h"

namespace corv {

namespace {

// The command for a grid of a single tick; the codes SetSnapCommand knows run on from here to
// 22410.
constexpr int kSnapNone = 22401;
constexpr int kLongestNoteValue = 9;  // the 128th

}  // namespace

// Both sides of each port start at full volume, which is also the ceiling the two setters enforce.
CMidi::CMidi() : CMidiRangeSelectionObject(-1), m_styles(std::make_unique<CMidiStylesGroup>()) {
    m_portVolumeLeft.fill(kFullPortVolume);
    m_portVolumeRight.fill(kFullPortVolume);
}

CMidi::~CMidi() {
    // The twins leave the score's change channel before the parts they follow go.
    m_scoreTwins.reset();
    // The document is going too: nobody is told about the parts that go with the model.
    m_document = nullptr;
    // Groups go before the parts, because a group's destructor still reaches notes and measures
    // that live in them.
    DeleteAllNoteGroups();
    RemoveAllParts();
}

// The twins are made on the first build and kept, so a second build goes through the same object.
void CMidi::BuildFromScore(CScore* score) {
    if (!m_scoreTwins)
        m_scoreTwins = std::make_unique<CMidiScoreTwins>(*this);
    m_scoreTwins->BuildFromScore(score);
}

// Attaching a document also empties the model: the parts go and the division returns to its
// default, so content has to be loaded afterwards.
void CMidi::SetDocument(IMidiDocument* document) {
    m_document = document;
    // The document's instruments reach their tracks and staves through its model, the one it made last (a
    // document replaces its model by making a new one, and the list goes with the document).
    if (document != nullptr)
        if (CInstrumentList* list = document->GetInstrumentList())
            list->SetDocumentModel(this);
    // The new document is already set here, so the removal hints of the old parts go to its views.
    RemoveAllParts();
    m_division = kDefaultDivision;
}

// The document's list wins; the model's own pointer counts only while no document is attached.
// Either may be null, so callers check the result.
CInstrumentList* CMidi::GetInstrumentList() const {
    return m_document ? m_document->GetInstrumentList() : m_ownInstruments;
}

CMidiInstrument* CMidi::CreateInstrumentForChannel(int channel) {
    CInstrumentList* list = GetInstrumentList();
    if (!list)
        return nullptr;
    CMidiInstrument* instrument = list->CreateInstrument();
    instrument->SetChannel(static_cast<std::uint8_t>(channel));
    instrument->SetProgram(0);
    return instrument;
}

std::int32_t* CMidi::GetIdCounter() const {
    return m_document ? m_document->GetIdCounter() : nullptr;
}

// Counting up before reading keeps 0 free to mean "no id", which is also the answer without a
// counter. EnsureDefaultTempo depends on that meaning.
std::int32_t CMidi::NewObjectId() {
    std::int32_t* counter = GetIdCounter();
    return counter ? ++*counter : 0;
}

// Without a document the hint is dropped; the destructor uses this to take the model apart
// silently.
void CMidi::NotifyViews(const CHint& hint) const {
    if (m_document)
        m_document->NotifyMidiViews(hint);
}

CScore* CMidi::GetScore() const {
    return dynamic_cast<CScore*>(GetScoreObject());
}

// The walks below count on null for an index outside the list: GetPreviousPart asks for -1 in an
// empty model, GetNextPart for one past the end.
CMidiPart* CMidi::GetPart(int index) const {
    return OwnedAt(m_parts, index);
}

int CMidi::IndexOfPart(const CMidiPart* part) const {
    return IndexOfOwned(m_parts, part);
}

CMidiPart* CMidi::FindPartById(std::int32_t id) const {
    return FindOwnedById(m_parts, id);
}

CMidiPart* CMidi::FindPartById(std::int32_t id) {
    return FindOwnedById(m_parts, id);
}

// The level says what kind of child is wanted and the owner has to be of a class that holds that
// kind; any other pairing gives null.
IMidiPathObject* CMidi::FindChildById(IMidiPathObject& owner, int level, std::int32_t id) {
    switch (level) {
        case IMidiPathObject::kSystem:
            if (const auto* part = dynamic_cast<CMidiPart*>(&owner))
                return part->FindSystemById(id);
            return nullptr;
        case IMidiPathObject::kTrack:
            if (const auto* part = dynamic_cast<CMidiPart*>(&owner))
                return part->FindTrackById(id);
            return nullptr;
        // A measure can be reached from a system or from a track, so the owner's class decides
        // which of the two is searched.
        case IMidiPathObject::kMeasure:
            if (const auto* system = dynamic_cast<CMidiSystem*>(&owner))
                return system->FindMeasureById(id);
            if (const auto* track = dynamic_cast<CMidiTrack*>(&owner))
                return track->FindMeasureById(id);
            return nullptr;
        case IMidiPathObject::kEvent:
            if (const auto* measure = dynamic_cast<CMidiMeasure*>(&owner))
                return measure->FindEvent(id);
            return nullptr;
        default:
            return nullptr;
    }
}

// Null starts the walk at the first part. A part that is not in the model ends it instead of
// starting over.
CMidiPart* CMidi::GetNextPart(const CMidiPart* part) const {
    if (!part)
        return GetPart(0);
    const int index = IndexOfPart(part);
    return index < 0 ? nullptr : GetPart(index + 1);
}

CMidiPart* CMidi::GetPreviousPart(const CMidiPart* part) const {
    if (!part)
        return GetPart(GetPartCount() - 1);
    const int index = IndexOfPart(part);
    // One test covers both an unknown part (a negative index) and the first part, which has none
    // before it.
    return index <= 0 ? nullptr : GetPart(index - 1);
}

// Walks the tracks of all parts as one sequence, stepping to the next part behind the last track.
// Null, or a track without a part, starts at the very first track.
CMidiTrack* CMidi::GetNextTrack(const CMidiTrack* track) const {
    const CMidiPart* part = track ? track->GetPart() : nullptr;
    if (!part) {
        const CMidiPart* first = GetPart(0);
        return first ? first->GetTrack(0) : nullptr;
    }
    const int index = part->IndexOfTrack(track);
    if (index < 0)
        return nullptr;
    if (CMidiTrack* next = part->GetTrack(index + 1))
        return next;
    const CMidiPart* nextPart = GetNextPart(part);
    return nextPart ? nextPart->GetTrack(0) : nullptr;
}

// The mirror of GetNextTrack: null starts at the last track of the last part, and the first track
// of a part leads to the last one of the part before.
CMidiTrack* CMidi::GetPreviousTrack(const CMidiTrack* track) const {
    const CMidiPart* part = track ? track->GetPart() : nullptr;
    if (!part) {
        const CMidiPart* last = GetPart(GetPartCount() - 1);
        return last ? last->GetTrack(last->GetTrackCount(false) - 1) : nullptr;
    }
    const int index = part->IndexOfTrack(track);
    if (index < 0)
        return nullptr;
    if (index > 0)
        return part->GetTrack(index - 1);
    const CMidiPart* previousPart = GetPreviousPart(part);
    return previousPart ? previousPart->GetTrack(previousPart->GetTrackCount(false) - 1) : nullptr;
}

// Parts before `from` keep their index, so an insertion or removal renumbers from its own place
// on. The global track numbers are always counted afresh from the first part.
void CMidi::RenumberParts(int from) {
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < m_parts.size(); ++i)
        m_parts[i]->SetPartIndex(static_cast<int>(i));
    RenumberGlobalTracks();
}

// Each part starts where the tracks before it end: parts with 2, 3 and 1 tracks get the first
// numbers 0, 2 and 5.
void CMidi::RenumberGlobalTracks() {
    int number = 0;
    for (const auto& part : m_parts) {
        part->SetFirstGlobalTrackNumber(number);
        number += part->GetTrackCount(false);
    }
}

// The model takes ownership and returns a plain pointer to the part. Playback is stopped before
// the list changes, unless it is recording.
CMidiPart* CMidi::InsertPart(int index, std::unique_ptr<CMidiPart> part) {
    if (!part)
        return nullptr;
    StopUnlessRecording();
    // An index outside the list is no error: 9 in a model of three parts appends, -1 puts the part
    // first.
    index = std::clamp(index, 0, GetPartCount());
    // Taken before the move below, after which `part` is null.
    CMidiPart* inserted = part.get();
    // The part and its tracks get the styles the model already holds, so that a new part matches
    // those that received them through AddStyle.
    inserted->GetStyles().CopyFrom(*m_styles);
    for (int i = 0; i < inserted->GetTrackCount(false); ++i)
        inserted->GetTrack(i)->GetStyles().CopyFrom(*m_styles);
    m_parts.insert(m_parts.begin() + index, std::move(part));
    // Renumbered before the hint goes out, so that the views find the part under its final index.
    RenumberParts(index);
    NotifyViews(CMidiPartInsertHint(kMidiHintPartInserted, *inserted, inserted->GetId()));
    return inserted;
}

CMidiPart* CMidi::AddPart(int index) {
    CMidiPart* part = InsertPart(index, std::make_unique<CMidiPart>(NewObjectId(), this));
    if (part) {
        // InsertPart numbered the tracks before this reset. The count runs again afterwards so
        // that the parts behind follow whatever tracks the reset leaves.
        part->Reset();
        RenumberGlobalTracks();
    }
    return part;
}

// Hands the part to the caller, or null when the model does not own it. The views hear of it
// twice: while it still stands in the list, and once it is out but still alive in `taken`.
std::unique_ptr<CMidiPart> CMidi::TakePart(CMidiPart* part) {
    const int index = IndexOfPart(part);
    if (index < 0)
        return nullptr;
    NotifyViews(CMidiPartRemoveHint(kMidiHintPartRemoving, *part, part->GetId()));
    std::unique_ptr<CMidiPart> taken = std::move(m_parts[static_cast<std::size_t>(index)]);
    m_parts.erase(m_parts.begin() + index);
    RenumberParts(index);
    NotifyViews(CMidiPartRemoveHint(kMidiHintPartRemoved, *taken, taken->GetId()));
    return taken;
}

void CMidi::RemovePart(CMidiPart* part) {
    // The returned owner is dropped at once, so the part is destroyed here, after both hints have
    // gone out.
    TakePart(part);
}

namespace {

// The conductor track's first measure of the first part; null without one.
CMidiMeasure* FirstConductorMeasure(const CMidi& midi) {
    const CMidiPart* part = midi.GetPartCount() > 0 ? midi.GetPart(0) : nullptr;
    const CMidiTrack* conductor = part ? part->GetConductorTrack() : nullptr;
    return conductor ? conductor->GetMeasure(0) : nullptr;
}

// The score's default tempo in quarter beats per minute: its beats per minute times the beat's length in
// quarters; 120 without a score.
std::int32_t DefaultQuarterTempo(const CScore* score) {
    if (!score)
        return 120;
    const CScore::TDefaultTempo& tempo = score->GetDefaultTempo();
    const std::int64_t quarter = CTempoMarkChunk::BeatUnitLength(4, 0);
    const std::int64_t beat = CTempoMarkChunk::BeatUnitLength(tempo.beatUnit, tempo.dotted ? 1 : 0);
    // Guards the division below and keeps a beat without length from turning into a tempo.
    if (quarter <= 0 || beat <= 0)
        return 120;
    // Multiplied before dividing, so that a dotted beat keeps its half: 80 dotted quarters a
    // minute give 80 x 3 / 2 = 120 quarters. The lower bound of 1 keeps a very slow beat from
    // rounding down to no tempo at all.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(tempo.beatsPerMinute * beat / quarter, 1, INT32_MAX));
}

}  // namespace

CMidiTempo* CMidi::FindTempoAt(std::int32_t tick) const {
    const CMidiTrack* conductor = GetConductorTrack();
    if (!conductor)
        return nullptr;
    return dynamic_cast<CMidiTempo*>(conductor->FindLastEventBefore(tick, kMidiMeta, kMetaTempo));
}

// The default tempo is known by its id, not by its place or value; an id of 0 means that none has
// been made yet.
CMidiTempo* CMidi::GetDefaultTempo() const {
    const CMidiMeasure* measure = FirstConductorMeasure(*this);
    if (!measure || m_defaultTempoId == 0)
        return nullptr;
    if (auto* tempo = dynamic_cast<CMidiTempo*>(measure->FindEvent(m_defaultTempoId)))
        return tempo;
    // A bar inserted before the first one leaves it in a later bar until EnsureDefaultTempo brings it back.
    const CMidiTrack* conductor = measure->GetTrack();
    return conductor ? dynamic_cast<CMidiTempo*>(conductor->FindEventById(m_defaultTempoId)) : nullptr;
}

// Switching on just sets the flag. Switching off makes up for the placements put off meanwhile,
// measure by measure.
void CMidi::DeferEndPlacement(bool defer) {
    m_endPlacementDeferred = defer;
    if (defer)
        return;
    // The list moves to a local first, so a measure that changes the member list while it places
    // its events cannot upset the loop.
    const std::vector<CMidiMeasure*> measures = std::move(m_deferredPlacementMeasures);
    // A moved-from vector need not be empty, so it is cleared explicitly.
    m_deferredPlacementMeasures.clear();
    for (CMidiMeasure* measure : measures)
        measure->PlaceAsideEvents();
    m_deferredPlacements = 0;
}

// Takes out each entry of the measure, so that the end of the deferral does not call a measure
// that is gone.
void CMidi::ForgetDeferredPlacementMeasure(const CMidiMeasure* measure) {
    auto& measures = m_deferredPlacementMeasures;
    measures.erase(std::remove(measures.begin(), measures.end(), measure), measures.end());
}

// Keeps the default tempo at offset 0 of the first conductor measure: brings a strayed one back,
// or makes one from the score's default tempo. Does nothing when it already stands there.
void CMidi::EnsureDefaultTempo() {
    CMidiMeasure* measure = FirstConductorMeasure(*this);
    if (!measure)
        return;
    if (CMidiTempo* tempo = GetDefaultTempo()) {
        // A bar inserted before the first one, or the first one removed, leaves it elsewhere: it belongs at
        // the start of the piece.
        if (CMidiMeasure* holder = tempo->GetMidiMeasure(); holder && holder != measure) {
            // The event is used again right below, so this removal has to leave it alive. Its
            // offsets are cleared while it is in no measure, and AddEvent then files it at the
            // start.
            holder->RemoveEvent(tempo, false);
            tempo->SetOffsets(0, 0);
            measure->AddEvent(tempo);
        } else if (tempo->GetOffset() != 0 || tempo->GetNotatedOffset() != 0) {
            tempo->SetOffsets(0, 0);
            // Within the same measure, clearing the offsets is not enough: the event still has to
            // be moved to its new place in the order.
            measure->RepositionEvent(tempo, nullptr);
        }
        return;
    }
    // A model without document hands out no ids, and an event without one could not be found again.
    const std::int32_t id = NewObjectId();
    if (id == 0)
        return;
    auto* tempo = new CMidiTempo(id);
    tempo->SetBpm(DefaultQuarterTempo(GetScore()));
    measure->AddEvent(tempo);
    // Without this the next call would not recognise the event and would add a second one.
    m_defaultTempoId = tempo->GetId();
}

// The model owns the group from here on. A group stands either in the unplaced list or in the
// bucket of one measure, and it starts out unplaced until PlaceChordGroup moves it.
CMidiNoteGroup* CMidi::AdoptNoteGroup(std::unique_ptr<CMidiNoteGroup> group) {
    if (!group)
        return nullptr;
    m_noteGroups.push_back(std::move(group));
    m_unplacedGroups.push_back(m_noteGroups.back().get());
    return m_noteGroups.back().get();
}

namespace {

void EraseGroup(std::vector<CMidiNoteGroup*>& groups, const CMidiNoteGroup* group) {
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
}

}  // namespace

// Moves the group between the unplaced list and the measures' buckets, keeping both maps in step;
// a null measure means unplaced.
void CMidi::PlaceChordGroup(CMidiNoteGroup* group, const CMidiMeasure* measure) {
    if (const auto placed = m_measureOfGroup.find(group); placed != m_measureOfGroup.end()) {
        if (placed->second == measure)
            return;
        if (const auto bucket = m_groupsOfMeasure.find(placed->second); bucket != m_groupsOfMeasure.end()) {
            EraseGroup(bucket->second, group);
            // An emptied bucket goes too, so the map keeps no key for a measure without groups.
            if (bucket->second.empty())
                m_groupsOfMeasure.erase(bucket);
        }
        // Erased last, since the lookup of the old bucket above still reads the measure from this
        // entry.
        m_measureOfGroup.erase(placed);
    } else {
        // The group is already unplaced; going on would enter it in that list twice.
        if (!measure)
            return;
        EraseGroup(m_unplacedGroups, group);
    }
    if (measure) {
        m_measureOfGroup[group] = measure;
        m_groupsOfMeasure[measure].push_back(group);
    } else {
        m_unplacedGroups.push_back(group);
    }
}

// Remembers the group, once, for the next orphan sweep to look at, whatever measure that sweep is
// for.
void CMidi::SuspectOrphan(CMidiNoteGroup* group) {
    if (group && std::find(m_orphanSuspects.begin(), m_orphanSuspects.end(), group) == m_orphanSuspects.end())
        m_orphanSuspects.push_back(group);
}

// Just compares addresses to find the owner, so a group that the model does not hold gives false
// without being touched.
bool CMidi::DeleteNoteGroup(CMidiNoteGroup* group) {
    const auto found = std::find_if(m_noteGroups.begin(), m_noteGroups.end(),
                                    [group](const auto& owned) { return owned.get() == group; });
    if (found == m_noteGroups.end())
        return false;
    // Taken out of the lists first: its destructor reaches notes and measures, which may ask the model.
    std::unique_ptr<CMidiNoteGroup> doomed = std::move(*found);
    m_noteGroups.erase(found);
    // Unplacing moves a placed group from its bucket to the unplaced list, so the next line clears
    // it wherever it stood.
    PlaceChordGroup(group, nullptr);
    EraseGroup(m_unplacedGroups, group);
    EraseGroup(m_orphanSuspects, group);
    return true;
}

void CMidi::DeleteOrphanNoteGroups() {
    // Collected first and deleted afterwards, because each deletion changes the list being walked.
    std::vector<CMidiNoteGroup*> orphans;
    for (const auto& group : m_noteGroups) {
        if (!group->HasScoreTwin())
            orphans.push_back(group.get());
    }
    // This sweep has looked at each group there is, so no suspicion is left to settle.
    m_orphanSuspects.clear();
    for (CMidiNoteGroup* group : orphans)
        DeleteNoteGroup(group);
}

// The narrow sweep for one settled measure: it checks its groups, the unplaced ones and the
// suspects, and leaves the groups of other measures alone unless they are suspected.
void CMidi::DeleteOrphanNoteGroups(const CMidiMeasure& settled) {
    // A copy, since DeleteNoteGroup changes the list it comes from.
    std::vector<CMidiNoteGroup*> candidates = m_unplacedGroups;
    if (const auto bucket = m_groupsOfMeasure.find(&settled); bucket != m_groupsOfMeasure.end())
        candidates.insert(candidates.end(), bucket->second.begin(), bucket->second.end());
    candidates.insert(candidates.end(), m_orphanSuspects.begin(), m_orphanSuspects.end());
    m_orphanSuspects.clear();
    std::vector<CMidiNoteGroup*> orphans;
    for (CMidiNoteGroup* group : candidates) {
        // A group can be unplaced and suspected at once. Listing it a single time keeps its
        // pointer from being used again after the deletion.
        if (!group->HasScoreTwin() && std::find(orphans.begin(), orphans.end(), group) == orphans.end())
            orphans.push_back(group);
    }
    for (CMidiNoteGroup* group : orphans)
        DeleteNoteGroup(group);
}

void CMidi::AddStyle(CMidiStyle* style) {
    if (!style)
        return;
    // The model's own set has to hold the style as well: InsertPart copies from it, so later parts
    // would otherwise lack it. RemoveStyle clears it there for the same reason.
    m_styles->AddStyle(style);
    for (const auto& part : m_parts)
        part->AddStyle(style);
}

void CMidi::RemoveStyle(int kind) {
    for (const auto& part : m_parts)
        part->RemoveStyle(kind);
    m_styles->RemoveStyle(kind);
}

void CMidi::ApplyStyles() {
    for (const auto& part : m_parts)
        part->ApplyStyles();
}

// Only marks the measures of the matching groups; the flush after the loop does the work, once for
// all of them, and applies the styles again.
void CMidi::RegenerateGroupsOfKind(int kind) {
    for (const auto& group : m_noteGroups) {
        if (group->GetKind() == kind)
            group->MarkMeasuresPending();
    }
    FlushAllPendingUpdates(true);
}

void CMidi::DeleteAllNoteGroups() {
    // Taken from the back, so that no other entries have to move up. The loop ends because
    // DeleteNoteGroup finds and removes each group it is given here.
    while (!m_noteGroups.empty())
        DeleteNoteGroup(m_noteGroups.back().get());
}

void CMidi::RemoveAllParts() {
    while (!m_parts.empty())
        RemovePart(m_parts.front().get());
}

// The end of the longest part, 0 without parts.
std::int32_t CMidi::GetEndTime() const {
    std::int32_t end = 0;
    for (const auto& part : m_parts)
        end = std::max(end, part->GetEndTime());
    return end;
}

std::int32_t CMidi::GetMeasureCount() const {
    const CMidiPart* first = GetPart(0);
    if (!first)
        return 0;
    std::int32_t measure = 0;
    std::int32_t beat = 0;
    std::int32_t tick = 0;
    first->TimeToPosition(GetEndTime(), measure, beat, tick);
    // A bar that has begun counts as a whole one. Positions count from 0, so an end at beat 2 of
    // measure 4 makes five bars, while an end exactly on the start of measure 4 makes four.
    return beat > 0 || tick > 0 ? measure + 1 : measure;
}

void CMidi::TimeToPosition(std::int32_t tick, std::int32_t& measure, std::int32_t& beat,
                           std::int32_t& tickInBeat) const {
    // Set first, so that a model without parts answers with position 0, 0, 0 and not with the
    // caller's old values.
    measure = 0;
    beat = 0;
    tickInBeat = 0;
    if (const CMidiPart* first = GetPart(0))
        first->TimeToPosition(tick, measure, beat, tickInBeat);
}

void CMidi::TickToMeasureBeat(std::int32_t tick, std::int32_t& measure, std::int32_t& beat) const {
    std::int32_t rest = 0;
    TimeToPosition(tick, measure, beat, rest);
}

namespace {
constexpr std::int32_t kSettingColourMode = 160;
constexpr std::int32_t kPrefVoiceColour = 0x612;    // the first of four
constexpr std::int32_t kPrefChannelColour = 0x504;  // the first of sixteen
constexpr int kColourModeVoices = 1;
constexpr int kColourModeParts = 2;

// The tracks that play through the instrument, parts and tracks in order.
std::vector<CMidiTrack*> TracksUsing(const CMidi& midi, const CMidiInstrument& instrument) {
    std::vector<CMidiTrack*> tracks;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        for (int t = 0; part && t < part->GetTrackCount(false); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (track == nullptr)
                continue;
            const auto& uses = track->GetInstrumentUses();
            // The map is keyed by plain pointers; the cast serves the lookup and nothing is
            // changed through it. An entry may stand at 0, so the count is tested as well.
            const auto found = uses.find(const_cast<CMidiInstrument*>(&instrument));
            if (found != uses.end() && found->second > 0)
                tracks.push_back(track);
        }
    }
    return tracks;
}

// The first event of the track from `tick` on that `matches`.
template <typename TEvent, typename TMatch>
TEvent* FirstEventFrom(const CMidiTrack& track, std::int32_t tick, TMatch matches) {
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        const CMidiMeasure* measure = track.GetMeasure(m);
        // A missing measure counts as one without events, so the search goes on behind it.
        for (CMidiTrackEvent* event : measure ? measure->GetEvents() : std::vector<CMidiTrackEvent*>{}) {
            auto* typed = dynamic_cast<TEvent*>(event);
            if (typed && event->GetTime() >= tick && matches(*typed))
                return typed;
        }
    }
    return nullptr;
}

// A new event of the instrument at `tick` (the first measure for ticks before it), status byte on its channel.
CMidiTrackEvent* InsertInstrumentEvent(COperationRecorder& recorder, CMidiTrack& track, CMidiInstrument& instrument,
                                       std::int32_t tick, int status) {
    // Finds the last measure that starts at or before the tick, relying on measures in order of
    // time. With starts at 0, 1920 and 3840, tick 2000 lands in the second measure at offset 80.
    CMidiMeasure* at = track.GetMeasure(0);
    for (int m = 1; m < track.GetMeasureCount(); ++m)
        if (CMidiMeasure* measure = track.GetMeasure(m); measure && measure->GetStartTick() <= tick)
            at = measure;
    if (at == nullptr)
        return nullptr;
    const std::int32_t offset = std::max(tick - at->GetStartTick(), 0);
    // The status goes without channel: the instrument gives the event its channel.
    CMidiTrackEvent* made = CMidiTrackEvent::InsertWithUndo(&recorder, *at, offset, status & 0xF0, 0);
    if (auto* event = dynamic_cast<CMidiEvent*>(made))
        event->SetInstrumentWithUndo(&recorder, &instrument);
    return made;
}

// The program a staff voice plays: its own, else its template's; -1 when neither is known.
int StaffVoiceProgram(CStaff& staff, int voice) {
    const std::uint8_t own = staff.GetVoiceProgram(voice);
    // kProgramOfStaff marks a voice without a program of its own, which sends the question on to
    // the staff's template.
    if (own != CMidiInstrument::kProgramOfStaff)
        return own;
    const CInstrumentTemplateTable* templates = staff.GetInstrumentTemplates();
    if (templates == nullptr || staff.GetTemplate() < 0 || staff.GetTemplate() >= templates->GetCount())
        return -1;
    return templates->GetAt(staff.GetTemplate()).program;
}
}  // namespace

// Gives null unless the staff has a track in this very model. `voice` is written on success alone,
// so callers set it beforehand.
CStaff* CMidi::FindStaffOfInstrument(const CMidiInstrument& instrument, int* voice) const {
    if (GetScore() == nullptr)
        return nullptr;
    int linkedVoice = -1;
    auto* staff = dynamic_cast<CStaff*>(instrument.GetStaff(&linkedVoice));
    // A staff of this model's score: one with a track in one of its parts.
    CMidiTrack* track = staff ? staff->GetMidiTrack() : nullptr;
    if (!track || track->GetPart() == nullptr || track->GetPart()->GetMidi() != this)
        return nullptr;
    if (voice)
        *voice = linkedVoice;
    return staff;
}

std::uint32_t CMidi::DisplayColor(const CMidiInstrument& instrument) const {
    int voice = -1;
    if (CStaff* staff = FindStaffOfInstrument(instrument, &voice)) {
        // Two bits are kept, so the mode is 0 to 3. For a staff's instrument, modes 0 and 3 have
        // no colour and fall through to 0.
        const auto mode = static_cast<int>((m_document ? m_document->GetAppSettingDword(kSettingColourMode) : 0) & 3);
        if (mode == kColourModeVoices)
            return m_document->GetAppPrefDword(kPrefVoiceColour + voice);
        const CInstrumentTemplateTable* templates = staff->GetInstrumentTemplates();
        if (mode == kColourModeParts && templates && staff->GetTemplate() >= 0 &&
            staff->GetTemplate() < templates->GetCount())
            return templates->GetAt(staff->GetTemplate()).colour;
        return 0;
    }
    // An instrument without a staff is coloured by channel; the mask keeps the key within the
    // sixteen colours, so channel 17 shares the colour of 1.
    return m_document ? m_document->GetAppPrefDword(kPrefChannelColour + (instrument.GetChannel() & 0x0F)) : 0;
}

// A staff's instrument changes through the staff, any other through its program changes in each
// track. True also means that nothing had to change; false, that no track uses the instrument or a
// step failed.
bool CMidi::ChangeProgramWithUndo(COperationRecorder& recorder, CMidiInstrument& instrument, int program) {
    // Programs have seven bits: 130 becomes 2.
    program &= 0x7F;
    int voice = -1;
    if (CStaff* staff = FindStaffOfInstrument(instrument, &voice)) {
        // A staff voice's program is the document's: it changes through the staff, and undo takes it back.
        if (StaffVoiceProgram(*staff, voice) == program)
            return true;
        recorder.Begin(kUndoChangeInstrument);
        const bool done = staff->SetVoiceInstrumentWithUndo(&recorder, voice, static_cast<std::uint8_t>(program));
        // End comes first, so the group is closed even when the change failed.
        return recorder.End() && done;
    }
    // Another instrument plays the program of its first program change in each of its tracks.
    auto ofInstrument = [&](const CMidiProgramChange& change) { return change.GetInstrument() == &instrument; };
    const std::vector<CMidiTrack*> tracks = TracksUsing(*this, instrument);
    // A dry run over the tracks, so that no empty undo step arises when each already plays the
    // program. A track without a program change is judged by the instrument's own.
    bool changes = false;
    for (CMidiTrack* track : tracks) {
        const CMidiProgramChange* found = FirstEventFrom<CMidiProgramChange>(*track, 0, ofInstrument);
        changes = changes || (found ? found->GetProgram() != program : instrument.GetProgram() != program);
    }
    if (!changes)
        return !tracks.empty();
    recorder.Begin(kUndoChangeInstrument);
    bool done = true;
    bool followed = false;
    for (CMidiTrack* track : tracks) {
        if (CMidiProgramChange* found = FirstEventFrom<CMidiProgramChange>(*track, 0, ofInstrument)) {
            // One that follows its instrument plays the instrument's program, which changes once below.
            if (found->FollowsInstrument())
                followed = true;
            else
                done = found->SetProgramWithUndo(&recorder, program) && done;
        } else {
            auto* made =
                dynamic_cast<CMidiProgramChange*>(InsertInstrumentEvent(recorder, *track, instrument, 0, 0xC0));
            done = made != nullptr && made->SetProgramWithUndo(&recorder, program) && done;
        }
    }
    // Done after the loop and only once, however many program changes follow the instrument.
    if (followed && instrument.GetProgram() != program)
        done = RecordOrExecute<COpMidiInstrumentChg>(&recorder, instrument, program) && done;
    return recorder.End() && done;
}

// Changes the first event of the controller at or after the tick in each track, and inserts one
// only where none follows. With an event at 960, a call for tick 480 changes that event and adds
// nothing at 480.
bool CMidi::SetControllerWithUndo(COperationRecorder& recorder, CMidiInstrument& instrument, std::int32_t tick,
                                  int controller, int value) {
    tick = std::max(tick, 0);
    auto ofController = [&](const CMidiControlEvent& control) {
        return control.GetController() == controller && control.GetInstrument() == &instrument;
    };
    const std::vector<CMidiTrack*> tracks = TracksUsing(*this, instrument);
    bool changes = false;
    for (CMidiTrack* track : tracks) {
        const CMidiControlEvent* found = FirstEventFrom<CMidiControlEvent>(*track, tick, ofController);
        // A missing event always counts as a change, since there is no other value to compare
        // with; program changes differ, as they can fall back on the instrument.
        changes = changes || found == nullptr || found->GetValue() != value;
    }
    if (!changes)
        return !tracks.empty();
    recorder.Begin(kUndoChangeControllerValue);
    bool done = true;
    for (CMidiTrack* track : tracks) {
        if (CMidiControlEvent* found = FirstEventFrom<CMidiControlEvent>(*track, tick, ofController)) {
            done = found->SetControlWithUndo(&recorder, controller, value) && done;
        } else {
            auto* made =
                dynamic_cast<CMidiControlEvent*>(InsertInstrumentEvent(recorder, *track, instrument, tick, 0xB0));
            done = made != nullptr && made->SetControlWithUndo(&recorder, controller, value) && done;
        }
    }
    return recorder.End() && done;
}

bool CMidi::ApplyInstrumentChanges() {
    CInstrumentList* list = GetInstrumentList();
    if (list == nullptr)
        return false;
    list->UpdateChannels();
    return true;
}

bool CMidi::IsPlaying() const {
    return m_playControl != nullptr && m_playControl->IsPlaying();
}

bool CMidi::IsRecording() const {
    return m_playControl != nullptr && m_playControl->IsRecording();
}

// Also false while there is no controller, as in a model that never played; StartPlayback does not
// ask this first.
bool CMidi::CanStartPlayback() const {
    return m_playControl != nullptr && !m_playControl->IsPlaying() && !m_playControl->IsAtRest();
}

bool CMidi::HasRecordTrackView() const {
    return m_document != nullptr && m_document->HasRecordTrackView();
}

void CMidi::StopIfOwnPlayback() {
    if (m_playControl != nullptr && m_playControl->IsPlaying())
        m_playControl->StopOwnPlayback();
}

// A running recording is left alone, so InsertPart can add parts while it goes on.
void CMidi::StopUnlessRecording() {
    if (m_playControl == nullptr || !m_playControl->IsPlaying() || m_playControl->IsRecording())
        return;
    m_playControl->StopOwnPlayback();
    m_playControl->Reset();
}

bool CMidi::StartPlayback() {
    IMidiPlayWindow* window = m_document ? m_document->GetPlayWindow() : nullptr;
    return window != nullptr && window->StartPlayback(*this, false);
}

bool CMidi::StartShuttlePlayback() {
    IMidiPlayWindow* window = m_document ? m_document->GetPlayWindow() : nullptr;
    // The window makes and registers the controller when the model never played.
    if (window == nullptr || !window->StartPlayback(*this, true))
        return false;
    // Looked at only after the start, because the window may have registered the controller just
    // then.
    if (m_playControl != nullptr)
        m_playControl->SetWaitForSync(true);
    return true;
}

// Stops before rewinding, then releases the sustain of the instruments. A model without a
// controller does none of this.
void CMidi::StopAndRewind() {
    if (m_playControl == nullptr)
        return;
    m_playControl->StopOwnPlayback();
    m_playControl->Reset();
    if (CInstrumentList* list = GetInstrumentList())
        list->ReleaseSustain();
}

// Bars and beats are those of the first part, here as in FormatTime and ParseTime; without parts
// the time is 0 and the text empty.
std::int32_t CMidi::PositionToTime(std::int32_t measure, std::int32_t beat, std::int32_t tick) const {
    const CMidiPart* first = GetPart(0);
    return first ? first->PositionToTime(measure, beat, tick) : 0;
}

std::string CMidi::FormatTime(std::int32_t tick) const {
    const CMidiPart* first = GetPart(0);
    return first ? first->FormatTime(tick) : std::string();
}

std::int32_t CMidi::ParseTime(const std::string& text) const {
    const CMidiPart* first = GetPart(0);
    return first ? first->ParseTime(text) : 0;
}

CMidiTrack* CMidi::GetConductorTrack() const {
    const CMidiPart* first = GetPart(0);
    return first ? first->GetConductorTrack() : nullptr;
}

void CMidi::FlushAllPendingUpdates(bool reapplyStyles) {
    for (const auto& part : m_parts)
        part->FlushPendingUpdates(reapplyStyles);
}

void CMidi::SortAllEvents(int mode) {
    for (const auto& part : m_parts)
        part->SortEvents(mode);
}

// Value 2 is the whole note and each further one halves it: at a division of 480, value 2 gives
// 1920 ticks, 4 gives 480 and 9 gives 15. Values up to 1 give two whole notes.
std::int32_t CMidi::GetNoteValueTicks(int value) const {
    if (value <= 1)
        return m_division * 8;
    // Capped because a shift by the full width of the type is undefined; the maximum below then
    // keeps a tiny value from becoming 0 ticks.
    const int shift = std::min(value - 2, 30);
    return std::max(1, (m_division * 4) >> shift);
}

std::int32_t CMidi::TicksToMilliseconds(std::int32_t division, std::int32_t ticks,
                                        std::int32_t microsecondsPerQuarter) {
    if (division <= 0)
        return 0;
    // Computed in 64 bits, as 4800 ticks at 500000 microseconds already pass 2^31. With a division
    // of 480, 960 ticks give 1000 milliseconds.
    const std::int64_t value = static_cast<std::int64_t>(ticks) * microsecondsPerQuarter / division / 1000;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Changes the division and rescales the parts from the old one, without undo. A value out of range
// is refused and leaves everything as it was.
bool CMidi::SetDivision(std::int32_t division) {
    if (division < 1 || division > kMaxDivision)
        return false;
    const std::int32_t old = m_division;
    m_division = division;
    for (const auto& part : m_parts)
        part->Rescale(old, division);
    return true;
}

bool CMidi::ChangeDivisionWithUndo(COperationRecorder* recorder, std::int32_t division) {
    // The same division is a success without an undo step.
    if (division == m_division)
        return true;
    if (division < 1 || division > kMaxDivision)
        return false;
    return InUndoGroup(recorder, kUndoChangeFileSettings, [&] {
        // The parts are extended while the old division still holds, and the division itself
        // changes last. A part that cannot be extended stops the change before that point.
        for (const auto& part : m_parts) {
            if (!part->ExtendForDivisionWithUndo(recorder, division))
                return false;
        }
        return RecordOrExecute<COpMidiDivisionChg>(recorder, *this, division);
    });
}

// Applies to format 0 alone; the format is set to 1 at the end, so a second call does nothing.
void CMidi::ConvertToFormat1(bool perChannel) {
    if (m_fileFormat != 0)
        return;
    for (const auto& part : m_parts)
        part->SplitChannelsToTracks(perChannel);
    m_fileFormat = 1;
}

void CMidi::SetFixedChannels(bool fixed) {
    m_fixedChannels = fixed;
    for (const auto& part : m_parts) {
        for (int i = 0; i < part->GetTrackCount(false); ++i) {
            const CMidiTrack* track = part->GetTrack(i);
            for (const auto& [instrument, count] : track->GetInstrumentUses()) {
                // Instruments that play no notes on the track, though other events there use them,
                // are left as they are.
                if (track->GetNoteInstrumentUseCount(instrument) > 0)
                    instrument->SetFixedChannel(fixed);
            }
        }
    }
}

void CMidi::SetTransposition(int semitones) {
    m_transposition = std::clamp(semitones, -kMaxTransposition, kMaxTransposition);
}

// A port outside the range reads as 0, and the setters ignore it.
std::uint32_t CMidi::GetPortVolumeLeft(int port) const {
    return port >= 0 && port < kPortCount ? m_portVolumeLeft[static_cast<std::size_t>(port)] : 0;
}

std::uint32_t CMidi::GetPortVolumeRight(int port) const {
    return port >= 0 && port < kPortCount ? m_portVolumeRight[static_cast<std::size_t>(port)] : 0;
}

void CMidi::SetPortVolumeLeft(std::uint32_t value, int port) {
    if (port >= 0 && port < kPortCount)
        m_portVolumeLeft[static_cast<std::size_t>(port)] = std::min(value, kFullPortVolume);
}

void CMidi::SetPortVolumeRight(std::uint32_t value, int port) {
    if (port >= 0 && port < kPortCount)
        m_portVolumeRight[static_cast<std::size_t>(port)] = std::min(value, kFullPortVolume);
}

// Turns the menu command into a grid in ticks, at the division in force now, and returns it.
std::int32_t CMidi::SetSnapCommand(int command) {
    m_snapCommand = command;
    // A triplet is two thirds of the straight value: at a division of 480 the eighth has 240 ticks
    // and its triplet 160. It never falls below 1.
    auto triplet = [this](int value) { return std::max(1, 2 * GetNoteValueTicks(value) / 3); };
    // The lambda is called on the spot, so each return below sets the grid.
    m_snapGrid = [&]() -> std::int32_t {
        switch (command) {
            case kSnapNone:
                return 1;
            case 22402:
                return GetNoteValueTicks(2);
            case 22403:
                return GetNoteValueTicks(3);
            case 22404:
                return GetNoteValueTicks(5);
            case 22405:
                return triplet(5);
            case 22406:
                return GetNoteValueTicks(4);
            case 22407:
                return GetNoteValueTicks(6);
            case 22408:
                return triplet(6);
            case 22409:
                return GetNoteValueTicks(7);
            case 22410:
                return triplet(7);
            // An unknown command gets the finest note grid instead of an error.
            default:
                return GetNoteValueTicks(kLongestNoteValue);
        }
    }();
    return m_snapGrid;
}

// The bounds are kept as given, in either order; the two time getters sort them.
void CMidi::SetPlayRange(std::int32_t first, std::int32_t last, bool wholePiece, bool loop) {
    m_playRangeFirst = first;
    m_playRangeLast = last;
    m_wholePiece = wholePiece;
    m_loop = loop;
}

// Limits a bar to those that exist, 0 to count - 1; -1 says that there are none.
std::int32_t CMidi::ClampedRangeMeasure(std::int32_t measure) const {
    const std::int32_t count = GetMeasureCount();
    return count <= 0 ? -1 : std::clamp(measure, 0, count - 1);
}

std::int32_t CMidi::GetPlayRangeStartTime() const {
    if (m_wholePiece || m_parts.empty())
        return 0;
    // A range set backwards works too: 7 to 3 starts at measure 3.
    const std::int32_t measure = ClampedRangeMeasure(std::min(m_playRangeFirst, m_playRangeLast));
    return measure < 0 ? -1 : PositionToTime(measure, 0, 0);
}

std::int32_t CMidi::GetPlayRangeEndTime() const {
    // One tick past the end of the longest part, so that its last tick still lies inside the
    // range.
    if (m_wholePiece)
        return GetEndTime() + 1;
    if (m_parts.empty())
        return 0;
    const std::int32_t measure = ClampedRangeMeasure(std::max(m_playRangeFirst, m_playRangeLast));
    // A range ends where the bar after its last one begins, so 3 to 7 ends at the start of measure
    // 8.
    return measure < 0 ? -1 : PositionToTime(measure + 1, 0, 0);
}

void CMidi::ForEachChild(const TChildVisit& visit) {
    // The loop runs over the live list, so a visitor must not insert or remove parts.
    for (const auto& part : m_parts)
        visit(*part);
}

}  // namespace corv
