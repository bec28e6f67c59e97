#pragma once
// Where the library's messages to the user go: standard error unless a
// program (the viewer, with its dialogs) installs its own presenter.
#include <memory>
#include <string_view>

namespace platform {

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Title and text in UTF-8. Called when memory may be exhausted: must not throw.
    virtual void show(std::string_view title, std::string_view text) noexcept = 0;
};

// Shows a message through the installed presenter.
void presentMessage(std::string_view title, std::string_view text) noexcept;

// Installs a presenter; null restores the standard-error one. Returns the previous
// presenter (null when it was the standard-error one).
std::unique_ptr<MessagePresenter> setMessagePresenter(std::unique_ptr<MessagePresenter> presenter);

}  // namespace platform
