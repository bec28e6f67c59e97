// The in-process server functions of the converter library.
#include "common/control/Server.h"

#include "converter/control/TmoControl.h"

namespace {

const control::ServerClass tmoClass = {control::kTmoClassId, control::kTmoProgId, control::kTmoProgIdIndependent,
                                       &control::TmoControl::create};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t DllRegisterServer(void) { return control::registerServer(tmoClass); }

__attribute__((visibility("default"))) int32_t DllUnregisterServer(void) {
    return control::unregisterServer(tmoClass);
}

__attribute__((visibility("default"))) int32_t DllGetClassObject(const char* classId, XlsAutoObject** object) {
    return control::createObject(tmoClass, classId, object);
}

__attribute__((visibility("default"))) int32_t DllCanUnloadNow(void) { return 1; }

}  // extern "C"
