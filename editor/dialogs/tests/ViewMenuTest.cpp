// The view menu over a frame of four views: the grid items, the view kinds,
// the toggles, and the field of view and clipping distance with their limits.
// Runs without a widget application: the input line goes through the prompt
// service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "editor/dialogs/CInputLineDialog.h"
#include "editor/dialogs/CViewParmsMenu.h"
#include "editor/dialogs/IViewParms.h"
#include "foundation/CCmdUI.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
class FakeView : public IViewParms {
public:
    int GetViewType() override { return kind; }
    void SetViewType(int k) override
    {
        if (k == kind)
            return;
        kind = lastKind = k;
        ++pickDrops;
    }
    void SetViewAndLastType(int k) override
    {
        kind = lastKind = k;
        ++pickDrops;
    }
    void CalcSize() override { ++sizes; }
    void Repaint() override { ++repaints; }
    bool GetGridVisible() override { return gridVisible; }
    void SetGridVisible(bool v) override { gridVisible = v; }
    bool GetGridSnap() override { return snap; }
    void SetGridSnap(bool s) override { snap = s; }
    float GetGridSize() override { return grid; }
    void SetGridSize(float g) override { grid = g; }
    bool GetToggle(Toggle t) override { return toggles[t]; }
    void SetToggle(Toggle t, bool on) override { toggles[t] = on; }
    float GetFieldOfView() override { return fov; }
    void SetFieldOfView(float f) override { fov = f; }
    float GetClipDistance() override { return clip; }
    void SetClipDistance(float c) override { clip = c; }
    int GetFrameViews(IViewParms* views[kViewCount]) override
    {
        for (int i = 0; i < kViewCount; ++i)
            views[i] = frame[i];
        return kViewCount;
    }

    int kind = 32, lastKind = 32;
    bool gridVisible = true, snap = true;
    float grid = 16, fov = 90, clip = 8000;
    bool toggles[5] = {false, true, true, false, true};
    int pickDrops = 0, sizes = 0, repaints = 0;
    FakeView** frame = nullptr;
};

struct Frame {
    Frame()
    {
        const int kinds[4] = {32, 1, 2, 8};
        for (int i = 0; i < 4; ++i) {
            views[i].kind = views[i].lastKind = kinds[i];
            views[i].frame = pointers;
            pointers[i] = &views[i];
        }
    }
    FakeView views[4];
    FakeView* pointers[4];
};

// Answers input lines from a script and records each one's title and
// start text.
class LinePrompts : public CPromptService {
public:
    LinePrompts() { m_previous = Install(this); }
    ~LinePrompts() override { Install(m_previous); }
    int Ask(const PromptRequest& r) override
    {
        boxes.push_back(std::string(r.caption.c_str()) + "|" + r.text.c_str());
        if (r.buttons != PromptButtons::Ok)
            ADD_FAILURE() << "unexpected question " << r.text.c_str();
        return IDOK;
    }
    bool AskLine(const char* caption, const char*, CString& value) override
    {
        asked.push_back(std::string(caption) + "|" + value.c_str());
        if (answers.empty()) {
            ADD_FAILURE() << "unscripted line " << caption;
            return false;
        }
        const std::pair<std::string, bool> answer = answers.front();
        answers.erase(answers.begin());
        if (answer.second)
            value = answer.first.c_str();
        return answer.second;
    }
    std::vector<std::pair<std::string, bool>> answers;
    std::vector<std::string> asked;
    // Message boxes shown, as "caption|text".
    std::vector<std::string> boxes;

private:
    CPromptService* m_previous;
};

struct State {
    bool enabled;
    int check;
};
State Update(CViewParmsMenu& menu, int id)
{
    CCmdUI ui(unsigned(CObjectMenu::kFirstId + id));
    menu.OnUpdateCmdUI(id, &ui);
    return {ui.IsEnabled(), ui.GetCheck()};
}
}  // namespace

