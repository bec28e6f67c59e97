#pragma once
// The table of number-format cases in tests/fixtures/number_formats.tsv:
// code, value, expected text, colour, "1904"; UTF-8.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testing_support {

struct FormatCase {
    std::string code, value, expected;
    int colour = 0;
    bool date1904 = false;
};

inline std::vector<FormatCase> formatCases() {
    std::vector<FormatCase> cases;
    std::ifstream in(fixture("number_formats.tsv"));
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        f.resize(5);
        cases.push_back({f[0], f[1], f[2], f[3].empty() ? 0 : std::stoi(f[3]), f[4] == "1904"});
    }
    return cases;
}

}  // namespace testing_support
