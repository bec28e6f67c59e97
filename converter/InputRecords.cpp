/*
 * Reads a file in record-sized blocks into one reused buffer, so record() shows the current record
 * only until the following next().
 */
#include "converter/InputRecords.h"

#include <algorithm>

#include "converter/ResultCodes.h"

namespace tmo {

int FixedRecordFile::open(const std::string& path, int recordLength) {
    // Kept at one byte or more, because next() takes a read of no bytes as the end.
    buffer_.assign(static_cast<size_t>(std::max(recordLength, 1)), 0);
    consumed_ = 0;
    return file_.open(path) ? kSuccess : kInputUnreadable;
}

bool FixedRecordFile::next() {
    std::fill(buffer_.begin(), buffer_.end(), uint8_t{0});
    long n = file_.read(buffer_.data(), buffer_.size());
    if (n <= 0) return false;
    consumed_ += static_cast<uint64_t>(n);
    return true;
}

}  // namespace tmo
