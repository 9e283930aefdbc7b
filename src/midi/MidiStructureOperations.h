#pragma once
// The undoable insertions and deletions of the MIDI model's structure: tracks of a part, systems of a part and
// measures of a track. Each names its object by the MIDI id path (the object's own id at its level: track 2,
// system 1, measure 3) and an insertion re-creates the object empty under that id, so later operations of the
// history find it again. A deletion keeps only what its insertion needs (a track's name and slot, a system's
// index); the callers record, in the same edit and before the deletion, the deletions that empty the object
// (every event of a measure, every measure of a track), so that undo re-creates the empty object first and
// then refills it.

#include <cstdint>
#include <memory>
#include <string>

#include "base/CMidiAtomOperation.h"

namespace corv {

class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;

class COpMidiTrackIns final : public CMidiAtomOperation {
public:
    // A new track of the part under `id`, at the slot `index` (the conductor track is slot 0).
    COpMidiTrackIns(const CMidiPart& part, std::int32_t id, int index, std::string name);
    COpMidiTrackIns(const CMidiAtomOperation& other, std::int32_t id, int index, std::string name);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    int m_index;
    std::string m_name;
};

class COpMidiTrackDel final : public CMidiAtomOperation {
public:
    // The track must be empty by the time the operation runs (no measure left), and not the conductor track.
    explicit COpMidiTrackDel(const CMidiTrack& track);
    COpMidiTrackDel(const CMidiAtomOperation& other, int index, std::string name);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    int m_index;
    std::string m_name;
};

class COpMidiSystemIns final : public CMidiAtomOperation {
public:
    // A new one-bar 4/4 system of the part under `id` at `index`, holding no measures.
    COpMidiSystemIns(const CMidiPart& part, std::int32_t id, int index);
    COpMidiSystemIns(const CMidiAtomOperation& other, std::int32_t id, int index);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    int m_index;
};

// Built only as the inverse of COpMidiSystemIns: the system it made holds no measure of its own.
class COpMidiSystemDel final : public CMidiAtomOperation {
public:
    COpMidiSystemDel(const CMidiAtomOperation& other, int index);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    int m_index;
};

class COpMidiMeasureIns final : public CMidiAtomOperation {
public:
    // A new empty measure of the track under `id`, in the system.
    COpMidiMeasureIns(const CMidiTrack& track, const CMidiSystem& system, std::int32_t id);
    explicit COpMidiMeasureIns(const CMidiAtomOperation& other);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, with nothing made, when the system already holds a measure of the track.
    bool Apply() override;
};

class COpMidiMeasureDel final : public CMidiAtomOperation {
public:
    // The measure must be empty by the time the operation runs.
    explicit COpMidiMeasureDel(const CMidiMeasure& measure);
    explicit COpMidiMeasureDel(const CMidiAtomOperation& other);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;
};

}  // namespace corv
