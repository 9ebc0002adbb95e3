// The application's prompt service and the fatal exits: a fatal box asked
// for on a worker thread reaches the user, in a box shown by the
// user-interface thread, or where none can be shown, on standard error and
// in the log, before the process ends.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "editor/app/CQtPromptService.h"
#include "foundation/OSAlerts.h"
#include "foundation/tests/OffscreenApp.h"
#include "foundation/tests/TestFolder.h"

namespace {

// The box on screen, if any.
QMessageBox* ShownBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Closes the first box that comes up with its OK button, after it has said
// on standard error what it showed.
void AnswerTheBoxWhenItComes()
{
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, [look] {
        QMessageBox* box = ShownBox();
        if (!box)
            return;
        look->stop();
        std::fprintf(stderr, "box shown: %s|%s\n", box->windowTitle().toUtf8().constData(),
                     box->text().toUtf8().constData());
        std::fflush(stderr);
        box->button(QMessageBox::Ok)->click();
    });
    look->start(10);
}

std::string ReadAll(const std::string& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, got);
        std::fclose(f);
    }
    return text;
}

}  // namespace

TEST(QtPromptsDeathTest, AFatalBoxAskedForOnAWorkerThreadIsShownBeforeTheExit)
{
    EXPECT_EXIT(
        {
            TestApp();
            CQtPromptService prompts;
            CPromptService::Install(&prompts);
            AnswerTheBoxWhenItComes();
            std::thread worker([] { OS_ExitMsg("the worker's tool list is damaged (%d)", 3); });
            worker.detach();
            QApplication::exec();
        },
        ::testing::ExitedWithCode(255), "box shown: OS_Exit:\\|the worker's tool list is damaged \\(3\\)");
}

// Where no box can come up, standard error and the log ("LogFile.txt"
// beside the settings) say it before the end.
TEST(QtPromptsDeathTest, AFatalBoxThatCannotBeShownGoesToStandardErrorAndTheLog)
{
    struct Case {
        const char* what;
        bool application;  // a widget application, its thread kept from the box
    };
    const Case cases[] = {
        {"the user-interface thread waits for the worker", true},
        {"no widget application", false},
    };
    // The death test's new run of the program finds the same folder.
    TestFolder mine;
    if (!std::getenv("ORVEX_FATAL_TEST_FOLDER"))
        ::setenv("ORVEX_FATAL_TEST_FOLDER", mine.Path().c_str(), 1);
    const std::string folder = std::getenv("ORVEX_FATAL_TEST_FOLDER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((folder + "/LogFile.txt").c_str());
        EXPECT_EXIT(
            {
                OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(folder.c_str()).c_str());
                OS_SetPrefix(OS_PREFIX_CONFIG, OS_NativeToPathString((folder + "/config").c_str()).c_str());
                if (c.application)
                    TestApp();
                CQtPromptService prompts;
                prompts.SetFatalPickUp(std::chrono::milliseconds(100));
                CPromptService::Install(&prompts);
                std::thread worker([] { OS_ExitMsg("the worker's tool list is damaged (%d)", 4); });
                // Joined without serving events, as a thread that waits for
                // its worker does.
                worker.join();
            },
            ::testing::ExitedWithCode(255), "OS_Exit: the worker's tool list is damaged \\(4\\)");
        EXPECT_EQ(ReadAll(folder + "/LogFile.txt"), "OS_Exit: the worker's tool list is damaged (4)\n");
    }
    ::unsetenv("ORVEX_FATAL_TEST_FOLDER");
}
