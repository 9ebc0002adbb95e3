// A document's compile window as the application has it: the console
// dialog made on first use, fed from worker threads, and a document that
// waits for its workers without blocking what they hand to the
// user-interface thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <memory>
#include <thread>

#include "editor/app/CCompileWindow.h"
#include "editor/sdk/CPluginMapCompiler.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/tests/OffscreenApp.h"

namespace {

// A worker that waits for its abort, optionally asks the user-interface
// thread something and waits for the answer (as a box does), prints a last
// line and ends.
class AskingCompiler : public CPluginMapCompiler {
public:
    AskingCompiler(COrvexDoc* doc, bool ask) : m_doc(doc), m_ask(ask) {}
    void Abort() override { m_abort = true; }

    void Start()
    {
        m_doc->BeginMapCompile(this);
        m_thread = std::thread([this] { Work(); });
    }
    void Join() { m_thread.join(); }
    std::atomic<bool> answered{false};

private:
    void Work()
    {
        while (!m_abort)
            std::this_thread::yield();
        if (m_ask)
            QMetaObject::invokeMethod(
                qApp, [this] { answered = true; }, Qt::BlockingQueuedConnection);
        m_doc->WriteToCompileWindow("last line\n");
        m_doc->EndMapCompile(this);
    }

    COrvexDoc* m_doc;
    bool m_ask;
    std::atomic<bool> m_abort{false};
    std::thread m_thread;
};

QString WindowText(COrvexDoc& doc)
{
    auto* window = static_cast<CCompileWindow*>(doc.GetCompileWindow());
    return window->Dialog()->Edit().toPlainText();
}

TEST(DocCompileWindow, TheFirstShowMakesTheHiddenConsoleAndTheCommandTogglesIt)
{
    TestApp();
    COrvexDoc doc;
    EXPECT_FALSE(doc.IsCompileWindowVisible());
    doc.ShowCompileWindow(true);
    ASSERT_NE(doc.GetCompileWindow(), nullptr);
    EXPECT_EQ(static_cast<CCompileWindow*>(doc.GetCompileWindow())->Dialog()->windowTitle(), "Map Compile");
    EXPECT_TRUE(doc.IsCompileWindowVisible());
    doc.OnViewMapcompileroutput();
    EXPECT_FALSE(doc.IsCompileWindowVisible());
    doc.OnToolsAbortactivecompile();
    EXPECT_TRUE(doc.IsCompileWindowVisible());
}

TEST(DocCompileWindow, EndingTheCompilesDeliversTheWorkersLastLines)
{
    TestApp();
    COrvexDoc doc;
    doc.ShowCompileWindow(true);
    AskingCompiler compiler(&doc, false);
    compiler.Start();
    doc.EndAllCompiles();
    compiler.Join();
    EXPECT_EQ(WindowText(doc), "last line\n");
}

TEST(DocCompileWindow, ClosingWhileAWorkerWaitsForTheInterfaceThreadDoesNotHang)
{
    TestApp();
    auto doc = std::make_unique<COrvexDoc>();
    doc->ShowCompileWindow(true);
    AskingCompiler compiler(doc.get(), true);
    compiler.Start();
    doc.reset();
    EXPECT_TRUE(compiler.answered);
    compiler.Join();
}

}  // namespace

TEST(DocCompileWindow, ACompileStartedTwiceShowsItsOneWindowAgain)
{
    TestApp();
    COrvexDoc doc;
    const auto shownCompileWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->windowTitle() == "Map Compile";
        return n;
    };
    // Each compile shows the window before it exports (here it stops there:
    // the document has no game).
    EXPECT_FALSE(doc.SetupForCompile("/nonexistent/room.map"));
    ICompileWindow* first = doc.GetCompileWindow();
    ASSERT_NE(first, nullptr);
    doc.WriteToCompileWindow("first compile\n");
    EXPECT_FALSE(doc.SetupForCompile("/nonexistent/room.map"));
    EXPECT_EQ(doc.GetCompileWindow(), first);
    EXPECT_EQ(shownCompileWindows(), 1);
    EXPECT_EQ(WindowText(doc), "") << "the window starts anew for each compile";
    // Hidden by its user, it comes back for the next compile, still one.
    doc.ShowCompileWindow(false);
    EXPECT_FALSE(doc.SetupForCompile("/nonexistent/room.map"));
    EXPECT_EQ(doc.GetCompileWindow(), first);
    EXPECT_EQ(shownCompileWindows(), 1);
}
