#include "editor/app/CConsoleDialog.h"
#include "editor/app/CCompileWindow.h"
#include "editor/sdk/SysServices.h"
#include "foundation/tests/OffscreenApp.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        console = std::make_unique<CConsoleDialog>();
        console->Create(nullptr);
    }

    QString Text() { return console->Edit().Text(); }

    // Runs the event loop until the console's text reaches length.
    void ProcessUntilLength(int length)
    {
        QElapsedTimer timer;
        timer.start();
        while (console->Edit().TextLength() < length && timer.elapsed() < kWaitLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::unique_ptr<CConsoleDialog> console;
};

TEST_F(ConsoleTest, AppendedTextShowsAsLines)
{
    const struct {
        const char* name;
        std::vector<const char*> pieces;
        const char* shown;
        int blocks;
    } cases[] = {
        {"one line break gives two lines", {"a\nb"}, "a\nb", 2},
        {"windows line ends count once", {"a\r\nb\r\n"}, "a\nb\n", 3},
        {"line end split between pieces", {"a\r", "\nb"}, "a\nb", 2},
        {"only the first break after a split line end is joined", {"a\r", "\n", "\n", "b"}, "a\n\nb", 3},
        {"pieces continue the same line", {"ab", "c\n", "d"}, "abc\nd", 2},
        {"percent signs stay", {"100%d %s"}, "100%d %s", 1},
        {"character split between pieces", {"caf\xc3", "\xa9!"}, "caf\xc3\xa9!", 1},
        {"null and empty add nothing", {nullptr, "", "x"}, "x", 1},
        // A carriage return alone goes back to the start of its line, as a terminal does.
        {"progress written with carriage returns stays one line", {"  1%\r  2%\r 10%\r100%\r\n"}, "100%\n", 2},
        {"a shorter text writes over the start of the line only", {"abcdef\rxy\nz"}, "xycdef\nz", 2},
        {"a longer text goes on past the end of the line", {"ab\rwxyz"}, "wxyz", 1},
        {"a return at the end of a piece waits for the next", {"50%\r", "99%\r", "\n", "next"}, "99%\nnext", 2},
        {"a return in the middle of a piece", {"Compiling 1/3\rCompiling 2/3", "\rCompiling 3/3\n"},
         "Compiling 3/3\n", 2},
        {"only the last line is written over", {"one\ntwo\rTWO\n"}, "one\nTWO\n", 3},
    };
    for (const auto& c : cases) {
        console = std::make_unique<CConsoleDialog>();
        console->Create(nullptr);
        for (const char* piece : c.pieces) console->AppendText(piece);
        EXPECT_EQ(Text(), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(console->Edit().blockCount(), c.blocks) << c.name;
    }
}

// A compiler's log: its progress returns thousands of times within a few
// lines; the compile window shows the lines, each as the tool left it.
TEST_F(ConsoleTest, TheCompileWindowShowsProgressAsItsLineNotALinePerNumber)
{
    std::unique_ptr<ICompileWindow> compile = CCompileWindow::Make();
    ASSERT_NE(compile, nullptr);
    CConsoleEdit& edit = static_cast<CCompileWindow&>(*compile).Dialog()->Edit();
    for (int stage = 0; stage < 40; ++stage) {
        for (int percent = 0; percent <= 100; ++percent) {
            // Pieces as tool output comes, split anywhere: here before the return.
            char progress[16];
            std::snprintf(progress, sizeof progress, "%3d%%\r", percent);
            const std::string piece = progress;
            compile->AppendText(piece.substr(0, piece.size() - 1).c_str());
            compile->AppendText("\r");
        }
        compile->AppendText(("stage " + std::to_string(stage) + " done\n").c_str());
    }
    compile->AppendText(" 50%\r");
    QCoreApplication::processEvents();
    const QStringList lines = edit.toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(edit.blockCount(), 41);
    ASSERT_EQ(lines.size(), 41);
    EXPECT_EQ(lines[0], QStringLiteral("stage 0 done"));
    EXPECT_EQ(lines[39], QStringLiteral("stage 39 done"));
    EXPECT_EQ(lines[40], QStringLiteral(" 50%"));
}

// A tool that writes a whole megabyte without a line break, in the pieces
// the compile window gets: the window takes it all (in time that grows
// with its length, so the test ends), and the line is one line of text.
TEST_F(ConsoleTest, TheCompileWindowTakesAMegabyteLineWithoutABreak)
{
    std::unique_ptr<ICompileWindow> compile = CCompileWindow::Make();
    ASSERT_NE(compile, nullptr);
    CConsoleDialog& dialog = *static_cast<CCompileWindow&>(*compile).Dialog();
    dialog.show();
    std::string line;
    for (int i = 0; i < 1000000; ++i)
        line += char('a' + i % 26);
    const std::string written = "start\n" + line + "\nend\n";
    for (size_t at = 0; at < written.size(); at += 255) {
        compile->AppendText(written.substr(at, 255).c_str());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(dialog.Edit().TextLength(), int(written.size()));
    EXPECT_TRUE(dialog.Edit().Text() == QString::fromStdString(written));
    // A copy of it all takes the line as written.
    dialog.Edit().selectAll();
    dialog.Edit().copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == QString::fromStdString(written));
}

// Long lines written over after a return to their start, as progress is,
// keep what a terminal would show, row ends or not.
TEST_F(ConsoleTest, LongLinesWrittenOverAfterAReturnShowWhatATerminalWould)
{
    const std::string x3000(3000, 'x'), y2100(2100, 'y'), y4500(4500, 'y');
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::string shown;
    } cases[] = {
        {"a short text over the start of a long line", {std::string(5000, 'x'), "\rAB"}, "AB" + std::string(4998, 'x')},
        {"a longer text goes on past its end", {x3000 + "\r", y4500}, y4500},
        {"over the end of its first row, then a new line", {x3000, "\r" + y2100 + "\nnext"},
         y2100 + std::string(900, 'x') + "\nnext"},
        {"only the last line is written over", {x3000 + "\n" + x3000, "\r" + y2100 + "\n"},
         x3000 + "\n" + y2100 + std::string(900, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        console = std::make_unique<CConsoleDialog>();
        console->Create(nullptr);
        for (const std::string& piece : c.pieces)
            console->AppendText(piece.c_str());
        EXPECT_TRUE(Text() == QString::fromStdString(c.shown)) << c.name;
        EXPECT_EQ(console->Edit().TextLength(), int(c.shown.size())) << c.name;
    }
}

TEST_F(ConsoleTest, IsReadOnlyWithoutUndoAndHoldsTheLimit)
{
    EXPECT_TRUE(console->IsInitialised());
    EXPECT_TRUE(console->Edit().isReadOnly());
    console->AppendText("text");
    EXPECT_FALSE(console->Edit().document()->isUndoAvailable());
    EXPECT_EQ(console->Edit().GetLimitText(), 1048576);
}

// Columns of tool output line up: the console and the compile window draw in
// a font whose letters all take the same width, at the asked-for size.
TEST_F(ConsoleTest, TheConsoleAndTheCompileWindowDrawInAFixedPitchFont)
{
    std::unique_ptr<ICompileWindow> compile = CCompileWindow::Make();
    ASSERT_NE(compile, nullptr);
    const struct {
        const char* name;
        CConsoleEdit& edit;
    } windows[] = {{"console", console->Edit()}, {"compile window", static_cast<CCompileWindow&>(*compile).Dialog()->Edit()}};
    for (const auto& w : windows) {
        const QFont font = w.edit.font();
        const QFontInfo info(font);
        EXPECT_TRUE(info.fixedPitch()) << w.name << ": " << info.family().toStdString();
        const QFontMetricsF metrics(font);
        EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"))
            << w.name << ": " << info.family().toStdString();
        EXPECT_EQ(info.pixelSize(), 16) << w.name;
    }
}

TEST_F(ConsoleTest, FullConsoleIsClearedAndOutputGoesOn)
{
    // 64-character lines up to exactly the limit: that still fits.
    const int limit = CConsoleDialog::kTextLimit;
    std::string line(63, 'x');
    line += '\n';
    std::string full;
    while (int(full.size()) < limit) full += line;
    full.resize(size_t(limit));
    console->AppendText(full.c_str());
    EXPECT_EQ(console->Edit().TextLength(), limit);

    // The next text does not fit: the console starts empty with all of it.
    console->AppendText("next line\nand more");
    EXPECT_EQ(Text(), "next line\nand more");
    EXPECT_EQ(console->Edit().TextLength(), 18);
}

TEST_F(ConsoleTest, TextLongerThanTheLimitKeepsItsEnd)
{
    std::string big(size_t(CConsoleDialog::kTextLimit) + 10, 'a');
    big += "END";
    console->AppendText("before");
    console->AppendText(big.c_str());
    EXPECT_EQ(console->Edit().TextLength(), CConsoleDialog::kTextLimit);
    EXPECT_TRUE(Text().endsWith("aaaEND"));
    EXPECT_FALSE(Text().startsWith("before"));
}

TEST_F(ConsoleTest, CloseButtonHidesOnlyWhenAllowed)
{
    console->show();
    console->AppendText("kept\n");

    // During start-up the close button does nothing, Escape neither.
    console->SetHideOnClose(false);
    console->close();
    EXPECT_TRUE(console->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(console.get(), &escape);
    EXPECT_TRUE(console->isVisible());

    // Afterwards it hides; shown again, the text is still there.
    console->SetHideOnClose(true);
    QPointer<CConsoleDialog> alive(console.get());
    console->close();
    EXPECT_FALSE(console->isVisible());
    EXPECT_FALSE(alive.isNull());
    console->show();
    EXPECT_EQ(Text(), "kept\n");
}

TEST_F(ConsoleTest, TextFillsTheWindowAndFollowsTheEnd)
{
    console->show();
    console->resize(400, 250);
    QCoreApplication::processEvents();
    EXPECT_EQ(console->Edit().geometry(), console->rect());
    console->resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(console->Edit().geometry(), console->rect());

    for (int i = 0; i < 200; ++i) console->AppendText(("line " + std::to_string(i) + "\n").c_str());
    QCoreApplication::processEvents();
    // The caret sits after the last text and is in view.
    CConsoleEdit& edit = console->Edit();
    EXPECT_GT(edit.verticalScrollBar()->value(), 0);
    EXPECT_EQ(edit.textCursor().position(), edit.document()->characterCount() - 1);
    EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect())) << "caret out of view";
}

TEST_F(ConsoleTest, CreatedCentredOnItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 80, 900, 700);
    owner.show();
    CConsoleDialog child;
    child.Create(&owner);
    EXPECT_FALSE(child.isVisible());
    QPoint centre = child.frameGeometry().center();
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 4);
}

