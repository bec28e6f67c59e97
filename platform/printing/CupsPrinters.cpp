/*
 * Lists the scheduler's printers and streams print jobs to them over one blocking CUPS connection.
 * Queries build an IPP request naming the attributes in kPrinterAttributes, and readPrinters turns
 * the response into PrinterInfo records. A job goes through startJob, any number of write calls,
 * then finish; a job destroyed before that is cancelled. Jobs and queries share the connection's
 * http_, so a job must not outlive its connection, and its document should be ended before another
 * request uses the same connection.
 */
#include "platform/printing/CupsPrinters.h"

#include <cups/cups.h>

#include <algorithm>

namespace platform::printing {

namespace {

// Gives up a request the scheduler does not answer within the timeout.
int giveUp(http_t*, void*) { return 0; }

// Used for responses alone: cupsDoRequest takes over the request it is given and frees it, so
// wrapping a request as well would free it twice.
struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// Each name here has a branch in readPrinters. An attribute the response lacks leaves that
// PrinterInfo field at its default.
const char* const kPrinterAttributes[] = {
    "printer-name", "printer-state", "printer-is-accepting-jobs", "printer-make-and-model", "printer-location",
    "printer-info", "media-source-supported", "printer-resolution-default", "media-col-default",
};

// The first value of an attribute, or an empty string when the attribute or its value is absent.
// The string belongs to the response, so it is copied before the response is deleted.
std::string text(ipp_attribute_t* attr) {
    const char* value = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return value ? value : "";
}

// The printers described by the attribute groups of a response.
std::vector<PrinterInfo> readPrinters(ipp_t* response) {
    std::vector<PrinterInfo> list;
    // Points into list, whose storage may move when it grows. That is harmless because the pointer
    // is set anew at every emplace_back.
    PrinterInfo* current = nullptr;
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr; attr = ippNextAttribute(response)) {
        // CUPS puts a separator with another group tag between two neighbouring printer groups.
        // Meeting it ends the current record, so the next printer attribute opens a new one;
        // without this reset two printers would merge.
        if (ippGetGroupTag(attr) != IPP_TAG_PRINTER) {
            current = nullptr;
            continue;
        }
        if (!current) current = &list.emplace_back();
        const char* name = ippGetName(attr);
        if (!name) continue;
        const std::string_view key = name;
        if (key == "printer-name") {
            current->name = text(attr);
        } else if (key == "printer-state") {
            const int state = ippGetInteger(attr, 0);
            // Every value other than idle and processing reads as stopped.
            current->state = state == IPP_PSTATE_IDLE ? "待機中" : state == IPP_PSTATE_PROCESSING ? "印刷中" : "停止中";
        } else if (key == "printer-is-accepting-jobs") {
            current->accepting = ippGetBoolean(attr, 0) != 0;
        } else if (key == "printer-make-and-model") {
            current->kind = text(attr);
        } else if (key == "printer-location") {
            current->location = text(attr);
        } else if (key == "printer-info") {
            current->comment = text(attr);
        } else if (key == "media-source-supported") {
            for (int i = 0; i < ippGetCount(attr); ++i)
                if (const char* s = ippGetString(attr, i, nullptr)) current->sources.emplace_back(s);
        } else if (key == "printer-resolution-default") {
            ipp_res_t units{};
            int y = 0;
            const int x = ippGetResolution(attr, 0, &y, &units);
            // Converts dots per centimetre to dots per inch in whole numbers, so 118 per cm gives
            // 118 * 254 / 100 = 299.
            current->dpi = units == IPP_RES_PER_CM ? y * 254 / 100 : y;
            if (current->dpi <= 0) current->dpi = x;
        } else if (key == "media-col-default") {
            // The collection stays owned by the response and is not deleted here. A margin that is
            // absent stays 0, and a negative one is raised to 0.
            if (ipp_t* col = ippGetCollection(attr, 0)) {
                if (ipp_attribute_t* m = ippFindAttribute(col, "media-left-margin", IPP_TAG_INTEGER))
                    current->leftMargin = std::max(0, ippGetInteger(m, 0));
                if (ipp_attribute_t* m = ippFindAttribute(col, "media-top-margin", IPP_TAG_INTEGER))
                    current->topMargin = std::max(0, ippGetInteger(m, 0));
            }
        }
    }
    // A printer without a name cannot be addressed by a later request, so it is dropped. This is
    // also what lets describe report none for such a response.
    list.erase(std::remove_if(list.begin(), list.end(), [](const PrinterInfo& p) { return p.name.empty(); }),
               list.end());
    return list;
}

// The name is percent-encoded into the path, so "A B" ends in /printers/A%20B. The host is a fixed
// localhost because the URI only identifies the queue; the request itself travels over the open
// connection.
std::string printerUri(const std::string& name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.c_str());
    return uri;
}

}  // namespace