TEST(ViewMenu, ItemsCarryTheirTextsAndIds)
{
    Frame f;
    CViewParmsMenu menu(&f.views[0]);
    std::vector<std::string> items;
    for (CObjectMenuItem* i = menu.GetItems()->head; i; i = static_cast<CObjectMenuItem*>(i->next))
        if (std::string(i->m_text).find("@SEP@") == std::string::npos)
            items.push_back(std::string(i->m_text) + "=" + std::to_string(i->m_id - CObjectMenu::kFirstId));
    const std::vector<std::string> expected = {
        "Grid\nVisible=0", "Grid\nSnap=11", "Grid\n1=12", "Grid\n2=1", "Grid\n4=2", "Grid\n8=3", "Grid\n16=4",
        "Grid\n32=5", "Grid\n64=6", "Grid\n128=7", "Grid\n256=8", "Grid\n512=9", "Grid\n1024=10", "Textures=31",
        "Top=32", "Bottom=33", "Left=34", "Right=35", "Front=36", "Back=37", "Perspective=38", "Wireframe=39",
        "Selected Wireframe=44", "Shaded=42", "Icons=45", "Entity Names=43", "Set FOV...=40",
        "Set Clipping Distance...=41"};
    EXPECT_EQ(items, expected);
}

TEST(ViewMenu, GridItemsActOnTheFrame)
{
    Frame f;
    f.views[2].gridVisible = false;
    CViewParmsMenu menu(&f.views[0]);
    menu.OnMenuItem(CViewParmsMenu::kGridVisible);
    EXPECT_FALSE(f.views[0].gridVisible);
    EXPECT_FALSE(f.views[1].gridVisible);
    EXPECT_TRUE(f.views[2].gridVisible) << "each view toggles its own flag";
    EXPECT_FALSE(f.views[3].gridVisible);

    menu.OnMenuItem(CViewParmsMenu::kGrid1);
    for (const FakeView& v : f.views)
        EXPECT_EQ(v.grid, 1.0f);
    menu.OnMenuItem(6);
    for (const FakeView& v : f.views)
        EXPECT_EQ(v.grid, 64.0f);
    EXPECT_EQ(Update(menu, 6).check, 1);
    EXPECT_EQ(Update(menu, 5).check, 0);

    menu.OnMenuItem(CViewParmsMenu::kGridSnap);
    EXPECT_FALSE(f.views[0].snap);
    EXPECT_TRUE(f.views[1].snap) << "snapping is this view's";
}

TEST(ViewMenu, KindItemsSetKindAndLastKind)
{
    Frame f;
    FakeView& view = f.views[0];
    CViewParmsMenu menu(&view);
    menu.OnMenuItem(CViewParmsMenu::kTop);  // unchanged kind
    EXPECT_EQ(view.pickDrops, 0);
    EXPECT_EQ(view.sizes, 1) << "sized and repainted all the same";
    menu.OnMenuItem(CViewParmsMenu::kTextures);
    EXPECT_EQ(view.kind, 128);
    EXPECT_EQ(view.lastKind, 128) << "M no longer leaves the texture view";
    menu.OnMenuItem(CViewParmsMenu::kBottom);
    EXPECT_EQ(view.kind, 64);
    menu.OnMenuItem(CViewParmsMenu::kPerspective);
    EXPECT_EQ(view.kind, 1);
    EXPECT_EQ(view.lastKind, 1);
    EXPECT_EQ(Update(menu, CViewParmsMenu::kPerspective).check, 1);
    EXPECT_EQ(Update(menu, CViewParmsMenu::kTop).check, 0);
    menu.OnMenuItem(CViewParmsMenu::kShaded);
    EXPECT_FALSE(view.toggles[IViewParms::kShaded]);
}

TEST(ViewMenu, EnabledAndCheckedByViewKind)
{
    const struct {
        int kind;
        bool gridVisible, toggles3D, entityNames;
    } cases[] = {{1, false, true, true}, {32, true, false, true}, {128, false, false, true}, {4, true, false, true}};
    for (const auto& c : cases) {
        Frame f;
        f.views[0].kind = c.kind;
        CViewParmsMenu menu(&f.views[0]);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Update(menu, CViewParmsMenu::kGridVisible).enabled, c.gridVisible);
        EXPECT_EQ(Update(menu, CViewParmsMenu::kGridVisible).check, c.gridVisible ? 1 : 0);
        for (int id : {39, 44, 42, 45, 40, 41})
            EXPECT_EQ(Update(menu, id).enabled, c.toggles3D) << id;
        EXPECT_EQ(Update(menu, CViewParmsMenu::kEntityNames).enabled, c.entityNames);
        EXPECT_EQ(Update(menu, CViewParmsMenu::kEntityNames).check, 1);
        EXPECT_EQ(Update(menu, CViewParmsMenu::kShaded).check, 1);
        EXPECT_EQ(Update(menu, CViewParmsMenu::kWireframe).check, 0);
        EXPECT_TRUE(Update(menu, CViewParmsMenu::kGridSnap).enabled);
    }
}

