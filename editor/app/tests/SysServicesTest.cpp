// The Sys_ services without a main frame: numbers, strings and files, the
// walk callbacks, the selection drag and creation at the cursor against a
// pane that stands in for a map view.
#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <clocale>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "editor/app/CConsoleDialog.h"
#include "editor/app/CMainFrame.h"
#include "editor/sdk/IMapPane.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/tests/DocTestSupport.h"
#include "foundation/tests/OffscreenApp.h"
#include "foundation/tests/TestFolder.h"

namespace {

TEST(SysSnap, NearestMultipleWithHalvesUpAndNoGridLeavingTheValue)
{
    const struct {
        float value, grid, expected;
    } cases[] = {
        {3.9f, 1, 4}, {-4, 8, 0}, {4, 8, 8}, {12, 8, 16}, {11.9f, 8, 8}, {-12.5f, 8, -16},
        // No grid: no multiples, the value stays.
        {5, 0, 5}, {5, -2, 5}, {5, std::numeric_limits<float>::quiet_NaN(), 5},
        {5, std::numeric_limits<float>::infinity(), 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sys_Snapf(c.value, c.grid), c.expected) << c.value << " on " << c.grid;
    EXPECT_EQ(Vec(Sys_SnapVec3(vec3(3.9f, -4, 11.9f), 8)), Vec(vec3(0, 0, 8)));
}

TEST(SysLookAngles, TurnsPlusXTowardTheTargetAndGivesZeroWithoutADirection)
{
    EXPECT_EQ(Vec(Sys_LookAngles(vec3(1, 1, 1), vec3(5, 1, 1), vec3(0, 0, 1))), Vec(vec3(0, 0, 0)));
    const vec3 side = Sys_LookAngles(vec3(0, 0, 0), vec3(0, 10, 0), vec3(0, 0, 1));
    EXPECT_EQ(side.x, 0.0f);
    EXPECT_NEAR(std::fabs(side.y) + std::fabs(side.z), 90.0f, 0.01f);
    // Nowhere to look, or looking along up: no NaN ever reaches an object.
    const vec3 degenerate[] = {Sys_LookAngles(vec3(3, 3, 3), vec3(3, 3, 3), vec3(0, 0, 1)),
                               Sys_LookAngles(vec3(0, 0, 0), vec3(0, 0, 7), vec3(0, 0, 1)),
                               Sys_LookAngles(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 0, 0))};
    for (const vec3& a : degenerate)
        EXPECT_EQ(Vec(a), Vec(vec3(0, 0, 0)));
}

TEST(SysPaths, FolderAndFileNamePartsAreCutToTheBuffer)
{
    const struct {
        const char* path;
        int size;
        const char* dir;
        const char* file;
    } cases[] = {
        // '/' is the only separator: a '\' is a byte of a name.
        {"C:\\maps\\dm1.map", 64, "", "C:\\maps\\dm1.map"},
        {"/home/me/maps/e1m1.map", 64, "/home/me/maps", "e1m1.map"},
        {"maps/sub\\x.ovx", 64, "maps", "sub\\x.ovx"},
        {"/games/my\\quake", 64, "/games", "my\\quake"},
        {"abcde", 64, "", "abcde"},
        {"/x", 64, "", "x"},  // a separator first: no folder
        {"/dir/abcde", 4, "/di", "abc"},
        {"", 8, "", ""},
    };
    for (const auto& c : cases) {
        char dir[64] = "untouched", file[64] = "untouched";
        Sys_GetDirectory(c.path, dir, c.size);
        Sys_GetFilename(c.path, file, c.size);
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(file, c.file) << c.path;
    }
    char keep[8] = "keep";
    Sys_GetDirectory("/a/b", keep, 0);
    Sys_GetFilename("/a/b", keep, -1);
    EXPECT_STREQ(keep, "keep");
}

TEST(SysFiles, WriteReportsOnlyACompleteWriteAndExistsChecksReading)
{
    TestFolder folder;
    const std::string path = folder.Native("out.bin");
    EXPECT_FALSE(Sys_FileExists(path.c_str()));
    ASSERT_TRUE(Sys_WriteFile(path.c_str(), "hello", 5));
    EXPECT_TRUE(Sys_FileExists(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "hello");
    ASSERT_TRUE(Sys_WriteFile(path.c_str(), nullptr, 0));
    EXPECT_TRUE(Sys_FileExists(path.c_str()));
    EXPECT_FALSE(Sys_WriteFile(folder.Path().c_str(), "x", 1));  // a folder
    EXPECT_FALSE(Sys_WriteFile(folder.Native("none/out.bin").c_str(), "x", 1));
    EXPECT_FALSE(Sys_WriteFile(path.c_str(), nullptr, 3));
    EXPECT_FALSE(Sys_FileExists(nullptr));
}

TEST(SysWideStrings, LengthWithTerminatorAndNothingForEmptyOrInvalidText)
{
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    wchar_t* wide = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(Sys_ToWideString("", &wide), 0);
    EXPECT_EQ(wide, nullptr);
    EXPECT_EQ(Sys_ToWideString(nullptr, &wide), 0);
    EXPECT_EQ(wide, nullptr);
    ASSERT_EQ(Sys_ToWideString("caf\xc3\xa9", &wide), 5);
    EXPECT_EQ(std::wcscmp(wide, L"caf\u00e9"), 0);
    Sys_FreeWideString(wide);
    EXPECT_EQ(Sys_ToWideString("bad\xff\xfe", &wide), 0);
    EXPECT_EQ(wide, nullptr);
    Sys_FreeWideString(nullptr);
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(SysNumbers, RandomStaysWithinItsBoundsAndSortOrders)
{
    Sys_SeedRandom(7);
    EXPECT_EQ(ENT_Random(3, 3), 3.0f);
    float lo = 10, hi = -10;
    for (int i = 0; i < 2000; ++i) {
        const float r = ENT_Random(-2, 5);
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 5.0f);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_LT(lo, -1.5f);
    EXPECT_GT(hi, 4.5f);
    int a = 0, b = 0;
    Sys_Sort(9, -3, &a, &b);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 9);
}

// Records the arguments a scale walk hands over.
class ScaleRecorder : public DocBox {
public:
    void ScaleObject(const vec3& scale, const vec3& origin, const vec3& a, const vec3& b, const vec3& newMins,
                     const vec3& newMaxs, COrvexDoc* doc) override
    {
        args = {scale, origin, a, b, newMins, newMaxs};
        seenDoc = doc;
    }
    std::vector<vec3> args;
    COrvexDoc* seenDoc = nullptr;
};

TEST(SysWalks, ScaleSwapsTheFirstTwoVectorsAndRotateTurnsAboutTheCentre)
{
    DocGameGuard guard;
    std::unique_ptr<COrvexDoc> doc = guard.NewDoc();
    ASSERT_TRUE(doc);
    ScaleRecorder rec;
    SysScaleRecord record{{vec3(1, 0, 0), vec3(2, 0, 0), vec3(3, 0, 0), vec3(4, 0, 0), vec3(5, 0, 0), vec3(6, 0, 0)},
                          doc.get()};
    EXPECT_EQ(Sys_Scale(&rec, &record, nullptr), 0);
    ASSERT_EQ(rec.args.size(), 6u);
    const float order[6] = {2, 1, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rec.args[size_t(i)].x, order[i]) << i;
    EXPECT_EQ(rec.seenDoc, doc.get());

    // A quarter turn about +Z around (10, 10, 0).
    DocBox box(vec3(19, 9, -1), vec3(21, 11, 1));
    SysRotateRecord rotate{mat3x3(vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 0, 1)), vec3(10, 10, 0), doc.get()};
    EXPECT_EQ(Sys_Rotate(&box, &rotate, nullptr), 0);
    EXPECT_EQ(Vec(box.GetObjectWorldPos()), Vec(vec3(10, 20, 0)));
}

// A pane standing in for a map view: a window of its own size with fixed
// axes, centre, scale and grid.
class TestPane : public IMapPane {
public:
    TestPane(COrvexDoc* doc, int kind, vec3 left, vec3 up) : m_doc(doc), m_kind(kind), m_left(left), m_up(up)
    {
        TestApp();
        m_widget = std::make_unique<QWidget>();
        m_widget->resize(200, 200);
        Sys_RegisterPane(this);
    }
    ~TestPane() override { Sys_UnregisterPane(this); }
    CMapView* ViewHandle() { return reinterpret_cast<CMapView*>(this); }

