// Command targets, update requests and the router that menus and keys go
// through: routing order, automatic disabling, and that a disabled command
// never runs whichever way it arrives.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <string>
#include <vector>

#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/tests/OffscreenApp.h"

namespace {

// Each test gets a fresh router whose route asks view, then doc, then frame, and a `ran` log that
// handlers append a target's name to, so the order in which targets were asked shows in the log.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureOffscreenApp();
        // The route is a callable that returns the targets in order, with view first; a command
        // handled by both doc and frame is therefore expected to reach doc and stop there.
        router.SetRoute([this] { return std::vector<CCmdTarget*>{&view, &doc, &frame}; });
    }

    CCommandRouter router;
    // The three targets start with no handlers; each test adds only what it needs.
    CCmdTarget view, doc, frame;
    std::vector<std::string> ran;
};

TEST_F(RoutingTest, FirstTargetOnTheRouteThatHandlesTheCommandRunsIt)
{
    doc.AddCommand(35010, [this](unsigned) { ran.push_back("doc"); });
    frame.AddCommand(35010, [this](unsigned) { ran.push_back("frame"); });
    frame.AddCommand(35011, [this](unsigned) { ran.push_back("frame"); });

    // Doc and frame both handle 35010, but only doc's handler is expected to run. 35011 falls past
    // view and doc to frame, so the log reads doc, frame.
    EXPECT_TRUE(router.Execute(35010));
    EXPECT_TRUE(router.Execute(35011));
    EXPECT_EQ(ran, (std::vector<std::string>{"doc", "frame"}));
}

TEST_F(RoutingTest, UpdateStatesAndAutomaticDisabling)
{
    doc.AddCommand(
        35001, [](unsigned) {},
        [](unsigned, CCmdUI* ui) {
            ui->SetCheck(1);
            ui->SetText("Undo Move\tCtrl+Z");
        });
    // A command with a run handler but no update handler is expected to report enabled, with check
    // 0 and no text.
    doc.AddCommand(35002, [](unsigned) {});  // no update handler: enabled
    doc.AddCommand(35003, {}, [](unsigned, CCmdUI* ui) { ui->Enable(true); });  // update only

    // Each case gives the id and the state expected after an update. A null text means the text
    // must not have been set at all, not that it was set to empty.
    struct Case {
        unsigned id;
        bool enabled;
        int check;
        const char* text;
    } cases[] = {
        {35001, true, 1, "Undo Move\tCtrl+Z"},
        {35002, true, 0, nullptr},
        {35003, true, 0, nullptr},
        {35099, false, 0, nullptr},  // nobody handles it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh CCmdUI for each case, so a check or text set in one case cannot carry into the
        // next.
        CCmdUI ui(c.id);
        router.Update(c.id, &ui);
        EXPECT_EQ(ui.IsEnabled(), c.enabled);
        EXPECT_EQ(ui.GetCheck(), c.check);
        EXPECT_EQ(ui.WasTextSet(), c.text != nullptr);
        if (c.text) {
            EXPECT_STREQ(ui.GetText(), c.text);
        }
    }
}

TEST_F(RoutingTest, DisabledCommandNeverRunsFromExecuteActionOrKey)
{
    bool allow = false;
    int runs = 0;
    doc.AddCommand(
        35020, [&](unsigned) { ++runs; }, [&](unsigned, CCmdUI* ui) { ui->Enable(allow); });

    // While `allow` is false the update handler disables the command, so Execute returns false and
    // `runs` stays 0.
    EXPECT_FALSE(router.Execute(35020));

    QWidget window;
    QAction action("Delete", &window);
    action.setShortcut(QKeySequence(Qt::Key_Delete));
    window.addAction(&action);
    // Ties the QAction to the id; ActionId reads the id back from the action.
    router.BindAction(&action, 35020);
    EXPECT_EQ(CCommandRouter::ActionId(&action), 35020u);

    // A stale enabled action (the menu was not opened since) still does not
    // run the command: the state is asked again first.
    action.setEnabled(true);
    action.trigger();
    EXPECT_EQ(runs, 0);

    // UpdateActions sets each bound action of the window from the route's update state; with
    // `allow` false the action is expected to be turned off.
    router.UpdateActions(&window);
    EXPECT_FALSE(action.isEnabled());

    allow = true;
    router.UpdateActions(&window);
    EXPECT_TRUE(action.isEnabled());
    action.trigger();
    EXPECT_EQ(runs, 1);
    // Once enabled, both paths run the handler: the trigger makes `runs` 1 and Execute makes it 2.
    EXPECT_TRUE(router.Execute(35020));
    EXPECT_EQ(runs, 2);
}

TEST_F(RoutingTest, RangesAndOverridesInOneTarget)
{
    std::vector<unsigned> got;
    // The range is inclusive at both ends: 37001 and 38000 run, and 38001, one past the end,
    // fails.
    frame.AddCommandRange(37001, 38000, [&](unsigned id) { got.push_back(id); },
                          [](unsigned, CCmdUI* ui) { ui->Enable(true); });
    // A single-id entry in the same target takes precedence over the range: 37005 logs 5, not
    // 37005.
    frame.AddCommand(37005, [&](unsigned) { got.push_back(5); });

    EXPECT_TRUE(router.Execute(37001));
    EXPECT_TRUE(router.Execute(38000));
    EXPECT_TRUE(router.Execute(37005));
    EXPECT_FALSE(router.Execute(38001));
    EXPECT_EQ(got, (std::vector<unsigned>{37001, 38000, 5}));

    frame.RemoveCommand(37005);
    got.clear();
    // Removing an id takes out every entry that covers it.
    EXPECT_FALSE(router.Execute(37005));
    // 37001 fails too, so the whole range entry went with 37005.
    EXPECT_FALSE(router.Execute(37001));
    EXPECT_TRUE(got.empty());
}

TEST_F(RoutingTest, HandlerMayChangeTheCommandMapWhileItRuns)
{
    int runs = 0;
    // The handler removes itself and adds a new command while it runs. The call still counts as
    // handled, the second Execute finds nothing, and 35031 adds 10, giving 11.
    doc.AddCommand(35030, [&](unsigned) {
        ++runs;
        doc.RemoveCommand(35030);
        doc.AddCommand(35031, [&](unsigned) { runs += 10; });
    });
    EXPECT_TRUE(router.Execute(35030));
    EXPECT_FALSE(router.Execute(35030));
    EXPECT_TRUE(router.Execute(35031));
    EXPECT_EQ(runs, 11);
}

TEST_F(RoutingTest, TargetsLeftOffTheRouteAndEmptyRoutes)
{
    int runs = 0;
    doc.AddCommand(35040, [&](unsigned) { ++runs; });
    // A null entry on the route is passed over, and doc after it still handles the command.
    router.SetRoute([this] { return std::vector<CCmdTarget*>{nullptr, &doc}; });
    EXPECT_TRUE(router.Execute(35040));
    // An empty route handles nothing and enables nothing; `runs` stays at the 1 from before.
    router.SetRoute({});
    EXPECT_FALSE(router.Execute(35040));
    EXPECT_FALSE(router.IsEnabled(35040));
    EXPECT_EQ(runs, 1);
}

TEST(CommandIds, ObjectMenuRangeIsTheTwoThousandIdsFrom33000)
{
    struct Case {
        unsigned id;
        bool objectMenu;
    } cases[] = {{32999, false}, {33000, true}, {34999, true}, {35000, false}, {0, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CCommandRouter::IsObjectMenuId(c.id), c.objectMenu) << c.id;
}

}  // namespace
