#include "tools/RecordDump.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/records/BookRecords.h"
#include "core/records/Bytes.h"
#include "core/records/Opcodes.h"
#include "core/records/SheetRecords.h"
#include "core/records/XfRecord.h"
#include "platform/CodePage.h"
#include "platform/CompoundStorage.h"
#include "platform/Diagnostics.h"

namespace tools {
namespace {

using namespace xls;
using namespace xls::records;

// Fields as "name=value" pairs on one line.
class Fields {
public:
    Fields& num(const char* name, uint64_t value) { return add(name, std::to_string(value)); }
    Fields& hex(const char* name, uint32_t value) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%04X", value);
        return add(name, buf);
    }
    Fields& real(const char* name, double value) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", value);
        return add(name, buf);
    }
    Fields& text(const char* name, const std::string& utf8) { return add(name, "\"" + utf8 + "\""); }
    Fields& add(const char* name, const std::string& value) {
        line_ += line_.empty() ? "" : " ";
        line_ += name;
        line_ += '=';
        line_ += value;
        return *this;
    }
    const std::string& line() const { return line_; }

private:
    std::string line_;
};

// The stream's version and code page, as its globals say them.
struct StreamFacts {
    bool biff8 = true;
    int codePage = 1252;
};

std::string utf8Of(const StoredText& s, const StreamFacts& facts) {
    const BiffText& t = s.text;
    if (t.wide) return platform::utf16leToText(t.bytes.data(), t.bytes.size() / 2, platform::kUtf8CodePage);
    std::u16string units;
    if (facts.biff8 || !platform::codePageKnown(facts.codePage)) {
        for (uint8_t b : t.bytes) units.push_back(b);  // the low bytes of UTF-16
    } else {
        units = platform::codePageToUtf16(std::string(t.bytes.begin(), t.bytes.end()), facts.codePage);
    }
    return platform::utf16ToText(units, platform::kUtf8CodePage);
}

std::string hexOf(const uint8_t* p, size_t n, size_t most) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n && i < most; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
        out += buf;
    }
    if (n > most) out += " ...";
    return out;
}

// The decoded fields of one record; empty for a record without a decoder
// or one that does not decode (the check has said why).
std::string fieldsOf(uint16_t opcode, const uint8_t* p, size_t n, const StreamFacts& facts) {
    const bool b8 = facts.biff8;
    Fields f;
    switch (opcode) {
    case op::BOF:
        if (n >= 4) f.hex("version", getU16(p)).hex("kind", getU16(p + 2));
        break;
    case op::CODEPAGE:
        if (n >= 2) f.num("codePage", getU16(p));
        break;
    case op::WINDOW2:
        if (auto w = decodeWindow2(p, n, b8))
            f.hex("options", w->options()).num("showGrid", w->showGrid).num("showHeaders", w->showHeaders)
                .num("frozen", w->frozen).num("selected", w->selected).num("active", w->active)
                .num("topRow", w->topRow).num("leftCol", w->leftCol).num("gridColour", w->gridColour)
                .num("zoomNormal", w->zoomNormal);
        break;
    case op::SETUP:
        if (auto s = decodeSetup(p, n))
            f.num("paper", s->paper).num("scale", s->scale).num("firstPage", s->firstPage)
                .num("fitWidth", s->fitWidth).num("fitHeight", s->fitHeight).hex("options", s->options)
                .real("headerMargin", s->headerMargin).real("footerMargin", s->footerMargin).num("copies", s->copies);
        break;
    case op::DIMENSIONS:
        if (auto d = decodeDimensions(p, n, b8))
            f.num("firstRow", d->firstRow).num("lastRowPlus1", d->lastRowPlus1).num("firstCol", d->firstCol)
                .num("lastColPlus1", d->lastColPlus1);
        break;
    case op::COLINFO:
        if (auto c = decodeColInfo(p, n))
            f.num("firstCol", c->firstCol).num("lastCol", c->lastCol).num("width", c->width).num("xf", c->xf)
                .hex("options", c->options).num("hidden", c->hidden());
        break;
    case op::PANE:
        if (auto c = decodePane(p, n))
            f.num("x", c->x).num("y", c->y).num("topRow", c->topRow).num("leftCol", c->leftCol)
                .num("activePane", c->activePane);
        break;
    case op::GCW:
        if (auto g = decodeGcw(p, n)) {
            std::string standard;
            for (size_t c = 0; c < g->standard.size(); ++c)
                if (g->standard[c]) standard += (standard.empty() ? "" : ",") + std::to_string(c);
            f.num("size", g->size).add("standardColumns", standard.empty() ? "none" : standard);
        }
        break;
    case op::SELECTION:
        if (auto s = decodeSelection(p, n)) {
            f.num("pane", s->pane).num("activeRow", s->activeRow).num("activeCol", s->activeCol)
                .num("activeRange", s->activeRange).num("count", s->ranges.size());
            for (const auto& r : s->ranges)
                f.add("range", std::to_string(r.firstRow) + ":" + std::to_string(r.lastRow) + "," +
                                   std::to_string(r.firstCol) + ":" + std::to_string(r.lastCol));
        }
        break;
    case op::FONT:
        if (auto font = decodeFont(p, n, b8))
            f.num("height", font->head.height).hex("options", font->head.options).num("colour", font->head.colour)
                .num("weight", font->head.weight).num("underline", font->head.underline)
                .num("charset", font->head.charset).text("name", utf8Of(font->name, facts));
        break;
    case op::FORMAT:
        if (auto format = decodeFormat(p, n, b8)) f.num("index", format->index).text("code", utf8Of(format->code, facts));
        break;
    case op::BOUNDSHEET:
        if (auto b = decodeBoundSheet(p, n, b8))
            f.num("position", b->position).num("visibility", b->visibility).num("kind", b->kind)
                .text("name", utf8Of(b->name, facts));
        break;
    case op::CODENAME:
        if (auto c = decodeCodeName(p, n, b8)) f.text("name", utf8Of(c->name, facts));
        break;
    case op::XF:
        if (auto x = decodeXfFields(p, n, b8)) {
            f.num("font", x->font).num("format", x->format).num("style", x->style).num("parent", x->parent)
                .num("locked", x->locked).num("horzAlign", x->horzAlign).num("vertAlign", x->vertAlign)
                .num("wrap", x->wrap).hex("used", x->used).num("pattern", x->pattern)
                .num("patternColour", x->patternColour).num("backColour", x->backColour);
            f.add("borders", std::to_string(x->leftStyle) + "," + std::to_string(x->rightStyle) + "," +
                                 std::to_string(x->topStyle) + "," + std::to_string(x->bottomStyle));
        }
        break;
    default:
        break;
    }
    return f.line();
}

}  // namespace

