#include "core/engine/RefSheets.h"

#include <string_view>
#include <vector>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"
#include "core/records/Opcodes.h"

namespace xls {
namespace {
constexpr size_t kMaxRefSheetName = 32;
constexpr uint8_t kOwnBookSheet = 0x03;  // EXTERNSHEET: a sheet of this book, by name
}  // namespace

int setRefSheets(Book& book, int sheetIndex, const char* list) {
    if (int rc = selectSheet(book, sheetIndex); rc != kOk) return rc;
    if (!list || !*list) return kBadParameter;
    std::string_view all(list);
    std::vector<std::string_view> names;
    for (size_t start = 0;;) {
        size_t slash = all.find('/', start);
        std::string_view name = all.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (name.empty() || name.size() > kMaxRefSheetName) return kBadParameter;
        names.push_back(name);
        if (names.size() > static_cast<size_t>(book.sheetCount())) return kBadParameter;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }

    Sheet& sheet = book.sheets[static_cast<size_t>(sheetIndex)];
    if (book.isBiff8()) {
        // One SUPBOOK for the book itself; the formulas' EXTERNSHEET entries point at it.
        bool haveSupbook = false;
        for (const auto& r : book.externals) haveSupbook = haveSupbook || r.opcode == op::SUPBOOK;
        if (book.externSheets.empty() && !haveSupbook)
            book.externals.append(op::SUPBOOK, ByteWriter(4).u16(static_cast<uint32_t>(book.sheetCount()))
                                                    .u8(0x01).u8(0x04).take());
    } else {
        size_t countAt = sheet.externRefs.count();
        for (size_t i = 0; i < sheet.externRefs.count(); ++i)
            if (sheet.externRefs[i].opcode == op::EXTERNCOUNT && sheet.externRefs[i].data.size() >= 2) countAt = i;
        if (countAt < sheet.externRefs.count()) {
            Bytes data = sheet.externRefs[countAt].data;
            putU16(data.data(), getU16(data.data()) + static_cast<uint32_t>(names.size()));
            sheet.externRefs.replaceData(countAt, std::move(data));
        } else {
            sheet.externRefs.append(op::EXTERNCOUNT, ByteWriter(2).u16(static_cast<uint32_t>(names.size())).take());
        }
        for (std::string_view shown : names) {
            const std::string name = biff5Text(shown);
            sheet.externRefs.append(op::EXTERNSHEET,
                                    ByteWriter(2 + name.size()).u8(static_cast<uint32_t>(name.size())).u8(kOwnBookSheet)
                                        .text(name).take());
        }
    }
    sheet.refSheets = list;
    return kOk;
}

}  // namespace xls
