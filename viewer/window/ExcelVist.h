#pragma once
// The commands a viewer window hands to the control that owns it: zoom and
// grid mode (the control stores them), printing, another window, the About
// box and opening a book. Named after the control's dispatch interface; the
// window keeps a plain pointer and never owns the control.
#include <string>

namespace viewer::window {

class IExcelVist {
public:
    virtual ~IExcelVist() = default;

    // Zoom in percent; values outside 20..600 are ignored.
    virtual int get_Zoom() = 0;
    virtual void put_Zoom(int zoom) = 0;
    virtual bool get_ModeGrid() = 0;
    virtual void put_ModeGrid(bool grid) = 0;
    // Prints sheets start..end (-1: the current sheet); 0 on success, else the error result.
    virtual int DoPrint(int startSheet, int endSheet) = 0;
    // The printer settings dialog; true when the user confirmed it.
    virtual bool get_SetPrint() = 0;
    // Another window over this one showing the same book (0 sizes: the owner's place).
    virtual int PreView(int x, int y, int width, int height) = 0;
    virtual void About() = 0;
    // Opens the named book (a local path, UTF-8 on this system); an empty name closes it.
    virtual void put_UrlName(const std::string& name) = 0;
};

}  // namespace viewer::window
