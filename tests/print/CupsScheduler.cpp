/*
 * Runs a private cupsd for the print tests and steers the CUPS client of this process to it. The
 * constructor fills a temporary folder with configuration and queues, starts the daemon on a
 * loopback port and waits until that port accepts connections. Only then does it move HOME and the
 * client's server, so a failed start leaves both as they were. A positive pid_ means running;
 * stop, freeze and thaw do nothing otherwise. The destructor removes the folder, so job documents
 * must be read while the object lives.
 */
#include "CupsScheduler.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace print_tests {

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";

// Binding to port 0 lets the kernel pick an unused port, which getsockname reads back. The socket
// is closed again so that cupsd can bind the number.
int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

// A completed TCP handshake is enough here; no HTTP request is sent.
bool answers(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

void pointAt(const std::string& server) {
    // Client settings of the user and the environment stay out of the tests.
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    // The CUPS library keeps this setting per thread, so printing has to happen on the thread that
    // called this.
    cupsSetServer(server.c_str());
}

}  // namespace

bool CupsScheduler::available() { return access(kCupsd, X_OK) == 0; }

void pointAtNothing() { pointAt("127.0.0.1:" + std::to_string(freePort())); }
void pointAtDefault() { cupsSetServer(nullptr); }

CupsScheduler::CupsScheduler(const std::vector<Queue>& queues) {
    char pattern[] = "/tmp/xls_cups_XXXXXX";
    // On failure dir_ stays empty and pid_ stays -1: running() is false and the destructor has
    // nothing to remove.
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "ppd", "home"}) fs::create_directory(dir_ + "/" + sub);
    port_ = freePort();
    {
        // The streams live in this inner block so that they are flushed and closed before cupsd
        // starts and reads them.
        std::ofstream conf(dir_ + "/cupsd.conf");
        // PreserveJobFiles keeps the documents after their jobs are done; jobs() hands out paths
        // to them.
        conf << "Listen 127.0.0.1:" << port_ << "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
             << "PreserveJobFiles Yes\nDefaultAuthType None\nJobRetryLimit 0\n"
             << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
             << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream files(dir_ + "/cups-files.conf");
        files << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\nCacheDir " << dir_
              << "/cache\nStateDir " << dir_ << "/state\nTempDir " << dir_ << "/tmp\nErrorLog " << dir_
              << "/log/error_log\nAccessLog " << dir_ << "/log/access_log\nPageLog " << dir_
              << "/log/page_log\nFileDevice Yes\n";
        std::ofstream printers(dir_ + "/printers.conf");
        int id = 1;
        for (const Queue& q : queues) {
            const char* tag = q.isDefault ? "DefaultPrinter" : "Printer";
            printers << "<" << tag << " " << q.name << ">\nPrinterId " << id++ << "\nInfo Test queue " << q.name
                     << "\nLocation Loopback\nDeviceURI file:///dev/null\nState Idle\nAccepting "
                     << (q.accepting ? "Yes" : "No") << "\n</" << tag << ">\n";
        }
    }
    const std::string conf = dir_ + "/cupsd.conf", files = dir_ + "/cups-files.conf";
    pid_ = fork();
    if (pid_ == 0) {
        execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stream buffers copied from the parent. The parent
        // notices the ended child in its wait loop.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!answers(port_)) {
        int status = 0;
        // WNOHANG reports a child that has already exited without blocking, so a bad start does
        // not use up the 15 seconds.
        if (waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
            pid_ = -1;
            std::ifstream log(dir_ + "/log/error_log");
            error_.assign(std::istreambuf_iterator<char>(log), {});
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (const char* home = getenv("HOME")) home_ = home;
    // The client reads per-user options below HOME, and those could name a default printer.
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    pointAt("127.0.0.1:" + std::to_string(port_));
}

void CupsScheduler::stop() {
    if (pid_ <= 0) return;
    // A frozen process acts on SIGTERM only after it is continued.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // Reached after about 3 seconds, 100 tries 30 ms apart. SIGKILL cannot be ignored, so the
    // blocking wait ends and reaps the child.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void CupsScheduler::freeze() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}
void CupsScheduler::thaw() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

CupsScheduler::~CupsScheduler() {
    // The daemon has to be gone before its folder is removed, or it could still write there.
    stop();
    pointAtDefault();
    if (home_) setenv("HOME", home_->c_str(), 1);
    if (!dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
}

std::vector<JobRecord> CupsScheduler::jobs() const {
    std::vector<JobRecord> list;
    http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    // An unreachable scheduler gives the same empty list as one without jobs.
    if (!http) return list;
    cups_job_t* found = nullptr;
    const int count = cupsGetJobs2(http, &found, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) {
        char file[64];
        // Job 7 gives /spool/d00007-001, its first document. The path is only composed, so the
        // file need not exist.
        std::snprintf(file, sizeof file, "/spool/d%05d-001", found[i].id);
        list.push_back({found[i].id, found[i].title ? found[i].title : "", dir_ + file});
    }
    cupsFreeJobs(count, found);
    httpClose(http);
    std::sort(list.begin(), list.end(), [](const JobRecord& a, const JobRecord& b) { return a.id < b.id; });
    return list;
}

}  // namespace print_tests
