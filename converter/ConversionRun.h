#pragma once
// The body of a job: reads the field file, creates the workbook, writes the
// headings and one row per accepted record.
#include "converter/ConversionJob.h"
#include "converter/OutputBook.h"

namespace tmo {

class ConversionRun {
public:
    static constexpr int kSheetCount = 16;  // sheets the core is asked to make
    static constexpr int kBiff8RowLimit = 65535;
    static constexpr int kBiff5RowLimit = 16383;

    // rowsWritten is set to 0 once the workbook exists and counts data rows from there.
    ConversionRun(const ConversionJob& job, OutputBook& book, int& rowsWritten)
        : job_(job), book_(book), rowsWritten_(rowsWritten) {}

    // The result code of the job (the options were already validated).
    int run();
    // The field file line being read when the field file was found faulty (0 = heading line),
    // or the input line of a CSV job stopped by a line that does not fit the fields.
    int lineNumber() const { return lineNumber_; }

private:
    int convert();

    const ConversionJob& job_;
    OutputBook& book_;
    int& rowsWritten_;
    int lineNumber_ = 0;
    bool bookOpen_ = false;
};

// Text without its trailing single-byte and double-byte blanks.
size_t lengthWithoutTrailingBlanks(const std::string& text);

}  // namespace tmo
