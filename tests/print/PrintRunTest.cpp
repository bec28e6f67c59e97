// Printing through a CUPS scheduler the tests start themselves: the PDF jobs
// that come out, the sheets a run takes, stopping, and the failures.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iterator>
#include <sstream>

#include "CupsScheduler.h"
#include "TestSupport.h"
#include "viewer/Pictures.h"
#include "common/PaperTable.h"
#include "platform/CodePage.h"
#include "platform/MessagePresenter.h"
#include "viewer/ViewerDocument.h"
#include "viewer/print/PrintDevice.h"
#include "viewer/print/SheetPrinter.h"
#include "xlsqrb2.h"

namespace fs = std::filesystem;
using namespace viewer::print;
using print_tests::CupsScheduler;
using print_tests::Queue;

namespace {

// ---- The program's side: messages and dialogs as a script ----

struct Message {
    std::string title, text;
    bool operator==(const Message&) const = default;
};
// Lets a failed EXPECT_EQ print the messages as readable text.
std::ostream& operator<<(std::ostream& out, const Message& m) { return out << m.title << ": " << m.text; }

// Writes into a list owned by the fixture, which must outlive the presenter. TearDown puts the
// earlier presenter back before that list is destroyed.
class RecordingPresenter final : public platform::MessagePresenter {
public:
    explicit RecordingPresenter(std::vector<Message>& out) : out_(out) {}
    void show(std::string_view title, std::string_view text) noexcept override {
        // The texts arrive as views, so they are copied to stay valid after the call.
        out_.push_back({std::string(title), std::string(text)});
    }

private:
    std::vector<Message>& out_;
};

// Answers the dialogs from its fields and records what it was shown. Each Progress refers back to
// this object, so the script has to outlive the run. A cancelled state is not reset between runs.
struct ScriptedUi final : PrintUi {
    std::vector<std::string> sheets;  // as the progress dialog showed them
    std::vector<int> pages;
    std::string file;
    // 0 matches no page, because the run counts pages from 1.
    int cancelAtPage = 0;  // presses "中止" once this page is shown
    std::function<void(int page)> onPage;
    // Left empty, the dialog counts as cancelled.
    std::optional<PrinterChoice> dialogAnswer;  // of the print dialog
    int printDialogs = 0, setupDialogs = 0;
    bool cancelled = false;

