#pragma once
// Printing of a viewer control: the printer settings it keeps and the three
// operations a control exposes.
//
//   SheetPrinter printer(ui);                 // ui: GtkPrintUi, or a test's script
//   printer.doPrint(document, urlName, a, b); // DoPrint: sheets a..b, one CUPS job each
//   printer.setPrint();                       // SetPrint: the printer-setup dialog
//   printer.printDC(document, device);        // _PrintDC: the current sheet's pages on a device
//   printer.settingsBytes() / putSettingsBytes(bytes)   // _get_DEVMODE / _put_DEVMODE
//   printer.namesBytes()                                // the printer-names block
//   printer.clearChosen();                    // a new non-empty UrlName
//
// doPrint: a = -1 prints the document's current sheet, b = -1 only sheet a;
// sheets past the book's end are left out. Each sheet goes to the printer
// chosen with setPrint (or the scheduler's default) as a PDF job named
// "ExcelVistrel1.0", on the paper and in the orientation of the sheet's own
// page settings (A4 portrait at 100 % for a sheet without any). Page
// numbers run on across the sheets of one run. Failures are told through
// platform::presentMessage and end the run; doPrint always returns 0 (a
// control reports bad arguments itself, before calling it).
//
// printDC draws the document's current sheet, cut into pages, on any device
// (see PrintDevice); the paper is the stored settings', taken from the
// sheet when none is stored. Everything runs on the caller's thread; the
// progress dialog's events are handled between rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/ViewerApi.h"
#include "viewer/print/PrintDevice.h"
#include "viewer/print/PrintUi.h"
#include "viewer/print/PrinterSettings.h"

namespace viewer {
class ViewerDocument;
}

namespace viewer::print {

// A sheet's page settings as the core gives them.
struct PageSetup {
    int paper = 9;
    int scale = 100;
    int options = 2;                 // 2: portrait
    int left = 0, top = 0, right = 0, bottom = 0;  // millimetres
};
NPVISTREL_API PageSetup readPageSetup(ViewerDocument& document);

// A book still arriving: printing waits for it with the load progress dialog.
struct PendingLoad {
    std::function<bool()> inProgress;
    std::function<void()> stop;
};

class NPVISTREL_API SheetPrinter {
public:
    static constexpr const char* kJobName = "ExcelVistrel1.0";

    explicit SheetPrinter(PrintUi& ui, SettingsForm form = SettingsForm::Byte);
    ~SheetPrinter();
    SheetPrinter(const SheetPrinter&) = delete;
    SheetPrinter& operator=(const SheetPrinter&) = delete;

    // Limit of every request to the scheduler.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    int doPrint(ViewerDocument& document, const std::string& urlName, int start, int end,
                const PendingLoad* pending = nullptr);
    bool setPrint();
    void printDC(ViewerDocument& document, PrintDevice& device);

    // The settings from the default printer ("プリンタの設定が行われていません" when there is none).
    void takeDefaultSettings();
    // The current sheet's paper and orientation into the settings.
    void applyPageSettings(ViewerDocument& document);

    const PrinterSettings& settings() const { return settings_; }
    const PrinterNames& names() const { return names_; }
    std::vector<uint8_t> settingsBytes() const { return settings_.toBytes(form_); }
    // False (nothing changed) when the bytes are not a settings record.
    bool putSettingsBytes(std::span<const uint8_t> bytes);
    std::vector<uint8_t> namesBytes() const { return names_.toBytes(form_); }
    bool printerChosen() const { return chosen_; }
    // As a confirmed setup dialog would: that printer from now on.
    void choosePrinter(const std::string& name);
    // Whether the last doPrint printed every sheet it was asked for.
    bool lastRunCompleted() const { return completed_; }
    void clearChosen() { chosen_ = false; }
    int paperSource() const { return paperSource_; }
    int pageCounter() const { return pageCounter_; }

private:
    struct SheetJob;
    void printRun(ViewerDocument& document, const std::string& urlName, int start, int end);
    std::unique_ptr<SheetJob> openDevice(const std::string& printer);
    std::vector<platform::printing::PrinterInfo> listPrinters();
    bool cancelRequested();
    void fillMissingDimensions(PrinterSettings& settings) const;
    void orientPaper(const PageSetup& setup);

    PrintUi& ui_;
    SettingsForm form_;
    PrinterSettings settings_;
    PrinterNames names_;
    bool chosen_ = false;
    int paperSource_ = 0;
    int pageCounter_ = 0;
    bool completed_ = false;
    int timeoutMs_ = 5000;
    std::unique_ptr<PrintProgress> progress_;
};

}  // namespace viewer::print
