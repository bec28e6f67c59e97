#pragma once
// Turns one value into one cell record and puts it into the sheet's cells.
#include <cstdint>
#include <string_view>

#include "core/records/Bytes.h"

namespace xls {

// xf < 0 means: use -xf exactly as given, without combining with the cell's look.
int writeString(int handle, int sheet, int col, int row, const char* text, int xf);
int writeInt(int handle, int sheet, int col, int row, int32_t value, int xf);
int writeDouble(int handle, int sheet, int col, int row, double value, int xf);
// Appends a raw record to the sheet's tail.
int writeBin(int handle, int sheet, int opcode, int length, const void* data);

// A cell record stored together with the whole records that belong to it
// (a formula and its STRING record).
struct CellWithTrailer {
    Bytes payload;    // the cell record's data, then the other records with their headers
    uint16_t length;  // of the cell record's data alone
};

// Validates the position, resolves the XF and inserts the record built by
// makeRecord(xf): its data, or a CellWithTrailer.
template <typename MakeRecord>
int insertCell(int handle, int sheet, int col, int row, int xf, uint16_t opcode, MakeRecord&& makeRecord);

}  // namespace xls

#include "core/engine/CellWriter.inl"
