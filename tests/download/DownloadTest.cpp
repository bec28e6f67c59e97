// Downloads driven by the GLib main loop, against an HTTP server started on
// the loopback interface and against local files.
#include "platform/download/UrlDownload.h"

#include "MainLoop.h"
#include "download/TestHttpServer.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::UrlDownload;
using testing_support::runMainLoopFor;
using testing_support::runMainLoopUntil;

// The content expected from the server for a length of n. The pattern repeats every 251 bytes, so
// byte 251 is 0 again and byte 256 is 5. It therefore does not line up with blocks of 256 or 4096
// bytes, and a lost, repeated or swapped block shows.
std::string body(size_t n) {
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i % 251);
    return b;
}

// What one download delivered, collected on the main loop.
struct Received {
    std::string bytes;
    int pieces = 0;
    // A count rather than a flag, so that a second report of the same download is noticed.
    int done = 0;
    bool ok = false;
    std::string reason;
    std::vector<char> events;  // 'p' for a piece, 't' for a tick of another source
};

// The tests share one server process, started before the first of them and ended after the last.
class DownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<testing_support::TestHttpServer>(XLS_TEST_HTTP_SERVER);
        // Port 0 is how the server object says that it did not start.
        ASSERT_NE(server_->port(), 0) << "the test server did not start";
        port_ = server_->port();
    }
    // Destroying the object kills the server process and waits for it.
    static void TearDownTestSuite() { server_.reset(); }

    static std::string url(const std::string& path) { return server_->url(path); }

    // Both callbacks keep a reference to r, so r must outlive the download. The tests declare it
    // first for that reason.
    std::unique_ptr<UrlDownload> downloader(Received& r, UrlDownload::Limits limits = {}) {
        return std::make_unique<UrlDownload>(
            [&r](const char* bytes, size_t length) {
                r.bytes.append(bytes, length);
                ++r.pieces;
                r.events.push_back('p');
                // True asks for more; a receiver that returns false ends the download as a
                // failure, which a later test covers.
                return true;
            },
            [&r](bool ok, const std::string& reason) {
                ++r.done;
                r.ok = ok;
                r.reason = reason;
            },
            limits);
    }

    static inline std::unique_ptr<testing_support::TestHttpServer> server_;
    static inline int port_ = 0;
};

