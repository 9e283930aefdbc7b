#pragma once
// The undoable changes of the document's instrument list: an instrument's program, and the deletion and
// insertion of a whole instrument. The instrument is named by its id in the list of the MIDI root the
// operation is bound to, and looked up afresh at every execution. A deletion keeps everything the instrument
// held (its settings, pan, volume, mute and solo, name, and its place in the list), so its inverse brings the
// very instrument back under its id.

#include <cstdint>
#include <memory>

#include "base/CMidiAtomOperation.h"
#include "doctables/CMidiInstrument.h"

namespace corv {

class CInstrumentList;
class CMidi;
class COperationRecorder;

class COpMidiInstrumentBase : public CMidiAtomOperation {
public:
    std::int32_t GetInstrumentId() const { return m_instrumentId; }

protected:
    explicit COpMidiInstrumentBase(std::int32_t instrumentId);
    // For inverses: the same root.
    COpMidiInstrumentBase(const CMidiAtomOperation& other, std::int32_t instrumentId);

    // The root's instrument list, and in `instrument` the listed instrument of the id. False without a root
    // or a list, and for an id the list does not hold; true for id 0 with no instrument looked up.
    bool ResolveInstrument(CInstrumentList*& list, CMidiInstrument*& instrument) const;

private:
    std::int32_t m_instrumentId;
};

// The instrument's program byte (CMidiInstrument::GetProgram, the staff template's program being 255).
class COpMidiInstrumentChg final : public COpMidiInstrumentBase {
public:
    COpMidiInstrumentChg(const CMidiInstrument& instrument, int program);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpMidiInstrumentChg(const CMidiAtomOperation& other, std::int32_t id, int program, int oldProgram);

    int m_program;
    int m_oldProgram;
};

// What a deletion keeps and an insertion makes: the five values a new instrument is made with, and for the
// inverse of a deletion the instrument's whole state and place.
struct TMidiInstrumentValues {
    int program = 0;
    std::uint32_t port = 0;
    int channel = 0;
    bool fixedChannel = false;
    bool percussion = false;
};

// A new instrument of the model's list with the values, in an edit named "Insert instrument"; answers it, null
// when it could not be made (MidiClipboardEdits.cpp).
CMidiInstrument* InsertInstrumentWithUndo(COperationRecorder* recorder, CMidi& midi, int program, std::uint32_t port,
                                          int channel, bool percussion, bool fixedChannel);

class COpMidiInstrumentDel final : public COpMidiInstrumentBase {
public:
    // The instrument must be one of the root's list; events that still play through it make the deletion
    // fail (the callers take them off first, in the same edit).
    explicit COpMidiInstrumentDel(const CMidiInstrument& instrument);
    COpMidiInstrumentDel(const CMidiAtomOperation& other, std::int32_t id, const TMidiInstrumentValues& values);
    ~COpMidiInstrumentDel() override;

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    TMidiInstrumentValues m_values;
    // Set by the last execution: a copy of the deleted instrument's state, its place and its solo.
    std::unique_ptr<CMidiInstrument> m_state;
    int m_index = -1;
    bool m_solo = false;
};

class COpMidiInstrumentIns final : public COpMidiInstrumentBase {
public:
    // A new instrument with the id and values, appended to the list of `midi`.
    COpMidiInstrumentIns(IMidiPathRoot* midi, std::int32_t id, const TMidiInstrumentValues& values);
    // The inverse of a deletion: the deleted instrument's whole state at its old place.
    COpMidiInstrumentIns(const CMidiAtomOperation& other, std::int32_t id, const TMidiInstrumentValues& values,
                         const CMidiInstrument* state, int index, bool solo);
    ~COpMidiInstrumentIns() override;

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    TMidiInstrumentValues m_values;
    std::unique_ptr<CMidiInstrument> m_state;  // null: the defaults of a new instrument
    int m_index = -1;                          // -1: at the end
    bool m_solo = false;
    bool m_applied = false;
};

}  // namespace corv
