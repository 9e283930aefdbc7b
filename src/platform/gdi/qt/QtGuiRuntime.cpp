#include "platform/gdi/qt/QtGuiRuntime.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdlib>

namespace corv {

void EnsureGuiRuntime() {
    if (QCoreApplication::instance() != nullptr)
        return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "corvanelle";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: fonts and images made through it are used until then.
    static auto* application = new QGuiApplication(argc, argv);
    (void)application;
}

bool LoadMusicFont(const std::filesystem::path& fontFile) {
    EnsureGuiRuntime();
    return QFontDatabase::addApplicationFont(QString::fromStdString(fontFile.string())) != -1;
}

}  // namespace corv
