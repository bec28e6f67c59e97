#include "viewer/ViewerDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "viewer/CellCache.h"
#include "viewer/render/ShownNumbers.h"
#include "xlsqrb2.h"

namespace viewer {

namespace {

constexpr int kTextSize = 32767;  // what the core may give for one cell
constexpr size_t kMaxCellText = 256;
constexpr int kAttrSlot = 50;
constexpr int kFontSlot = 96;
constexpr uint16_t kEmpty = 0xFFFF;
constexpr int kDefaultColUnits = 2208;
constexpr double kDefaultRowPoints = 13.5;
// Looks and fonts are numbered in 16 bits; a file claiming more is not believed.
constexpr int kMaxCount = 65536;
// Font sizes beyond what a spreadsheet allows would overflow pixel sums.
constexpr double kMinPoints = 1.0, kMaxPoints = 409.0;
// "ＭＳ ゴシック" in code page 932: the face when a book has no font to give.
const char* const kFallbackFace = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";

enum CellKind : uint8_t { kText = 0, kNumber = 1, kInteger = 2, kNone = 4, kFormatted = 8 };
// A cache entry: length (2), text, kind (1), XF (2), format colour (1).
constexpr uint64_t kEntryTail = 4;

void putU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A font slot: face (72 bytes), points, colour, style, underline.
struct FontSlot {
    char face[72];
    double points;
    int32_t colour, style, underline, unused;
};
static_assert(sizeof(FontSlot) == kFontSlot);

bool allFF(const void* p) {
    static const uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return std::memcmp(p, ff, 4) == 0;
}

// A value for each of a sheet's rows, made when a row is first asked for:
// a screen of a long sheet costs no more than its own rows.
template <typename T>
class PerRow {
public:
    // rows rows, each unset.
    void reset(size_t rows, T unset) {
        rows_ = rows;
        unset_ = unset;
        values_.clear();
    }
    // Every row unset again.
    void forget() { values_.clear(); }
    // row is below the count given to reset.
    T& operator[](size_t row) {
        if (row >= values_.size()) values_.resize(std::min(rows_, std::max(row + 1, values_.size() * 2)), unset_);
        return values_[row];
    }

private:
    size_t rows_ = 0;
    T unset_{};
    std::vector<T> values_;
};

}  // namespace

struct ViewerDocument::SheetInfo {
    bool known = false;  // name and extent fetched
    std::string name;
    int cols = 0, rows = 0;
    PerRow<uint64_t> rowOffsets;  // 0: not decoded yet (the looks come first in the cache)
    int cursorRow = -1, cursorCol = -1;
    uint64_t cursorOffset = 0;
    std::vector<int> colWidths;   // -1 not asked yet
    PerRow<int> rowHeights;       // points x 100; -1 not asked yet
    int readerPosition = 0;       // -1 once the sheet's end was met
    int nextRow = 0;              // read in file order: the row decoded next
    int rowsDecoded = 0;
    // The core finds the cells of a row through the sheet's row blocks:
    // rows are decoded a block at a time wherever they are asked for.
    bool byBlocks = false;
    bool inOrder = true;  // the core meets the cells row by row
    bool mergesKnown = false;
    std::vector<CellArea> merges;
};

ViewerDocument::ViewerDocument() : text_(kTextSize + 1) {}

ViewerDocument::~ViewerDocument() { closeBook(); }

unsigned long long ViewerDocument::fontAreaOffset() const { return static_cast<uint64_t>(attrCount_) * kAttrSlot; }

void ViewerDocument::setFormatted(bool on) {
    if (on == formatted_) return;
    formatted_ = on;
    // Rows decoded the other way are decoded again.
    for (SheetInfo& info : sheets_) forgetRows(info);
}

void ViewerDocument::forgetRows(SheetInfo& info) {
    info.rowOffsets.forget();
    info.rowsDecoded = 0;
    info.nextRow = 0;
    info.readerPosition = 0;
    info.cursorRow = info.cursorCol = -1;
}

int ViewerDocument::formatOfXf(int xf) {
    if (xf < 0 || xf >= attrCount_) return 0;
    if (formatOfXf_.size() != static_cast<size_t>(attrCount_)) formatOfXf_.assign(static_cast<size_t>(attrCount_), -1);
    int& format = formatOfXf_[static_cast<size_t>(xf)];
    if (format < 0) {
        short attr[XA_FIELD_COUNT] = {};
        format = XlsGetAttr(xf, attr) && attr[XA_FORMAT] >= 0 ? attr[XA_FORMAT] : 0;
    }
    return format;
}

int ViewerDocument::sheetCount() const { return static_cast<int>(sheets_.size()); }

bool ViewerDocument::openBook(const std::string& path) {
    if (open_) closeBook();
    bookId_ = 0;
    currentSheet = 0;
    fileVersion_ = -1;
    fileName_.clear();
    if (path.empty()) return false;
    if (!XlsReadBook(path.c_str(), &bookId_)) return false;
    cache_ = CellCache::create();
    if (!cache_) {
        XlsCloseBook(1);
        XlsSetErrorNo(1);
        return false;
    }
    open_ = true;
    fileName_ = path;

    int count = 0;
    while (XlsGetSheetName(count, text_.data(), kTextSize)) ++count;
    XlsSetErrorNo(0);
    sheets_.assign(static_cast<size_t>(count), SheetInfo{});

    int attrs = 0, formats = 0, fonts = 0;
    XlsGetAttrCnt(&attrs, &formats, &fonts);
    attrCount_ = std::clamp(attrs, 0, kMaxCount) + 1;
    formatOfXf_.clear();
    fontCount_ = std::clamp(fonts, 0, kMaxCount) + 1;

    // Both areas start as 0xFF: not fetched yet.
    const uint64_t areaBytes = fontAreaOffset() + static_cast<uint64_t>(fontCount_ + 1) * kFontSlot;
    const std::vector<uint8_t> unset(32767, 0xFF);
    for (uint64_t done = 0; done < areaBytes;) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(unset.size(), areaBytes - done));
        cache_->append(unset.data(), piece);
        done += piece;
    }
    if (!cache_->good()) {
        closeBook();
        XlsSetErrorNo(1);
        return false;
    }
    return true;
}

