#pragma once
// The in-process server functions of a control library: registration in the
// xlsauto registry under the library's own file, and creation by class id.
#include "include/xlsauto.h"

namespace control {

struct ServerClass {
    const char* classId;
    const char* progId;
    const char* versionIndependentProgId;
    XlsAutoObject* (*create)();
};

int32_t registerServer(const ServerClass& c);
int32_t unregisterServer(const ServerClass& c);
int32_t createObject(const ServerClass& c, const char* classId, XlsAutoObject** object);

}  // namespace control
