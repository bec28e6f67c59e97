/*
 * Holds one set of settings for the process and turns it into option words for a job. An input
 * a.csv and an output b.xls with the other defaults give IF"a.csv" OF"b.xls" CSV NOMSG, each word
 * followed by a blank.
 */
#include "converter/PendingSettings.h"

namespace tmo {

PendingSettings& pendingSettings() {
    static PendingSettings settings;
    return settings;
}

std::string buildOptionString(const PendingSettings& s) {
    std::string out;
    auto name = [&](const char* keyword, const std::optional<std::string>& value) {
        if (value) out += std::string(keyword) + "\"" + *value + "\" ";
    };
    name("IF", s.inputName);
    name("OF", s.outputName);
    name("FF", s.fieldFileName);
    out += s.dataKind != 0 ? "DAT " : "CSV ";
    if (s.dataKind == 2) out += "EBC" + std::to_string(s.kanjiCode) + " ";
    if (s.endMessage == 0) out += "NOMSG ";
    if (s.version == 95) out += "E95 ";
    return out;
}

std::string takeOptionString(PendingSettings& s) {
    // Must come before the resets, which clear what it reads.
    std::string options = buildOptionString(s);
    s.inputName.reset();
    s.outputName.reset();
    s.fieldFileName.reset();
    s.dataKind = 0;
    return options;
}

}  // namespace tmo