int ViewerDocument::closeBook() {
    if (!open_) return 0;
    open_ = false;
    cache_.reset();
    sheets_.clear();
    // An id the core no longer knows (closed behind our back) must not close whatever is selected.
    if (!XlsSelectBook(bookId_)) return 0;
    return XlsCloseBook(1);
}

ViewerDocument::SheetInfo* ViewerDocument::currentInfo() {
    if (!open_ || currentSheet < 0 || currentSheet >= sheetCount()) return nullptr;
    return &sheets_[static_cast<size_t>(currentSheet)];
}

void ViewerDocument::selectSheet() {
    if (!open_) return;
    if (!XlsSelectBook(bookId_)) return;
    XlsSheetNo(currentSheet);
    SheetInfo* info = currentInfo();
    if (!info || info->known) return;
    info->known = true;
    if (XlsGetSheetName(currentSheet, text_.data(), 256)) info->name = text_.data();
    // Where the row blocks answer, a screen reads only its own blocks. Else
    // the cells are read in file order, which is asked first: the pass over
    // the cells that tells it gives the extent as well.
    int firstRow = 0, rowLimit = 0;
    info->byBlocks = XlsGetRowBlock(0, &firstRow, &rowLimit) > 0;
    if (!info->byBlocks) info->inOrder = XlsGetCellOrder() == 1;
    int cols = 0, rows = 0;
    XlsGetMaxData(&cols, &rows);
    info->cols = std::clamp(cols, 0, 256);
    info->rows = std::clamp(rows, 0, 65536);
    info->rowOffsets.reset(static_cast<size_t>(info->rows), 0);
    info->colWidths.assign(static_cast<size_t>(info->cols), -1);
    info->rowHeights.reset(static_cast<size_t>(info->rows), -1);
}

bool ViewerDocument::getSheetName(int sheet, std::string& name) {
    if (!open_) {
        name = "Sheet1";
        return true;
    }
    XlsSelectBook(bookId_);
    if (!XlsGetSheetName(sheet, text_.data(), kTextSize)) return false;
    name = text_.data();
    return true;
}

