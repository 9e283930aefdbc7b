// Undoable insertions and deletions of MIDI tracks, systems and measures.

#include "midi/MidiStructureOperations.h"

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"

namespace corv {

namespace {

using L = IMidiPathObject;

// The measure's place in its track's list if it joined the system: right after the track's measure in the
// nearest earlier system that holds one. Walked back from the system: systems are mostly appended, and a walk
// from the first would make appending many of them take time that grows with the square of their number.
int MeasurePositionIn(const CMidiTrack& track, const CMidiSystem& system) {
    // Example: a track holds measures in systems 0, 1 and 3. For system 4 the walk stops at system
    // 3, whose measure has index 2, and returns 3. For system 2 it stops at system 1 and returns
    // 2, so the measure of system 3 moves up behind the new one.
    for (const CMidiSystem* before = system.GetPrevious(); before; before = before->GetPrevious()) {
        if (const CMidiMeasure* measure = before->GetMeasureForTrack(&track))
            return track.IndexOfMeasure(measure) + 1;
    }
    // No earlier system holds a measure of the track, so the new one becomes its first, even when
    // later systems already hold some.
    return 0;
}

}  // namespace

// Tracks.

COpMidiTrackIns::COpMidiTrackIns(const CMidiPart& part, std::int32_t id, int index, std::string name)
    : m_index(index), m_name(std::move(name)) {
    SetRoot(part.GetMidi());
    SetPathFromPart(part, Ids());
    // The track does not exist yet, so its id only waits in the path for Apply to read, while the
    // depth stays at the part that will receive it.
    Ids()[L::kTrack] = id;
    SetDepth(L::kPart);
}

COpMidiTrackIns::COpMidiTrackIns(const CMidiAtomOperation& other, std::int32_t id, int index, std::string name)
    : m_index(index), m_name(std::move(name)) {
    CopyPathFrom(other);
    // The copied path may still name objects below the part. Only the part and the new track's id
    // matter to this insertion, so the rest is cleared.
    Ids()[L::kSystem] = 0;
    Ids()[L::kMeasure] = 0;
    Ids()[L::kEvent] = 0;
    Ids()[L::kTrack] = id;
    SetDepth(L::kPart);
}

bool COpMidiTrackIns::Apply() {
    // The index may equal the track count, which appends: with a count of 3, slots 1 to 3 are
    // accepted and 0 or 4 is refused.
    auto* part = dynamic_cast<CMidiPart*>(GetObject(L::kPart));
    const std::int32_t id = GetPath()[L::kTrack];
    // The conductor track keeps slot 0; two tracks under one id would make lookups ambiguous.
    if (!part || id == 0 || part->FindTrackById(id) || m_index < 1 || m_index > part->GetTrackCount(false))
        return false;
    auto track = std::make_unique<CMidiTrack>(id, part, false);
    track->SetName(m_name);
    return part->InsertTrack(m_index, std::move(track)) != nullptr;
}

// The path already carries the track's id, so the deletion needs only the slot and the name
// besides.
std::unique_ptr<CAtomOperation> COpMidiTrackIns::CreateAtomInverse() const {
    auto inverse = std::make_unique<COpMidiTrackDel>(*this, m_index, m_name);
    return inverse;
}

COpMidiTrackDel::COpMidiTrackDel(const CMidiTrack& track) : m_index(track.GetSlotIndex()), m_name(track.GetName()) {
    SetRoot(track.GetMidi());
    SetPathFromTrack(track, Ids());
    SetDepth(L::kTrack);
}

COpMidiTrackDel::COpMidiTrackDel(const CMidiAtomOperation& other, int index, std::string name)
    : m_index(index), m_name(std::move(name)) {
    // The insertion left the track's id in the copied path; moving the depth down to the track is
    // enough to make it the target.
    CopyPathFrom(other);
    SetDepth(L::kTrack);
}

bool COpMidiTrackDel::Apply() {
    auto* part = dynamic_cast<CMidiPart*>(GetObject(L::kPart));
    auto* track = dynamic_cast<CMidiTrack*>(GetObject(L::kTrack));
    // The inverse restores only id, slot and name, so a track that still has measures is refused
    // rather than losing them. A track with a staff is refused too.
    if (!part || !track || track->IsConductor() || track->GetStaff() || track->GetMeasureCount() > 0)
        return false;
    // Taken again before the removal, since earlier operations of the same edit may have shifted
    // the slots after construction. An inverse made after this run then gets the current values.
    m_index = part->IndexOfTrack(track);
    m_name = track->GetName();
    part->RemoveTrack(track);
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiTrackDel::CreateAtomInverse() const {
    return std::make_unique<COpMidiTrackIns>(*this, GetPath()[L::kTrack], m_index, m_name);
}

// Systems.

COpMidiSystemIns::COpMidiSystemIns(const CMidiPart& part, std::int32_t id, int index) : m_index(index) {
    SetRoot(part.GetMidi());
    SetPathFromPart(part, Ids());
    Ids()[L::kSystem] = id;
    SetDepth(L::kPart);
}

COpMidiSystemIns::COpMidiSystemIns(const CMidiAtomOperation& other, std::int32_t id, int index) : m_index(index) {
    CopyPathFrom(other);
    Ids()[L::kSystem] = id;
    SetDepth(L::kPart);
}

bool COpMidiSystemIns::Apply() {
    // Unlike tracks, systems have no reserved first place: with 4 systems, indexes 0 to 4 are
    // valid and 4 appends. A part linked to a score is refused; CMidiSystem::AddSystemWithUndo
    // sends those through the score's system manager instead.
    auto* part = dynamic_cast<CMidiPart*>(GetObject(L::kPart));
    const std::int32_t id = GetPath()[L::kSystem];
    if (!part || id == 0 || part->FindSystemById(id) || m_index < 0 || m_index > part->GetSystemCount() ||
        part->GetScorePart())
        return false;
    part->InsertSystem(id, m_index, false);
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiSystemIns::CreateAtomInverse() const {
    return std::make_unique<COpMidiSystemDel>(*this, m_index);
}

COpMidiSystemDel::COpMidiSystemDel(const CMidiAtomOperation& other, int index) : m_index(index) {
    CopyPathFrom(other);
    SetDepth(L::kSystem);
}

bool COpMidiSystemDel::Apply() {
    auto* part = dynamic_cast<CMidiPart*>(GetObject(L::kPart));
    auto* system = dynamic_cast<CMidiSystem*>(GetObject(L::kSystem));
    if (!part || !system)
        return false;
    // The index must be read while the system is still in the part's list; the inverse puts it
    // back there.
    m_index = part->IndexOfSystem(system);
    part->RemoveSystem(system);
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiSystemDel::CreateAtomInverse() const {
    return std::make_unique<COpMidiSystemIns>(*this, GetPath()[L::kSystem], m_index);
}

// Measures.

COpMidiMeasureIns::COpMidiMeasureIns(const CMidiTrack& track, const CMidiSystem& system, std::int32_t id) {
    SetRoot(track.GetMidi());
    SetPathFromTrack(track, Ids());
    // The measure belongs to a track and a system at once, so the path needs both ids before Apply
    // can resolve its two holders.
    Ids()[L::kSystem] = system.GetId();
    Ids()[L::kMeasure] = id;
    SetDepth(L::kTrack);
}

COpMidiMeasureIns::COpMidiMeasureIns(const CMidiAtomOperation& other) {
    CopyPathFrom(other);
    Ids()[L::kEvent] = 0;
    SetDepth(L::kTrack);
}

// No position is stored: it is worked out from the system at each run, so a redo or undo fits the
// list as it then stands. A second measure of the track in the system, or a repeated measure id in
// the track, is refused.
bool COpMidiMeasureIns::Apply() {
    auto* part = dynamic_cast<CMidiPart*>(GetObject(L::kPart));
    auto* track = dynamic_cast<CMidiTrack*>(GetObject(L::kTrack));
    auto* system = dynamic_cast<CMidiSystem*>(GetObject(L::kSystem));
    const std::int32_t id = GetPath()[L::kMeasure];
    if (!part || !track || !system || id == 0 || system->GetMeasureForTrack(track) || track->FindMeasureById(id))
        return false;
    // A refused insertion has deleted the new measure already.
    return track->InsertMeasure(MeasurePositionIn(*track, *system), std::make_unique<CMidiMeasure>(id), system);
}

std::unique_ptr<CAtomOperation> COpMidiMeasureIns::CreateAtomInverse() const {
    return std::make_unique<COpMidiMeasureDel>(*this);
}

COpMidiMeasureDel::COpMidiMeasureDel(const CMidiMeasure& measure) {
    SetRoot(measure.GetTrack() ? measure.GetTrack()->GetMidi() : nullptr);
    SetPathFromMeasure(measure, Ids());
    SetDepth(L::kMeasure);
}

COpMidiMeasureDel::COpMidiMeasureDel(const CMidiAtomOperation& other) {
    CopyPathFrom(other);
    SetDepth(L::kMeasure);
}

bool COpMidiMeasureDel::Apply() {
    auto* track = dynamic_cast<CMidiTrack*>(GetObject(L::kTrack));
    auto* measure = dynamic_cast<CMidiMeasure*>(GetObject(L::kMeasure));
    // The measure must belong to the track the path names, and its events must have gone through
    // their own recorded deletions first, because the inverse brings back only an empty measure.
    if (!track || !measure || measure->GetTrack() != track || !measure->GetEvents().empty())
        return false;
    return track->RemoveMeasure(measure, false);
}

// Track, system and measure ids are all in the copied path, so nothing else has to be handed over.
std::unique_ptr<CAtomOperation> COpMidiMeasureDel::CreateAtomInverse() const {
    return std::make_unique<COpMidiMeasureIns>(*this);
}

}  // namespace corv
