#pragma once
// Turns one value into one cell record and puts it into the sheet's cells.
#include <cstdint>
#include <string_view>

#include "core/records/Bytes.h"

namespace xls {

struct Book;
struct Sheet;

// xf < 0 means: use -xf exactly as given, without combining with the cell's look.
int writeString(Book& book, int sheet, int col, int row, const char* text, int xf);
int writeInt(Book& book, int sheet, int col, int row, int32_t value, int xf);
int writeDouble(Book& book, int sheet, int col, int row, double value, int xf);
// For the whole process: numbers written afterwards that an RK value holds
// exactly become RK records instead of NUMBER records (off by default).
void setRkNumbers(bool on);
bool rkNumbers();
// Appends a raw record to the sheet's tail.
int writeBin(Book& book, int sheet, int opcode, int length, const void* data);

// A cell position that passed validation.
struct CellPosition {
    Book* book = nullptr;
    Sheet* sheet = nullptr;
    int col = 0;
    int row = 0;
};
// -4 bad sheet, -32 bad position, -6 a book opened for reading.
int locateCell(Book& book, int sheet, int col, int row, CellPosition& at);

// A cell record stored together with the whole records that belong to it
// (a formula and its STRING record).
struct CellWithTrailer {
    Bytes payload;    // the cell record's data, then the other records with their headers
    uint16_t length;  // of the cell record's data alone
};

// Moves the write cursor, resolves the XF and inserts the record built by
// makeRecord(xf): its data, or a CellWithTrailer.
template <typename MakeRecord>
int insertCellAt(const CellPosition& at, int xf, uint16_t opcode, MakeRecord&& makeRecord);

// locateCell, then insertCellAt.
template <typename MakeRecord>
int insertCell(Book& book, int sheet, int col, int row, int xf, uint16_t opcode, MakeRecord&& makeRecord);

}  // namespace xls

#include "core/engine/CellWriter.inl"
