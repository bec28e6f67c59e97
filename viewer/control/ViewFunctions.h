#pragma once
// The process-wide state behind the _View functions, for the library's own code and tests.
#include <gtk/gtk.h>

#include <string>

namespace control {

// Controls made by the library's own code (windows, temporary controls) alive.
int componentLibraryCount();
// Counts a control the library's own code made (+1) or released (-1).
void countComponentLibrary(int delta);
// _ViewCreateClass calls minus _ViewReleaseClass calls.
int viewClassCount();
// The viewer widget type ("ExcelVistrel1_0").
GType viewerWidgetType();
// The default settings of the calls with no window.
const std::string& defaultUrlName();
int defaultZoom();

}  // namespace control
