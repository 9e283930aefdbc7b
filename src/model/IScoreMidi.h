#pragma once
// What a score asks of the MIDI model that is its twin: to build itself from the score, and to take the ports'
// volumes the score keeps. The MIDI model implements it; the score reaches it through their sync link.

#include <cstdint>

namespace corv {

class CDurationChunk;
class CMidiArpeggio;
class CMidiFermata;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTempo;
class CMidiTrack;
class CMidiVelocityAsMod;
class COperationRecorder;
class CScore;

class IScoreMidi {
public:
    virtual ~IScoreMidi() = default;
    // Links the model to the score (none: lets the old score go) and makes every MIDI twin again from it.
    virtual void BuildFromScore(CScore* score) = 0;
    virtual void SetPortVolumeLeft(std::uint32_t value, int port) = 0;
    virtual void SetPortVolumeRight(std::uint32_t value, int port) = 0;
};

// What a MIDI twin answers about its own class, so that the score hands out its twins typed although its
// library does not link the MIDI model. Every MIDI object implements it; each class answers for itself.
class IScoreMidiTwin {
public:
    virtual ~IScoreMidiTwin() = default;
    virtual CMidiPart* AsMidiPart() { return nullptr; }
    virtual CMidiTrack* AsMidiTrack() { return nullptr; }
    virtual CMidiTempo* AsMidiTempo() { return nullptr; }
    virtual CMidiMeasure* AsMidiMeasure() { return nullptr; }
    virtual CMidiNote* AsMidiNote() { return nullptr; }
    virtual CMidiFermata* AsMidiFermata() { return nullptr; }
    virtual CMidiVelocityAsMod* AsMidiVelocityAsMod() { return nullptr; }
    virtual CMidiArpeggio* AsMidiArpeggio() { return nullptr; }
    // A note group made from a score symbol takes its members again from the score; other objects ignore it.
    virtual void RefillMembers() {}
    // A measure deletes its events through the recorder, keeping those that the score or the track make
    // themselves; other objects have none. False when a deletion was refused.
    virtual bool DeleteEventsWithUndo(COperationRecorder* /*recorder*/) { return true; }
    // A performance group of a chord or rest binds itself to the chunk, leaving the one before (none: to no
    // chunk); the chunk lists it. Other objects ignore it.
    virtual void SetDurationChunk(CDurationChunk* /*chunk*/) {}
};

}  // namespace corv
