/*
 * Wraps a POSIX descriptor: open() drops the previous file before taking a new one, read() loops
 * until the buffer is full or the input ends, and close() may be called repeatedly.
 */
#include "platform/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool InputFile::open(const std::string& path) {
    close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Opening a folder with O_RDONLY succeeds, so only the file type can rule it out.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return true;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

long InputFile::read(void* buffer, size_t count) {
    if (fd_ < 0) return -1;
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    // Pipes deliver in pieces: keep reading so that a record is never split by a short read.
    while (done < count) {
        ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes already gathered are delivered first; a lasting error gives -1 on the next
            // call.
            return done > 0 ? static_cast<long>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

}  // namespace platform
