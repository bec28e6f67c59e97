#pragma once
// The compound file of a book and its one workbook stream, reached through
// the page cache; also the version of the stream.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/PagedFile.h"
#include "core/engine/SharedStrings.h"
#include "platform/CompoundStorage.h"

namespace xls {

struct ReadState;

// A sheet found in the globals of a file opened for reading.
struct SheetEntry {
    uint32_t position = 0;  // stream position of the sheet's BOF
    uint16_t options = 0;   // BOUNDSHEET option word: low byte visibility, high byte sheet kind
    std::string name;       // code page 932
};

class BookFile {
public:
    BookFile();
    ~BookFile();
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;

    // Stream name and root class for a version flag (0 BIFF5, 1 BIFF8).
    static const char* streamName(int versionFlag);
    static const char* classId(int versionFlag);

    // 0, -1 when the compound file cannot be created, -2 when the stream cannot.
    int create(const std::string& fileName, int versionFlag);
    // 0; -1 when the file is not a readable compound file; -2 when it holds
    // neither workbook stream or the globals name no sheet (the file is then
    // closed). Looks for the stream "Book", then "Workbook"; versionFlag comes
    // from the BOF record's version (the stream's name when the BOF gives
    // none) and the globals are scanned.
    int openForReading(const std::string& fileName);
    // Reads the workbook globals from stream position 0: sheet entries, the
    // first XF, RECALCID and the shared strings. Returns the number of sheets
    // found, 0 for an encrypted workbook or one locked with a password.
    int scanGlobals();
    // Prepares fileName to receive the compound file source with its workbook
    // stream (named by versionFlag) replaced; nothing reaches fileName before
    // close(true). 0 or -2.
    int reopenForRewrite(const std::string& source, const std::string& fileName, int versionFlag);
    // Ends the work on the file. keep: flush and put the written file in
    // place; otherwise drop what was written. 0, or -1 when no stream was
    // open or the file could not be written.
    int close(bool keep);

    bool writeRecord(uint16_t opcode, const void* data, size_t length);
    size_t writeBytes(const void* data, size_t count) { return paged_.write(data, count); }
    size_t readBytes(void* buffer, size_t count) { return paged_.read(buffer, count); }
    void seek(int64_t offset) { paged_.seek(offset, 0); }
    PagedFile& paged() { return paged_; }
    // The stream being written will hold about bytes.
    void expectStreamSize(uint64_t bytes) {
        if (writer_) writer_->stream().reserve(bytes);
    }
    bool isOpen() const { return paged_.isOpen(); }

    void setVersion(int flag, int number);
    int versionFlag = 1;
    int versionNumber = 97;
    int rowLimit = 0x10000;
    int32_t status = 0;
    SharedStrings strings;  // BIFF8 texts
    Bytes recalcId;         // RECALCID data of a read or template file

    // Found by scanGlobals in a file opened for reading.
    std::vector<SheetEntry> sheetEntries;
    int readSheetCount() const { return static_cast<int>(sheetEntries.size()); }
    Bytes templateXf;  // the first 20 bytes (or fewer) of the first XF record
    int codePage = 0;  // the CODEPAGE record's value; 0 when there is none
    // The reader's record buffer, cell-iterator state and query caches.
    std::unique_ptr<ReadState> readState;

private:
    std::unique_ptr<platform::CompoundWriter> writer_;
    std::unique_ptr<platform::CompoundReader> reader_;
    std::unique_ptr<platform::ByteStream> readStream_;
    PagedFile paged_;
};

}  // namespace xls
