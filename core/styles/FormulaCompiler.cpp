/*
 * Translates formula text into the postfix tokens of a FORMULA record in a single pass from left
 * to right. formulaContext gathers what the text may refer to, and compileFormula runs a Compiler
 * over it. Operands go straight to the token writer, while operators, groups and functions wait on
 * a stack until precedence or a closing bracket releases them. Sheet references also yield names
 * and EXTERNSHEET entries, which are collected in the result for the caller to add. Malformed
 * input throws Malformed, which compileFormula turns into an error code.
 */
#include "core/styles/FormulaCompiler.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"
#include "core/records/Opcodes.h"
#include "core/styles/FormulaTokens.h"
#include "platform/CodePage.h"

namespace xls {

// The sheet lists stay empty when the sheet has no refSheets, and the compiler then refuses every
// sheet reference. The context points into the book, so it must be used before the book or its
// sheets change. The caller has to pass a valid sheetIndex.
FormulaContext formulaContext(const Book& book, int sheetIndex) {
    FormulaContext c;
    c.biff8 = book.isBiff8();
    c.rowLimit = book.rowLimit();
    const Sheet& sheet = book.sheets[static_cast<size_t>(sheetIndex)];
    if (!sheet.refSheets.empty()) {
        for (const auto& s : book.sheets) c.bookSheets.emplace_back(s.name);
        std::string_view list = sheet.refSheets;
        for (size_t start = 0;;) {
            size_t slash = list.find('/', start);
            c.refSheets.push_back(list.substr(start, slash == std::string_view::npos ? slash : slash - start));
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
    }
    if (!c.biff8 && !sheet.refSheets.empty()) {
        // Every EXTERNSHEET record counts for the position, whatever it names.
        for (const auto& r : sheet.externRefs) {
            if (r.opcode != op::EXTERNSHEET) continue;
            std::string_view name;
            // The stored length byte is capped by the bytes really present. Records of another
            // form leave the name empty but are still added, as externField counts positions.
            if (r.data.size() >= 2 && r.data[1] == 0x03)
                name = std::string_view(reinterpret_cast<const char*>(r.data.data()) + 2,
                                        std::min<size_t>(r.data[0], r.data.size() - 2));
            c.externSheetNames.push_back(name);
        }
    }
    c.formulaNames = &sheet.formulaNames;
    c.externSheets = &book.externSheets;
    return c;
}

namespace {

struct Malformed {};  // never leaves the compiler
[[noreturn]] void fail() { throw Malformed{}; }

// These end an unquoted word. $ and . are not among them, so $A$1 and 1.5 stay whole; readWord
// handles the single quote before it asks.
bool isSpecial(char c) {
    switch (c) {
    case ' ': case '!': case '#': case '%': case '&': case '(': case ')': case '*': case '+': case ',':
    case '-': case '/': case ':': case ';': case '<': case '=': case '>': case '^': case '{': case '}':
    case '"': case '\'':
        return true;
    default:
        return false;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

// A sheet name as names compare: single-byte letters in upper case, double-byte characters as they are.
std::string nameKey(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (const size_t n = textCharBytes(s, i); n > 1) {
            out.append(s.substr(i, n));
            i += n - 1;
        } else {
            out += upper(s[i]);
        }
    }
    return out;
}

struct ErrorLiteral {
    std::string_view text;
    int code;  // -1: #REF!, written as a reference error
};
// None is the beginning of another, so the order does not matter. They contain special characters,
// such as the slash in #N/A, which is why readError compares raw text instead of reading a word.
constexpr ErrorLiteral kErrorLiterals[] = {
    {"#NULL!", errcode::Null}, {"#DIV/0!", errcode::Div0}, {"#VALUE!", errcode::Value}, {"#REF!", -1},
    {"#NAME?", errcode::Name}, {"#NUM!", errcode::Num},    {"#N/A", errcode::NA},
};

// A corner as written: a whole-row or whole-column area gives only one part.
struct Corner {
    bool hasCol = false;
    bool hasRow = false;
    CellCorner at;
};

// [$]letters[$]digits, or only one of the two parts; the whole word must be used.
std::optional<Corner> parseCorner(std::string_view w, int rowLimit) {
    Corner c;
    size_t i = 0;
    bool firstDollar = i < w.size() && w[i] == '$';
    if (firstDollar) ++i;
    int col = 0;
    size_t letters = 0;
    while (i < w.size() && ((w[i] >= 'A' && w[i] <= 'Z') || (w[i] >= 'a' && w[i] <= 'z'))) {
        if (++letters > 2) return std::nullopt;  // IV is the last column
        // Base 26 without a zero digit: IV is 9 * 26 + 22 = 256 and is stored as column 255, while
        // IW gives 257 and is refused.
        col = col * 26 + (upper(w[i]) - 'A' + 1);
        ++i;
    }
    if (letters) {
        if (col > 256) return std::nullopt;
        c.hasCol = true;
        c.at.col = col - 1;
        c.at.colRelative = !firstDollar;
    }
    // Without letters, a leading $ belongs to the row: in $5 it fixes row 5, in $B5 it fixes
    // column B.
    bool rowDollar = letters ? (i < w.size() && w[i] == '$') : firstDollar;
    if (letters && rowDollar) ++i;
    long row = 0;
    size_t digits = 0;
    while (i < w.size() && isDigit(w[i])) {
        if (++digits > 6) return std::nullopt;
        row = row * 10 + (w[i] - '0');
        ++i;
    }
    if (i != w.size()) return std::nullopt;
    if (digits) {
        if (row < 1 || row > rowLimit) return std::nullopt;
        c.hasRow = true;
        c.at.row = static_cast<int>(row - 1);
        c.at.rowRelative = !rowDollar;
    } else if (rowDollar && letters) {
        return std::nullopt;  // "A$"
    }
    if (!c.hasCol && !c.hasRow) return std::nullopt;
    return c;
}

// Digits, a point and an exponent; no sign.
std::optional<double> parseNumber(std::string_view w) {
    // from_chars would also take a minus sign, inf and nan, so the first character is checked
    // here.
    if (w.empty() || !(isDigit(w[0]) || w[0] == '.')) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
    return v;
}

// Accepts 0 to 65535, the range of the integer token. The limit is tested after every digit, so v
// cannot overflow; 65536 gives nothing and plainWord reads it as a floating-point number.
std::optional<uint32_t> parseSmallInteger(std::string_view w) {
    if (w.empty()) return std::nullopt;
    uint32_t v = 0;
    for (char c : w) {
        if (!isDigit(c)) return std::nullopt;
        v = v * 10 + static_cast<uint32_t>(c - '0');
        if (v > 0xFFFF) return std::nullopt;
    }
    return v;
}

int precedence(uint8_t op) {
    switch (op) {
    case ptg::Power: return 5;
    case ptg::Mul: case ptg::Div: return 4;
    case ptg::Add: case ptg::Sub: return 3;
    case ptg::Concat: return 2;  // between + and - and the comparisons
    default: return 1;           // comparisons
    }
}

// quoted is set when any part stood in single quotes; such a word can only be a sheet name.
struct Word {
    std::string text;
    bool quoted = false;
};

struct Reference {
    CellCorner first;
    CellCorner last;
    bool isArea = false;
    int firstSheet = -1;  // book sheet indexes; -1: the formula's own sheet
    int lastSheet = -1;
};

enum class EntryKind : uint8_t { Operator, Group, Function };

// An operator uses only code. A function counts in argCount the arguments finished so far, and
// signs waits here until the bracket closes.
struct StackEntry {
    EntryKind kind;
    uint8_t code = 0;  // an operator's token
    const FunctionInfo* function = nullptr;
    int argCount = 0;
    std::string signs;  // of a group or function, outermost first
};

// Good for one run, since finish moves the tokens out. expectOperand_ tells whether an operand or
// an operator may come next, and with that a sign is told from a subtraction. functions_ holds the
// function of each Function entry on stack_, in the same order, so both must be pushed and popped
// together. The text and context are borrowed and must outlive the compiler.
class Compiler {
public:
    Compiler(std::string_view text, const FormulaContext& context, CompiledFormula& out)
        : s_(text), ctx_(context), out_(out), w_(context.biff8) {}

    void run();

private:
    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    void takeChar(std::string& into);

    Word readWord();
    std::string readString();
    void readError();
    ArrayConstant readArray();
    void readArrayElement(ArrayConstant& a);
    Reference readAreaOrCell(const Word& first);
    Reference makeArea(std::string_view a, std::string_view b);
    void readOperandWord();
    void plainWord(std::string_view w);

    void binaryOperator(uint8_t code);
    void openGroup();
    void openFunction(std::string_view name);
    void separator();
    void closeBracket();
    void finish();

    void beginOperand();
    void endOperand();
    void numberOperand(std::optional<uint32_t> integer, double value);
    void referenceOperand(const Reference& r);
    const FunctionInfo* enclosingFunction() const { return functions_.empty() ? nullptr : functions_.back(); }
    StackEntry& innermostBracket();
    void emitSigns(const std::string& signs);

    int sheetIndex(std::string_view name);
    void noteName(std::string_view name);
    uint16_t externField(const Reference& r);

    std::string_view s_;
    size_t pos_ = 0;
    const FormulaContext& ctx_;
    CompiledFormula& out_;
    TokenWriter w_;

    std::vector<StackEntry> stack_;
    std::vector<const FunctionInfo*> functions_;  // the open functions, innermost last
    std::string signs_;                           // pending signs of the next operand
    bool expectOperand_ = true;
    bool justOpened_ = false;  // right after "(" or ","
    std::unordered_map<uint32_t, uint16_t> externIndex_;  // BIFF8 (first, last) to EXTERNSHEET index
    bool externIndexBuilt_ = false;
    std::unordered_map<std::string, uint16_t> externPosition_;  // BIFF5 sheet name to its record's position
    bool externPositionBuilt_ = false;
};

void Compiler::takeChar(std::string& into) {
    // A double-byte character's trail byte is never a special character.
    const size_t n = textCharBytes(s_, pos_);
    into.append(s_.substr(pos_, n));
    pos_ += n;
}

// Joins quoted and unquoted pieces into one word and stops at the first special character, without
// skipping blanks. The word is empty when a special character comes at once; callers treat that as
// an error.
Word Compiler::readWord() {
    Word w;
    // Digits and points so far, then an "E": the next "+" or "-" is the exponent's sign.
    bool mantissa = true;
    bool digits = false;
    bool exponentSignNext = false;
    while (!atEnd()) {
        char c = s_[pos_];
        if (c == '\'') {
            // A quoted sheet name; two quotes inside stand for one.
            w.quoted = true;
            mantissa = exponentSignNext = false;
            ++pos_;
            for (;;) {
                if (atEnd()) fail();
                if (s_[pos_] == '\'') {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                        w.text += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                takeChar(w.text);
            }
            continue;
        }
        if ((c == '+' || c == '-') && exponentSignNext) {
            w.text += c;
            ++pos_;
            exponentSignNext = false;
            continue;
        }
        if (isSpecial(c)) break;
        // Must be worked out before the E itself clears mantissa below. In 1E+5 the plus joins the
        // word; in A1E+5 the A has already cleared mantissa, so the plus is an operator.
        exponentSignNext = mantissa && digits && upper(c) == 'E';
        if (isDigit(c))
            digits = true;
        else if (c != '.')
            mantissa = false;
        takeChar(w.text);
    }
    return w;
}

// Two quotes inside stand for one, so "a""b" is a"b, and the length limit applies to the text
// after that.
std::string Compiler::readString() {
    ++pos_;  // the opening quote
    std::string text;
    for (;;) {
        if (atEnd()) fail();
        if (s_[pos_] == '"') {
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
                text += '"';
                pos_ += 2;
                continue;
            }
            ++pos_;
            break;
        }
        takeChar(text);
    }
    if (text.size() > kMaxStringLiteral) fail();
    return text;
}

void Compiler::readError() {
    for (const auto& e : kErrorLiterals) {
        if (s_.size() - pos_ < e.text.size()) continue;
        bool same = true;
        for (size_t i = 0; i < e.text.size() && same; ++i) same = upper(s_[pos_ + i]) == e.text[i];
        if (!same) continue;
        pos_ += e.text.size();
        beginOperand();
        if (e.code < 0)
            w_.refError();
        else
            w_.error(static_cast<uint8_t>(e.code));
        endOperand();
        return;
    }
    fail();
}

// An element is a string, TRUE, FALSE or a number with at most one sign. A sign before TRUE fails,
// as the word then has to parse as a number, and so does an error value, because # ends the word
// before it starts.
void Compiler::readArrayElement(ArrayConstant& a) {
    ArrayElement e;
    char c = peek();
    if (c == '"') {
        e.kind = ArrayElement::Kind::String;
        e.text = readString();
    } else {
        char sign = 0;
        if (c == '+' || c == '-') {
            sign = c;
            ++pos_;
        }
        Word w = readWord();
        if (w.quoted || w.text.empty()) fail();
        std::string up = upperCase(w.text);
        if (!sign && (up == "TRUE" || up == "FALSE")) {
            e.kind = ArrayElement::Kind::Bool;
            e.number = up == "TRUE" ? 1 : 0;
        } else {
            auto v = parseNumber(w.text);
            if (!v) fail();
            e.kind = ArrayElement::Kind::Number;
            e.number = sign == '-' ? -*v : *v;
        }
    }
    a.elements.push_back(std::move(e));
}

ArrayConstant Compiler::readArray() {
    ++pos_;  // "{"
    ArrayConstant a;
    int inRow = 0;
    auto endRow = [&] {
        // The first row sets the width. {1,2;3} becomes 2 rows of 2 columns with the elements 1,
        // 2, 3 and an empty one; {1;2,3} fails.
        if (a.rows == 0) {
            a.cols = inRow;
        } else if (inRow > a.cols) {
            fail();
        } else {
            // A short row is filled up with empty elements, which readers show as "{1,2;3,}".
            for (; inRow < a.cols; ++inRow) a.elements.push_back({ArrayElement::Kind::Empty, 0, {}});
        }
        ++a.rows;
        inRow = 0;
    };
    for (;;) {
        while (peek() == ' ') ++pos_;
        if (atEnd()) fail();
        char c = s_[pos_];
        if (c == '{' || c == '}' || c == ',' || c == ';') fail();  // nested, empty or missing element
        readArrayElement(a);
        ++inRow;
        while (peek() == ' ') ++pos_;
        c = peek();
        ++pos_;
        if (c == ',') continue;
        if (c == ';') {
            endRow();
            continue;
        }
        if (c == '}') {
            endRow();
            return a;
        }
        fail();
    }
}

// Accepts two cells, two columns or two rows; a mixture such as A1:B fails. The corners may come
// in any order.
Reference Compiler::makeArea(std::string_view a, std::string_view b) {
    auto c1 = parseCorner(a, ctx_.rowLimit);
    auto c2 = parseCorner(b, ctx_.rowLimit);
    if (!c1 || !c2) fail();
    Reference r;
    r.isArea = true;
    r.first = c1->at;
    r.last = c2->at;
    const bool cells = c1->hasCol && c1->hasRow && c2->hasCol && c2->hasRow;
    const bool columns = !c1->hasRow && !c2->hasRow;
    const bool rows = !c1->hasCol && !c2->hasCol;
    if (columns) {
        // Whole columns: every row, fixed.
        r.first.row = 0;
        r.last.row = ctx_.rowLimit - 1;
        r.first.rowRelative = r.last.rowRelative = false;
    } else if (rows) {
        r.first.col = 0;
        r.last.col = kColumnLimit - 1;
        r.first.colRelative = r.last.colRelative = false;
    } else if (!cells) {
        fail();
    }
    // Columns and rows are put in order separately, and each $ travels with its part: $B1:A3
    // becomes A1:$B3.
    if (r.first.col > r.last.col) {
        std::swap(r.first.col, r.last.col);
        std::swap(r.first.colRelative, r.last.colRelative);
    }
    if (r.first.row > r.last.row) {
        std::swap(r.first.row, r.last.row);
        std::swap(r.first.rowRelative, r.last.rowRelative);
    }
    return r;
}

// The reference after a sheet name: a cell or an area.
Reference Compiler::readAreaOrCell(const Word& first) {
    if (first.quoted || first.text.empty()) fail();
    if (peek() == ':') {
        ++pos_;
        Word second = readWord();
        if (second.quoted || second.text.empty()) fail();
        return makeArea(first.text, second.text);
    }
    auto c = parseCorner(first.text, ctx_.rowLimit);
    if (!c || !c->hasCol || !c->hasRow) fail();
    Reference r;
    r.first = r.last = c->at;
    return r;
}

// The character right after the word decides what it is: a bracket makes it a function, ! a sheet,
// a colon the start of an area or of a sheet range. No blank may come between, so SUM (A1) fails.
void Compiler::readOperandWord() {
    Word w = readWord();
    if (w.text.empty() && !w.quoted) fail();
    char next = peek();
    if (next == '(') {
        if (w.quoted) fail();
        ++pos_;
        openFunction(w.text);
        return;
    }
    if (next == '!') {
        ++pos_;
        int sheet = sheetIndex(w.text);
        Reference r = readAreaOrCell(readWord());
        r.firstSheet = r.lastSheet = sheet;
        referenceOperand(r);
        return;
    }
    if (next == ':') {
        ++pos_;
        Word second = readWord();
        if (peek() == '!') {
            // Sheet1:Sheet3!A1
            ++pos_;
            int a = sheetIndex(w.text);
            int b = sheetIndex(second.text);
            Reference r = readAreaOrCell(readWord());
            r.firstSheet = std::min(a, b);
            r.lastSheet = std::max(a, b);
            referenceOperand(r);
            return;
        }
        if (w.quoted || second.quoted) fail();
        referenceOperand(makeArea(w.text, second.text));
        return;
    }
    if (w.quoted) fail();
    plainWord(w.text);
}

// Whole numbers up to 65535 get the integer token, others the floating-point one. A bare 5 parses
// as a corner too, but has no column and so is not taken for a cell.
void Compiler::plainWord(std::string_view w) {
    if (auto c = parseCorner(w, ctx_.rowLimit); c && c->hasCol && c->hasRow) {
        Reference r;
        r.first = r.last = c->at;
        referenceOperand(r);
        return;
    }
    if (auto n = parseSmallInteger(w)) {
        numberOperand(n, *n);
        return;
    }
    if (auto v = parseNumber(w)) {
        numberOperand(std::nullopt, *v);
        return;
    }
    std::string up = upperCase(w);
    if (up == "TRUE" || up == "FALSE") {
        beginOperand();
        w_.boolean(up == "TRUE");
        endOperand();
        return;
    }
    fail();  // defined names are not supported
}

void Compiler::beginOperand() {
    if (!expectOperand_) fail();  // two operands in a row
}

// Signs come after their operand in postfix order, the innermost first, so the text is walked
// backwards: -+A1 gives A1, UPlus, UMinus.
void Compiler::emitSigns(const std::string& signs) {
    for (auto it = signs.rbegin(); it != signs.rend(); ++it) w_.code(*it == '-' ? ptg::UMinus : ptg::UPlus);
}

// Writing the signs at once makes them bind tighter than every binary operator: -A1^2 squares the
// negated cell.
void Compiler::endOperand() {
    emitSigns(signs_);
    signs_.clear();
    expectOperand_ = false;
    justOpened_ = false;
}

void Compiler::numberOperand(std::optional<uint32_t> integer, double value) {
    beginOperand();
    // The sign next to a number is part of it: -5 is the number -5, +5 the integer 5.
    if (!signs_.empty()) {
        if (signs_.back() == '-') {
            // The integer token holds no negative value, so -5 has to be written as a
            // floating-point number.
            integer.reset();
            value = -value;
        }
        // Only the nearest sign is used up: --5 gives the number -5 followed by UMinus.
        signs_.pop_back();
    }
    if (integer)
        w_.integer(static_cast<uint16_t>(*integer));
    else
        w_.number(value);
    endOperand();
}

// On the formula's own sheet, the innermost open function chooses the token variant through
// areaClass and refClass. Outside any function, or with a sign pending as in SUM(-A1), a single
// cell is taken as a value. With sheet names, a cell on one sheet gives Ref3dValue and a cell
// across a range of sheets Ref3d.
void Compiler::referenceOperand(const Reference& r) {
    beginOperand();
    const FunctionInfo* f = enclosingFunction();
    if (r.firstSheet < 0) {
        if (r.isArea) {
            w_.area(static_cast<uint8_t>(ptg::Area + (f ? f->areaClass : kClassReference)), r.first, r.last);
        } else {
            uint8_t code = (!f || !signs_.empty()) ? ptg::RefValue : static_cast<uint8_t>(ptg::Ref + f->refClass);
            w_.reference(code, r.first);
        }
    } else {
        uint16_t field = externField(r);
        if (r.isArea)
            w_.area3d(field, r.firstSheet, r.lastSheet, r.first, r.last);
        else
            w_.reference3d(r.firstSheet == r.lastSheet ? ptg::Ref3dValue : ptg::Ref3d, field, r.firstSheet,
                           r.lastSheet, r.first);
    }
    endOperand();
}

// A sheet must exist in the book and also be listed in refSheets. The name is noted as the book
// spells it, not as the formula does. The result is the 0-based position in the book.
int Compiler::sheetIndex(std::string_view name) {
    if (ctx_.bookSheets.empty() || name.empty()) fail();
    auto same = [&](std::string_view s) { return platform::namesEqual(s, name, textCodePage()); };
    auto found = std::find_if(ctx_.bookSheets.begin(), ctx_.bookSheets.end(), same);
    if (found == ctx_.bookSheets.end()) fail();
    if (std::none_of(ctx_.refSheets.begin(), ctx_.refSheets.end(), same)) fail();
    noteName(*found);
    return static_cast<int>(found - ctx_.bookSheets.begin());
}

// Each name is kept once, whether the sheet already has it or this formula added it. The search
// comes before the limit, so a known name is still accepted when the list is full.
void Compiler::noteName(std::string_view name) {
    auto same = [&](const std::string& s) { return platform::namesEqual(s, name, textCodePage()); };
    size_t known = ctx_.formulaNames ? ctx_.formulaNames->size() : 0;
    if (ctx_.formulaNames && std::any_of(ctx_.formulaNames->begin(), ctx_.formulaNames->end(), same)) return;
    if (std::any_of(out_.addedNames.begin(), out_.addedNames.end(), same)) return;
    if (known + out_.addedNames.size() >= kMaxFormulaNames) fail();
    out_.addedNames.emplace_back(name);
}

uint16_t Compiler::externField(const Reference& r) {
    if (!ctx_.biff8) {
        // The negated 1-based position of the sheet's EXTERNSHEET record for the first sheet.
        if (!externPositionBuilt_) {
            externPositionBuilt_ = true;
            // The first record of a name wins, as emplace does not replace. The limit keeps
            // positions within 32767, so the negated value fits in 16 bits: position 3 becomes
            // 0xFFFD.
            for (size_t i = 0; i < ctx_.externSheetNames.size() && i < 0x7FFF; ++i)
                externPosition_.emplace(nameKey(ctx_.externSheetNames[i]), static_cast<uint16_t>(i + 1));
        }
        auto it = externPosition_.find(nameKey(ctx_.bookSheets[static_cast<size_t>(r.firstSheet)]));
        if (it == externPosition_.end()) fail();
        return static_cast<uint16_t>(-static_cast<int>(it->second));
    }
    const size_t existing = ctx_.externSheets ? ctx_.externSheets->size() : 0;
    const auto key = static_cast<uint32_t>(r.firstSheet) << 16 | static_cast<uint32_t>(r.lastSheet);
    if (!r.isArea) {
        // A cell reference shares an entry for the same sheets of this book.
        if (!externIndexBuilt_) {
            externIndexBuilt_ = true;
            // Runs backwards so that among equal entries the lowest index is the one that stays.
            for (size_t i = existing; i-- > 0;) {
                const auto& e = (*ctx_.externSheets)[i];
                if (e[0] == 0) externIndex_[static_cast<uint32_t>(e[1]) << 16 | e[2]] = static_cast<uint16_t>(i);
            }
        }
        if (auto it = externIndex_.find(key); it != externIndex_.end()) return it->second;
    }
    // New entries are numbered as if already appended to the book's list, so the caller must
    // append them in this order and before another formula of the book is compiled. An area gets
    // an entry of its own even if an equal one exists.
    const size_t index = existing + out_.addedExternSheets.size();
    if (index >= kMaxExternSheets) fail();
    out_.addedExternSheets.push_back(
        {0, static_cast<uint16_t>(r.firstSheet), static_cast<uint16_t>(r.lastSheet)});
    if (externIndexBuilt_) externIndex_.emplace(key, static_cast<uint16_t>(index));
    return static_cast<uint16_t>(index);
}

void Compiler::binaryOperator(uint8_t code) {
    if (expectOperand_) fail();
    const int p = precedence(code);
    // Equal precedence also releases the waiting operator, so operators group to the left: 2^3^2
    // is (2^3)^2. In A1+B1*2 the plus stays, as 3 is below 4, and is written after the
    // multiplication. A bracket on the stack stops the loop.
    while (!stack_.empty() && stack_.back().kind == EntryKind::Operator && precedence(stack_.back().code) >= p) {
        w_.code(stack_.back().code);
        stack_.pop_back();
    }
    stack_.push_back({EntryKind::Operator, code, nullptr, 0, {}});
    expectOperand_ = true;
    justOpened_ = false;
}

void Compiler::openGroup() {
    if (!expectOperand_) fail();
    // The signs before the bracket wait in the entry, so -(A1+1) negates the whole group.
    stack_.push_back({EntryKind::Group, 0, nullptr, 0, std::move(signs_)});
    // A moved-from string may hold anything, so it is emptied before the next operand reads it.
    signs_.clear();
    justOpened_ = true;
}

void Compiler::openFunction(std::string_view name) {
    if (!expectOperand_) fail();
    if (!name.empty() && name.front() == '@') name.remove_prefix(1);
    const FunctionInfo* f = findFunction(upperCase(name));
    if (!f) fail();
    stack_.push_back({EntryKind::Function, 0, f, 0, std::move(signs_)});
    signs_.clear();
    functions_.push_back(f);
    justOpened_ = true;
}

// Outputs the operators above the innermost bracket and returns it.
StackEntry& Compiler::innermostBracket() {
    while (!stack_.empty() && stack_.back().kind == EntryKind::Operator) {
        w_.code(stack_.back().code);
        stack_.pop_back();
    }
    if (stack_.empty()) fail();
    return stack_.back();
}

void Compiler::separator() {
    StackEntry& f = innermostBracket();
    if (f.kind != EntryKind::Function) fail();  // there is no union operator
    // Nothing since the last bracket or comma means an argument left out: IF(A1,,2) writes MissArg
    // for the second one.
    if (justOpened_)
        w_.code(ptg::MissArg);
    else if (expectOperand_)
        fail();
    // Another argument must follow a comma, so reaching the maximum here is already too many: with
    // a maximum of 2, the second comma fails.
    if (++f.argCount >= f.function->maxArgs) fail();
    expectOperand_ = true;
    justOpened_ = true;
}

// For a function, F() counts no arguments, but F(1,) counts two, the second written as MissArg.
// The closed bracket as a whole is then an operand, so another operand may not follow directly.
void Compiler::closeBracket() {
    StackEntry& b = innermostBracket();
    if (b.kind == EntryKind::Group) {
        if (justOpened_ || expectOperand_) fail();  // "()" or an operator without its operand
        w_.code(ptg::Paren);
    } else {
        if (justOpened_ && b.argCount > 0)
            w_.code(ptg::MissArg);
        else if (!justOpened_ && expectOperand_)
            fail();
        if (!(justOpened_ && b.argCount == 0)) ++b.argCount;
        if (b.argCount < b.function->minArgs || b.argCount > b.function->maxArgs) fail();
        w_.function(*b.function, b.argCount);
        functions_.pop_back();
    }
    // b refers to the top entry, so its signs are written before the entry is popped.
    emitSigns(b.signs);
    stack_.pop_back();
    expectOperand_ = false;
    justOpened_ = false;
}

void Compiler::finish() {
    if (expectOperand_) fail();  // empty, or ends in an operator or a sign
    while (!stack_.empty()) {
        if (stack_.back().kind != EntryKind::Operator) fail();  // a bracket left open
        w_.code(stack_.back().code);
        stack_.pop_back();
    }
    if (w_.totalSize() > kMaxFormulaBytes) fail();
    out_.tokens = std::move(w_.tokens());
    out_.arrayData = std::move(w_.arrayData());
}

// Reads one token per turn and lets expectOperand_ decide between sign and operator. Blanks
// between tokens are skipped and mean nothing, so A1 B1 is two operands in a row and fails. A turn
// either moves pos_ on or fails, so the loop ends.
void Compiler::run() {
    if (s_.size() > kMaxFormulaText) fail();
    while (peek() == ' ') ++pos_;
    if (peek() == '=') ++pos_;
    while (!atEnd()) {
        char c = s_[pos_];
        switch (c) {
        case ' ':
            ++pos_;
            continue;
        case '+':
        case '-':
            if (expectOperand_) {
                signs_ += c;
                // After a sign an operand has to come, so SUM(-,1) fails instead of counting a
                // missing argument.
                justOpened_ = false;
                ++pos_;
            } else {
                ++pos_;
                binaryOperator(c == '+' ? ptg::Add : ptg::Sub);
            }
            continue;
        case '*': ++pos_; binaryOperator(ptg::Mul); continue;
        case '/': ++pos_; binaryOperator(ptg::Div); continue;
        case '^': ++pos_; binaryOperator(ptg::Power); continue;
        case '&': ++pos_; binaryOperator(ptg::Concat); continue;
        case '=':
            ++pos_;
            if (peek() == '>') fail();
            binaryOperator(ptg::Eq);
            continue;
        case '<':
            ++pos_;
            if (peek() == '=') {
                ++pos_;
                binaryOperator(ptg::Le);
            } else if (peek() == '>') {
                ++pos_;
                binaryOperator(ptg::Ne);
            } else {
                binaryOperator(ptg::Lt);
            }
            continue;
        case '>':
            ++pos_;
            if (peek() == '=') {
                ++pos_;
                binaryOperator(ptg::Ge);
            } else {
                binaryOperator(ptg::Gt);
            }
            continue;
        case '%':
            ++pos_;
            if (expectOperand_) fail();
            w_.code(ptg::Percent);
            continue;
        case '(':
            ++pos_;
            openGroup();
            continue;
        case ')':
            ++pos_;
            closeBracket();
            continue;
        case ',':
            ++pos_;
            separator();
            continue;
        case '"': {
            std::string text = readString();
            beginOperand();
            w_.string(text);
            endOperand();
            continue;
        }
        case '#':
            readError();
            continue;
        case '{': {
            beginOperand();
            ArrayConstant a = readArray();
            w_.array(a);
            endOperand();
            continue;
        }
        case '!': case ':': case ';': case '}':
            fail();
        default:
            readOperandWord();
            continue;
        }
    }
    finish();
}

}  // namespace

// Works on a result of its own, so out is untouched when the text is malformed. Other exceptions,
// such as bad_alloc, pass through; writeFormula catches that one.
int compileFormula(std::string_view text, const FormulaContext& context, CompiledFormula& out) {
    CompiledFormula result;
    try {
        Compiler compiler(text, context, result);
        compiler.run();
    } catch (const Malformed&) {
        return kFormulaError;
    }
    out = std::move(result);
    return kOk;
}

}  // namespace xls
