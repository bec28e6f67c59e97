#pragma once
// Number formats as a spreadsheet shows them: a format code compiled once,
// then applied to cell values. Codes and results are code page 932 bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

struct FormattedValue {
    std::string text;  // code page 932
    int colour = 0;    // palette index 8..63 of the section's colour, 0 when it names none
};

class NumberFormat {
public:
    // Compiles a format code; an empty code is "General". A code that does not
    // hold together still compiles: what cannot be read is shown as it stands.
    explicit NumberFormat(std::string_view code);
    ~NumberFormat();
    NumberFormat(NumberFormat&&) noexcept;
    NumberFormat& operator=(NumberFormat&&) noexcept;

    // A number as the format shows it; date1904 selects the date system of
    // the book (serial 0 is 1904-01-01 instead of 1900-01-00).
    FormattedValue format(double value, bool date1904 = false) const;
    // The same into out, its text replaced: a caller formatting many values
    // keeps one text for them all.
    void format(double value, bool date1904, FormattedValue& out) const;
    // A text cell: the format's text section applied, or the text unchanged.
    FormattedValue formatText(std::string_view text) const;
    // Whether the format shows numbers as dates or times.
    bool isDate() const;
    // Whether the format is General alone, one section without colour or
    // condition: it shows a number as writeGeneralNumber writes it.
    bool isGeneral() const { return general_; }

    struct Section;

private:
    std::vector<Section> sections_;
    // The sections that take numbers (a text section takes none), and
    // whether any of them has a condition.
    std::array<uint8_t, 3> numeric_{};
    uint8_t numericCount_ = 0;
    bool anyCondition_ = false;
    bool general_ = false;
};

// The code of a built-in format index 0..58 as a Japanese spreadsheet knows
// it (code page 932); empty for an index without one.
std::string_view builtInFormatCode(int index);

// A number in the General format: up to 15 significant digits, in the E+
// form from 1E+15 up, and below 0.00001 when the plain form (0.000001) would
// take more than 11 characters, sign left aside.
std::string generalNumberText(double value);

// The most bytes a number takes in the General format.
constexpr size_t kGeneralRoom = 40;

// The same written at p, which has kGeneralRoom bytes; returns its end.
char* writeGeneralNumber(char* p, double value);

}  // namespace xls