std::unique_ptr<CupsConnection> CupsConnection::open(int timeoutMs) {
    int cancel = 0;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, &cancel);
    if (!http) return nullptr;
    // CUPS takes seconds, so 5000 becomes 5.0. The lower bound of 1 ms keeps the limit positive
    // for a zero or negative argument.
    httpSetTimeout(http, std::max(1, timeoutMs) / 1000.0, giveUp, nullptr);
    return std::unique_ptr<CupsConnection>(new CupsConnection(http));
}

// Any Job must be gone by now, since its destructor may still send requests through http_.
CupsConnection::~CupsConnection() { httpClose(http_); }

std::string CupsConnection::lastError() {
    const char* message = cupsLastErrorString();
    return message ? message : "";
}

std::optional<std::string> CupsConnection::defaultPrinter() {
    const char* name = cupsGetDefault2(http_);
    if (!name || !*name) return std::nullopt;
    return std::string(name);
}

std::vector<PrinterInfo> CupsConnection::printers() {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
    IppPtr response(cupsDoRequest(http_, request, "/"));
    // Status codes up to this one are IPP's successful range. A failed request gives an empty
    // list, just as a scheduler without printers does.
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) return {};
    return readPrinters(response.get());
}

std::optional<PrinterInfo> CupsConnection::describe(const std::string& name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(name).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
    IppPtr response(cupsDoRequest(http_, request, "/"));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) return std::nullopt;
    std::vector<PrinterInfo> list = readPrinters(response.get());
    if (list.empty()) return std::nullopt;
    return list.front();
}

std::unique_ptr<CupsConnection::Job> CupsConnection::startJob(const std::string& printer, const std::string& title,
                                                              const std::string& format, int copies,
                                                              const std::string& source) {
    cups_option_t* options = nullptr;
    int count = 0;
    if (copies > 1) count = cupsAddOption("copies", std::to_string(copies).c_str(), count, &options);
    if (!source.empty()) count = cupsAddOption("media-source", source.c_str(), count, &options);
    const int id = cupsCreateJob(http_, printer.c_str(), title.c_str(), count, options);
    // cupsCreateJob has already sent the options, so they are freed before the id is tested and
    // neither path leaks them.
    cupsFreeOptions(count, options);
    if (id <= 0) return nullptr;
    // The Job exists before its document is started, so a refused document still leaves an owner
    // that can cancel the created job.
    std::unique_ptr<Job> job(new Job(*this, printer, id));
    if (cupsStartDocument(http_, printer.c_str(), id, title.c_str(), format.c_str(), 1) != HTTP_STATUS_CONTINUE) {
        job->cancel();
        return nullptr;
    }
    return job;
}

CupsConnection::Job::~Job() {
    if (open_) cancel();
}

bool CupsConnection::Job::write(const void* data, size_t size) {
    if (!open_) return false;
    // A failed write leaves the job open, so the destructor still cancels it unless the caller
    // finishes it.
    return cupsWriteRequestData(owner_.http_, static_cast<const char*>(data), size) == HTTP_STATUS_CONTINUE;
}

bool CupsConnection::Job::finish() {
    if (!open_) return false;
    // Cleared before the request, so even a failed finish is not repeated and the destructor sends
    // no cancel.
    open_ = false;
    return cupsFinishDocument(owner_.http_, printer_.c_str()) <= IPP_STATUS_OK_CONFLICTING;
}

void CupsConnection::Job::cancel() {
    if (!open_) return;
    open_ = false;
    // The document request ends first, so that the connection can carry the cancel.
    cupsFinishDocument(owner_.http_, printer_.c_str());
    cupsCancelJob2(owner_.http_, printer_.c_str(), id_, 0);
}

}  // namespace platform::printing
