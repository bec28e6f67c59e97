#pragma once
// Where the closing message of a job goes: standard error by default; a
// dialog or a test puts its own presenter in place.
#include <string>

namespace tmo {

enum class MessageIcon { None, Warning };

struct ClosingMessage {
    std::string caption;  // UTF-8
    std::string text;     // UTF-8
    MessageIcon icon = MessageIcon::None;
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual void show(const ClosingMessage& message) = 0;
};

// Writes "caption: text" to standard error.
class StderrPresenter final : public MessagePresenter {
public:
    void show(const ClosingMessage& message) override;
};

// The presenter in use; null puts the standard error presenter back. The
// presenter is not owned and must outlive its use.
void setMessagePresenter(MessagePresenter* presenter);
MessagePresenter& messagePresenter();

// Observes a running job, for progress displays. Calls come every few
// thousand records and once at the end.
class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    virtual void progress(int rowsWritten, unsigned long long bytesRead, unsigned long long totalBytes, bool done) = 0;
};
void setProgressObserver(ProgressObserver* observer);
ProgressObserver* progressObserver();

}  // namespace tmo
