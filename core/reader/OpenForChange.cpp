// Creating a book from a template file, and opening a file for change.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/engine/BookTable.h"
#include "core/engine/Errors.h"
#include "core/engine/Writer.h"
#include "core/reader/Template.h"
#include "core/reader/WorkbookReader.h"
#include "platform/TempFiles.h"

namespace xls {
namespace {

constexpr size_t kCopyChunk = 64 * 1024;

// Copies src into dst from its start; false on any failure.
bool copyInto(const std::string& src, platform::ByteStream& dst) {
    auto in = platform::FileStream::open(src, platform::FileStream::Mode::OpenExisting, false);
    if (!in) return false;
    std::vector<uint8_t> buffer(kCopyChunk);
    uint64_t at = 0;
    for (;;) {
        const size_t n = in->readAt(at, buffer.data(), buffer.size());
        if (n == 0) break;
        if (dst.writeAt(at, buffer.data(), n) != n) return false;
        at += n;
    }
    return at == in->size();
}

// Copies src over dst (created or emptied); false on any failure.
bool copyFile(const std::string& src, const std::string& dst) {
    const int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    auto out = platform::FileStream::open(dst, platform::FileStream::Mode::OpenExisting, true);
    return out && copyInto(src, *out);
}

// Whether the workbook globals of path carry a FILEPASS: an encrypted file,
// which the reader refuses as unreadable but which is answered as refused.
bool encrypted(const std::string& path) {
    auto reader = platform::CompoundReader::open(path);
    if (!reader) return false;
    auto stream = reader->openStream("Book");
    if (!stream) stream = reader->openStream("Workbook");
    if (!stream) return false;
    uint8_t header[4];
    for (uint64_t at = 0; stream->readAt(at, header, 4) == 4;) {
        const uint16_t opcode = static_cast<uint16_t>(header[0] | header[1] << 8);
        if (opcode == 0x002F) return true;
        if (opcode == 0x000A) break;
        at += 4u + static_cast<uint16_t>(header[2] | header[3] << 8);
    }
    return false;
}

// The open behind a book slot made by openForChange.
struct OpenRecord {
    bool active = false;
    std::string fileName;     // the file being changed
    std::string writtenName;  // the file actually written
    bool inPlace = false;
    int readHandle = -1;  // the read book of an open into a second file
};
std::array<OpenRecord, BookTable::kSlots> openRecords;
bool inPlaceFlag = false;
int tempCounter = 0;

// Steps 2 to 6 of a template book, on a file that already holds the copy.
int buildFromCopy(const std::string& newFileName, const std::string& templateFileName) {
    BookFile tpl;
    if (tpl.openForReading(templateFileName) != 0) {
        ::unlink(newFileName.c_str());
        return encrypted(templateFileName) ? kCannotOpen : kTemplateUnreadable;
    }
    if (tpl.readSheetCount() >= 256) {
        tpl.close(false);
        ::unlink(newFileName.c_str());
        return kCannotOpen;
    }
    BookTable& table = BookTable::instance();
    const int version = tpl.versionFlag == 0 ? 95 : 97;
    const int handle = table.create(newFileName, BookTable::kTemplateOffset + tpl.readSheetCount(), version);
    if (handle < 0) return kCannotOpen;
    Book& book = *table.find(handle);
    // The new compound file is dropped: the copy's other streams must stay.
    book.file->close(false);
    if (int rc = book.file->reopenForRewrite(newFileName, tpl.versionFlag); rc != 0) {
        table.release(handle);
        ::unlink(newFileName.c_str());
        return rc;
    }
    book.file->setVersion(tpl.versionFlag, tpl.versionNumber);
    int loaded = kCannotOpen;
    try {
        loaded = loadTemplate(book, tpl, inPlaceFlag);
    } catch (...) {
        loaded = kCannotOpen;  // out of memory half way: the partial book goes
    }
    if (loaded != 0) {
        table.cancel(handle);
        return kCannotOpen;
    }
    tpl.close(false);
    // A slot reused after a book made by an open was ended some other way.
    openRecords[static_cast<size_t>(handle)] = OpenRecord{};
    return handle;
}

}  // namespace

bool inPlaceOpenActive() { return inPlaceFlag; }

int createFromTemplate(const std::string& newFileName, const std::string& templateFileName) {
    if (!copyFile(templateFileName, newFileName)) {
        ::unlink(newFileName.c_str());
        // Without the copy there is nothing to rewrite; an unreadable template still says so.
        BookFile probe;
        if (probe.openForReading(templateFileName) != 0) return kTemplateUnreadable;
        return kCannotOpen;
    }
    return buildFromCopy(newFileName, templateFileName);
}

int openForChange(const std::string& fileName, const std::string& otherFileName) {
    BookTable& table = BookTable::instance();
    if (!otherFileName.empty()) {
        const int handle = createFromTemplate(otherFileName, fileName);
        if (handle < 0) return kCannotOpen;
        const int readHandle = readOpen(fileName);
        if (readHandle < 0) {
            // Half an open is no open: the new book goes too.
            table.cancel(handle);
            return kCannotOpen;
        }
        openRecords[static_cast<size_t>(handle)] = {true, fileName, otherFileName, false, readHandle};
        table.find(handle)->templateMode = true;
        return handle;
    }

    inPlaceFlag = true;
    // A link stays a link: the file it names is the one replaced.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(fileName, error);
    const std::string target = error ? fileName : resolved.string();
    // The new content is built beside the original, so that putting it in
    // place is one rename on the same file system.
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) folder = ".";
    platform::TempFile temp = platform::createTempFile(++tempCounter, folder);
    if (!temp.file || !copyInto(fileName, *temp.file)) {
        temp.file.reset();
        if (!temp.path.empty()) ::unlink(temp.path.c_str());
        inPlaceFlag = false;
        return kCannotOpen;
    }
    temp.file.reset();
    const int handle = buildFromCopy(temp.path, fileName);
    if (handle < 0) {
        ::unlink(temp.path.c_str());
        inPlaceFlag = false;
        return kCannotOpen;
    }
    openRecords[static_cast<size_t>(handle)] = {true, target, temp.path, true, -1};
    return handle;
}

int finishOpen(int handle, bool write) {
    if (handle < 0 || handle >= BookTable::kSlots) return kBadHandle;
    OpenRecord& rec = openRecords[static_cast<size_t>(handle)];
    BookTable& table = BookTable::instance();
    if (!rec.active) {
        // A book not made by an open is simply ended.
        const int rc = write ? closeBook(handle) : table.cancel(handle);
        return rc == kOk ? kOk : kBadHandle;
    }
    const OpenRecord done = rec;
    const int rc = write ? closeBook(handle) : table.cancel(handle);
    if (rc == kCannotOpen) return kBadHandle;  // the book stays open and the open with it
    rec = OpenRecord{};
    int result = rc == kOk ? kOk : kBadHandle;
    if (done.inPlace) {
        if (write && rc == kOk) {
            // Keep the original's permissions, then replace it in one step.
            struct stat st{};
            if (::stat(done.fileName.c_str(), &st) == 0) ::chmod(done.writtenName.c_str(), st.st_mode & 07777);
            if (std::rename(done.writtenName.c_str(), done.fileName.c_str()) != 0) result = kBadHandle;
        }
        if (result != kOk || !write) ::unlink(done.writtenName.c_str());
        inPlaceFlag = false;
    } else if (done.readHandle >= 0) {
        table.readClose(done.readHandle);
    }
    return result;
}

}  // namespace xls
