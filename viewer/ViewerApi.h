#pragma once
// Classes of the viewer library that programs built on it (the render tool,
// the window, printing) use directly.
#define NPVISTREL_API __attribute__((visibility("default")))
