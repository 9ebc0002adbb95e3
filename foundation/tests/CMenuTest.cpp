// Menus built by position over Qt menus: items with ids, separators, shared
// popups, removal that keeps or destroys popups, and the update pass that
// runs before a popup is shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <vector>

#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CMenu.h"
#include "foundation/tests/OffscreenApp.h"

namespace {

// Each test routes commands to this fixture's target, and TearDown clears the route so no later
// code reaches a destroyed fixture through the captured this.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureOffscreenApp();
        CCommandRouter::Instance().SetRoute([this] { return std::vector<CCmdTarget*>{&target}; });
    }
    void TearDown() override { CCommandRouter::Instance().SetRoute({}); }

    CCmdTarget target;
};

TEST_F(MenuTest, AppendedEntriesAnswerByPosition)
{
    CMenu menu, popup;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(popup.CreatePopupMenu());
    EXPECT_EQ(menu.GetMenuItemCount(), 0);

    EXPECT_TRUE(menu.AppendMenu(MF_STRING, 35001, "&Undo\tCtrl+Z"));
    EXPECT_TRUE(menu.AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(menu.AppendMenu(MF_POPUP, &popup, "Tools"));
    EXPECT_TRUE(popup.AppendMenu(MF_STRING, 35002, "Check"));
    // MF_POPUP given a plain id instead of a CMenu is refused and adds nothing, so the count below
    // stays 3.
    EXPECT_FALSE(menu.AppendMenu(MF_POPUP, 5u, "no popup given"));

    // A string item answers its id and text; the separator gives id 0 and no text; the popup gives
    // 0xFFFFFFFF with its CMenu as submenu; a position past the end gives 0xFFFFFFFF, no text and
    // no submenu.
    struct Case {
        int pos;
        unsigned id;
        const char* text;
        bool popup;
    } cases[] = {
        {0, 35001, "&Undo\tCtrl+Z", false},
        {1, 0, "", false},
        {2, 0xFFFFFFFFu, "Tools", true},
        {3, 0xFFFFFFFFu, "", false},  // past the end
    };
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(menu.GetMenuItemID(c.pos), c.id);
        CString text;
        menu.GetMenuString(unsigned(c.pos), text, MF_BYPOSITION);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(menu.GetSubMenu(c.pos), c.popup ? &popup : nullptr);
    }
    // By command the popups are searched too.
    CString text;
    // By command the lookup reaches 35002 inside the popup, and the return value is the text
    // length, 5 for Check.
    EXPECT_EQ(menu.GetMenuString(35002, text, MF_BYCOMMAND), 5);
    EXPECT_STREQ(text, "Check");
}

TEST_F(MenuTest, InsertPlacesBeforeThePositionOrAtTheEnd)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 1, "a");
    menu.AppendMenu(MF_STRING, 3, "c");
    // Inserting at 1 puts b before c; position 99 is past the end, so d is appended, giving
    // 1,2,3,4.
    menu.InsertMenu(1, MF_BYPOSITION, 2, "b");
    menu.InsertMenu(99, MF_BYPOSITION, 4, "d");
    std::vector<unsigned> ids;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        ids.push_back(menu.GetMenuItemID(i));
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 2, 3, 4}));
}

TEST_F(MenuTest, RemoveKeepsPopupDeleteDestroysIt)
{
    CMenu menu, kept, destroyed;
    menu.CreatePopupMenu();
    kept.CreatePopupMenu();
    destroyed.CreatePopupMenu();
    menu.AppendMenu(MF_POPUP, &kept, "Kept");
    menu.AppendMenu(MF_POPUP, &destroyed, "Destroyed");
    menu.AppendMenu(MF_STRING, 7, "Item");

    // RemoveMenu detaches the popup but keeps its Qt menu alive.
    EXPECT_TRUE(menu.RemoveMenu(0, MF_BYPOSITION));
    ASSERT_NE(kept.GetQMenu(), nullptr);
    EXPECT_EQ(menu.GetMenuItemCount(), 2);

    // DeleteMenu at position 0, now the Destroyed popup, takes that popup's Qt menu down with it.
    EXPECT_TRUE(menu.DeleteMenu(0, MF_BYPOSITION));
    EXPECT_EQ(destroyed.GetQMenu(), nullptr);  // its owner forgot it
    EXPECT_EQ(menu.GetMenuItemCount(), 1);

    EXPECT_TRUE(menu.RemoveMenu(7, MF_BYCOMMAND));
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
    // Removing from an empty menu fails.
    EXPECT_FALSE(menu.RemoveMenu(0, MF_BYPOSITION));

    // The kept popup still works and can be shown again elsewhere.
    EXPECT_TRUE(menu.AppendMenu(MF_POPUP, &kept, "Again"));
    EXPECT_EQ(menu.GetSubMenu(0), &kept);
}

