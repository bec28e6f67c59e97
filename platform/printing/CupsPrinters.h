#pragma once
// The printers of the CUPS scheduler named by the usual client settings
// (CUPS_SERVER, client.conf; the local socket by default), and print jobs
// streamed to them. Every request is bounded by the connection's timeout, so
// a scheduler that stops answering ends the call with a failure instead of
// hanging. Texts are UTF-8.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _http_s http_t;

namespace platform::printing {

struct PrinterInfo {
    std::string name;
    std::string state;     // "待機中", "印刷中" or "停止中"
    std::string kind;      // make and model
    std::string location;
    std::string comment;   // the printer's description
    bool accepting = true;
    std::vector<std::string> sources;  // paper sources the printer names
    int dpi = 0;           // default resolution, 0 when the printer gives none
    // Unprintable margins of the default media in hundredths of a millimetre.
    int leftMargin = 0, topMargin = 0;
};

class CupsConnection {
public:
    // Connects to the scheduler within timeoutMs (also the limit of each
    // later request); null when it does not answer.
    static std::unique_ptr<CupsConnection> open(int timeoutMs = 5000);
    ~CupsConnection();
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;

    // The default destination (the user's choice, else the scheduler's); none when there is none.
    std::optional<std::string> defaultPrinter();
    std::vector<PrinterInfo> printers();
    std::optional<PrinterInfo> describe(const std::string& name);

    // A job whose one document is streamed in pieces.
    class Job {
    public:
        ~Job();  // a job not finished is cancelled
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        int id() const { return id_; }
        bool write(const void* data, size_t size);
        // Ends the document; false when the scheduler did not take it.
        bool finish();
        void cancel();

    private:
        friend class CupsConnection;
        Job(CupsConnection& owner, std::string printer, int id) : owner_(owner), printer_(std::move(printer)), id_(id) {}
        CupsConnection& owner_;
        std::string printer_;
        int id_;
        bool open_ = true;
    };
    // Creates a job and starts its document (MIME type format); null when
    // the printer refuses it. copies above 1 and source (a name from the
    // printer's sources) are passed on as job options.
    std::unique_ptr<Job> startJob(const std::string& printer, const std::string& title, const std::string& format,
                                  int copies, const std::string& source);
    // The scheduler's last message.
    static std::string lastError();

private:
    explicit CupsConnection(http_t* http) : http_(http) {}
    http_t* http_;
};

}  // namespace platform::printing
