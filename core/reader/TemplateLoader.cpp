// Loading a template's records into the lists of a new book: what is kept,
// what is changed on the way and what is dropped for the writer to rebuild.
#include <algorithm>
#include <optional>

#include "core/engine/Book.h"
#include "core/reader/ReadText.h"
#include "core/reader/RecordReader.h"
#include "core/reader/Template.h"
#include "core/records/BookRecords.h"
#include "core/records/FormulaWalk.h"
#include "core/records/Opcodes.h"
#include "core/records/SheetRecords.h"
#include "core/records/TextEncoding.h"
#include "core/records/XfDecoder.h"
#include "core/records/XfRecord.h"
#include "core/records/CellAttr.h"

namespace xls {
namespace {

// Picks the globals records that are copied unchanged. loadGlobals asks only in its default case,
// so opcodes with a case of their own there never get here. Besides the listed ones, the whole
// opcode range from TOOLBARHDR to DELMENU is kept.
bool keptInGlobalsHead(uint16_t opcode) {
    switch (opcode) {
    case op::PRECISION: case op::PROTECT: case op::PASSWORD: case op::WINDOWPROTECT: case op::DATEMODE:
    case op::BACKUP: case op::CODEPAGE: case op::FILESHARING: case op::WRITEACCESS: case op::HIDEOBJ:
    case op::FNGROUPCOUNT: case op::TOOLBARVER: case op::BOOKBOOL: case op::INTERFACEHDR:
    case op::INTERFACEEND: case op::TABIDCONF: case op::TABID: case op::XL5MODIFY: case op::PROT4REV:
    case op::REFRESHALL: case op::PROT4REVPASS:
        return true;
    default:
        return opcode >= op::TOOLBARHDR && opcode <= op::DELMENU;
    }
}

// Serves SheetLoader::take twice: to send a record to the sheet's embedded list, and to decide
// whether a CONTINUE behind it goes there too.
bool isDrawingRecord(uint16_t opcode) {
    switch (opcode) {
    case op::OBJ: case op::NOTE: case op::IMDATA: case op::COORDLIST: case op::BITMAP: case op::MSODRAWING:
    case op::MSODRAWINGSELECTION: case op::TXO:
        return true;
    default:
        return false;
    }
}

// The look of a template's XF, as the attribute table keeps it.
CellAttr xfLook(const records::XfFields& xf, bool biff8) {
    CellAttr a = initialAttr();
    // A copy, so that the masking below does not reach the XF that the book keeps and will write.
    records::XfFields fields = xf;
    fields.backColour &= 0x3F;  // system colours 64 and 65 of the background decode as 0 and 1
    records::xfLook(fields, biff8, a);
    a.protection = static_cast<int16_t>(records::xfTypeWord(xf));
    if (!biff8) {
        a.rotation = 999;
    }
    return a;
}

// A shared formula and the cells it serves, with all four bounds inclusive. collectShared stores
// one only when cce fits within tokens.
struct SharedFormula {
    int firstRow, lastRow, firstCol, lastCol;
    Bytes tokens;  // cce bytes of tokens, then any constant data
    uint16_t cce;
};

// Moves a relative row/column pair of a shared formula to the cell.
void placeRef(uint8_t* at, int row, int col, bool biff8) {
    // BIFF8 keeps the relative flags in the column word: 0x8000 for the row, 0x4000 for the
    // column. Sums wrap within their field: a row word of 0xFFFF means one row up and gives 4 for
    // a cell in row 5.
    if (biff8) {
        const uint16_t colWord = getU16(at + 2);
        if (colWord & 0x8000) putU16(at, static_cast<uint16_t>(getU16(at) + row));
        if (colWord & 0x4000) {
            const int c = (static_cast<int8_t>(colWord & 0xFF) + col) & 0xFF;
            putU16(at + 2, static_cast<uint16_t>((colWord & 0xFF00) | c));
        }
    } else {
        // BIFF5 keeps both flags in the row word, above a signed 14-bit row. For 0xFFFF and row
        // 10, the offset 0x3FFF becomes -1 and the result is 0xC009, flags intact.
        const uint16_t rowWord = getU16(at);
        if (rowWord & 0x8000) {
            int offset = rowWord & 0x3FFF;
            if (offset & 0x2000) offset -= 0x4000;
            putU16(at, static_cast<uint16_t>((rowWord & 0xC000) | ((offset + row) & 0x3FFF)));
        }
        if (rowWord & 0x4000) at[2] = static_cast<uint8_t>((static_cast<int8_t>(at[2]) + col) & 0xFF);
    }
}

// An area stores its two rows first and its two columns after them. Each corner is therefore
// gathered into the layout of a single reference, moved by placeRef and scattered back. Column
// words stand at offsets 4 and 6 in BIFF8, column bytes at 4 and 5 in BIFF5.
void placeArea(uint8_t* at, int row, int col, bool biff8) {
    if (biff8) {
        for (int k = 0; k < 2; ++k) {
            uint8_t ref[4];
            putU16(ref, getU16(at + 2 * k));
            putU16(ref + 2, getU16(at + 4 + 2 * k));
            placeRef(ref, row, col, true);
            putU16(at + 2 * k, getU16(ref));
            putU16(at + 4 + 2 * k, getU16(ref + 2));
        }
    } else {
        for (int k = 0; k < 2; ++k) {
            uint8_t ref[3] = {at[2 * k], at[2 * k + 1], at[4 + k]};
            placeRef(ref, row, col, false);
            at[2 * k] = ref[0];
            at[2 * k + 1] = ref[1];
            at[4 + k] = ref[2];
        }
    }
}

// The shared tokens made absolute for one cell; nullopt when a token is not understood.
std::optional<Bytes> expandShared(const SharedFormula& f, int row, int col, bool biff8) {
    Bytes out = f.tokens;
    size_t at = 0;
    // Only the first cce bytes are tokens. Constant data behind them is copied along untouched and
    // must not be walked as tokens.
    while (at < f.cce && at < out.size()) {
        uint8_t& t = out[at];
        auto size = records::formulaTokenSize(&t, std::min<size_t>(f.cce, out.size()) - at, biff8);
        // A token of unknown size hides where the next one starts, so the whole expansion is given
        // up and the caller keeps the formula as it was read.
        if (!size) return std::nullopt;
        // Folds the three operand classes into one: 0x2C, 0x4C and 0x6C all give 0x2C.
        const uint8_t base = (t >= 0x20) ? static_cast<uint8_t>((t & 0x1F) | 0x20) : t;
        if (base == 0x2C) {
            // Taking 8 away turns the shared form of the token into the ordinary one and keeps its
            // class, as 0x4C becomes 0x44. The operand keeps its size, so the step taken from size
            // still holds.
            t = static_cast<uint8_t>(t - 0x08);
            placeRef(&out[at + 1], row, col, biff8);
        } else if (base == 0x2D) {
            t = static_cast<uint8_t>(t - 0x08);
            placeArea(&out[at + 1], row, col, biff8);
        }
        at += *size;
    }
    return out;
}

bool startsAsMarker(const std::string& text) { return text.size() >= 2 && text[0] == '*' && text[1] == '*'; }

// Loads one sheet's substream into its Sheet and serves for that sheet alone. Some records can't
// be filed when they are read: a formula waits in pending_ for the records that belong to it, and
// merged areas wait until it is known whether another MERGEDCELLS follows. load drives the pass,
// take files each record, and load settles what is still waiting at the end.
class SheetLoader {
public:
    SheetLoader(Book& book, BookFile& tpl, int index, bool keepMarkerText)
        : book_(book), tpl_(tpl), sheet_(book.sheets[static_cast<size_t>(index)]), index_(index),
          biff8_(tpl.versionFlag == 1), keepText_(keepMarkerText) {}