// The scheme is matched without regard to case and needs its full "://", so "http:/host" and a
// bare path are refused.
TEST(DownloadUrlTest, OnlyHttpHttpsAndFileNamesAreDownloaded) {
    const struct {
        const char* name;
        bool url;
    } cases[] = {
        {"http://host/a.xls", true}, {"HTTP://HOST/A.XLS", true}, {"https://host/a.xls", true},
        {"HttpS://host/a.xls", true}, {"file:///tmp/a.xls", true}, {"FILE:///tmp/a.xls", true},
        {"ftp://host/a.xls", false},  {"/tmp/a.xls", false},       {"http:/host", false},
        {"", false},                  {"http", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::isDownloadUrl(c.name), c.url) << c.name;
}

TEST_F(DownloadTest, EachOutcomeReachesTheCallerOnceFromTheMainLoop) {
    char dir[] = "/tmp/xls-download-XXXXXX";
    // mkdtemp writes the final name over the X characters, so dir has to be a writable array.
    ASSERT_TRUE(mkdtemp(dir));
    const std::string file = std::string(dir) + "/book.xls";
    std::ofstream(file, std::ios::binary) << body(3000);
    const std::string port = std::to_string(port_);
    // In the redirect case %3F and %3D keep "?n=777" inside the target instead of making it part
    // of the first request. The redirect to a file URL must fail although the same file downloads
    // when it is named directly.
    const struct {
        std::string url;
        bool ok;
        size_t length;
        std::string reason;  // a part of the reason given for a failure
    } cases[] = {
        {url("/bytes?n=100000"), true, 100000, ""},
        {"HTTP://127.0.0.1:" + port + "/bytes?n=1000", true, 1000, ""},
        {url("/slow?n=5000"), true, 5000, ""},
        {url("/redirect?to=/bytes%3Fn%3D777"), true, 777, ""},
        {"file://" + file, true, 3000, ""},
        {"FILE://" + file, true, 3000, ""},
        {url("/missing"), false, 0, "404"},
        {url("/broken"), false, 0, "500"},
        {url("/loop"), false, 0, "redirect"},
        {url("/redirect?to=file://" + file), false, 0, ""},
        {"file://" + std::string(dir) + "/none.xls", false, 0, ""},
        {"ftp://127.0.0.1:" + port + "/a.xls", false, 0, ""},
    };
    for (const auto& c : cases) {
        Received r;
        auto download = downloader(r);
        download->start(c.url);
        // start() may only begin the work. A result from inside it would reach callers that have
        // not finished setting up.
        EXPECT_EQ(r.done, 0) << c.url << ": the result came from inside start()";
        ASSERT_TRUE(runMainLoopUntil([&] { return r.done > 0; })) << c.url;
        // The loop runs on for a moment so that a second report would have time to arrive and be
        // counted.
        runMainLoopFor(50);
        EXPECT_EQ(r.done, 1) << c.url;
        EXPECT_EQ(r.ok, c.ok) << c.url << ": " << r.reason;
        EXPECT_FALSE(download->running()) << c.url;
        if (c.ok) {
            EXPECT_EQ(r.bytes, body(c.length)) << c.url;
        } else {
            // An empty expected reason is found in every string, so those cases check only that
            // the download fails.
            EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.url << ": " << r.reason;
            EXPECT_EQ(r.bytes, "") << c.url;
        }
    }
    // The file goes first, because rmdir removes only empty directories.
    std::remove(file.c_str());
    rmdir(dir);
}

TEST_F(DownloadTest, AClosedPortIsAFailure) {
    // A port that was bound and closed again: nobody listens there.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &size), 0);
    close(s);
    Received r;
    auto download = downloader(r);
    download->start("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/a.xls");
    ASSERT_TRUE(runMainLoopUntil([&] { return r.done > 0; }));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.empty());
}

TEST_F(DownloadTest, EndlessAndStalledBodiesEndAsFailures) {
    Received endless;
    UrlDownload::Limits small;
    // 1 << 20 is 1048576 bytes. Pieces that arrive before the limit may still be delivered, but
    // together they must not exceed it.
    small.maxBytes = 1 << 20;
    auto a = downloader(endless, small);
    a->start(url("/endless"));
    ASSERT_TRUE(runMainLoopUntil([&] { return endless.done > 0; }));
    EXPECT_FALSE(endless.ok);
    EXPECT_NE(endless.reason.find("larger than"), std::string::npos) << endless.reason;
    EXPECT_LE(endless.bytes.size(), size_t{1} << 20);

    Received stalled;
    UrlDownload::Limits impatient;
    impatient.stallSeconds = 1;
    auto b = downloader(stalled, impatient);
    b->start(url("/stall"));
    ASSERT_TRUE(runMainLoopUntil([&] { return stalled.done > 0; }));
    EXPECT_FALSE(stalled.ok);
    // The bytes sent before the stall were already handed over, so a receiver has to expect a
    // failure after partial data.
    EXPECT_EQ(stalled.bytes, body(10));
}

