// Widget tests run on Qt's offscreen platform, so they need no display.

#include <gtest/gtest.h>

#include "app/ui/CQtApplication.h"

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    corv::CQtApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
