/*
 * Downloads a URL with curl's multi interface driven by the GLib main loop. start() configures the
 * handles; curl then asks through callbacks for socket watches and a timer, and when those fire
 * they call back into curl, which hands the bytes to onData_. After each such step
 * reportWhenDone() looks for the end of the transfer, and finish() destroys the Transfer before
 * calling onDone_. A failed set-up reaches onDone_ from an idle source, while stop() ends a
 * transfer without calling it.
 */
#include "platform/download/UrlDownload.h"

#include <curl/curl.h>
#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace platform {

bool isDownloadUrl(std::string_view name) {
    for (std::string_view scheme : {"http://", "https://", "file://"}) {
        if (name.size() >= scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), name.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    }
    return false;
}

namespace {

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The scheme in small letters: "HTTP://host/x" becomes "http://host/x".
std::string normalised(const std::string& url) {
    std::string out = url;
    const size_t colon = out.find("://");
    if (colon != std::string::npos)
        std::transform(out.begin(), out.begin() + static_cast<long>(colon), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// One running transfer: the curl handles and the main-loop sources watching
// them. Destroying it removes every source and frees the handles.
struct UrlDownload::Transfer {
    UrlDownload* owner = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // The GLib source watching each socket; in this map and the two ids below, a source is listed
    // only while it still has to be removed, and 0 means none.
    std::map<curl_socket_t, guint> watches;
    guint timer = 0;
    guint setupFailure = 0;
    std::int64_t received = 0;
    bool tooLong = false;
    bool refused = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // Removing the handle lets curl drop its sockets and timer through the
        // callbacks below; whatever source is left goes after it.
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        for (const auto& [socket, id] : watches) g_source_remove(id);
        if (timer) g_source_remove(timer);
        if (setupFailure) g_source_remove(setupFailure);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }

    static size_t onBytes(char* bytes, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t length = size * count;
        t->received += static_cast<std::int64_t>(length);
        // Counted here as well as limited through curl's option, because a server need not
        // announce a size. With maxBytes 100, chunks of 60 and 50 bytes make 110: the second is
        // refused and does not reach onData_. Exactly 100 bytes pass.
        if (t->received > t->owner->limits_.maxBytes) {
            t->tooLong = true;
            return 0;  // any other count than length ends the transfer
        }
        if (!t->owner->onData_(bytes, length)) {
            t->refused = true;
            return 0;
        }
        return length;
    }

    static int onSocketChange(CURL*, curl_socket_t socket, int what, void* self, void*) {
        auto* t = static_cast<Transfer*>(self);
        // A watch's conditions are fixed when it is made, so a change of interest replaces the old
        // watch with a new one.
        if (auto found = t->watches.find(socket); found != t->watches.end()) {
            g_source_remove(found->second);
            t->watches.erase(found);
        }
        if (what == CURL_POLL_REMOVE) return 0;
        int condition = G_IO_ERR | G_IO_HUP;
        if (what & CURL_POLL_IN) condition |= G_IO_IN;
        if (what & CURL_POLL_OUT) condition |= G_IO_OUT;
        t->watches[socket] = g_unix_fd_add(socket, static_cast<GIOCondition>(condition), onSocketReady, t);
        return 0;
    }

    static int onTimerChange(CURLM*, long milliseconds, void* self) {
        auto* t = static_cast<Transfer*>(self);
        // curl wants one timer at a time: a new value replaces the old one and a negative one
        // cancels it. Even 0 goes through the main loop, because curl must not be re-entered from
        // its own callback.
        if (t->timer) g_source_remove(t->timer);
        t->timer = milliseconds < 0 ? 0 : g_timeout_add(static_cast<guint>(milliseconds), onTimer, t);
        return 0;
    }

    static gboolean onSocketReady(gint socket, GIOCondition condition, gpointer self) {
        auto* t = static_cast<Transfer*>(self);
        int events = 0;
        if (condition & G_IO_IN) events |= CURL_CSELECT_IN;
        if (condition & G_IO_OUT) events |= CURL_CSELECT_OUT;
        if (condition & (G_IO_ERR | G_IO_HUP)) events |= CURL_CSELECT_ERR;
        int running = 0;
        curl_multi_socket_action(t->multi, socket, events, &running);
        t->reportWhenDone();  // may destroy t
        // GLib does not revive a source removed during its own dispatch, so this value does no
        // harm if the watch is already gone.
        return G_SOURCE_CONTINUE;
    }

    static gboolean onTimer(gpointer self) {
        auto* t = static_cast<Transfer*>(self);
        // Cleared before curl runs, since curl may set a new timer during the call: onTimerChange
        // would otherwise try to remove this source, and clearing later would lose the new id.
        t->timer = 0;
        int running = 0;
        curl_multi_socket_action(t->multi, CURL_SOCKET_TIMEOUT, 0, &running);
        t->reportWhenDone();  // may destroy t
        return G_SOURCE_REMOVE;
    }

    static gboolean onSetupFailure(gpointer self) {
        auto* t = static_cast<Transfer*>(self);
        t->setupFailure = 0;
        t->owner->finish(false, "the download could not be set up");
        return G_SOURCE_REMOVE;
    }

    // When curl says the transfer ended: the result goes to the owner, which
    // destroys this transfer before calling back.
    void reportWhenDone() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            const CURLcode result = message->data.result;
            // Our own refusals are checked first, because curl reports them merely as a write
            // error.
            std::string reason;
            if (tooLong)
                reason = "the download is larger than " + std::to_string(owner->limits_.maxBytes) + " bytes";
            else if (refused)
                reason = "the downloaded data could not be stored";
            else if (result != CURLE_OK)
                reason = error[0] ? error : curl_easy_strerror(result);
            // reason is a separate string, as the error buffer is destroyed with this transfer
            // inside finish(). No member may be touched afterwards.
            owner->finish(result == CURLE_OK, reason);
            return;
        }
    }
};

