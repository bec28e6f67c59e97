/*
 * Backs the entry points of a control library, each handed the ServerClass it serves. Registration
 * ties that class to this library's own file, and createObject calls the class's factory once the
 * requested id matches.
 */
#include "common/control/Server.h"

#include "common/control/Dispatch.h"
#include "common/control/ModuleVersion.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace control {

int32_t registerServer(const ServerClass& c) {
    const std::string file = ownModuleFile();
    // realpath gives an absolute path without links and fails for a file that does not exist.
    char resolved[PATH_MAX];
    if (file.empty() || !::realpath(file.c_str(), resolved))
        return DispatchObject::failWith(XLSAUTO_E_FAIL, "The library's own file is not known");
    return XlsAutoRegisterClass(c.progId, c.versionIndependentProgId, c.classId, resolved);
}

int32_t unregisterServer(const ServerClass& c) { return XlsAutoUnregisterClass(c.classId); }

int32_t createObject(const ServerClass& c, const char* classId, XlsAutoObject** object) {
    if (!object) return DispatchObject::failWith(XLSAUTO_E_INVALIDARG, "A place for the object is needed");
    *object = nullptr;
    // Ids match in any letter case; *object is already null if they differ.
    if (!classId || strcasecmp(classId, c.classId) != 0)
        return DispatchObject::failWith(XLSAUTO_E_CLASSNOTREG, "This library does not hold that class");
    *object = c.create();
    return *object ? XLSAUTO_OK : DispatchObject::failWith(XLSAUTO_E_OUTOFMEMORY, "Out of memory");
}

}  // namespace control
