#pragma once
// Formula tokens as the file stores them, for BIFF5 and BIFF8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/Bytes.h"
#include "core/styles/FunctionTable.h"

namespace xls {

namespace ptg {
constexpr uint8_t Add = 0x03;
constexpr uint8_t Sub = 0x04;
constexpr uint8_t Mul = 0x05;
constexpr uint8_t Div = 0x06;
constexpr uint8_t Power = 0x07;
constexpr uint8_t Concat = 0x08;
constexpr uint8_t Lt = 0x09;
constexpr uint8_t Le = 0x0A;
constexpr uint8_t Eq = 0x0B;
constexpr uint8_t Ge = 0x0C;
constexpr uint8_t Gt = 0x0D;
constexpr uint8_t Ne = 0x0E;
constexpr uint8_t UPlus = 0x12;
constexpr uint8_t UMinus = 0x13;
constexpr uint8_t Percent = 0x14;
constexpr uint8_t Paren = 0x15;
constexpr uint8_t MissArg = 0x16;
constexpr uint8_t Str = 0x17;
constexpr uint8_t Err = 0x1C;
constexpr uint8_t Bool = 0x1D;
constexpr uint8_t Int = 0x1E;
constexpr uint8_t Num = 0x1F;
constexpr uint8_t Array = 0x60;
constexpr uint8_t Func = 0x41;
constexpr uint8_t FuncVar = 0x42;
constexpr uint8_t Ref = 0x24;      // plus the operand class
constexpr uint8_t Area = 0x25;     // plus the operand class
constexpr uint8_t RefValue = 0x44;
constexpr uint8_t RefErr = 0x4A;
constexpr uint8_t Ref3d = 0x3A;       // a sheet range
constexpr uint8_t Ref3dValue = 0x5A;  // one sheet
constexpr uint8_t Area3d = 0x3B;
}  // namespace ptg

// Error codes of cells and formulas.
namespace errcode {
constexpr uint8_t Null = 0;
constexpr uint8_t Div0 = 7;
constexpr uint8_t Value = 15;
constexpr uint8_t Ref = 23;
constexpr uint8_t Name = 29;
constexpr uint8_t Num = 36;
constexpr uint8_t NA = 42;
}  // namespace errcode

// One corner of a reference; row and column from 0.
struct CellCorner {
    int row = 0;
    int col = 0;
    bool rowRelative = true;
    bool colRelative = true;
};

struct ArrayElement {
    enum class Kind : uint8_t { Empty, Number, String, Bool, Error };
    Kind kind = Kind::Empty;
    double number = 0;  // also the boolean and the error code
    std::string text;   // code page 932
};

struct ArrayConstant {
    int cols = 0;
    int rows = 0;
    std::vector<ArrayElement> elements;  // row by row, cols * rows of them
};

// Appends tokens, and the array data that follows them, in one file version's form.
class TokenWriter {
public:
    explicit TokenWriter(bool biff8) : biff8_(biff8) {}

    void code(uint8_t c) { tokens_.u8(c); }
    void string(std::string_view cp932);
    void error(uint8_t errorCode) { tokens_.u8(ptg::Err).u8(errorCode); }
    void refError();
    void boolean(bool value) { tokens_.u8(ptg::Bool).u8(value ? 1 : 0); }
    void integer(uint16_t value) { tokens_.u8(ptg::Int).u16(value); }
    void number(double value) { tokens_.u8(ptg::Num).f64(value); }
    void function(const FunctionInfo& f, int argCount);
    void reference(uint8_t tokenCode, const CellCorner& c);
    void area(uint8_t tokenCode, const CellCorner& first, const CellCorner& last);
    // externField: BIFF8 the EXTERNSHEET index, BIFF5 the (negative) EXTERNSHEET reference.
    void reference3d(uint8_t tokenCode, uint16_t externField, int firstSheet, int lastSheet, const CellCorner& c);
    void area3d(uint16_t externField, int firstSheet, int lastSheet, const CellCorner& first, const CellCorner& last);
    void array(const ArrayConstant& a);

    Bytes& tokens() { return tokens_.bytes(); }
    Bytes& arrayData() { return arrays_.bytes(); }
    size_t totalSize() const { return tokens_.size() + arrays_.size(); }

private:
    void cellFields(const CellCorner& c);
    void areaFields(const CellCorner& first, const CellCorner& last);
    void sheetFields(uint16_t externField, int firstSheet, int lastSheet);

    bool biff8_;
    ByteWriter tokens_;
    ByteWriter arrays_;
};

}  // namespace xls
