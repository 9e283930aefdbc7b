#pragma once
// System events a Standard MIDI File carries, kept so that they survive reading, editing and writing: the
// system-exclusive event (file status 0xF0) with its data, and, derived from it, the system-common message a
// file carries as an escape event (file status 0xF7), whose first byte is the message's own status (the type)
// and the rest its data. Neither is sent to the player.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/CMidiTrackEvent.h"

namespace corv {

class CMidiMeasure;
class CMidiParam;
class COperationRecorder;

class CMidiSysExEvent : public CMidiTrackEvent {
public:
    explicit CMidiSysExEvent(std::int32_t id) : CMidiTrackEvent(id, 0xF0) {}

    int GetType() const { return m_type; }
    int GetSubType() const override { return m_type; }
    std::uint32_t GetStatus(int /*index*/) const override { return static_cast<std::uint32_t>(m_type); }
    int GetMessageCount() const override { return 0; }
    std::uint32_t GetMessage(int /*index*/) const override { return 0; }

    // The bytes after the length in a file.
    virtual std::vector<std::uint8_t> GetData() const { return m_data; }
    virtual void SetData(std::vector<std::uint8_t> bytes) { m_data = std::move(bytes); }
    // The bytes in GetData's form.
    bool SetDataWithUndo(COperationRecorder* recorder, const std::vector<std::uint8_t>& bytes);
    // A new system-exclusive event with the bytes at the offset of the measure (ticks from its system's
    // start), in an edit named "Insert midi event" (MidiEventInserts.cpp); null when none was made.
    static CMidiSysExEvent* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                           const std::vector<std::uint8_t>& bytes);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;
    // Reads `length` data bytes; false when fewer remain (nothing is consumed then).
    virtual bool ReadData(std::int64_t length, CMidiFileBuffer& reader);
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    CMidiTrackEvent* Clone() const override;

    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

protected:
    CMidiSysExEvent(std::int32_t id, int status, int type) : CMidiTrackEvent(id, status), m_type(type) {}
    void SetType(int type) { m_type = type; }
    std::vector<std::uint8_t>& Data() { return m_data; }
    const std::vector<std::uint8_t>& Data() const { return m_data; }

private:
    int m_type = 0xF0;
    std::vector<std::uint8_t> m_data;
};

class CMidiSysCommon : public CMidiSysExEvent {
public:
    CMidiSysCommon(std::int32_t id, int type) : CMidiSysExEvent(id, 0xF7, type) {}
    // The same for a system-common message of the type; the bytes follow the type byte.
    static CMidiSysCommon* InsertWithUndo(COperationRecorder* recorder, int type, CMidiMeasure& measure,
                                          std::int32_t offset, const std::vector<std::uint8_t>& bytes);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;

    // The type byte followed by the data.
    std::vector<std::uint8_t> GetData() const override;
    // The first byte, when there is one, becomes the type.
    void SetData(std::vector<std::uint8_t> bytes) override;
    bool ReadData(std::int64_t length, CMidiFileBuffer& reader) override;
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    CMidiTrackEvent* Clone() const override;
};

}  // namespace corv
