// The process-wide diagnostics sink.
#include "xlsqrb2.h"

#include "common/CallLock.h"
#include "platform/Diagnostics.h"

extern "C" {

void XE_SetDiagnostics(XE_DiagnosticSink sink, void* user) {
    const xls::CallLock lock;
    platform::setDiagnosticSink(sink, user);
}

}  // extern "C"