    QWidget* Widget() override { return m_widget.get(); }
    CMapView* View() override { return ViewHandle(); }
    COrvexDoc* GetDocument() override { return m_doc; }
    int GetViewKind() override { return m_kind; }
    void SetViewKind(int kind) override { m_kind = kind; }
    void GetViewState(MapViewState*) override {}
    void SetViewState(const MapViewState&) override {}
    void RedrawNow() override { ++redraws; }
    void GetViewAxes(vec3* left, vec3* up) override
    {
        *left = m_left;
        *up = m_up;
    }
    void SetCamera(const vec3&, const vec3&) override {}
    void SetViewCentre(float h, float v) override { m_h = h, m_v = v; }
    void GetViewCentre(float* h, float* v) override { *h = m_h, *v = m_v; }
    void SetFieldOfView(float) override {}
    void KillTrackPicks(CPickObject*) override {}
    void SetTextureScroll(float) override {}
    void AdjustToViewTexture(CShader*) override {}
    float UnitsPerPixel() override { return upp; }
    bool GetGridSnap() override { return snap; }
    float GetGridSize() override { return grid; }
    vec3 WinXYToVec3(int, int) override { return pointUnderCursor; }
    vec3 GetForward() override { return forward; }
    void SetStoredCursor(int index) override { cursor = index; }

