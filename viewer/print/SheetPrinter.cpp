/*
 * Prints sheets of a workbook as PDF jobs on CUPS printers and keeps the printer settings between
 * runs. doPrint makes sure the document is open and hands over to printRun, which for each sheet
 * puts the paper into settings_, opens a PDF device of that size, starts the job and lets printDC
 * draw the pages. The paper size must therefore be in settings_ before openDevice is called. While
 * chosen_ is false, takeDefaultSettings refills settings_ from the scheduler. progress_ exists
 * only during printRun and carries a cancel into the row loop of printDC.
 */
#include "viewer/print/SheetPrinter.h"

#include <algorithm>
#include <utility>

#include "common/PaperTable.h"
#include "platform/CodePage.h"
#include "platform/MessagePresenter.h"
#include "platform/printing/CupsPrinters.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/SheetView.h"
#include "xlsqrb2.h"

namespace viewer::print {

using platform::presentMessage;
using platform::printing::CupsConnection;
using platform::printing::PrinterInfo;

namespace {

constexpr const char* kTitlePrint = "印刷";
constexpr int kDefaultDpi = 600;
constexpr int kPortraitFlag = 2;

// The first of the next page (column or row) after the page starting at
// first, or -1 when the rest fitted: the item that reaches past the edge or
// starts on it begins the next page, and a page always moves on by one at least.
template <class SizeOf>
int nextPageStart(int first, int count, int origin, int extent, SizeOf sizeOf) {
    // With origin 0, extent 100 and items of 40 the sum runs 40, 80, 120 and stops with item at 3,
    // so item 2 begins the next page.
    long long position = origin;
    int item = first;
    while (item < count && position <= origin + extent) position += sizeOf(item++);
    if (position <= origin + extent) return -1;
    const int next = std::max(item - 1, first + 1);
    // An oversized last item gives first + 1 == count, so the result is -1 and the caller's loop
    // ends.
    return next < count ? next : -1;
}

}  // namespace

PageSetup readPageSetup(ViewerDocument& document) {
    PageSetup setup;
    document.selectSheet();
    int paper = 0, scale = 0, options = 0;
    int margins[4] = {0, 0, 0, 0};
    // Any other result, or a negative paper, leaves the struct's defaults in place, with zero
    // margins.
    if (XlsGetPageMode(document.currentSheet, &paper, &scale, &options, margins) == 1 && paper >= 0) {
        // Without page settings a sheet prints on A4 at 100 %.
        setup.paper = paper > 0 ? paper : xls::paper::kA4;
        // A scale out of range becomes 100, not the nearest limit: 500 gives 100, not 400.
        setup.scale = scale >= 10 && scale <= 400 ? scale : 100;
        setup.options = options;
        setup.left = std::max(0, margins[0]);
        setup.top = std::max(0, margins[1]);
        setup.right = std::max(0, margins[2]);
        setup.bottom = std::max(0, margins[3]);
    }
    return setup;
}

// Ties one sheet's PDF output to its CUPS job. Members are destroyed in reverse order, so the
// device, whose callback writes through this object, goes while the job and connection still
// exist.
struct SheetPrinter::SheetJob {
    std::unique_ptr<CupsConnection> connection;
    PrinterInfo info;
    std::unique_ptr<CupsConnection::Job> job;
    std::vector<unsigned char> pending;  // what the document made before its job started
    std::unique_ptr<PrintDevice> device;

