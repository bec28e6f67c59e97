/*
 * Ties one workbook stream inside a compound file to the page cache, for writing, reading or
 * rewriting. Each way of opening obtains a stream from a writer or reader and hands it to paged_,
 * through which records then pass. close ends all three: it closes the cache first, then commits
 * or abandons the writer, then lets go of the reader.
 */
#include "core/engine/BookFile.h"

#include "core/reader/ReadState.h"
#include "core/records/Bytes.h"
#include "core/records/Opcodes.h"
#include "platform/MessagePresenter.h"

namespace xls {
namespace {

constexpr uint16_t kBiff5Version = 0x0500, kBiff8Version = 0x0600;
}  // namespace

BookFile::BookFile() = default;
// After an explicit close(true) the writer is already gone, so this drops only work that was never
// kept.
BookFile::~BookFile() { close(false); }

const char* BookFile::streamName(int versionFlag) { return versionFlag ? "Workbook" : "Book"; }
const char* BookFile::classId(int versionFlag) {
    return versionFlag ? "{00020820-0000-0000-C000-000000000046}" : "{00020810-0000-0000-C000-000000000046}";
}

// Any nonzero flag counts as 1. The row limit follows the flag alone: 65536 rows for 1, 16384 for
// 0.
void BookFile::setVersion(int flag, int number) {
    versionFlag = flag ? 1 : 0;
    versionNumber = number;
    rowLimit = versionFlag ? 0x10000 : 0x4000;
}

namespace {
// A temporary file that could not be made is named to the user: someone
// may be holding the name.
void reportBlocked(const std::string& problem) {
    if (!problem.empty())
        platform::presentMessage("警告", "一時ファイルを作成できません: " + problem);
}
}  // namespace

int BookFile::create(const std::string& fileName, int flag) {
    // The version comes first because the class id and stream name below are chosen from
    // versionFlag.
    setVersion(flag, versionNumber);
    std::string problem;
    writer_ = platform::CompoundWriter::create(fileName, platform::classIdFromText(classId(versionFlag)),
                                               streamName(versionFlag), &problem);
    reportBlocked(problem);
    if (!writer_) return -1;
    paged_.openOnStream(writer_->stream());
    return 0;
}

int BookFile::openForReading(const std::string& fileName) {
    reader_ = platform::CompoundReader::open(fileName);
    if (!reader_) return -1;
    readStream_ = reader_->openStream("Book");
    int flag = 0;
    if (!readStream_) {
        readStream_ = reader_->openStream("Workbook");
        flag = 1;
    }
    if (!readStream_) {
        reader_.reset();
        return -2;
    }
    paged_.openOnStream(*readStream_);
    // The stream's name only says where to look: the BOF record says what it holds.
    uint8_t bof[6];
    paged_.seek(0, 0);
    // A short read or another opcode leaves the flag that the stream's name suggested; so does a
    // version that is neither of the two known ones. A stream called "Book" whose BOF says 0x0600
    // is read as flag 1.
    if (paged_.read(bof, sizeof bof) == sizeof bof && getU16(bof) == op::BOF) {
        const uint16_t version = getU16(bof + 4);
        if (version == kBiff8Version) flag = 1;
        else if (version == kBiff5Version) flag = 0;
    }
    setVersion(flag, versionNumber);
    // This needs the version set above. Zero sheets counts as failure, and close(false) releases
    // the stream and reader so the object is not left half open.
    if (scanGlobals() <= 0) {
        close(false);
        return -2;
    }
    return 0;
}

int BookFile::reopenForRewrite(const std::string& source, const std::string& fileName, int flag) {
    std::string problem;
    writer_ = platform::CompoundWriter::rewrite(source, fileName, streamName(flag), &problem);
    reportBlocked(problem);
    if (!writer_) return -2;
    // The version changes only once the writer exists, so a failed rewrite leaves the old flag and
    // row limit.
    setVersion(flag, versionNumber);
    paged_.openOnStream(writer_->stream());
    return 0;
}

int BookFile::close(bool keep) {
    bool wasOpen = paged_.isOpen();
    // The cache works on the writer's stream, so it must be closed before commit; if that fails,
    // the writer is abandoned even when keep is true.
    bool ok = paged_.close();
    if (writer_) {
        if (keep && ok)
            ok = writer_->commit();
        else
            writer_->abandon();
        writer_.reset();
    }
    // The stream was obtained from the reader, so it goes first.
    readStream_.reset();
    reader_.reset();
    return (wasOpen && ok) ? 0 : -1;
}

// A record is a 4-byte header, opcode then length, followed by the data: 6 bytes of data take 10
// in the stream. With length 0, data is not touched and may be null. The length must fit its
// 16-bit field. On false, part of the record may already be written.
bool BookFile::writeRecord(uint16_t opcode, const void* data, size_t length) {
    uint8_t header[4];
    putU16(header, opcode);
    putU16(header + 2, static_cast<uint32_t>(length));
    if (paged_.write(header, 4) != 4) return false;
    return length == 0 || paged_.write(data, length) == length;
}

}  // namespace xls
