#include "tools/cli/ProgramSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/CompoundStorage.h"
#include "platform/TempFiles.h"
#include "xlsqrb2.h"

namespace cli {

void printVersion(const char* program) {
    std::printf("%s (XlsQrb2) %s\n", program, XLSQRB2_VERSION);
    std::printf("Copyright (c) the XlsQrb2 authors. MIT licence: you may use, copy,\n"
                "change and give away this program; it comes without warranty.\n");
}

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint16_t kEof = 0x000A, kFilePass = 0x002F;

// Walks the records of the workbook globals: "encrypted" for a FILEPASS record,
// "truncated" when a record runs past the stream's end, empty when neither.
std::string globalsProblem(platform::ByteStream& stream) {
    const uint64_t size = stream.size();
    uint64_t at = 0;
    for (int records = 0; records < 100000; ++records) {
        uint8_t head[4];
        if (at == size) return "the workbook stream is truncated";
        if (stream.readAt(at, head, 4) != 4) return "the workbook stream is truncated";
        const uint16_t opcode = static_cast<uint16_t>(head[0] | head[1] << 8);
        const uint16_t length = static_cast<uint16_t>(head[2] | head[3] << 8);
        if (opcode == kFilePass) return "the workbook is encrypted (password protected)";
        if (at + 4 + length > size) return "the workbook stream is truncated";
        at += 4 + length;
        if (opcode == kEof) return {};
    }
    return {};
}

}  // namespace

std::string whyUnreadable(const std::string& path, const std::string& libraryMessage) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::strerror(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    uint8_t head[8] = {};
    const ssize_t n = ::read(fd.get(), head, sizeof head);
    if (n < 0) return std::strerror(errno);
    if (n == 0) return "the file is empty";
    if (n < 8 || std::memcmp(head, kCompoundSignature, 8) != 0)
        return "not a compound file (an Excel 95 or 97 workbook is one)";
    if (st.st_size < 512 + 512) return "the compound file is truncated";
    const auto file = platform::CompoundReader::open(path);
    if (!file) return "the compound file is damaged or truncated";
    std::unique_ptr<platform::ByteStream> stream = file->openStream("Workbook");
    if (!stream) stream = file->openStream("Book");
    if (!stream) return "the compound file holds no workbook stream (\"Workbook\" or \"Book\")";
    std::string problem = globalsProblem(*stream);
    if (!problem.empty()) return problem;
    return libraryMessage.empty() ? "cannot be read as a workbook" : libraryMessage;
}

TempCopy::~TempCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool TempCopy::create(const char* suffix) {
    std::string pattern = platform::tempDirectory() + "/xlsqrb2-XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemps(name.data(), static_cast<int>(std::strlen(suffix)));
    if (fd < 0) return false;
    ::close(fd);
    path_ = name.data();
    return true;
}

bool TempCopy::fillFromStdin() {
    if (!create(".xls")) return false;
    Fd out(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
    if (out.get() < 0) return false;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

bool copyToStdout(const std::string& path) {
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return false;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t r = ::read(in.get(), buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(r), stdout) != static_cast<size_t>(r)) return false;
    }
}

bool closeStdout(const char* program) {
    int code = 0;
    if (std::fflush(stdout) != 0) code = errno;
    bool failed = code != 0 || std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0) {
        if (!code) code = errno;
        failed = true;
    }
    if (failed)
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
                     code ? std::strerror(code) : "write error");
    return !failed;
}

}  // namespace cli
