#pragma once
// Printing's dialogs in GTK: the modeless progress dialog "印刷中" (4600),
// the load progress dialog (4400), the printer-setup dialog "ﾌﾟﾘﾝﾀの設定"
// (4700) and the print dialog of a run whose printer could not be opened.
// Widgets that tests look for carry their dialog item numbers as names.
// Without a display nothing is shown: the run goes on as SilentPrintUi's.
#include <gtk/gtk.h>

#include "viewer/ViewerApi.h"
#include "viewer/print/PrintUi.h"

namespace viewer::print {

class NPVISTREL_API GtkPrintUi final : public PrintUi {
public:
    // owner: the window dialogs belong to; null takes the active window.
    explicit GtkPrintUi(GtkWindow* owner = nullptr) : owner_(owner) {}
    void setOwner(GtkWindow* owner) { owner_ = owner; }

    std::unique_ptr<PrintProgress> showProgress(const std::string& file) override;
    std::optional<PrinterChoice> setupPrinter(const std::vector<platform::printing::PrinterInfo>& printers,
                                              const PrinterChoice& current) override;
    std::optional<PrinterChoice> choosePrinter(const std::vector<platform::printing::PrinterInfo>& printers,
                                               const PrinterChoice& current) override;
    bool waitForLoad(const std::string& title, const std::function<bool()>& loaded) override;

private:
    GtkWindow* owner() const;
    std::optional<PrinterChoice> printerDialog(const char* title, bool setup,
                                               const std::vector<platform::printing::PrinterInfo>& printers,
                                               const PrinterChoice& current);
    GtkWindow* owner_;
    SilentPrintUi silent_;
};

}  // namespace viewer::print
