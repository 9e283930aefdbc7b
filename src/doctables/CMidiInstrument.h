#pragma once
// The MIDI settings one staff voice or MIDI track plays with: output port, channel, program, transposition,
// pan, volume, mute and solo. Every instrument belongs to exactly one CInstrumentList, which owns it, hands out
// its id and holds the solo state. This is the plain data the score and its header need; sending the settings
// to a device belongs to the MIDI layer.

#include <cstdint>
#include <string>

namespace corv {

class CInstrumentList;
class COperationRecorder;
class IInstrumentStaff;

class CMidiInstrument {
public:
    static constexpr std::uint8_t kProgramOfStaff = 255;        // program byte: the staff template's program
    static constexpr std::uint8_t kNoCurrentProgram = 255;      // no program change is playing
    static constexpr std::int32_t kTranspositionOfStaff = 100;  // the staff template's transposition

    CMidiInstrument() = default;
    CMidiInstrument(std::int32_t id, CInstrumentList* owner) : m_id(id), m_owner(owner) {}
    // A staff still playing through it lets it go.
    virtual ~CMidiInstrument();
    CMidiInstrument(const CMidiInstrument&) = delete;
    CMidiInstrument& operator=(const CMidiInstrument&) = delete;

    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    CInstrumentList* GetOwner() const { return m_owner; }
    void SetOwner(CInstrumentList* owner) { m_owner = owner; }

    std::uint32_t GetPort() const { return m_port; }
    void SetPort(std::uint32_t port) { m_port = port; }
    std::uint8_t GetChannel() const { return m_channel; }
    void SetChannel(std::uint8_t channel) { m_channel = static_cast<std::uint8_t>(channel & 0x0F); }
    bool IsFixedChannel() const { return m_fixedChannel; }
    void SetFixedChannel(bool fixed) { m_fixedChannel = fixed; }
    bool IsPercussion() const { return m_percussion; }
    void SetPercussion(bool percussion) { m_percussion = percussion; }

    std::uint8_t GetProgram() const { return m_program; }
    void SetProgram(std::uint8_t program) { m_program = program; }
    bool HasOwnProgram() const { return m_program != kProgramOfStaff; }
    std::uint8_t GetCurrentProgram() const { return m_currentProgram; }
    void SetCurrentProgram(std::uint8_t program) { m_currentProgram = program; }
    std::int32_t GetTransposition() const { return m_transposition; }
    void SetTransposition(std::int32_t transposition) { m_transposition = transposition; }
    bool HasOwnTransposition() const { return m_transposition != kTranspositionOfStaff; }

    // 0..127; setting either marks it as chosen by the user.
    std::uint8_t GetPan() const { return m_pan; }
    void SetPan(int pan);
    bool IsPanSetByUser() const { return m_panSetByUser; }
    std::uint8_t GetVolume() const { return m_volume; }
    void SetVolume(int volume);
    bool IsVolumeSetByUser() const { return m_volumeSetByUser; }
    // Pan and volume as the track has them: neither is the user's any more.
    void ResetPanVolume(int pan, int volume);
    // Its silence and fixed flags, program, volume, pan and transposition to its port and channel, through the
    // list's devices; nothing without them.
    void SendSetup() const;
    // Controller 64 (sustain) value 0 at once on its port and channel, through the list's devices.
    void SendSustainOff() const;
    // Controller 123 (all notes off) value 0 at once on its port and channel, through the list's devices.
    void SendAllNotesOff() const;
    // Its silence and whether the user holds its pan and volume, to the engine's channel flags.
    void SendChannelState() const;

    // The number its box shows: the voice of the staff it plays, else its channel (both from 0).
    int GetBoxNumber() const { return m_voice >= 0 ? m_voice : m_channel; }
    // The colour notes and its box are shown in (0x00BBGGRR): a staff voice's by the application's colour mode,
    // another instrument its channel's; 0 without a model.
    std::uint32_t GetDisplayColor() const;
    // A new program as one undoable step "Change instrument": a staff voice's through the staff, another
    // instrument's in the program changes of its tracks. Nothing is recorded for the program it has; false when
    // the change could not be made or there is no model.
    bool ChangeProgramWithUndo(COperationRecorder& recorder, int program);
    // A controller's value as one undoable step "Change controller value": in every track that plays through the
    // instrument, its first control change of that controller from `tick` on takes the value, or a new one is
    // made at `tick`. False when nothing could be changed or there is no model.
    bool SetControllerWithUndo(COperationRecorder& recorder, std::int32_t tick, int controller, int value);

    bool IsMuted() const { return m_muted; }
    // Mutes (or unmutes) every instrument of the list on this port and channel, which share one output.
    void SetMute(bool mute);
    // Solo is the list's: an instrument is solo when the list's solo instrument shares its port and channel.
    bool IsSolo() const;
    // Makes this the list's solo instrument, or with false clears the solo when it is on this output.
    void SetSolo(bool solo);
    // Muted, or another output is solo.
    bool IsSilenced() const;
    // Same port and channel; true for null.
    bool SharesOutput(const CMidiInstrument* other) const;

    // Takes the instrument out of its list as the edit "Delete instrument" (nested in an open transaction). With
    // a recorder that keeps no history the instrument is deleted at once. False when it is in no list or the
    // change could not be made.
    bool DeleteWithUndo(COperationRecorder& recorder);

    // Program, channel, port, transposition, fixed-channel and percussion flags.
    void CopySettingsFrom(const CMidiInstrument& other);
    // Everything the instrument keeps but its id, owner and use count: the settings above, the playing
    // program, pan and volume with whether the user set them, mute, name and voice (undo of a deletion).
    void CopyStateFrom(const CMidiInstrument& other);

    const std::string& GetName() const { return m_name; }  // UTF-8
    void SetName(std::string name) { m_name = std::move(name); }
    int GetVoice() const { return m_voice; }  // voice of the linked staff, -1 for MIDI-only instruments
    void SetVoice(int voice) { m_voice = voice; }
    // The staff whose voice it plays (null for none), with that voice through `voice` when given.
    IInstrumentStaff* GetStaff(int* voice = nullptr) const;
    // Links it to a staff voice (null: to no staff) and, for a staff, makes it that voice's object there.
    // Nothing when both are what it has.
    void SetStaff(IInstrumentStaff* staff, int voice);

    // The number of MIDI events that play through this instrument. Passing between 0 and 1 marks it changed.
    int GetUseCount() const { return m_useCount; }
    void AddUse();
    void RemoveUse();
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

private:
    std::int32_t m_id = -1;  // -1 until the list gives it one
    CInstrumentList* m_owner = nullptr;
    std::uint32_t m_port = 0;
    std::uint8_t m_channel = 0;  // 0..15
    bool m_fixedChannel = false;
    bool m_percussion = false;
    std::uint8_t m_program = kProgramOfStaff;
    std::uint8_t m_currentProgram = kNoCurrentProgram;
    std::int32_t m_transposition = kTranspositionOfStaff;
    std::uint8_t m_pan = 64;
    std::uint8_t m_volume = 100;
    bool m_panSetByUser = false;
    bool m_volumeSetByUser = false;
    bool m_muted = false;
    std::string m_name;
    IInstrumentStaff* m_staff = nullptr;  // not owned; the staff unlinks it before it goes
    int m_voice = -1;
    int m_useCount = 0;
    bool m_changed = false;
};

}  // namespace corv