void ViewerDocument::getExtents(int& cols, int& rows) {
    cols = rows = 256;
    selectSheet();
    if (const SheetInfo* info = currentInfo()) {
        cols = info->cols;
        rows = info->rows;
    }
}

int ViewerDocument::getColUnits(int col) {
    selectSheet();
    SheetInfo* info = currentInfo();
    if (!info || col < 0 || col >= info->cols) return kDefaultColUnits;
    int& width = info->colWidths[static_cast<size_t>(col)];
    if (width < 0) width = XlsGetColWidth(col) & 0xFFFF;
    return width;
}

double ViewerDocument::getRowPoints(int row) {
    selectSheet();
    SheetInfo* info = currentInfo();
    if (!info || row < 0 || row >= info->rows) return kDefaultRowPoints;
    int& height = info->rowHeights[static_cast<size_t>(row)];
    if (height < 0) {
        const double hundredths = XlsGetRowHeight(row) * 100.0;
        height = std::isfinite(hundredths) ? static_cast<int>(std::clamp(hundredths, 0.0, 1e6)) : 0;
    }
    return height / 100.0;
}

namespace {

// The cell entry of a cell the core handed out: text, kind and look.
void putCellEntry(std::string& out, CellKind kind, std::string text, int xf, uint8_t colour) {
    text.resize(cutLength(text, kMaxCellText));
    putU16(out, static_cast<uint16_t>(text.size()));
    out += text;
    out.push_back(static_cast<char>(kind));
    putU16(out, static_cast<uint16_t>(xf));
    out.push_back(static_cast<char>(colour));
}

// Memory the sheet-wide decoding may hold at once: the cells of this many bytes.
constexpr uint64_t kSortBytes = 8u << 20;

}  // namespace

// One cell's entry from what the iterator gave (its text in text_): the
// number's own text, or the text its number format shows when asked.
void ViewerDocument::putCell(std::string& out, int valueKind, double number, int xf) {
    CellKind kind = kText;
    std::string text;
    switch (valueKind) {
    case 1: text = text_.data(); break;
    case 2: kind = kNumber; text = cellNumberText(number); break;
    case 3: kind = kInteger; text = cellNumberText(number); break;
    default: break;  // blank: its look only
    }
    uint8_t colour = 0;
    int shown = 0;
    if (formatted_ && kind != kText && XlsFormatValue(number, formatOfXf(xf), text_.data(), kTextSize, &shown)) {
        text = text_.data();
        kind = static_cast<CellKind>(kind | kFormatted);
        colour = static_cast<uint8_t>(shown);
    } else if (formatted_ && valueKind == 1 &&
               XlsFormatText(text.c_str(), formatOfXf(xf), text_.data(), kTextSize, &shown)) {
        // A text keeps its place and spreads as before; only the format's words and colour join it.
        text = text_.data();
        colour = static_cast<uint8_t>(shown);
    }
    putCellEntry(out, kind, std::move(text), xf, colour);
}

// Decodes row, and the rows the core reads with it, into the cache. Through
// the row blocks that is the block of row; else cells come in the order the
// file stores them, rows nextRow..row, and a sheet whose cells are not in
// row and column order is decoded as a whole instead (decodeAnyOrder).
void ViewerDocument::decodeRow(int row) {
    SheetInfo& info = *currentInfo();
    if (info.byBlocks) {
        int firstRow = 0, rowLimit = 0;
        const int position = XlsGetRowBlock(row, &firstRow, &rowLimit);
        if (position > 0 && firstRow <= row && row < rowLimit) {
            info.readerPosition = position;
            if (decodeRun(std::max(firstRow, 0), std::min(rowLimit, info.rows) - 1)) return;
        }
        // The blocks do not hold together after all: the sheet is read from
        // its start in file order, the rows decoded so far again with it.
        info.byBlocks = false;
        info.inOrder = XlsGetCellOrder() == 1;
        forgetRows(info);
    }
    if (info.inOrder) {
        const int first = info.nextRow;
        info.nextRow = row + 1;
        if (decodeRun(first, row)) return;
        // Out of order after all: the sheet is decoded as a whole.
        info.inOrder = false;
    }
    decodeAnyOrder();
}

