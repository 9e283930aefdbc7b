// Widget tests run on Qt's offscreen platform, so they need no display.

#include <gtest/gtest.h>

#include "app/ui/CQtApplication.h"

#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer, so the allocations its own pooled threads make under Qt's locks look like
// races to it. Races whose stacks pass through no Qt library are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so.6\nrace:libQt6Gui.so.6\nrace:libQt6Widgets.so.6\n";
}
#endif

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    corv::CQtApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
