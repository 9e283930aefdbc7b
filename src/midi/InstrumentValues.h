#pragma once
// The values an instrument plays with. An instrument of a staff voice may leave its program, transposition
// and percussion setting to the staff's instrument template (program 255 and transposition 100 say so); these
// functions answer what actually plays. A staff whose template table is missing, or has no row for the
// staff's template, gives program 0, transposition 0 and no percussion, so no caller depends on the table.

#include <cstdint>

namespace corv {

class CMidiInstrument;
class CStaff;

// The own program unless it is 255, else the template's; 0 without staff or template.
std::uint8_t GetEffectiveProgram(const CMidiInstrument& instrument, const CStaff* staff);
// The program playing now unless none is, else the effective program.
std::uint8_t GetEffectiveCurrentProgram(const CMidiInstrument& instrument, const CStaff* staff);
// The own transposition unless it is 100, else the template's; 0 without staff or template.
std::int32_t GetEffectiveTransposition(const CMidiInstrument& instrument, const CStaff* staff);
// With a staff the template's flag (false without template); without one the instrument's own.
bool IsEffectivePercussion(const CMidiInstrument& instrument, const CStaff* staff);

}  // namespace corv
