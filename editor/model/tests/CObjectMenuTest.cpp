// Object menus: item texts become nested, shared popups with separators; ids
// are relative or absolute; rebuilding replaces the previous popups.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <string>
#include <vector>

#include "editor/model/CObjectMenu.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CMenu.h"
#include "foundation/tests/OffscreenApp.h"

namespace {

// Records each relative id that OnMenuItem runs. Its update disables the one id in disabledId, and
// -1 disables nothing since the items use non-negative ids.
class RecordingMenu : public CObjectMenu {
public:
    void OnUpdateCmdUI(int id, CCmdUI* ui) override
    {
        if (id == disabledId)
            ui->Enable(false);
    }
    void OnMenuItem(int id) override { chosen.push_back(id); }

    std::vector<int> chosen;
    int disabledId = -1;
};

// What the document's routing does with the object-menu ids: relative ids go
// to the current object menu, handled even when there is none.
class ObjectMenuRoute : public CCmdTarget {
public:
    bool OnCmdMsg(unsigned id, int code, void* extra, AFX_CMDHANDLERINFO* info) override
    {
        // Subtracting kFirstId as unsigned folds both bounds into one check: ids below kFirstId
        // wrap to huge values and fail the comparison with kIdCount. Only calls without handler
        // info are taken.
        if (!info && id - CObjectMenu::kFirstId < unsigned(CObjectMenu::kIdCount)) {
            const int rel = int(id - CObjectMenu::kFirstId);
            if (current && code == kCommand)
                current->OnMenuItem(rel);
            if (current && code == kUpdateCommandUI)
                current->OnUpdateCmdUI(rel, static_cast<CCmdUI*>(extra));
            // True is returned even with no current menu, so the id is claimed and goes no further
            // along the route.
            return true;
        }
        return CCmdTarget::OnCmdMsg(id, code, extra, info);
    }
    CObjectMenu* current = nullptr;
};

// The menu as text lines: "label=id", "-" for separators, "[caption]" and
// its entries indented for popups.
void Describe(CMenu* menu, std::vector<std::string>& out, const std::string& indent = "")
{
    // An item with id 0 and no submenu is written as a separator; popups recurse with two more
    // spaces of indent.
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(unsigned(i), text, MF_BYPOSITION);
        if (CMenu* sub = menu->GetSubMenu(i)) {
            out.push_back(indent + "[" + text.c_str() + "]");
            Describe(sub, out, indent + "  ");
        } else if (menu->GetMenuItemID(i) == 0) {
            out.push_back(indent + "-");
        } else {
            out.push_back(indent + text.c_str() + "=" + std::to_string(menu->GetMenuItemID(i)));
        }
    }
}

class ObjectMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureOffscreenApp();
        // The route puts the object-menu router before the editor target, so relative ids are
        // caught before the editor sees them.
        CCommandRouter::Instance().SetRoute([this] { return std::vector<CCmdTarget*>{&route, &editor}; });
        menu.CreatePopupMenu();
    }
    // Clearing the route stops later dispatches from reaching this fixture's members after they
    // are gone.
    void TearDown() override { CCommandRouter::Instance().SetRoute({}); }

    // Every call builds into the same popup, so calling it twice tests rebuilding.
    std::vector<std::string> Build(CObjectMenu* om)
    {
        CObjectMenu::BuildMenuFromObjectMenu(&menu, om);
        std::vector<std::string> out;
        Describe(&menu, out);
        return out;
    }

    ObjectMenuRoute route;
    CCmdTarget editor;
    CMenu menu;
};

TEST_F(ObjectMenuTest, ItemTextsBuildNestedSharedPopups)
{
    struct Case {
        const char* what;
        std::vector<const char*> texts;
        std::vector<std::string> menu;
    } cases[] = {
        {"shared popup", {"Select\nAll", "Select\nNone"}, {"[Select]", "  All=33000", "  None=33001"}},
        {"separators", {"@SEP@", "Tools\n@SEP@", "Tools\nRun"}, {"-", "[Tools]", "  -", "  Run=33002"}},
        {"nesting", {"A\nB\nx", "A\ny", "A\nB\nz"}, {"[A]", "  [B]", "    x=33000", "    z=33002", "  y=33001"}},
        {"empty caption", {"\nA", "B"}, {"[]", "  A=33000", "B=33001"}},
        {"same caption, other level", {"Edit\nEdit\nx", "Edit\ny"}, {"[Edit]", "  [Edit]", "    x=33000", "  y=33001"}},
        {"captions match exactly", {"Select\na", "select\nb"}, {"[Select]", "  a=33000", "[select]", "  b=33001"}},
        {"empty label", {"", "Tools\n"}, {"=33000", "[Tools]", "  =33001"}},
    };
    // Items get relative ids 0, 1, 2 in order. Each '\n' opens a popup captioned by the part
    // before it, and popups at one level are shared by exact caption. A last part of "@SEP@"
    // becomes a separator that still uses its id, so Run is 33002. For example "A\nB\nx", "A\ny",
    // "A\nB\nz" give A holding B (x=33000, z=33002), then y=33001.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingMenu om;
        for (size_t i = 0; i < c.texts.size(); ++i)
            om.AddMenuItem(int(i), c.texts[i], false);
        EXPECT_EQ(Build(&om), c.menu);
    }
}

