#pragma once
// A tempo word ("temp"): Lento to Prestissimo, or "a tempo", or a custom text drawn in place of the word. It
// carries the tempo it sets in quarter notes per minute; 0 means the score's default tempo.
//
// Owned by its measure.

#include <cstdint>
#include <string>

#include "model/ITempoChange.h"
#include "symbols/CSimpleMeasureChunk.h"

namespace corv {

class CTempoSymbolChunk : public CSimpleMeasureChunk, public ITempoChange {
public:
    static constexpr std::int32_t kFirstWord = 1;
    static constexpr std::int32_t kATempo = 9;

    // Word 1. Only (id): the kind factory would take an (id, word) constructor for its (kind, id) form.
    explicit CTempoSymbolChunk(TObjectId id);

    std::int32_t GetWord() const { return GetSymbolNumber(); }
    // Clamped to 1..9; the tempo becomes the word's default.
    void SetWord(std::int32_t word);
    void SetNumber(std::int32_t number) override { SetWord(number); }
    static const char* WordText(std::int32_t word);
    static std::int32_t DefaultTempo(std::int32_t word);

    std::int32_t GetTempo() const { return m_tempo; }
    // The MIDI tempo event follows.
    void SetTempo(std::int32_t tempo) {
        m_tempo = tempo;
        ReportChanged();
    }
    // A move inside its measure (or back, by undo) moves the MIDI tempo event too, once the measure has taken
    // the new place.
    void PlaceChanged() override { ReportChanged(); }
    bool SetTempoWithUndo(COperationRecorder* recorder, std::int32_t tempo);
    bool HasCustomText() const { return !m_customText.empty(); }
    void SetUncommonName(const std::string& text) override;
    std::string GetUncommonName() const override { return m_customText; }

    // The tempo, or with 0 the score's default tempo in quarter notes per minute (120 without a score).
    std::int32_t GetQuarterTempo() const override;
    // The word's tempo takes the quarter tempo as it is.
    bool SetQuarterTempoWithUndo(COperationRecorder* recorder, std::int32_t quarterTempo) override {
        return SetTempoWithUndo(recorder, quarterTempo);
    }
    std::int32_t GetTimeOffset() const override { return CMeasureChunk::GetTimeOffset(); }
    bool MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) override {
        return MoveToTimePositionWithUndo(recorder, system, time);
    }

    int GetToolCommand() const override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    void RecalcWidth() override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    bool RecordValuesWithUndo(COperationRecorder* recorder) override { return SetTempoWithUndo(recorder, m_tempo); }

private:
    std::int32_t m_tempo;
    std::string m_customText;
};

}  // namespace corv
