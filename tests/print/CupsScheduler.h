#pragma once
// A CUPS scheduler of the test's own: a private configuration folder, a
// loopback port, raw queues whose jobs the scheduler keeps in its spool
// folder (one PDF file per job). Clients of this process are pointed at it
// while it lives; it is stopped (killed if need be) when it goes.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace print_tests {

struct Queue {
    std::string name;
    bool accepting = true;
    bool isDefault = false;
};

struct JobRecord {
    int id = 0;
    std::string title;
    std::string file;  // the document as the scheduler received it
};

class CupsScheduler {
public:
    static bool available();
    explicit CupsScheduler(const std::vector<Queue>& queues);
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    bool running() const { return pid_ > 0; }
    void stop();
    // Freezes the scheduler (it accepts connections and answers nothing) and lets it go on.
    void freeze();
    void thaw();
    // Jobs by id, with their titles and documents.
    std::vector<JobRecord> jobs() const;
    const std::string& dir() const { return dir_; }
    // host:port for CUPS_SERVER.
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string error() const { return error_; }

private:
    std::string dir_;
    std::string error_;
    std::optional<std::string> home_;  // HOME before the scheduler set its own
    pid_t pid_ = -1;
    int port_ = 0;
};

// Points the clients of this process at a port where nothing listens.
void pointAtNothing();
// Back to the client's own settings.
void pointAtDefault();

}  // namespace print_tests
