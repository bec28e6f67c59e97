/*
 * Turns the parts of a parsed formula into the bytes of a FORMULA record, in the layout of BIFF5
 * or BIFF8 as fixed when the writer is made. Each call appends one token to tokens_, so the caller
 * must call in the order the tokens are to stand. Array constants also append their elements to
 * arrays_, a second buffer that follows the tokens in the record. Ranges and argument counts are
 * not checked here; the values must already fit their fields.
 */
#include "core/styles/FormulaTokens.h"

#include "core/records/BiffText.h"
#include "core/records/TextEncoding.h"

namespace xls {
namespace {

// The flags share a 16-bit field with a number, so that number must stay below 0x4000: the column
// in BIFF8, the row in BIFF5.
constexpr uint16_t kRowRelative = 0x8000;
constexpr uint16_t kColRelative = 0x4000;

uint16_t relativeFlags(const CellCorner& c) {
    return static_cast<uint16_t>((c.rowRelative ? kRowRelative : 0) | (c.colRelative ? kColRelative : 0));
}

// A BIFF5 string: byte count, then the code page 932 bytes.
void appendBiff5Text(ByteWriter& out, std::string_view text) {
    // The count is taken after conversion, as it must match the bytes written and not those passed
    // in.
    const std::string stored = biff5Text(text);
    out.u8(static_cast<uint32_t>(stored.size())).text(stored);
}

}  // namespace

void TokenWriter::string(std::string_view cp932) {
    tokens_.u8(ptg::Str);
    if (biff8_) {
        appendUnicodeString(tokens_, cp932, CountWidth::Byte);
    } else {
        appendBiff5Text(tokens_, cp932);
    }
}

void TokenWriter::refError() {
    // The zeros fill the room of a cell reference, 4 bytes in BIFF8 and 3 in BIFF5, so a reader
    // steps over the right length.
    tokens_.u8(ptg::RefErr).fill(0, biff8_ ? 4 : 3);
}

void TokenWriter::function(const FunctionInfo& f, int argCount) {
    // ROW, COLUMN and COLUMNS keep the variable form that readers expect of them.
    bool fixed = f.maxArgs == 1 && f.name != "ROW" && f.name != "COLUMN" && f.name != "COLUMNS";
    // The fixed form stores no argument count, so argCount is dropped.
    if (fixed)
        tokens_.u8(ptg::Func).u16(f.number);
    else
        tokens_.u8(ptg::FuncVar).u8(static_cast<uint32_t>(argCount)).u16(f.number);
}

// BIFF8: row, column with flags; BIFF5: row with flags, column byte.
void TokenWriter::cellFields(const CellCorner& c) {
    // With row 2 relative and column 1 absolute, BIFF8 writes 0x0002 and 0x0001, BIFF5 0x8002 and
    // the byte 0x01.
    if (biff8_)
        tokens_.u16(static_cast<uint32_t>(c.row)).u16(static_cast<uint32_t>(c.col) | relativeFlags(c));
    else
        tokens_.u16(static_cast<uint32_t>(c.row) | relativeFlags(c)).u8(static_cast<uint32_t>(c.col));
}

void TokenWriter::areaFields(const CellCorner& first, const CellCorner& last) {
    if (biff8_) {
        // Both rows come before both columns, so two cellFields calls would not give this layout.
        tokens_.u16(static_cast<uint32_t>(first.row)).u16(static_cast<uint32_t>(last.row));
        tokens_.u16(static_cast<uint32_t>(first.col) | relativeFlags(first));
        tokens_.u16(static_cast<uint32_t>(last.col) | relativeFlags(last));
    } else {
        tokens_.u16(static_cast<uint32_t>(first.row) | relativeFlags(first));
        tokens_.u16(static_cast<uint32_t>(last.row) | relativeFlags(last));
        tokens_.u8(static_cast<uint32_t>(first.col)).u8(static_cast<uint32_t>(last.col));
    }
}

void TokenWriter::sheetFields(uint16_t externField, int firstSheet, int lastSheet) {
    tokens_.u16(externField);
    // BIFF5 names the sheets in the token itself; in BIFF8 the index leads to a table entry that
    // holds them.
    if (!biff8_) tokens_.fill(0, 8).u16(static_cast<uint32_t>(firstSheet)).u16(static_cast<uint32_t>(lastSheet));
}

void TokenWriter::reference(uint8_t tokenCode, const CellCorner& c) {
    tokens_.u8(tokenCode);
    cellFields(c);
}

void TokenWriter::area(uint8_t tokenCode, const CellCorner& first, const CellCorner& last) {
    tokens_.u8(tokenCode);
    areaFields(first, last);
}

void TokenWriter::reference3d(uint8_t tokenCode, uint16_t externField, int firstSheet, int lastSheet,
                              const CellCorner& c) {
    tokens_.u8(tokenCode);
    sheetFields(externField, firstSheet, lastSheet);
    cellFields(c);
}

void TokenWriter::area3d(uint16_t externField, int firstSheet, int lastSheet, const CellCorner& first,
                         const CellCorner& last) {
    tokens_.u8(ptg::Area3d);
    sheetFields(externField, firstSheet, lastSheet);
    areaFields(first, last);
}

void TokenWriter::array(const ArrayConstant& a) {
    // BIFF8 counts less one; BIFF5 the counts themselves.
    const int less = biff8_ ? 1 : 0;
    // Three columns by two rows are stored as 2 and 1 in BIFF8, so neither count may be zero
    // there.
    const auto cols = static_cast<uint32_t>(a.cols - less);
    const auto rows = static_cast<uint32_t>(a.rows - less);
    tokens_.u8(ptg::Array).u8(cols).u16(rows).fill(0, 4);
    arrays_.u8(cols).u16(rows);
    for (const auto& e : a.elements) {
        switch (e.kind) {
        case ArrayElement::Kind::Empty:
            // Every element but a string takes 9 bytes, a type byte and 8 more, hence the padding
            // here and below.
            arrays_.u8(0x00).fill(0, 8);
            break;
        case ArrayElement::Kind::Number:
            arrays_.u8(0x01).f64(e.number);
            break;
        case ArrayElement::Kind::String:
            arrays_.u8(0x02);
            if (biff8_)
                appendUnicodeString(arrays_, e.text, CountWidth::Word);
            else
                appendBiff5Text(arrays_, e.text);
            break;
        case ArrayElement::Kind::Bool:
            arrays_.u8(0x04).u8(e.number != 0 ? 1 : 0).fill(0, 7);
            break;
        case ArrayElement::Kind::Error:
            arrays_.u8(0x10).u8(static_cast<uint32_t>(e.number)).fill(0, 7);
            break;
        }
    }
}

}  // namespace xls
