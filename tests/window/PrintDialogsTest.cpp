// Printing from the window's menu with the GTK dialogs: the progress dialog
// and its stop button, the printer-setup dialog. A CUPS scheduler of the
// test's own takes the jobs.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "WindowSupport.h"
#include "print/CupsScheduler.h"
#include "viewer/window/ViewMenus.h"
#include "viewer/window/ViewWindow.h"
#include "xlsqrb2.h"

namespace window_test {
namespace {

using namespace viewer::window;
using print_tests::CupsScheduler;

GtkWidget* findNamed(GtkWidget* root, const std::string& name) {
    if (gtk_widget_get_name(root) == name) return root;
    if (!GTK_IS_CONTAINER(root)) return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    for (GList* l = children; l && !found; l = l->next) found = findNamed(GTK_WIDGET(l->data), name);
    g_list_free(children);
    return found;
}

// The shown top-level window of that name.
GtkWidget* shownWindow(const std::string& name) {
    GtkWidget* window = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
        if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && gtk_widget_get_name(GTK_WIDGET(l->data)) == name)
            window = GTK_WIDGET(l->data);
    g_list_free(tops);
    return window;
}

std::string labelText(GtkWidget* root, const std::string& name) {
    GtkWidget* label = findNamed(root, name);
    return label ? gtk_label_get_text(GTK_LABEL(label)) : "(none)";
}

// Calls step every few milliseconds while the test's command runs, until it returns true.
void whileRunning(std::function<bool()> step) {
    g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<std::function<bool()>*>(data);
            if (!(*s)()) return G_SOURCE_CONTINUE;
            delete s;
            return G_SOURCE_REMOVE;
        },
        new std::function<bool()>(std::move(step)));
}

class PrintDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CupsScheduler::available()) GTEST_SKIP() << "cupsd is not installed";
        book = dir.path("book.xls");
        const int h = XM_Create97(book.c_str(), 2);
        ASSERT_GE(h, 0);
        XM_SheetName(h, 0, testing_support::sjis("売上表").c_str());
        for (int r = 0; r < 200; ++r)
            for (int c = 0; c < 20; ++c) XM_WriteInt(h, 0, c, r, r * 100 + c);
        XM_WriteStr(h, 1, 0, 0, "second");
        ASSERT_EQ(XM_Close(h), 0);
    }
    testing_support::TempDir dir;
    std::string book;
};

TEST_F(PrintDialogs, TheProgressDialogShowsFileSheetAndPageAndItsStopButtonEndsTheRun) {
    CupsScheduler cups({{"pdfq", true, true}});
    ASSERT_TRUE(cups.running()) << cups.error();
    TestWindow w(600, 400, MenuHost::Popup, true);
    w.host->put_UrlName(book);
    ASSERT_TRUE(w.ready());
    RecordedMessages messages;
    std::string title, file, sheet, page;
    whileRunning([&] {
        GtkWidget* progress = shownWindow("4600");
        if (!progress || labelText(progress, "4603") != "   2") return false;
        title = gtk_window_get_title(GTK_WINDOW(progress));
        file = labelText(progress, "4601");
        sheet = labelText(progress, "4602");
        page = labelText(progress, "4603");
        gtk_button_clicked(GTK_BUTTON(findNamed(progress, "stop")));
        return true;
    });
    w.view().command(kCmdPrint);
    EXPECT_EQ(title, "印刷中");
    EXPECT_EQ(file, book);
    EXPECT_EQ(sheet, "売上表");
    EXPECT_EQ(page, "   2");
    EXPECT_EQ(shownWindow("4600"), nullptr);
    EXPECT_EQ(messages.all(), (std::vector<std::pair<std::string, std::string>>{{"印刷", "印刷を中止しました"}}));
    const auto jobs = cups.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(jobs[0].file));
}

TEST_F(PrintDialogs, TheSetupDialogChoosesThePrinterThatLaterRunsUse) {
    CupsScheduler cups({{"pdfq", true, true}, {"other", true, false}});
    ASSERT_TRUE(cups.running()) << cups.error();
    TestWindow w(600, 400, MenuHost::Popup, true);
    w.host->put_UrlName(book);
    ASSERT_TRUE(w.ready());
    RecordedMessages messages;
    for (int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK}) {
        std::string title, comment, location;
        whileRunning([&] {
            GtkWidget* dialog = shownWindow("4700");
            if (!dialog) return false;
            title = gtk_window_get_title(GTK_WINDOW(dialog));
            GtkWidget* printers = findNamed(dialog, "printers");
            for (int i = 0; i < 2; ++i) {
                gtk_combo_box_set_active(GTK_COMBO_BOX(printers), i);
                gchar* name = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(printers));
                const bool other = name && std::string(name) == "other";
                g_free(name);
                if (other) break;
            }
            pump(10);
            gtk_dialog_response(GTK_DIALOG(dialog), response);
            return true;
        });
        w.view().command(kCmdPrinterSetup);
        EXPECT_EQ(title, "ﾌﾟﾘﾝﾀの設定");
        EXPECT_EQ(w.host->printer().printerChosen(), response == GTK_RESPONSE_OK);
    }
    EXPECT_EQ(w.host->printer().settings().deviceName, "other");
    // The run goes to the chosen printer, on the sheet's paper.
    w.host->DoPrint(1, -1);
    EXPECT_TRUE(messages.all().empty());
    const auto jobs = cups.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    // A new book forgets the choice.
    w.host->put_UrlName(book);
    EXPECT_FALSE(w.host->printer().printerChosen());
}

TEST_F(PrintDialogs, WithoutADefaultPrinterThePrintDialogIsOfferedOnceAndItsChoiceServesTheRun) {
    CupsScheduler cups({{"pdfq", true, false}});
    ASSERT_TRUE(cups.running()) << cups.error();
    TestWindow w(600, 400, MenuHost::Popup, true);
    w.host->put_UrlName(book);
    ASSERT_TRUE(w.ready());
    RecordedMessages messages;
    int offered = 0;
    std::string title;
    std::function<bool()> answer = [&] {
        GtkWidget* dialog = shownWindow("print");
        if (!dialog) return false;
        ++offered;
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
    };
    whileRunning(answer);
    w.host->DoPrint(1, 1);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(title, "印刷");
    using Messages = std::vector<std::pair<std::string, std::string>>;
    const std::pair<std::string, std::string> noDefault{"印刷", "プリンタの設定が行われていません"};
    EXPECT_EQ(messages.all(), (Messages{noDefault, noDefault, {"印刷", "デバイスコンテキストの取得失敗"}}));
    EXPECT_EQ(cups.jobs().size(), 1u);

    // A printer once chosen stays in the settings, with or without a default.
    messages.all().clear();
    w.host->DoPrint(0, 0);
    EXPECT_EQ(messages.all(), (Messages{noDefault, noDefault}));
    EXPECT_EQ(cups.jobs().size(), 2u);

    // Cancelled: the run ends there.
    TestWindow fresh(600, 400, MenuHost::Popup, true);
    fresh.host->put_UrlName(book);
    ASSERT_TRUE(fresh.ready());
    messages.all().clear();
    whileRunning([&] {
        GtkWidget* dialog = shownWindow("print");
        if (!dialog) return false;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return true;
    });
    fresh.host->DoPrint(0, 1);
    EXPECT_EQ(messages.all(), (Messages{noDefault, noDefault, {"印刷", "デバイスコンテキストの取得失敗"},
                                        {"中止", "印刷を中止しました"}}));
    EXPECT_EQ(cups.jobs().size(), 2u);
}

}  // namespace
}  // namespace window_test
