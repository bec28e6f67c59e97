#include "core/reader/RecordReader.h"

#include <algorithm>

#include "core/records/Opcodes.h"

namespace xls {

RecordReader::RecordReader(BookFile& file) : file_(file) {
    if (!file_.readState) file_.readState = std::make_unique<ReadState>();
    buffer_ = file_.readState->record.data();
}

bool RecordReader::header() {
    PagedFile& paged = file_.paged();
    if (next_ < 0 || next_ + 4 > paged.end()) return false;
    uint8_t head[4];
    paged.seek(next_, 0);
    if (paged.read(head, 4) != 4) return false;
    at = next_;
    fetched = 0;
    opcode = getU16(head);
    length = getU16(head + 2);
    if (length > kMaxRecordLength || at + 4 + length > paged.end()) return false;
    next_ = at + 4 + length;
    return true;
}

bool RecordReader::fetch(size_t limit) {
    size_t n = std::min<size_t>(length, limit);
    fetched = 0;
    if (n == 0) return true;
    PagedFile& paged = file_.paged();
    paged.seek(at + 4, 0);
    if (paged.read(buffer_, n) != n) return false;
    fetched = n;
    return true;
}

bool RecordReader::read() { return header() && fetch(); }

bool RecordReader::skipSubstream() {
    int depth = 1;
    while (depth > 0) {
        if (!header()) return false;
        if (opcode == op::BOF) ++depth;
        else if (opcode == op::EOF_) --depth;
    }
    return true;
}

}  // namespace xls