TEST_F(DownloadTest, StoppingOrStartingAgainEndsTheRunningDownloadSilently) {
    Received r;
    auto download = downloader(r);
    download->start(url("/stall"));
    // Having ten bytes proves that the download is under way, so stop() interrupts a running
    // transfer and not one still connecting.
    ASSERT_TRUE(runMainLoopUntil([&] { return r.bytes.size() == 10; }));
    download->stop();
    EXPECT_FALSE(download->running());
    runMainLoopFor(300);
    EXPECT_EQ(r.done, 0);

    // A second URL while the first still runs: only the second arrives.
    download->start(url("/stall"));
    // The receiver still holds the ten bytes of the stopped download, so ten more make 20.
    ASSERT_TRUE(runMainLoopUntil([&] { return r.bytes.size() == 20; }));
    download->start(url("/bytes?n=500"));
    ASSERT_TRUE(runMainLoopUntil([&] { return r.done > 0; }));
    runMainLoopFor(300);
    EXPECT_EQ(r.done, 1);
    EXPECT_TRUE(r.ok);
    // Bytes of the replaced download stay with the receiver: 10 + 10 + 500 = 510 + 10 in all, and
    // only the last download reports an end.
    EXPECT_EQ(r.bytes, body(10) + body(10) + body(500));

    // Destroyed while running: nothing is called afterwards.
    Received late;
    auto gone = downloader(late);
    gone->start(url("/slow?n=5000"));
    ASSERT_TRUE(runMainLoopUntil([&] { return late.pieces > 0; }));
    // late is still alive here, so a callback that came after the destruction would show in its
    // count.
    gone.reset();
    runMainLoopFor(300);
    EXPECT_EQ(late.done, 0);
}

// The result callback runs twice: the first time it restarts the object that is calling it, the
// second time it destroys it. After making that call, UrlDownload must therefore not rely on its
// own members still existing.
TEST_F(DownloadTest, TheCallerMayDropOrRestartTheDownloadFromItsResult) {
    std::unique_ptr<UrlDownload> download;
    int results = 0;
    std::string bytes;
    download = std::make_unique<UrlDownload>(
        [&](const char* b, size_t n) {
            bytes.append(b, n);
            return true;
        },
        [&](bool ok, const std::string&) {
            ++results;
            if (!ok)
                download->start(url("/bytes?n=300"));  // a failure retries elsewhere
            else
                download.reset();
        });
    download->start(url("/missing"));
    ASSERT_TRUE(runMainLoopUntil([&] { return results == 2; }));
    runMainLoopFor(300);
    EXPECT_EQ(results, 2);
    EXPECT_EQ(download, nullptr);
    // The failed first request must deliver nothing, not even the body of the error page, or the
    // bytes would not match.
    EXPECT_EQ(bytes, body(300));
}

TEST_F(DownloadTest, AReceiverThatCannotKeepTheBytesStopsTheDownload) {
    int results = 0;
    // Starts as true, so only the callback can turn it into the expected false.
    bool ok = true;
    UrlDownload download([](const char*, size_t) { return false; },
                         [&](bool success, const std::string&) {
                             ++results;
                             ok = success;
                         });
    download.start(url("/bytes?n=100000"));
    ASSERT_TRUE(runMainLoopUntil([&] { return results > 0; }));
    EXPECT_FALSE(ok);
}

// Pieces and timer ticks go into one list, whose order shows whether the loop was free between the
// pieces.
TEST_F(DownloadTest, OtherSourcesOfTheMainLoopRunBetweenThePieces) {
    Received r;
    auto download = downloader(r);
    const guint tick = g_timeout_add(
        5,
        [](gpointer events) -> gboolean {
            static_cast<std::vector<char>*>(events)->push_back('t');
            return G_SOURCE_CONTINUE;
        },
        &r.events);
    download->start(url("/slow?n=5000"));
    ASSERT_TRUE(runMainLoopUntil([&] { return r.done > 0; }));
    // The timer writes into r.events, so it must be gone before r is; from here on the list no
    // longer changes.
    g_source_remove(tick);
    ASSERT_TRUE(r.ok);
    // Between the first and the last piece the loop went on ticking.
    const std::string events(r.events.begin(), r.events.end());
    // For "tpttpt" first is 1 and last is 4, and the part between, "ptt", holds a tick. A body
    // that came in a single piece would leave an empty part and fail, hence the slow URL.
    const size_t first = events.find('p'), last = events.rfind('p');
    EXPECT_NE(events.substr(first, last - first).find('t'), std::string::npos) << events;
}

}  // namespace
