/*
 * Sends a message to the presenter held in one process-wide slot, or writes it to standard error
 * as "title: text" and a newline while the slot is empty.
 */
#include "platform/MessagePresenter.h"

#include <unistd.h>

namespace platform {
namespace {

std::unique_ptr<MessagePresenter>& installed() {
    static std::unique_ptr<MessagePresenter> presenter;
    return presenter;
}

// Plain write(2) calls: nothing here allocates.
void writeAll(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void presentMessage(std::string_view title, std::string_view text) noexcept {
    if (MessagePresenter* p = installed().get()) {
        p->show(title, text);
        return;
    }
    writeAll(title);
    writeAll(": ");
    writeAll(text);
    writeAll("\n");
}

std::unique_ptr<MessagePresenter> setMessagePresenter(std::unique_ptr<MessagePresenter> presenter) {
    // Moved out before the slot is overwritten; the assignment below would otherwise destroy the
    // old presenter instead of handing it back.
    std::unique_ptr<MessagePresenter> previous = std::move(installed());
    installed() = std::move(presenter);
    return previous;
}

}  // namespace platform
