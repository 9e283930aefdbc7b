/*
 * Appends each template's name to the caller's list in table order, without clearing the list
 * first.
 */
#include "app/shell/InstrumentTemplateNames.h"

#include "doctables/CInstrumentTemplateTable.h"

namespace corv {

void FillInstrumentTemplateNames(const CInstrumentTemplateTable& table, std::vector<std::string>& names) {
    for (int i = 0; i < table.GetCount(); ++i)
        names.push_back(table.GetName(i));
}

}  // namespace corv
