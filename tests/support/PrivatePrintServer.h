#pragma once
// A print server (cupsd) of the test's own, listening on a socket in the test's folder, with the queues the test
// names (each printing to /dev/null). The client library finds it through CUPS_SERVER, which the server sets for
// its lifetime; nothing of the machine's printing is read or changed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace corv::test {

class CPrivatePrintServer {
public:
    CPrivatePrintServer(const std::filesystem::path& folder, const std::vector<std::string>& queues);
    ~CPrivatePrintServer();
    CPrivatePrintServer(const CPrivatePrintServer&) = delete;
    CPrivatePrintServer& operator=(const CPrivatePrintServer&) = delete;

    // False when cupsd is not installed or would not start; the reason is in Problem().
    bool Running() const { return m_running; }
    const std::string& Problem() const { return m_problem; }
    // A raw queue (jobs reach the device as they were sent) on `deviceUri`; "capture:/folder/out.pdf" writes each
    // job to that file (the backend runs as root, so the folder needs no other rights). The
    // names and the URI are the test's own, quoted for the shell as they stand.
    bool AddQueue(const std::string& queue, const std::string& deviceUri);
    // A queue of the cups-pdf driver that writes each job as a PDF file into `outFolder`, its own log and spool
    // beside it. cups-pdf reads a queue's settings only from /etc/cups/cups-pdf-<queue>.conf: that file is
    // written here and removed with the server, so the name should be the test's own. The server's folders are
    // opened for traversal by the print filters' user. False when cups-pdf is not installed (Problem() says
    // so) or lpadmin refuses the queue.
    bool AddPdfQueue(const std::string& queue, const std::filesystem::path& outFolder);

private:
    pid_t m_server = -1;
    std::filesystem::path m_root;
    std::vector<std::filesystem::path> m_pdfSettings;
    std::filesystem::path m_socket;
    bool m_running = false;
    std::string m_problem;
    std::optional<std::string> m_savedServer;
};

}  // namespace corv::test
