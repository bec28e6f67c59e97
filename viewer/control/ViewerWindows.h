#pragma once
// The viewer windows alive: widgets a control took over with _CreateWindow2,
// each with its control. The _View functions find a window's control here by
// the pointer alone, so a stale or foreign pointer is never followed.
#include <gtk/gtk.h>

#include <map>
#include <string>

namespace control {

class VistControl;

std::map<GtkWidget*, VistControl*>& viewerWindows();
// The control of a viewer window, or null.
VistControl* controlOfWindow(const void* window);

// The property page ViewProp01 as a modal dialog over a UTF-8 name: false
// without a display or when cancelled (the name is then unchanged).
bool showUrlNamePage(std::string& name);
// Called with the page's dialog just before it runs (tests answer it).
void setUrlNamePageObserver(void (*observer)(GtkWidget* dialog));

}  // namespace control