// Decodes rows first..last into the cache, one entry per column, from the
// cells the core hands out from readerPosition on. False when a cell comes
// out of row and column order (the rows are then left to the caller).
bool ViewerDocument::decodeRun(int first, int last) {
    SheetInfo& info = *currentInfo();
    // A failing read leaves the rest of the run to be padded as empty.
    bool failed = false;
    std::string entries;
    for (int i = first; i <= last; ++i) {
        const uint64_t offset = cache_->size();
        entries.clear();
        if (!failed) XlsGetReadBin(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1);
        int j = 0;
        // The cells of row i in column order, until one of another row or the sheet's end.
        while (info.readerPosition != -1 && !failed) {
            int col = 0, cellRow = 0, xf = 0, valueKind = 0, integer = 0;
            double number = 0;
            text_[0] = '\0';
            const int next = XlsGetReadBin(&col, &cellRow, &xf, text_.data(), kTextSize, &valueKind, &number,
                                           &integer, info.readerPosition);
            if (next < 0) {
                failed = true;
                break;
            }
            if (next == 0) {
                info.readerPosition = -1;
                break;
            }
            if (cellRow > i) break;  // stays unread for its row
            if (cellRow < i || (col < j && col < info.cols)) return false;
            info.readerPosition = next;
            if (col >= info.cols) continue;  // beyond the sheet's extent
            for (; j < col; ++j) putU16(entries, kEmpty);
            putCell(entries, valueKind, number, xf);
            ++j;
        }
        for (; j < info.cols; ++j) putU16(entries, kEmpty);
        cache_->append(entries.data(), entries.size());
        uint64_t& rowOffset = info.rowOffsets[static_cast<size_t>(i)];
        if (rowOffset == 0) ++info.rowsDecoded;
        rowOffset = offset;
        if (info.cursorRow == i) info.cursorRow = -1;
    }
    return true;
}

// Decodes every row of the current sheet from one pass over its cells in
// file order. The cells go to the cache as (row, column, entry) records;
// rows are then put together from them a range at a time, the range's
// cells in memory, a later cell of a position replacing an earlier one.
void ViewerDocument::decodeAnyOrder() {
    SheetInfo& info = *currentInfo();
    const size_t rows = static_cast<size_t>(info.rows);
    info.rowsDecoded = info.rows;
    info.nextRow = info.rows;
    info.cursorRow = info.cursorCol = -1;
    info.readerPosition = -1;

    const uint64_t cellsStart = cache_->size();
    std::vector<uint64_t> rowBytes(rows, 0);
    XlsGetReadBin(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1);
    std::string record;
    // A failing read keeps the cells read before it.
    for (int position = 0;;) {
        int col = 0, cellRow = 0, xf = 0, valueKind = 0, integer = 0;
        double number = 0;
        text_[0] = '\0';
        const int next =
            XlsGetReadBin(&col, &cellRow, &xf, text_.data(), kTextSize, &valueKind, &number, &integer, position);
        if (next <= 0) break;
        position = next;
        if (cellRow < 0 || cellRow >= info.rows || col < 0 || col >= info.cols) continue;
        record.clear();
        putU16(record, static_cast<uint16_t>(cellRow));
        putU16(record, static_cast<uint16_t>(col));
        putCell(record, valueKind, number, xf);
        cache_->append(record.data(), record.size());
        rowBytes[static_cast<size_t>(cellRow)] += record.size();
    }
    const uint64_t cellsEnd = cache_->size();

    std::vector<std::string> rangeCells;
    std::vector<uint8_t> chunk;
    std::string entries;
    for (size_t first = 0; first < rows;) {
        size_t last = first;
        for (uint64_t bytes = 0; last < rows && (last == first || bytes + rowBytes[last] <= kSortBytes); ++last)
            bytes += rowBytes[last];
        rangeCells.assign(last - first, std::string());
        // One sequential read of the cell records, keeping those of the range.
        std::vector<uint8_t> carry;
        for (uint64_t at = cellsStart; at < cellsEnd;) {
            chunk.resize(static_cast<size_t>(std::min<uint64_t>(1u << 20, cellsEnd - at)));
            const size_t got = cache_->readAt(at, chunk.data(), chunk.size());
            if (got == 0) break;
            at += got;
            carry.insert(carry.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
            size_t k = 0;
            while (k + 6 <= carry.size()) {
                const size_t size = 4u + 2u + getU16(&carry[k + 4]) + kEntryTail;
                if (k + size > carry.size()) break;
                const size_t cellRow = getU16(&carry[k]);
                if (cellRow >= first && cellRow < last)
                    rangeCells[cellRow - first].append(reinterpret_cast<const char*>(&carry[k]), size);
                k += size;
            }
            carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(k));
        }
        for (size_t r = first; r < last; ++r) {
            // The last record of each column wins, as in the file.
            const std::string& cells = rangeCells[r - first];
            std::vector<size_t> at(static_cast<size_t>(info.cols), std::string::npos);
            for (size_t k = 0; k + 6 + kEntryTail <= cells.size() && k + 6u + kEntryTail + getU16(reinterpret_cast<const uint8_t*>(cells.data() + k + 4)) <= cells.size();) {
                const auto* p = reinterpret_cast<const uint8_t*>(cells.data() + k);
                if (getU16(p + 2) < at.size()) at[getU16(p + 2)] = k + 4;
                k += 4u + 2u + getU16(p + 4) + kEntryTail;
            }
            entries.clear();
            for (size_t c = 0; c < at.size(); ++c) {
                if (at[c] == std::string::npos) {
                    putU16(entries, kEmpty);
                    continue;
                }
                const size_t length = getU16(reinterpret_cast<const uint8_t*>(cells.data() + at[c]));
                entries.append(cells, at[c], 2 + length + kEntryTail);
            }
            info.rowOffsets[r] = cache_->size();
            cache_->append(entries.data(), entries.size());
        }
        first = last;
    }
}

