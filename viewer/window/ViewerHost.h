#pragma once
// A small stand-in for the viewer control: it owns (or shares) a document
// and a view window, stores zoom and grid mode, opens books and prints
// them through CUPS.
//
// PreViewWindow is the separate viewer window: a top-level window titled
// "Excel Vistrel Ver1.0" with menu 4001 as its menu bar and a host inside.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "viewer/ViewerApi.h"
#include "viewer/ViewerDocument.h"
#include "viewer/print/GtkPrintUi.h"
#include "viewer/print/SheetPrinter.h"
#include "viewer/window/ExcelVist.h"
#include "viewer/window/ViewWindow.h"

namespace viewer::window {

class NPVISTREL_API ViewerHost final : public IExcelVist {
public:
    // With a document of its own.
    ViewerHost();
    // Drawing another host's document, which it neither closes nor deletes;
    // the owner must outlive this host.
    explicit ViewerHost(ViewerDocument& shared);
    ~ViewerHost() override;

    ViewWindow& window() { return *window_; }
    ViewerDocument& document() { return *document_; }
    // The window this host's view lives in, for dialogs it opens.
    void setOwnerWindow(GtkWindow* owner) {
        owner_ = owner;
        printUi_.setOwner(owner);
    }
    print::SheetPrinter& printer() { return printer_; }

    int get_Zoom() override;
    void put_Zoom(int zoom) override;
    bool get_ModeGrid() override { return grid_; }
    void put_ModeGrid(bool grid) override;
    // Numbers as their number formats show them (false: the plain display).
    bool get_Formatted() const { return document_->formatted(); }
    void put_Formatted(bool formatted);
    int DoPrint(int startSheet, int endSheet) override;
    bool get_SetPrint() override;
    int PreView(int x, int y, int width, int height) override;
    void About() override;
    void put_UrlName(const std::string& name) override;
    const std::string& urlName() const { return name_; }

    // What put_UrlName reports when a book cannot be opened: the core's
    // message for its error number.
    static std::string coreMessage();

private:
    std::unique_ptr<ViewerDocument> owned_;
    ViewerDocument* document_;
    std::unique_ptr<ViewWindow> window_;
    GtkWindow* owner_ = nullptr;
    std::string name_;
    int zoom_ = 100;
    bool grid_ = true;
    print::GtkPrintUi printUi_;
    print::SheetPrinter printer_{printUi_};
};

// Where the separate viewer window goes: width -1 means 600 x 400; with a
// height of 0 and an owner, the owner's place and size; kept above the owner.
NPVISTREL_API void placePreViewWindow(GtkWindow* window, GtkWindow* owner, int x, int y, int width, int height);

class NPVISTREL_API PreViewWindow {
public:
    // width -1: 600 x 400. With a height of 0 and an owner, the owner's place
    // and size. shared: the document to show (another host's), or null for
    // one of its own.
    PreViewWindow(GtkWindow* owner, ViewerDocument* shared, int zoom, bool grid, int x, int y, int width,
                  int height);
    ~PreViewWindow();
    PreViewWindow(const PreViewWindow&) = delete;
    PreViewWindow& operator=(const PreViewWindow&) = delete;

    GtkWindow* window() const { return window_; }
    ViewerHost& host() { return *host_; }
    // Shows the window and returns when it is closed.
    void runModal();
    void show();
    bool closed() const { return window_ == nullptr; }

private:
    GtkWindow* window_ = nullptr;
    std::unique_ptr<ViewerHost> host_;
    GMainLoop* loop_ = nullptr;
};

}  // namespace viewer::window
