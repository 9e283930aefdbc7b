/*
 * Checks how copies of the program agree on which one runs, over a Unix socket in a private
 * folder. The first Claim on a folder keeps the callback, and a later Claim on the same folder
 * hands its path over and returns. The path reaches the callback only through the Qt event loop,
 * so the tests pump events before they look at it. The other tests cover a leftover socket file,
 * the folder's owner and mode, and the user id behind a socket.
 */
#include "app/ui/CSingleInstance.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corv {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until `done` or two seconds have passed.
template <typename Done>
bool ProcessEventsUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the last round counts even if the time is up.
    return done();
}

TEST(CSingleInstanceTest, SecondClaimHandsItsPathToTheFirst) {
    test::CTempFolder folder;
    CSingleInstance first(folder / "run");
    std::vector<std::string> received;
    ASSERT_EQ(first.Claim("", [&](const std::string& path) { received.push_back(path); }),
              CSingleInstance::EClaim::First);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "run").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    CSingleInstance second(folder / "run");
    // The quotes keep a path with a space together, and the receiver gets it without them.
    EXPECT_EQ(second.Claim("\"/music/a b.diz\"", {}), CSingleInstance::EClaim::HandedOver);
    ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], "/music/a b.diz");

    CSingleInstance third(folder / "run");
    EXPECT_EQ(third.Claim("", {}), CSingleInstance::EClaim::HandedOver);
    ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[1], "") << "no arguments: only brought to the front";
}

TEST(CSingleInstanceTest, StaleSocketOfACrashedCopyDoesNotBlock) {
    test::CTempFolder folder;
    // The socket is bound below before any Claim, so the folder has to exist already.
    ASSERT_TRUE(CSingleInstance::PrepareFolder(folder / "run"));
    CSingleInstance instance(folder / "run");
    // A socket file bound and never removed, as a copy that crashed leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", instance.SocketPath().c_str());
    // Binding creates the file and closing the descriptor leaves it there; with nobody listening,
    // a connection to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(instance.SocketPath()));
    EXPECT_EQ(instance.Claim("", {}), CSingleInstance::EClaim::First);
}

TEST(CSingleInstanceTest, FolderOthersCanOpenIsTightenedAndOneOfAnotherUserRefused) {
    test::CTempFolder folder;
    const fs::path open = folder / "open";
    // The umask can take bits away from mkdir's mode, so chmod sets all of them afterwards.
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ::chmod(open.c_str(), 0777);
    EXPECT_TRUE(CSingleInstance::PrepareFolder(open));
    struct stat info {};
    ::stat(open.c_str(), &info);
    EXPECT_EQ(info.st_mode & 077, 0u);

    const fs::path foreign = folder / "foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    // GTEST_SKIP leaves the test, so the checks below run only where chown succeeds.
    if (::chown(foreign.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    EXPECT_FALSE(CSingleInstance::PrepareFolder(foreign));
    CSingleInstance instance(foreign);
    EXPECT_EQ(instance.Claim("x.diz", {}), CSingleInstance::EClaim::Alone);

    const fs::path file = folder / "file";
    std::fclose(std::fopen(file.c_str(), "w"));
    EXPECT_FALSE(CSingleInstance::PrepareFolder(file));
}

TEST(CSingleInstanceTest, PeerUserIdOfAConnectedSocket) {
    int pair[2];
    // Both ends belong to this process, so the peer's user id is our own.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(CSingleInstance::PeerUserId(pair[0]), static_cast<long>(::getuid()));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(CSingleInstance::PeerUserId(-1), -1);
}

}  // namespace
}  // namespace corv
