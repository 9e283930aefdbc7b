#pragma once
// The user's own names for the 128 MIDI programs and the 128 drum keys (naming schemes 5 and 11), kept in
// ".CIF" files in INI form: section "InstrumentNames" and section "DrumNames", keys "0" to "127". The
// application owns one for the whole run and hands it to whoever names programs in the custom schemes.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace corv {

class CCustomInstrumentNames {
public:
    static constexpr int kNameCount = 128;

    // General MIDI program names and General MIDI drum names (numbered outside keys 35 to 81).
    CCustomInstrumentNames();

    // Back to the General MIDI names above.
    void ResetCustomInstrumentNames();

    // i in 0..127; UTF-8.
    const std::string& GetInstrumentName(int i) const;
    const std::string& GetDrumName(int i) const;
    void SetCustomInstrumentName(int i, std::string name);
    void SetCustomDrumName(int i, std::string name);

    // Writes every program's name in `instrumentScheme` and every key's name in `drumScheme` (this object
    // answers the custom schemes) to a new ".CIF" file, replacing the old one only once the new one is
    // complete. The caller remembers the path on success.
    bool SaveCustomInstrumentNames(int instrumentScheme, int drumScheme, const std::filesystem::path& path,
                                   std::string* error = nullptr) const;
    // Reads a ".CIF" file, opened read-only; a missing key gives an empty name. False, with the names
    // unchanged, when the file can't be read.
    bool LoadCustomInstrumentNames(const std::filesystem::path& path);
    // The names of a ".CIF" file's text (Windows-1252).
    void ReadText(std::string_view text);
    // LoadCustomInstrumentNames of the path remembered from the last run, else ResetCustomInstrumentNames.
    void LoadStartupCustomInstrumentNames(const std::filesystem::path& path);

private:
    std::array<std::string, kNameCount> m_instrumentNames;
    std::array<std::string, kNameCount> m_drumNames;
};

}  // namespace corv
