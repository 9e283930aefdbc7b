#pragma once
// A time-signature change at the start of a system. It keeps no values of its own: it shows and writes those
// of its measure's system (4/4, 120 clocks, 8 thirty-seconds outside a system), and a signature read from a
// file is handed to the system.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiMetaEvent.h"

namespace corv {

class CMidiMeasure;
class CMidiParam;
class COperationRecorder;
struct TMidiTimeSignature;

class CMidiTimeSignature : public CMidiMetaEvent {
public:
    // Command byte of a time-signature word for the timer library.
    static constexpr std::uint32_t kTimeSignatureCommand = 0x93;
    // A denominator power above this would leave a beat shorter than any tick.
    static constexpr int kMaxDenominatorPower = 7;

    explicit CMidiTimeSignature(std::int32_t id);

    TMidiTimeSignature GetValues() const;
    // Changes the signature of the event's system; refused outside a system and for a system linked to a
    // score system, whose signature the score owns.
    bool SetWithUndo(COperationRecorder* recorder, const TMidiTimeSignature& signature);
    // In a score-linked system the system's own time signature is deleted (false when it has none, or when
    // no signature stands before it to take its place); elsewhere as every event.
    bool DeleteWithUndo(COperationRecorder* recorder) override;
    // A new time signature at the offset of the measure, in an edit named "Insert midi event"; in a
    // score-linked system the system's own signature changes through the score and its event answers.
    static CMidiTimeSignature* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                              const TMidiTimeSignature& signature);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;
    // The number of halvings that bring the denominator to 1 or less.
    static int DenominatorPower(std::int32_t denominator);

    // A time signature stands at the start of its measure.
    bool SetOffset(std::int32_t offset) override;
    bool SetNotatedOffset(std::int32_t offset) override;
    int GetMessageCount() const override { return 1; }
    std::uint32_t GetMessage(int index) const override;
    std::vector<std::uint8_t> GetData() const override;
    // False below four bytes. Inside a system the signature becomes the system's, unless the system refuses
    // it (numerator 0, or a beat shorter than a tick); a power above 7 is read as 7.
    bool ReadData(std::int64_t length, CMidiFileBuffer& reader) override;
    CMidiTrackEvent* Clone() const override;
    int GetColumnCount() const override;
    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;
};

}  // namespace corv