    struct Progress final : PrintProgress {
        ScriptedUi& ui;
        explicit Progress(ScriptedUi& owner) : ui(owner) {}
        void setSheet(const std::string& name) override { ui.sheets.push_back(name); }
        void setPage(int page) override {
            ui.pages.push_back(page);
            // The hook runs inside setPage, in the middle of a job, which lets a test take the
            // scheduler away while a page is being printed.
            if (ui.onPage) ui.onPage(page);
            if (page == ui.cancelAtPage) ui.cancelled = true;
        }
        bool cancelled() const override { return ui.cancelled; }
        // There is no event loop to serve: a scripted cancel is already set by the time setPage
        // returns.
        void processOneEvent() override {}
    };
    std::unique_ptr<PrintProgress> showProgress(const std::string& name) override {
        file = name;
        return std::make_unique<Progress>(*this);
    }
    std::optional<PrinterChoice> setupPrinter(const std::vector<platform::printing::PrinterInfo>&,
                                              const PrinterChoice&) override {
        ++setupDialogs;
        return dialogAnswer;
    }
    std::optional<PrinterChoice> choosePrinter(const std::vector<platform::printing::PrinterInfo>&,
                                               const PrinterChoice&) override {
        ++printDialogs;
        return dialogAnswer;
    }
    // Asks once instead of waiting, so a book that has not finished loading counts as given up by
    // the user.
    bool waitForLoad(const std::string&, const std::function<bool()>& loaded) override { return loaded(); }
};

// ---- Outside programs reading the PDF files ----

std::string run(const std::string& command) {
    // The command goes through the shell, so callers put paths in single quotes. The exit status
    // is dropped: a tool that is missing or fails shows up only as empty or unexpected output.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        // Appending by count keeps zero bytes, which the raw pixels read by cropPage can contain.
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The zeros remain when pdfinfo gives no usable output, so the checks on pages and sizes fail
// instead of passing by chance.
struct PdfFacts {
    int pages = 0;
    double width = 0, height = 0;  // points, of the first page
};

PdfFacts pdfInfo(const std::string& path) {
    PdfFacts facts;
    std::istringstream info(run("pdfinfo '" + path + "' 2>&1"));
    for (std::string line; std::getline(info, line);) {
        // Every line is tried against both patterns. sscanf leaves the fields untouched when the
        // leading text differs, and a blank in the pattern matches the whole run of blanks that
        // pdfinfo uses to align its values.
        std::sscanf(line.c_str(), "Pages: %d", &facts.pages);
        std::sscanf(line.c_str(), "Page size: %lf x %lf pts", &facts.width, &facts.height);
    }
    return facts;
}

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

// The words of one page with their boxes, in points.
std::vector<Word> pageWords(const std::string& path, int page) {
    std::istringstream html(run("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                path + "' - 2>/dev/null"));
    std::vector<Word> words;
    for (std::string line; std::getline(html, line);) {
        Word w;
        // %n stores where the word's text begins but does not add to the count sscanf returns. It
        // stays 0 when the closing quote and bracket were not matched, which a count of 4 alone
        // would not reveal.
        int textAt = 0;
        if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%n", &w.xMin, &w.yMin,
                        &w.xMax, &w.yMax, &textAt) != 4 || textAt == 0)
            continue;
        const size_t end = line.find("</word>", size_t(textAt));
        if (end == std::string::npos) continue;
        // The text is taken as it stands in the markup; character entities are not decoded.
        w.text = line.substr(size_t(textAt), end - size_t(textAt));
        words.push_back(w);
    }
    return words;
}

// Whether pdffonts lists an embedded IPA font (the emb column is fifth from the end).
bool embedsIpaFont(const std::string& path) {
    std::istringstream fonts(run("pdffonts '" + path + "' 2>/dev/null"));
    for (std::string line; std::getline(fonts, line);) {
        std::istringstream fields(line);
        // The type column may itself contain a blank, as in "CID TrueType", so columns are counted
        // from the end: emb, sub, uni and the two numbers of the object ID. The six-token minimum
        // keeps that index valid and apart from the name. The name is searched rather than
        // compared because embedded subsets carry a prefix.
        std::vector<std::string> tokens{std::istream_iterator<std::string>(fields), {}};
        if (tokens.size() >= 6 && tokens[0].find("IPA") != std::string::npos && tokens[tokens.size() - 5] == "yes")
            return true;
    }
    return false;
}

// A column letter or a row number as the headers would show them.
bool looksLikeHeader(const std::string& word) {
    // A to L are the twelve columns the workbook uses. Words such as COL1 are longer than one
    // letter and not all digits, so they do not count as headers.
    if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'L') return true;
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// A grey-level crop of page 1 at 600 pixels per inch: width x height from (x, y).
struct Crop {
    // Positions are page pixels, not offsets into the crop, and the functions below take and
    // return page pixels too.
    int x, y, width, height;
    // One byte per pixel, row by row. It stays empty when the page could not be rendered, so check
    // it before using the functions below.
    std::vector<uint8_t> pixels;
    // Anything below 250 counts as dark, so only near-white is paper. The point must lie inside
    // the crop: with a crop 80 wide from (440, 560), the point (441, 561) is index 1 * 80 + 1 =
    // 81.
    bool dark(int px, int py) const { return pixels[size_t(py - y) * size_t(width) + size_t(px - x)] < 250; }
    // The first and last dark pixel along a row (across) or a column; -1 when none.
    int firstDark(bool across, int at) const {
        // With across set, "at" is a row and the walk goes along x; otherwise it is a column and
        // the walk goes along y. If a crop starts at x = 440 and 32 light pixels come first, the
        // result is 472.
        for (int i = 0; i < (across ? width : height); ++i)
            if (across ? dark(x + i, at) : dark(at, y + i)) return (across ? x : y) + i;
        return -1;
    }
    int lastDark(bool across, int at) const {
        // The result is the last dark pixel itself; callers add 1 to get the edge behind it.
        for (int i = (across ? width : height) - 1; i >= 0; --i)
            if (across ? dark(x + i, at) : dark(at, y + i)) return (across ? x : y) + i;
        return -1;
    }
};

Crop cropPage(const std::string& path, int x, int y, int width, int height) {
    Crop crop{x, y, width, height, {}};
    // Antialiasing is switched off for text and shapes so that an edge falls on one pixel instead
    // of fading over several.
    const std::string pgm = run("pdftoppm -f 1 -l 1 -r 600 -gray -aa no -aaVector no -x " + std::to_string(x) +
                                " -y " + std::to_string(y) + " -W " + std::to_string(width) + " -H " +
                                std::to_string(height) + " '" + path + "' 2>/dev/null");
    // "P5\n<w> <h>\n255\n" and the pixels.
    std::istringstream in(pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Takes exactly the one line end after the header. Skipping white space in general would also
    // swallow first pixels whose values happen to be those of blanks.
    in.get();
    // Covers missing output as well as a crop of another size than asked; the caller then sees
    // empty pixels.
    if (magic != "P5" || w != width || h != height) return crop;
    crop.pixels.resize(size_t(w) * size_t(h));
    in.read(reinterpret_cast<char*>(crop.pixels.data()), std::streamsize(crop.pixels.size()));
    return crop;
}

// ---- The workbook ----

constexpr int kColumns = 12, kRows = 150;
constexpr int kCyan = 15;  // palette index
const char* const kJapanese = "日本語の見出し";

// Sheet 0: A4 portrait, margins 20/25/20/25 mm, filled cells in A1:A150 and
// B2:L150, the words COL1..COL12 in row 3, a Japanese text in A4. Sheet 1:
// paper code 3 in portrait, one text.
void writeBook(const std::string& path) {
    int id = 0;
    ASSERT_EQ(XlsCreateBook(path.c_str(), 97, 2, &id), 1);
    // Selects the sheet that the following calls write to; sheets count from 0.
    ASSERT_EQ(XlsSheetNo(0), 1);
    XlsPageMode(9, 100, 2, 13, 13);
    // The first two values are the side margins, the last two top and bottom. At 600 dpi, 20 mm is
    // 472 pixels and 25 mm is 590, the corner the first test measures.
    XlsSetMargin(20, 20, 25, 25);
    XlsPutColWidth(20, "A1:L1");
    for (int c = 0; c < kColumns; ++c) {
        const std::string position(1, char('A' + c));
        XlsPutStr(("COL" + std::to_string(c + 1)).c_str(), (position + "3").c_str());
    }
    // The text is passed in code page 932. The tests look for the UTF-8 original in the PDF, so
    // both conversions are covered.
    XlsPutStr(platform::utf8ToCp932(kJapanese).c_str(), "A4");
    XlsPutBackColor(kCyan, ("A1:A" + std::to_string(kRows)).c_str());
    // Starting at row 2 leaves B1:L1 without fill, where a printed grid line would show up. A1
    // stays filled to mark the top left corner of the printable area.
    XlsPutBackColor(kCyan, ("B2:L" + std::to_string(kRows)).c_str());
    ASSERT_EQ(XlsSheetNo(1), 1);
    XlsPageMode(3, 100, 2, 13, 13);
    XlsPutStr("SECOND", "A1");
    ASSERT_EQ(XlsCloseBook(1), 1);
}

class PrintRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Written once for the whole suite, since the tests only read the book.
        books_ = new testing_support::TempDir;
        writeBook(books_->path("book.xls"));
    }
    static void TearDownTestSuite() {
        delete books_;
        books_ = nullptr;
    }
    void SetUp() override {
        if (!CupsScheduler::available()) GTEST_SKIP() << "cupsd is not installed";
        // The presenter replaced here is kept and handed back in TearDown, so later tests do not
        // write into this fixture's list.
        previous_ = platform::setMessagePresenter(std::make_unique<RecordingPresenter>(messages));
        ASSERT_TRUE(document.openBook(bookPath()));
        // Nothing of a run may be left in the temporary folder.
        setenv("TMPDIR", tmp_.dir().c_str(), 1);
    }
    void TearDown() override {
        platform::setMessagePresenter(std::move(previous_));
        if (fs::exists(tmp_.dir())) {
            // An EXPECT rather than an ASSERT, so that TMPDIR is still unset below when the check
            // fails.
            EXPECT_TRUE(fs::is_empty(tmp_.dir())) << "a temporary file was left";
        }
        unsetenv("TMPDIR");
    }
    static std::string bookPath() { return books_->path("book.xls"); }

    std::vector<Message> messages;
    viewer::ViewerDocument document;
    ScriptedUi ui;

private:
    static testing_support::TempDir* books_;
    testing_support::TempDir tmp_;
    std::unique_ptr<platform::MessagePresenter> previous_;
};
testing_support::TempDir* PrintRunTest::books_ = nullptr;

// One pixel is 0.12 points; this links the 600 dpi crops to the boxes of pdftotext.
constexpr double kPointsPerPixel = 72.0 / 600.0;

TEST_F(PrintRunTest, TwoSheetsGiveTwoJobsOfTheirPaperAndPagesAsTheSheetsShow) {
    // The braces give name, accepting and isDefault, so this queue takes jobs and is the default.
    CupsScheduler cups({{"pdfq", true, true}});
    ASSERT_TRUE(cups.running()) << cups.error();
    SheetPrinter printer(ui);
    EXPECT_EQ(printer.doPrint(document, "book.xls", 0, 1), 0);
    EXPECT_EQ(messages, std::vector<Message>{});
    EXPECT_EQ(ui.file, "book.xls");
    EXPECT_EQ(ui.sheets, (std::vector<std::string>{"Sheet1", "Sheet2"}));

    const auto jobs = cups.jobs();
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& job : jobs) EXPECT_EQ(job.title, "ExcelVistrel1.0");
    // jobs() sorts by id, so the first entry is the sheet that was printed first.
    const PdfFacts first = pdfInfo(jobs[0].file), second = pdfInfo(jobs[1].file);
    // A4 portrait; paper code 3 on 431.8 x 279.4 mm.
    EXPECT_NEAR(first.width, 595.28, 0.1);
    EXPECT_NEAR(first.height, 841.89, 0.1);
    // 431.8 mm is 17 inches and 279.4 mm is 11; times 72 that makes 1224 by 792 points.
    EXPECT_NEAR(second.width, 1224.0, 0.1);
    EXPECT_NEAR(second.height, 792.0, 0.1);
    EXPECT_EQ(second.pages, 1);
    // Page numbers run on across the sheets of the run.
    ASSERT_EQ(int(ui.pages.size()), first.pages + second.pages);
    for (size_t i = 0; i < ui.pages.size(); ++i) EXPECT_EQ(ui.pages[i], int(i) + 1);
    // The counter is not reset between sheets: if the first sheet takes n pages, the only page of
    // the second is number n + 1.
    EXPECT_EQ(printer.pageCounter(), first.pages + second.pages);
    EXPECT_GT(first.pages, 2);

