/*
 * Checks that a child frame builds its title from document name, window number and suffix, and
 * that closing it calls the owner back with the frame already hidden.
 */
#include "app/ui/CChildFrame.h"

#include "app/shell/FrameTitle.h"

#include <gtest/gtest.h>

#include <QMdiArea>

namespace corv {
namespace {

TEST(CChildFrameTest, TitleHasWindowNumberAndSuffixAndCloseTellsTheOwner) {
    QMdiArea area;
    auto* frame = new CChildFrame;
    frame->SetTitleSuffix(FrameTitleSuffix("suffix"));
    frame->UpdateFrameTitle("Song", 2);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Song:2 : suffix");
    area.addSubWindow(frame);
    frame->show();
    CChildFrame* closed = nullptr;
    // Starts as true, so the last check passes only if the callback ran and found the frame
    // hidden.
    bool visibleWhenTold = true;
    frame->SetClosedCallback([&](CChildFrame* f) {
        closed = f;
        visibleWhenTold = f->isVisible();
    });
    frame->close();
    EXPECT_EQ(closed, frame);
    EXPECT_FALSE(visibleWhenTold) << "hidden before the others are told";
}

}  // namespace
}  // namespace corv
