#pragma once
// What an instrument asks of the MIDI model its list serves: the colour it is shown in, and the undoable changes
// of its program and of a controller, which live in the model's tracks and the score's staves. The model sets one
// on its document's list; without one these answer 0 or false and change nothing.

#include <cstdint>

namespace corv {

class CMidiInstrument;
class COperationRecorder;

class IInstrumentDocument {
public:
    virtual ~IInstrumentDocument() = default;
    // 0x00BBGGRR.
    virtual std::uint32_t DisplayColor(const CMidiInstrument& instrument) const = 0;
    virtual bool ChangeProgramWithUndo(COperationRecorder& recorder, CMidiInstrument& instrument, int program) = 0;
    virtual bool SetControllerWithUndo(COperationRecorder& recorder, CMidiInstrument& instrument, std::int32_t tick,
                                       int controller, int value) = 0;
};

}  // namespace corv
