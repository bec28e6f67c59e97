#include "core/reader/RecordReader.h"

#include <algorithm>

#include "core/records/Opcodes.h"

namespace xls {

StreamWindow& RecordReader::firstWindow(BookFile& file) {
    file.readState = std::make_unique<ReadState>();
    return file.readState->window;
}

const uint8_t* RecordReader::refill(int64_t position, size_t count) {
    StreamWindow& w = window_;
    if (position < 0 || position + static_cast<int64_t>(count) > end_) return nullptr;
    if (windowOnly_) {
        missed = true;
        return nullptr;
    }
    // Reading on from the window, or a little past it, doubles the block; a
    // jump elsewhere starts small again. The new window keeps a little of
    // what lies before position: a row block is read from its DBCELL back.
    const int64_t windowEnd = w.start + static_cast<int64_t>(w.length);
    const bool onward = position >= w.start && position <= windowEnd + static_cast<int64_t>(StreamWindow::kMaxReadAhead);
    w.readAhead = onward ? std::min(w.readAhead * 2, StreamWindow::kMaxReadAhead) : StreamWindow::kMinReadAhead;
    const int64_t start = std::max<int64_t>(0, position - static_cast<int64_t>(StreamWindow::kLookBehind));
    const size_t need = static_cast<size_t>(position - start) + count;
    const size_t want = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(std::max(need, w.readAhead)), end_ - start));
    if (want > w.bytes.size()) return nullptr;
    w.start = start;
    w.length = 0;
    size_t got = 0;
    if (platform::ByteStream* stream = file_.readState->stream) {
        got = stream->readAt(static_cast<uint64_t>(start), w.bytes.data(), want);
    } else {
        PagedFile& paged = file_.paged();
        paged.seek(start, 0);
        got = paged.read(w.bytes.data(), want);
    }
    w.length = std::min(got, want);
    return w.length >= need ? w.bytes.data() + (position - start) : nullptr;
}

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
