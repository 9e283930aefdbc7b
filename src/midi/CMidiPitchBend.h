#pragma once
// A pitch bend (status 0xE0): a signed bend of -8192..8191, carried as a 14-bit value centred on 0x2000, low
// seven bits first.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiEvent.h"

namespace corv {

class CMidiParam;
class COperationRecorder;

class CMidiPitchBend : public CMidiEvent {
public:
    explicit CMidiPitchBend(std::int32_t id) : CMidiEvent(id, 0xE0) {}

    int GetBend() const { return m_bend; }
    // Kept to -8192..8191.
    void SetBend(int bend);
    // The bend.
    bool SetValue(std::int32_t value) override {
        SetBend(value);
        return true;
    }
    bool SetBendWithUndo(COperationRecorder* recorder, int bend);
    // A new event in the measure at the offset (ticks from the start of its system) with the instrument and values,
    // undoable; null when none was made.
    static CMidiPitchBend* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                          CMidiInstrument* instrument, std::int32_t offset, int bend);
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

private:
    int m_bend = 0;
};

}  // namespace corv
