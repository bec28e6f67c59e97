#pragma once
// The field definition file: the sheet name, the record layout, the look of
// every column and the fields with their conditions.
#include <string>
#include <vector>

namespace tmo {

struct SheetDescription {
    std::string sheetName;  // at most 32 bytes
    int recordLength = 0;   // 1..8192 for fixed-length jobs, 0 for CSV
    bool explicitOffsets = false;
};

struct ColumnFormat {
    int width = 0;  // characters; 0 takes the default width
    double fontSize = 11.0;
    bool bold = false;
    bool italic = false;
    int align = 0;  // 0 general, 1 left, 2 centre, 3 right
    int attrNo = 0;  // filled when the workbook is created
};

enum ConditionOperator : int {
    kOpUnrecognised = -1,
    kOpNone = 0,
    kOpEqual = 1,
    kOpNotEqual = 2,
    kOpGreater = 3,
    kOpGreaterEqual = 4,
    kOpLess = 5,
    kOpLessEqual = 6,
};

struct FieldDef {
    std::string name;  // heading; at most 127 bytes
    int attribute = 0;
    int length = 0;  // after normalisation; -1 when unusable
    int decimals = 0;
    int offset = 0;
    int op = kOpNone;
    double numberValue = 0.0;
    std::string textValue;
};

struct FieldFile {
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxFields = 256;
    static constexpr int kMaxRecordLength = 8192;

    SheetDescription sheet;
    std::vector<ColumnFormat> columns = std::vector<ColumnFormat>(kMaxColumns);
    std::vector<FieldDef> fields;
    // Field line being read (from 1), 0 while in the heading line; kept for the closing message.
    int lineNumber = 0;
};

int operatorFromText(const std::string& text);
// Applies one column format ("W12/F9.5/B/R") to a column.
void applyColumnFormat(ColumnFormat& column, const std::string& format);

// Reads a field file for a CSV job (csv) or a fixed-length job. Returns 0,
// 131 (cannot be opened), 132 (fields longer than the record), 133 (malformed)
// or 134 (attribute not allowed in CSV jobs).
int parseFieldFile(const std::string& path, bool csv, FieldFile& out);

}  // namespace tmo
