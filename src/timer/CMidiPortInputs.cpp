/*
 * Opens the chosen MIDI input ports and packs each channel message, plus the stop byte 0xFC, into
 * one 32-bit word for the receiver. Open first closes what was open, then stores the receiver and
 * gives each port a TInput, which RtMidi hands back to OnMessage as its context. Close undoes
 * this, and the destructor runs it too.
 */
#include "timer/CMidiPortInputs.h"

#include "timer/SequencerApis.h"

#include <rtmidi/RtMidi.h>

#include <string>

namespace corv {

CMidiPortInputs::CMidiPortInputs() = default;

CMidiPortInputs::~CMidiPortInputs() {
    Close();
}

int CMidiPortInputs::Open(std::uint32_t inputMask, TReceive receive) {
    Close();
    m_receive = std::move(receive);
    std::uint32_t device = 0;
    for (RtMidi::Api api : AvailableSequencerApis()) {
        try {
            RtMidiIn lister(api, "corvanelle");
            const unsigned count = lister.getPortCount();
            // The loop advances device for skipped ports too, so a port's number does not depend
            // on which others are chosen: mask 0x4 opens the third port as device 2 although the
            // first two were passed over.
            for (unsigned i = 0; i < count; ++i, ++device) {
                // The bound is tested first because shifting a 32-bit value by 32 or more is
                // undefined.
                if (device >= 32 || !(inputMask & (1u << device)))
                    continue;
                auto input = std::make_unique<TInput>();
                input->device = device;
                input->owner = this;
                input->in = std::make_unique<RtMidiIn>(api, "corvanelle");
                input->in->ignoreTypes(true, true, true);
                input->in->setCallback(&CMidiPortInputs::OnMessage, input.get());
                input->in->openPort(i, "record");
                m_inputs.push_back(std::move(input));
            }
        } catch (const RtMidiError&) {
            // A sequencer that went away, or a port that would not open, records nothing.
        }
    }
    return static_cast<int>(m_inputs.size());
}

std::vector<std::string> CMidiPortInputs::ListNames() {
    std::vector<std::string> names;
    for (RtMidi::Api api : AvailableSequencerApis()) {
        try {
            RtMidiIn lister(api, "corvanelle");
            const unsigned count = lister.getPortCount();
            for (unsigned i = 0; i < count; ++i)
                names.push_back(lister.getPortName(i));
        } catch (const RtMidiError&) {
            // A sequencer that went away lists nothing.
        }
    }
    return names;
}

void CMidiPortInputs::Close() {
    for (auto& input : m_inputs) {
        try {
            input->in->cancelCallback();
            input->in->closePort();
        } catch (const RtMidiError&) {
        }
    }
    // Freed last, since each callback was given a raw pointer to its TInput.
    m_inputs.clear();
}

void CMidiPortInputs::OnMessage(double, std::vector<unsigned char>* message, void* context) {
    auto* input = static_cast<TInput*>(context);
    if (!input || !message || message->empty() || !input->owner->m_receive)
        return;
    // Channel messages only: a status byte with its one or two data bytes.
    const unsigned status = (*message)[0];
    if (status < 0x80 || status >= 0xF0) {
        if (status == 0xFC)
            input->owner->m_receive(0xFCu | input->device << 24);
        return;
    }
    // Device 2 sending the bytes 90 3C 64 gives 0x02643C90.
    std::uint32_t word = status | (input->device & 0xFFu) << 24;
    if (message->size() > 1)
        word |= static_cast<std::uint32_t>((*message)[1] & 0x7F) << 8;
    if (message->size() > 2)
        word |= static_cast<std::uint32_t>((*message)[2] & 0x7F) << 16;
    input->owner->m_receive(word);
}

}  // namespace corv