CellText ViewerDocument::getCellText(int col, int row) {
    CellText cell;
    selectSheet();
    SheetInfo* info = currentInfo();
    if (!info || col < 0 || row < 0 || col >= info->cols || row >= info->rows) return cell;
    if (info->rowOffsets[static_cast<size_t>(row)] == 0) decodeRow(row);

    if (col < info->cursorCol || row != info->cursorRow) {
        info->cursorRow = row;
        info->cursorCol = 0;
        info->cursorOffset = info->rowOffsets[static_cast<size_t>(row)];
    }
    uint8_t head[2];
    // Skips the entries before col, then reads col's own.
    for (;;) {
        if (cache_->readAt(info->cursorOffset, head, 2) != 2) return cell;
        const uint16_t length = getU16(head);
        const uint64_t entryBytes = length == kEmpty ? 2 : 2u + length + kEntryTail;
        if (info->cursorCol == col) {
            if (length != kEmpty) {
                std::string body(length + kEntryTail, '\0');
                if (cache_->readAt(info->cursorOffset + 2, body.data(), body.size()) != body.size()) return cell;
                cell.text = body.substr(0, length);
                const uint8_t kind = static_cast<uint8_t>(body[length]);
                cell.attr = getU16(reinterpret_cast<const uint8_t*>(body.data()) + length + 1);
                const uint8_t plainKind = kind & ~kFormatted;
                cell.isNumber = plainKind == kNumber || plainKind == kInteger;
                cell.formatted = (kind & kFormatted) != 0;
                cell.colour = static_cast<uint8_t>(body[length + 3]);
            }
            info->cursorOffset += entryBytes;
            info->cursorCol = col + 1;
            break;
        }
        info->cursorOffset += entryBytes;
        ++info->cursorCol;
    }
    if (col + 1 < info->cols && cache_->readAt(info->cursorOffset, head, 2) == 2) {
        const uint16_t next = getU16(head);
        cell.nextHasText = next != 0 && next != kEmpty;
    }
    return cell;
}

