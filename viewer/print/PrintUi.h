#pragma once
// What printing shows the user: the progress of a run with its stop button,
// the progress of a book still loading, the printer-setup dialog and the
// print dialog offered when a printer cannot be opened. GtkPrintUi shows
// them as GTK dialogs; tests answer them from a script.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printing/CupsPrinters.h"

namespace viewer::print {

class PrintProgress {
public:
    virtual ~PrintProgress() = default;
    virtual void setSheet(const std::string& name) = 0;  // UTF-8
    virtual void setPage(int page) = 0;
    // Set once the user pressed the stop button.
    virtual bool cancelled() const = 0;
    // Lets the user interface handle one waiting event.
    virtual void processOneEvent() = 0;
};

// A printer and paper source as the user chose them.
struct PrinterChoice {
    std::string printer;
    int paperSource = 0;  // 1-based position in the printer's sources, 0 for none
};

class PrintUi {
public:
    virtual ~PrintUi() = default;
    // The modeless progress dialog of a run; file is the book's name.
    virtual std::unique_ptr<PrintProgress> showProgress(const std::string& file) = 0;
    // The printer-setup dialog, started from current; none when cancelled.
    virtual std::optional<PrinterChoice> setupPrinter(const std::vector<platform::printing::PrinterInfo>& printers,
                                                      const PrinterChoice& current) = 0;
    // The print dialog of a run whose printer could not be opened; none when cancelled.
    virtual std::optional<PrinterChoice> choosePrinter(const std::vector<platform::printing::PrinterInfo>& printers,
                                                       const PrinterChoice& current) = 0;
    // The load progress dialog titled title until loaded() holds (true) or
    // the user stops it (false).
    virtual bool waitForLoad(const std::string& title, const std::function<bool()>& loaded) = 0;
};

// Printing without anyone to ask: nothing is shown, nothing stops a run, the
// dialogs count as cancelled, a book still loading is not waited for.
class SilentPrintUi final : public PrintUi {
public:
    std::unique_ptr<PrintProgress> showProgress(const std::string&) override { return std::make_unique<Quiet>(); }
    std::optional<PrinterChoice> setupPrinter(const std::vector<platform::printing::PrinterInfo>&,
                                              const PrinterChoice&) override {
        return std::nullopt;
    }
    std::optional<PrinterChoice> choosePrinter(const std::vector<platform::printing::PrinterInfo>&,
                                               const PrinterChoice&) override {
        return std::nullopt;
    }
    bool waitForLoad(const std::string&, const std::function<bool()>& loaded) override { return loaded(); }

private:
    struct Quiet final : PrintProgress {
        void setSheet(const std::string&) override {}
        void setPage(int) override {}
        bool cancelled() const override { return false; }
        void processOneEvent() override {}
    };
};

}  // namespace viewer::print
