// A document's "Map Compile" window over the console dialog.
#include "editor/app/CCompileWindow.h"
#include "foundation/tests/OffscreenApp.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <thread>

namespace {

QString Text(CCompileWindow& window) { return window.Dialog()->Edit().toPlainText(); }

void ProcessUntil(CCompileWindow& window, const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    while (Text(window) != text && timer.elapsed() < kWaitLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(CompileWindow, IsAHiddenMapCompileConsoleThatClosingOnlyHides)
{
    TestApp();
    std::unique_ptr<ICompileWindow> made = CCompileWindow::Make();
    ASSERT_NE(made, nullptr);
    auto& window = static_cast<CCompileWindow&>(*made);
    EXPECT_EQ(window.Dialog()->windowTitle(), "Map Compile");
    EXPECT_TRUE(window.Dialog()->HideOnClose());
    EXPECT_FALSE(window.IsVisible());

    window.Show(true);
    EXPECT_TRUE(window.IsVisible());
    window.Dialog()->close();
    EXPECT_FALSE(window.IsVisible());
    EXPECT_NE(window.Dialog(), nullptr);
}

TEST(CompileWindow, TextFromAWorkerArrivesInOrderAndClearEmptiesIt)
{
    TestApp();
    CCompileWindow window(nullptr);
    window.AppendText("earlier\n");
    window.Clear();
    EXPECT_EQ(Text(window), "");
    std::thread worker([&window] {
        window.AppendText("************\nExecing qbsp: ");
        window.AppendText("\"qbsp\" \"map\"\r\n");
        window.AppendText("done.\n");
    });
    worker.join();
    const QString expected = "************\nExecing qbsp: \"qbsp\" \"map\"\ndone.\n";
    ProcessUntil(window, expected);
    EXPECT_EQ(Text(window), expected);
}

TEST(CompileWindow, OutlivesItsOwnerWithoutDeletingTwice)
{
    TestApp();
    auto owner = std::make_unique<QWidget>();
    CCompileWindow::SetOwner(owner.get());
    std::unique_ptr<ICompileWindow> made = CCompileWindow::Make();
    CCompileWindow::SetOwner(nullptr);
    auto& window = static_cast<CCompileWindow&>(*made);
    EXPECT_EQ(window.Dialog()->parentWidget(), owner.get());
    owner.reset();
    EXPECT_EQ(window.Dialog(), nullptr);
    // Text for a window that is gone is dropped.
    window.AppendText("late line\n");
    window.Show(true);
    EXPECT_FALSE(window.IsVisible());
    made.reset();
}

}  // namespace
