/*
 * Holds one flag that starts off and changes only through setAttributeMode.
 */
#include "core/styles/AttrMode.h"

namespace xls {
namespace {
bool modeOn = false;
}
bool attributeMode() { return modeOn; }
void setAttributeMode(bool on) { modeOn = on; }
}  // namespace xls
