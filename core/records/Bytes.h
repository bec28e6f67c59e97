#pragma once
// Little-endian reading and building of record data.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace xls {

using Bytes = std::vector<uint8_t>;

inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline double getF64(const uint8_t* p) {
    double d;
    std::memcpy(&d, p, 8);  // the machines we build for are little-endian
    return d;
}
inline void putU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends little-endian values to a byte vector.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(size_t reserve) { bytes_.reserve(reserve); }
    ByteWriter& u8(uint32_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ByteWriter& u16(uint32_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    ByteWriter& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    ByteWriter& f64(double d) {
        uint8_t b[8];
        std::memcpy(b, &d, 8);
        return raw(b, 8);
    }
    ByteWriter& raw(const void* data, size_t n) {
        auto p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
        return *this;
    }
    ByteWriter& raw(const Bytes& b) { return raw(b.data(), b.size()); }
    ByteWriter& text(std::string_view s) { return raw(s.data(), s.size()); }
    ByteWriter& fill(uint8_t value, size_t n) {
        bytes_.insert(bytes_.end(), n, value);
        return *this;
    }
    size_t size() const { return bytes_.size(); }
    Bytes& bytes() { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Hexadecimal text ("00 06 05 00") to bytes; for the fixed record contents.
inline Bytes hexBytes(std::string_view hex) {
    Bytes out;
    int nibble = -1;
    for (char c : hex) {
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<uint8_t>(nibble << 4 | v));
            nibble = -1;
        }
    }
    return out;
}

}  // namespace xls