    // The Japanese text is there, at the size of its 11-point font, in an embedded IPA font.
    bool japanese = false;
    for (const Word& w : pageWords(jobs[0].file, 1)) {
        // The text has no blanks, so it comes back as one word and can be compared whole.
        if (w.text != kJapanese) continue;
        japanese = true;
        EXPECT_NEAR(w.yMax - w.yMin, 11.0, 1.5);
    }
    EXPECT_TRUE(japanese);
    EXPECT_TRUE(embedsIpaFont(jobs[0].file)) << run("pdffonts '" + jobs[0].file + "'");

    // No headers: no column letters or row numbers among the words.
    for (const Word& w : pageWords(jobs[0].file, 1)) {
        EXPECT_FALSE(looksLikeHeader(w.text)) << w.text;
    }

    // The column that crosses the right margin ends page 1 cut and starts page 2 whole.
    const double right = (472 + 4016) * kPointsPerPixel, left = 472 * kPointsPerPixel;
    // The printable area runs from 472 * 0.12 = 56.64 to 4488 * 0.12 = 538.56 points across. The
    // lambda keeps the words that begin with COL, in the order pdftotext lists them.
    auto columnWords = [&](int page) {
        std::vector<Word> found;
        for (const Word& w : pageWords(jobs[0].file, page))
            if (w.text.rfind("COL", 0) == 0) found.push_back(w);
        return found;
    };
    const auto page1 = columnWords(1), page2 = columnWords(2);
    ASSERT_FALSE(page1.empty());
    ASSERT_FALSE(page2.empty());
    // Taken as the rightmost heading on page 1. Its text begins inside the right margin, and the
    // same heading must come first on page 2, close to the left margin.
    const Word& cut = page1.back();
    EXPECT_LT(cut.xMin, right);
    EXPECT_EQ(page2.front().text, cut.text);
    EXPECT_GT(page2.front().xMin, left);
    EXPECT_LT(page2.front().xMin, left + 20);

