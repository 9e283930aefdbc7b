#pragma once
// How a MIDI operation finds its objects without knowing the MIDI model's classes: the MIDI model's parts,
// systems, tracks, measures and events answer as IMidiPathObject, and the model's root (the document's MIDI
// model) looks ids up level by level as IMidiPathRoot. The document hands the root out through IEditDocument.

#include <cstdint>

namespace corv {

class IMidiPathObject {
public:
    // Levels of a MIDI operation's id path.
    enum Level { kPart = 0, kSystem = 1, kTrack = 2, kMeasure = 3, kEvent = 4 };

    virtual ~IMidiPathObject() = default;
    // The object's persistent id, the same across saves and undo.
    virtual std::int32_t GetPathId() const = 0;
    // The object of a higher level this one belongs to: a system's or track's part; a measure's track, system
    // and part; an event's measure. Null for a level it has no owner at.
    virtual IMidiPathObject* GetPathOwner(int level) const = 0;
};

class IMidiPathRoot {
public:
    virtual ~IMidiPathRoot() = default;
    virtual IMidiPathObject* FindPartById(std::int32_t id) = 0;
    // The object with the id at `level` under `owner`: a system or track of a part, a measure of a system or
    // of a track, an event of a measure. Null when there is none.
    virtual IMidiPathObject* FindChildById(IMidiPathObject& owner, int level, std::int32_t id) = 0;
};

}  // namespace corv
