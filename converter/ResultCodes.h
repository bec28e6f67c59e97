#pragma once
// Result codes of a conversion job and their texts (UTF-8).
#include <string>

namespace tmo {

enum ResultCode : int {
    kSuccess = 0,
    kRowLimit = 10,
    kBusy = 100,
    kNoMemory = 101,
    kNoCodeTable = 102,
    kNoInputName = 111,
    kNoOutputName = 112,
    kBadFieldFile = 113,  // also a field with an unusable length
    kNoFileKind = 114,
    kConflictingOptions = 115,
    kInputUnreadable = 121,
    kInputEmpty = 122,  // has texts, never reported
    kFieldFileUnreadable = 131,
    kRecordLength = 132,
    kFieldFileSyntax = 133,
    kNotForCsv = 134,
    kFieldTooLong = 141,
    kCannotCreate = 142,
    kHeadingFailed = 143,
    kWriteFailed = 144,     // the workbook could not be written when the book was closed
    kCsvFieldCount = 145,   // a CSV line holds fewer or more values than the field file has fields
    kCsvDataStopped = 146,  // a control character ended the CSV data before its end
};

// Text of the closing message for a code ("その他のエラー" for unknown codes).
std::string closingText(int code);
// Text that _ConvGetErrorMessage gives; empty for 0, "存在しないエラーです(n)" for unknown codes.
std::string errorText(int code);

}  // namespace tmo
