#include "core/reader/WorkbookReader.h"

#include <cstdint>
#include <vector>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/reader/ReadState.h"
#include "core/reader/RecordReader.h"
#include "core/reader/SheetLayout.h"
#include "core/records/Opcodes.h"

namespace xls {
namespace {

constexpr uint16_t kChartSheet = 0x0200;

// A worksheet locked with a password: a PROTECT record with a non-zero value
// and a PASSWORD record with a non-zero hash between its BOF and its EOF.
// Charts, as sheets of their own or embedded, are passed over; a sheet
// protected without a password can be lifted by anyone and is read.
// The pass reads every worksheet to its EOF: on the way it notes the row
// blocks each DBCELL leads back to, so that the extent needs no pass of its
// own (SheetCache::blockNotes).
bool sheetProtected(BookFile& file) {
    RecordReader in(file);
    for (size_t k = 0; k < file.sheetEntries.size(); ++k) {
        const SheetEntry& e = file.sheetEntries[k];
        if (e.options & kChartSheet) continue;
        in.seek(e.position);
        if (!in.header() || in.opcode != op::BOF) continue;
        bool protect = false, password = false;
        std::vector<BlockNote> notes;
        static constexpr OpcodeSet kWanted{op::PROTECT, op::PASSWORD, op::DBCELL};
        const bool whole = scanToEof(in, e.position, 4, kWanted, [&](const RecordView& r) {
            if (r.opcode == op::DBCELL) {
                if (r.at <= UINT32_MAX) notes.push_back(noteBlock(file, r, e.position));
                return;
            }
            (r.opcode == op::PROTECT ? protect : password) |= r.bytes().u16(0) != 0;
        });
        if (protect && password) return true;
        if (whole && k < file.readState->sheets.size()) {
            SheetCache& cache = file.readState->sheets[k];
            cache.blockNotes = std::move(notes);
            cache.blockNotesKnown = true;
        }
    }
    return false;
}

}  // namespace

int checkReadBook(const Book& book) {
    if (!book.readOnly || !book.file || !book.file->readState) return kWrongMode;
    return kOk;
}

int64_t sheetStart(const Book& book, int sheet) { return book.file->sheetEntries[static_cast<size_t>(sheet)].position; }

SheetCache& sheetCache(Book& book, int sheet) {
    auto& caches = book.file->readState->sheets;
    if (caches.size() < book.file->sheetEntries.size()) caches.resize(book.file->sheetEntries.size());
    return caches[static_cast<size_t>(sheet)];
}

std::unique_ptr<Book> openReadBook(const std::string& fileName) {
    auto book = std::make_unique<Book>();
    book->file = std::make_unique<BookFile>();
    if (book->file->openForReading(fileName) != 0) return nullptr;
    if (sheetProtected(*book->file)) return nullptr;

    book->readOnly = 1;
    book->fileName = fileName;
    book->nextFormatIndex = 176;
    book->currentSheet = 0;
    // A file whose first XF centres vertically makes centring the book's default.
    const Bytes& xf = book->file->templateXf;
    book->defaultVertAlign = (xf.size() >= 8 && getU16(xf.data() + 6) == 0x0010) ? 1 : 2;
    addSheets(*book, book->file->readSheetCount());
    for (Sheet& sheet : book->sheets) sheet.standardWidth = kReadStandardWidth;

    return book;
}

int selectReadSheet(Book& book, int sheetIndex) {
    if (int r = checkReadBook(book); r != kOk) return r;
    BookFile& file = *book.file;
    if (sheetIndex < 0 || sheetIndex >= file.readSheetCount()) return kNoSuchSheet;
    const int64_t start = sheetStart(book, sheetIndex);
    if (start >= file.paged().end()) return kNoSuchSheet;
    file.paged().seek(start, 0);
    file.readState->pending = PendingCells{};
    return kOk;
}

}  // namespace xls
