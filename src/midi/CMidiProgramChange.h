#pragma once
// A program change (status 0xC0). It either keeps a program of its own or follows its instrument, whose
// program it then sends whatever its own byte holds: a file's program changes follow the instrument the
// reader made for them.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiEvent.h"

namespace corv {

class CMidiParam;
class COperationRecorder;

class CMidiProgramChange : public CMidiEvent {
public:
    explicit CMidiProgramChange(std::int32_t id) : CMidiEvent(id, 0xC0) {}

    // The instrument's program while the event follows it and has one, else the own byte.
    int GetProgram() const;
    int GetOwnProgram() const { return m_program; }
    void SetProgram(int program) { m_program = program & 0x7F; }
    bool FollowsInstrument() const { return m_follows; }
    void SetFollowInstrument(bool follows) { m_follows = follows; }
    // Refused for an event that follows its instrument: its program is the instrument's to change.
    bool SetProgramWithUndo(COperationRecorder* recorder, int program);
    // A new program change in the measure at the offset (ticks from the start of its system) with the
    // instrument, undoable: following the instrument (whose program it then sends) or with the program of its
    // own. Null when none was made.
    static CMidiProgramChange* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                              CMidiInstrument* instrument, std::int32_t offset, bool follows,
                                              int program);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;
    bool RefreshInstrument(COperationRecorder* recorder) override;

    std::uint32_t GetMessage(int index) const override;
    bool ReadDataBytes(CMidiFileBuffer& reader) override;
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    // The copy keeps the program it sends but no longer follows.
    CMidiTrackEvent* Clone() const override;

    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

private:
    int m_program = 0;
    bool m_follows = false;
};

}  // namespace corv
