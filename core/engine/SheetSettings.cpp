#include "core/engine/SheetSettings.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/FormulaWalk.h"
#include "core/records/TextEncoding.h"
#include "core/records/Opcodes.h"
#include "core/records/SheetRecords.h"
#include "platform/CodePage.h"

namespace xls {
namespace {

constexpr int kMaxNameLength = 32;
constexpr double kMaxRowHeight = 409;
constexpr int kMaxMarginMm = 1000;
constexpr uint16_t kDeletedSheet = 0xFFFF;
constexpr int kDefaultCellXf = 15;
constexpr uint8_t kExternPlaceholder = 0x04;  // BIFF5 EXTERNSHEET entry of one byte that names nothing

bool nameTaken(const Book& book, std::string_view name, int except) {
    for (int i = 0; i < book.sheetCount(); ++i)
        if (i != except && platform::namesEqual(book.sheets[i].name, name, textCodePage())) return true;
    return false;
}

// ---- Column widths ----

ColumnRecord piece(const ColumnRecord& from, int first, int last) {
    ColumnRecord out{first, last, from.info};
    out.info.firstCol = static_cast<uint16_t>(first);
    out.info.lastCol = static_cast<uint16_t>(last);
    return out;
}

std::vector<ColumnRecord> columnRecords(const Sheet& sheet) {
    std::vector<ColumnRecord> out;
    for (const auto& c : sheet.colInfos) out.push_back({c.firstCol, std::min<int>(c.lastCol, 255), c});
    return out;
}

void setColumnRecords(Sheet& sheet, const std::vector<ColumnRecord>& records) {
    sheet.colInfos.clear();
    for (const auto& r : records) sheet.putColInfo(r.info);
}

// ---- Sheet deletion ----

// The internal SUPBOOK (this book's own sheets): sheet count, then 01 04.
bool isOwnSupBook(const Record& r) {
    return r.opcode == op::SUPBOOK && r.data.size() == 4 && r.data[2] == 0x01 && r.data[3] == 0x04;
}

// For each SUPBOOK of the book in order, whether it stands for the book itself.
std::vector<bool> ownSupBooks(const Book& book) {
    std::vector<bool> out;
    for (const auto& r : book.externals)
        if (r.opcode == op::SUPBOOK) out.push_back(isOwnSupBook(r));
    return out;
}

// An EXTERNSHEET entry of another book names that book's sheets: left alone.
bool refersToOwnSheets(const std::vector<bool>& own, uint16_t supBook) { return supBook >= own.size() || own[supBook]; }

Bytes shiftedExternSheetRecord(Bytes data, const std::vector<bool>& own, int first, int count) {
    if (data.size() < 2) return data;
    size_t entries = std::min<size_t>(getU16(data.data()), (data.size() - 2) / 6);
    for (size_t i = 0; i < entries; ++i) {
        uint8_t* e = data.data() + 2 + 6 * i;
        if (!refersToOwnSheets(own, getU16(e))) continue;
        SheetSpan s = shiftSheetSpan({getU16(e + 2), getU16(e + 4)}, first, count);
        putU16(e + 2, s.first);
        putU16(e + 4, s.last);
    }
    return data;
}

// The sheet numbers of the 3-D references of a BIFF5 formula into this book.
void shiftBiff5Formula(uint8_t* at, uint8_t* end, int first, int count) {
    while (at < end) {
        const auto size = records::formulaTokenSize(at, static_cast<size_t>(end - at), false);
        if (!size) return;
        const int kind = (*at & 0x1F) | 0x20;
        // ixals < 0: a sheet of this book; then 8 unused bytes, first and last sheet.
        if (*at >= 0x20 && (kind == 0x3A || kind == 0x3B) && static_cast<int16_t>(getU16(at + 1)) < 0) {
            SheetSpan s = shiftSheetSpan({getU16(at + 11), getU16(at + 13)}, first, count);
            putU16(at + 11, s.first);
            putU16(at + 13, s.last);
        }
        at += *size;
    }
}

// A built-in NAME (a one-character name: print area, print titles, ...)
// belongs to a sheet: its 1-based number at byte 8, 0 for the whole book; the
// formula follows the 14 fixed bytes and the name. A name of a deleted sheet
// is marked deleted instead of passing to a neighbour.
Bytes shiftedBuiltInName(Bytes data, bool biff8, int first, int count) {
    constexpr size_t kFixed = 14;
    if (data.size() < kFixed || data[3] != 1) return data;
    const int itab = getU16(data.data() + 8);
    if (itab != kDeletedSheet && itab > first)
        putU16(data.data() + 8, itab <= first + count ? kDeletedSheet : static_cast<uint16_t>(itab - count));
    if (!biff8) {
        const size_t start = kFixed + data[3];
        const size_t end = std::min(data.size(), start + getU16(data.data() + 4));
        if (start < end) shiftBiff5Formula(data.data() + start, data.data() + end, first, count);
    }
    return data;
}

// New bodies for records of the globals, built before any is changed.
class BookLists {
public:
    void change(RecordList& list, size_t index, Bytes data) { changes_.push_back({&list, index, std::move(data)}); }
    void commit() {
        for (auto& c : changes_) c.list->replaceData(c.index, std::move(c.data));
        changes_.clear();
    }

private:
    struct Change {
        RecordList* list;
        size_t index;
        Bytes data;
    };
    std::vector<Change> changes_;
};

// BIFF5 formulas name other sheets through EXTERNSHEET records: name
// length, a type byte, the name. Each such record of the globals and of the
// sheets that names sheet gets the body newBody(old body).
template <typename NewBody>
void changeExternSheetsNaming(Book& book, const Sheet& sheet, BookLists& lists, NewBody&& newBody) {
    const Bytes* kept = sheet.storedName ? &sheet.storedName->text.bytes : nullptr;
    const std::string stored = kept ? std::string(kept->begin(), kept->end()) : biff5Text(sheet.name);
    auto collect = [&](RecordList& list) {
        for (size_t i = 0; i < list.count(); ++i) {
            const Record& r = list[i];
            if (r.opcode != op::EXTERNSHEET || r.data.size() < 2) continue;
            std::string_view named(reinterpret_cast<const char*>(r.data.data()) + 2, r.data.size() - 2);
            if (platform::namesEqual(named, stored)) lists.change(list, i, newBody(r.data));
        }
    };
    collect(book.externals);
    for (auto& s : book.sheets) collect(s.externRefs);
}

// The records that count the sheets, for a book about to have sheetCount
// sheets: TABID (one id per sheet, rebuilt by tabIds) and the sheet count of
// the SUPBOOK that stands for the book itself.
template <typename TabIds>
BookLists listsAfter(Book& book, TabIds&& tabIds, int sheetCount) {
    BookLists lists;
    for (size_t i = 0; i < book.globalsHead.count(); ++i)
        if (book.globalsHead[i].opcode == op::TABID) lists.change(book.globalsHead, i, tabIds(book.globalsHead[i].data));
    for (size_t i = 0; i < book.externals.count(); ++i) {
        if (!isOwnSupBook(book.externals[i])) continue;
        Bytes data = book.externals[i].data;
        putU16(data.data(), static_cast<uint16_t>(sheetCount));
        lists.change(book.externals, i, std::move(data));
    }
    return lists;
}

}  // namespace

SheetSpan shiftSheetSpan(SheetSpan span, int first, int count) {
    // Deleted markers and references to the whole book stay as they are.
    if (span.first >= 0xFFFE || span.last >= 0xFFFE) return span;
    const int end = first + count;
    if (span.first >= first && span.last < end) return {kDeletedSheet, kDeletedSheet};
    auto shift = [&](int s, int insideTo) {
        const int moved = s < first ? s : s < end ? insideTo : s - count;
        return moved < 0 ? kDeletedSheet : static_cast<uint16_t>(moved);
    };
    // A span reaching into the deleted sheets shrinks to the sheets that remain.
    return {shift(span.first, first), shift(span.last, first - 1)};
}

int renameSheet(Book& book, int sheetIndex, const char* name) {
    if (book.readOnly) return kWrongMode;
    if (!name || !*name) return kBadLength;
    const std::string_view newName(name);
    const int length = book.isBiff8() ? platform::characterCount(newName, textCodePage()) : static_cast<int>(newName.size());
    if (length > kMaxNameLength) return kBadLength;
    if (sheetIndex < 0 || sheetIndex >= book.sheetCount()) return kBadSheet;
    book.currentSheet = sheetIndex;
    if (nameTaken(book, newName, sheetIndex)) return kBadParameter;

    Sheet& sheet = book.sheets[sheetIndex];
    std::string renamed(newName);
    // BIFF5 formulas name other sheets through EXTERNSHEET records: name
    // length, a type byte, the name. Build every new body before changing any.
    BookLists lists;
    if (!book.isBiff8()) {
        const std::string newStored = biff5Text(renamed);
        changeExternSheetsNaming(book, sheet, lists, [&](const Bytes& old) {
            return ByteWriter(newStored.size() + 2)
                .u8(static_cast<uint32_t>(newStored.size()))
                .u8(old[1])
                .text(newStored)
                .take();
        });
    }
    lists.commit();
    sheet.name.swap(renamed);
    sheet.storedName.reset();
    return kOk;
}

int columnWidthValue(double pointSize, int width) {
    if (width == 0) return 0;
    // The formula is made for fonts of 6 points and more; smaller sizes (and
    // sizes that are not numbers) are taken as 6, larger ones as the largest font.
    double p = pointSize;
    if (!(p >= 6)) p = 6;
    if (p > 409) p = 409;
    static constexpr int kPadding[6] = {1, 0, 1, 1, 2, 3};
    const int d = static_cast<int>((p + 1) * 2 / 3);
    const int n = static_cast<int>(p - 6);
    const int c = kPadding[n % 6] + 2 * (n / 6);
    const int64_t value = (static_cast<int64_t>(width) * 256 + 255) - (c * 256) / d;
    return static_cast<uint16_t>(value);
}

std::vector<ColumnRecord> applyColumnWidth(std::vector<ColumnRecord> records, int c1, int c2, uint16_t widthValue,
                                           bool hide) {
    // Hiding sets the options and keeps the width; a width keeps the options.
    auto apply = [&](ColumnRecord& r) {
        if (hide)
            r.info.options = records::ColInfo::kHidden;
        else
            r.info.width = widthValue;
    };
    std::vector<ColumnRecord> out;
    out.reserve(records.size() + 3);

    auto holder = std::find_if(records.begin(), records.end(),
                               [&](const ColumnRecord& r) { return r.first <= c1 && c2 <= r.last; });
    if (holder != records.end()) {
        for (auto& r : records) {
            if (&r != &*holder) {
                out.push_back(std::move(r));
                continue;
            }
            if (r.first < c1) out.push_back(piece(r, r.first, c1 - 1));
            out.push_back(piece(r, c1, c2));
            apply(out.back());
            if (c2 < r.last) out.push_back(piece(r, c2 + 1, r.last));
        }
    } else {
        std::vector<bool> covered(static_cast<size_t>(c2 - c1 + 1), false);
        for (auto& r : records) {
            const bool overlaps = r.first <= c2 && c1 <= r.last;
            if (overlaps)
                for (int c = std::max(r.first, c1); c <= std::min(r.last, c2); ++c) covered[c - c1] = true;
            if (!overlaps) {
                out.push_back(std::move(r));
                continue;
            }
            // A record reaching past either end keeps its outer part unchanged,
            // so that no two records ever claim the same column.
            if (r.first < c1) out.push_back(piece(r, r.first, c1 - 1));
            out.push_back(piece(r, std::max(r.first, c1), std::min(r.last, c2)));
            apply(out.back());
            if (c2 < r.last) out.push_back(piece(r, c2 + 1, r.last));
        }
        for (int c = c1; c <= c2;) {
            if (covered[c - c1]) {
                ++c;
                continue;
            }
            int last = c;
            while (last < c2 && !covered[last + 1 - c1]) ++last;
            records::ColInfo info;
            info.firstCol = static_cast<uint16_t>(c);
            info.lastCol = static_cast<uint16_t>(last);
            info.width = hide ? 0 : widthValue;
            info.xf = kDefaultCellXf;
            info.options = hide ? records::ColInfo::kHidden : 0;
            out.push_back({c, last, info});
            c = last + 1;
        }
    }
    std::sort(out.begin(), out.end(),
              [](const ColumnRecord& a, const ColumnRecord& b) { return std::pair(a.first, a.last) < std::pair(b.first, b.last); });
    return out;
}

int setColumnWidth(Book& book, int sheetIndex, int col1, int col2, int width) {
    if (int rc = selectSheet(book, sheetIndex); rc != kOk) return rc;
    if (col1 < 0 || col1 >= kColumnLimit || col2 < 0 || col2 >= kColumnLimit) return kBadPosition;
    if (col1 > col2) std::swap(col1, col2);
    if (book.readOnly) return kWrongMode;
    if (width < 0 || width > 255) return kBadParameter;

    try {
        Sheet& sheet = book.sheets[sheetIndex];
        const bool hide = width == 0;
        const auto value = static_cast<uint16_t>(columnWidthValue(book.defaultFontSize, width));
        std::vector<ColumnRecord> records = applyColumnWidth(columnRecords(sheet), col1, col2, value, hide);

        // A template's GCW marks columns of standard width; a hidden column is not one.
        if (sheet.gcw) {
            auto& standard = sheet.gcw->standard;
            if (hide) std::fill(standard.begin() + col1, standard.begin() + col2 + 1, false);
            for (auto& r : records)
                if (r.info.hidden() && standard[static_cast<size_t>(r.first)]) r.info.width = 0;
        }
        setColumnRecords(sheet, records);
    } catch (const std::bad_alloc&) {
        return kCannotOpen;
    }
    return kOk;
}

int setRowHeight(Book& book, int sheetIndex, int row, double height) {
    if (int rc = selectCell(book, sheetIndex, 0, row); rc != kOk) return rc;
    if (book.readOnly) return kWrongMode;
    if (!(height >= 0 && height <= kMaxRowHeight)) return kBadParameter;
    Sheet& sheet = book.sheets[sheetIndex];
    auto twips = static_cast<uint16_t>(height * 20);
    uint16_t options = records::kRowCustomHeight;
    if (height == 0) {
        // A hidden row keeps its height, as the spreadsheet program does: readers
        // that size rows from it (gnumeric) reject a height of 0.
        options = records::kRowHidden;
        twips = static_cast<uint16_t>(sheet.defRowHeight);
        if (const StoredRecord* before = sheet.rowFormats.find(row, 0)) {
            twips = getU16(before->payload() + 6);
            options |= getU16(before->payload() + 12) & records::kRowCustomHeight;
        }
        if (twips == 0) twips = 270;  // a template's default of 0 is no height either
    }
    try {
        sheet.rowFormats.insert(op::ROW, records::rowFormat(row, twips, options), row, 0, 0);
    } catch (const std::bad_alloc&) {
        return kCannotOpen;
    }
    return kOk;
}

int setGridMode(Book& book, int sheetIndex, int flag) {
    if (int rc = selectSheet(book, sheetIndex); rc != kOk) return rc;
    book.sheets[sheetIndex].window.showGrid = flag != 0;
    return kOk;
}

int setPageMode(Book& book, int sheetIndex, int paper, int scale, int orientation, double headerMm, double footerMm) {
    if (int rc = selectSheet(book, sheetIndex); rc != kOk) return rc;
    // Only the sizes of the paper-size enumeration; the small variants become A4.
    if (paper < 1 || paper > 13 || paper == 2 || paper == 4 || paper == 6 || paper == 10) paper = 9;
    if (scale < 10 || scale > 400) scale = 100;
    constexpr double kDefaultMarginMm = 13;
    if (!(headerMm >= 0)) headerMm = kDefaultMarginMm;
    if (!(footerMm >= 0)) footerMm = kDefaultMarginMm;

    records::Setup& s = book.sheets[sheetIndex].setup;
    // Printer data a template marked as not valid is dropped before use.
    if (s.options & records::Setup::kNoPrinterData) {
        const records::Setup defaults;
        s.firstPage = defaults.firstPage;
        s.resolution = defaults.resolution;
        s.verticalResolution = defaults.verticalResolution;
        s.copies = defaults.copies;
    }
    s.paper = static_cast<uint16_t>(paper);
    s.scale = static_cast<uint16_t>(scale);
    s.fitWidth = s.fitHeight = 1;
    s.options = orientation != 0 ? records::Setup::kPortrait : 0;
    s.headerMargin = headerMm / 25.4;
    s.footerMargin = footerMm / 25.4;
    return kOk;
}

int setMargins(Book& book, int sheetIndex, int left, int right, int top, int bottom) {
    if (int rc = selectSheet(book, sheetIndex); rc != kOk) return rc;
    const int given[4] = {left, right, top, bottom};
    constexpr int kDefaults[4] = {20, 20, 25, 25};
    for (int mm : given)
        if (mm > kMaxMarginMm) return kBadParameter;
    auto& margins = book.sheets[sheetIndex].margins;
    for (int i = 0; i < 4; ++i) margins[i] = (given[i] < 0 ? kDefaults[i] : given[i]) / 25.4;
    return kOk;
}

int appendSheets(Book& book, int count) {
    if (count <= 0 || count >= kMaxSheets + 1 - book.sheetCount()) return kBadParameter;

    // New sheets are named after their number; a name already in use (after
    // a rename or a deletion) takes the next free number instead.
    std::vector<Sheet> added;
    added.reserve(static_cast<size_t>(count));
    auto taken = [&](const std::string& name) {
        return nameTaken(book, name, -1) ||
               std::any_of(added.begin(), added.end(), [&](const Sheet& s) { return platform::namesEqual(s.name, name, textCodePage()); });
    };
    for (int i = 0; i < count; ++i) {
        int number = book.sheetCount() + i + 1;
        Sheet sheet(number);
        while (taken(sheet.name)) {
            sheet.name = "Sheet" + std::to_string(++number);
        }
        added.push_back(std::move(sheet));
    }

    BookLists lists = listsAfter(book, [&](Bytes ids) {
        uint16_t next = 0;
        for (size_t i = 0; i + 1 < ids.size(); i += 2) next = std::max<uint16_t>(next, getU16(ids.data() + i) + 1);
        for (int i = 0; i < count; ++i) {
            ids.push_back(0);
            ids.push_back(0);
            putU16(ids.data() + ids.size() - 2, next++);
        }
        return ids;
    }, book.sheetCount() + count);
    book.sheets.reserve(book.sheets.size() + added.size());

    // Nothing below allocates.
    for (auto& s : added) book.sheets.push_back(std::move(s));
    lists.commit();
    return kOk;
}

int deleteSheets(Book& book, int first, int count) {
    const int sheets = book.sheetCount();
    if (book.hasVbaProject == 1 || first < 0 || first >= sheets || count <= 0 || count >= sheets)
        return kBadParameter;
    count = std::min(count, sheets - first);
    const int end = first + count;
    for (int i = first; i < end; ++i)
        if (book.sheets[i].sheetOptions & 0x0600) return kBadSheet;  // chart or module sheet

    // Every new body first, so that running out of memory changes nothing.
    BookLists lists = listsAfter(book, [&](Bytes ids) {
        const size_t from = std::min(ids.size(), 2 * static_cast<size_t>(first));
        const size_t to = std::min(ids.size(), 2 * static_cast<size_t>(end));
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(from), ids.begin() + static_cast<std::ptrdiff_t>(to));
        return ids;
    }, sheets - count);
    const bool biff8 = book.isBiff8();
    const std::vector<bool> own = ownSupBooks(book);
    for (size_t i = 0; i < book.externals.count(); ++i) {
        const Record& r = book.externals[i];
        if (biff8 && r.opcode == op::EXTERNSHEET)
            lists.change(book.externals, i, shiftedExternSheetRecord(r.data, own, first, count));
        else if (r.opcode == op::NAME)
            lists.change(book.externals, i, shiftedBuiltInName(r.data, biff8, first, count));
    }
    if (!biff8) {
        // An entry naming a deleted sheet keeps its place (formulas count the
        // entries) but names no sheet: readers take a name they cannot find
        // for a sheet to make (gnumeric then fails to order the sheets).
        for (int i = first; i < end; ++i)
            changeExternSheetsNaming(book, book.sheets[i], lists,
                                     [](const Bytes&) { return Bytes{0x01, kExternPlaceholder}; });
    }
    std::vector<std::array<uint16_t, 3>> externSheets = book.externSheets;
    if (biff8) {
        for (auto& e : externSheets) {
            if (!refersToOwnSheets(own, e[0])) continue;
            SheetSpan s = shiftSheetSpan({e[1], e[2]}, first, count);
            e[1] = s.first;
            e[2] = s.last;
        }
    }

    // Nothing below allocates. The changes go in while the sheets they may
    // touch are still where they were.
    lists.commit();
    book.sheets.erase(book.sheets.begin() + first, book.sheets.begin() + end);
    book.externSheets.swap(externSheets);
    if (!biff8) {
        // BIFF5 formulas carry the sheet numbers of their 3-D references themselves.
        for (Sheet& sheet : book.sheets) {
            sheet.cells.forEachRecord([&](StoredRecord& r) {
                constexpr size_t kTokensAt = 22;  // cell, cached result, options, token byte count
                if (r.opcode() != op::FORMULA || r.length() < kTokensAt) return;
                uint8_t* data = r.payload();
                const size_t tokens = std::min<size_t>(getU16(data + kTokensAt - 2), r.length() - kTokensAt);
                shiftBiff5Formula(data + kTokensAt, data + kTokensAt + tokens, first, count);
            });
        }
    }
    int active = book.activeSheet;
    if (active >= end)
        active -= count;
    else if (active >= first)
        active = first - 1;
    book.activeSheet = static_cast<int16_t>(std::max(active, 0));
    return kOk;
}

}  // namespace xls
