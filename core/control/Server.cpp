// The in-process server functions of the core library.
#include "common/control/Server.h"

#include "core/control/XlsControl.h"

namespace {

// The one description the functions below share, so registering, unregistering and creating agree
// on the identifiers.
const control::ServerClass xlsClass = {control::kXlsClassId, control::kXlsProgId, control::kXlsProgIdIndependent,
                                       &control::XlsControl::create};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t DllRegisterServer(void) { return control::registerServer(xlsClass); }

__attribute__((visibility("default"))) int32_t DllUnregisterServer(void) {
    return control::unregisterServer(xlsClass);
}

// classId is passed on with the class description, and createObject answers for both the status
// and the object.
__attribute__((visibility("default"))) int32_t DllGetClassObject(const char* classId, XlsAutoObject** object) {
    return control::createObject(xlsClass, classId, object);
}

// 1 is COM's S_FALSE: the host is told to keep the library loaded.
__attribute__((visibility("default"))) int32_t DllCanUnloadNow(void) { return 1; }

}  // extern "C"
