#pragma once
// A control change (status 0xB0). Controllers 0 to 31 keep a 14-bit value: the coarse byte in the upper seven
// bits and the fine byte (controller + 32 in a file) in the lower seven; the others keep a 7-bit value. The
// event yields the coarse message, and a second one for the fine part when it carries one.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiEvent.h"

namespace corv {

class CMidiParam;
class COperationRecorder;
class IControlChange;

class CMidiControlEvent : public CMidiEvent {
public:
    static constexpr int kFirstFineController = 32;

    explicit CMidiControlEvent(std::int32_t id) : CMidiEvent(id, 0xB0) {}

    int GetController() const { return m_controller; }
    // 14 bits for controllers 0..31, 7 bits for the others.
    int GetValue() const { return m_value; }
    static bool IsCoarseController(int controller) { return controller >= 0 && controller < kFirstFineController; }
    // Stores the controller (0..127) and the value masked to the width the controller takes.
    void SetControl(int controller, int value);
    // Stores the value masked to the width the event's controller takes.
    void SetControlValue(int value);
    // The controller number (0..127); the value kept is masked to the width the new controller takes, so a
    // 14-bit value never reaches a 7-bit controller.
    bool SetValue(std::int32_t controller) override {
        SetControl(controller, m_value);
        return true;
    }
    bool SetControlWithUndo(COperationRecorder* recorder, int controller, int value);
    // A new event in the measure at the offset (ticks from the start of its system) with the instrument and values,
    // undoable; null when none was made.
    static CMidiControlEvent* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                             CMidiInstrument* instrument, std::int32_t offset, int controller,
                                             int value);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;
    // The fine part (low seven bits) of a coarse controller's value, as an undoable change; a fine part of 0
    // writes no fine message.
    bool SetFine(COperationRecorder* recorder, int fine);
    // The fine byte read for a coarse controller: its value keeps the coarse part and takes this as its lower
    // seven bits, and the event writes the fine message from then on.
    void MergeFineValue(int fine);
    bool HasFineMessage() const;

    // The score symbol that produced the event and the event's index among the symbol's controllers. Only
    // compared, never followed: the symbol's events are taken out of their measure before it goes. Null for an
    // event no symbol made; a copy has none.
    void SetControlSource(const IControlChange* source, int index) {
        m_source = source;
        m_sourceIndex = index;
    }
    const IControlChange* GetControlSource() const { return m_source; }
    int GetControlIndex() const { return m_sourceIndex; }

    int GetSubType() const override { return m_controller; }
    // The sustain pedal sorts by value inside one offset.
    int GetOrderValue() const override { return m_value; }
    int GetMessageCount() const override { return HasFineMessage() ? 2 : 1; }
    std::uint32_t GetMessage(int index) const override;
    bool ReadDataBytes(CMidiFileBuffer& reader) override;
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;
    CMidiTrackEvent* Clone() const override;

    // Column 6 (the fine part) only for controllers 0..31.
    int GetColumnCount() const override;
    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

private:
    int CoarseByte() const { return IsCoarseController(m_controller) ? m_value >> 7 : m_value; }

    int m_controller = 0;
    int m_value = 0;
    bool m_fineRead = false;
    const IControlChange* m_source = nullptr;
    int m_sourceIndex = 0;
};

}  // namespace corv
