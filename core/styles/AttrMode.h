#pragma once
// Process-wide switch: when on, writes and single-cell attribute settings do
// not combine a new look with a cell's existing one.
namespace xls {
bool attributeMode();
void setAttributeMode(bool on);
}  // namespace xls