TEST_F(ObjectMenuTest, RelativeAndAbsoluteIds)
{
    RecordingMenu om;
    om.AddMenuItem(5, "Five", false);
    om.AddMenuItem(35070, "Editor command", true);
    om.AddMenuItem(1999, nullptr, false);
    // A relative id is shown offset (5 gives 33005, 1999 gives 34999). An absolute id, marked by
    // the last argument true, keeps its value. A null text gives an empty label.
    EXPECT_EQ(Build(&om), (std::vector<std::string>{"Five=33005", "Editor command=35070", "=34999"}));

    int editorRuns = 0;
    editor.AddCommand(35070, [&](unsigned) { ++editorRuns; });
    route.current = &om;
    // Triggering goes through the command router. The relative items reach OnMenuItem with 5 and
    // 1999, and the absolute one reaches the editor target's handler once.
    menu.ActionAt(0)->trigger();
    menu.ActionAt(1)->trigger();
    menu.ActionAt(2)->trigger();
    EXPECT_EQ(om.chosen, (std::vector<int>{5, 1999}));
    EXPECT_EQ(editorRuns, 1);

    // An item the object menu disables is not run.
    om.disabledId = 5;
    om.chosen.clear();
    // With 5 disabled by OnUpdateCmdUI, triggering it runs nothing. After aboutToShow the action
    // must also read as disabled, while the other relative item stays enabled.
    menu.ActionAt(0)->trigger();
    EXPECT_TRUE(om.chosen.empty());
    emit menu.GetQMenu()->aboutToShow();
    EXPECT_FALSE(menu.ActionAt(0)->isEnabled());
    EXPECT_TRUE(menu.ActionAt(2)->isEnabled());

    // With no current object menu the relative ids are swallowed.
    route.current = nullptr;
    // Execute reports the id as handled because the route claims every relative id.
    EXPECT_TRUE(CCommandRouter::Instance().Execute(33005));
}

TEST_F(ObjectMenuTest, RebuildingReplacesThePopups)
{
    RecordingMenu om;
    om.AddMenuItem(0, "Select\nAll", false);
    om.AddMenuItem(1, "Select\nNone", false);
    om.AddMenuItem(2, "Top", false);
    const std::vector<std::string> once = Build(&om);
    // The one shared "Select" popup gives exactly one submenu record.
    ASSERT_EQ(om.GetSubMenus()->head, om.GetSubMenus()->tail);
    // QPointer becomes null when its widget is destroyed, so it shows whether the first build's
    // popup survived the rebuild.
    QPointer<QWidget> firstPopup = om.GetSubMenus()->head->m_popup->GetSafeHmenu();

    const std::vector<std::string> twice = Build(&om);
    EXPECT_EQ(twice, once);
    EXPECT_FALSE(firstPopup);  // the previous build's popup is gone
    EXPECT_EQ(om.GetSubMenus()->head, om.GetSubMenus()->tail);

    // Another object menu built into the same menu replaces everything.
    RecordingMenu other;
    other.AddMenuItem(0, "Only", false);
    // Building a different object menu into the same CMenu leaves only that menu's items.
    EXPECT_EQ(Build(&other), (std::vector<std::string>{"Only=33000"}));
}

TEST_F(ObjectMenuTest, FindMenuItemLooksOnlyAtPopupsOfThatMenu)
{
    RecordingMenu om;
    om.AddMenuItem(0, "Plain", false);
    om.AddMenuItem(1, "Outer\nInner\nx", false);
    Build(&om);
    // FindMenuItem returns only popups that are direct items of the given menu, matched by exact
    // caption. A plain item, a nested popup and a differently cased caption all give null.
    EXPECT_EQ(CObjectMenu::FindMenuItem(&menu, "Plain"), nullptr);
    CMenu* outer = CObjectMenu::FindMenuItem(&menu, "Outer");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(CObjectMenu::FindMenuItem(&menu, "Inner"), nullptr);
    EXPECT_NE(CObjectMenu::FindMenuItem(outer, "Inner"), nullptr);
    EXPECT_EQ(CObjectMenu::FindMenuItem(&menu, "outer"), nullptr);
    CMenu empty;
    empty.CreatePopupMenu();
    EXPECT_EQ(CObjectMenu::FindMenuItem(&empty, "Outer"), nullptr);
}

TEST_F(ObjectMenuTest, DestroyingTheObjectMenuFreesItsPopups)
{
    QPointer<QWidget> popup;
    {
        RecordingMenu om;
        om.AddMenuItem(0, "Sub\nx", false);
        Build(&om);
        popup = om.GetSubMenus()->head->m_popup->GetSafeHmenu();
        ASSERT_TRUE(popup);
    }
    // Leaving the block destroys om. Its popup widget is gone and the menu it was built into has
    // no items left.
    EXPECT_FALSE(popup);
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
}

}  // namespace