TEST(ViewMenu, FieldOfViewAndClippingDistanceKeepTheirLimits)
{
    const struct {
        const char* text;
        float fov;
        float clip;
    } cases[] = {
        {"45.5", 45.5f, 45.5f}, {"0", 90, 8000},     {"-10", 90, 8000},   {"180", 90, 180},
        {"179.9", 90, 179.9f},  {"4", 4, 8000},      {"4.5", 4.5f, 8000}, {"", 90, 8000},
        {"abc", 90, 8000},      {"1e3", 90, 1000},   {"nan", 90, 8000},   {"inf", 90, 8000},
        {"1e40", 90, 8000},     {"20000", 90, 20000},
        // The limits are the view's own, both included.
        {"0.5", 90, 8000},      {"1", 1, 8000},      {"179", 179, 179},   {"10", 10, 8000},
        {"15.9", 15.9f, 8000},  {"16", 16, 16},      {"1048576", 90, 1048576}, {"1048577", 90, 8000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CViewParmsMenu::ReadFieldOfView(c.text, 90), c.fov) << c.text;
        EXPECT_EQ(CViewParmsMenu::ReadClipDistance(c.text, 8000), c.clip) << c.text;
    }
}

TEST(ViewMenu, NumbersDoNotFollowTheUsersLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no comma locale";
    EXPECT_EQ(CViewParmsMenu::ReadFieldOfView("45.5", 90), 45.5f);
    LinePrompts prompts;
    Frame f;
    CViewParmsMenu menu(&f.views[1]);
    f.views[1].fov = 60.25f;
    prompts.answers = {{"75.5", true}};
    menu.OnMenuItem(CViewParmsMenu::kSetFov);
    EXPECT_EQ(f.views[1].fov, 75.5f);
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"Set FOV|60.25"});
}

TEST(ViewMenu, SetFovAndClipAskWithTheCurrentValue)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "runs without a widget application";
    LinePrompts prompts;
    Frame f;
    FakeView& view = f.views[1];  // the perspective view
    CViewParmsMenu menu(&view);
    prompts.answers = {{"45.5", true}, {"", false}, {"200", true}, {"12000", true}, {"-5", true}, {"", false}};
    menu.OnMenuItem(CViewParmsMenu::kSetFov);
    EXPECT_EQ(view.fov, 45.5f);
    menu.OnMenuItem(CViewParmsMenu::kSetFov);
    EXPECT_EQ(view.fov, 45.5f) << "cancelled";
    menu.OnMenuItem(CViewParmsMenu::kSetFov);
    EXPECT_EQ(view.fov, 45.5f) << "out of range";
    view.clip = 8000.75f;
    menu.OnMenuItem(CViewParmsMenu::kSetClip);
    EXPECT_EQ(view.clip, 12000.0f);
    menu.OnMenuItem(CViewParmsMenu::kSetClip);
    EXPECT_EQ(view.clip, 12000.0f);
    view.clip = 1e30f;  // as a damaged file may bring it
    menu.OnMenuItem(CViewParmsMenu::kSetClip);
    EXPECT_EQ(view.clip, 1e30f);
    EXPECT_TRUE(prompts.answers.empty());
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"Set FOV|90.00", "Set FOV|45.50", "Set FOV|45.50",
                                                       "Set Clipping Distance|8000",
                                                       "Set Clipping Distance|12000",
                                                       "Set Clipping Distance|2147483647"}));
    // The two numbers out of range were refused in words; the cancels and
    // the accepted values were not.
    EXPECT_EQ(prompts.boxes,
              (std::vector<std::string>{"Set FOV|The field of view must be between 1 and 179.",
                                        "Set Clipping Distance|The clipping distance must be between 16 and 1048576."}));
}


TEST(InputLineHeadless, AsksThroughThePromptServiceAndKeepsTheEmptyRule)
{
    ScriptedPrompts prompts;
    CInputLineDialog dialog;
    dialog.SetTitle("Hollow");
    dialog.SetValue("8");
    dialog.AllowEmpty(false);
    prompts.ExpectLine("");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "OK cannot be pressed on an empty line";
    EXPECT_STREQ(dialog.GetValue(), "8");
    prompts.ExpectLine("16");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_STREQ(dialog.GetValue(), "16");
}
