#pragma once
// The CD writer's settings, kept in section "Settings" of CVCD.ini in the user's config folder, and its
// temporary files. One instance lives as long as the library is loaded.

#include <filesystem>
#include <string>

namespace corv::cdwriter {

class CCVCDApp {
public:
    // `settingsFile` empty: CVCD.ini in the user's config folder; `libraryFolder`: the default of "Directory".
    CCVCDApp(std::filesystem::path settingsFile, std::string libraryFolder);

    // When a run starts: the settings as stored.
    void InitInstance() { LoadSettings(); }
    // When a run ends: the settings stored; false when they could not be written.
    bool ExitInstance() const { return SaveSettings(); }

    void LoadSettings();
    // Writes the six values; other keys of the file (such as "DiscImage") are kept.
    bool SaveSettings() const;
    void ResetSettings();

    static std::filesystem::path DefaultSettingsFile();

    int drive = 0;
    std::string directory;
    int showDriveNotSupported = 1;
    int showNoRenderer = 1;
    int showConversionDisabled = 1;
    int askBeforeConversion = 1;
    // Path of the CUE sheet of a disc image to write in place of a disc; empty: burn to the drives.
    std::string discImage;

    // The file given, else CVCD.ini in the user's config folder as the environment names it now.
    std::filesystem::path SettingsFile() const { return m_file.empty() ? DefaultSettingsFile() : m_file; }

private:
    std::filesystem::path m_file;
    std::string m_libraryFolder;
};

// A new empty file "CV_XXXXXX.tmp" in the temporary folder; empty when none could be made.
std::string MakeTempFileName();

}  // namespace corv::cdwriter
