// The CD writer's tests run its window on Qt's offscreen platform, in a Qt application of the test's own as the
// program would host it.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer cannot see into libraries not built with it: Qt's pooled threads, the OpenMP runtime (libgomp)
// the SoundFont loader of the MIDI-to-WAVE library runs on, and libburn's drive threads report their own memory as
// races. Races whose stacks pass through none of them are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so.6\nrace:libQt6Gui.so.6\nrace:libQt6Widgets.so.6\nrace:libgomp.so\nrace:libburn.so\n";
}
#endif

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