    // The printable area at 600 dpi: 4016 x 5834 from (472, 590); nothing
    // outside it, no grid lines in the empty cells of row 1.
    // (PDF coordinates carry 1/1000 point, so an edge may touch the next pixel.)
    const Crop topLeft = cropPage(jobs[0].file, 440, 560, 80, 80);
    ASSERT_FALSE(topLeft.pixels.empty());
    // Row 600 and column 480 run just inside the corner through the fill of column A, so the first
    // dark pixel on each is the edge of the printable area.
    EXPECT_NEAR(topLeft.firstDark(true, 600), 472, 1);
    EXPECT_NEAR(topLeft.firstDark(false, 480), 590, 1);
    const Crop bottomRight = cropPage(jobs[0].file, 4450, 6390, 80, 80);
    ASSERT_FALSE(bottomRight.pixels.empty());
    // The last dark pixel should be 4487, and one more gives the edge 472 + 4016 = 4488. In the
    // same way the bottom edge is 590 + 5834 = 6424.
    EXPECT_NEAR(bottomRight.lastDark(true, 6400) + 1, 472 + 4016, 1);
    EXPECT_NEAR(bottomRight.lastDark(false, 4470) + 1, 590 + 5834, 1);
    // A strip of row 1 to the right of column A, where no cell is filled: a single dark pixel
    // would come from a grid line or a stray fill.
    const Crop row1 = cropPage(jobs[0].file, 1500, 600, 2900, 40);
    ASSERT_FALSE(row1.pixels.empty());
    int dark = 0;
    for (uint8_t p : row1.pixels) dark += p < 250;
    EXPECT_EQ(dark, 0);

