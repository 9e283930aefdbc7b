#pragma once
// A metronome mark ("temk"): a beat note value with dots and a number of beats per minute, written above the
// staff at a position of a measure. A mark whose display flag is off is not shown but still sets the tempo.
//
// Owned by its measure.

#include <cstdint>
#include <vector>

#include "model/ITempoChange.h"
#include "symbols/CMeasureSimplePosChunk.h"

namespace corv {

struct TTempoMarkData {
    std::int32_t beatValue = 4;  // note-value code: 4 quarter, larger codes shorter values, 0 read as 4
    std::int32_t dots = 0;
    std::int32_t beatsPerMinute = 120;
    bool display = true;
    bool operator==(const TTempoMarkData&) const = default;
};

class CTempoMarkChunk : public CMeasureSimplePosChunk, public ITempoChange {
public:
    static constexpr std::int32_t kToolCommand = 16528;
    // Files from this version on store the display flag.
    static constexpr std::uint16_t kDisplayVersion = 522;
    // Ticks of a quarter note in beat lengths.
    static constexpr std::int64_t kQuarterLength = 0x4000;

    explicit CTempoMarkChunk(TObjectId id);

    const TTempoMarkData& GetData() const { return m_data; }
    // The MIDI tempo event follows.
    void SetData(const TTempoMarkData& data) {
        m_data = data;
        ReportChanged();
    }
    // A move inside its measure (or back, by undo) moves the MIDI tempo event too, once the measure has taken
    // the new place.
    void PlaceChanged() override { ReportChanged(); }
    // "Tempo mark properties": the value, dots and tempo, keeping the display flag (UndoableSetters.cpp).
    bool SetDataWithUndo(COperationRecorder* recorder, std::int32_t beatValue, std::int32_t dots,
                         std::int32_t beatsPerMinute);
    bool SetQuarterTempoWithUndo(COperationRecorder* recorder, std::int32_t quarterTempo) override;

    // Length of a beat of the note-value code with dots, a quarter being 0x4000; 0 for values too short to
    // count.
    static std::int64_t BeatUnitLength(std::int32_t beatValue, std::int32_t dots);
    // The beat as a fraction of a whole note: a dotted quarter is 3/8.
    void GetBeatFraction(std::int64_t& numerator, std::int64_t& denominator) const;

    std::int32_t GetQuarterTempo() const override;
    std::int32_t GetTimeOffset() const override { return CMeasureChunk::GetTimeOffset(); }
    bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) override {
        return MoveToTimePositionWithUndo(recorder, system, time);
    }

    int GetToolCommand() const override { return kToolCommand; }
    // One box while the mark is displayed (PointSymbolDrawing.cpp): half a staff space before its x to eight
    // after it, six steps up from its staff position; none while it is not displayed.
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                          int flags) override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    bool Delete(COperationRecorder* recorder) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    TTempoMarkData m_data;
};

}  // namespace corv
