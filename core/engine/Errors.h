#pragma once
// Result codes of the engine: 0 or a handle on success, these on failure.
namespace xls {

enum XlError : int {
    kOk = 0,
    kCannotOpen = -1,
    kBadHandle = -2,
    kNotOpen = -3,
    kBadSheet = -4,
    kWriteFailed = -5,
    kWrongMode = -6,
    kCellNotFound = -7,
    kCachedError = -8,
    kBadLength = -31,
    kBadPosition = -32,
    kBadAttribute = -33,
    kBadParameter = -34,
    kNoSuchSheet = -35,
    kMarkerNotFound = -37,
    kTextReplaced = -38,  // stored, with "?" for characters a BIFF5 book cannot hold
    kNoMemory = -40,
    kNoMemoryXf = -41,
    kFormulaError = -100,
    kFormulaTooLong = -101,
};

}  // namespace xls