TEST_F(MenuTest, RemovingAWindowsActionLeavesItToTheWindow)
{
    // The action's parent is the window, which owns it; the menu only shows it.
    QWidget window;
    auto* shared = new QAction("Key and menu", &window);
    window.addAction(shared);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.GetQMenu()->addAction(shared);
    // QPointer turns null if the action is deleted, which is how the test sees that removal left
    // it alone.
    QPointer<QAction> alive(shared);
    EXPECT_TRUE(menu.RemoveMenu(0, MF_BYPOSITION));
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window.actions().contains(shared));
}

TEST_F(MenuTest, OwnedMenuGoesWithItsObjectAttachedOneStays)
{
    QPointer<QWidget> made;
    {
        CMenu menu;
        menu.CreatePopupMenu();
        // The QPointer shows the widget made by CreatePopupMenu is destroyed together with its
        // CMenu.
        made = menu.GetSafeHmenu();
        ASSERT_TRUE(made);
    }
    EXPECT_FALSE(made);

    QMenuBar bar;
    {
        CMenu wrapper;
        // Attached, the bar is only wrapped: destroying the wrapper leaves the bar and the item
        // added through it.
        ASSERT_TRUE(wrapper.Attach(&bar));
        wrapper.AppendMenu(MF_STRING, 9, "Nine");
    }
    EXPECT_EQ(bar.actions().size(), 1);
    // FromHandle finds a CMenu for the bar after the wrapper is gone and hands back the same one
    // on a second call.
    CMenu* found = CMenu::FromHandle(&bar);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetMenuItemID(0), 9u);
    EXPECT_EQ(CMenu::FromHandle(&bar), found);
}

TEST_F(MenuTest, ShowingAPopupUpdatesItsItemsAndTriggeringRoutes)
{
    bool enabled = false;
    int runs = 0;
    // The update handler enables and checks 35050 according to enabled; 35051 has no handler at
    // all.
    target.AddCommand(
        35050, [&](unsigned) { ++runs; },
        [&](unsigned, CCmdUI* ui) {
            ui->Enable(enabled);
            ui->SetCheck(enabled ? 1 : 0);
        });
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 35050, "Grid");
    menu.AppendMenu(MF_STRING, 35051, "Unhandled");
    QAction* grid = menu.ActionAt(0);
    QAction* unhandled = menu.ActionAt(1);

    // Emitting aboutToShow runs the update pass; without a handler, 35051 ends up disabled.
    emit menu.GetQMenu()->aboutToShow();
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_FALSE(unhandled->isEnabled());

    enabled = true;
    emit menu.GetQMenu()->aboutToShow();
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_TRUE(grid->isChecked());
    grid->trigger();
    EXPECT_EQ(runs, 1);

    // Suspended, a chosen item is only answered, not run.
    CCommandRouter::Instance().Suspend();
    grid->trigger();
    CCommandRouter::Instance().Resume();
    EXPECT_EQ(runs, 1);
}

TEST_F(MenuTest, EnableAndCheckAnswerThePreviousState)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING | MF_GRAYED, 11, "Grayed");
    menu.AppendMenu(MF_STRING | MF_CHECKED, 12, "Checked");
    // Each call returns the state before it, so the second call reports MF_ENABLED set by the
    // first; an unknown id answers -1.
    EXPECT_EQ(menu.EnableMenuItem(11, MF_BYCOMMAND | MF_ENABLED), int(MF_GRAYED));
    EXPECT_EQ(menu.EnableMenuItem(11, MF_BYCOMMAND | MF_GRAYED), int(MF_ENABLED));
    EXPECT_EQ(menu.CheckMenuItem(1, MF_BYPOSITION | MF_UNCHECKED), int(MF_CHECKED));
    EXPECT_EQ(menu.CheckMenuItem(1, MF_BYPOSITION | MF_CHECKED), int(MF_UNCHECKED));
    EXPECT_EQ(menu.EnableMenuItem(99, MF_BYCOMMAND), -1);
    EXPECT_TRUE(menu.ModifyMenuText(12, MF_BYCOMMAND, "Renamed"));
    CString text;
    menu.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Renamed");
}

// Chooses the first item of the popup that is open when the event loop runs.
void ChooseFirstItemSoon()
{
    // A zero delay fires once an event loop runs, which happens inside TrackPopupMenu while the
    // popup is open; Down then Return picks its first item.
    QTimer::singleShot(0, [] {
        QWidget* popup = QApplication::activePopupWidget();
        // An ASSERT in the lambda only returns from the lambda, though the failure is still
        // recorded.
        ASSERT_NE(popup, nullptr);
        for (int key : {int(Qt::Key_Down), int(Qt::Key_Return)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(popup, &press);
        }
    });
}

TEST_F(MenuTest, TrackPopupMenuRunsOrAnswersTheChosenCommand)
{
    int runs = 0;
    target.AddCommand(35060, [&](unsigned) { ++runs; });
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 35060, "Run");

    ChooseFirstItemSoon();
    // With TPM_RETURNCMD the chosen id is returned and the command does not run; without it the
    // command runs and a nonzero value comes back.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 10, nullptr), 35060u);
    EXPECT_EQ(runs, 0);

    ChooseFirstItemSoon();
    EXPECT_NE(menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, nullptr), 0u);
    EXPECT_EQ(runs, 1);
}

}  // namespace
