/*
 * Claim decides whether this process listens on the user's local socket or passes its command line
 * to the process that already does. It prepares the folder, tries to connect as a client, and
 * removes the socket file and listens only when no connection comes. A message is the command line
 * followed by a newline. The listening side gathers its bytes in properties of the peer socket and
 * calls the stored callback once per connection. Receiving is driven by signals, so it needs a
 * running Qt event loop.
 */
#include "app/ui/CSingleInstance.h"

#include "app/shell/CommandLine.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace corv {

namespace {

// A hand-over longer than this is not a command line of ours.
constexpr qint64 kMaxHandOverBytes = 64 * 1024;
// Used once for the connection and once for the write, so a hand-over can block the start for
// about two seconds.
constexpr int kConnectTimeoutMs = 1000;

}  // namespace

CSingleInstance::CSingleInstance(std::filesystem::path folder) : m_folder(std::move(folder)) {}

CSingleInstance::~CSingleInstance() {
    if (m_server)
        m_server->close();
}

std::filesystem::path CSingleInstance::DefaultFolder() {
    // An empty or relative value is passed over. The /tmp name carries the user id, so two users
    // get different folders.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        return std::filesystem::path(runtime) / "corvanelle";
    return std::filesystem::path("/tmp") / ("corvanelle-" + std::to_string(::getuid()));
}

bool CSingleInstance::PrepareFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // A mode of 0755 leaves 055 here and is narrowed to 0700; 0700 leaves 0 and needs no chmod.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

long CSingleInstance::PeerUserId(long long socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return static_cast<long>(credentials.uid);
}

CSingleInstance::EClaim CSingleInstance::Claim(const std::string& commandLine,
                                               std::function<void(const std::string&)> onHandOver) {
    if (!PrepareFolder(m_folder))
        return EClaim::Alone;
    const QString path = QString::fromStdString(SocketPath().string());

    QLocalSocket client;
    client.connectToServer(path);
    if (client.waitForConnected(kConnectTimeoutMs)) {
        if (PeerUserId(client.socketDescriptor()) == static_cast<long>(::getuid())) {
            client.write(QByteArray::fromStdString(commandLine));
            client.write("\n");
            // No event loop runs for this client, so the bytes must be written before it goes out
            // of scope.
            client.waitForBytesWritten(kConnectTimeoutMs);
            client.disconnectFromServer();
            return EClaim::HandedOver;
        }
        client.abort();
        return EClaim::Alone;
    }

    // Nobody answers: whatever socket file is there was left by a copy that ended without removing it.
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    // Must be set before listen, which creates the socket file with these rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        m_server.reset();
        return EClaim::Alone;
    }
    m_onHandOver = std::move(onHandOver);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            if (PeerUserId(peer->socketDescriptor()) != static_cast<long>(::getuid())) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
            // Reached from the newline and again from the disconnect, which disconnectFromServer
            // below also causes; the delivered flag lets just the first call through.
            auto deliver = [this, peer] {
                QByteArray bytes = peer->property("handOver").toByteArray();
                if (peer->property("delivered").toBool())
                    return;
                peer->setProperty("delivered", true);
                const qsizetype end = bytes.indexOf('\n');
                if (end >= 0)
                    bytes.truncate(end);
                if (m_onHandOver)
                    m_onHandOver(StripHandOverQuotes(bytes.toStdString()));
                peer->disconnectFromServer();
                peer->deleteLater();
            };
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, deliver] {
                // One message may arrive in several pieces, so each piece is added to what the
                // peer already holds.
                QByteArray bytes = peer->property("handOver").toByteArray() + peer->readAll();
                if (bytes.size() > kMaxHandOverBytes) {
                    // Set before abort, whose disconnected signal would otherwise deliver the
                    // oversized message.
                    peer->setProperty("delivered", true);
                    peer->abort();
                    peer->deleteLater();
                    return;
                }
                peer->setProperty("handOver", bytes);
                if (bytes.contains('\n'))
                    deliver();
            });
            // A peer that closes without sending a newline still has its bytes delivered whole.
            QObject::connect(peer, &QLocalSocket::disconnected, peer, deliver);
        }
    });
    return EClaim::First;
}

}  // namespace corv