    void load(int64_t start) {
        // A separate pass beforehand, because a SHRFMLA record stands behind the first formula
        // that uses it, and formula needs it at once.
        collectShared(start);
        RecordReader in(tpl_);
        in.seek(start);
        if (!in.read() || in.opcode != op::BOF) return;
        while (in.read()) {
            const uint16_t opcode = in.opcode;
            if (opcode == op::EOF_) break;
            // These three opcodes may belong to the waiting formula. Any other record completes
            // it, and it must go in before that record so that cells are inserted in stream order.
            if (pending_ && opcode != op::ARRAY && opcode != op::SHRFMLA && opcode != op::STRING) flushFormula();
            take(in);
            // The chart's substream has to be consumed here: its EOF would otherwise end the loop
            // above and lose the rest of the sheet.
            if (afterChartObj_) {
                afterChartObj_ = false;
                copySubstream(in);
            }
        }
        // The last formula may stand right before the EOF, with no later record to complete it.
        flushFormula();
        // Only the areas of the last MERGEDCELLS record become the sheet's live merges; take has
        // already moved earlier ones to keptBeforeMerge. mergeState receives the last area of the
        // list.
        if (!gatheredMerges_.empty()) {
            sheet_.merges = std::move(gatheredMerges_);
            if (!sheet_.merges.empty()) {
                const MergedArea& a = sheet_.merges.back();
                sheet_.mergeState = {a.firstRow, a.lastRow, a.firstCol, a.lastCol};
            }
        }
    }

private:
    void collectShared(int64_t start) {
        RecordReader in(tpl_);
        in.seek(start);
        if (!in.read() || in.opcode != op::BOF) return;
        static constexpr OpcodeSet kShared{op::SHRFMLA};
        scanToEof(in, start, kMaxRecordLength, kShared, [&](const RecordView& r) {
            const RecordData d = r.bytes();
            // The range takes bytes 0 to 5, cce stands at 8 and the tokens begin at 10.
            if (!d.has(10)) return;
            SharedFormula f{d.u16(0), d.u16(2), d.u8(4), d.u8(5), Bytes(d.p + 10, d.p + d.n), d.u16(8)};
            // A record whose cce runs past its data is left out; formulas that refer to it then
            // stay unexpanded.
            if (f.cce <= f.tokens.size()) shared_.push_back(std::move(f));
        });
    }

