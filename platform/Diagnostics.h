#pragma once
// Where the libraries report what they noticed in damaged input (a
// compound-file complaint, a record that failed a check). Nothing is
// reported until a program installs a sink; the libraries never write to the
// terminal on their own.
#include <string>

namespace platform {

using DiagnosticSink = void (*)(const char* message, void* user);

// Installs the sink (null: reports are dropped again).
void setDiagnosticSink(DiagnosticSink sink, void* user);
// Hands one message to the sink, if there is one.
void diagnose(const std::string& message);

}  // namespace platform
