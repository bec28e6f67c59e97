// timed OUT COMMAND...: runs COMMAND with its standard output thrown away and
// writes "wall user system peak-KB" to OUT, the times in seconds to the
// microsecond (/usr/bin/time rounds to 10 ms, too coarse for jobs of 50 ms).
// Kept free of libraries: the command's peak memory counts the memory this
// program had when it forked.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: timed OUT COMMAND...\n");
        return 2;
    }
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "timed: cannot fork: %s\n", std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0) _exit(127);
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "timed: cannot run %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) {
        std::fprintf(stderr, "timed: %s\n", std::strerror(errno));
        return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fprintf(out, "%.6f %.6f %.6f %ld\n", (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9,
                             seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss) < 0 ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "timed: cannot write %s\n", argv[1]);
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
