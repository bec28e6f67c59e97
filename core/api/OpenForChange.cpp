// Creating a book from a template file, and opening a file for change.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/api/OpenForChange.h"
#include "core/api/BookTable.h"
#include "core/engine/Errors.h"
#include "core/reader/Template.h"
#include "core/records/Opcodes.h"
#include "platform/ReplacingFile.h"

namespace xls {
namespace {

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
        if (opcode == op::FILEPASS) return true;
        if (opcode == op::EOF_) break;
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

// A template book: the template is read now, and the new file is built from
// it on close. Nothing is written at newFileName before then, so a book that
// is cancelled, or a failure here, leaves whatever was there.
int buildFromTemplate(const std::string& newFileName, const std::string& templateFileName) {
    BookFile tpl;
    if (tpl.openForReading(templateFileName) != 0)
        return encrypted(templateFileName) ? kCannotOpen : kTemplateUnreadable;
    if (tpl.readSheetCount() >= 256) {
        tpl.close(false);
        return kCannotOpen;
    }
    BookTable& table = BookTable::instance();
    const int version = tpl.versionFlag == 0 ? 95 : 97;
    const int handle = table.create(newFileName, BookTable::kTemplateOffset + tpl.readSheetCount(), version);
    if (handle < 0) return kCannotOpen;
    Book& book = *table.find(handle);
    // The new compound file is dropped: the template's other streams must stay.
    book.file->close(false);
    if (int rc = book.file->reopenForRewrite(templateFileName, newFileName, tpl.versionFlag); rc != 0) {
        table.release(handle);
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

// Whether two names lead to one file: the same name, or the same file
// through a link or another spelling of the path.
bool sameFile(const std::string& a, const std::string& b) { return a == b || platform::sameFile(a, b); }

}  // namespace

bool inPlaceOpenActive() { return inPlaceFlag; }

int createFromTemplate(const std::string& newFileName, const std::string& templateFileName) {
    return buildFromTemplate(newFileName, templateFileName);
}

int openForChange(const std::string& fileName, const std::string& otherFileName) {
    BookTable& table = BookTable::instance();
    if (!otherFileName.empty() && !sameFile(fileName, otherFileName)) {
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

    // In place, also when the second name leads to the file itself. The new
    // content is built beside the file (or the file a link names) and renamed
    // over it on close.
    platform::removeStaleTempFiles(fileName);
    const bool wasActive = inPlaceFlag;
    inPlaceFlag = true;
    const int handle = buildFromTemplate(fileName, fileName);
    if (handle < 0) {
        inPlaceFlag = wasActive;
        return kCannotOpen;
    }
    openRecords[static_cast<size_t>(handle)] = {true, fileName, fileName, true, -1};
    return handle;
}

bool openActive(int handle) {
    return handle >= 0 && handle < BookTable::kSlots && openRecords[static_cast<size_t>(handle)].active;
}

int finishOpen(int handle, bool write) {
    if (handle < 0 || handle >= BookTable::kSlots) return kBadHandle;
    OpenRecord& rec = openRecords[static_cast<size_t>(handle)];
    BookTable& table = BookTable::instance();
    const int rc = write ? closeBook(handle) : table.cancel(handle);
    if (!rec.active) return rc;
    if (rc == kCannotOpen && table.find(handle)) return rc;  // the book stays open and the open with it
    const OpenRecord done = rec;
    rec = OpenRecord{};
    if (done.inPlace) {
        inPlaceFlag = false;
        for (const OpenRecord& other : openRecords)
            if (other.active && other.inPlace) inPlaceFlag = true;
    } else if (done.readHandle >= 0) {
        table.readClose(done.readHandle);
    }
    return rc;
}

}  // namespace xls
