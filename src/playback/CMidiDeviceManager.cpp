/*
 * Hands out the channels of the MIDI output ports to a model's instruments and sends the channel
 * settings to the timer library. ReallocateChannels only writes a port and channel into the
 * instruments; Occupy then registers an instrument, fills the channel's slot and sends the setup.
 * m_inUse counts the uses of each registered instrument, m_channelMap tells which instruments
 * stand on a channel, and m_outputMask says which ports take part. AssignAll and UseInstrument
 * register, ReleaseAll and ReleaseInstrument undo it, and the last release on a channel frees its
 * slot.
 */
#include "playback/CMidiDeviceManager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/MidiStatus.h"
#include "playback/CTimerLibrary.h"
#include "playback/MidiDeviceSelection.h"
#include "playback/TimerWords.h"

namespace corv {

namespace {
constexpr std::uint32_t kProgramChange = 0xC0;
constexpr std::uint32_t kControlChange = 0xB0;
constexpr std::uint32_t kControllerVolume = 7;
constexpr std::uint32_t kControllerPan = 10;
constexpr int kChannels = 16;

using TChannel = std::pair<int, int>;
constexpr TChannel kNoChannel{-1, -1};

// The name may fill its whole array without a terminating zero, so the length is bounded by the
// array.
std::string NameOf(const TMidiOutCaps& caps) {
    return std::string(caps.name, strnlen(caps.name, sizeof caps.name));
}

// Packs a short MIDI message with the status byte lowest, then the two data bytes, and the port in
// the top byte. Port 1, channel 2, control change 7 with value 100 gives 0x016407B2. The data are
// cut to 7 bits, but the channel is not: above 15 it would change the status.
std::uint32_t ChannelWord(int port, int channel, std::uint32_t status, std::uint32_t data1, std::uint32_t data2) {
    return static_cast<std::uint32_t>(port) << 24 | status | static_cast<std::uint32_t>(channel) |
           (data1 & 0x7Fu) << 8 | (data2 & 0x7Fu) << 16;
}

// Keeps the list's order, which decides who gets the first channels when each instrument has its
// own. The pointers still belong to the model's list; a model without a list gives none.
std::vector<CMidiInstrument*> UsedInstruments(const CMidi& model, bool drum) {
    std::vector<CMidiInstrument*> found;
    if (const CInstrumentList* list = model.GetInstrumentList()) {
        for (const auto& instrument : list->Instruments()) {
            if (instrument->GetUseCount() > 0 && instrument->IsPercussion() == drum)
                found.push_back(instrument.get());
        }
    }
    return found;
}
}  // namespace

CMidiDeviceManager::CMidiDeviceManager(CTimerLibrary& library, const std::vector<std::string>& savedOutputNames)
    : m_library(library) {
    // The mapper takes index 0, so device n stands at index n + 1. The ports must be complete
    // before the mask is worked out, because it is built from their names.
    m_outputs.push_back(CMidiDeviceRecord::Mapper());
    const std::uint32_t count = library.MidiOutGetNumDevs();
    for (std::uint32_t device = 0; device < count; ++device)
        m_outputs.push_back(CMidiDeviceRecord::Device(static_cast<std::int32_t>(device), library));
    // Each saved name selects the first port of that name; with none present, port 0.
    std::vector<std::string> names;
    for (const CMidiDeviceRecord& record : m_outputs)
        names.push_back(NameOf(record.Caps()));
    std::string saved;
    for (const std::string& name : savedOutputNames)
        saved += name + "\n";
    SetOutputMask(SelectionMaskFromNames(saved, names));
}

CMidiDeviceRecord* CMidiDeviceManager::Port(int port) {
    return port >= 0 && port < static_cast<int>(m_outputs.size()) ? &m_outputs[static_cast<std::size_t>(port)]
                                                                  : nullptr;
}

std::vector<std::string> CMidiDeviceManager::EnabledOutputNames() const {
    std::vector<std::string> names;
    for (const CMidiDeviceRecord& record : m_outputs) {
        if (m_outputMask & PortMaskBit(record.PortNumber()))
            names.push_back(NameOf(record.Caps()));
    }
    return names;
}

// The dialog works on a copy, so a cancelled dialog changes nothing. After acceptance only the
// sound sets are copied back, matched by port number, so the channel slots of playing instruments
// stay as they are.
bool CMidiDeviceManager::EditInstrumentSettings(const TInstrumentSettingsDialog& dialog) {
    if (!dialog)
        return false;
    std::vector<CMidiDeviceRecord> edited = m_outputs;
    if (!dialog(edited))
        return false;
    for (CMidiDeviceRecord& port : m_outputs)
        for (CMidiDeviceRecord& copy : edited)
            if (copy.PortNumber() == port.PortNumber())
                port.SoundSets() = copy.SoundSets();
    return true;
}

void CMidiDeviceManager::SendAllVolumes() {
    for (const CMidiDeviceRecord& record : m_outputs) {
        if (m_outputMask & PortMaskBit(record.PortNumber()))
            record.SendVolume(m_library);
    }
}

int CMidiDeviceManager::FirstEnabledPort() const {
    for (int port = 0; port < static_cast<int>(m_outputs.size()); ++port) {
        if (m_outputMask & PortMaskBit(port))
            return port;
    }
    return -1;
}

// Melodic channels come first in the pair, as ReallocateChannels unpacks it. Two enabled ports
// with one drum channel each give {30, 2}.
std::pair<int, int> CMidiDeviceManager::CountChannels() const {
    int melodic = 0;
    int drums = 0;
    for (const CMidiDeviceRecord& record : m_outputs) {
        if (!(m_outputMask & PortMaskBit(record.PortNumber())))
            continue;
        for (int channel = 0; channel < kChannels; ++channel)
            ++(record.IsDrumChannel(channel) ? drums : melodic);
    }
    return {melodic, drums};
}

std::pair<int, int> CMidiDeviceManager::FindFirstChannel(bool drum) const {
    for (const CMidiDeviceRecord& record : m_outputs) {
        if (!(m_outputMask & PortMaskBit(record.PortNumber())))
            continue;
        for (int channel = 0; channel < kChannels; ++channel) {
            if (record.IsDrumChannel(channel) == drum)
                return {record.PortNumber(), channel};
        }
    }
    return kNoChannel;
}

// Goes by the slots, so a channel that ReallocateChannels has merely written into an instrument
// still counts as free until Occupy fills its slot.
std::pair<int, int> CMidiDeviceManager::FindFreeChannel(bool drum) const {
    for (const CMidiDeviceRecord& record : m_outputs) {
        if (!(m_outputMask & PortMaskBit(record.PortNumber())))
            continue;
        for (int channel = 0; channel < kChannels; ++channel) {
            if (record.IsDrumChannel(channel) == drum && record.Slot(channel).program == TChannelSlot::kFree)
                return {record.PortNumber(), channel};
        }
    }
    return kNoChannel;
}

bool CMidiDeviceManager::IsInUse(const CMidiInstrument* instrument) const {
    return m_inUse.count(const_cast<CMidiInstrument*>(instrument)) != 0;
}

int CMidiDeviceManager::InstrumentsOn(int port, int channel) const {
    return static_cast<int>(m_channelMap.count({port, channel}));
}

// Registers an instrument on a channel, or with a null instrument marks the slot free. The
// instrument must not be in use yet: the count is set to 1 and a map entry is added, so a second
// call would lose uses and leave two entries. With an unknown port nothing is registered.
void CMidiDeviceManager::Occupy(int port, int channel, CMidiInstrument* instrument) {
    CMidiDeviceRecord* record = Port(port);
    if (!record)
        return;
    TChannelSlot& slot = record->Slot(channel);
    if (!instrument) {
        slot.program = TChannelSlot::kFree;
        return;
    }
    // SendSetup reads the port and channel from the instrument, so they are set before it is
    // called.
    instrument->SetPort(static_cast<std::uint32_t>(port));
    instrument->SetChannel(static_cast<std::uint8_t>(channel));
    slot.program = instrument->HasOwnProgram() ? instrument->GetProgram() : 0;
    slot.transposition =
        static_cast<std::int8_t>(instrument->HasOwnTransposition() ? instrument->GetTransposition() : 0);
    slot.pan = instrument->GetPan();
    slot.volume = instrument->GetVolume();
    SendSetup(*instrument);
    m_inUse[instrument] = 1;
    m_channelMap.emplace(TChannel{port, channel}, instrument);
}

// Each call carries the whole set of flags, so a state that has ended goes out as a cleared bit.
void CMidiDeviceManager::SendChannelState(const CMidiInstrument& instrument) {
    const int port = static_cast<int>(instrument.GetPort() & 0x7Fu);
    const int channel = instrument.GetChannel() & 0xF;
    std::uint32_t flags = 0;
    if (instrument.IsSilenced())
        flags |= TimerCommands::kFlagSilenced;
    if (instrument.IsPanSetByUser())
        flags |= TimerCommands::kFlagPanFixed;
    if (instrument.IsVolumeSetByUser())
        flags |= TimerCommands::kFlagVolumeFixed;
    m_library.MidiMessage(MakeChannelCommand(TimerCommands::kChannelFlags, static_cast<std::uint32_t>(port),
                                             static_cast<std::uint32_t>(channel), static_cast<std::int32_t>(flags)),
                          0);
}

void CMidiDeviceManager::SendAllNotesOff(const CMidiInstrument& instrument) {
    const int port = static_cast<int>(instrument.GetPort() & 0x7Fu);
    m_library.MidiMessage(ChannelWord(port, instrument.GetChannel() & 0xF, kControlChange, kControllerAllNotesOff, 0),
                          static_cast<std::int32_t>(m_outputMask));
}

void CMidiDeviceManager::SendSetup(const CMidiInstrument& instrument) {
    const int port = static_cast<int>(instrument.GetPort() & 0x7Fu);
    const int channel = instrument.GetChannel() & 0xF;
    SendChannelState(instrument);
    const auto mask = static_cast<std::int32_t>(m_outputMask);
    // An instrument without a program of its own sends no program change and so leaves the
    // channel's program as it is.
    if (instrument.HasOwnProgram())
        m_library.MidiMessage(ChannelWord(port, channel, kProgramChange, instrument.GetProgram(), 0), mask);
    m_library.MidiMessage(ChannelWord(port, channel, kControlChange, kControllerVolume, instrument.GetVolume()), mask);
    m_library.MidiMessage(ChannelWord(port, channel, kControlChange, kControllerPan, instrument.GetPan()), mask);
    // A transposition of 0 is sent as well, so that one set earlier for another instrument on the
    // channel does not stay.
    const int transposition = instrument.HasOwnTransposition() ? instrument.GetTransposition() : 0;
    m_library.MidiMessage(MakeChannelCommand(TimerCommands::kTransposition, static_cast<std::uint32_t>(port),
                                             static_cast<std::uint32_t>(channel), transposition),
                          0);
}

void CMidiDeviceManager::SendSustainOff(const CMidiInstrument& instrument) {
    const int port = static_cast<int>(instrument.GetPort() & 0x7Fu);
    m_library.MidiMessage(ChannelWord(port, instrument.GetChannel() & 0xF, kControlChange, kControllerSustain, 0),
                          static_cast<std::int32_t>(m_outputMask));
}

// Each call needs a matching ReleaseInstrument. The first one registers the instrument; later ones
// only count up and send nothing.
void CMidiDeviceManager::UseInstrument(CMidiInstrument* instrument) {
    if (!instrument)
        return;
    if (auto found = m_inUse.find(instrument); found != m_inUse.end()) {
        ++found->second;
        return;
    }
    if (instrument->IsFixedChannel()) {
        Occupy(static_cast<int>(instrument->GetPort()), instrument->GetChannel(), instrument);
        return;
    }
    TChannel free = FindFreeChannel(instrument->IsPercussion());
    // With no channel of the kind free, the instrument goes to port 0, channel 0, whatever already
    // stands there.
    if (free == kNoChannel)
        free = {0, 0};
    Occupy(free.first, free.second, instrument);
}

void CMidiDeviceManager::ReleaseInstrument(CMidiInstrument* instrument) {
    const auto found = m_inUse.find(instrument);
    if (found == m_inUse.end())
        return;
    // With a count of 2, the first release stops here with 1 left; the second goes on to remove
    // the registration.
    if (--found->second > 0)
        return;
    m_inUse.erase(found);
    TChannel where = kNoChannel;
    // The channel is looked up in the map because AllocateKind can rewrite the port and channel of
    // a registered instrument without touching the map.
    for (auto entry = m_channelMap.begin(); entry != m_channelMap.end(); ++entry) {
        if (entry->second == instrument) {
            where = entry->first;
            m_channelMap.erase(entry);
            break;
        }
    }
    if (where != kNoChannel && m_channelMap.count(where) == 0)
        Occupy(where.first, where.second, nullptr);
}

// Allocation comes first because Occupy is given the port and channel written there. Even when it
// fails, the instruments not yet in use are registered on the channels they hold, and the result
// is false.
bool CMidiDeviceManager::AssignAll(CMidi& model) {
    const bool allocated = ReallocateChannels(model);
    bool all = true;
    if (const CInstrumentList* list = model.GetInstrumentList()) {
        for (const auto& instrument : list->Instruments()) {
            if (instrument->GetUseCount() <= 0 || IsInUse(instrument.get()))
                continue;
            if (!Port(static_cast<int>(instrument->GetPort())))
                all = false;
            Occupy(static_cast<int>(instrument->GetPort()), instrument->GetChannel(), instrument.get());
        }
    }
    return allocated && all;
}

void CMidiDeviceManager::ReleaseAll(CMidi& model) {
    if (const CInstrumentList* list = model.GetInstrumentList()) {
        for (const auto& instrument : list->Instruments()) {
            // One release takes off one use, so an instrument with three uses needs three rounds.
            while (IsInUse(instrument.get()))
                ReleaseInstrument(instrument.get());
        }
    }
}

// Puts an instrument on a chosen channel; bad input returns false before anything is changed.
// Whether it counts as percussion follows from the channel, not from what the instrument was
// before.
bool CMidiDeviceManager::AssignInstrument(CMidiInstrument* instrument, int port, int channel) {
    CMidiDeviceRecord* record = Port(port);
    if (!instrument || !record || channel < 0 || channel >= kChannels)
        return false;
    const bool drum = record->IsDrumChannel(channel);
    if (IsInUse(instrument)) {
        const TChannel old{static_cast<int>(instrument->GetPort()), instrument->GetChannel()};
        if (old != TChannel{port, channel}) {
            const auto oldKey = static_cast<std::int32_t>(
                MakeChannelKey(static_cast<std::uint32_t>(old.first), static_cast<std::uint32_t>(old.second)));
            const auto newKey = static_cast<std::int32_t>(
                MakeChannelKey(static_cast<std::uint32_t>(port), static_cast<std::uint32_t>(channel)));
            // The move command names the old and the new channel; all notes off then goes to the
            // old one, so that notes begun there do not hang.
            m_library.MidiMessage(MakeKeyPairCommand(TimerCommands::kChannelMove, oldKey, newKey), 0);
            m_library.MidiMessage(ChannelWord(old.first, old.second, kControlChange, kControllerAllNotesOff, 0),
                                  static_cast<std::int32_t>(m_outputMask));
            // A map key cannot be changed in place, so the entry is removed and added again under
            // the new channel. The loop must end after the erase, which makes its iterator
            // invalid.
            for (auto entry = m_channelMap.begin(); entry != m_channelMap.end(); ++entry) {
                if (entry->second == instrument) {
                    m_channelMap.erase(entry);
                    break;
                }
            }
            m_channelMap.emplace(TChannel{port, channel}, instrument);
        }
    }
    instrument->SetPercussion(drum);
    instrument->SetPort(static_cast<std::uint32_t>(port));
    instrument->SetChannel(static_cast<std::uint8_t>(channel));
    if (IsInUse(instrument))
        SendSetup(*instrument);
    return true;
}

// Instruments on one channel share its program: each one registered there, the given one included,
// gets the slot's program as its current one.
void CMidiDeviceManager::SyncChannel(const CMidiInstrument& instrument) {
    const TChannel where{static_cast<int>(instrument.GetPort()), instrument.GetChannel()};
    const CMidiDeviceRecord* record = Port(where.first);
    if (!record)
        return;
    const TChannelSlot& slot = record->Slot(where.second);
    const auto range = m_channelMap.equal_range(where);
    for (auto entry = range.first; entry != range.second; ++entry) {
        CMidiInstrument* other = entry->second;
        other->SetCurrentProgram(slot.program);
    }
}

// One body for the four channel values; the member pointer picks the slot's field. The port is
// used without a null check, which relies on instruments being registered on existing ports only.
template <class TValue>
void CMidiDeviceManager::SetSlotValue(CMidiInstrument* instrument, TValue TChannelSlot::*field, TValue value) {
    if (!instrument || !IsInUse(instrument))
        return;
    Port(static_cast<int>(instrument->GetPort()))->Slot(instrument->GetChannel()).*field = value;
    SyncChannel(*instrument);
}

void CMidiDeviceManager::SetChannelPan(int value, CMidiInstrument* instrument) {
    SetSlotValue(instrument, &TChannelSlot::pan, static_cast<std::uint8_t>(value & 0x7F));
}

void CMidiDeviceManager::SetChannelVolume(int value, CMidiInstrument* instrument) {
    SetSlotValue(instrument, &TChannelSlot::volume, static_cast<std::uint8_t>(value & 0x7F));
}

void CMidiDeviceManager::SetChannelTransposition(int value, CMidiInstrument* instrument) {
    SetSlotValue(instrument, &TChannelSlot::transposition, static_cast<std::int8_t>(value));
}

// For an instrument in use the channel stays and its slot's program changes. Otherwise the
// channels are worked out again, since AllocateKind may group instruments by program.
void CMidiDeviceManager::ProgramChanged(int program, CMidiInstrument* instrument, CMidi* model) {
    if (!instrument)
        return;
    if (IsInUse(instrument))
        SetSlotValue(instrument, &TChannelSlot::program, static_cast<std::uint8_t>(program & 0x7F));
    else if (model)
        ReallocateChannels(*model);
}

// Both kinds are allocated before the results are combined, so a failure with melodic instruments
// does not keep the drums from getting channels. AllocateKind only tests the last argument for
// zero: 20 instruments on 15 channels pass 20, while 15 on 15 pass 0.
bool CMidiDeviceManager::ReallocateChannels(CMidi& model) {
    const auto [melodicChannels, drumChannels] = CountChannels();
    const int usedMelodic = static_cast<int>(UsedInstruments(model, false).size());
    const int usedDrums = static_cast<int>(UsedInstruments(model, true).size());
    const bool melodic = AllocateKind(model, false, melodicChannels >= usedMelodic ? 0 : usedMelodic);
    const bool drums = AllocateKind(model, true, drumChannels >= usedDrums ? 0 : usedDrums);
    return melodic && drums;
}

// `shortBy` 0: one channel each; otherwise the channels do not reach and the kind's instruments share: drums all
// on one drum channel, melodic instruments grouped by program and transposition, then by program alone.
bool CMidiDeviceManager::AllocateKind(CMidi& model, bool drum, int shortBy) {
    // Fixed instruments first: their channels are taken.
    std::set<TChannel> taken;
    TChannel firstFixed = kNoChannel;
    int fixedDrums = 0;
    const int firstPort = FirstEnabledPort();
    // Both kinds are walked because the fixed drums are counted in the melodic pass too; channels
    // are recorded just for the kind being allocated.
    for (bool kind : {false, true}) {
        for (CMidiInstrument* instrument : UsedInstruments(model, kind)) {
            if (!instrument->IsFixedChannel())
                continue;
            if (kind)
                ++fixedDrums;
            if (kind != drum)
                continue;
            // A fixed instrument on a disabled port keeps its channel number but moves to the
            // first enabled port: port 3, channel 5 becomes port 1, channel 5 when port 1 is that
            // one. With no port enabled it stays.
            if (!(m_outputMask & PortMaskBit(static_cast<int>(instrument->GetPort()))) && firstPort >= 0)
                instrument->SetPort(static_cast<std::uint32_t>(firstPort));
            const TChannel where{static_cast<int>(instrument->GetPort()), instrument->GetChannel()};
            taken.insert(where);
            if (firstFixed == kNoChannel)
                firstFixed = where;
        }
    }
    std::vector<CMidiInstrument*> toAssign;
    for (CMidiInstrument* instrument : UsedInstruments(model, drum)) {
        if (!instrument->IsFixedChannel())
            toAssign.push_back(instrument);
    }
    // The free channels of the kind in walking order.
    std::vector<TChannel> free;
    // Slots are not looked at: the model is laid out anew, so only the fixed instruments' channels
    // count as taken.
    for (const CMidiDeviceRecord& record : m_outputs) {
        if (!(m_outputMask & PortMaskBit(record.PortNumber())))
            continue;
        for (int channel = 0; channel < kChannels; ++channel) {
            const TChannel where{record.PortNumber(), channel};
            if (record.IsDrumChannel(channel) == drum && taken.count(where) == 0)
                free.push_back(where);
        }
    }
    // Writes only to the instrument; slots, registrations and the device are not touched here.
    auto assign = [](CMidiInstrument* instrument, TChannel where) {
        instrument->SetPort(static_cast<std::uint32_t>(where.first));
        instrument->SetChannel(static_cast<std::uint8_t>(where.second));
    };
    if (shortBy == 0) {
        for (std::size_t i = 0; i < toAssign.size(); ++i) {
            if (i >= free.size())
                return false;
            assign(toAssign[i], free[i]);
        }
        return true;
    }
    if (drum) {
        // The other drums join the first fixed drum instrument on its channel. Without a fixed
        // one, the first drum channel of an enabled port serves, occupied or not; when there is
        // none, the allocation fails.
        const TChannel shared = firstFixed != kNoChannel ? firstFixed : FindFirstChannel(true);
        if (shared == kNoChannel)
            return false;
        for (CMidiInstrument* instrument : toAssign)
            assign(instrument, shared);
        return true;
    }
    // Grouping: the first key whose groups fit the channels left after the fixed drums, the last in any case.
    const int available = static_cast<int>(free.size()) + static_cast<int>(taken.size()) - fixedDrums;
    using TKey = std::pair<int, int>;
    // Ordered from the finer key to the coarser. Program and transposition (0, 0), (0, 2) and (5,
    // 0) make three groups with the first key and two with the second, so with two free channels
    // and no fixed instruments the second is used.
    const std::vector<std::function<TKey(const CMidiInstrument&)>> keys = {
        [](const CMidiInstrument& i) {
            return TKey{i.GetProgram(), i.GetTransposition()};
        },
        [](const CMidiInstrument& i) {
            return TKey{i.GetProgram(), 0};
        },
    };
    // The map sorts the groups, so channels go out by ascending program and transposition, not in
    // list order.
    std::map<TKey, std::vector<CMidiInstrument*>> groups;
    for (const auto& key : keys) {
        groups.clear();
        for (CMidiInstrument* instrument : toAssign)
            groups[key(*instrument)].push_back(instrument);
        if (static_cast<int>(groups.size()) <= available)
            break;
    }
    std::size_t next = 0;
    for (const auto& [key, members] : groups) {
        // The last key is kept even with too many groups, so the channels can run out. Groups
        // already served then keep their new channels, and the remaining instruments their old
        // ones.
        if (next >= free.size())
            return false;
        for (CMidiInstrument* instrument : members)
            assign(instrument, free[next]);
        ++next;
    }
    return true;
}

}  // namespace corv
