/*
 * Appends the opening records of a new workbook's globals to a list, in a fixed order that starts
 * with BOF. A nonzero versionFlag selects the BIFF8 sequence and zero the BIFF5 one, which differ
 * in their records, text encoding and padding. Only TABID depends on the sheet count; the other
 * records are constant.
 */
#include "core/engine/GlobalsHead.h"

#include <cstring>

#include "core/records/BiffText.h"
#include "core/records/FixedRecords.h"
#include "core/records/Opcodes.h"

namespace xls {

const char* const kAuthorText = "XlsQrb2";

namespace {

void fillBiff5(RecordList& h, int sheetCount) {
    h.append(op::BOF, hexBytes(fixed::kBof5Globals));
    h.appendEmpty(op::INTERFACEHDR);
    h.appendWord(op::MMS, 0);
    h.appendEmpty(op::TOOLBARHDR);
    h.append(op::TOOLBARVER, hexBytes(fixed::kToolbarVer));
    h.appendEmpty(op::TOOLBAREND);
    h.appendEmpty(op::INTERFACEEND);
    ByteWriter author(54);
    // One length byte and seven characters make 8 bytes, so 46 zeros follow to reach 54. The text
    // must stay within 53 bytes for this subtraction to hold.
    author.u8(static_cast<uint32_t>(std::strlen(kAuthorText))).text(kAuthorText);
    author.fill(0, 54 - author.size());
    h.append(op::WRITEACCESS, author.take());
    h.appendWord(op::CODEPAGE, 932);
    ByteWriter tabs;
    // Ids start at 0 here: three sheets give 0, 1, 2, where the BIFF8 head gives 1, 2, 3.
    for (int i = 0; i < sheetCount; ++i) tabs.u16(i);
    h.append(op::TABID, tabs.take());
    h.append(op::TABIDCONF, hexBytes(fixed::kTabIdConf));
    h.appendWord(op::FNGROUPCOUNT, 14);
    h.appendWord(op::WINDOWPROTECT, 0);
    h.appendWord(op::PROTECT, 0);
    h.appendWord(op::PASSWORD, 0);
    h.append(op::WINDOW1, hexBytes(fixed::kWindow1Biff5));
    h.appendWord(op::BACKUP, 0);
    h.appendWord(op::HIDEOBJ, 0);
    h.appendWord(op::DATEMODE, 0);
    h.appendWord(op::PRECISION, 1);
    h.appendWord(op::BOOKBOOL, 0);
}

void fillBiff8(RecordList& h, int sheetCount) {
    h.append(op::BOF, hexBytes(fixed::kBof8Globals));
    h.appendWord(op::INTERFACEHDR, 1200);
    h.appendWord(op::MMS, 0);
    h.appendEmpty(op::INTERFACEEND);
    ByteWriter author(112);
    appendUnicodeString(author, kAuthorText, CountWidth::Word);
    // Padded with spaces, not zeros as in BIFF5; the string's own header bytes count towards the
    // 112.
    author.fill(0x20, 112 - author.size());
    h.append(op::WRITEACCESS, author.take());
    // 1200 is the UTF-16 code page, whereas the BIFF5 head declares 932, Shift-JIS.
    h.appendWord(op::CODEPAGE, 1200);
    h.appendWord(op::DSF, 0);
    h.appendEmpty(op::XL9FILE);
    ByteWriter tabs;
    for (int i = 0; i < sheetCount; ++i) tabs.u16(i + 1);
    h.append(op::TABID, tabs.take());
    h.appendWord(op::FNGROUPCOUNT, 14);
    h.appendWord(op::WINDOWPROTECT, 0);
    h.appendWord(op::PROTECT, 0);
    h.appendWord(op::PASSWORD, 0);
    h.appendWord(op::PROT4REV, 0);
    h.appendWord(op::PROT4REVPASS, 0);
    h.append(op::WINDOW1, hexBytes(fixed::kWindow1Biff8));
    h.appendWord(op::BACKUP, 0);
    h.appendWord(op::HIDEOBJ, 0);
    h.appendWord(op::DATEMODE, 0);
    h.appendWord(op::PRECISION, 1);
    h.appendWord(op::REFRESHALL, 0);
    h.appendWord(op::BOOKBOOL, 0);
}

}  // namespace

void fillGlobalsHead(RecordList& head, int versionFlag, int sheetCount) {
    if (versionFlag)
        fillBiff8(head, sheetCount);
    else
        fillBiff5(head, sheetCount);
}

}  // namespace xls
