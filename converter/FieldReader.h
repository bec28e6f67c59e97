#pragma once
// Splits text into comma-separated fields and lines: the reader of field
// files and of CSV input.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/InputFile.h"

namespace tmo {

class FieldReader {
public:
    static constexpr int kComma = 0;       // the field ended at a comma
    static constexpr int kEndOfData = 201;  // the data ended
    static constexpr int kLineEnd = 202;    // the field ended at a line end
    static constexpr int kTooLong = 141;    // the value is longer than kMaxField
    static constexpr size_t kMaxField = 255;

    // reportTooLong: a value longer than kMaxField bytes yields kTooLong
    // instead of being cut there (CSV input); field files keep the cut.
    explicit FieldReader(bool reportTooLong = false);

    bool open(const std::string& path);
    void close() { file_.close(); }
    // Reads the next field into out; returns kComma, kLineEnd, kEndOfData or kTooLong.
    int read(std::string& out);
    // Whether the last field took any byte of the data (a line end skipped
    // as part of a run of line ends does not count).
    bool lastFieldHadBytes() const { return hadBytes_; }
    uint64_t bytesRead() const { return consumed_; }
    // The line (from 1) on which the last field began.
    int fieldLine() const { return fieldLine_; }
    // Whether the data ended at a control character (tab, NUL, end-of-file
    // mark) with more than line ends and end-of-file marks after it: values
    // that the data's end leaves unread.
    bool endedBeforeData() const { return endedBeforeData_; }
    uint64_t fileSize() const { return file_.size(); }

private:
    bool fill();

    platform::InputFile file_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t len_ = 0;
    uint64_t consumed_ = 0;
    bool endOfData_ = false;
    bool lineEnd_ = false;
    bool hadBytes_ = false;
    bool endedBeforeData_ = false;
    bool afterCr_ = false;
    int line_ = 1;
    int fieldLine_ = 1;
    bool reportTooLong_;
};

}  // namespace tmo
