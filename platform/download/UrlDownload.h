#pragma once
// Downloading one URL without blocking: libcurl's multi interface with its
// sockets and timer watched by the GLib main loop of the thread that starts
// the download. Pieces of data and the final result arrive on that thread,
// from its main loop, never from inside start().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// True when the name is a URL the viewer downloads itself: it begins with
// "HTTP://", "HTTPS://" or "FILE://", in any case.
bool isDownloadUrl(std::string_view name);

class UrlDownload {
public:
    struct Limits {
        long maxRedirects = 5;
        // A body longer than this is a failure (endless or hostile servers).
        std::int64_t maxBytes = std::int64_t{512} << 20;
        long connectSeconds = 30;
        // A transfer slower than one byte a second for this long is a failure.
        long stallSeconds = 120;
    };
    // Called for each piece as it arrives; returning false stops the download
    // as a failure (the receiver could not keep the bytes).
    using DataFunction = std::function<bool(const char* bytes, std::size_t length)>;
    // Called once at the end: ok, or the reason it failed. The download object
    // may be destroyed (or restarted) from inside this call.
    using DoneFunction = std::function<void(bool ok, const std::string& reason)>;

    UrlDownload(DataFunction onData, DoneFunction onDone);
    UrlDownload(DataFunction onData, DoneFunction onDone, Limits limits);
    // Stops a running download; no callback follows.
    ~UrlDownload();
    UrlDownload(const UrlDownload&) = delete;
    UrlDownload& operator=(const UrlDownload&) = delete;

    // Stops a running download (silently) and starts one for the URL. Only
    // http, https and file URLs are fetched; redirects go to http and https
    // only; certificates are verified. False when the transfer could not even
    // be set up (the reason then comes through onDone from the main loop).
    bool start(const std::string& url);
    // Stops a running download; no callback follows.
    void stop();
    bool running() const;

private:
    struct Transfer;
    void finish(bool ok, const std::string& reason);
    DataFunction onData_;
    DoneFunction onDone_;
    Limits limits_;
    std::unique_ptr<Transfer> transfer_;
};

}  // namespace platform
