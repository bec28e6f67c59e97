#pragma once
// Record numbers of the workbook stream: every record this system writes,
// keeps from a template or reads, each with its name (opcodeName).
#include <cstdint>
#include <string_view>

// name, number
#define XLS_OPCODES(X)                                                                                         \
    X(FORMULA, 0x0006) X(EOF_, 0x000A) X(CALCCOUNT, 0x000C) X(CALCMODE, 0x000D) X(PRECISION, 0x000E)           \
    X(REFMODE, 0x000F) X(DELTA, 0x0010) X(ITERATION, 0x0011) X(PROTECT, 0x0012) X(PASSWORD, 0x0013)            \
    X(HEADER, 0x0014) X(FOOTER, 0x0015) X(EXTERNCOUNT, 0x0016) X(EXTERNSHEET, 0x0017) X(NAME, 0x0018)          \
    X(WINDOWPROTECT, 0x0019) X(VERTICALPAGEBREAKS, 0x001A) X(HORIZONTALPAGEBREAKS, 0x001B) X(NOTE, 0x001C)     \
    X(SELECTION, 0x001D) X(DATEMODE, 0x0022) X(EXTERNNAME, 0x0023) X(LEFTMARGIN, 0x0026)                       \
    X(RIGHTMARGIN, 0x0027) X(TOPMARGIN, 0x0028) X(BOTTOMMARGIN, 0x0029) X(PRINTHEADERS, 0x002A)               \
    X(PRINTGRIDLINES, 0x002B) X(FILEPASS, 0x002F) X(FONT, 0x0031) X(CONTINUE, 0x003C) X(WINDOW1, 0x003D)       \
    X(BACKUP, 0x0040) X(PANE, 0x0041) X(CODEPAGE, 0x0042) X(DEFCOLWIDTH, 0x0055) X(XCT, 0x0059)                \
    X(CRN, 0x005A) X(FILESHARING, 0x005B) X(WRITEACCESS, 0x005C) X(OBJ, 0x005D) X(SAVERECALC, 0x005F)          \
    X(OBJPROTECT, 0x0063) X(COLINFO, 0x007D) X(IMDATA, 0x007F) X(GUTS, 0x0080) X(WSBOOL, 0x0081)               \
    X(GRIDSET, 0x0082) X(HCENTER, 0x0083) X(VCENTER, 0x0084) X(BOUNDSHEET, 0x0085) X(COUNTRY, 0x008C)          \
    X(HIDEOBJ, 0x008D) X(SORT, 0x0090) X(PALETTE, 0x0092) X(LHRECORD, 0x0094) X(STANDARDWIDTH, 0x0099)         \
    X(FNGROUPCOUNT, 0x009C) X(AUTOFILTERINFO, 0x009D) X(SETUP, 0x00A1) X(TOOLBARVER, 0x00A4)                  \
    X(COORDLIST, 0x00A9) X(GCW, 0x00AB) X(MULRK, 0x00BD) X(MULBLANK, 0x00BE) X(TOOLBARHDR, 0x00BF)             \
    X(TOOLBAREND, 0x00C0) X(MMS, 0x00C1) X(ADDMENU, 0x00C2) X(DELMENU, 0x00C3) X(OBPROJ, 0x00D3)               \
    X(RSTRING, 0x00D6) X(DBCELL, 0x00D7) X(BOOKBOOL, 0x00DA) X(SCENPROTECT, 0x00DD) X(XF, 0x00E0)              \
    X(INTERFACEHDR, 0x00E1) X(INTERFACEEND, 0x00E2) X(MERGEDCELLS, 0x00E5) X(BITMAP, 0x00E9)                  \
    X(TABIDCONF, 0x00EA) X(MSODRAWINGGROUP, 0x00EB) X(MSODRAWING, 0x00EC) X(MSODRAWINGSELECTION, 0x00ED)      \
    X(PHONETIC, 0x00EF) X(SST, 0x00FC) X(LABELSST, 0x00FD) X(EXTSST, 0x00FF) X(TABID, 0x013D)                  \
    X(LABELRANGES, 0x015F) X(USESELFS, 0x0160) X(DSF, 0x0161) X(XL5MODIFY, 0x0162) X(SUPBOOK, 0x01AE)          \
    X(PROT4REV, 0x01AF) X(DVAL, 0x01B2) X(TXO, 0x01B6) X(REFRESHALL, 0x01B7) X(HLINK, 0x01B8)                 \
    X(CODENAME, 0x01BA) X(PROT4REVPASS, 0x01BC) X(OBNOPROJ, 0x01BD) X(DV, 0x01BE) X(XL9FILE, 0x01C0)           \
    X(RECALCID, 0x01C1) X(DIMENSIONS, 0x0200) X(BLANK, 0x0201) X(NUMBER, 0x0203) X(LABEL, 0x0204)              \
    X(BOOLERR, 0x0205) X(FORMULA3, 0x0206) X(STRING, 0x0207) X(ROW, 0x0208) X(INDEX, 0x020B)                   \
    X(ARRAY, 0x0221) X(DEFAULTROWHEIGHT, 0x0225) X(TABLE, 0x0236) X(WINDOW2, 0x023E) X(RK, 0x027E)             \
    X(STYLE, 0x0293) X(FORMULA4, 0x0406) X(FORMAT, 0x041E) X(SHRFMLA, 0x04BC) X(BOF, 0x0809)                   \
    X(CLRTCLIENT, 0x105C)

namespace xls::op {

#define XLS_OPCODE_CONSTANT(name, number) constexpr uint16_t name = number;
XLS_OPCODES(XLS_OPCODE_CONSTANT)
#undef XLS_OPCODE_CONSTANT

}  // namespace xls::op

namespace xls::records {

// The record's name ("WINDOW2"; "EOF" for op::EOF_); empty for a number not in the table.
std::string_view opcodeName(uint16_t opcode);

}  // namespace xls::records
