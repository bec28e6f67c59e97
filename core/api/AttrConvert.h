#pragma once
// The attribute set of an Xls book id as a cell look.
#include "core/api/AttrState.h"
#include "core/records/CellAttr.h"
#include "core/styles/CellFont.h"

namespace xls {

// The look the set asks for, without its font (which depends on the cell,
// see completeFont): number format through XM_FmtNo, alignment, turn, wrap,
// fit, merge, lines, diagonals and fill. 0, -33 when the format text is
// refused, -40 when memory ran out.
int lookOfSet(int handle, const AttrSet& set, CellAttr& look);

// The font the set asks for on a cell whose font is present: what the set
// gives, the rest from present.
FontInfo completeFont(const AttrSet& set, const FontInfo& present);

}  // namespace xls
