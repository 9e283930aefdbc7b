#pragma once
// Save as WAV without a software instrument playing: the document is written as a temporary Standard MIDI File
// and the MIDI-to-WAVE converter library renders it. The library is loaded by absolute path from the program's
// library folder, never from the search path. Every failure is told to the user, a failed WAVE file is removed,
// and the temporary MIDI file is gone afterwards whatever happened.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/CCheckedMessageBox.h"
#include "platform/Midi2WaveAbi.h"

namespace corv {

class CCorvanelle4Doc;

class CMidiToWaveJob {
public:
    static constexpr int kStrLibraryMissing = 389;
    static constexpr int kStrLibraryDamaged = 390;
    static constexpr int kStrReadError = 391;
    static constexpr int kStrConversionFailed = 392;
    static constexpr int kStrWriteError = 393;
    static constexpr int kStrStopped = 394;
    static constexpr int kStrCaption = 395;

    // A message box without owner: its text, caption and icon (none for a conversion that was stopped).
    using TShowMessage =
        std::function<void(const std::string& text, const std::string& caption, std::optional<EMessageIcon> icon)>;

    CMidiToWaveJob(std::string midiPath, std::string wavePath);

    // Loads the converter from `libraryFolder`, converts, frees the library and deletes the MIDI file; answers
    // the converter's result, or -1 when the library or its export is missing.
    int Run(const std::string& libraryFolder, const TShowMessage& show);
    // Calls the converter; a result other than 0 is told (7 and above silently) and removes the WAVE file.
    int Convert(TMidi2Wave convert, const TShowMessage& show);

    // The message of a converter result, empty for 0 and for 7 and above.
    static std::string ResultText(int result, const std::string& wavePath);
    static std::optional<EMessageIcon> ResultIcon(int result);

private:
    std::string m_midiPath;
    std::string m_wavePath;
};

// The converter road of Save as WAV: writes the document as a format 0 MIDI file under a fresh temporary name
// (quietly: no articulation question, no recent-file entry) and converts it into `wavePath`. True when the WAVE
// file was written.
bool SaveWaveByConverter(CCorvanelle4Doc& document, std::uint32_t& requestFlags, const std::string& wavePath,
                         const std::string& libraryFolder, const CMidiToWaveJob::TShowMessage& show);

}  // namespace corv
