// Fuzz target: ".CIF" files of custom program and drum names, loaded from disk through
// CCustomInstrumentNames::LoadCustomInstrumentNames. Every name read is trimmed and of bounded length, and saving
// the names in the custom schemes and loading that file again gives the same names.

#include "doctables/CCustomInstrumentNames.h"
#include "doctables/InstrumentNames.h"
#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzSupport.h"

using namespace corv;

namespace {

bool Trimmed(const std::string& name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return name.empty() || (!blank(name.front()) && !blank(name.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::WriteInputFile(data, size, ".CIF");
    CCustomInstrumentNames names;
    fuzz::Check(names.LoadCustomInstrumentNames(path), "names.LoadCustomInstrumentNames(path)");
    for (int i = 0; i < CCustomInstrumentNames::kNameCount; ++i) {
        fuzz::Check(Trimmed(names.GetInstrumentName(i)) && Trimmed(names.GetDrumName(i)),
                    "Trimmed(names.GetInstrumentName(i)) && Trimmed(names.GetDrumName(i))");
        // Windows-1252 takes at most three bytes of UTF-8 a character.
        fuzz::Check(names.GetInstrumentName(i).size() <= 3 * 1023 && names.GetDrumName(i).size() <= 3 * 1023,
                    "names.GetInstrumentName(i).size() <= 3 * 1023 && names.GetDrumName(i).size() <= 3 * 1023");
        GetInstrumentName(i, kSchemeCustomInstruments, &names);
        GetInstrumentOrDrumName(i, kSchemeCustomDrums, &names);
    }

    const auto saved = fuzz::ScratchFolder() / "saved.CIF";
    fuzz::Check(names.SaveCustomInstrumentNames(kSchemeCustomInstruments, kSchemeCustomDrums, saved),
                "names.SaveCustomInstrumentNames(kSchemeCustomInstruments, kSchemeCustomDrums, saved)");
    CCustomInstrumentNames again;
    fuzz::Check(again.LoadCustomInstrumentNames(saved), "again.LoadCustomInstrumentNames(saved)");
    for (int i = 0; i < CCustomInstrumentNames::kNameCount; ++i) {
        fuzz::Check(again.GetInstrumentName(i) == names.GetInstrumentName(i),
                    "again.GetInstrumentName(i) == names.GetInstrumentName(i)");
        fuzz::Check(again.GetDrumName(i) == names.GetDrumName(i), "again.GetDrumName(i) == names.GetDrumName(i)");
    }
    return 0;
}
