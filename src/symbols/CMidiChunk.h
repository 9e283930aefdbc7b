#pragma once
// Score-side MIDI events: channel and key pressure, controllers, pitch bend, program changes, meta events and
// system-exclusive messages that have no notation of their own. They stay in the score as invisible measure
// chunks so that a score made from a MIDI file keeps them, saves them and plays them back; each is the score twin
// of one event of the MIDI model, which reads and replaces its value block as a whole.
//
// The chunk stays at position 0 of its measure: its time, not its position, places the event. Owned by its
// measure. The small kinds share this header; their bodies are in CMidiChunk.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/CMeasureChunk.h"
#include "model/IControlChange.h"

namespace corv {

// The value block of a score-side MIDI event, read and replaced whole.
struct CMidiChunkValues {
    TKindCode kind = 0;
    std::int32_t time = 0;           // ticks from the start of the measure (whole note 0x2A000)
    std::int32_t voice = -1;         // staff voice 0..3, -1 none
    std::int32_t subtype = 0;        // meta type of "meta", kind of "sysx", else 0
    std::int32_t valueA = 0;         // "kepr" key, "ctrl" controller, "bend" bend value, "pchg" program
    std::int32_t valueB = 0;         // "chpr" and "kepr" pressure, "ctrl" value
    std::vector<std::uint8_t> data;  // "meta" and "sysx"
    bool operator==(const CMidiChunkValues&) const = default;
};

class CMidiChunk : public CMeasureChunk {
public:
    static constexpr std::int32_t kTrackNameMetaType = 3;
    // Data bytes beyond this would not fit the record's 16-bit length; longer data is cut.
    static constexpr std::size_t kMaxDataBytes = 0xFF00;

    const CMidiChunkValues& GetValues() const { return m_values; }
    // Replaces the whole block; the kind code stays the chunk's own.
    void SetValues(const CMidiChunkValues& values);
    // Records the change when the recorder keeps a history; otherwise sets it (UndoableSetters.cpp).
    bool SetValuesWithUndo(COperationRecorder* recorder, const CMidiChunkValues& values);
    bool SetVoiceWithUndo(COperationRecorder* recorder, std::int32_t voice) override;
    bool SetDataWithUndo(COperationRecorder* recorder, std::vector<std::uint8_t> data);
    // Into the staff's measure of `system` (null: the chunk's own; nothing when that measure cannot be found),
    // then the stored time through SetValuesWithUndo when it differs. False without a measure or when a change
    // was refused.
    bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time);
    // Stores the time and moves the chunk to the place of that time in its measure (0 outside a measure); the
    // MIDI twin follows through the change channel. Not recorded.
    void SetTime(std::int32_t time);

    int GetVoice() const override { return m_values.voice; }
    int GetEventSubtype() const override { return m_values.subtype; }
    int GetToolCommand() const override { return 0; }
    // A copy of the event at the position plus the offset, running on into the staff's next bars past the
    // bar's end (none past the last), at the time of its new position; a track name is not pasted
    // (MeasureChunkInsertion.cpp).
    CMeasureChunk* Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                         std::int32_t offset) const;
    // The value block is recorded, then the measure chunk's deletion.
    bool Delete(COperationRecorder* recorder) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CMidiChunk(TKindCode kind, TObjectId id);
    // The kind's own fields after the shared ones.
    virtual void LoadValues(CDizReadStream& in) = 0;
    virtual void WriteValues(CDizWriteStream& out) const = 0;
    // The data bytes of meta and system-exclusive events: 16-bit length and the bytes.
    void LoadData(CDizReadStream& in);
    void WriteData(CDizWriteStream& out) const;
    CMidiChunkValues& Values() { return m_values; }
    // Changes one number of the block with undo; records nothing when it has the value already.
    bool SetFieldWithUndo(COperationRecorder* recorder, std::int32_t CMidiChunkValues::*field, std::int32_t value);

private:
    CMidiChunkValues m_values;
};

