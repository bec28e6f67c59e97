#pragma once
// The tests' HTTP server (http_server.py) on the loopback interface, started
// for the lifetime of this object; its port is free and chosen by the system.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testing_support {

class TestHttpServer {
public:
    explicit TestHttpServer(const char* script) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execlp("python3", "python3", script, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        if (FILE* lines = fdopen(out[0], "r")) {
            char line[32] = {};
            if (std::fgets(line, sizeof line, lines)) port_ = std::atoi(line);
            std::fclose(lines);
        } else {
            close(out[0]);
        }
    }
    ~TestHttpServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // 0 when the server did not start.
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace testing_support
