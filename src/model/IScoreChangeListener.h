#pragma once
// What the score tells the layers above it about changes to its grid and its symbol lists: staves, systems and
// measures made or removed, chunks attached to or detached from measures, parts added or removed, the drum-track
// part and the port volumes. The MIDI model keeps its twins by it; views and playback learn what to redo. The
// model calls it and never includes any of them.
//
// Every call comes after the change, while the objects named are still alive: a removal is reported once the
// object has left the grid and before it is deleted (a staff or system goes with its measures). A document load reports
// nothing: listeners rebuild from the whole score once it has loaded.

#include <cstdint>

namespace corv {

class CMeasure;
class CMeasureChunk;
class CStaff;
class CSystem;
class IChunkMeasure;
class IScorePart;

class IScoreChangeListener {
public:
    virtual ~IScoreChangeListener() = default;

    virtual void StaffAdded(CStaff& staff) = 0;
    virtual void StaffRemoved(CStaff& staff) = 0;
    // A new system is reported with the measures it was made with; they are not reported one by one.
    virtual void SystemAdded(CSystem& system) = 0;
    virtual void SystemRemoved(CSystem& system) = 0;
    // The measure took its place in its system and staff.
    virtual void MeasureAttached(CMeasure& measure) = 0;
    // Two measures exchanged their slots (each now stands where the other stood).
    virtual void MeasuresSwapped(CMeasure& first, CMeasure& second) = 0;
    virtual void ChunkAttached(CMeasureChunk& chunk, IChunkMeasure& measure) = 0;
    // Reported before the measure lets the chunk go (and may delete it).
    virtual void ChunkDetached(CMeasureChunk& chunk, IChunkMeasure& measure) = 0;
    // What the chunk sounds changed while it stays in the measure: a chord or note head came or went (a leaving
    // head is reported once it has left its chord and before it is deleted), a pitch, a tie or a tempo changed.
    // Listeners that keep nothing per chunk need not hear it.
    virtual void ChunkChanged(CMeasureChunk& /*chunk*/, IChunkMeasure& /*measure*/) {}
    // What the whole measure sounds changed: the key signature in force or its key, or its event times.
    virtual void MeasureChanged(CMeasure& /*measure*/) {}
    virtual void PartAdded(IScorePart& part) = 0;
    // Reported before the part is deleted.
    virtual void PartRemoved(IScorePart& part) = 0;
    // The part that plays the drum track; null when none does.
    virtual void DrumTrackPartChanged(IScorePart* part) = 0;
    virtual void PortVolumesChanged(int port, std::uint32_t left, std::uint32_t right) = 0;
};

}  // namespace corv
