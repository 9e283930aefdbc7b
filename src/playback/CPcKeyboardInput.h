#pragma once
// The computer keyboard as a drum kit while a drum-kit recording runs: each key the user assigned to a MIDI note
// plays that note on channel 10 when pressed and ends it when released; the timer library plays the word and
// records it like MIDI input. Keys are known by 16-bit key codes: a virtual-key number in the low 14 bits, 0x4000
// with Shift and 0x8000 with Control, the numbering the key assignment settings (one per MIDI note) are stored
// in. The window system's key events are turned into these codes above this layer.
//
// One instance serves the program (GetPcKeyboardInput); only the user-interface thread uses it.

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace corv {

class IPropertiesOwner;

class CPcKeyboardInput {
public:
    static constexpr std::uint16_t kShift = 0x4000;
    static constexpr std::uint16_t kControl = 0x8000;
    static constexpr std::uint16_t kKeyMask = 0x3FFF;
    static constexpr int kVirtualKeySpace = 0x20;
    static constexpr int kOnVelocity = 85;
    static constexpr int kDrumChannel = 9;
    // The setting of note n is kFirstKeySetting + n.
    static constexpr std::int32_t kFirstKeySetting = 1301;
    static constexpr int kNotes = 128;

    // Sends one word to the timer library with the port mask.
    using TSend = std::function<void(std::uint32_t word, std::int32_t portMask)>;

    CPcKeyboardInput();

    // The key codes of the default drum map, by note (0: no key).
    static std::array<std::uint32_t, kNotes> DefaultKeyCodes();
    static std::uint16_t KeyCode(int virtualKey, bool shift, bool control);

    void LoadKeyMap(const IPropertiesOwner& settings);
    void LoadKeyMap(const std::array<std::uint32_t, kNotes>& codes);
    // The note of a key code, -1 for none.
    int NoteOfKey(std::uint16_t code) const;

    // `port`: the first enabled output port (its mask bit receives the words).
    void SwitchOn(bool recordingMode, int port, TSend send);
    void SwitchOff();
    bool IsActive() const { return m_active; }
    bool IsRecordingMode() const { return m_recordingMode; }

    // A key press or release; true when the drum kit took it (the caller then passes it on no further).
    // `autoRepeat`: the key was already down.
    bool KeyDown(int virtualKey, bool shift, bool control, bool autoRepeat);
    bool KeyUp(int virtualKey, bool shift, bool control);

private:
    bool Takes(int virtualKey) const;
    void Play(int note, bool on);

    bool m_active = false;
    bool m_recordingMode = false;
    int m_port = 0;
    TSend m_send;
    std::unordered_map<std::uint16_t, int> m_keyMap;
};

CPcKeyboardInput& GetPcKeyboardInput();

}  // namespace corv