TEST_F(ConsoleTest, TextFromWorkerThreadsArrivesWholeAndInOrder)
{
    // Four workers, as compile threads and Sys_printf callers would be.
    const int kThreads = 4, kLines = 500;
    struct Shell : ISysShell {
        CConsoleDialog* console;
        void AppendConsoleText(const char* text) override { console->AppendText(text); }
        void RedrawWindows(int) override {}
    } shell;
    shell.console = console.get();
    ISysShell* previous = Sys_SetShell(&shell);

    int expected = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i) expected += int(QString("t%1 %2\n").arg(t).arg(i).size());
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, this] {
            for (int i = 0; i < kLines; ++i) {
                if (t == 0) Sys_printf("t%d %d\n", t, i);
                else console->AppendText(("t" + std::to_string(t) + " " + std::to_string(i) + "\n").c_str());
            }
        });
    }
    ProcessUntilLength(expected);
    for (std::thread& w : workers) w.join();
    ProcessUntilLength(expected);
    Sys_SetShell(previous);

    std::vector<int> next(kThreads, 0);
    QStringList lines = Text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kLines);
    for (const QString& l : lines) {
        QStringList parts = l.mid(1).split(' ');
        ASSERT_EQ(parts.size(), 2) << l.toStdString();
        int t = parts[0].toInt(), i = parts[1].toInt();
        EXPECT_EQ(i, next[size_t(t)]) << "thread " << t;
        next[size_t(t)] = i + 1;
    }
}

TEST_F(ConsoleTest, TextPostedToAWindowThatIsGoneIsDropped)
{
    auto* doomed = new CConsoleDialog();
    doomed->Create(nullptr);
    std::thread worker([doomed] {
        for (int i = 0; i < 100; ++i) doomed->AppendText("late text\n");
    });
    worker.join();
    delete doomed;
    // The pending hand-offs die with the window; nothing is run on it.
    QCoreApplication::processEvents();
    console->AppendText("still fine");
    EXPECT_EQ(Text(), "still fine");
}

} // namespace
