#pragma once
// The names the MIDI instrument default choices of the preferences list: every instrument template's name, in
// table order.

#include <string>
#include <vector>

namespace corv {

class CInstrumentTemplateTable;

void FillInstrumentTemplateNames(const CInstrumentTemplateTable& table, std::vector<std::string>& names);

}  // namespace corv
