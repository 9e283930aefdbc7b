// The CD writer library's exports: CVCD_Run shows the writer's window in the host's QApplication;
// CVCD_DefaultSettings writes the default settings. Nothing of the program's own types crosses.

#include <dlfcn.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "cdwriter/CCVCDApp.h"
#include "cdwriter/dialog/CCVCDDlgWindow.h"
#include "platform/CdWriterAbi.h"
#include "platform/Midi2WaveAbi.h"

namespace corv::cdwriter {

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The folder this library was loaded from; the MIDI-to-WAVE library lies beside it.
std::string LibraryFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

CCVCDApp& TheApp() {
    static CCVCDApp app({}, LibraryFolder());
    return app;
}

}  // namespace

}  // namespace corv::cdwriter

extern "C" __attribute__((visibility("default"))) void CVCD_Run(void* hostWindow, const char* const* paths,
                                                                corv::TCdWriterExportMidi exportMidi, void* context) {
    using namespace corv::cdwriter;
    if (QApplication::instance() == nullptr)
        return;
    CCVCDApp& app = TheApp();
    app.InitInstance();
    TExportMidi host;
    if (exportMidi != nullptr)
        host = [exportMidi, context](const std::string& score, const std::string& midi) {
            return exportMidi(context, score.c_str(), midi.c_str());
        };
    const std::string renderer = (std::filesystem::path(LibraryFolder()) / corv::kMidi2WaveFileName).string();
    {
        CCVCDDlgWindow dialog(static_cast<QWidget*>(hostWindow), app, CCVCDDlg::InitPlayer(app), paths, std::move(host),
                              renderer, kSoundFont);
        dialog.exec();
    }
    app.ExitInstance();
}

extern "C" __attribute__((visibility("default"))) void CVCD_DefaultSettings() {
    using namespace corv::cdwriter;
    CCVCDApp& app = TheApp();
    app.ResetSettings();
    app.SaveSettings();
}