// "chpr": pressure.
class CChanPressureChunk : public CMidiChunk {
public:
    explicit CChanPressureChunk(TObjectId id) : CChanPressureChunk(kChanPressureKind, id) {}
    std::int32_t GetPressure() const { return GetValues().valueB; }
    bool SetPressureWithUndo(COperationRecorder* recorder, std::int32_t pressure);

protected:
    CChanPressureChunk(TKindCode kind, TObjectId id) : CMidiChunk(kind, id) {}
    void LoadValues(CDizReadStream& in) override;
    void WriteValues(CDizWriteStream& out) const override;
};

// "kepr": pressure and key.
class CKeyPressureChunk : public CChanPressureChunk {
public:
    explicit CKeyPressureChunk(TObjectId id);
    std::int32_t GetKey() const { return GetValues().valueA; }

protected:
    void LoadValues(CDizReadStream& in) override;
    void WriteValues(CDizWriteStream& out) const override;
};

// "ctrl": controller number and value; one controller event for the MIDI model.
class CControlEvChunk : public CMidiChunk, public IControlChange {
public:
    explicit CControlEvChunk(TObjectId id);

    int GetEventCount() const override { return 1; }
    int GetEventVoice(int) const override { return GetValues().voice; }
    std::int32_t GetController(int) const override { return GetValues().valueA; }
    std::int32_t GetEventValue(int) const override { return GetValues().valueB; }
    // Records nothing when the value is the current one.
    bool SetValueWithUndo(COperationRecorder* recorder, std::int32_t value) override;
    std::int32_t GetTimeOffset() const override { return GetValues().time; }
    bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) override {
        return CMidiChunk::MoveToTimeWithUndo(recorder, system, time);
    }

protected:
    void LoadValues(CDizReadStream& in) override;
    void WriteValues(CDizWriteStream& out) const override;
};

// "bend": bend value.
class CPitchBendChunk : public CMidiChunk {
public:
    explicit CPitchBendChunk(TObjectId id);
    bool SetBendWithUndo(COperationRecorder* recorder, std::int32_t bend);

protected:
    void LoadValues(CDizReadStream& in) override;
    void WriteValues(CDizWriteStream& out) const override;
};

// "pchg": program 0..127, one byte in the file.
class CProgramChangeChunk : public CMidiChunk {
public:
    static constexpr std::int32_t kMaxProgram = 127;

    explicit CProgramChangeChunk(TObjectId id);
    std::int32_t GetProgram() const { return GetValues().valueA & 0xFF; }
    // Refuses a program above 127, which no MIDI message can carry.
    bool SetProgramWithUndo(COperationRecorder* recorder, std::int32_t program);

protected:
    // A stored program above 127 marks the stream damaged.
    void LoadValues(CDizReadStream& in) override;
    void WriteValues(CDizWriteStream& out) const override;
};

// "meta": meta type (the subtype) and data bytes.
class CMetaEvChunk : public CMidiChunk {
public:
    explicit CMetaEvChunk(TObjectId id) : CMidiChunk(kMetaEventKind, id) {}
    // The data read as text, and text stored as the data.
    std::string GetText() const;
    void SetText(const std::string& text);
    bool SetTextWithUndo(COperationRecorder* recorder, const std::string& text);
    bool IsTrackName() const { return GetValues().subtype == kTrackNameMetaType; }

protected:
    void LoadValues(CDizReadStream& in) override { LoadData(in); }
    void WriteValues(CDizWriteStream& out) const override { WriteData(out); }
};

// "sysx": system-exclusive kind (the subtype) and data bytes.
class CSysExEvChunk : public CMidiChunk {
public:
    explicit CSysExEvChunk(TObjectId id) : CMidiChunk(kSysExEventKind, id) {}

protected:
    void LoadValues(CDizReadStream& in) override { LoadData(in); }
    void WriteValues(CDizWriteStream& out) const override { WriteData(out); }
};

}  // namespace corv
