/*
 * Keeps the presenter and the progress observer that a job reports to, one of each for the whole
 * process. Both are borrowed pointers; without a presenter, messages go to standard error, and
 * without an observer callers get null.
 */
#include "converter/MessagePresenter.h"

#include <cstdio>

namespace tmo {
namespace {
StderrPresenter defaultPresenter;
MessagePresenter* presenter = nullptr;
ProgressObserver* observer = nullptr;
}  // namespace

void StderrPresenter::show(const ClosingMessage& message) {
    // Line feeds at the end of the text are dropped so that exactly one closes the output.
    std::string line = message.caption + ": " + message.text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void setMessagePresenter(MessagePresenter* p) { presenter = p; }
MessagePresenter& messagePresenter() { return presenter ? *presenter : defaultPresenter; }

void setProgressObserver(ProgressObserver* o) { observer = o; }
ProgressObserver* progressObserver() { return observer; }

}  // namespace tmo
