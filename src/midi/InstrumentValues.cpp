/*
 * Works out the values an instrument plays with by asking the instrument first and falling back to
 * the row its staff's template index selects. The fallback goes through one lookup that yields
 * null for a missing staff, table or row, which the callers turn into 0 or false.
 */
#include "midi/InstrumentValues.h"

#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CMidiInstrument.h"
#include "model/CStaff.h"

namespace corv {

namespace {

// An index of -1 or one past the table's end gives null instead of an invalid row.
const TInstrumentTemplate* TemplateOf(const CStaff* staff) {
    const CInstrumentTemplateTable* table = staff ? staff->GetInstrumentTemplates() : nullptr;
    const int index = staff ? staff->GetTemplate() : -1;
    return table && index >= 0 && index < table->GetCount() ? &table->GetAt(index) : nullptr;
}

}  // namespace

std::uint8_t GetEffectiveProgram(const CMidiInstrument& instrument, const CStaff* staff) {
    if (instrument.HasOwnProgram())
        return instrument.GetProgram();
    const TInstrumentTemplate* row = TemplateOf(staff);
    // The mask keeps the template's program within 0 to 127; a stored 130 would give 2.
    return row ? static_cast<std::uint8_t>(row->program & 0x7F) : 0;
}

std::uint8_t GetEffectiveCurrentProgram(const CMidiInstrument& instrument, const CStaff* staff) {
    if (instrument.GetCurrentProgram() != CMidiInstrument::kNoCurrentProgram)
        return instrument.GetCurrentProgram();
    return GetEffectiveProgram(instrument, staff);
}

std::int32_t GetEffectiveTransposition(const CMidiInstrument& instrument, const CStaff* staff) {
    if (instrument.HasOwnTransposition())
        return instrument.GetTransposition();
    const TInstrumentTemplate* row = TemplateOf(staff);
    return row ? row->transposition : 0;
}

// Once a staff is given the instrument's own flag is not consulted, even when no template row is
// found.
bool IsEffectivePercussion(const CMidiInstrument& instrument, const CStaff* staff) {
    if (!staff)
        return instrument.IsPercussion();
    const TInstrumentTemplate* row = TemplateOf(staff);
    return row && row->percussion != 0;
}

}  // namespace corv