    // The first page as a whole, against the reference picture (XLS_UPDATE_REFERENCES=1 writes it).
    const std::string reference = std::string(XLS_TEST_FIXTURE_DIR) + "/print/sheet1_page1.png";
    const std::string shot = fs::path(bookPath()).parent_path() / "sheet1_page1";
    // pdftoppm appends .png itself, and -singlefile keeps it from adding a page number; that is
    // why shot has no extension until it is read.
    run("pdftoppm -f 1 -l 1 -r 60 -png -singlefile '" + jobs[0].file + "' '" + shot + "'");
    // The copy happens before the comparison, so a run with the variable set compares the picture
    // with itself and cannot show a difference.
    if (std::getenv("XLS_UPDATE_REFERENCES")) fs::copy_file(shot + ".png", reference, fs::copy_options::overwrite_existing);
    const testing_support::Picture expected = testing_support::loadPng(reference);
    const testing_support::Picture got = testing_support::loadPng(shot + ".png");
    ASSERT_TRUE(expected && got);
    EXPECT_LT(testing_support::differingShare(expected.get(), got.get()), 0.02);
}

TEST_F(PrintRunTest, ArgumentsChooseTheSheets) {
    CupsScheduler cups({{"pdfq", true, true}});
    ASSERT_TRUE(cups.running()) << cups.error();
    struct Case {
        int current, start, end;
        std::vector<std::string> sheets;
    };
    const Case cases[] = {
        {1, -1, -1, {"Sheet2"}},  // no arguments: the current sheet
        {1, 0, -1, {"Sheet1"}},   // 0 alone: sheet 0
        {0, -1, 1, {"Sheet1", "Sheet2"}},
        {0, 1, 3, {"Sheet2"}},  // past the book's end: left out
        {0, 5, 7, {}},
    };
    // The scheduler keeps finished jobs from one case to the next, so the count is a running
    // total: 1, 2, 4, 5 and again 5.
    size_t jobCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        // The script is shared by all cases and would otherwise still hold the sheets of the one
        // before.
        ui.sheets.clear();
        document.currentSheet = c.current;
        SheetPrinter printer(ui);
        printer.doPrint(document, "book.xls", c.start, c.end);
        EXPECT_EQ(ui.sheets, c.sheets);
        EXPECT_EQ(document.currentSheet, c.current);  // given back after the run
        jobCount += c.sheets.size();
        EXPECT_EQ(cups.jobs().size(), jobCount);
    }
    EXPECT_EQ(messages, std::vector<Message>{});
}