    void copySubstream(RecordReader& in) {
        // The records of an embedded chart, up to and including its EOF.
        int depth = 0;
        // Charts may nest substreams, so BOF and EOF are counted and the copy ends when the
        // outermost one closes. The reader must stand right behind the chart's OBJ record.
        while (in.read()) {
            sheet_.embedded.append(in.opcode, in.data(), in.fetched);
            if (in.opcode == op::BOF) ++depth;
            if (in.opcode == op::EOF_ && --depth <= 0) break;
        }
    }

    // Widens the sheet's span of cell keys, where a key is row * 256 + column. A record in row 2
    // over columns 3 to 5 covers keys 515 to 517. Columns must stay below 256, or keys would run
    // into the next row.
    void keyCell(int row, int firstCol, int lastCol) {
        sheet_.minKey = std::min(sheet_.minKey, firstCol + row * 256);
        sheet_.maxKey = std::max(sheet_.maxKey, lastCol + row * 256);
    }

    void insertCell(uint16_t opcode, const uint8_t* data, size_t length, int row, int firstCol, int lastCol) {
        // Cells outside the book's grid are dropped here, before they can reach the cell list or
        // stretch the key span.
        if (row >= book_.rowLimit() || firstCol > 255 || lastCol > 255 || lastCol < firstCol) return;
        sheet_.cells.insert(opcode, static_cast<uint16_t>(length), data, length, row, firstCol, lastCol);
        keyCell(row, firstCol, lastCol);
    }

    // A "**" text: registered, and unless kept, the cell becomes a blank with its look.
    void textCell(RecordData d, uint16_t opcode, const std::string& text) {
        const int row = d.u16(0), col = d.u16(2), xf = d.u16(4);
        if (startsAsMarker(text)) {
            book_.markers.add(text, index_, row, col, xf);
            if (!keepText_) {
                const Bytes blank = ByteWriter(6).u16(row).u16(col).u16(xf).take();
                insertCell(op::BLANK, blank.data(), blank.size(), row, col, col);
                return;
            }
        }
        insertCell(opcode, d.p, d.n, row, col, col);
    }

