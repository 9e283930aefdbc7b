// Fuzz target: the staff-system template file "SysTempl.dat" through CSystemTemplateTable::ReadText. A text that
// fails leaves the table as it was; every template of one that loads finds itself by name and gives a layout
// for both paper orientations.

#include "doctables/CSystemTemplateTable.h"
#include "fuzz/FuzzSupport.h"

#include <string_view>

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CSystemTemplateTable table;
    if (!table.ReadText(text)) {
        fuzz::Check(table.GetCount() == 0, "table.GetCount() == 0");
        return 0;
    }
    fuzz::Check(table.GetCount() >= 0 && table.GetCount() <= CSystemTemplateTable::kMaxTemplates,
                "table.GetCount() >= 0 && table.GetCount() <= CSystemTemplateTable::kMaxTemplates");
    for (int i = 0; i < table.GetCount(); ++i) {
        const TSystemTemplate& t = table.GetAt(i);
        fuzz::Check(t.staffCount >= 0 && t.staffCount <= TSystemTemplate::kMaxStaves,
                    "t.staffCount >= 0 && t.staffCount <= TSystemTemplate::kMaxStaves");
        const int found = table.FindByName(t.name);
        fuzz::Check(found >= 0 && found <= i, "found >= 0 && found <= i");
        for (const bool landscape : {false, true}) {
            TSystemTemplateLayout layout;
            fuzz::Check(GetSystemTemplateLayout(layout, table, i, landscape),
                        "GetSystemTemplateLayout(layout, table, i, landscape)");
            fuzz::Check(layout.staffCount == t.staffCount, "layout.staffCount == t.staffCount");
        }
    }
    return 0;
}
