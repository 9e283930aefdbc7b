// Fuzz target: the instrument template files "instemp.def" and "instemp.dat" through
// CInstrumentTemplateTable::ReadText. A text that fails leaves the table as it was; one that loads names every
// row, and writing the table as text and reading that again gives the same rows.

#include "doctables/CCustomInstrumentNames.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "fuzz/FuzzSupport.h"

#include <string_view>

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view carries the length, so the input needs no terminator and zero bytes inside it reach
    // the parser.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CInstrumentTemplateTable table;
    // The added row gives a refused read something to lose: starting from an empty table, a reader
    // that cleared the rows before failing would still compare equal.
    table.AddTemplate();
    const CInstrumentTemplateTable before = table;
    if (!table.ReadText(text)) {
        fuzz::Check(table == before, "table == before");
        return 0;
    }
    fuzz::Check(table.GetCount() >= 1 && table.GetCount() <= CInstrumentTemplateTable::kMaxTemplates,
                "table.GetCount() >= 1 && table.GetCount() <= CInstrumentTemplateTable::kMaxTemplates");
    const CCustomInstrumentNames custom;
    // The results are dropped on purpose; these lookups run on values taken from the file, so that
    // a bad index or program shows up as a crash or a sanitizer report.
    for (int i = 0; i < table.GetCount(); ++i) {
        table.GetName(i);
        table.GetAbbreviation(i);
        table.GetProgramName(i, &custom);
        table.GetDrumKitName(i, &custom);
    }

    // Starts without the row added to the first table, so whatever it holds after the read comes
    // from the written text.
    CInstrumentTemplateTable again;
    fuzz::Check(again.ReadText(table.WriteText()), "again.ReadText(table.WriteText())");
    // Compared before the rows because the loop below indexes both tables by the first one's
    // count: with 3 rows there, rows 0 to 2 must exist here too.
    fuzz::Check(again.GetCount() == table.GetCount(), "again.GetCount() == table.GetCount()");
    fuzz::Check(again.GetInstrumentScheme() == table.GetInstrumentScheme(),
                "again.GetInstrumentScheme() == table.GetInstrumentScheme()");
    fuzz::Check(again.GetDrumScheme() == table.GetDrumScheme(), "again.GetDrumScheme() == table.GetDrumScheme()");
    for (int i = 0; i < table.GetCount(); ++i) {
        fuzz::Check(again.GetName(i) == table.GetName(i), "again.GetName(i) == table.GetName(i)");
        fuzz::Check(again.GetAbbreviation(i) == table.GetAbbreviation(i),
                    "again.GetAbbreviation(i) == table.GetAbbreviation(i)");
        // The rows are compared value by value, so the round trip is held to the name,
        // abbreviation, program, transposition and colour, not to equality of the whole table.
        fuzz::Check(again.GetAt(i).program == table.GetAt(i).program,
                    "again.GetAt(i).program == table.GetAt(i).program");
        fuzz::Check(again.GetAt(i).transposition == table.GetAt(i).transposition,
                    "again.GetAt(i).transposition == table.GetAt(i).transposition");
        fuzz::Check(again.GetAt(i).colour == table.GetAt(i).colour, "again.GetAt(i).colour == table.GetAt(i).colour");
    }
    return 0;
}
