#include "viewer/ViewerDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/NumberText.h"
#include "viewer/CellCache.h"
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

}  // namespace

struct ViewerDocument::SheetInfo {
    bool known = false;  // name and extent fetched
    std::string name;
    int cols = 0, rows = 0;
    std::vector<uint64_t> rowOffsets;
    int cursorRow = -1, cursorCol = -1;
    uint64_t cursorOffset = 0;
    std::vector<int> colWidths;   // -1 not asked yet
    std::vector<int> rowHeights;  // points x 100; -1 not asked yet
    int readerPosition = 0;       // -1 once the sheet's end was met
    int rowsDecoded = 0;
};

ViewerDocument::ViewerDocument() : text_(kTextSize + 1) {}

ViewerDocument::~ViewerDocument() { closeBook(); }

unsigned long long ViewerDocument::fontAreaOffset() const { return static_cast<uint64_t>(attrCount_) * kAttrSlot; }

void ViewerDocument::setFormatted(bool on) {
    if (on == formatted_) return;
    formatted_ = on;
    // Rows decoded the other way are decoded again.
    for (SheetInfo& info : sheets_) {
        info.rowsDecoded = 0;
        info.readerPosition = 0;
        info.cursorRow = info.cursorCol = -1;
    }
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
    int cols = 0, rows = 0;
    XlsGetMaxData(&cols, &rows);
    info->cols = std::clamp(cols, 0, 256);
    info->rows = std::clamp(rows, 0, 65536);
    info->rowOffsets.assign(static_cast<size_t>(info->rows), 0);
    info->colWidths.assign(static_cast<size_t>(info->cols), -1);
    info->rowHeights.assign(static_cast<size_t>(info->rows), -1);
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

// Decodes rows rowsDecoded..row into the cache, one entry per column.
void ViewerDocument::decodeRowsUpTo(int row) {
    SheetInfo& info = *currentInfo();
    const int first = info.rowsDecoded;
    info.rowsDecoded = row + 1;
    // A failing read leaves the rest of the pass to be padded as empty.
    bool failed = false;
    std::string entries;
    for (int i = first; i <= row; ++i) {
        info.rowOffsets[static_cast<size_t>(i)] = cache_->size();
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
            if (cellRow != i) break;  // stays unread for a later row (an earlier row's cell never fits)
            info.readerPosition = next;
            // Columns beyond the sheet's extent, or behind one already filled, are dropped.
            if (col >= info.cols || col < j) continue;
            CellKind kind = kText;
            std::string text;
            switch (valueKind) {
            case 1: text = text_.data(); break;
            case 2: kind = kNumber; text = common::numberText(number); break;
            case 3: kind = kInteger; text = common::numberText(number); break;
            default: break;  // blank: its look only
            }
            uint8_t colour = 0;
            if (formatted_ && kind != kText) {
                int shown = 0;
                if (XlsFormatValue(number, formatOfXf(xf), text_.data(), kTextSize, &shown)) {
                    text = text_.data();
                    kind = static_cast<CellKind>(kind | kFormatted);
                    colour = static_cast<uint8_t>(shown);
                }
            }
            if (text.size() > kMaxCellText) text.resize(kMaxCellText);
            for (; j < col; ++j) putU16(entries, kEmpty);
            putU16(entries, static_cast<uint16_t>(text.size()));
            entries += text;
            entries.push_back(static_cast<char>(kind));
            putU16(entries, static_cast<uint16_t>(xf));
            entries.push_back(static_cast<char>(colour));
            ++j;
        }
        for (; j < info.cols; ++j) putU16(entries, kEmpty);
        cache_->append(entries.data(), entries.size());
    }
}

CellText ViewerDocument::getCellText(int col, int row) {
    CellText cell;
    selectSheet();
    SheetInfo* info = currentInfo();
    if (!info || col < 0 || row < 0 || col >= info->cols || row >= info->rows) return cell;
    if (row >= info->rowsDecoded) decodeRowsUpTo(row);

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
