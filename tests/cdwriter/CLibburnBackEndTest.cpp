// The libburn burner on a machine without an optical drive (as in CI): no drive row, and the dialog's disc panel
// says "No Disc". A real burn needs a drive and a blank disc: tests/manual/cdwriter-burn.md.

#include <gtest/gtest.h>

#include "cdwriter/CCVCDDlg.h"
#include "cdwriter/CLibburnBackEnd.h"
#include "cdwriter/CdWriterTestTools.h"
#include "support/TempFolder.h"

namespace corv::cdwriter {
namespace {

TEST(CLibburnBackEndTest, WithoutADriveThereIsNoRowAndNoDisc) {
    if (std::filesystem::exists("/dev/sr0"))
        GTEST_SKIP() << "this machine has an optical drive";
    corv::test::CTempFolder folder;
    CCVCDApp app(folder / "CVCD.ini", "/lib");
    test::CScriptedUi ui;
    CCVCDDlg session(app, ui, std::make_unique<CLibburnBackEnd>());
    session.EnumerateDrives();
    EXPECT_TRUE(session.DriveRows().empty());
    EXPECT_EQ(session.discType, "No Disc");
    EXPECT_FALSE(session.IsEnabled(kIdBurnFinalize));
    EXPECT_FALSE(session.BackEnd().OpenDrive(0));
    session.OnTimer();
    EXPECT_TRUE(ui.log.empty());
}

}  // namespace
}  // namespace corv::cdwriter
