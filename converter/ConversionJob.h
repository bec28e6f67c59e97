#pragma once
// One conversion job as its option words describe it.
#include <string>
#include <string_view>
#include <vector>

namespace tmo {

enum class FileKind { None = 0, Csv = 1, Fixed = 2 };

struct ConversionJob {
    std::string inputName;
    std::string outputName;
    std::string fieldFileName;
    bool inputGiven = false;  // only the first IF, OF and FF count
    bool outputGiven = false;
    bool fieldFileGiven = false;
    FileKind fileKind = FileKind::None;
    bool ebcdic = false;
    int kanjiCode = 0;
    bool biff8 = true;
    bool showMessage = true;  // cleared by NOMSG
};

// Splits an option string into words: blanks separate, double quotes toggle a
// stretch in which they do not and are dropped, a Shift-JIS pair stays whole.
std::vector<std::string> splitOptionWords(std::string_view options);

// Applies one word. Keywords match without regard to case; the names they
// carry keep theirs. Words that match nothing are ignored.
void applyOptionWord(ConversionJob& job, std::string_view word);

ConversionJob parseOptionWords(const std::vector<std::string>& words);

// 0 when the job can run, else the result code of the first failing check.
int validate(const ConversionJob& job);

}  // namespace tmo
