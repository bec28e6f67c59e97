/*
 * Turns an option string into a ConversionJob in three steps: splitOptionWords cuts it into words,
 * parseOptionWords applies them in order to a default job, and validate names the first thing that
 * keeps the job from running. Parsing itself reports no errors.
 */
#include "converter/ConversionJob.h"

#include "converter/NumberText.h"
#include "converter/ResultCodes.h"
#include "platform/CodePage.h"

namespace tmo {
namespace {

// Matches the start of the word only, so a name or number can follow the keyword directly. The
// keyword must be given in capitals.
bool startsWithKeyword(std::string_view word, std::string_view keyword) {
    if (word.size() < keyword.size()) return false;
    for (size_t i = 0; i < keyword.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
    return true;
}

// The flag, not the name, decides: a bare IF uses up the input name, and a later IFa.csv is
// ignored.
void takeName(std::string& name, bool& given, std::string_view rest) {
    if (given) return;
    name.assign(rest);
    given = true;
}

}  // namespace

std::vector<std::string> splitOptionWords(std::string_view s) {
    std::vector<std::string> words;
    size_t pos = 0;
    while (true) {
        while (pos < s.size() && s[pos] == ' ') ++pos;
        if (pos >= s.size()) break;
        std::string word;
        bool quoted = false;
        while (pos < s.size()) {
            const auto b = static_cast<uint8_t>(s[pos]);
            if (platform::isLeadByte(b) && pos + 1 < s.size() &&
                platform::isTrailByte(static_cast<uint8_t>(s[pos + 1]))) {
                word.append(s.substr(pos, 2));
                pos += 2;
            } else if (b == '"') {
                // Quotes work anywhere in a word: IF"my data.csv" becomes the single word IFmy
                // data.csv. A lone pair of quotes yields an empty word.
                quoted = !quoted;
                ++pos;
            } else if (b == ' ' && !quoted) {
                break;
            } else {
                word.push_back(static_cast<char>(b));
                ++pos;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

void applyOptionWord(ConversionJob& job, std::string_view word) {
    if (startsWithKeyword(word, "IF")) {
        takeName(job.inputName, job.inputGiven, word.substr(2));
    } else if (startsWithKeyword(word, "OF")) {
        takeName(job.outputName, job.outputGiven, word.substr(2));
    } else if (startsWithKeyword(word, "FF")) {
        takeName(job.fieldFileName, job.fieldFileGiven, word.substr(2));
    } else if (startsWithKeyword(word, "NOMSG")) {
        job.showMessage = false;
    } else if (startsWithKeyword(word, "CSV")) {
        // The first of CSV and DAT wins; later ones change nothing.
        if (job.fileKind == FileKind::None) job.fileKind = FileKind::Csv;
    } else if (startsWithKeyword(word, "DAT")) {
        if (job.fileKind == FileKind::None) job.fileKind = FileKind::Fixed;
    } else if (startsWithKeyword(word, "E95")) {
        job.biff8 = false;
    } else if (startsWithKeyword(word, "EBC")) {
        job.ebcdic = true;
        // Unlike the names and the file kind, a repeated EBC replaces the code given before.
        job.kanjiCode = parseInteger(word.substr(3));
    }
}

ConversionJob parseOptionWords(const std::vector<std::string>& words) {
    ConversionJob job;
    for (const std::string& w : words) applyOptionWord(job, w);
    return job;
}

// The order decides which code is reported when several checks fail: a job with neither names nor
// file kind gives kNoInputName. EBC with CSV is a conflict, while EBC without any kind gives
// kNoFileKind.
int validate(const ConversionJob& job) {
    if (job.inputName.empty()) return kNoInputName;
    if (job.outputName.empty()) return kNoOutputName;
    if (job.fieldFileName.empty()) return kBadFieldFile;
    if (job.fileKind == FileKind::Csv && job.ebcdic) return kConflictingOptions;
    if (job.fileKind == FileKind::None) return kNoFileKind;
    return kSuccess;
}

}  // namespace tmo