UrlDownload::UrlDownload(DataFunction onData, DoneFunction onDone)
    : UrlDownload(std::move(onData), std::move(onDone), Limits{}) {}

UrlDownload::UrlDownload(DataFunction onData, DoneFunction onDone, Limits limits)
    : onData_(std::move(onData)), onDone_(std::move(onDone)), limits_(limits) {}

UrlDownload::~UrlDownload() = default;

void UrlDownload::stop() { transfer_.reset(); }

bool UrlDownload::running() const { return transfer_ != nullptr; }

void UrlDownload::finish(bool ok, const std::string& reason) {
    DoneFunction done = onDone_;  // the callback may destroy this object
    transfer_.reset();
    // transfer_ is already empty here, so the callback sees running() as false and may call
    // start() again.
    done(ok, reason);
}

bool UrlDownload::start(const std::string& url) {
    // A transfer still running is dropped without its onDone_ being called.
    stop();
    initialiseCurl();
    transfer_ = std::make_unique<Transfer>();
    Transfer& t = *transfer_;
    t.owner = this;
    t.multi = curl_multi_init();
    t.easy = curl_easy_init();
    const std::string target = normalised(url);
    bool ready = t.multi && t.easy;
    // After the first option that fails, ready stays false and the remaining ones are skipped.
    auto set = [&](CURLoption option, auto value) {
        if (ready) ready = curl_easy_setopt(t.easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, target.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https,file");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, limits_.maxRedirects);
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
    set(CURLOPT_CONNECTTIMEOUT, limits_.connectSeconds);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, limits_.stallSeconds);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_USERAGENT, "ExcelVistrel1.0");
    set(CURLOPT_ERRORBUFFER, t.error);
    set(CURLOPT_WRITEFUNCTION, &Transfer::onBytes);
    set(CURLOPT_WRITEDATA, &t);
    if (ready) {
        // The callbacks must be in place before the handle is added, as adding it already calls
        // the timer callback.
        curl_multi_setopt(t.multi, CURLMOPT_SOCKETFUNCTION, &Transfer::onSocketChange);
        curl_multi_setopt(t.multi, CURLMOPT_SOCKETDATA, &t);
        curl_multi_setopt(t.multi, CURLMOPT_TIMERFUNCTION, &Transfer::onTimerChange);
        curl_multi_setopt(t.multi, CURLMOPT_TIMERDATA, &t);
        // Adding the handle sets curl's timer; the transfer begins from the main loop.
        ready = curl_multi_add_handle(t.multi, t.easy) == CURLM_OK;
    }
    if (!ready) {
        if (t.multi && t.easy) curl_multi_remove_handle(t.multi, t.easy);
        if (t.easy) curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        // The failure is reported from the main loop, so onDone_ is not called from inside
        // start(). Until then running() stays true, and stop() cancels the report. easy was set to
        // null above so that the destructor does not free it twice; multi is left to the
        // destructor.
        t.setupFailure = g_idle_add(&Transfer::onSetupFailure, &t);
    }
    return ready;
}

}  // namespace platform
