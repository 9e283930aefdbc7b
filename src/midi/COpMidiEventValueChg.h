#pragma once
// The undoable changes of the values of one MIDI event: one small class per kind of value, all of one shape.
// An operation keeps the new value, reads the old one from the event when it executes and hands it to its
// inverse, which is the same operation with the old value. The event is looked up by its id path at every
// execution (COpMidiEvent); an event of another class under that id makes the execution fail.
//
// Each class supplies Read (the value as the event holds it) and Write (store it; false when it cannot be
// stored), defined in COpMidiEventValueChg.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/COpMidiEvent.h"

namespace corv {

template <class TDerived, class TEvent, class TValue>
class COpMidiEventValueChg : public COpMidiEvent {
public:
    using TEventClass = TEvent;
    using TValueType = TValue;

    COpMidiEventValueChg(const TEvent& event, TValue value) : COpMidiEvent(event), m_value(std::move(value)) {}
    // The inverse's form: the path of `other`, and the value to restore.
    COpMidiEventValueChg(const CMidiAtomOperation& other, TValue value)
        : COpMidiEvent(other), m_value(std::move(value)) {}

    const TValue& GetValue() const { return m_value; }

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override {
        if (!m_old)
            return nullptr;
        auto inverse = std::make_unique<TDerived>(static_cast<const CMidiAtomOperation&>(*this), *m_old);
        if constexpr (kDecidesOrder)
            inverse->RestoreLayoutOf(*this);
        return inverse;
    }

protected:
    bool Apply() override {
        auto* event = dynamic_cast<TEvent*>(GetEvent());
        if (!event)
            return false;
        TValue old = TDerived::Read(*event);
        if constexpr (kDecidesOrder)
            KeepLayoutBefore(*event);
        if (!TDerived::Write(*event, m_value))
            return false;
        if constexpr (kDecidesOrder) {
            // A control change's controller and value decide its place among the events of its offset.
            if (CMidiMeasure* measure = event->GetMidiMeasure(); measure && !measure->IsInOrderAt(event))
                measure->RepositionEvent(event, nullptr);
            KeepLayoutAfter(*event);
        }
        m_old = std::make_unique<TValue>(std::move(old));
        return true;
    }

private:
    static constexpr bool kDecidesOrder = std::is_same_v<TEvent, CMidiControlEvent>;

    TValue m_value;
    std::unique_ptr<TValue> m_old;  // set by the last execution
};

using TMidiValuePair = std::pair<int, int>;
using TMidiProgramValue = std::pair<int, bool>;
using TMidiBytes = std::vector<std::uint8_t>;
using TMidiSmpteBytes = std::array<std::uint8_t, 5>;

// Pressure 0..127.
class COpMidiChannelPressureChg final
    : public COpMidiEventValueChg<COpMidiChannelPressureChg, CMidiChannelPressure, int> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static int Read(const CMidiChannelPressure& event);
    static bool Write(CMidiChannelPressure& event, const int& value);
};

// Pressure, then key.
class COpMidiKeyPressureChg final
    : public COpMidiEventValueChg<COpMidiKeyPressureChg, CMidiKeyPressure, TMidiValuePair> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static TMidiValuePair Read(const CMidiKeyPressure& event);
    static bool Write(CMidiKeyPressure& event, const TMidiValuePair& value);
};

// Controller, then value.
class COpMidiControlChg final : public COpMidiEventValueChg<COpMidiControlChg, CMidiControlEvent, TMidiValuePair> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static TMidiValuePair Read(const CMidiControlEvent& event);
    static bool Write(CMidiControlEvent& event, const TMidiValuePair& value);
};

// Bend -8192..8191.
class COpMidiPitchBendChg final : public COpMidiEventValueChg<COpMidiPitchBendChg, CMidiPitchBend, int> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static int Read(const CMidiPitchBend& event);
    static bool Write(CMidiPitchBend& event, const int& value);
};

// The event's own program, then whether it follows its instrument.
class COpMidiPChChg final : public COpMidiEventValueChg<COpMidiPChChg, CMidiProgramChange, TMidiProgramValue> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static TMidiProgramValue Read(const CMidiProgramChange& event);
    static bool Write(CMidiProgramChange& event, const TMidiProgramValue& value);
};

// A system-exclusive event's data; a system-common event's type byte followed by its data.
class COpMidiSysExChg final : public COpMidiEventValueChg<COpMidiSysExChg, CMidiSysExEvent, TMidiBytes> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static TMidiBytes Read(const CMidiSysExEvent& event);
    static bool Write(CMidiSysExEvent& event, const TMidiBytes& value);
};

// The data bytes of a meta event of a type the model has no class for.
class COpMidiMetaDataChg final : public COpMidiEventValueChg<COpMidiMetaDataChg, CMidiMetaData, TMidiBytes> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static TMidiBytes Read(const CMidiMetaData& event);
    static bool Write(CMidiMetaData& event, const TMidiBytes& value);
};

// Sequence number, channel or port prefix.
class COpMidiMetaNumberChg final : public COpMidiEventValueChg<COpMidiMetaNumberChg, CMidiMetaNumber, std::uint32_t> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static std::uint32_t Read(const CMidiMetaNumber& event);
    static bool Write(CMidiMetaNumber& event, const std::uint32_t& value);
};

// Hours, minutes, seconds, frames and fractional frames.
class COpMidiSMPTEChg final : public COpMidiEventValueChg<COpMidiSMPTEChg, CMidiMetaSMPTE, TMidiSmpteBytes> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static TMidiSmpteBytes Read(const CMidiMetaSMPTE& event);
    static bool Write(CMidiMetaSMPTE& event, const TMidiSmpteBytes& value);
};

// The stored text of any text event.
class COpMidiTextChg final : public COpMidiEventValueChg<COpMidiTextChg, CMidiMetaText, std::string> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static std::string Read(const CMidiMetaText& event);
    static bool Write(CMidiMetaText& event, const std::string& value);
};

// Key (-7..7), then mode (0 major, 1 minor).
class COpMidiKeySignatureChg final
    : public COpMidiEventValueChg<COpMidiKeySignatureChg, CMidiMetaKeySignature, TMidiValuePair> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static TMidiValuePair Read(const CMidiMetaKeySignature& event);
    static bool Write(CMidiMetaKeySignature& event, const TMidiValuePair& value);
};

// Microseconds per quarter note.
class COpMidiTempoChg final : public COpMidiEventValueChg<COpMidiTempoChg, CMidiTempo, std::int32_t> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static std::int32_t Read(const CMidiTempo& event);
    static bool Write(CMidiTempo& event, const std::int32_t& value);
};

// The instrument by its id in the model's instrument list, 0 for none; an id the list no longer holds sets none.
class COpMidiEventInstrChg final : public COpMidiEventValueChg<COpMidiEventInstrChg, CMidiEvent, std::int32_t> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static std::int32_t Read(const CMidiEvent& event);
    static bool Write(CMidiEvent& event, const std::int32_t& value);
};

// The instrument an instrument-name event names, by id as above.
class COpMidiTextInstrChg final
    : public COpMidiEventValueChg<COpMidiTextInstrChg, CMidiInstrumentNameText, std::int32_t> {
public:
    using COpMidiEventValueChg::COpMidiEventValueChg;
    static std::int32_t Read(const CMidiInstrumentNameText& event);
    static bool Write(CMidiInstrumentNameText& event, const std::int32_t& value);
};

}  // namespace corv
