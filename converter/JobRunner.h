#pragma once
// Runs one conversion job at a time and keeps what the getters report.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/MessagePresenter.h"
#include "converter/OutputBook.h"

namespace tmo {

// Runs a job on option words (the C functions split an option string first).
int runJob(const std::vector<std::string>& words);
// Splits an option string into words and runs a job on them.
int runOptionString(std::string_view options);

int lastResult();
void setLastResult(int code);
// Data rows written by the last job that got as far as creating its workbook.
int rowsWritten();

// The closing message of a result: rows for 0 and 10, the field file line for 133 and 134.
ClosingMessage closingMessage(int result, int rows, int lineNumber);

// The workbook the jobs write; tests put a recording book in place. Null
// restores the core's current book.
void setOutputBookFactory(std::function<std::unique_ptr<OutputBook>()> factory);

}  // namespace tmo