TEST_F(PrintRunTest, StopAfterTheFirstPageEndsTheJobThere) {
    CupsScheduler cups({{"pdfq", true, true}});
    ASSERT_TRUE(cups.running()) << cups.error();
    // The cancel arrives while page 1 is being shown. That page still comes out, the job is closed
    // with it, and the second sheet is never announced.
    ui.cancelAtPage = 1;
    SheetPrinter printer(ui);
    printer.doPrint(document, "book.xls", 0, 1);
    EXPECT_EQ(messages, (std::vector<Message>{{"印刷", "印刷を中止しました"}}));
    EXPECT_EQ(ui.sheets, std::vector<std::string>{"Sheet1"});
    const auto jobs = cups.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(pdfInfo(jobs[0].file).pages, 1);
}

TEST_F(PrintRunTest, ThePrintDialogStandsInWhenThereIsNoDefaultPrinter) {
    // The queue accepts jobs but is not the default, so the run finds no printer by itself.
    CupsScheduler cups({{"pdfq", true, false}});
    ASSERT_TRUE(cups.running()) << cups.error();
    ui.dialogAnswer = PrinterChoice{"pdfq", 0};
    SheetPrinter printer(ui);
    printer.doPrint(document, "book.xls", 0, 1);
    // Asked once; its printer serves every later sheet.
    EXPECT_EQ(ui.printDialogs, 1);
    const Message noDefault{"印刷", "プリンタの設定が行われていません"};
    // The first three messages are the same as when the dialog is cancelled, in the failure test
    // below. Here a printer is chosen, so a further notice takes the place of the stop message and
    // both sheets are printed.
    EXPECT_EQ(messages, (std::vector<Message>{noDefault, noDefault, {"印刷", "デバイスコンテキストの取得失敗"}, noDefault}));
    EXPECT_EQ(cups.jobs().size(), 2u);
}

