/*
 * Turns key presses and releases into MIDI note messages on the drum channel and passes them to a
 * send callback. LoadKeyMap fills the table from key code to note, and SwitchOn supplies the
 * callback, the port and the recording mode; both must have run before a key sounds. KeyDown and
 * KeyUp then go through Takes, KeyCode, NoteOfKey and Play in turn.
 */
#include "playback/CPcKeyboardInput.h"

#include "platform/TimerAbi.h"
#include "playback/TimerWords.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {
// Virtual-key numbers of the characters the default map uses: letters are their capitals, the comma its own key.
constexpr int kVirtualKeyComma = 0xBC;

// Valid for a to z and the comma only: 'z' (122) gives 122 - 97 + 65 = 90, which is 'Z'.
constexpr int VirtualKeyOf(char character) {
    return character == ',' ? kVirtualKeyComma : character - 'a' + 'A';
}
}  // namespace

// Asks for at least 17 buckets; the map itself is empty until LoadKeyMap.
CPcKeyboardInput::CPcKeyboardInput() : m_keyMap(17) {}

std::array<std::uint32_t, CPcKeyboardInput::kNotes> CPcKeyboardInput::DefaultKeyCodes() {
    // The General MIDI drums on the bottom rows: bass drums, snare, toms and cymbals.
    constexpr std::pair<int, char> kDefaults[] = {{35, 'z'}, {36, 'x'}, {38, 'c'}, {44, 'm'}, {40, 'v'}, {41, 'a'},
                                                  {42, 'n'}, {49, 'j'}, {45, 's'}, {46, ','}, {48, 'd'}, {64, 'f'},
                                                  {51, 'h'}, {54, 'b'}, {63, 'g'}, {81, 'k'}};
    std::array<std::uint32_t, kNotes> codes{};
    for (const auto& [note, character] : kDefaults)
        codes[static_cast<std::size_t>(note)] = static_cast<std::uint32_t>(VirtualKeyOf(character));
    return codes;
}

std::uint16_t CPcKeyboardInput::KeyCode(int virtualKey, bool shift, bool control) {
    // The mask keeps the two top bits free for Shift and Control: Z (0x5A) with Shift gives
    // 0x405A.
    std::uint16_t code = static_cast<std::uint16_t>(virtualKey & kKeyMask);
    if (shift)
        code |= kShift;
    if (control)
        code |= kControl;
    return code;
}

void CPcKeyboardInput::LoadKeyMap(const IPropertiesOwner& settings) {
    std::array<std::uint32_t, kNotes> codes{};
    for (int note = 0; note < kNotes; ++note)
        codes[static_cast<std::size_t>(note)] = settings.GetSettingDword(kFirstKeySetting + note);
    LoadKeyMap(codes);
}

void CPcKeyboardInput::LoadKeyMap(const std::array<std::uint32_t, kNotes>& codes) {
    m_keyMap.clear();
    // A later note with the same key wins.
    for (int note = 0; note < kNotes; ++note) {
        // Only the low 16 bits count, and 0 means no key, so such a note gets no entry.
        const auto code = static_cast<std::uint16_t>(codes[static_cast<std::size_t>(note)]);
        if (code != 0)
            m_keyMap[code] = note;
    }
}

int CPcKeyboardInput::NoteOfKey(std::uint16_t code) const {
    const auto found = m_keyMap.find(code);
    return found == m_keyMap.end() ? -1 : found->second;
}

void CPcKeyboardInput::SwitchOn(bool recordingMode, int port, TSend send) {
    m_active = true;
    m_recordingMode = recordingMode;
    m_port = port;
    m_send = std::move(send);
}

void CPcKeyboardInput::SwitchOff() {
    m_active = false;
}

bool CPcKeyboardInput::Takes(int virtualKey) const {
    // The space bar keeps starting and stopping playback.
    return m_active && m_recordingMode && virtualKey != kVirtualKeySpace;
}

bool CPcKeyboardInput::KeyDown(int virtualKey, bool shift, bool control, bool autoRepeat) {
    if (!Takes(virtualKey))
        return false;
    // A held key is taken without sounding again, and a key with no note is taken silently, so the
    // caller passes neither on.
    if (!autoRepeat) {
        const int note = NoteOfKey(KeyCode(virtualKey, shift, control));
        if (note >= 0)
            Play(note, true);
    }
    return true;
}

bool CPcKeyboardInput::KeyUp(int virtualKey, bool shift, bool control) {
    if (!Takes(virtualKey))
        return false;
    const int note = NoteOfKey(KeyCode(virtualKey, shift, control));
    if (note >= 0)
        Play(note, false);
    return true;
}

void CPcKeyboardInput::Play(int note, bool on) {
    if (!m_send)
        return;
    // The status is the low byte, then the note, then the velocity: note 35 gives 0x552399 when
    // pressed and 0x2389 when released.
    const std::uint32_t message = on ? (0x90u | kDrumChannel) | static_cast<std::uint32_t>(note) << 8 |
                                           static_cast<std::uint32_t>(kOnVelocity) << 16
                                     : (0x80u | kDrumChannel) | static_cast<std::uint32_t>(note) << 8;
    m_send(MakePortMessage(TimerCommands::kKeyboardMessage, message), static_cast<std::int32_t>(PortMaskBit(m_port)));
}

CPcKeyboardInput& GetPcKeyboardInput() {
    // Created on the first call and shared by all later ones.
    static CPcKeyboardInput input;
    return input;
}

}  // namespace corv
