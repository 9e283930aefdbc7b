/*
 * Runs a cupsd in a folder of its own and points the client library at it. The constructor writes
 * the configuration, forks the daemon, waits for its socket and adds the plain queues through
 * lpadmin; a step that fails there leaves its reason in m_problem and m_running false. Queues can
 * be added only once the daemon listens, because lpadmin is given the socket path stored at that
 * point. The destructor removes the settings files, ends the process and sets CUPS_SERVER to the
 * saved value or to none.
 */
#include "support/PrivatePrintServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <cups/cups.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corv::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDaemon = "/usr/sbin/cupsd";
constexpr const char* kAdmin = "/usr/sbin/lpadmin";
constexpr const char* kPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPdfModel = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";

}  // namespace

CPrivatePrintServer::CPrivatePrintServer(const fs::path& folder, const std::vector<std::string>& queues) {
    if (!fs::exists(kDaemon) || !fs::exists(kAdmin)) {
        m_problem = "cupsd or lpadmin is not installed";
        return;
    }
    const fs::path root = folder / "cups";
    m_root = root;
    for (const char* sub : {"", "state", "cache", "spool", "tmp", "ppd"})
        fs::create_directories(root / sub);
    // The server's programs are the machine's, but for one backend of the test's own: "capture:<path>" writes each
    // job to <path> as it was sent (a queue without a model passes jobs on unfiltered).
    const fs::path bin = root / "bin";
    fs::create_directories(bin / "backend");
    // The backend folder is a real one, so that backends can be added to it; these are links. The
    // error is ignored, so a link left by an earlier server in the same folder does not throw.
    for (const char* sub : {"daemon", "filter", "cgi-bin", "monitor", "notifier"}) {
        std::error_code error;
        fs::create_directory_symlink(fs::path("/usr/lib/cups") / sub, bin / sub, error);
    }
    std::ofstream(bin / "backend" / "capture")
        << "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
        << "out=\"${DEVICE_URI#capture:}\"\nif [ -n \"$6\" ]; then cat \"$6\" >\"$out\"; else cat >\"$out\"; fi\n";
    // The script needs the execute bit, and cupsd runs a backend as root when others have no
    // rights to it.
    fs::permissions(bin / "backend" / "capture", fs::perms::owner_all);
    const fs::path socket = root / "cups.sock";
    // No authentication is asked for, on /admin either, so lpadmin adds queues without a password.
    std::ofstream(root / "cupsd.conf") << "Listen " << socket.string() << "\n"
                                       << "LogLevel warn\nBrowsing No\nDefaultAuthType None\n"
                                       << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                       << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n";
    std::ofstream(root / "cups-files.conf")
        << "ServerRoot " << root.string() << "\nServerBin " << bin.string() << "\nStateDir "
        << (root / "state").string() << "\nCacheDir " << (root / "cache").string() << "\nRequestRoot "
        << (root / "spool").string() << "\nTempDir " << (root / "tmp").string() << "\nErrorLog "
        << (root / "error_log").string() << "\nAccessLog " << (root / "access_log").string() << "\nPageLog "
        << (root / "page_log").string() << "\nFileDevice Yes\nSystemGroup root\n";
    m_server = fork();
    if (m_server == 0) {
        // -f keeps cupsd in the foreground, so m_server stays the daemon's own process id for the
        // destructor's kill and waitpid.
        execl(kDaemon, kDaemon, "-f", "-c", (root / "cupsd.conf").c_str(), "-s", (root / "cups-files.conf").c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails: _exit skips the exit handlers and buffered output the
        // child copied from the test.
        _exit(127);
    }
    if (const char* old = std::getenv("CUPS_SERVER"))
        m_savedServer = old;
    setenv("CUPS_SERVER", socket.c_str(), 1);
    // The client library keeps the server it first read (an earlier test's dead socket, say): forget it.
    cupsSetServer(nullptr);
    // At most 100 waits of 50 ms, five seconds in all; a daemon that exits at once is waited for
    // just as long.
    for (int wait = 0; wait < 100 && !fs::exists(socket); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(socket)) {
        m_problem = "cupsd did not start; see " + (root / "error_log").string();
        return;
    }
    m_socket = socket;
    for (const std::string& queue : queues) {
        if (!AddQueue(queue, "file:///dev/null")) {
            m_problem = "lpadmin refused queue " + queue;
            return;
        }
    }
    // Set only when every queue is in: after a refused queue the daemon runs on until the
    // destructor, but Running() answers false.
    m_running = true;
}

// Success is exit status 0 from lpadmin. -E stands after -p, where it enables the queue and lets
// it accept jobs; before -p it would ask for encryption.
bool CPrivatePrintServer::AddQueue(const std::string& queue, const std::string& deviceUri) {
    const std::string command = std::string(kAdmin) + " -h '" + m_socket.string() + "' -p '" + queue + "' -E -v '" +
                                deviceUri + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool CPrivatePrintServer::AddPdfQueue(const std::string& queue, const fs::path& outFolder) {
    if (!fs::exists(kPdfBackend) || !fs::exists(kPdfModel)) {
        m_problem = "cups-pdf is not installed";
        return false;
    }
    std::error_code error;
    fs::create_symlink(kPdfBackend, m_root / "bin" / "backend" / "cups-pdf", error);
    // The filters between the job and cups-pdf run as the server's unprivileged user: they pass through the
    // folders down to the spool and write their temporary files.
    for (const fs::path& at : {m_root.parent_path(), m_root})
        fs::permissions(at, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add, error);
    fs::permissions(m_root / "tmp", fs::perms::all | fs::perms::sticky_bit, error);
    fs::create_directories(outFolder);
    const fs::path settings = fs::path("/etc/cups") / ("cups-pdf-" + queue + ".conf");
    {
        std::ofstream out(settings);
        out << "Out " << outFolder.string() << "\nSpool " << (m_root / "cups-pdf-spool").string() << "\nLog "
            << (m_root / "cups-pdf-log").string() << "\nGrp root\n";
        if (!out) {
            m_problem = "cannot write " + settings.string();
            return false;
        }
    }
    // Noted before lpadmin runs, so that the destructor removes the file even when the queue is
    // refused.
    m_pdfSettings.push_back(settings);
    const std::string command = std::string(kAdmin) + " -h '" + m_socket.string() + "' -p '" + queue +
                                "' -E -v 'cups-pdf:/" + queue + "' -P '" + kPdfModel + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        m_problem = "lpadmin refused the cups-pdf queue " + queue;
        return false;
    }
    return true;
}

CPrivatePrintServer::~CPrivatePrintServer() {
    for (const fs::path& settings : m_pdfSettings) {
        std::error_code error;
        fs::remove(settings, error);
    }
    // m_server is -1 when nothing was forked, and kill(-1) would signal every process the test may
    // signal. waitpid blocks until the daemon has ended and leaves no zombie.
    if (m_server > 0) {
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
    }
    m_savedServer ? setenv("CUPS_SERVER", m_savedServer->c_str(), 1) : unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

}  // namespace corv::test