TEST_F(PrintRunTest, FailuresEndTheRunWithTheirMessage) {
    const Message noDefault{"印刷", "プリンタの設定が行われていません"};
    const Message noDevice{"印刷", "デバイスコンテキストの取得失敗"};
    const Message stopped{"中止", "印刷を中止しました"};
    const Message cannotOpen{"エラー", "プリンタがオープンできません"};
    struct Case {
        const char* name;
        std::vector<Queue> queues;  // none: no scheduler at all
        // 0 means that it stays up.
        int stopAtPage;             // the scheduler goes away when this page starts
        bool frozen;                // the scheduler takes connections and answers nothing
        std::vector<Message> expected;
    };
    const Case cases[] = {
        {"no scheduler", {}, 0, false, {noDefault, noDefault, noDevice, stopped}},
        {"no default printer", {{"pdfq", true, false}}, 0, false, {noDefault, noDefault, noDevice, stopped}},
        {"job refused", {{"pdfq", false, true}}, 0, false, {cannotOpen}},
        {"scheduler stopped", {{"pdfq", true, true}}, 1, false, {cannotOpen}},
        {"scheduler frozen", {{"pdfq", true, true}}, 0, true, {noDefault, noDefault, noDevice, stopped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Declared inside the loop so that counters, hook and cancel state start fresh in each
        // case.
        ScriptedUi script;  // the print dialog, when offered, is cancelled
        std::optional<CupsScheduler> cups;
        if (c.queues.empty()) {
            // Without this the client could reach a scheduler that the machine itself runs.
            print_tests::pointAtNothing();
        } else {
            cups.emplace(c.queues);
            ASSERT_TRUE(cups->running()) << cups->error();
        }
        if (c.stopAtPage) script.onPage = [&](int page) {
            // stop() returns only when the process is gone, so the page goes on with no scheduler
            // left to take the job.
            if (page == c.stopAtPage) cups->stop();
        };
        // Comes after the constructor, which needs a live daemon to start and set up the client.
        if (c.frozen) cups->freeze();
        SheetPrinter printer(script);
        // A frozen scheduler still lets connections through, so nothing but a timeout ends the
        // wait for its answer.
        printer.setTimeoutMs(500);
        const auto began = std::chrono::steady_clock::now();
        printer.doPrint(document, "book.xls", 0, 1);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
        EXPECT_EQ(messages, c.expected);
        // The dialog is offered only where no device could be had. A refused or broken job fails
        // later, after a printer was found, and ends without asking.
        EXPECT_EQ(script.printDialogs, c.expected.back() == stopped ? 1 : 0);
        if (cups && cups->running()) {
            // jobs() needs an answer, which a frozen scheduler does not give. For the other cases
            // the signal changes nothing.
            cups->thaw();
            // The document decides, not the list: a job may be listed without ever having received
            // a file.
            for (const auto& job : cups->jobs()) EXPECT_FALSE(fs::exists(job.file)) << "a job was printed";
        }
        // Undoes pointAtNothing for the case without a scheduler; in the others the destructor of
        // cups resets the client once more.
        print_tests::pointAtDefault();
    }
}

TEST_F(PrintRunTest, NothingLoadedPrintsNothing) {
    viewer::ViewerDocument empty;
    SheetPrinter printer(ui);
    printer.doPrint(empty, "", -1, -1);
    EXPECT_EQ(messages, (std::vector<Message>{{"印刷", "ファイル名が設定されていません"}}));
    // A book still loading that the user stops waiting for.
    messages.clear();
    bool stopped = false;
    // The first function returns true throughout, so the book never finishes loading. The second
    // must be called when the wait is given up, which the flag records.
    const PendingLoad pending{[] { return true; }, [&] { stopped = true; }};
    printer.doPrint(empty, "http://example/book.xls", -1, -1, &pending);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(messages, (std::vector<Message>{{"印刷", "読込を中止しました"}}));
    EXPECT_TRUE(ui.sheets.empty());
}

// A host's own context: the pages land on the host's PDF surface.
TEST_F(PrintRunTest, PagesGoOntoAContextTheHostGives) {
    testing_support::TempDir dir;
    const std::string path = dir.path("host.pdf");
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
    cairo_t* cr = cairo_create(pdf);
    // Makes one drawing unit a pixel at 300 dpi, matching the 2480 by 3508 pixels of an A4 page
    // given to the device.
    cairo_scale(cr, 72.0 / 300, 72.0 / 300);
    SheetPrinter printer(ui);
    {
        // The inner block ends the device before the context it draws on is destroyed.
        auto device = PrintDevice::forContext(cr, 2480, 3508, 300);
        ASSERT_TRUE(device);
        document.currentSheet = 0;
        printer.printDC(document, *device);
    }
    cairo_destroy(cr);
    // Finishing the surface writes the end of the PDF; pdfinfo and pdftotext can read the file
    // only after that.
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
    EXPECT_GT(printer.pageCounter(), 2);
    EXPECT_EQ(pdfInfo(path).pages, printer.pageCounter());
    bool japanese = false;
    for (const Word& w : pageWords(path, 1)) japanese |= w.text == kJapanese;
    EXPECT_TRUE(japanese);
}

}  // namespace

namespace {

// The program prints without a window; its failures go to standard error and its status.
TEST_F(PrintRunTest, ProgramPrintsTheSheetsItIsGiven) {
    // One default queue, one that must be named to be used, and one that refuses jobs.
    CupsScheduler cups({{"pdfq", true, true}, {"other", true, false}, {"closed", false, false}});
    ASSERT_TRUE(cups.running()) << cups.error();
    const std::string server = cups.server();
    auto xlsview = [&](const std::string& args) {
        // The program is a separate process, so the server set inside this one does not reach it
        // and is passed in CUPS_SERVER. The HOME set by the scheduler is inherited.
        const int status = std::system(("CUPS_SERVER=" + server + " " XLSVIEW_PATH " '" + bookPath() + "' " + args +
                                        " >/dev/null 2>&1")
                                           .c_str());
        // A program ended by a signal gives -1, which matches none of the expected statuses.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    struct Case {
        const char* args;
        // In the cases below 0 is success, 1 a print that failed, such as a closed or unknown
        // queue or a sheet the book lacks, and 2 arguments that make no sense, such as a reversed
        // range or a printer without --print.
        int status;
        size_t jobs;  // new jobs
    };
    const Case cases[] = {
        {"--print", 0, 2},
        {"--print --sheets 1", 0, 1},
        {"--print --sheets 0-1 --printer other", 0, 2},
        {"--print --printer closed", 1, 0},
        {"--print --printer nosuch", 1, 0},
        {"--print --sheets 5", 1, 0},
        {"--print --sheets 1-0", 2, 0},
        {"--printer other", 2, 0},
    };
    size_t jobs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(xlsview(c.args), c.status);
        jobs += c.jobs;
        size_t printed = 0;
        // Counts documents instead of jobs, because a refused job may leave an entry without a
        // file. The files are kept, so the total grows from case to case.
        for (const auto& job : cups.jobs()) printed += fs::exists(job.file);
        EXPECT_EQ(printed, jobs);
    }
}

}  // namespace

