#pragma once
// A tempo change: microseconds per quarter note (500000, 120 beats per minute, by default). It lives in the
// conductor track of its part and sends the player a tempo command word; files and the player carry the low
// 24 bits of the value.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiMetaEvent.h"

namespace corv {

class CMidiMeasure;
class CMidiParam;
class COperationRecorder;

// 60000000 / value, 0 for a value of 0 or less; the same conversion serves both directions.
std::int32_t TempoBpmToMicroseconds(std::int32_t bpm);

class CMidiTempo : public CMidiMetaEvent {
public:
    static constexpr std::int32_t kDefaultMicroseconds = 500000;
    // Command byte of a tempo word for the timer library.
    static constexpr std::uint32_t kTempoCommand = 0x89;

    explicit CMidiTempo(std::int32_t id);
    CMidiTempo* AsMidiTempo() override { return this; }

    std::int32_t GetTempo() const { return m_microseconds; }
    void SetTempo(std::int32_t microseconds) { m_microseconds = microseconds; }
    // The microseconds per quarter.
    bool SetValue(std::int32_t value) override {
        SetTempo(value);
        return true;
    }
    // The tempo of a score symbol's twin changes through the symbol (quarter notes per minute).
    bool SetTempoWithUndo(COperationRecorder* recorder, std::int32_t microseconds);
    // The twin of a score symbol goes with the symbol; any other tempo as every event.
    bool DeleteWithUndo(COperationRecorder* recorder) override;
    // The twin of a score symbol moves with the symbol, into its staff's bar of the score system at the tick
    // (false when the tick lies before the part); any other tempo as every event.
    bool SetTimeWithUndo(COperationRecorder* recorder, std::int32_t tick) override;
    // A new tempo at the offset of the measure (ticks from its system's start), in an edit named "Insert midi
    // event". In a score-linked system the score's metronome marks give the tempo: a hidden quarter mark of
    // the tempo goes into the bar of the system's first shown staff, and its twin answers (null when the system
    // shows no staff).
    static CMidiTempo* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                      std::int32_t microseconds);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;
    std::int32_t GetBpm() const { return TempoBpmToMicroseconds(m_microseconds); }
    void SetBpm(std::int32_t bpm) { m_microseconds = TempoBpmToMicroseconds(bpm); }

    int GetMessageCount() const override { return 1; }
    std::uint32_t GetMessage(int index) const override;
    std::vector<std::uint8_t> GetData() const override;
    bool ReadData(std::int64_t length, CMidiFileBuffer& reader) override;
    CMidiTrackEvent* Clone() const override;

    // Column 5: beats per minute.
    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

private:
    std::int32_t m_microseconds = kDefaultMicroseconds;
};

}  // namespace corv
