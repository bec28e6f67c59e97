#pragma once
// Helpers of the converter tests: files with given bytes, a captured closing
// message, a workbook that only records what it is asked to do.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "converter/JobRunner.h"
#include "converter/MessagePresenter.h"
#include "converter/OutputBook.h"

namespace converter_testing {

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Code page 932 bytes of UTF-8 text, and back.
std::string sjis(const std::string& utf8);
std::string utf8(const std::string& sjisText);

// Catches the closing messages while it lives.
class CapturedMessages final : public tmo::MessagePresenter {
public:
    CapturedMessages() { tmo::setMessagePresenter(this); }
    ~CapturedMessages() override { tmo::setMessagePresenter(nullptr); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;
    void show(const tmo::ClosingMessage& m) override { messages.push_back(m); }
    std::vector<tmo::ClosingMessage> messages;
};

// What a conversion asked of its workbook.
struct BookLog {
    std::string fileName;
    bool biff8 = true;
    int sheetCount = 0;
    int selectedSheet = -1;
    std::string sheetName;
    std::map<int, int> widths;  // column -> width
    struct Font {
        std::string face;
        double size;
        int colour, style, underline;
    };
    std::vector<Font> fonts;
    struct Attr {
        int lines, colours, horzAlign, font, format;
    };
    std::vector<Attr> attrs;
    std::map<std::pair<int, int>, std::string> texts;  // (row, col) -> text
    std::map<std::pair<int, int>, double> numbers;
    std::map<std::pair<int, int>, int> xfs;
    bool closed = false;
    bool cancelled = false;
    int maxRow = 0;
};

// A workbook that keeps nothing but the log; create can be refused and
// headings can fail.
class RecordingBook final : public tmo::OutputBook {
public:
    explicit RecordingBook(std::shared_ptr<BookLog> log) : log_(std::move(log)) {}
    int createResult = 0;
    int headingResult = 0;

    int create(const std::string& name, bool biff8, int sheets) override;
    int selectSheet(int sheet) override;
    int sheetName(const std::string& name) override;
    int setColWidth(int c1, int c2, int width) override;
    int fontNo(const std::string& face, double size, int colour, int style, int underline) override;
    int attrNo(int lines, int colours, int horzAlign, int font, int format) override;
    int writeStr(int col, int row, const char* text, int xf) override;
    int writeDouble(int col, int row, double value, int xf) override;
    int close() override;
    int cancel() override;

private:
    std::shared_ptr<BookLog> log_;
};

// Jobs write into a RecordingBook while it lives; the log is kept here.
class RecordedJobs {
public:
    RecordedJobs();
    ~RecordedJobs();
    RecordedJobs(const RecordedJobs&) = delete;
    RecordedJobs& operator=(const RecordedJobs&) = delete;
    std::shared_ptr<BookLog> log;
    int createResult = 0;
    int headingResult = 0;
};

// A scratch folder with a field file, an input file and an output name.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }
    // Writes fields.fld and the input, runs a job with extra option words; returns the result.
    int convert(const std::string& fieldFile, const std::string& input, const std::string& kindWords,
                const std::string& output = "out.xls");

private:
    std::string dir_;
};

}  // namespace converter_testing