    // Prepares a formula and leaves it in pending_ instead of inserting it. The fixed part is 22
    // bytes, ending with the token length at 20; anything shorter is ignored.
    void formula(RecordData d) {
        if (!d.has(22)) return;
        const int row = d.u16(0), col = d.u16(2);
        Bytes body(d.p, d.p + d.n);
        uint16_t options = d.u16(14);
        // A formula uses a shared one when its flag 0x0008 is set and its tokens begin with 0x01,
        // a mere reference to the shared record.
        if ((options & 0x0008) && d.n > 22 && d.p[22] == 0x01) {
            const SharedFormula* found = nullptr;
            // The search doesn't stop at a match, so where ranges overlap the one read last wins.
            for (const auto& f : shared_)
                if (row >= f.firstRow && row <= f.lastRow && col >= f.firstCol && col <= f.lastCol) found = &f;
            if (found) {
                if (auto tokens = expandShared(*found, row, col, biff8_)) {
                    // Cuts the body back to its fixed part, which removes the reference token. The
                    // cell's own copy of the tokens and their constant data then follows, with cce
                    // replaced to match.
                    body.resize(22);
                    putU16(body.data() + 20, found->cce);
                    body.insert(body.end(), tokens->begin(), tokens->end());
                    // The low byte becomes 0x03, which clears the shared flag now that the formula
                    // stands on its own: 0x0008 turns into 0x0003.
                    options = static_cast<uint16_t>((options & 0xFF00) | 0x03);
                }
            }
        }
        // Every loaded formula gets this bit, in BIFF the flag for always calculating, whether or
        // not it was expanded.
        options |= 0x0001;
        putU16(body.data() + 14, options);
        // Expansion can lengthen the body past what one record may hold; such a cell is not
        // loaded.
        if (body.size() > kMaxRecordLength) return;
        // Braced initialisers are evaluated from left to right, so the size is taken before body
        // is moved away. A call with parentheses would not promise that order.
        pending_ = Pending{row, col, static_cast<uint16_t>(body.size()), std::move(body)};
        // A string result follows as a STRING record.
        pending_->wantsString = d.u8(6) == 0 && d.u16(12) == 0xFFFF;
    }

    // Adds a following record to the waiting formula as a whole record, header included, while
    // length keeps the formula's own size. A 30-byte formula with a 12-byte STRING has a payload
    // of 46 bytes and a length of 30. pending_ must be set.
    void appendToFormula(uint16_t opcode, RecordData d) {
        Bytes& b = pending_->payload;
        uint8_t header[4];
        putU16(header, opcode);
        putU16(header + 2, static_cast<uint16_t>(d.n));
        b.insert(b.end(), header, header + 4);
        b.insert(b.end(), d.p, d.p + d.n);
    }

    void flushFormula() {
        if (!pending_) return;
        // Taken out and reset before the grid check, so a formula outside the grid is discarded
        // too and can't collect later records.
        Pending p = std::move(*pending_);
        pending_.reset();
        if (p.row >= book_.rowLimit() || p.col > 255) return;
        sheet_.cells.insert(op::FORMULA, p.length, p.payload.data(), p.payload.size(), p.row, p.col, p.col);
        keyCell(p.row, p.col, p.col);
    }

