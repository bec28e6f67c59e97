// Writes the converter's code table file: for every IBM host double-byte code
// from 0x4141, row by row (40 rows of 190 codes), the Shift-JIS code that the
// C library's IBM930 conversion (IBM939 where that one has none) gives, first
// byte first; codes neither knows become the double-byte blank 0x8140.
// Usage: make_code_table OUTPUT
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 40;
constexpr int kRowLength = 190;

class Conversion {
public:
    explicit Conversion(const char* from) : cd_(iconv_open("CP932", from)) {}
    ~Conversion() {
        if (ok()) iconv_close(cd_);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The Shift-JIS code of one double-byte code between shift-out and shift-in, or 0.
    unsigned pair(unsigned char b1, unsigned char b2) {
        char in[4] = {0x0E, static_cast<char>(b1), static_cast<char>(b2), 0x0F};
        char out[8];
        char* src = in;
        char* dst = out;
        size_t srcLeft = sizeof in, dstLeft = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return 0;
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return 0;
        if (sizeof out - dstLeft != 2) return 0;
        return static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]);
    }

private:
    iconv_t cd_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    Conversion ibm930("IBM930"), ibm939("IBM939");
    if (!ibm930.ok() && !ibm939.ok()) {
        std::fprintf(stderr, "make_code_table: iconv knows neither IBM930 nor IBM939\n");
        return 1;
    }
    std::vector<unsigned char> table;
    table.reserve(2 * kRows * kRowLength);
    int mapped = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int cell = 0; cell < kRowLength; ++cell) {
            const auto b1 = static_cast<unsigned char>(0x41 + row), b2 = static_cast<unsigned char>(0x41 + cell);
            unsigned code = ibm930.ok() ? ibm930.pair(b1, b2) : 0;
            if (code == 0 && ibm939.ok()) code = ibm939.pair(b1, b2);
            if (code != 0) ++mapped;
            else code = 0x8140;
            table.push_back(static_cast<unsigned char>(code >> 8));
            table.push_back(static_cast<unsigned char>(code & 0xFF));
        }
    }

    // Written beside the target and renamed, so that a reader never sees half a table.
    const std::string target = argv[1];
    const std::string temp = target + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wbx");
    if (!f) {
        std::perror(temp.c_str());
        return 1;
    }
    const bool written = std::fwrite(table.data(), 1, table.size(), f) == table.size();
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::perror(target.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    std::printf("make_code_table: %d of %d codes mapped\n", mapped, kRows * kRowLength);
    return 0;
}