    float upp = 1;
    bool snap = false;
    float grid = 8;
    vec3 pointUnderCursor, forward{0, 1, 0};
    int cursor = 0;
    int redraws = 0;

private:
    std::unique_ptr<QWidget> m_widget;
    COrvexDoc* m_doc;
    int m_kind;
    vec3 m_left, m_up;
    float m_h = 0, m_v = 0;
};

class SysDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = guard.NewDoc();
        ASSERT_TRUE(doc);
        // A top view: screen right is +X, screen up is +Y.
        pane = std::make_unique<TestPane>(doc.get(), 32, vec3(-1, 0, 0), vec3(0, 1, 0));
    }
    void TearDown() override { sysCloneSelectionInPlace = savedClone; }
    int UndoCount() { return doc->GetUndoRedoManager()->GetUndoHistoryCount(); }

    DocGameGuard guard;
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<TestPane> pane;
    void (*savedClone)(COrvexDoc*) = sysCloneSelectionInPlace;
};

TEST_F(SysDrag, NothingHappensWithinTwoPixelsAndOneUndoActionCoversTheWholeDrag)
{
    DocBox* box = AddBox(doc.get(), vec3(0, 0, 0), vec3(16, 16, 16), true);
    doc->UpdateSelectionInterface();
    const int before = UndoCount();
    Sys_BeginDragSel(pane->ViewHandle(), 100, 100, 0);
    EXPECT_FALSE(Sys_DragSel(pane->ViewHandle(), 102, 98, 0));
    EXPECT_EQ(UndoCount(), before);
    EXPECT_TRUE(Sys_DragSel(pane->ViewHandle(), 103, 100, 0));
    EXPECT_EQ(Vec(box->m_mins), Vec(vec3(3, 0, 0)));
    EXPECT_TRUE(Sys_DragSel(pane->ViewHandle(), 110, 90, 0));
    EXPECT_FALSE(Sys_DragSel(pane->ViewHandle(), 110, 90, 0));  // no movement
    Sys_EndDragSel(pane->ViewHandle(), 110, 90, 0);
    EXPECT_EQ(Vec(box->m_mins), Vec(vec3(10, 10, 0)));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_STREQ(doc->GetUndoRedoManager()->GetUndoPosition()->GetTitle(), "Drag");
}

TEST_F(SysDrag, ASnappingViewPutsTheLeadingEdgeOnTheGridThenMovesByWholeSteps)
{
    pane->snap = true;
    DocBox* box = AddBox(doc.get(), vec3(1, 1, 0), vec3(9, 9, 8), true);
    doc->UpdateSelectionInterface();
    const int before = UndoCount();
    Sys_BeginDragSel(pane->ViewHandle(), 100, 100, 0);
    EXPECT_TRUE(Sys_DragSel(pane->ViewHandle(), 110, 100, 0));
    // Aligned: the leading edges 9 and 9 went to 8, then one step of 8 on x.
    EXPECT_EQ(Vec(box->m_mins), Vec(vec3(8, 0, 0)));
    EXPECT_EQ(Vec(box->m_maxs), Vec(vec3(16, 8, 8)));
    EXPECT_FALSE(Sys_DragSel(pane->ViewHandle(), 111, 100, 0));  // still the same step
    EXPECT_TRUE(Sys_DragSel(pane->ViewHandle(), 118, 100, 0));
    EXPECT_EQ(box->m_mins.x, 16.0f);
    EXPECT_EQ(UndoCount(), before + 1);
}

TEST_F(SysDrag, ShiftCopiesTheSelectionOnceAndADragWithoutSelectionDoesNothing)
{
    static int clones;
    clones = 0;
    sysCloneSelectionInPlace = [](COrvexDoc*) { ++clones; };
    AddBox(doc.get(), vec3(0, 0, 0), vec3(16, 16, 16), true);
    doc->UpdateSelectionInterface();
    const int before = UndoCount();
    Sys_BeginDragSel(pane->ViewHandle(), 100, 100, 4);
    EXPECT_TRUE(Sys_DragSel(pane->ViewHandle(), 104, 100, 4));
    EXPECT_TRUE(Sys_DragSel(pane->ViewHandle(), 108, 100, 4));
    EXPECT_EQ(clones, 1);
    EXPECT_EQ(UndoCount(), before);  // the copy step records its own action

    doc->ClearSelection();
    Sys_BeginDragSel(pane->ViewHandle(), 100, 100, 0);
    EXPECT_FALSE(Sys_DragSel(pane->ViewHandle(), 150, 150, 0));
    // A view that is no pane: nothing.
    EXPECT_FALSE(Sys_DragSel(reinterpret_cast<CMapView*>(&clones), 150, 150, 0));
}

