#pragma once
// The settings that the put functions collect for the next start.
#include <optional>
#include <string>

namespace tmo {

struct PendingSettings {
    int version = 97;
    std::optional<std::string> outputName;
    std::optional<std::string> inputName;
    std::optional<std::string> fieldFileName;
    int dataKind = 0;  // 0 CSV, 1 binary records, 2 EBCDIC records
    int kanjiCode = 0;
    int endMessage = 0;
};

PendingSettings& pendingSettings();

// The option string of a start. Names are quoted so that blanks in them
// survive the word split.
std::string buildOptionString(const PendingSettings& settings);
// Builds the option string and uses up the names and the data kind; version,
// kanji code and end message stay for the next start.
std::string takeOptionString(PendingSettings& settings);

}  // namespace tmo