    void take(RecordReader& in) {
        const RecordData d = recordData(in);
        const uint16_t opcode = in.opcode;
        Sheet& s = sheet_;
        // A CONTINUE leaves the flag alone, so a whole run of them follows the drawing record that
        // began it.
        if (opcode != op::CONTINUE) lastDrawing_ = isDrawingRecord(opcode);
        switch (opcode) {
        case op::BLANK: case op::NUMBER: case op::BOOLERR: case op::RK:
            if (d.has(6)) insertCell(opcode, d.p, d.n, d.u16(0), d.u16(2), d.u16(2));
            break;
        case op::MULRK: case op::MULBLANK: {
            // Kept only when its entries fill it exactly: later splits read them by column.
            const size_t step = opcode == op::MULRK ? 6 : 2;
            // Row, first column and last column take 6 bytes, the entries the rest. A MULRK of 24
            // bytes has 18 / 6 = 3 entries, so its columns must span exactly 3.
            if (!d.has(8) || (d.n - 6) % step != 0) break;
            const int firstCol = d.u16(2), lastCol = d.u16(d.n - 2);
            if (lastCol - firstCol + 1 == static_cast<int>((d.n - 6) / step))
                insertCell(opcode, d.p, d.n, d.u16(0), firstCol, lastCol);
            break;
        }
        case op::LABEL: case op::RSTRING:
            if (d.has(8)) textCell(d, opcode, lengthPrefixedText(d, 6, biff8_));
            break;
        case op::LABELSST:
            // The string index is the four bytes at offset 6, behind row, column and XF.
            if (d.has(10)) {
                // Only a marker's text is wanted; any other cell is kept as it is.
                const std::u16string* text = tpl_.strings.fileString(d.u32(6));
                if (text && text->starts_with(u"**"))
                    textCell(d, opcode, textFromUtf16(*text));
                else
                    insertCell(opcode, d.p, d.n, d.u16(0), d.u16(2), d.u16(2));
            }
            break;
        case op::FORMULA:
            formula(d);
            break;
        case op::ARRAY:
            // An ARRAY record has meaning only together with the formula before it; without one it
            // is dropped.
            if (pending_) appendToFormula(opcode, d);
            break;
        case op::STRING:
            if (pending_ && pending_->wantsString) {
                appendToFormula(opcode, d);
                // One formula takes one STRING; a second in a row is ignored.
                pending_->wantsString = false;
                const std::string text = lengthPrefixedText(d, 0, biff8_);
                if (startsAsMarker(text)) {
                    // Pending holds no XF, so it is read from the formula's own bytes. Unlike in
                    // textCell, the cell remains a formula whatever keepText_ says.
                    const int xf = getU16(pending_->payload.data() + 4);
                    book_.markers.add(text, index_, pending_->row, pending_->col, xf);
                }
            }
            break;
        case op::ROW:
            // Rows share the cell list's way of storing, filed under column 0 and cut to the
            // record's 16 bytes.
            if (d.has(16) && d.u16(0) < book_.rowLimit()) s.rowFormats.insert(op::ROW, Bytes(d.p, d.p + 16), d.u16(0), 0, 0);
            break;
        case op::COLINFO:
            if (auto c = records::decodeColInfo(d.p, d.n); c && c->firstCol <= 255 && c->firstCol <= c->lastCol)
                s.putColInfo(*c);
            break;
        case op::DEFCOLWIDTH: s.defColWidth = static_cast<int16_t>(d.u16(0)); break;
        case op::DEFAULTROWHEIGHT:
            s.defRowFlags = static_cast<int16_t>(d.u16(0));
            s.defRowHeight = static_cast<int16_t>(d.u16(2));
            break;
        case op::STANDARDWIDTH: s.standardWidth = static_cast<int16_t>(d.u16(0)); break;
        case op::WSBOOL:
            s.wsBool = static_cast<int16_t>(d.u16(0));
            s.fitToPage = (d.u16(0) & 0x0100) ? 1 : 0;
            break;
        case op::WINDOW2:
            if (auto window = records::decodeWindow2(d.p, d.n, biff8_)) s.window = *window;
            break;
        case op::PANE:
            if (auto pane = records::decodePane(d.p, d.n)) s.pane = *pane;
            break;
        case op::SELECTION:
            if (auto selection = records::decodeSelection(d.p, d.n)) s.selections.push_back(std::move(*selection));
            break;
        case op::GCW:
            s.gcw = records::decodeGcw(d.p, d.n);
            break;
        case op::SETUP:
            if (auto setup = records::decodeSetup(d.p, d.n)) s.setup = *setup;
            break;
        case op::LEFTMARGIN: case op::RIGHTMARGIN: case op::TOPMARGIN: case op::BOTTOMMARGIN:
            // The index relies on the four margin opcodes being consecutive, in the order left,
            // right, top, bottom.
            if (d.has(8)) s.margins[static_cast<size_t>(opcode - op::LEFTMARGIN)] = d.f64(0);
            break;
        case op::HCENTER: s.hCenter = static_cast<int16_t>(d.u16(0)); break;
        case op::VCENTER: s.vCenter = static_cast<int16_t>(d.u16(0)); break;
        case op::PRINTHEADERS: s.printHeaders = static_cast<int16_t>(d.u16(0)); break;
        case op::PRINTGRIDLINES: s.printGridlines = static_cast<int16_t>(d.u16(0)); break;
        case op::HORIZONTALPAGEBREAKS: case op::VERTICALPAGEBREAKS: {
            auto& list = opcode == op::HORIZONTALPAGEBREAKS ? s.hBreaks : s.vBreaks;
            list.clear();
            // A BIFF8 break carries two more words after its position; only the position is kept.
            const size_t step = biff8_ ? 6 : 2;
            // Three limits hold at once: the stated count, 256 breaks and the data present. A
            // BIFF8 record that states 3 but has 14 bytes yields 2, as the third would need 20.
            for (size_t i = 0, n = d.u16(0); i < n && i < 256 && 2 + (i + 1) * step <= d.n; ++i)
                list.push_back(d.u16(2 + i * step));
            break;
        }
        case op::HEADER: case op::FOOTER: s.headerFooter.append(opcode, d.p, d.n); break;
        case op::PROTECT: case op::PASSWORD: case op::OBJPROTECT: case op::SCENPROTECT:
            s.externRefs.append(opcode, d.p, d.n);
            break;
        case op::EXTERNCOUNT: case op::EXTERNSHEET: case op::EXTERNNAME:
            // BIFF5 sheets carry external references of their own. For BIFF8 only those in the
            // globals are kept, by loadGlobals.
            if (!biff8_) s.externRefs.append(opcode, d.p, d.n);
            break;
        case op::SORT: case op::AUTOFILTERINFO: s.keptSettings.append(opcode, d.p, d.n); break;
        case op::LHRECORD: case op::LABELRANGES: case op::HLINK: s.tail.append(opcode, d.p, d.n); break;
        case op::DVAL: case op::DV: s.keptAfterMerge.append(opcode, d.p, d.n); break;
        case op::CODENAME:
            // Depends on the globals having been loaded first, since hasVbaProject is set there.
            if (book_.hasVbaProject == 1) s.codeName = records::decodeCodeName(d.p, d.n, biff8_);
            break;
        case op::MERGEDCELLS: {
            // A further MERGEDCELLS shows that the areas gathered so far weren't the last. They
            // are written back as a record, a count word and 8 bytes for each area, and make room
            // for the new ones.
            if (!gatheredMerges_.empty()) {
                ByteWriter m(2 + 8 * gatheredMerges_.size());
                m.u16(static_cast<uint32_t>(gatheredMerges_.size()));
                for (const auto& a : gatheredMerges_) m.u16(a.firstRow).u16(a.lastRow).u16(a.firstCol).u16(a.lastCol);
                s.keptBeforeMerge.append(op::MERGEDCELLS, m.take());
            }
            gatheredMerges_.clear();
            // The stated count is not relied on alone: reading stops at the last area that lies
            // wholly inside the record.
            for (size_t i = 0, n = d.u16(0); i < n && 2 + (i + 1) * 8 <= d.n; ++i) {
                const size_t at = 2 + i * 8;
                gatheredMerges_.push_back({d.u16(at), d.u16(at + 2), d.u16(at + 4), d.u16(at + 6)});
            }
            break;
        }
        case op::CONTINUE:
            if (lastDrawing_) s.embedded.append(opcode, d.p, d.n);
            break;
        default:
            if (isDrawingRecord(opcode)) {
                s.embedded.append(opcode, d.p, d.n);
                // The word at 4 is the object's type, and 5 means a chart. The flag makes load
                // copy the substream that follows.
                if (opcode == op::OBJ && d.u16(4) == 5) afterChartObj_ = true;
            } else if (opcode == op::BOF) {
                // A substream not announced by a chart object is stepped over.
                in.skipSubstream();
            }
            break;
        }
    }

