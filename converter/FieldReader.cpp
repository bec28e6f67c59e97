#include "converter/FieldReader.h"

#include "platform/CodePage.h"

namespace tmo {
namespace {
constexpr size_t kBufferSize = 64 * 1024;
// Enough to see past the limit even when blanks and quotes are trimmed away later.
constexpr size_t kCollectLimit = 64 * 1024;
}  // namespace

FieldReader::FieldReader(bool reportTooLong) : reportTooLong_(reportTooLong) {}

bool FieldReader::open(const std::string& path) {
    buffer_.assign(kBufferSize, 0);
    pos_ = len_ = 0;
    consumed_ = 0;
    endOfData_ = lineEnd_ = hadBytes_ = endedBeforeData_ = afterCr_ = false;
    line_ = fieldLine_ = 1;
    return file_.open(path);
}

bool FieldReader::fill() {
    long n = file_.read(buffer_.data(), buffer_.size());
    if (n <= 0) return false;
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    consumed_ += len_;
    return true;
}

int FieldReader::read(std::string& out) {
    out.clear();
    hadBytes_ = false;
    fieldLine_ = line_;
    if (endOfData_) return kEndOfData;

    const size_t limit = reportTooLong_ ? kCollectLimit : kMaxField;
    bool overflow = false;
    bool lastIsLead = false;  // the last byte kept is a lead byte without its trail
    auto take = [&](uint8_t b, bool lead) {
        if (out.size() < limit) {
            out.push_back(static_cast<char>(b));
            lastIsLead = lead;
        } else {
            overflow = true;
        }
    };

    bool quoted = false, escape = false, afterLead = false;
    int result;
    while (true) {
        if (pos_ >= len_ && !fill()) {
            endOfData_ = true;
            result = kEndOfData;
            break;
        }
        const uint8_t b = buffer_[pos_++];
        // CR LF, a lone CR and a lone LF each end one line.
        if (b == '\n' && !afterCr_) ++line_;
        if (b == '\r') ++line_;
        afterCr_ = b == '\r';
        if (escape) {
            escape = false;
            hadBytes_ = true;
            lineEnd_ = false;
            take(b, false);
            continue;
        }
        if (afterLead) {
            afterLead = false;
            if (platform::isTrailByte(b)) {
                take(b, false);
                continue;
            }
        }
        if (b < 0x20) {
            if (b == '\r' || b == '\n') {
                if (lineEnd_) continue;  // CR LF, runs of line ends and empty lines are one line end
                lineEnd_ = true;
                result = kLineEnd;
                break;
            }
            // Tab, NUL, the end-of-file mark: the data ends here. What
            // follows is looked at only to tell whether values are left.
            endOfData_ = true;
            for (;;) {
                if (pos_ >= len_ && !fill()) break;
                const uint8_t rest = buffer_[pos_++];
                if (rest != '\r' && rest != '\n' && rest != 0x1A) {
                    endedBeforeData_ = true;
                    break;
                }
            }
            result = kEndOfData;
            break;
        }
        lineEnd_ = false;
        hadBytes_ = true;
        if (b == ',' && !quoted) {
            result = kComma;
            break;
        }
        if (b == '"') {
            quoted = !quoted;
            take(b, false);
        } else if (b == '\\') {
            escape = true;
        } else if (platform::isLeadByte(b)) {
            take(b, true);
            afterLead = true;
        } else {
            take(b, false);
        }
    }

    // A quoted field cut inside a double-byte character gets its closing quote back.
    if (!out.empty() && out.front() == '"' && lastIsLead) out.back() = '"';
    size_t first = 0;
    while (first < out.size() && out[first] == ' ') ++first;
    size_t last = out.size();
    while (last > first && static_cast<uint8_t>(out[last - 1]) <= 0x20) --last;
    out.erase(last);
    out.erase(0, first);
    if (out.size() >= 2 && out.front() == '"' && out.back() == '"') {
        out.pop_back();
        out.erase(0, 1);
    }

    if (reportTooLong_ && (overflow || out.size() > kMaxField)) return kTooLong;
    return result;
}

}  // namespace tmo
