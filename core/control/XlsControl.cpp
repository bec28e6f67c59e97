/*
 * Turns automation calls into calls of the Xls functions. A table ties member names to dispatch
 * ids, and call picks the function by id after converting the variants to text or numbers. The
 * object remembers a cell address, set through Cell or Pos, and cell members then work at that
 * address, so a script chooses the cell first. The results of most Xls calls are not looked at
 * directly: report afterwards reads the shared error number and turns it into the automation
 * status.
 */
#include "core/control/XlsControl.h"

#include "common/control/ModuleVersion.h"
#include "common/control/VariantReaders.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

#include <new>
#include <optional>
#include <vector>

namespace control {
namespace {

// The numbers are what clients bound by id send, so they must not change. A name without a number
// is one more than the name before it: idFontName is 0x4B1. Inserting a name inside a run would
// shift those after it.
enum : int32_t {
    // The standard dispatch id of an about box.
    idAbout = -552,
    idDumy = 0x60020001,
    idFormat = 0x4B0,
    idFontName,
    idFontPoint,
    idFontColor,
    idFontStyle,
    idFontULine,
    idLineTop,
    idLineBottom,
    idLineLeft,
    idLineRight,
    idLineLeftUp,
    idLineRightUp,
    idPattern,
    idBackColor,
    idPosHorz,
    idPosVert,
    idPosTurn,
    idOverReturn,
    idFit,
    idJoint,
    idDouble = 0x3E8,
    idLong,
    idStr,
    idFunc,
    idValue,
    idFunc2 = 0x64,
    idBox,
    idMove,
    idColWidth = 0x4E2,
    idRowHeight,
    idRefSheet,
    idSheetName,
    idModeGrid,
    idSheetNo,
    idDefFontName,
    idDefFontPoint,
    idCreateBook = 0xCE,
    idReadBook = 0xCF,
    // This run ends with idDelSheet at 0xCD, directly below idCreateBook at 0xCE, so another name
    // added to it would collide.
    idOpenBook = 0xC8,
    idCloseBook,
    idSelectBook,
    idPageMode,
    idAddSheet,
    idDelSheet,
    idSetMargin = 0xD0,
    idErrorNo = 0x44D,
    idErrorMessage = 0x44C,
    idCell = 0x456,
    idPos,
    idCell2,
    idPos2,
};

// Short forms to keep the table readable; a property that can be read and written combines G and
// P.
constexpr int M = XLSAUTO_METHOD, G = XLSAUTO_PROPERTYGET, P = XLSAUTO_PROPERTYPUT;

// The last two numbers are the fewest and the most arguments, the value of a property put not
// counted: CreateBook needs a name and takes up to three more. An id needs an entry here as well
// as a case in call. The table is static because the objects are built on a reference to it.
const std::vector<Member>& members() {
    static const std::vector<Member> table = {
        {"About", idAbout, M, 0, 0},
        {"Dumy", idDumy, M, 13, 13},
        {"Format", idFormat, P, 0, 0},
        {"FontName", idFontName, P, 0, 0},
        {"FontPoint", idFontPoint, P, 0, 0},
        {"FontColor", idFontColor, P, 0, 0},
        {"FontStyle", idFontStyle, P, 0, 0},
        {"FontULine", idFontULine, P, 0, 0},
        {"LineTop", idLineTop, P, 0, 0},
        {"LineBottom", idLineBottom, P, 0, 0},
        {"LineLeft", idLineLeft, P, 0, 0},
        {"LineRight", idLineRight, P, 0, 0},
        {"LineLeftUp", idLineLeftUp, P, 0, 0},
        {"LineRightUp", idLineRightUp, P, 0, 0},
        {"Pattern", idPattern, P, 0, 0},
        {"BackColor", idBackColor, P, 0, 0},
        {"PosHorz", idPosHorz, P, 0, 0},
        {"PosVert", idPosVert, P, 0, 0},
        {"PosTurn", idPosTurn, P, 0, 0},
        {"OverReturn", idOverReturn, P, 0, 0},
        {"Fit", idFit, P, 0, 0},
        {"Joint", idJoint, P, 0, 0},
        {"Double", idDouble, G | P, 0, 0},
        {"Long", idLong, G | P, 0, 0},
        {"Str", idStr, G | P, 0, 0},
        {"Func", idFunc, P, 0, 0},
        {"Value", idValue, G | P, 0, 0},
        {"Func2", idFunc2, M, 1, 2},
        {"Box", idBox, M, 0, 2},
        {"ColWidth", idColWidth, P, 0, 0},
        {"RowHeight", idRowHeight, P, 0, 0},
        {"RefSheet", idRefSheet, P, 0, 0},
        {"SheetName", idSheetName, G | P, 0, 0},
        {"DefFontName", idDefFontName, P, 0, 0},
        {"DefFontPoint", idDefFontPoint, P, 0, 0},
        {"Move", idMove, M, 0, 0},
        {"CreateBook", idCreateBook, M, 1, 4},
        {"ReadBook", idReadBook, M, 1, 2},
        {"OpenBook", idOpenBook, M, 1, 3},
        {"CloseBook", idCloseBook, M, 0, 1},
        {"SelectBook", idSelectBook, M, 1, 1},
        {"SheetNo", idSheetNo, P, 0, 0},
        {"PageMode", idPageMode, M, 0, 5},
        {"SetMargin", idSetMargin, M, 0, 4},
        {"AddSheet", idAddSheet, M, 1, 1},
        {"DelSheet", idDelSheet, M, 2, 2},
        {"ModeGrid", idModeGrid, P, 0, 0},
        {"ErrorNo", idErrorNo, G | P, 0, 0},
        {"ErrorMessage", idErrorMessage, G, 0, 0},
        {"Cell", idCell, G, 1, 3},
        {"Cell2", idCell2, G, 1, 3},
        {"Pos", idPos, G, 1, 4},
        {"Pos2", idPos2, G, 1, 4},
    };
    return table;
}

// The error number set for an optional argument that cannot be read.
constexpr int kErrParam = 34;
// Counts a terminator, so an address keeps at most 511 bytes.
constexpr size_t kCellSize = 512;
constexpr int kTextBuffer = 32767;

int32_t typeMismatch() { return DispatchObject::failWith(XLSAUTO_E_TYPEMISMATCH, "Type mismatch"); }

void setResultText(XlsAutoVariant* result, const char* text) {
    // Callers that want no answer pass null; then no string is made.
    if (!result) return;
    result->vt = XLSAUTO_VT_BSTR;
    result->u.str = fromText(text);
}

// An optional argument read by an integer reader: absent keeps the default.
bool optionalInt(const Args& args, int i, int& value, IntReader reader) {
    const XlsAutoVariant* v = args.at(i);
    return !v || intFromVariant(value, *v, reader);
}

// False means only that an argument was given and could not be read. An absent argument, or one
// that reads as no text, gives true and leaves text empty, which callers pass on as a null
// pointer.
bool optionalText(const Args& args, int i, std::optional<std::string>& text) {
    const XlsAutoVariant* v = args.at(i);
    if (!v) return true;
    std::optional<std::u16string> read;
    if (!textFromVariant(read, *v)) return false;
    if (read) text = toText(*read);
    return true;
}

// The out-argument for a book id; absent means nobody asked for it.
bool storeId(const Args& args, int i, int id) {
    XlsAutoVariant* v = args.at(i);
    return !v || intToVariant(id, *v);
}

}  // namespace

XlsControl::XlsControl() : DispatchObject(members()) {}

XlsAutoObject* XlsControl::create() {
    // Without memory the caller gets null; an exception must not cross into the automation host.
    auto* control = new (std::nothrow) XlsControl();
    return control ? control->object() : nullptr;
}

int32_t XlsControl::doVerb(int32_t verb) {
    // The primary verb, usually a double click, shows the about box; the base class handles the
    // rest.
    if (verb != XLSAUTO_VERB_PRIMARY) return DispatchObject::doVerb(verb);
    showAboutBox(AboutProduct::core);
    return XLSAUTO_OK;
}

// Must run straight after the Xls call it reports on, since it reads the shared error number and
// not a status of its own.
int32_t XlsControl::report() {
    int number = 0;
    XlsGetErrorNo(&number);
    // Number 8 is let through like 0: the script sees no error raised, though ErrorNo can still
    // read the 8.
    if (number == 0 || number == 8) return XLSAUTO_OK;
    // The message is fetched by a callback, while the error number it describes is still set.
    return reportError(number, kErrorEventId, kXlsClassId16, u"XlsQuorb.HLP", [] {
        char message[256] = {};
        XlsGetErrorMessage(message, sizeof message);
        return std::string(message);
    });
}

int32_t XlsControl::badArgument() {
    // Set before report, which would otherwise see the number of an earlier call. The script can
    // read 34 from ErrorNo afterwards.
    XlsSetErrorNo(kErrParam);
    return report();
}

int32_t XlsControl::setCell(const char* address, XlsAutoVariant* result) {
    // The text is copied because it lies in the buffer of CELL and POS, which their next call
    // overwrites.
    cell_.assign(address ? address : "");
    if (cell_.size() >= kCellSize) cell_.resize(kCellSize - 1);
    // The object answers with itself, so a script can write Cell("A1").Str = "x" in one statement.
    // The result holds a reference of its own, which the receiver releases; without addRef that
    // release would free the object too early.
    if (result) {
        addRef();
        result->vt = XLSAUTO_VT_DISPATCH;
        result->u.dispatch = object();
    }
    return XLSAUTO_OK;
}

// Works in two passes over the id. The first switch handles property puts, which differ only in
// the type of their value; reads of the same ids leave it by break and reach the second switch,
// together with the methods.
int32_t XlsControl::call(int32_t dispid, int kind, const Args& all, XlsAutoVariant* result) {
    // Points into cell_ and becomes stale once setCell assigns a new address, so nothing may use
    // it after that.
    const char* cell = cell_.c_str();
    // A put carries its new value among the arguments; it is split off so that the indexes below
    // count only real arguments.
    const Args args = kind == P ? all.withoutPutValue() : all;
    const XlsAutoVariant* value = kind == P ? all.putValue() : nullptr;
    std::u16string text;
    int number = 0;
    double real = 0;

    // Put members that take one text, one integer or one double and the cell.
    switch (dispid) {
    case idFormat:
    case idFontName:
    case idStr:
    case idFunc:
    case idValue:
    case idRefSheet:
    case idSheetName:
    case idDefFontName:
        // This leaves the outer switch. Str, Value and SheetName have a read below; the others end
        // at the unknown-id error.
        if (kind != P) break;
        if (!coerceText(value, text)) return typeMismatch();
        {
            const std::string s = toText(text);
            switch (dispid) {
            case idFormat: XlsPutFormat(s.c_str(), cell); break;
            case idFontName: XlsPutFontName(s.c_str(), cell); break;
            case idStr: XlsPutStr(s.c_str(), cell); break;
            // A put has room for one text only, so the formula is stored without a result; Func2
            // can give both.
            case idFunc: XlsPutFunc(s.c_str(), nullptr, cell); break;
            case idValue: XlsPutValue(s.c_str(), cell); break;
            // This and the next two do not depend on the chosen cell.
            case idRefSheet: XlsPutRefSheet(s.c_str()); break;
            case idSheetName: XlsPutSheetName(s.c_str()); break;
            case idDefFontName: XlsPutDefFontName(s.c_str()); break;
            }
        }
        return report();
    case idFontPoint:
    case idDouble:
    case idRowHeight:
    case idDefFontPoint:
        // Of these four only Double can also be read.
        if (kind != P) break;
        if (!coerceDouble(value, real)) return typeMismatch();
        switch (dispid) {
        case idFontPoint: XlsPutFontPoint(real, cell); break;
        case idDouble: XlsPutDouble(real, cell); break;
        case idRowHeight: XlsPutRowHeight(real, cell); break;
        case idDefFontPoint: XlsPutDefFontPoint(real); break;
        }
        return report();
    case idFontColor:
    case idFontStyle:
    case idFontULine:
    case idLineTop:
    case idLineBottom:
    case idLineLeft:
    case idLineRight:
    case idLineLeftUp:
    case idLineRightUp:
    case idPattern:
    case idBackColor:
    case idPosHorz:
    case idPosVert:
    case idPosTurn:
    case idOverReturn:
    case idFit:
    case idJoint:
    case idLong:
    case idColWidth:
    case idSheetNo:
    case idModeGrid:
    case idErrorNo:
        if (kind != P) break;
        // The value is converted before any Xls function runs, so a mismatch changes nothing in
        // the book.
        if (!coerceInt(value, number)) return typeMismatch();
        switch (dispid) {
        case idFontColor: XlsPutFontColor(number, cell); break;
        case idFontStyle: XlsPutFontStyle(number, cell); break;
        case idFontULine: XlsPutFontULine(number, cell); break;
        case idLineTop: XlsPutLineTop(number, cell); break;
        case idLineBottom: XlsPutLineBottom(number, cell); break;
        case idLineLeft: XlsPutLineLeft(number, cell); break;
        case idLineRight: XlsPutLineRight(number, cell); break;
        case idLineLeftUp: XlsPutLineLeftUp(number, cell); break;
        case idLineRightUp: XlsPutLineRightUp(number, cell); break;
        case idPattern: XlsPutPattern(number, cell); break;
        case idBackColor: XlsPutBackColor(number, cell); break;
        case idPosHorz: XlsPutPosHorz(number, cell); break;
        case idPosVert: XlsPutPosVert(number, cell); break;
        case idPosTurn: XlsPutPosTurn(number, cell); break;
        // Any number other than 0 switches the flag on, including the -1 that automation uses for
        // true.
        case idOverReturn: XlsPutOverReturn(number != 0, cell); break;
        case idFit: XlsPutFit(number != 0, cell); break;
        case idJoint: XlsPutJoint(number != 0, cell); break;
        case idLong: XlsPutLong(number, cell); break;
        case idColWidth: XlsPutColWidth(number, cell); break;
        case idSheetNo:
            // Kept here because reading SheetName has to name a sheet by number.
            sheetNo_ = number;
            XlsSheetNo(number);
            break;
        case idModeGrid: XlsModeGrid(number != 0); break;
        // Returns without report, which would raise the number just set as an error of this very
        // statement.
        case idErrorNo: XlsSetErrorNo(number); return XLSAUTO_OK;
        }
        return report();
    default: break;
    }

    switch (dispid) {
    case idAbout: showAboutBox(AboutProduct::core); return XLSAUTO_OK;
    case idDumy: return XLSAUTO_OK;
    case idDouble:
        // The result is filled even when the read failed; it then holds 0 and report gives the
        // status.
        XlsGetDouble(&real, cell);
        if (result) {
            result->vt = XLSAUTO_VT_R8;
            result->u.r8 = real;
        }
        return report();
    case idLong:
        XlsGetLong(&number, cell);
        if (result) {
            result->vt = XLSAUTO_VT_I4;
            result->u.i4 = number;
        }
        return report();
    case idStr:
    case idValue:
    case idSheetName:
    case idErrorMessage: {
        // Too large for the stack, hence a vector. It has one byte more than the size passed on
        // and starts zeroed, so the text is terminated even if the called function fills all it
        // was given.
        std::vector<char> buffer(kTextBuffer + 1, '\0');
        switch (dispid) {
        case idStr: XlsGetStr(buffer.data(), kTextBuffer, cell); break;
        case idValue: XlsGetValue(buffer.data(), kTextBuffer, cell); break;
        case idSheetName: XlsGetSheetName(sheetNo_, buffer.data(), 64); break;
        case idErrorMessage: XlsGetErrorMessage(buffer.data(), 256); break;
        }
        setResultText(result, buffer.data());
        // Asking for the message must not raise the error it describes, so this one skips report.
        return dispid == idErrorMessage ? XLSAUTO_OK : report();
    }
    case idErrorNo:
        XlsGetErrorNo(&number);
        if (result) {
            result->vt = XLSAUTO_VT_I4;
            result->u.i4 = number;
        }
        // As with ErrorMessage, reading the number is not itself an error.
        return XLSAUTO_OK;
    case idFunc2: {
        // A bad required argument is a type mismatch, while a bad optional one sets error 34; the
        // methods below keep to the same split.
        if (!coerceText(args.at(0), text)) return typeMismatch();
        std::optional<std::string> answer;
        if (!optionalText(args, 1, answer)) return badArgument();
        // Without a second argument the result is null and the formula is stored without a cached
        // value.
        XlsPutFunc(toText(text).c_str(), answer ? answer->c_str() : nullptr, cell);
        return report();
    }
    case idBox: {
        // With no arguments XlsPutBox packs this line to 1, style 1 with colour 0, and type 0
        // draws with XM_BoxLine.
        int line = 0x1000000, type = 0;
        if (!optionalInt(args, 0, line, IntReader::first) || !optionalInt(args, 1, type, IntReader::first))
            return badArgument();
        XlsPutBox(line, type, cell);
        return report();
    }
    case idMove: return XlsMove(cell);
    case idCreateBook:
    case idReadBook:
    case idOpenBook: {
        if (!coerceText(args.at(0), text)) return typeMismatch();
        const std::string name = toText(text);
        // Stays 0 if the book function does not write it, so the out-argument never gets an
        // undefined value.
        int id = 0;
        if (dispid == idCreateBook) {
            // Used for arguments left out: version 97 and three sheets.
            int version = 97, sheets = 3;
            if (!optionalInt(args, 1, version, IntReader::second) || !optionalInt(args, 2, sheets, IntReader::second))
                return badArgument();
            XlsCreateBook(name.c_str(), version, sheets, &id);
            // The id goes back through the last argument, which is index 3 here, 1 for ReadBook
            // and 2 for OpenBook. It is stored before report, so the script's variable is filled
            // even when an error is raised.
            if (!storeId(args, 3, id)) return badArgument();
        } else if (dispid == idReadBook) {
            XlsReadBook(name.c_str(), &id);
            if (!storeId(args, 1, id)) return badArgument();
        } else {
            std::optional<std::string> overlay;
            if (!optionalText(args, 1, overlay)) return badArgument();
            // Without a second argument the overlay is passed as null, not as an empty name.
            XlsOpenBook(name.c_str(), overlay ? overlay->c_str() : nullptr, &id);
            if (!storeId(args, 2, id)) return badArgument();
        }
        return report();
    }
    case idCloseBook: {
        // CloseBook without an argument passes 1.
        int flag = 1;
        if (!optionalInt(args, 0, flag, IntReader::second)) return badArgument();
        XlsCloseBook(flag);
        return report();
    }
    case idSelectBook:
    case idAddSheet:
        if (!coerceInt(args.at(0), number)) return typeMismatch();
        if (dispid == idSelectBook)
            XlsSelectBook(number);
        else
            XlsAddSheet(number);
        return report();
    case idDelSheet: {
        int count = 0;
        // Both numbers are required and read before anything is deleted.
        if (!coerceInt(args.at(0), number) || !coerceInt(args.at(1), count)) return typeMismatch();
        XlsDelSheet(number, count);
        return report();
    }
    case idPageMode: {
        int paper = 9, scale = 100, orientation = 0, header = 13, footer = 13;
        // The order of the pointers is the order of the arguments: argument i overwrites field i,
        // and one left out keeps its default. PageMode(9, 50) changes only the scale. The page is
        // set after all five are read, so a bad argument leaves it as it was.
        int* fields[] = {&paper, &scale, &orientation, &header, &footer};
        for (int i = 0; i < 5; ++i)
            if (!optionalInt(args, i, *fields[i], IntReader::second)) return badArgument();
        XlsPageMode(paper, scale, orientation, header, footer);
        return report();
    }
    case idSetMargin: {
        int left = 20, right = 20, top = 25, bottom = 25;
        // Same scheme as in PageMode, in the order left, right, top, bottom.
        int* fields[] = {&left, &right, &top, &bottom};
        for (int i = 0; i < 4; ++i)
            if (!optionalInt(args, i, *fields[i], IntReader::second)) return badArgument();
        XlsSetMargin(left, right, top, bottom);
        return report();
    }
    case idCell:
    case idCell2: {
        if (!coerceText(args.at(0), text)) return typeMismatch();
        // Offsets of 0 leave the name as it is; with 2 and 1 CELL turns "Name" into "Name_[2:1]".
        int x = 0, y = 0;
        if (!optionalInt(args, 1, x, IntReader::first) || !optionalInt(args, 2, y, IntReader::first))
            return badArgument();
        return setCell(CELL(toText(text).c_str(), x, y), result);
    }
    case idPos:
    case idPos2: {
        // Columns and rows count from 0: Pos(1, 2) gives B3 and Pos(0, 0, 1, 2) gives A1:B3. With
        // ex left at -1 POS writes a single cell and does not look at ey.
        int sx = 0, sy = -1, ex = -1, ey = -1;
        if (!coerceInt(args.at(0), sx)) return typeMismatch();
        if (!optionalInt(args, 1, sy, IntReader::first) || !optionalInt(args, 2, ex, IntReader::first) ||
            !optionalInt(args, 3, ey, IntReader::first))
            return badArgument();
        return setCell(POS(sx, sy, ex, ey), result);
    }
    default: break;
    }
    // Reached by ids outside the table and by reads of properties that can only be put.
    return failWith(XLSAUTO_E_MEMBERNOTFOUND, "Unknown dispatch id");
}

}  // namespace control
