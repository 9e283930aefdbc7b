// Undoable changes of the document's instrument list.

#include "midi/COpMidiInstrumentBase.h"

#include "doctables/CInstrumentList.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"

namespace corv {

namespace {

// Makes a detached copy under the same id, which the caller owns and must put in a smart pointer.
// Null gives null, which an insertion takes to mean that there is no state to restore.
CMidiInstrument* CopyOf(const CMidiInstrument* state) {
    if (!state)
        return nullptr;
    auto* copy = new CMidiInstrument(state->GetId(), nullptr);
    copy->CopyStateFrom(*state);
    return copy;
}

// Whether an instrument-name text of the model names the instrument (such a text books no use of it).
bool IsNamedByText(const CMidi* midi, const CMidiInstrument* instrument) {
    // The null test is part of the loop condition, so without a model the answer is simply false.
    // Otherwise the scan runs through the events of each measure until one text matches by
    // pointer, so `instrument` must be the listed object and not a copy.
    for (int p = 0; midi && p < midi->GetPartCount(); ++p) {
        const CMidiPart& part = *midi->GetPart(p);
        for (int t = 0; t < part.GetTrackCount(false); ++t) {
            const CMidiTrack& track = *part.GetTrack(t);
            for (int m = 0; m < track.GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
                    const auto* text = dynamic_cast<const CMidiInstrumentNameText*>(event);
                    if (text && text->GetInstrument() == instrument)
                        return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

COpMidiInstrumentBase::COpMidiInstrumentBase(std::int32_t instrumentId) : m_instrumentId(instrumentId) {
    // The instrument is found by id in the root's list and not through a path of measures and
    // events, so no path level is selected.
    SetDepth(-1);
}

COpMidiInstrumentBase::COpMidiInstrumentBase(const CMidiAtomOperation& other, std::int32_t instrumentId)
    : m_instrumentId(instrumentId) {
    // The depth is set after the copy, so that it ends as -1 whatever depth the other operation
    // had.
    CopyPathFrom(other);
    SetDepth(-1);
}

bool COpMidiInstrumentBase::ResolveInstrument(CInstrumentList*& list, CMidiInstrument*& instrument) const {
    instrument = nullptr;
    const auto* midi = dynamic_cast<const CMidi*>(GetRoot());
    list = midi ? midi->GetInstrumentList() : nullptr;
    if (!list)
        return false;
    // Id 0 succeeds with a null instrument, so a caller that needs one must test the pointer as
    // well as the result, as both Apply methods below do.
    if (m_instrumentId == 0)
        return true;
    instrument = list->FindById(m_instrumentId);
    return instrument != nullptr;
}

// Program.

COpMidiInstrumentChg::COpMidiInstrumentChg(const CMidiInstrument& instrument, int program)
    : COpMidiInstrumentBase(instrument.GetId()), m_program(program & 0xFF), m_oldProgram(instrument.GetProgram()) {}

COpMidiInstrumentChg::COpMidiInstrumentChg(const CMidiAtomOperation& other, std::int32_t id, int program,
                                           int oldProgram)
    : COpMidiInstrumentBase(other, id), m_program(program), m_oldProgram(oldProgram) {}

bool COpMidiInstrumentChg::Apply() {
    CInstrumentList* list = nullptr;
    CMidiInstrument* instrument = nullptr;
    if (!ResolveInstrument(list, instrument) || !instrument)
        return false;
    // Read again at each execution, so that undo restores the program found at that moment and not
    // the one seen when the operation was built.
    m_oldProgram = instrument->GetProgram();
    // The cast loses nothing from a program given to the public constructor, which has already cut
    // it to one byte: 300 became 44 there.
    instrument->SetProgram(static_cast<std::uint8_t>(m_program));
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiInstrumentChg::CreateAtomInverse() const {
    // The two programs change places. No check for an earlier execution is needed, since the
    // constructors already fill in the old program.
    return std::unique_ptr<CAtomOperation>(new COpMidiInstrumentChg(*this, GetInstrumentId(), m_oldProgram, m_program));
}

// Deletion.

COpMidiInstrumentDel::COpMidiInstrumentDel(const CMidiInstrument& instrument)
    : COpMidiInstrumentBase(instrument.GetId()),
      m_values{instrument.GetProgram(), instrument.GetPort(), instrument.GetChannel(), instrument.IsFixedChannel(),
               instrument.IsPercussion()} {}

// Used for the inverse of an insertion. It carries only the values; the full state, place and solo
// are recorded when the deletion executes.
COpMidiInstrumentDel::COpMidiInstrumentDel(const CMidiAtomOperation& other, std::int32_t id,
                                           const TMidiInstrumentValues& values)
    : COpMidiInstrumentBase(other, id), m_values(values) {}

COpMidiInstrumentDel::~COpMidiInstrumentDel() = default;

bool COpMidiInstrumentDel::Apply() {
    CInstrumentList* list = nullptr;
    CMidiInstrument* instrument = nullptr;
    // An event left playing through a deleted instrument, or a text naming it, would point at freed memory. A
    // staff voice's instrument is the staff's: the voice would lose its settings, and undo could not give them
    // back to the staff.
    if (!ResolveInstrument(list, instrument) || !instrument || instrument->GetUseCount() > 0 ||
        instrument->GetStaff() != nullptr || IsNamedByText(dynamic_cast<const CMidi*>(GetRoot()), instrument))
        return false;
    // State, place and solo have to be read before DeleteInstrument, after which the pointer must
    // not be used. IndexOf and the solo comparison also need the instrument still listed.
    m_state.reset(CopyOf(instrument));
    m_index = list->IndexOf(instrument);
    m_solo = list->GetSoloInstrument() == instrument;
    list->DeleteInstrument(instrument);
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiInstrumentDel::CreateAtomInverse() const {
    // Until an execution has succeeded there is no recorded state to bring back, hence no inverse.
    if (!m_state)
        return nullptr;
    // The insertion makes its own copy of the state, so this operation keeps its copy and neither
    // depends on the lifetime of the other.
    return std::make_unique<COpMidiInstrumentIns>(*this, GetInstrumentId(), m_values, m_state.get(), m_index, m_solo);
}

// Insertion.

COpMidiInstrumentIns::COpMidiInstrumentIns(IMidiPathRoot* midi, std::int32_t id, const TMidiInstrumentValues& values)
    : COpMidiInstrumentBase(id), m_values(values) {
    // The base constructor used here binds no root, and Apply reaches the instrument list only
    // through one.
    SetRoot(midi);
}

COpMidiInstrumentIns::COpMidiInstrumentIns(const CMidiAtomOperation& other, std::int32_t id,
                                           const TMidiInstrumentValues& values, const CMidiInstrument* state, int index,
                                           bool solo)
    : COpMidiInstrumentBase(other, id), m_values(values), m_state(CopyOf(state)), m_index(index), m_solo(solo) {}

COpMidiInstrumentIns::~COpMidiInstrumentIns() = default;

bool COpMidiInstrumentIns::Apply() {
    const auto* midi = dynamic_cast<const CMidi*>(GetRoot());
    CInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    // Two instruments under one id would make every later lookup of the id ambiguous.
    if (!list || GetInstrumentId() <= 0 || list->FindById(GetInstrumentId()))
        return false;
    auto instrument = std::make_unique<CMidiInstrument>(GetInstrumentId(), nullptr);
    // The saved state goes in first and the five values after it, so for those five m_values
    // decides, while the rest of the state stays as copied. Without a state the values are laid
    // over a new instrument's defaults.
    if (m_state)
        instrument->CopyStateFrom(*m_state);
    instrument->SetProgram(static_cast<std::uint8_t>(m_values.program));
    instrument->SetPort(m_values.port);
    instrument->SetChannel(static_cast<std::uint8_t>(m_values.channel));
    instrument->SetPercussion(m_values.percussion);
    instrument->SetFixedChannel(m_values.fixedChannel);
    // A negative index becomes the current count, which appends: in a list of four, -1 inserts at
    // 4, while a recorded index of 2 inserts at 2.
    CMidiInstrument* added = list->InsertInstrument(m_index < 0 ? list->GetCount() : m_index, std::move(instrument));
    // Solo can only be given back after the insertion, because it refers to the listed object that
    // InsertInstrument returns.
    if (m_solo)
        list->SetSoloInstrument(added);
    m_applied = true;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiInstrumentIns::CreateAtomInverse() const {
    if (!m_applied)
        return nullptr;
    // Only id and values are handed on; the deletion looks the instrument up and records its state
    // itself when it runs.
    return std::make_unique<COpMidiInstrumentDel>(*this, GetInstrumentId(), m_values);
}

}  // namespace corv