void ViewerDocument::getAttr(int n, CellAttr& attr) {
    if (n == -1) n = 15;
    if (!open_ || n < 0 || n >= attrCount_) return;
    selectSheet();
    const uint64_t offset = static_cast<uint64_t>(n) * kAttrSlot;
    CellAttr slot;
    if (cache_->readAt(offset, &slot, sizeof slot) == sizeof slot && !allFF(&slot)) {
        attr = slot;
        return;
    }
    slot = attr;
    if (!XlsGetAttr(n, reinterpret_cast<short*>(&slot))) return;
    cache_->writeAt(offset, &slot, sizeof slot);
    attr = slot;
}

FontInfo ViewerDocument::getFontInfo(int f) {
    const FontInfo fallback{kFallbackFace, 11.0, 0, 0, 0};
    if (!open_ || f >= fontCount_) return fallback;
    selectSheet();
    if (f == -1) {
        CellAttr attr{};
        getAttr(-1, attr);
        f = attr.font;
        if (f >= fontCount_) return fallback;
    }
    if (f < 0) return fallback;
    const uint64_t offset = fontAreaOffset() + static_cast<uint64_t>(f + 1) * kFontSlot;
    FontSlot slot;
    if (cache_->readAt(offset, &slot, sizeof slot) != sizeof slot) return fallback;
    if (allFF(&slot)) {
        std::memset(&slot, 0, sizeof slot);
        double points = 0;
        int colour = 0, style = 0, underline = 0;
        if (XlsGetFont(f, slot.face, 65, &points, &colour, &style, &underline) && slot.face[0] != '\0') {
            slot.points = std::isfinite(points) ? std::clamp(points, kMinPoints, kMaxPoints) : fallback.points;
            slot.colour = colour;
            slot.style = style;
            slot.underline = underline;
        } else {  // no such font, or one the core cannot give: the fallback face
            std::memset(&slot, 0, sizeof slot);
            std::memcpy(slot.face, kFallbackFace, std::strlen(kFallbackFace));
            slot.points = fallback.points;
        }
        cache_->writeAt(offset, &slot, sizeof slot);
    }
    slot.face[sizeof slot.face - 1] = '\0';
    return {slot.face, slot.points, slot.colour, slot.style, slot.underline};
}

const std::vector<CellArea>& ViewerDocument::mergedAreas() {
    static const std::vector<CellArea> none;
    selectSheet();
    SheetInfo* info = currentInfo();
    if (!info) return none;
    if (!info->mergesKnown) {
        info->mergesKnown = true;
        // Most sheets have few areas: one call, a second for a sheet with many.
        std::vector<int> corners(64 * 4);
        int count = XlsGetJointAreas(corners.data(), 64);
        if (count > 64) {
            corners.resize(static_cast<size_t>(count) * 4);
            count = std::min(XlsGetJointAreas(corners.data(), count), count);
        }
        XlsSetErrorNo(0);
        const int got = std::max(count, 0);
        for (int k = 0; k < got; ++k) {
            const int* c = &corners[static_cast<size_t>(k) * 4];
            // Areas reaching past the sheet's extent are cut to it.
            CellArea area{c[0], c[1], std::min(c[2], info->cols - 1), std::min(c[3], info->rows - 1)};
            if (area.lastCol >= area.firstCol && area.lastRow >= area.firstRow) info->merges.push_back(area);
        }
    }
    return info->merges;
}

int ViewerDocument::rowsDecoded() {
    selectSheet();
    const SheetInfo* info = currentInfo();
    return info ? info->rowsDecoded : 0;
}

unsigned long long ViewerDocument::cacheBytes() const { return cache_ ? cache_->size() : 0; }

bool ViewerDocument::scratchFailed() const { return cache_ && !cache_->good(); }

std::string ViewerDocument::cachePath() const { return cache_ ? cache_->path() : std::string(); }

int ViewerDocument::getFileVersion() {
    if (!open_) return -1;
    if (fileVersion_ < 0) {
        XlsSelectBook(bookId_);
        fileVersion_ = XlsGetVersion();
    }
    return fileVersion_;
}

bool ViewerDocument::saveCopy(const std::string& target) const {
    if (fileName_.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code error;
    // A read-only target is made writable first, then overwritten.
    if (fs::exists(target, error))
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
    return fs::copy_file(fileName_, target, fs::copy_options::overwrite_existing, error);
}

}  // namespace viewer