class CubeCreator : public CObjectCreator {
public:
    void Release() override { delete this; }
    const char* GetMenuName() override { return "Test\nCube"; }
    CMapObject* Create(COrvexDoc*) override { return new DocBox(vec3(-32, -32, -32), vec3(32, 32, 32)); }
};

TEST_F(SysDrag, CreateAtCursorInAPerspectiveViewPlacesTheObjectInFrontOfTheCamera)
{
    TestPane perspective(doc.get(), 1, vec3(-1, 0, 0), vec3(0, 0, 1));
    perspective.pointUnderCursor = vec3(10, 0, 5);
    perspective.forward = vec3(0, 1, 0);
    CubeCreator creator;
    doc->SetCurrentObjectCreator(&creator);
    const int before = UndoCount();
    Sys_CreateObjectAtCursor(perspective.ViewHandle(), 50, 50);
    doc->SetCurrentObjectCreator(nullptr);
    CMapObject* made = doc->GetSelectedObjectList()->head;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->next, nullptr);
    // Half the 64-unit cube's diagonal (110.85 / 2) plus 64 along forward.
    const vec3 at = made->GetObjectWorldPos();
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_NEAR(at.y, 119.43f, 0.01f);
    EXPECT_FLOAT_EQ(at.z, 5.0f);
    EXPECT_GE(made->GetUID(), 0);
    EXPECT_STRNE(made->GetName(), "");
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_STREQ(doc->GetUndoRedoManager()->GetUndoPosition()->GetTitle(), "Create Object");

    // A snapping 2D view puts it on the grid; without a creator nothing is made.
    pane->snap = true;
    pane->pointUnderCursor = vec3(13, 21, 0);
    doc->SetCurrentObjectCreator(&creator);
    Sys_CreateObjectAtCursor(pane->ViewHandle(), 0, 0);
    doc->SetCurrentObjectCreator(nullptr);
    EXPECT_EQ(Vec(doc->GetSelectedObjectList()->head->GetObjectWorldPos()), Vec(vec3(16, 24, 0)));
    Sys_CreateObjectAtCursor(pane->ViewHandle(), 0, 0);
    EXPECT_EQ(UndoCount(), before + 2);
}

TEST_F(SysDrag, CursorsAreStoredForTheViewAndMinusOneForgetsIt)
{
    Sys_SetCursor(pane->ViewHandle(), 5);
    EXPECT_EQ(pane->cursor, 5);
    Sys_SetCursor(pane->ViewHandle(), 0);  // not a table index a view stores
    EXPECT_EQ(pane->cursor, 5);
    Sys_SetCursor(pane->ViewHandle(), -1);
    EXPECT_EQ(pane->cursor, -1);
    EXPECT_EQ(pane->Widget()->cursor().shape(), Qt::ArrowCursor);
}

TEST(SysConsole, TextWithoutAConsoleIsDroppedAndLongTextIsCut)
{
    struct Shell : ISysShell {
        void AppendConsoleText(const char* text) override { got += text; }
        void RedrawWindows(int) override {}
        std::string got;
    } shell;
    ISysShell* previous = Sys_SetShell(&shell);
    const std::string longName(40000, 'a');
    Sys_printf("%s", longName.c_str());
    Sys_SetShell(previous);
    EXPECT_EQ(shell.got.size(), 16383u);

    // The editor's own shell writes only while the console is there: text
    // before the console exists, or after it is gone, is dropped, not kept
    // for later or sent to a console that no longer is the system's.
    TestApp();
    CMainFrame frame;
    previous = Sys_SetShell(&frame);
    ASSERT_EQ(sysConsole, nullptr);
    Sys_printf("before the console\n");
    {
        CConsoleDialog console;
        console.Create(nullptr);
        sysConsole = &console;
        Sys_printf("%s", longName.c_str());
        sysConsole = nullptr;
        Sys_printf("after the console\n");
        const QString text = console.Edit().Text();
        EXPECT_EQ(text, QString(16383, QChar('a')));
    }
    Sys_printf("with no console\n");
    Sys_SetShell(previous);
}

}  // namespace
