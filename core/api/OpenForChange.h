#pragma once
// Books that start from an existing workbook: a book made from a template,
// and opening a file for change in place or into a second file. Each open
// belongs to the slot of its book.
#include <string>

namespace xls {

// Creates a book that will be written to newFileName and loads the template
// into it; the template's other streams are carried over when it is written. The handle, -1 (no slot, too many sheets, encrypted, cannot
// write) or -5001 when the template cannot be read.
int createFromTemplate(const std::string& newFileName, const std::string& templateFileName);

// Opens fileName for change: into otherFileName when it is not empty (and
// fileName as a read book beside it), else in place. The handle or -1.
int openForChange(const std::string& fileName, const std::string& otherFileName);
// Ends a book: write != 0 writes it (XM_Close), else discards it
// (XM_Cancel), and a book made by openForChange ends its open with it.
// The result of the close or cancel.
int finishOpen(int handle, bool write);
// Whether handle holds a book made by openForChange that is not yet ended.
bool openActive(int handle);

// While an in-place open is prepared and until it ends, marker cells keep their text.
bool inPlaceOpenActive();

}  // namespace xls
