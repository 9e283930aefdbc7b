// MIDI id paths and their resolution.

#include "base/CMidiAtomOperation.h"

#include "base/IEditDocument.h"

namespace corv {

// Clearing first matters because ResolvePath leaves levels it doesn't reach untouched, and they
// would otherwise keep pointers from an earlier run. Apply runs only after the whole path
// resolved.
bool CMidiAtomOperation::Execute() {
    // Resolved afresh every time: the MIDI model rebuilds its objects freely, so no pointer outlives a call.
    m_objects.fill(nullptr);
    if (!ResolvePath(m_root, m_ids, m_objects))
        return false;
    return Apply();
}

void CMidiAtomOperation::SetDocument(IEditDocument* document) {
    if (IMidiPathRoot* root = document ? document->GetMidiPathRoot() : nullptr)
        m_root = root;
}

// The pointer form of dynamic_cast gives null for an operation of another family, which then
// counts as a different target.
bool CMidiAtomOperation::IsSameTarget(const CAtomOperation& other) const {
    const auto* midi = dynamic_cast<const CMidiAtomOperation*>(&other);
    return CAtomOperation::IsSameTarget(other) && midi && midi->m_ids == m_ids;
}

// Mixes in the same ids that IsSameTarget compares. CMultiOperation looks for merge partners only
// under an equal key, so a value added here but not compared there would hide valid partners.
std::uint64_t CMidiAtomOperation::GetMergeKey() const {
    std::uint64_t key = CAtomOperation::GetMergeKey();
    for (const std::int32_t id : m_ids)
        key = MixMergeKey(key, static_cast<std::uint32_t>(id));
    return key;
}

bool CMidiAtomOperation::ResolvePath(IMidiPathRoot* root, const TIdPath& ids, TObjectPath& objects) const {
    using L = IMidiPathObject;
    if (!root)
        return false;
    // A path without a part id succeeds with no object resolved, so Apply still runs and GetObject
    // gives null.
    if (ids[L::kPart] == 0 || m_depth < 0)
        return true;
    objects[L::kPart] = root->FindPartById(ids[L::kPart]);
    if (!objects[L::kPart])
        return false;
    // Track and system are each looked up directly under the part, not one through the other. For
    // part 4, track 7, measure 12 and the other ids 0, at full depth, this finds track 7, and
    // measure 12 is then sought in it.
    for (const int level : {L::kTrack, L::kSystem}) {
        if (ids[level] != 0 && m_depth >= level) {
            objects[level] = root->FindChildById(*objects[L::kPart], level, ids[level]);
            if (!objects[level])
                return false;
        }
    }
    if (ids[L::kMeasure] == 0 || m_depth < L::kMeasure)
        return true;
    // The measure through its system when the path names one, else through its track.
    IMidiPathObject* holder = ids[L::kSystem] != 0 && m_depth >= L::kSystem ? objects[L::kSystem]
                              : ids[L::kTrack] != 0 && m_depth >= L::kTrack ? objects[L::kTrack]
                                                                            : nullptr;
    // A measure id with neither a system nor a track in use can't be located, so the path fails.
    if (!holder)
        return false;
    objects[L::kMeasure] = root->FindChildById(*holder, L::kMeasure, ids[L::kMeasure]);
    if (!objects[L::kMeasure])
        return false;
    if (m_depth < L::kEvent || ids[L::kEvent] == 0)
        return true;
    objects[L::kEvent] = root->FindChildById(*objects[L::kMeasure], L::kEvent, ids[L::kEvent]);
    return objects[L::kEvent] != nullptr;
}

void CMidiAtomOperation::SetPathFromPart(const IMidiPathObject& part, TIdPath& ids) {
    ids[IMidiPathObject::kPart] = part.GetPathId();
}

// Without withPart the part id in ids stays as the caller left it.
void CMidiAtomOperation::SetPathFromSystem(const IMidiPathObject& system, TIdPath& ids, bool withPart) {
    ids[IMidiPathObject::kSystem] = system.GetPathId();
    if (!withPart)
        return;
    const IMidiPathObject* part = system.GetPathOwner(IMidiPathObject::kPart);
    ids[IMidiPathObject::kPart] = part ? part->GetPathId() : 0;
}

void CMidiAtomOperation::SetPathFromTrack(const IMidiPathObject& track, TIdPath& ids) {
    ids[IMidiPathObject::kTrack] = track.GetPathId();
    const IMidiPathObject* part = track.GetPathOwner(IMidiPathObject::kPart);
    ids[IMidiPathObject::kPart] = part ? part->GetPathId() : 0;
}

void CMidiAtomOperation::SetPathFromMeasure(const IMidiPathObject& measure, TIdPath& ids) {
    ids[IMidiPathObject::kMeasure] = measure.GetPathId();
    if (const IMidiPathObject* track = measure.GetPathOwner(IMidiPathObject::kTrack))
        SetPathFromTrack(*track, ids);
    else
        ids[IMidiPathObject::kTrack] = 0;
    const IMidiPathObject* system = measure.GetPathOwner(IMidiPathObject::kSystem);
    ids[IMidiPathObject::kSystem] = system ? system->GetPathId() : 0;
    // Reached with 0 when the track names no part, for example; the measure is then asked for its
    // part directly.
    if (ids[IMidiPathObject::kPart] == 0) {
        const IMidiPathObject* part = measure.GetPathOwner(IMidiPathObject::kPart);
        ids[IMidiPathObject::kPart] = part ? part->GetPathId() : 0;
    }
}

// Gives what the last Execute resolved. The range test comes before the cast, which would turn a
// negative level into a huge index.
IMidiPathObject* CMidiAtomOperation::GetObject(int level) const {
    if (level < 0 || level >= kLevelCount || m_ids[static_cast<std::size_t>(level)] == 0)
        return nullptr;
    return m_objects[static_cast<std::size_t>(level)];
}

// The resolved objects are left out; the receiving operation looks up its own when it executes.
void CMidiAtomOperation::CopyPathFrom(const CMidiAtomOperation& other) {
    m_ids = other.m_ids;
    m_root = other.m_root;
    m_depth = other.m_depth;
}

}  // namespace corv
