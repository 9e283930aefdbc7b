#pragma once
// The MIDI inputs the engine records from: the input ports of the ALSA sequencer and of JACK through RtMidi,
// numbered across both in that order (input device n is bit n of an input mask). Each open input hands every
// complete short message to the engine from RtMidi's own thread, with the device number in its top byte.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;

namespace corv {

class CMidiPortInputs {
public:
    using TReceive = std::function<void(std::uint32_t word)>;

    CMidiPortInputs();
    ~CMidiPortInputs();
    CMidiPortInputs(const CMidiPortInputs&) = delete;
    CMidiPortInputs& operator=(const CMidiPortInputs&) = delete;

    // Opens the devices of the mask; answers how many opened.
    int Open(std::uint32_t inputMask, TReceive receive);
    // The names of the input devices present now, in the numbering Open uses.
    static std::vector<std::string> ListNames();
    // Closes every input; waits for RtMidi's threads, so the caller must not hold a lock the receiver takes.
    void Close();

private:
    struct TInput {
        std::unique_ptr<RtMidiIn> in;
        std::uint32_t device = 0;
        CMidiPortInputs* owner = nullptr;
    };
    static void OnMessage(double stamp, std::vector<unsigned char>* message, void* context);

    TReceive m_receive;
    std::vector<std::unique_ptr<TInput>> m_inputs;
};

}  // namespace corv
