#pragma once
// Keeps the MIDI model's grid the twin of its score's: part and MIDI part, staff and MIDI track, system and
// MIDI system, measure and MIDI measure, each pair joined by the sync link. Building from a score makes every
// twin at once; afterwards the twins follow the score's change channel as staves, systems, measures and parts
// come and go. Each measure twin is filled with the events of its measure (ScoreToMidi.h) when it is made,
// and again whenever the score reports that a chunk or the measure changed what it sounds.
//
// Owned beside its model by the document; it must not outlive the model. It leaves the score's channel when
// it dies, unless the score has gone before it.

#include "model/IScoreChangeListener.h"

namespace corv {

class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CPart;
class CScore;

class CMidiScoreTwins : public IScoreChangeListener {
public:
    explicit CMidiScoreTwins(CMidi& midi) : m_midi(midi) {}
    ~CMidiScoreTwins() override;
    CMidiScoreTwins(const CMidiScoreTwins&) = delete;
    CMidiScoreTwins& operator=(const CMidiScoreTwins&) = delete;

    // Links the model and the score both ways, empties the model, makes the twin of every part, staff,
    // system and measure, copies the score's port volumes and listens to the score. Null only lets the old
    // score go.
    void BuildFromScore(CScore* score);

    void StaffAdded(CStaff& staff) override;
    void StaffRemoved(CStaff& staff) override;
    void SystemAdded(CSystem& system) override;
    void SystemRemoved(CSystem& system) override;
    void MeasureAttached(CMeasure& measure) override;
    void MeasuresSwapped(CMeasure& first, CMeasure& second) override;
    void ChunkAttached(CMeasureChunk& chunk, IChunkMeasure& measure) override;
    void ChunkDetached(CMeasureChunk& chunk, IChunkMeasure& measure) override;
    void ChunkChanged(CMeasureChunk& chunk, IChunkMeasure& measure) override;
    void MeasureChanged(CMeasure& measure) override;
    void PartAdded(IScorePart& part) override;
    void PartRemoved(IScorePart& part) override;
    // The part's twin gets the automatic drum track, filled from the score's drum plan; the others lose theirs.
    void DrumTrackPartChanged(IScorePart* part) override;
    void PortVolumesChanged(int port, std::uint32_t left, std::uint32_t right) override;

private:
    void StopListening();
    CMidiPart* BuildPart(CPart& part, int index);
    CMidiTrack* BuildTrack(CMidiPart& midiPart, CStaff& staff);
    CMidiSystem* BuildSystem(CMidiPart& midiPart, CSystem& system);
    void BuildMeasure(CMeasure& measure);
    void RemoveMeasureTwin(CMeasure& measure);
    // Queues the bar before the measure twin for its groups to run again: its last notes may reach into it.
    static void RegroupNeighbourOf(const CMidiMeasure& twin);
    // The score system's signature, bar count and lock flag.
    void CopySystemTiming(CMidiSystem& midiSystem, const CSystem& system);

    CMidi& m_midi;
    CScore* m_listening = nullptr;  // the score whose channel holds this listener
};

}  // namespace corv
