#pragma once
// Keeps one running copy of the program per user. The first copy listens on a local socket in a folder only the
// user can open; a later copy connects, hands over its command line (the file to open, or nothing) and ends.
// Both ends check that the peer runs as the same user. A socket file left by a copy that crashed is replaced.
// The application owns one for its whole run.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace corv {

class CSingleInstance {
public:
    enum class EClaim {
        First,       // this copy listens now
        HandedOver,  // another copy took the command line: end this one
        Alone,       // the folder is not safe to use: run without the hand-off
    };

    // `folder` holds the socket; it is created with mode 0700 when missing and refused when another user owns it
    // or others can open it.
    explicit CSingleInstance(std::filesystem::path folder);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // $XDG_RUNTIME_DIR/corvanelle, else /tmp/corvanelle-<uid>.
    static std::filesystem::path DefaultFolder();

    // Becomes the first copy, or hands `commandLine` to the running one. `onHandOver` receives each path a later
    // copy sends, with one surrounding pair of quotes removed (empty when it gave none); it runs on the UI thread.
    EClaim Claim(const std::string& commandLine, std::function<void(const std::string&)> onHandOver);

    std::filesystem::path SocketPath() const { return m_folder / "instance"; }

    // Whether the folder is ours alone (exists, is a directory, owned by this user, mode without group or other
    // bits); creates it when missing.
    static bool PrepareFolder(const std::filesystem::path& folder);
    // The user id of the process at the other end of a connected local socket, -1 when unknown.
    static long PeerUserId(long long socketDescriptor);

private:
    std::filesystem::path m_folder;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void(const std::string&)> m_onHandOver;
};

}  // namespace corv