    bool write(const unsigned char* data, size_t size) {
        // Held bytes count as written; trouble with sending them shows only in start().
        if (!job) {
            pending.insert(pending.end(), data, data + size);
            return true;
        }
        return job->write(data, size);
    }
    bool start(const std::string& printer, int copies, int source) {
        // source counts from 1, so 2 picks sources[1]; the size check keeps a number past the
        // printer's list from indexing beyond it.
        const std::string sourceName =
            source > 0 && size_t(source) <= info.sources.size() ? info.sources[size_t(source - 1)] : "";
        job = connection->startJob(printer, kJobName, "application/pdf", copies, sourceName);
        if (!job) return false;
        // The held bytes go out before any page is drawn, which keeps the PDF stream in order;
        // from here on write() passes straight to the job.
        const bool written = pending.empty() || job->write(pending.data(), pending.size());
        pending.clear();
        return written;
    }
};

SheetPrinter::SheetPrinter(PrintUi& ui, SettingsForm form) : ui_(ui), form_(form) {}
SheetPrinter::~SheetPrinter() = default;

// Parses into a separate object first, so a bad record cannot leave settings_ half changed.
// chosen_ stays as it is: without a chosen printer the next run or setup dialog calls
// takeDefaultSettings over these values.
bool SheetPrinter::putSettingsBytes(std::span<const uint8_t> bytes) {
    std::optional<PrinterSettings> settings = PrinterSettings::fromBytes(bytes, form_);
    if (!settings) return false;
    settings_ = std::move(*settings);
    names_.device = settings_.deviceName;
    return true;
}

void SheetPrinter::fillMissingDimensions(PrinterSettings& settings) const {
    // Fills in only when both are zero; a record that gives just one dimension keeps it.
    if (settings.paperWidth == 0 && settings.paperLength == 0)
        xls::paper::paperDimensions(settings.paperSize, settings.paperWidth, settings.paperLength);
}

void SheetPrinter::takeDefaultSettings() {
    std::optional<PrinterInfo> info;
    if (auto connection = CupsConnection::open(timeoutMs_)) {
        if (std::optional<std::string> name = connection->defaultPrinter()) info = connection->describe(*name);
    }
    // No connection, no default printer and a failed description all end here, with settings_ and
    // names_ unchanged.
    if (!info) {
        presentMessage(kTitlePrint, "プリンタの設定が行われていません");
        return;
    }
    PrinterSettings settings;
    settings.fixedSize = PrinterSettings::fixedSizeOf(form_);
    settings.deviceName = info->name;
    settings.orientation = PrinterSettings::kPortrait;
    settings.paperSize = xls::paper::kA4;
    settings.copies = 1;
    fillMissingDimensions(settings);
    settings_ = std::move(settings);
    names_ = PrinterNames{"CUPS", info->name, "ipp"};
}

void SheetPrinter::orientPaper(const PageSetup& setup) {
    settings_.paperSize = xls::paper::printerPaperCode(setup.paper);
    // Looked up afresh on each call, so the swap below starts from the upright size and repeated
    // calls do not turn the paper back. Landscape A4 goes from 2100 x 2970 tenths of a millimetre
    // to 2970 x 2100.
    xls::paper::paperDimensions(settings_.paperSize, settings_.paperWidth, settings_.paperLength);
    if (setup.options & kPortraitFlag) {
        settings_.orientation = PrinterSettings::kPortrait;
    } else {
        settings_.orientation = PrinterSettings::kLandscape;
        std::swap(settings_.paperWidth, settings_.paperLength);
    }
}

void SheetPrinter::applyPageSettings(ViewerDocument& document) {
    if (!document.isOpen()) {
        // Without an open book the whole record is reset, device name included.
        settings_ = PrinterSettings{};
        return;
    }
    orientPaper(readPageSetup(document));
}

std::vector<PrinterInfo> SheetPrinter::listPrinters() {
    auto connection = CupsConnection::open(timeoutMs_);
    return connection ? connection->printers() : std::vector<PrinterInfo>{};
}

bool SheetPrinter::setPrint() {
    if (!chosen_) takeDefaultSettings();
    std::optional<PrinterChoice> choice = ui_.setupPrinter(listPrinters(), {settings_.deviceName, paperSource_});
    if (!choice) return false;
    choosePrinter(choice->printer);
    settings_.paperSource = choice->paperSource;
    // Kept apart from settings_ because printRun clears settings_.paperSource at its start and
    // restores it from here for each sheet.
    paperSource_ = choice->paperSource;
    return true;
}

void SheetPrinter::choosePrinter(const std::string& name) {
    settings_.deviceName = name;
    // Only zero fields are filled in, so values from an earlier record survive a change of
    // printer.
    if (settings_.fixedSize == 0) settings_.fixedSize = PrinterSettings::fixedSizeOf(form_);
    if (settings_.paperSize == 0) settings_.paperSize = xls::paper::kA4;
    if (settings_.copies == 0) settings_.copies = 1;
    fillMissingDimensions(settings_);
    names_ = PrinterNames{"CUPS", name, "ipp"};
    chosen_ = true;
}

int SheetPrinter::doPrint(ViewerDocument& document, const std::string& urlName, int start, int end,
                          const PendingLoad* pending) {
    // Cleared first so that the early returns below count as a run that did not complete.
    completed_ = false;
    if (!document.isOpen()) {
        if (!pending || !pending->inProgress || !pending->inProgress()) {
            presentMessage(kTitlePrint, "ファイル名が設定されていません");
            return 0;
        }
        // The wait ends through the callback, which asks the document itself whether it has
        // opened; a false result stops the load and prints nothing.
        if (!ui_.waitForLoad(urlName, [&] { return document.isOpen(); })) {
            if (pending->stop) pending->stop();
            presentMessage(kTitlePrint, "読込を中止しました");
            return 0;
        }
    }
    printRun(document, urlName, start, end);
    return 0;
}

std::unique_ptr<SheetPrinter::SheetJob> SheetPrinter::openDevice(const std::string& printer) {
    if (printer.empty() || settings_.paperWidth <= 0 || settings_.paperLength <= 0) return nullptr;
    auto sheetJob = std::make_unique<SheetJob>();
    sheetJob->connection = CupsConnection::open(timeoutMs_);
    if (!sheetJob->connection) return nullptr;
    std::optional<PrinterInfo> info = sheetJob->connection->describe(printer);
    if (!info) return nullptr;
    sheetJob->info = std::move(*info);
    const int dpi = sheetJob->info.dpi > 0 ? sheetJob->info.dpi : kDefaultDpi;
    // The callback keeps this raw pointer. It stays valid when the unique_ptr is returned, since
    // the SheetJob itself does not move on the heap.
    SheetJob* target = sheetJob.get();
    // The printer's margins are in hundredths of a millimetre, 2540 to the inch: 508 at 600 dpi is
    // 120 dots. The job has not started yet, so output made here lands in pending.
    sheetJob->device = PrintDevice::pdfStream(
        [target](const unsigned char* data, size_t size) { return target->write(data, size); },
        settings_.paperWidth, settings_.paperLength, dpi, sheetJob->info.leftMargin * dpi / 2540,
        sheetJob->info.topMargin * dpi / 2540);
    if (!sheetJob->device) return nullptr;
    return sheetJob;
}

void SheetPrinter::printRun(ViewerDocument& document, const std::string& urlName, int start, int end) {
    if (!chosen_) takeDefaultSettings();
    settings_.fixedSize = PrinterSettings::fixedSizeOf(form_);
    settings_.paperSource = 0;
    if (start == -1) start = document.currentSheet;
    // Must follow the line above, so that -1 for both means the current sheet alone.
    const int last = end == -1 ? start : end;
    pageCounter_ = 0;
    progress_ = ui_.showProgress(urlName);
    const int remembered = document.currentSheet;

    bool dialogOffered = false;
    std::optional<std::string> dialogPrinter;  // the print dialog's choice, for sheets whose own printer fails
    bool ended = false;
    for (int i = std::max(0, start); i <= last && i < document.sheetCount(); ++i) {
        document.currentSheet = i;
        document.selectSheet();
        // Without a chosen printer this replaces settings_ for each sheet, undoing a printer
        // picked in the dialog below; dialogPrinter carries that choice on.
        if (!chosen_) takeDefaultSettings();
        std::string sheetName;
        document.getSheetName(i, sheetName);
        progress_->setSheet(platform::cp932ToUtf8(sheetName));
        applyPageSettings(document);
        if (paperSource_ > 0) settings_.paperSource = paperSource_;

        std::unique_ptr<SheetJob> sheetJob = openDevice(settings_.deviceName);
        std::string printer = settings_.deviceName;
        if (!sheetJob) {
            presentMessage(kTitlePrint, "デバイスコンテキストの取得失敗");
            if (!dialogOffered) {
                // The dialog comes up once per run; later sheets that fail go straight to
                // dialogPrinter.
                dialogOffered = true;
                std::optional<PrinterChoice> choice =
                    ui_.choosePrinter(listPrinters(), {settings_.deviceName, paperSource_});
                if (!choice) {
                    presentMessage("中止", "印刷を中止しました");
                    ended = true;
                    break;
                }
                dialogPrinter = choice->printer;
                settings_.deviceName = choice->printer;
                names_ = PrinterNames{"CUPS", choice->printer, "ipp"};
                paperSource_ = choice->paperSource;
                if (paperSource_ > 0) settings_.paperSource = paperSource_;
                applyPageSettings(document);
            }
            if (dialogPrinter) {
                printer = *dialogPrinter;
                sheetJob = openDevice(printer);
            }
            if (!sheetJob) {
                presentMessage("エラー", "プリンタがオープンできません");
                ended = true;
                break;
            }
        }
        const bool started = sheetJob->start(printer, settings_.copies, settings_.paperSource);
        if (started) printDC(document, *sheetJob->device);
        // The device must finish first, because its last PDF bytes still go through the job. If
        // that fails, the job is not finished.
        if (!started || !sheetJob->device->finish() || !sheetJob->job->finish()) {
            // Refused at the start, or the scheduler went away while the pages went out.
            sheetJob.reset();
            presentMessage("エラー", "プリンタがオープンできません");
            ended = true;
            break;
        }
        // Checked after the job is finished, so a sheet cancelled midway still ends its job with
        // the pages drawn so far, and only the later sheets are dropped.
        if (progress_->cancelled()) break;
    }
    document.currentSheet = remembered;
    document.selectSheet();
    // Read before progress_ is released. A run that ended on an error has already shown its
    // message, so the cancel message is left out for it.
    const bool cancelled = progress_->cancelled();
    completed_ = !ended && !cancelled;
    progress_.reset();
    if (cancelled && !ended) presentMessage(kTitlePrint, "印刷を中止しました");
}

// Without a progress dialog, as when printDC is called directly, nothing can cancel. A cancel that
// arrives in processOneEvent is reported by the next call, one row later.
bool SheetPrinter::cancelRequested() {
    if (!progress_) return false;
    if (progress_->cancelled()) return true;
    progress_->processOneEvent();
    return false;
}

void SheetPrinter::printDC(ViewerDocument& document, PrintDevice& device) {
    DrawingSurface& surface = device.surface();
    surface.setTransparentText();
    const int r = device.resolution();
    const PageSetup setup = readPageSetup(document);
    if (settings_.paperWidth <= 0 || settings_.paperLength <= 0) orientPaper(setup);

    SheetView view(document);
    view.setResolution(r);
    view.setGridMode(false);
    // Paper is in tenths of a millimetre, margins in whole ones. A4 width 2100 at 600 dpi is 4960
    // pixels; margins of 20 on both sides take 944, leaving 4016.
    const int width = int(static_cast<long long>(settings_.paperWidth) * 10 * r / 2540 -
                          static_cast<long long>(setup.left + setup.right) * 10 * r / 254);
    const int height = int(static_cast<long long>(settings_.paperLength) * 10 * r / 2540 -
                           static_cast<long long>(setup.top + setup.bottom) * 10 * r / 254);
    if (width <= 0 || height <= 0) return;  // margins wider than the paper: nothing fits
    view.setViewRect({0, 0, width, height});
    view.prepare(surface);
    view.layout(setup.scale);
    // Margins count from the paper's edge, but drawing starts at the device's offset: 20 mm at 600
    // dpi is 472 pixels, less an offset of 120 gives 352. A margin smaller than the offset becomes
    // 0.
    const int x0 = std::max(0, int(static_cast<long long>(setup.left) * 10 * r / 254) - device.offsetX());
    const int y0 = std::max(0, int(static_cast<long long>(setup.top) * 10 * r / 254) - device.offsetY());
    const Rect printable{x0, y0, x0 + width, y0 + height};
    // Rows are drawn only where they meet the printable area, which lies at the page origin.
    view.setUpdateRect(printable);
    // A row or column crossing the edge is cut here and drawn again from its start on the next
    // page.
    surface.clip(printable);

    const int columns = view.columnCount(), rows = view.rowCount();
    auto columnWidth = [&](int c) { return view.columnPixels(c); };
    auto rowHeight = [&](int row) { return view.rowPixels(row); };
    bool cancelled = false;
    // Pages run across the columns first, then down to the next band of rows; the -1 from
    // nextPageStart ends either loop.
    for (int bandRow = 0; bandRow >= 0 && bandRow < rows && !cancelled;
         bandRow = nextPageStart(bandRow, rows, y0, height, rowHeight)) {
        for (int firstColumn = 0; firstColumn >= 0 && firstColumn < columns;
             firstColumn = nextPageStart(firstColumn, columns, x0, width, columnWidth)) {
            ++pageCounter_;
            if (progress_) progress_->setPage(pageCounter_);
            device.startPage();
            long long before = 0;
            for (int c = 0; c < firstColumn; ++c) before += columnWidth(c);
            // Rows are painted from column 0, which is shifted left so that firstColumn lands on
            // x0: with x0 352 and 600 pixels of earlier columns it is -248.
            const int xColumn0 = int(x0 - before);
            // Fills of the page's rows all go down before any cells, so a later row's fill cannot
            // cover what an earlier row's cells drew.
            auto pass = [&](bool cells) {
                int y = y0;
                // The row above the page is painted too, ending at the top edge; the clip hides it
                // except for what reaches down into this page.
                if (cells && bandRow > 0) {
                    const int h = rowHeight(bandRow - 1);
                    view.paintRowCells(surface, xColumn0, h, bandRow - 1, y - h);
                }
                for (int row = bandRow; row < rows && y < y0 + height; ++row) {
                    const int h = rowHeight(row);
                    if (cells) {
                        view.paintRowCells(surface, xColumn0, h, row, y);
                    } else {
                        view.paintRowFills(surface, xColumn0, h, row, y);
                    }
                    y += h;
                    if (cancelRequested()) return false;
                }
                return true;
            };
            // A cancel during the fills skips the cells, yet endPage still runs to close the page
            // that was started.
            cancelled = !pass(false) || !pass(true);
            device.endPage();
            if (cancelled) break;
        }
    }
    surface.unclip();
}

}  // namespace viewer::print
