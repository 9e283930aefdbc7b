#pragma once
// Aftertouch: the channel pressure (status 0xD0, one data byte) and, derived from it, the pressure on one key
// (status 0xA0: key and pressure).

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiEvent.h"

namespace corv {

class CMidiParam;
class COperationRecorder;

class CMidiChannelPressure : public CMidiEvent {
public:
    explicit CMidiChannelPressure(std::int32_t id) : CMidiEvent(id, 0xD0) {}

    int GetPressure() const { return m_pressure; }
    // Kept to 0..127.
    void SetPressure(int pressure);
    // The pressure.
    bool SetValue(std::int32_t value) override {
        SetPressure(value);
        return true;
    }
    bool SetPressureWithUndo(COperationRecorder* recorder, int pressure);
    // A new event in the measure at the offset (ticks from the start of its system) with the instrument and values,
    // undoable; null when none was made.
    static CMidiChannelPressure* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                CMidiInstrument* instrument, std::int32_t offset, int pressure);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;

    std::uint32_t GetMessage(int index) const override;
    bool ReadDataBytes(CMidiFileBuffer& reader) override;
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    CMidiTrackEvent* Clone() const override;

    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

protected:
    CMidiChannelPressure(std::int32_t id, int status) : CMidiEvent(id, status) {}
    void CopyValuesTo(CMidiChannelPressure& copy) const;

private:
    int m_pressure = 0;
};

class CMidiKeyPressure : public CMidiChannelPressure {
public:
    explicit CMidiKeyPressure(std::int32_t id) : CMidiChannelPressure(id, 0xA0) {}

    int GetKey() const { return m_key; }
    // Kept to 0..127.
    void SetKey(int key);
    bool SetKeyWithUndo(COperationRecorder* recorder, int key);
    // A new event in the measure at the offset (ticks from the start of its system) with the instrument and values,
    // undoable; null when none was made.
    static CMidiKeyPressure* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                            CMidiInstrument* instrument, std::int32_t offset, int pressure, int key);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;

    // The key moved by the instrument's transposition goes to the player and into files.
    std::uint32_t GetMessage(int index) const override;
    bool ReadDataBytes(CMidiFileBuffer& reader) override;
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    CMidiTrackEvent* Clone() const override;

    std::string GetColumnText(int column, int mode) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

private:
    int m_key = 0;
};

}  // namespace corv