int dumpRecords(const std::string& path, const std::string& shown) {
    auto file = platform::CompoundReader::open(path);
    std::unique_ptr<platform::ByteStream> stream;
    if (file) stream = file->openStream("Workbook");
    if (file && !stream) stream = file->openStream("Book");
    if (!stream) {
        std::fprintf(stderr, "xlsdump: %s: no workbook stream in a compound file\n", shown.c_str());
        return 1;
    }
    // What the records' checks report goes under the record they concern.
    std::vector<std::string> problems;
    platform::setDiagnosticSink([](const char* m, void* to) { static_cast<std::vector<std::string>*>(to)->push_back(m); },
                                &problems);
    StreamFacts facts;
    bool sawBof = false;
    const uint64_t size = stream->size();
    uint64_t at = 0;
    Bytes body;
    int status = 0;
    while (at + 4 <= size) {
        uint8_t head[4];
        if (stream->readAt(at, head, 4) != 4) break;
        const uint16_t opcode = getU16(head), length = getU16(head + 2);
        if (opcode == 0 && length == 0) break;  // padding after the last record
        body.resize(length);
        const size_t got = stream->readAt(at + 4, body.data(), length);
        if (got < length)
            problems.push_back("record runs past the end of the stream (" + std::to_string(got) + " of " +
                               std::to_string(length) + " bytes)");
        if (opcode == op::BOF && !sawBof && got >= 2) {
            facts.biff8 = getU16(body.data()) == 0x0600;
            sawBof = true;
        }
        if (opcode == op::CODEPAGE && got >= 2) facts.codePage = getU16(body.data());
        std::string name(opcodeName(opcode));
        char number[16];
        std::snprintf(number, sizeof number, "0x%04X", opcode);
        if (name.empty()) name = number;
        std::string fields = fieldsOf(opcode, body.data(), got, facts);
        if (fields.empty() && got) fields = "data=" + hexOf(body.data(), got, 24);
        std::printf("%08llX %s length=%u%s%s\n", static_cast<unsigned long long>(at), name.c_str(), length,
                    fields.empty() ? "" : " ", fields.c_str());
        for (const auto& p : problems) std::printf("  ! %s\n", p.c_str());
        if (got < length) {
            status = 1;
            break;
        }
        problems.clear();
        at += 4 + length;
    }
    platform::setDiagnosticSink(nullptr, nullptr);
    return status;
}

}  // namespace tools
