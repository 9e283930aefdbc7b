#pragma once
// Meta events (status 0xFF with a type byte) and the small kinds that hold their values as plain data: raw data
// of any type, the end of track, numbers (sequence number, channel and port prefix), the key signature and the
// SMPTE offset. Texts, the tempo and the time signature have headers of their own. In a file each writes
// 0xFF, its type, the length of its data and the data; none of these sends anything to the player.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/CMidiTrackEvent.h"

namespace corv {

class CMidiMeasure;
class CMidiParam;
class COperationRecorder;

class CMidiMetaEvent : public CMidiTrackEvent {
public:
    CMidiMetaEvent(std::int32_t id, int type);

    int GetType() const { return m_type; }
    int GetSubType() const override { return m_type; }
    int GetMessageCount() const override { return 0; }

    // The data bytes as a file carries them after the length.
    virtual std::vector<std::uint8_t> GetData() const { return {}; }
    // Parses `length` data bytes from the reader; false when the length is too short for the kind or fewer
    // bytes remain. Bytes beyond what the kind reads are left to the caller.
    virtual bool ReadData(std::int64_t length, CMidiFileBuffer& reader);
    // Parses the bytes as ReadData does.
    bool SetData(const std::vector<std::uint8_t>& bytes);
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    CMidiTrackEvent* Clone() const override;
    // Column 0: the name of the meta type.
    std::string GetColumnText(int column, int mode) const override;

private:
    int m_type = 0;
};

// The end of a track. The track that found it keeps it (CMidiTrack::GetEndOfTrack); the event tells that track
// when it is destroyed, and the track tells the event when it goes first.
class CMidiMetaEOT : public CMidiMetaEvent {
public:
    explicit CMidiMetaEOT(std::int32_t id);
    ~CMidiMetaEOT() override;
    CMidiTrack* GetKeepingTrack() const { return m_keptBy; }
    void SetKeepingTrack(CMidiTrack* track) { m_keptBy = track; }
    // A new end of track at the offset of the measure (ticks from its system's start), recorded alone.
    static CMidiMetaEOT* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset);
    CMidiTrackEvent* Clone() const override;

private:
    CMidiTrack* m_keptBy = nullptr;
};

// Any meta type without a kind of its own, kept as raw bytes.
class CMidiMetaData : public CMidiMetaEvent {
public:
    CMidiMetaData(std::int32_t id, int type) : CMidiMetaEvent(id, type) {}

    std::vector<std::uint8_t> GetData() const override { return m_data; }
    bool SetDataWithUndo(COperationRecorder* recorder, const std::vector<std::uint8_t>& bytes);
    // New events of the kinds with their values at the offset of the measure (ticks from its system's start),
    // in an edit named "Insert midi event" (MidiEventInserts.cpp); null when none was made.
    static CMidiMetaData* InsertWithUndo(COperationRecorder* recorder, int type, CMidiMeasure& measure,
                                         std::int32_t offset, const std::vector<std::uint8_t>& bytes);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;
    bool ReadData(std::int64_t length, CMidiFileBuffer& reader) override;
    CMidiTrackEvent* Clone() const override;

    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

private:
    std::vector<std::uint8_t> m_data;
};

// A number of `width` bytes, big-endian: sequence number (width 2), channel and port prefix (width 1).
class CMidiMetaNumber : public CMidiMetaEvent {
public:
    // A width of 0 or less takes the type's own width.
    CMidiMetaNumber(std::int32_t id, int type, int width);

    int GetWidth() const { return m_width; }
    std::uint32_t GetValue() const { return m_value; }
    // The number, taken as its bits.
    bool SetValue(std::int32_t value) override {
        m_value = static_cast<std::uint32_t>(value);
        return true;
    }
    bool SetValueWithUndo(COperationRecorder* recorder, std::uint32_t value);
    static CMidiMetaNumber* InsertWithUndo(COperationRecorder* recorder, int type, CMidiMeasure& measure,
                                           std::int32_t offset, std::uint32_t value);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;

    std::vector<std::uint8_t> GetData() const override;
    bool ReadData(std::int64_t length, CMidiFileBuffer& reader) override;
    CMidiTrackEvent* Clone() const override;

    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

private:
    int m_width = 0;
    std::uint32_t m_value = 0;
};

class CMidiMetaKeySignature : public CMidiMetaEvent {
public:
    explicit CMidiMetaKeySignature(std::int32_t id);

    // Sharps (positive) or flats (negative), kept to -7..7.
    int GetKey() const { return m_key; }
    void SetKey(int key);
    // 0 major, 1 minor; any other value stores major.
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode == 1 ? 1 : 0; }
    // Key clamped to -7..7, mode 0 or 1 as the plain setters keep them; refused without a measure.
    bool SetKeyWithUndo(COperationRecorder* recorder, int key);
    bool SetModeWithUndo(COperationRecorder* recorder, int mode);
    bool SetWithUndo(COperationRecorder* recorder, int key, int mode);
    // In a bar of the score the bar's own key signature is deleted (false when it has none); elsewhere as
    // every event.
    bool DeleteWithUndo(COperationRecorder* recorder) override;
    // In a score-linked system the score measure takes the key; the signature in force answers then.
    static CMidiMetaKeySignature* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                 std::int32_t offset, int key, int mode);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;

    std::vector<std::uint8_t> GetData() const override;
    bool ReadData(std::int64_t length, CMidiFileBuffer& reader) override;
    CMidiTrackEvent* Clone() const override;

    int GetColumnCount() const override;
    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

private:
    int m_key = 0;
    int m_mode = 0;
};

class CMidiMetaSMPTE : public CMidiMetaEvent {
public:
    explicit CMidiMetaSMPTE(std::int32_t id);

    // Hours, minutes, seconds, frames and fractional frames.
    const std::uint8_t* GetBytes() const { return m_bytes; }
    void SetOffset(const std::uint8_t (&bytes)[5]);
    // Hours in the low byte of `packed` up to frames in the high byte, and the fractional frames.
    bool SetOffsetWithUndo(COperationRecorder* recorder, std::uint32_t packed, int fractional);
    static CMidiMetaSMPTE* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                          std::uint32_t packed, int fractional);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;

    std::vector<std::uint8_t> GetData() const override;
    bool ReadData(std::int64_t length, CMidiFileBuffer& reader) override;
    CMidiTrackEvent* Clone() const override;

    int GetColumnCount() const override;
    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

private:
    std::uint8_t m_bytes[5] = {};
};

}  // namespace corv
