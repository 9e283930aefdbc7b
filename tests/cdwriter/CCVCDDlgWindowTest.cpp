// The CD writer's window offscreen over the fake burner: its buttons reorder the list, the speed dialog's
// "Optimals" chooses the fastest speed the drive keeps, and the property sheet shows the pages of a track.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

#include "cdwriter/CFakeBurnBackEnd.h"
#include "cdwriter/CdWriterTestTools.h"
#include "cdwriter/ModalDriver.h"
#include "cdwriter/dialog/CCVCDDlgWindow.h"
#include "support/TempFolder.h"

namespace corv::cdwriter {
namespace {

namespace fs = std::filesystem;

// Replaces the list's selection with the given zero-based rows. Each row must exist, because
// topLevelItem returns null outside the list. Rows are positions, so after a reorder the same
// number means another track.
void SelectRows(QWidget& window, std::initializer_list<int> rows) {
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("trackList"));
    list->clearSelection();
    for (const int row : rows)
        list->topLevelItem(row)->setSelected(true);
}

// Cuts each row before its second bar, so a row starting "1|b.wav|" becomes "1|b.wav" and later
// columns cannot affect a comparison. A row with fewer than two bars is kept whole, because find
// then gives npos.
std::vector<std::string> Names(QWidget& window) {
    std::vector<std::string> names;
    for (const std::string& row : test::TrackRows(window))
        names.push_back(row.substr(0, row.find('|', row.find('|') + 1)));
    return names;
}

TEST(CCVCDDlgWindowTest, ButtonsReorderTheListAndTheSpeedAndPropertyDialogsWork) {
    corv::test::CTempFolder folder;
    for (const char* name : {"b.wav", "c.wav", "a.wav"})
        test::MakeTone(folder / name, 1.0, 22050, 1);
    CCVCDApp app(folder / "CVCD.ini", folder.Path().string());
    auto fake = std::make_unique<CFakeBurnBackEnd>();
    // Has to be set before the fake is moved into the window. The largest value, 16, is what the
    // speed label must show later.
    fake->acceptedSpeeds = {4, 8, 16};
    // Created before the window, because the window's constructor already raises a message that
    // the driver has to record.
    test::CModalDriver driver([](QWidget&) { return true; });
    std::vector<std::string> pages;
    driver.onOther = [&pages](QWidget& window) {
        if (window.objectName() == QStringLiteral("CCVCDSpeedDlg")) {
            // Optimals runs on this tick; OK on the next.
            if (window.property("tested").toBool()) {
                static_cast<QDialog&>(window).accept();
                return;
            }
            // A fresh dialog lacks this property, so toBool gives false and the first call lands
            // here; the next call finds true and accepts.
            window.setProperty("tested", true);
            window.findChild<QAbstractButton*>(QStringLiteral("optimals"))->click();
        } else if (window.objectName() == QStringLiteral("CCVCDPropertiesDlg")) {
            auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("pages"));
            for (int tab = 0; tab < tabs->count(); ++tab)
                pages.push_back(tabs->tabText(tab).toStdString());
            static_cast<QDialog&>(window).accept();
        }
    };
    // No MIDI-to-WAVE library where the window looks: conversion is disabled with a message naming it.
    CCVCDDlgWindow window(nullptr, app, std::move(fake), nullptr, {}, (folder / "libcorvm2w.so").string(),
                          (folder / "none.sf2").string());
    // Stops the test on a wrong count, because the next line reads element 0.
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_NE(driver.messages[0].find((folder / "libcorvm2w.so").string()), std::string::npos);
    window.show();
    window.Session().AddFiles({(folder / "b.wav").string(), (folder / "c.wav").string(), (folder / "a.wav").string()});
    EXPECT_EQ(Names(window), (std::vector<std::string>{"1|b.wav", "2|c.wav", "3|a.wav"}));

    // Rows 1 and 2 hold c.wav and a.wav; they move above b.wav together and keep their own order.
    SelectRows(window, {1, 2});
    ASSERT_TRUE(window.findChild<QAbstractButton*>(QStringLiteral("moveUp"))->isEnabled());
    window.findChild<QAbstractButton*>(QStringLiteral("moveUp"))->click();
    EXPECT_EQ(Names(window), (std::vector<std::string>{"1|c.wav", "2|a.wav", "3|b.wav"}));
    // The moved pair now occupies the top two rows, so it can go no higher.
    EXPECT_FALSE(window.findChild<QAbstractButton*>(QStringLiteral("moveUp"))->isEnabled());
    // From c, a, b the first click gives descending order and the second ascending. Numbers follow
    // the position, not the track.
    window.findChild<QAbstractButton*>(QStringLiteral("sortByPath"))->click();
    EXPECT_EQ(Names(window), (std::vector<std::string>{"1|c.wav", "2|b.wav", "3|a.wav"}));
    window.findChild<QAbstractButton*>(QStringLiteral("sortByPath"))->click();
    EXPECT_EQ(Names(window), (std::vector<std::string>{"1|a.wav", "2|b.wav", "3|c.wav"}));

    window.findChild<QAbstractButton*>(QStringLiteral("speedSelect"))->click();
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("speed"))->text(), QStringLiteral("16x"));

    SelectRows(window, {0});
    window.findChild<QAbstractButton*>(QStringLiteral("properties"))->click();
    EXPECT_EQ(pages, (std::vector<std::string>{"File", "Wave"}));

    // Takes out a.wav and c.wav in one click; b.wav, left alone, goes from number 2 to 1.
    SelectRows(window, {0, 2});
    window.findChild<QAbstractButton*>(QStringLiteral("remove"))->click();
    EXPECT_EQ(Names(window), (std::vector<std::string>{"1|b.wav"}));
}

}  // namespace
}  // namespace corv::cdwriter
