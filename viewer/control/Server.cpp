// The in-process server functions of the viewer library.
#include "common/control/Server.h"

#include "viewer/control/VistControl.h"

namespace {

const control::ServerClass vistClass = {control::kVistClassId, control::kVistProgId, control::kVistProgIdIndependent,
                                        &control::VistControl::create};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t DllRegisterServer(void) { return control::registerServer(vistClass); }

__attribute__((visibility("default"))) int32_t DllUnregisterServer(void) {
    return control::unregisterServer(vistClass);
}

__attribute__((visibility("default"))) int32_t DllGetClassObject(const char* classId, XlsAutoObject** object) {
    return control::createObject(vistClass, classId, object);
}

__attribute__((visibility("default"))) int32_t DllCanUnloadNow(void) { return 1; }

}  // extern "C"
