// Attribute functions: each records one value in the attribute set of the
// selected book id and applies the whole set to the cells of the position.
#include <string>

#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/Guard.h"
#include "core/api/XlsTargets.h"

using namespace xls;

namespace {

// The common steps: move to the position (a new position starts a new set),
// record the value, apply the set.
template <typename Record>
int putAttribute(const char* position, Record&& record) {
    return guardedXls([&] {
        return withSelected([&](AttrState& s) {
            // moveTo has to come before record: at a new position it clears the set, and would
            // wipe a value recorded earlier.
            if (int rc = moveTo(s, position); rc != 0) return rc;
            // The value stays in the set even if applying it fails. A font style put at "B2" and
            // then a back colour at "b2" apply both to the cell; the colour put at "C3" instead
            // applies alone.
            record(s.attributes);
            return applyAttributes(s, position);
        });
    });
}

int putText(std::string AttrSet::*field, const char* value, const char* position) {
    // This return lies outside guardedXls, so the code is converted by xlsResult here. Null is
    // refused before the position or the set changes; an empty string is accepted as a value.
    if (!value) return xlsResult(kBadParameter);
    // The assignment copies the characters into the set, so the caller's buffer is not needed
    // after the call.
    return putAttribute(position, [&](AttrSet& a) { a.*field = value; });
}

// The member pointer selects the field, so one body serves all the int attributes. The value is
// not checked here; it is first converted when applyAttributes builds the look.
int putInt(int AttrSet::*field, int value, const char* position) {
    return putAttribute(position, [&](AttrSet& a) { a.*field = value; });
}

// Wrap, fit and merge: -1 (a caller's "true") means 1.
int putSwitch(int AttrSet::*field, int value, const char* position) {
    // Only -1 is translated: 0 stays 0 and 2 stays 2. For merge this matters, since
    // applyAttributes merges on exactly 1.
    return putInt(field, value == -1 ? 1 : value, position);
}

}  // namespace

extern "C" {

int XlsPutFormat(const char* format, const char* position) {
    const CallLock lock;
    return putText(&AttrSet::format, format, position);
}
int XlsPutFontName(const char* name, const char* position) {
    const CallLock lock;
    return putText(&AttrSet::fontName, name, position);
}
int XlsPutFontPoint(double points, const char* position) {
    const CallLock lock;
    // The size is a double and does not fit putInt's int member pointer, so it is recorded through
    // putAttribute directly.
    return putAttribute(position, [&](AttrSet& a) { a.fontSize = points; });
}
int XlsPutFontColor(int colour, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::fontColor, colour, position);
}
int XlsPutFontStyle(int style, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::fontStyle, style, position);
}
int XlsPutFontULine(int underline, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::fontUnderline, underline, position);
}
int XlsPutLineTop(int line, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::lineTop, line, position);
}
int XlsPutLineBottom(int line, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::lineBottom, line, position);
}
int XlsPutLineLeft(int line, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::lineLeft, line, position);
}
int XlsPutLineRight(int line, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::lineRight, line, position);
}
int XlsPutLineLeftUp(int line, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::lineLeftUp, line, position);
}
int XlsPutLineRightUp(int line, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::lineRightUp, line, position);
}
int XlsPutPattern(int pattern, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::pattern, pattern, position);
}
int XlsPutBackColor(int colour, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::backColor, colour, position);
}
int XlsPutPosHorz(int horz, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::posHorz, horz, position);
}
int XlsPutPosVert(int vert, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::posVert, vert, position);
}
int XlsPutPosTurn(int turn, const char* position) {
    const CallLock lock;
    return putInt(&AttrSet::turn, turn, position);
}
int XlsPutOverReturn(int wrap, const char* position) {
    const CallLock lock;
    return putSwitch(&AttrSet::wrap, wrap, position);
}
int XlsPutFit(int fit, const char* position) {
    const CallLock lock;
    return putSwitch(&AttrSet::fit, fit, position);
}
int XlsPutJoint(int merge, const char* position) {
    const CallLock lock;
    // Once merge is 1 it stays in the set, and later attribute calls at the same position also
    // treat each rectangle as one area. A position of a single cell fails with kBadParameter until
    // merge is put to another value or the set starts afresh.
    return putSwitch(&AttrSet::merge, merge, position);
}

}  // extern "C"