    struct Pending {
        int row, col;
        uint16_t length;  // the formula's own data; the records that follow ride along
        Bytes payload;
        bool wantsString = false;
    };

    Book& book_;
    BookFile& tpl_;
    Sheet& sheet_;
    int index_;
    bool biff8_;
    bool keepText_;
    std::vector<SharedFormula> shared_;
    std::optional<Pending> pending_;
    // Areas of the latest MERGEDCELLS record, not yet given to the sheet.
    std::vector<MergedArea> gatheredMerges_;
    bool lastDrawing_ = false;
    // Set by take and cleared by load right after the same record.
    bool afterChartObj_ = false;
};

// The globals up to their EOF. False for an encrypted template.
// storedNames receives the BIFF5 sheet names as the template stores them.
bool loadGlobals(Book& book, BookFile& tpl, std::vector<records::StoredText>& storedNames) {
    const bool biff8 = tpl.versionFlag == 1;
    book.globalsHead.clear();
    RecordReader in(tpl);
    in.seek(0);
    std::vector<Bytes> sstParts;
    // Opcode of the latest record that was no CONTINUE, which tells whose data a CONTINUE carries.
    uint16_t last = 0;
    bool fullDrawingGroup = false;
    uint32_t uniqueStrings = 0;
    while (in.read()) {
        const RecordData d = recordData(in);
        const uint16_t opcode = in.opcode;
        if (opcode == op::EOF_) break;
        switch (opcode) {
        case op::FILEPASS: return false;
        // Damaged FONT and XF records (reported) keep their places: their
        // positions are the numbers that XFs and cells give.
        case op::FONT: book.fonts.push_back(records::salvageFont(d.p, d.n, biff8)); break;
        case op::FORMAT:
            // A FORMAT is known by its own index; one without it goes.
            if (auto format = records::salvageFormat(d.p, d.n, biff8)) {
                // Stays above the highest index seen, so that a format added later can't take a
                // template's number.
                book.nextFormatIndex = std::max<int32_t>(book.nextFormatIndex, format->index + 1);
                book.formats.push_back(std::move(*format));
            }
            break;
        case op::STYLE: book.styles.append(opcode, d.p, d.n); break;
        case op::BOUNDSHEET:
            if (!biff8)
                if (auto entry = records::decodeBoundSheet(d.p, d.n, false)) storedNames.push_back(std::move(entry->name));
            break;
        case op::PALETTE: case op::CLRTCLIENT: book.palette.append(opcode, d.p, d.n); break;
        case op::MSODRAWINGGROUP:
            book.drawingGroup.append(opcode, d.p, d.n);
            // A drawing group goes on in a CONTINUE only when the piece before it was filled to
            // the limit; a CONTINUE behind a shorter piece is dropped.
            fullDrawingGroup = d.n == kMaxRecordLength;
            break;
        case op::XF:
            book.xfs.push_back(records::salvageXf(d.p, d.n, biff8));
            // The first kBuiltInXfCount XFs get no description, so positions in xfDescriptions run
            // that much behind those in xfs.
            if (book.xfs.size() > records::kBuiltInXfCount) book.xfDescriptions.push_back(xfLook(book.xfs.back(), biff8));
            break;
        case op::EXTERNCOUNT: case op::EXTERNSHEET: case op::NAME: case op::EXTERNNAME: case op::XCT:
        case op::CRN: case op::SUPBOOK:
            book.externals.append(opcode, d.p, d.n);
            break;
        case op::BOF: {
            Bytes bof(d.p, d.p + d.n);
            // The changes reach index 13, hence the 14 bytes; a shorter BOF is kept as it is.
            if (biff8 && bof.size() >= 14) {
                bof[8] = 0xC9;
                bof[13] = 1;
            }
            book.globalsHead.append(opcode, std::move(bof));
            break;
        }
        case op::WINDOW1:
            book.activeSheet = static_cast<int16_t>(d.u16(10));
            book.globalsHead.append(opcode, d.p, d.n);
            break;
        case op::OBPROJ:
            book.hasVbaProject = 1;
            book.globalsHead.append(opcode, d.p, d.n);
            break;
        case op::OBNOPROJ:
            if (book.hasVbaProject == 1)
                book.hasVbaProject = 0;  // the kept OBPROJ is then left out by the writer
            else
                book.globalsHead.append(opcode, d.p, d.n);
            break;
        case op::CODENAME:
            if (book.hasVbaProject == 1) book.globalsHead.append(opcode, d.p, d.n);
            break;
        case op::DSF:
            book.globalsHead.append(opcode, d.p, d.n);
            if (biff8) book.globalsHead.appendEmpty(op::XL9FILE);
            break;
        case op::SST:
            // The first part keeps its leading counts, the form in which parseSst expects it.
            sstParts.emplace_back(d.p, d.p + d.n);
            uniqueStrings = d.u32(4);
            break;
        case op::CONTINUE:
            if (last == op::SST)
                sstParts.emplace_back(d.p, d.p + d.n);
            else if (last == op::MSODRAWINGGROUP && fullDrawingGroup) {
                book.drawingGroup.append(opcode, d.p, d.n);
                fullDrawingGroup = d.n == kMaxRecordLength;
            }
            break;
        default:
            if (keptInGlobalsHead(opcode)) book.globalsHead.append(opcode, d.p, d.n);
            break;
        }
        // Leaving last alone on a CONTINUE lets a long string table collect all the continuations
        // in a row.
        if (opcode != op::CONTINUE) last = opcode;
    }
    if (biff8 && !sstParts.empty()) {
        book.file->strings.takeTemplate(sstParts, uniqueStrings);
    }
    if (biff8) {
        book.file->recalcId = tpl.recalcId;
        book.file->templateXf = tpl.templateXf;
        // A template whose first XF centres vertically, and sets nothing else
        // of its alignment and rotation, makes centring the book's default.
        const auto centred = [](const records::XfFields& x) {
            return x.horzAlign == 0 && !x.wrap && x.vertAlign == 1 && !x.justifyLast && x.rotation == 0;
        };
        book.defaultVertAlign = (!book.xfs.empty() && centred(book.xfs.front())) ? 1 : 2;
    }
    return true;
}

}  // namespace

// Fills the globals first, because the sheets' code names depend on what was found there. An
// encrypted template ends the load before any sheet is touched.
int loadTemplate(Book& book, BookFile& tpl, bool keepMarkerText) {
    std::vector<records::StoredText> storedNames;
    if (!loadGlobals(book, tpl, storedNames)) return -1;
    // The smaller count keeps the index valid in both the book and the template.
    const int count = std::min(book.sheetCount(), tpl.readSheetCount());
    for (int i = 0; i < count; ++i) {
        const SheetEntry& entry = tpl.sheetEntries[static_cast<size_t>(i)];
        Sheet& sheet = book.sheets[static_cast<size_t>(i)];
        sheet.name = entry.name;
        if (static_cast<size_t>(i) < storedNames.size()) {
            const Bytes& stored = storedNames[static_cast<size_t>(i)].text.bytes;
            // The stored bytes are kept only if decoding them with the template's code page gives
            // the entry's name again, so the two forms can't disagree.
            if (codePageText(std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()),
                             tpl.codePage) == entry.name)
                sheet.storedName = storedNames[static_cast<size_t>(i)];
        }
        sheet.sheetOptions = static_cast<int16_t>(entry.options);
        // Name and options are already set at this point, so a chart sheet still keeps both.
        if (entry.options & 0x0200) continue;  // chart sheets load nothing
        // The cells take about the bytes of the sheet's substream: room for them in one piece.
        uint64_t next = static_cast<uint64_t>(std::max<int64_t>(tpl.paged().end(), 0));
        // Finds the nearest sheet start behind this one, in whatever order the entries stand. With
        // sheets at 4000, 20000 and 9000, the one at 4000 gets room for 5000 bytes; the last in
        // the stream is measured to the stream's end.
        for (const SheetEntry& other : tpl.sheetEntries)
            if (other.position > entry.position && other.position < next) next = other.position;
        if (entry.position < next) sheet.cells.reserve(next - entry.position);
        SheetLoader(book, tpl, i, keepMarkerText).load(entry.position);
    }
    return 0;
}

}  // namespace xls
