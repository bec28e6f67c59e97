/*
 * Takes a job from its option words to a result code, a closing message and a row count. Both
 * entry points go through runWith(), which claims the process-wide busy flag, runs the job, shows
 * the message and releases the flag. The file-level variables keep the message setting, last
 * result and row count beyond the call, so they can be queried afterwards.
 */
#include "converter/JobRunner.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "converter/ConversionJob.h"
#include "converter/ConversionRun.h"
#include "converter/ResultCodes.h"

namespace tmo {
namespace {

// Process-wide, as the C interface has it: one job at a time.
std::atomic<bool> busy{false};
bool messageFlag = true;
int lastResultCode = 0;
int rowCount = 0;
std::function<std::unique_ptr<OutputBook>()> bookFactory;

void present(int result, int lineNumber) {
    if (messageFlag) messagePresenter().show(closingMessage(result, rowCount, lineNumber));
}

using WordSource = std::function<std::vector<std::string>()>;

int runClaimed(const WordSource& words, int& lineNumber) {
    // The words are produced here, inside the claim and the try block of runWith(), so an
    // exception while splitting them becomes a result code too.
    const ConversionJob job = parseOptionWords(words());
    messageFlag = job.showMessage;
    // A job refused here does not reach ConversionRun, so lineNumber stays 0 and rowCount keeps
    // its former value.
    if (int rc = validate(job); rc != kSuccess) return rc;
    std::unique_ptr<OutputBook> book = bookFactory ? bookFactory() : makeCurrentBook();
    ConversionRun conversion(job, *book, rowCount);
    const int result = conversion.run();
    lineNumber = conversion.lineNumber();
    return result;
}

int runWith(const WordSource& words) {
    // exchange() tests and sets in one step, so only one of two callers goes on; the refused one
    // must leave busy set.
    if (busy.exchange(true)) {
        present(kBusy, 0);
        lastResultCode = kBusy;
        return kBusy;
    }
    // Set back before the options are read, so a failure while parsing them is shown even if the
    // previous job was silent.
    messageFlag = true;
    int lineNumber = 0;
    int result;
    try {
        result = runClaimed(words, lineNumber);
    } catch (...) {  // in practice only an allocation fails
        result = kNoMemory;
    }
    // busy is still set here, so a job started while the message is up gets kBusy.
    try {
        present(result, lineNumber);
    } catch (...) {
        // A message that cannot be shown does not change the outcome.
    }
    busy = false;
    lastResultCode = result;
    return result;
}

}  // namespace

int runJob(const std::vector<std::string>& words) {
    return runWith([&] { return words; });
}

int runOptionString(std::string_view options) {
    return runWith([&] { return splitOptionWords(options); });
}

int lastResult() { return lastResultCode; }
void setLastResult(int code) { lastResultCode = code; }
int rowsWritten() { return rowCount; }

ClosingMessage closingMessage(int result, int rows, int lineNumber) {
    ClosingMessage m;
    m.caption = "EXCEL Transmo";
    char head[32];
    if (result == kSuccess || result == kRowLimit) {
        m.text = closingText(result) + "[" + std::to_string(rows) + "件]\n";
        m.icon = MessageIcon::None;
    } else if (result == kFieldFileSyntax || result == kNotForCsv || result == kCsvFieldCount ||
               result == kCsvDataStopped) {
        std::snprintf(head, sizeof head, "[%03d]", result);
        m.text = head + closingText(result) + "(Line:" + std::to_string(lineNumber) + ")";
        m.icon = MessageIcon::Warning;
    } else {
        std::snprintf(head, sizeof head, "[%03d]", result);
        m.text = head + closingText(result) + "\n";
        m.icon = MessageIcon::Warning;
    }
    return m;
}

// An empty factory brings makeCurrentBook() back into use.
void setOutputBookFactory(std::function<std::unique_ptr<OutputBook>()> factory) { bookFactory = std::move(factory); }

}  // namespace tmo
