#pragma once
// XF record bodies read back into a cell look: the inverse of the packing in
// XfRecord.h for every field the packing stores.
#include <cstddef>
#include <cstdint>

#include "core/records/CellAttr.h"
#include "core/records/XfRecord.h"

namespace xls::records {

// Writes font, format, alignment, wrap, borders, colours and fill (BIFF8
// also rotation, indent, shrink-to-fit, merge and the diagonal; BIFF5 the
// orientation) of an XF body into attr; protection and the fields of the
// other version keep their values. A short body (reported) reads as if
// zero-filled.
void decodeXf(const uint8_t* data, size_t length, bool biff8, CellAttr& attr);
// The same from the fields of a decoded XF.
void xfLook(const XfFields& xf, bool biff8, CellAttr& attr);

}  // namespace xls::records