namespace {

// A column wider than the printable width is printed cut on a page of its
// own and the next page starts at the column after it.
TEST(PrintPages, AColumnWiderThanThePageStillMovesOn) {
    testing_support::TempDir dir;
    const std::string book = dir.path("wide.xls");
    int id = 0;
    ASSERT_EQ(XlsCreateBook(book.c_str(), 97, 1, &id), 1);
    XlsPageMode(9, 100, 2, 13, 13);
    // Makes column A wider than the printable width, while B and C keep their normal width and fit
    // on one page together.
    XlsPutColWidth(250, "A1");
    XlsPutStr("WIDE", "A1");
    XlsPutStr("NEXT", "B1");
    XlsPutStr("LAST", "C1");
    ASSERT_EQ(XlsCloseBook(1), 1);
    viewer::ViewerDocument document;
    ASSERT_TRUE(document.openBook(book));

    const std::string path = dir.path("wide.pdf");
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
    cairo_t* cr = cairo_create(pdf);
    // 150 dpi here: an A4 page is 1240 by 1754 pixels, and one drawing unit is again one pixel.
    cairo_scale(cr, 72.0 / 150, 72.0 / 150);
    ScriptedUi ui;
    SheetPrinter printer(ui);
    // No ASSERT at this point, because it would leave the test before the context and surface are
    // released. Without a device nothing is printed and the page count below does not match.
    if (auto device = PrintDevice::forContext(cr, 1240, 1754, 150)) printer.printDC(document, *device);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
    // Column A alone on the first page, B and C on the second. A run that tried to repeat the cut
    // column whole on the next page would never get past it.
    ASSERT_EQ(printer.pageCounter(), 2);
    std::vector<std::string> second;
    for (const Word& w : pageWords(path, 2)) second.push_back(w.text);
    EXPECT_EQ(second, (std::vector<std::string>{"NEXT", "LAST"}));
}

}  // namespace

namespace {

// Each sheet's paper and orientation go into the settings; nothing open clears them.
TEST(PrintPages, PageSettingsOfEachSheetGoIntoThePrinterSettings) {
    struct Case {
        int paper, orientation;  // as written: 2 portrait, 0 landscape
        // On the printer's side 1 is portrait and 2 landscape, and the sizes are tenths of a
        // millimetre after turning.
        int printerPaper, printerOrientation, width, length;
    };
    // Landscape swaps the sides: paper 9 becomes 2970 by 2100. Paper 3 turns into printer code 4
    // with that code's own 4318 by 2794 and stays portrait. Codes 4 and 20 have no counterpart and
    // fall back to 9.
    const Case cases[] = {
        {9, 0, 9, 2, 2970, 2100},  {3, 2, 4, 1, 4318, 2794}, {4, 2, 9, 1, 2100, 2970},
        {8, 0, 8, 2, 4200, 2970},  {1, 2, 1, 1, 2159, 2794}, {20, 0, 9, 2, 2970, 2100},
    };
    testing_support::TempDir dir;
    const std::string book = dir.path("papers.xls");
    int id = 0;
    // One sheet per case, so the index of a case is also its sheet number.
    ASSERT_EQ(XlsCreateBook(book.c_str(), 97, int(std::size(cases)), &id), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(XlsSheetNo(int(i)), 1);
        XlsPageMode(cases[i].paper, 100, cases[i].orientation, 13, 13);
        XlsPutStr("x", "A1");
    }
    ASSERT_EQ(XlsCloseBook(1), 1);
    viewer::ViewerDocument document;
    ASSERT_TRUE(document.openBook(book));
    ScriptedUi ui;
    SheetPrinter printer(ui);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // applyPageSettings takes no sheet argument; it works on the document's current sheet.
        document.currentSheet = int(i);
        printer.applyPageSettings(document);
        EXPECT_EQ(printer.settings().paperSize, cases[i].printerPaper);
        EXPECT_EQ(printer.settings().orientation, cases[i].printerOrientation);
        EXPECT_EQ(printer.settings().paperWidth, cases[i].width);
        EXPECT_EQ(printer.settings().paperLength, cases[i].length);
    }
    viewer::ViewerDocument closed;
    // The settings still hold the paper of the last case, so the zeros below show that they are
    // really cleared.
    printer.applyPageSettings(closed);
    EXPECT_EQ(printer.settingsBytes(), std::vector<uint8_t>(156, 0));
}

}  // namespace
