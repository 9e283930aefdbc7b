/*
 * Asks EnumerateLocalPrinters about private print servers with known queues, and about no server
 * at all. An empty list means a server without queues; an empty optional means nobody answered,
 * and callers can tell the two apart.
 */
#include "platform/desktop/LocalPrinters.h"

#include "support/PrivatePrintServer.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace corv {
namespace {

TEST(LocalPrintersTest, ListsTheQueuesOfTheServerByTheirExactNames) {
    test::CTempFolder folder;
    test::CPrivatePrintServer server(folder.Path(), {"PDF995", "pdfcreator", "Office-Laser"});
    if (!server.Running())
        GTEST_SKIP() << server.Problem();
    const auto printers = EnumerateLocalPrinters();
    ASSERT_TRUE(printers.has_value());
    // The order of the queues is not part of the promise, but their spelling and case are.
    EXPECT_THAT(*printers, testing::UnorderedElementsAre("PDF995", "pdfcreator", "Office-Laser"));
}

TEST(LocalPrintersTest, AServerWithoutQueuesAnswersAnEmptyList) {
    test::CTempFolder folder;
    test::CPrivatePrintServer server(folder.Path(), {});
    if (!server.Running())
        GTEST_SKIP() << server.Problem();
    const auto printers = EnumerateLocalPrinters();
    ASSERT_TRUE(printers.has_value());
    EXPECT_TRUE(printers->empty());
}

TEST(LocalPrintersTest, NoServerIsNoAnswerRatherThanNoPrinters) {
    test::CTempFolder folder;
    // CUPS takes a path here as a local socket, and nothing listens on this one. The variable is
    // removed afterwards so that later tests do not inherit it.
    setenv("CUPS_SERVER", (folder / "nobody-listens.sock").c_str(), 1);
    EXPECT_FALSE(EnumerateLocalPrinters().has_value());
    unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace corv
