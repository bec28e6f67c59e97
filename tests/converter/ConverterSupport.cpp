/*
 * Lets a test run a whole conversion job on files in its own folder and then look at what the job
 * asked of its workbook. RecordedJobs installs a book factory, and each book it makes empties the
 * shared BookLog before filling it, so the log tells of the latest book only. Scratch writes the
 * field file and the input and hands the option words to the job runner. A RecordedJobs must
 * already live when convert is called, or the log stays untouched.
 */
#include "ConverterSupport.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "converter/ConversionJob.h"
#include "platform/CodePage.h"

namespace converter_testing {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string sjis(const std::string& text) { return platform::utf8ToCp932(text); }
std::string utf8(const std::string& text) { return platform::cp932ToUtf8(text); }

int RecordingBook::create(const std::string& name, bool biff8, int sheets) {
    // A refused create leaves the log as the factory reset it, with an empty file name.
    if (createResult < 0) return createResult;
    log_->fileName = name;
    log_->biff8 = biff8;
    log_->sheetCount = sheets;
    return 0;
}
int RecordingBook::selectSheet(int sheet) {
    log_->selectedSheet = sheet;
    return 0;
}
int RecordingBook::sheetName(const std::string& name) {
    log_->sheetName = name;
    return 0;
}
int RecordingBook::setColWidth(int c1, int c2, int width) {
    for (int c = c1; c <= c2; ++c) log_->widths[c] = width;
    return 0;
}
int RecordingBook::fontNo(const std::string& face, double size, int colour, int style, int underline) {
    log_->fonts.push_back({face, size, colour, style, underline});
    // The first font gets 5 (size 1 + 4), the number a test expects to find again in the
    // attribute.
    return static_cast<int>(log_->fonts.size()) + 4;
}
int RecordingBook::attrNo(int lines, int colours, int horzAlign, int font, int format) {
    log_->attrs.push_back({lines, colours, horzAlign, font, format});
    return 20 + static_cast<int>(log_->attrs.size());
}
int RecordingBook::writeStr(int col, int row, const char* text, int xf) {
    // Only row 0 can be made to fail, and the refused heading leaves no cell behind.
    if (row == 0 && headingResult < 0) return headingResult;
    log_->texts[{row, col}] = text;
    log_->xfs[{row, col}] = xf;
    if (row > log_->maxRow) log_->maxRow = row;
    return 0;
}
int RecordingBook::writeDouble(int col, int row, double value, int xf) {
    log_->numbers[{row, col}] = value;
    log_->xfs[{row, col}] = xf;
    if (row > log_->maxRow) log_->maxRow = row;
    return 0;
}
int RecordingBook::close() {
    log_->closed = true;
    return 0;
}
int RecordingBook::cancel() {
    log_->cancelled = true;
    return 0;
}

RecordedJobs::RecordedJobs() : log(std::make_shared<BookLog>()) {
    // The lambda reads the results through this for each new book, so a test may change them
    // between two jobs.
    tmo::setOutputBookFactory([this] {
        *log = BookLog{};
        auto book = std::make_unique<RecordingBook>(log);
        book->createResult = createResult;
        book->headingResult = headingResult;
        return std::unique_ptr<tmo::OutputBook>(std::move(book));
    });
}
RecordedJobs::~RecordedJobs() { tmo::setOutputBookFactory(nullptr); }

Scratch::Scratch() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test programs apart, the counter the objects within one
    // program.
    auto dir = std::filesystem::temp_directory_path() /
               ("xlstmo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dir_ = dir.string();
}

Scratch::~Scratch() {
    // With an error code the removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

int Scratch::convert(const std::string& fieldFile, const std::string& input, const std::string& kindWords,
                     const std::string& output) {
    writeFile(path("fields.fld"), fieldFile);
    writeFile(path("input.dat"), input);
    std::vector<std::string> words = {"IF" + path("input.dat"), "OF" + path(output), "FF" + path("fields.fld"),
                                      "NOMSG"};
    // Only kindWords is split, so blanks in a path stay within their word.
    for (const std::string& w : tmo::splitOptionWords(kindWords)) words.push_back(w);
    return tmo::runJob(words);
}

}  // namespace converter_testing
