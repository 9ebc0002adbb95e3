#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjectFilter.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/CObjProp.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/MapFile.h"
#include "editor/model/OrvexMap.h"
#include "editor/model/tests/MapDocFixture.h"
#include "foundation/CFile.h"
#include "tests/support/ScriptedPrompts.h"

namespace {

// Little-endian bytes written independently of the MAP_ primitives, so that
// a mistake in order, width or byte order there shows here.
class Bytes {
public:
    Bytes& I(int v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& F(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return I(int(bits));
    }
    Bytes& S(const std::string& s)
    {
        I(int(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& V(const vec3& v) { return F(v.x).F(v.y).F(v.z); }
    Bytes& OR(const COrientation& o)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                F(o.m_matrix.m[r][c]);
        F(o.m_rotation.x).F(o.m_rotation.y).F(o.m_rotation.z).F(o.m_rotation.w);
        return V(o.m_angles).V(o.m_xAxis).V(o.m_yAxis).V(o.m_zAxis);
    }
    Bytes& View(const MapViewState& s)
    {
        I(s.viewKind).I(s.lastViewKind).OR(s.axes2D).OR(s.camera);
        I(s.gridVisible).F(s.clipDistance).F(s.inverseScale).F(s.scale).F(s.centreX).F(s.centreY).F(s.fov);
        V(s.cameraPos).F(s.thumbnailSize).F(s.textureScroll).I(s.gridSnap).F(s.gridSize);
        return I(s.wireframe).I(s.selectedWireframe).I(s.shaded).I(s.entityNames);
    }
    std::vector<uint8_t> data;
};

void Put32(std::vector<uint8_t>* bytes, size_t at, int value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

size_t Find(const std::vector<uint8_t>& bytes, const std::string& text)
{
    auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return size_t(it - bytes.begin());
}

int Count(CLinkedList<CMapObject>* list)
{
    int n = 0;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        ++n;
    return n;
}

class NativeFile : public ::testing::Test {
protected:
    // The small document of the golden test: a light and a box unselected, a
    // box selected, the two boxes grouped, every document setting changed.
    void SetUp() override
    {
        doc = fix.NewDoc();
        ASSERT_NE(nullptr, doc);
        FakeViews* views = fix.ViewsOf(doc.get());
        views->states[0].gridSize = 16.0f;
        views->states[1].cameraPos = vec3(1, 2, 3);
        views->states[1].camera.set_angles(vec3(0, 0, 90));
        views->states[2].textureScroll = 40.0f;
        views->states[3].axes2D.set_angles(vec3(30, 0, 0));
        views->states[3].wireframe = true;
        for (int i = 0; i < MAP_PANE_SIZE_COUNT; ++i)
            views->paneSizes[i] = 100 * (i + 1);
        doc->SetRunReleaseBuildOfGame(false);
        doc->SetCompileOpts(5);
        doc->SetRunOpts(6);
        doc->SetTextureFilter("wall");
        doc->SetTextureFilter("metal");
        doc->SetNudgeFactor(2.5f);
        doc->GetObjectFilter()->m_flags[CObjectFilter::kNoDraw] = true;
        doc->GetObjectFilter()->m_flags[CObjectFilter::kAlwaysShadow] = true;
        doc->GetObjectFilter()->m_flags[CObjectFilter::kWindow] = true;

        light = static_cast<CEntity*>(CEntity::MakeEntity(doc.get(), fix.gameDef->EntDefForName("light")));
        doc->AssignUID(light);
        light->SetName("light 0");
        light->SetObjectWorldPos(vec3(64, -32, 8), doc.get());
        doc->AddObjectToMap(light);
        for (int i = 0; i < 2; ++i) {
            boxes[i] = new TestBox(vec3(0, 0, float(i)), vec3(8, 8, float(i + 8)));
            doc->AssignUID(boxes[i]);
            boxes[i]->SetName(i ? "box 2" : "box 1");
            doc->AddObjectToMap(boxes[i]);
        }
        doc->AddObjectToSelection(boxes[1]);
        auto* group = new CObjectGroup;
        doc->AssignUID(group);
        group->SetName("group 3");
        const int32_t members[2] = {1, 2};
        group->SetMembers(members, 2);
        doc->GetObjectGroupList()->AddItem(group);
        boxes[0]->SetGroupUID(3);
        boxes[1]->SetGroupUID(3);
        doc->MakeUndoDeselectAction();
    }

    std::vector<uint8_t> Golden()
    {
        FakeViews* views = fix.ViewsOf(doc.get());
        Bytes b;
        b.I(MAP_FILE_TAG).I(0x050BBA51).I(0x20001).S("TestGame");
        for (const MapViewState& s : views->states)
            b.View(s);
        b.I(4);
        for (int size : {100, 200, 300, 400, 500, 600})
            b.I(size);
        b.I(0).I(5).I(6).S("metal").I(2).S("metal").S("wall").F(2.5f);
        // always shadow .. window, alphabetical: set are always shadow, nodraw, window.
        for (int flag : {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})
            b.I(flag);
        b.I(FakeGame::kBlockMarker);
        b.I(5);  // 3 objects + 1 group + 1 undo action
        b.I(2);
        b.I(2).I(1).S("light 0").I(0).I(-1).I(1).I(-1);
        b.S("light").V(vec3(64, -32, 8)).V(vec3(0, 0, 0)).S("");
        b.I(2).S("light").S("300").S("angles").S("0 0 0").I(0);
        b.I(1).I(1).S("box 1").I(1).I(3).I(1).I(-1).V(vec3(0, 0, 0)).V(vec3(8, 8, 8));
        b.I(1);
        b.I(1).I(1).S("box 2").I(2).I(3).I(1).I(-1).V(vec3(0, 0, 1)).V(vec3(8, 8, 9));
        b.I(1).S("group 3").I(3).I(1).I(2).I(1).I(2);
        // One action, the undo position on it, nothing to redo: the selection
        // change with box 2 selected before it.
        b.I(1).I(0).I(-1);
        b.I(2).S("Selection Change").I(1).I(2).I(0);
        return b.data;
    }

    MapDocFixture fix;
    std::unique_ptr<COrvexDoc> doc;
    CEntity* light = nullptr;
    TestBox* boxes[2] = {nullptr, nullptr};
};

TEST_F(NativeFile, WritesTheDocumentByteForByte)
{
    const std::vector<uint8_t> golden = Golden();
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    ASSERT_EQ(golden.size(), saved.size());
    for (size_t i = 0; i < golden.size(); ++i)
        ASSERT_EQ(golden[i], saved[i]) << "at byte " << i;
    // The first bytes spell the tag backwards; a view state is 304 bytes.
    EXPECT_EQ(0, std::memcmp(saved.data(), "mxvo", 4));
}

TEST_F(NativeFile, ReadsBackEverythingAndSavesTheSameBytes)
{
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    CString error;
    std::unique_ptr<COrvexDoc> back = fix.Load(saved, &error);
    ASSERT_NE(nullptr, back) << error.c_str();
    EXPECT_EQ(saved, MapDocFixture::Save(back.get()));

    FakeViews* views = fix.ViewsOf(back.get());
    EXPECT_FLOAT_EQ(16.0f, views->states[0].gridSize);
    EXPECT_FLOAT_EQ(2.0f, views->states[1].cameraPos.y);
    EXPECT_EQ(128, views->states[2].viewKind);
    EXPECT_TRUE(views->states[3].wireframe);
    EXPECT_TRUE(views->restorePending);
    EXPECT_EQ(600, views->paneSizes[5]);
    EXPECT_EQ(4, back->GetUIDOffset());
    EXPECT_FALSE(back->GetRunReleaseBuildOfGame());
    EXPECT_EQ(5, back->GetCompileOpts());
    EXPECT_EQ(6, back->GetRunOpts());
    EXPECT_STREQ("metal", back->GetTextureFilter());
    int historyCount = 0;
    CString* history = back->GetTextureFilterHistory(&historyCount);
    ASSERT_EQ(2, historyCount);
    EXPECT_STREQ("wall", history[1]);
    EXPECT_FLOAT_EQ(2.5f, back->GetNudgeFactor());
    EXPECT_TRUE(back->GetObjectFilter()->m_flags[CObjectFilter::kNoDraw]);
    EXPECT_FALSE(back->GetObjectFilter()->m_flags[CObjectFilter::kSolid]);

    // UIDs, the group and its members, and which list each object is in.
    EXPECT_EQ(2, Count(back->GetObjectList()));
    EXPECT_EQ(1, Count(back->GetSelectedObjectList()));
    auto* entity = dynamic_cast<CEntity*>(back->ObjectForUID(0));
    ASSERT_NE(nullptr, entity);
    EXPECT_EQ(fix.gameDef->EntDefForName("light"), entity->GetEntDef());
    CMapObject* selected = back->GetSelectedObjectList()->head;
    EXPECT_EQ(2, selected->GetUID());
    EXPECT_TRUE(selected->IsSelected());
    CObjectGroup* group = back->GroupForUID(3);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(3, back->ObjectForUID(1)->GetGroupUID());
    EXPECT_EQ(2, group->GetMemberCount());
    EXPECT_EQ(1, back->GetUndoRedoManager()->GetUndoHistoryCount());
}

TEST_F(NativeFile, OwnerLinksSurviveByUID)
{
    auto* door = static_cast<CEntity*>(CEntity::MakeEntity(doc.get(), fix.gameDef->EntDefForName("func_door")));
    doc->AssignUID(door);
    doc->AddObjectToMap(door);
    CLinkedList<CMapObject> owned(false);
    for (TestBox* b : boxes) {
        b->GetHolder()->RemoveItem(b);
        owned.AddItem(b);
    }
    door->OwnObjectList(doc.get(), &owned);
    while (CMapObject* b = owned.head) {
        owned.RemoveItem(b);
        b->SetHolder(nullptr);
        doc->AddObjectToMap(b);
    }

    std::unique_ptr<COrvexDoc> back = fix.Load(MapDocFixture::Save(doc.get()));
    ASSERT_NE(nullptr, back);
    auto* loaded = dynamic_cast<CEntity*>(back->ObjectForUID(door->GetUID()));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(4, loaded->GetSubClass());
    ASSERT_EQ(2, loaded->GetOwnedCount());
    EXPECT_EQ(1, loaded->GetOwnedUIDs()[0]);
    EXPECT_EQ(2, loaded->GetOwnedUIDs()[1]);
    EXPECT_EQ(door->GetUID(), back->ObjectForUID(1)->GetOwnerUID());
    CString message;
    EXPECT_FALSE(loaded->CheckObject(message, back.get())) << message.c_str();
}

// A damaged file whose next object number is below its objects' numbers:
// a new object gets a number of its own, and Undo of its creation takes
// it alone, never the map's own object that had that number.
TEST_F(NativeFile, ANextObjectNumberBelowTheObjectsNumbersGivesNewObjectsTheirOwn)
{
    // light 0, box 1, box 2 and group 3 are read; a sound file says 4.
    for (int stored : {0, 1, 3, -7}) {
        SCOPED_TRACE(stored);
        doc->SetUIDOffset(stored);
        std::unique_ptr<COrvexDoc> back = fix.Load(MapDocFixture::Save(doc.get()));
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(back->GetUIDOffset(), 4);
        auto* cube = new TestBox(vec3(32, 32, 32), vec3(64, 64, 64));
        back->AssignUID(cube);
        back->AddObjectToMap(cube);
        back->MakeUndoCreateAction("Create Cube", cube);
        EXPECT_EQ(cube->GetUID(), 4);
        back->GetUndoRedoManager()->PerformUndo(back.get());
        for (int uid = 0; uid < 3; ++uid) {
            CMapObject* own = back->ObjectForUID(uid);
            ASSERT_NE(nullptr, own) << uid;
            EXPECT_STREQ(own->GetName(), uid == 0 ? "light 0" : uid == 1 ? "box 1" : "box 2");
        }
        EXPECT_EQ(nullptr, back->ObjectForUID(4));
    }
    // A number above them all is kept.
    doc->SetUIDOffset(40);
    std::unique_ptr<COrvexDoc> back = fix.Load(MapDocFixture::Save(doc.get()));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(back->GetUIDOffset(), 40);
}

namespace {
// What the console is told while a map is read.
class ConsoleRecorder : public ISysShell {
public:
    ConsoleRecorder() { m_previous = Sys_SetShell(this); }
    ~ConsoleRecorder() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char* text) override { said += text; }
    void RedrawWindows(int) override {}
    std::string said;

private:
    ISysShell* m_previous;
};
}  // namespace

// A damaged file's object numbers: every object and group is given a number
// of its own (the one shared or left without room above is renumbered, and
// the console says so), the next number is above every number the map and
// its history hold, and numbers never wrap: a new object and an Undo of it
// never take the map's own object.
TEST_F(NativeFile, EveryObjectAndGroupGetsANumberOfItsOwnAndNumbersNeverWrap)
{
    const int kTop = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        int box2;        // box 2's stored number
        int stored;      // the stored next number
        int box2After;   // box 2's number once read
        int next;        // the number a new cube gets
        const char* said;
    };
    const Case cases[] = {
        {"the largest int", kTop, 4, 4, 5,
         "The map's object numbered 2147483647 had a number not its own (damaged file); it is numbered 4 now.\n"},
        {"box 1's number", 1, 4, 4, 5,
         "The map's object numbered 1 had a number not its own (damaged file); it is numbered 4 now.\n"},
        {"the group's number", 3, 4, 3, 5,
         "The map's group numbered 3 had a number not its own (damaged file); it is numbered 4 now.\n"},
        {"a negative number", -5, 4, 4, 5,
         "The map's object numbered -5 had a number not its own (damaged file); it is numbered 4 now.\n"},
        {"the largest int stored as the next", 2, kTop, 2, 4, ""},
        {"one below the largest int", kTop - 1, 4, kTop - 1, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes[1]->SetUID(c.box2);
        doc->SetUIDOffset(c.stored);
        const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
        ConsoleRecorder console;
        std::unique_ptr<COrvexDoc> back = fix.Load(saved);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(console.said, c.said);
        // The group keeps its number where it is its own.
        ASSERT_NE(nullptr, back->GroupForUID(std::string(c.what) == "the group's number" ? 4 : 3));
        CMapObject* box2 = back->GetSelectedObjectList()->head;
        ASSERT_NE(nullptr, box2);
        EXPECT_STREQ(box2->GetName(), "box 2");
        EXPECT_EQ(box2->GetUID(), c.box2After);
        EXPECT_EQ(back->ObjectForUID(c.box2After), box2);
        EXPECT_STREQ(back->ObjectForUID(1)->GetName(), "box 1");
        // A new cube, and an Undo of it, leave the map's own objects alone.
        auto* cube = new TestBox(vec3(32, 32, 32), vec3(64, 64, 64));
        back->AssignUID(cube);
        back->AddObjectToMap(cube);
        back->MakeUndoCreateAction("Create Cube", cube);
        EXPECT_EQ(cube->GetUID(), c.next);
        back->GetUndoRedoManager()->PerformUndo(back.get());
        EXPECT_EQ(nullptr, back->ObjectForUID(c.next));
        EXPECT_STREQ(back->ObjectForUID(0)->GetName(), "light 0");
        EXPECT_STREQ(back->ObjectForUID(1)->GetName(), "box 1");
        EXPECT_EQ(back->ObjectForUID(c.box2After), box2);
        // Saved and read again, the numbers stay as they are now.
        ConsoleRecorder again;
        std::unique_ptr<COrvexDoc> reread = fix.Load(MapDocFixture::Save(back.get()));
        ASSERT_NE(nullptr, reread);
        EXPECT_EQ(again.said, "");
        EXPECT_STREQ(reread->ObjectForUID(c.box2After)->GetName(), "box 2");
    }
}

// Numbers held only in the undo history (an object a Delete keeps to bring
// back) count: a new object is numbered above them, so an Undo of the
// Delete brings back an object of a number of its own.
TEST_F(NativeFile, NumbersHeldOnlyInTheUndoHistoryAreCounted)
{
    auto* kept = new TestBox(vec3(0, 0, 64), vec3(8, 8, 72));
    kept->SetUID(9);
    doc->AddObjectToMap(kept);
    doc->ClearSelection();
    doc->AddObjectToSelection(kept);
    doc->OnEditDelete();
    ASSERT_EQ(nullptr, doc->ObjectForUID(9));
    // The stored next number is below the one the history holds.
    doc->SetUIDOffset(4);
    std::unique_ptr<COrvexDoc> back = fix.Load(MapDocFixture::Save(doc.get()));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(back->GetUIDOffset(), 10);
}

namespace {
// The objects of the document that hold number uid, by name.
std::vector<std::string> NamesNumbered(COrvexDoc* doc, int uid)
{
    std::vector<std::string> names;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            if (o->GetUID() == uid)
                names.emplace_back(o->GetName());
    return names;
}
}  // namespace

// A damaged file whose undo history would bring back an object of a number
// another object or a group holds: that step, and every step beyond it, is
// cut from the history with a line on the console, so no Undo or Redo
// makes two objects of one number or deletes one by another's number. A
// sound history is kept whole.
TEST_F(NativeFile, AHistoryStepThatWouldBringBackANumberNotItsOwnIsCut)
{
    struct Case {
        const char* what;
        int number;        // the number the damage gives away
        bool undoSide;     // the step is one to undo (else one to redo)
        const char* holder;  // what holds the number in the map: an object, a group, or nothing (sound)
    };
    const Case cases[] = {
        {"a deleted box's number held by a new box", 2, true, "object"},
        {"a deleted box's number held by the group", 2, true, "group"},
        {"an undone creation's number held by a new box", 4, false, "object"},
        {"a sound delete", 2, true, nullptr},
        {"a sound undone creation", 4, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::string title;
        if (c.undoSide) {
            // box 2 is selected: deleted, its copy waits in the history.
            doc->OnEditDelete();
            ASSERT_TRUE(NamesNumbered(doc.get(), 2).empty());
            title = doc->GetUndoRedoManager()->GetUndoPosition()->GetTitle();
        } else {
            auto* cube = new TestBox(vec3(32, 32, 32), vec3(64, 64, 64));
            doc->AssignUID(cube);
            ASSERT_EQ(cube->GetUID(), 4);
            cube->SetName("cube");
            doc->AddObjectToMap(cube);
            doc->MakeUndoCreateAction("Create Cube", cube);
            doc->GetUndoRedoManager()->PerformUndo(doc.get());
            ASSERT_TRUE(NamesNumbered(doc.get(), 4).empty());
            title = doc->GetUndoRedoManager()->GetRedoPosition()->GetTitle();
        }
        if (c.holder && std::string(c.holder) == "object") {
            auto* intruder = new TestBox(vec3(-64, 0, 0), vec3(-56, 8, 8));
            intruder->SetUID(c.number);
            intruder->SetName("intruder");
            doc->AddObjectToMap(intruder);
        } else if (c.holder) {
            doc->GetObjectGroupList()->head->SetUID(c.number);
            boxes[0]->SetGroupUID(c.number);
        }
        doc->SetUIDOffset(10);
        const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
        ConsoleRecorder console;
        std::unique_ptr<COrvexDoc> back = fix.Load(saved);
        ASSERT_NE(nullptr, back);
        const std::vector<std::string> before = NamesNumbered(back.get(), c.number);
        const std::string cut = "The map's undo history was cut at \"" + title +
                                "\" (damaged file): it would bring back an object numbered " +
                                std::to_string(c.number) + " that another object or group holds then; it and the " +
                                (c.undoSide ? "steps before it cannot be undone.\n" : "steps after it cannot be redone.\n");
        EXPECT_EQ(console.said, c.holder ? cut : "");
        CUndoRedoManager* history = back->GetUndoRedoManager();
        if (!c.holder) {
            // Sound: the step is there and works both ways.
            if (c.undoSide) {
                history->PerformUndo(back.get());
                EXPECT_EQ(NamesNumbered(back.get(), 2), std::vector<std::string>{"box 2"});
                history->PerformRedo(back.get());
                EXPECT_TRUE(NamesNumbered(back.get(), 2).empty());
            } else {
                history->PerformRedo(back.get());
                EXPECT_EQ(NamesNumbered(back.get(), 4), std::vector<std::string>{"cube"});
            }
            continue;
        }
        // Damaged: no step beyond the cut is offered, and whatever is done
        // leaves the number with the one that holds it.
        if (c.undoSide)
            EXPECT_EQ(history->GetUndoPosition(), nullptr);
        else
            EXPECT_EQ(history->GetRedoPosition(), nullptr);
        for (int step = 0; step < 2; ++step) {
            history->PerformUndo(back.get());
            EXPECT_EQ(NamesNumbered(back.get(), c.number), before);
            history->PerformRedo(back.get());
            EXPECT_EQ(NamesNumbered(back.get(), c.number), before);
        }
        if (std::string(c.holder) == "group") {
            EXPECT_NE(back->GroupForUID(c.number), nullptr);
        }
    }
}

// A group renumbered because an object of the map holds its number keeps
// its members, those in the map and those the history brings back; a group
// number only the history's objects name is no number for a new group, so
// an Undo never puts them into another group.
TEST_F(NativeFile, AGroupRenumberedOrNamedOnlyInTheHistoryKeepsItsMembers)
{
    // box 2 deleted: its copy, in group 3, waits in the history.
    doc->OnEditDelete();
    // The light takes the group's number.
    light->SetUID(3);
    ConsoleRecorder console;
    std::unique_ptr<COrvexDoc> back = fix.Load(MapDocFixture::Save(doc.get()));
    ASSERT_NE(nullptr, back);
    EXPECT_NE(console.said.find("The map's group numbered 3 had a number not its own (damaged file); it is numbered"),
              std::string::npos)
        << console.said;
    CObjectGroup* group = back->GetObjectGroupList()->head;
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->GetUID(), 3);
    CMapObject* box1 = back->ObjectForUID(1);
    ASSERT_NE(box1, nullptr);
    EXPECT_EQ(box1->GetGroup(back.get()), group);
    back->GetUndoRedoManager()->PerformUndo(back.get());
    CMapObject* box2 = back->ObjectForUID(2);
    ASSERT_NE(box2, nullptr);
    EXPECT_EQ(box2->GetGroup(back.get()), group) << "the deleted box comes back into its group";
    EXPECT_STREQ(back->ObjectForUID(3)->GetName(), "light 0");

    // Both boxes deleted and their group gone with them: only the history's
    // copies name it. The stored next number is below it (damaged).
    SetUp();
    doc->ClearSelection();
    doc->AddObjectToSelection(boxes[0]);
    doc->AddObjectToSelection(boxes[1]);
    doc->OnEditDelete();
    while (CObjectGroup* g = doc->GetObjectGroupList()->head)
        doc->GetObjectGroupList()->DeleteItem(g);
    doc->SetUIDOffset(1);
    std::unique_ptr<COrvexDoc> again = fix.Load(MapDocFixture::Save(doc.get()));
    ASSERT_NE(nullptr, again);
    ASSERT_EQ(again->GetObjectGroupList()->head, nullptr);
    // A new group of the light.
    again->ClearSelection();
    again->AddObjectToSelection(again->ObjectForUID(0));
    CObjectGroup* made = again->GroupSelection();
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->GetUID(), 3);
    again->ClearSelection();
    again->GetUndoRedoManager()->PerformUndo(again.get());
    for (int uid : {1, 2}) {
        CMapObject* box = again->ObjectForUID(uid);
        ASSERT_NE(box, nullptr) << uid;
        EXPECT_NE(box->GetGroup(again.get()), made) << "box " << uid << " is put into another's group";
    }
}

TEST_F(NativeFile, AnEmptyDocumentReadsBackEmpty)
{
    std::unique_ptr<COrvexDoc> empty = fix.NewDoc();
    const std::vector<uint8_t> saved = MapDocFixture::Save(empty.get());
    std::unique_ptr<COrvexDoc> back = fix.Load(saved);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(nullptr, back->GetObjectList()->head);
    EXPECT_EQ(nullptr, back->GetObjectGroupList()->head);
    // Without views the panes of a new document are written, sizes 0.
    empty->SetViews(nullptr);
    const std::vector<uint8_t> bare = MapDocFixture::Save(empty.get());
    EXPECT_EQ(saved.size(), bare.size());
    EXPECT_EQ(0, bare[24 + 4 * MAP_VIEW_STATE_BYTES + 4]);
}

TEST_F(NativeFile, AGroupWithNoMemberLeftIsDropped)
{
    auto* gone = new CObjectGroup;
    doc->AssignUID(gone);
    const int32_t members[1] = {99};
    gone->SetMembers(members, 1);
    doc->GetObjectGroupList()->AddItem(gone);
    std::unique_ptr<COrvexDoc> back = fix.Load(MapDocFixture::Save(doc.get()));
    ASSERT_NE(nullptr, back);
    EXPECT_NE(nullptr, back->GroupForUID(3));
    EXPECT_EQ(nullptr, back->GroupForUID(gone->GetUID()));
}

TEST_F(NativeFile, FarCamerasComeBackToTheirAxis)
{
    FakeViews* views = fix.ViewsOf(doc.get());
    views->states[3].cameraPos = vec3(70000.0f, 5.0f, -65536.0f);
    views->states[3].camera.set_angles(vec3(10, 20, 30));
    views->states[1].cameraPos = vec3(1, -65537.0f, 3);
    std::unique_ptr<COrvexDoc> back = fix.Load(MapDocFixture::Save(doc.get()));
    ASSERT_NE(nullptr, back);
    const MapViewState& s = fix.ViewsOf(back.get())->states[3];
    EXPECT_EQ(0.0f, s.cameraPos.x);
    EXPECT_EQ(5.0f, s.cameraPos.y);
    EXPECT_EQ(-65536.0f, s.cameraPos.z);
    EXPECT_EQ(0.0f, s.camera.m_angles.x);
    EXPECT_EQ(0.0f, s.camera.m_angles.z);
    const MapViewState& t = fix.ViewsOf(back.get())->states[1];
    EXPECT_EQ(0.0f, t.cameraPos.y);
    EXPECT_EQ(3.0f, t.cameraPos.z);
}

TEST_F(NativeFile, VersionsDecideWhoMayReadTheFile)
{
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    struct Case {
        const char* what;
        int versionWord;
        bool read;
    };
    const Case cases[] = {
        {"same data version", 0x20001, true},
        {"older data version", 0x10001, true},
        {"format version 0", 0x20000, true},
        {"newer data version", 0x30001, false},
        {"newer format", 0x20002, false},
        {"data version with the top bit", int(0x80000001u), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = saved;
        Put32(&bytes, 8, c.versionWord);
        EXPECT_EQ(c.read, fix.Load(bytes) != nullptr);
    }
}

TEST_F(NativeFile, AFormatTooNewIsRefusedBeforeTheGameTypeIsLookedUp)
{
    Bytes b;
    b.I(MAP_FILE_TAG).I(0x050BBA51).I(0x20002).S("NoSuchGame");
    CString error;
    // An unscripted "Missing Game Definition!" box would fail the test.
    EXPECT_EQ(nullptr, fix.Load(b.data, &error));
    EXPECT_FALSE(error.IsEmpty());
}

TEST_F(NativeFile, AMissingGameTypeIsReportedByTheBinding)
{
    std::vector<uint8_t> bytes = MapDocFixture::Save(doc.get());
    bytes[12 + 4] = 'X';  // "XestGame"
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    EXPECT_EQ(nullptr, fix.Load(bytes));
    ASSERT_EQ(1u, prompts.Shown().size());
    EXPECT_NE(std::string::npos, prompts.Shown()[0].find("Missing Game Definition!"));
}

TEST_F(NativeFile, ARefusedGameBlockFailsTheLoad)
{
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    fix.game.refuseBlock = true;
    EXPECT_EQ(nullptr, fix.Load(saved));
}

// Each damaged file fails to load with a message, frees what it read and
// leaves the other open document alone.
TEST_F(NativeFile, DamagedFilesFailTheLoadCleanly)
{
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    // Header with "TestGame", four views, next UID, pane sizes, three words, "metal".
    const size_t historyCount = 24 + 4 * MAP_VIEW_STATE_BYTES + 4 + 24 + 12 + 9;
    const size_t firstObjectList = Find(saved, std::string("\x02\0\0\0\x02\0\0\0\x01\0\0\0", 12));
    const size_t boxClass = Find(saved, std::string("\x01\0\0\0\x01\0\0\0\x05\0\0\0box 1", 17));
    const size_t lightKeys = Find(saved, std::string("\x02\0\0\0\x05\0\0\0light\x03\0\0\0", 16));
    const size_t groupCount = Find(saved, std::string("\x01\0\0\0\x07\0\0\0group 3", 15));
    ASSERT_LT(boxClass, saved.size());
    ASSERT_LT(lightKeys, saved.size());
    ASSERT_LT(groupCount, saved.size());
    struct Case {
        const char* what;
        size_t at;
        int value;
        const char* message;  // part of the message, null: any
    };
    const Case cases[] = {
        {"tag", 0, 0x6F76786E, "not an Orvex map"},
        {"magic", 4, 0x050BBA52, "not an Orvex map"},
        {"game name longer than the file", 12, 0x7fffffff, nullptr},
        {"game name longer than the string buffer", 12, 65536, nullptr},
        {"filter history above 32", historyCount, 33, nullptr},
        {"object count beyond the data", firstObjectList, 0x10000000, nullptr},
        {"unknown object class", boxClass, 9, "Unable to read map object class 9, subclass 1"},
        {"entity key count beyond the data", lightKeys, 1000000, nullptr},
        {"group count beyond the data", groupCount, 5000, nullptr},
        {"group name longer than the buffer", groupCount + 4, 70000, nullptr},
    };
    std::unique_ptr<COrvexDoc> other = fix.NewDoc();
    other->AddObjectToMap(new TestBox);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = saved;
        Put32(&bytes, c.at, c.value);
        CString error;
        EXPECT_EQ(nullptr, fix.Load(bytes, &error));
        EXPECT_FALSE(error.IsEmpty());
        if (c.message) {
            EXPECT_NE(nullptr, std::strstr(error, c.message)) << error.c_str();
        }
        EXPECT_EQ(1, Count(other->GetObjectList()));
    }
}

TEST_F(NativeFile, NegativeCountsReadAsEmpty)
{
    // A file whose filter history, unselected list and groups are all stored
    // with count -1 and hold nothing.
    std::unique_ptr<COrvexDoc> empty = fix.NewDoc();
    std::vector<uint8_t> bytes = MapDocFixture::Save(empty.get());
    const size_t historyCount = 24 + 4 * MAP_VIEW_STATE_BYTES + 4 + 24 + 12 + 4;  // empty filter text
    const size_t unselected = historyCount + 4 + 4 + 14 * 4 + 4 + 4;
    Put32(&bytes, historyCount, -1);
    Put32(&bytes, unselected, -1);
    Put32(&bytes, unselected + 8, -7);
    std::unique_ptr<COrvexDoc> back = fix.Load(bytes);
    ASSERT_NE(nullptr, back);
    int count = -1;
    back->GetTextureFilterHistory(&count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, back->GetObjectList()->head);
    EXPECT_EQ(nullptr, back->GetObjectGroupList()->head);
}

TEST_F(NativeFile, EveryTruncationFailsUntilTheMapIsWhole)
{
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    const size_t historyStart = saved.size() - (12 + 4 + 4 + 16 + 12);
    for (size_t length = 0; length < saved.size(); ++length) {
        std::vector<uint8_t> cut(saved.begin(), saved.begin() + long(length));
        std::unique_ptr<COrvexDoc> back = fix.Load(cut);
        // A cut history is dropped; the map before it stays.
        ASSERT_EQ(length >= historyStart, back != nullptr) << "length " << length;
    }
}

TEST_F(NativeFile, EverySingleByteChangeIsReadOrRefusedWithoutHarm)
{
    // Not every change is damage (a float may take any value); what matters
    // is that none crashes, hangs or overflows, which the sanitizer builds see.
    // The game name's bytes are left out: a changed name asks about a
    // missing game type, which has its own test.
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    for (size_t at = 0; at < saved.size(); ++at) {
        if (at >= 12 && at < 24)
            continue;
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x7f), uint8_t(0xff)}) {
            std::vector<uint8_t> bytes = saved;
            bytes[at] = value;
            fix.Load(bytes);
        }
    }
}

// The status-bar progress control as the file drives it.
class ProgressRecorder : public ISysShell {
public:
    ProgressRecorder() { m_previous = Sys_SetShell(this); }
    ~ProgressRecorder() override { Sys_SetShell(m_previous); }
    void AppendConsoleText(const char*) override {}
    void RedrawWindows(int) override {}
    void SetStatusBarRange(int lo, int hi) override
    {
        low = lo;
        high = hi;
        steps = 0;
    }
    void SetStatusBarPos(int pos) override { position = pos; }
    void StepStatusBar() override { ++steps; }
    int low = -1, high = -1, position = -1, steps = 0;

private:
    ISysShell* m_previous;
};

TEST_F(NativeFile, ProgressStepsOncePerObjectGroupAndAction)
{
    ProgressRecorder progress;
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    EXPECT_EQ(0, progress.low);
    EXPECT_EQ(5, progress.high);
    EXPECT_EQ(0, progress.position);
    EXPECT_EQ(5, progress.steps);
    ASSERT_NE(nullptr, fix.Load(saved));
    EXPECT_EQ(5, progress.high);
    EXPECT_EQ(5, progress.steps);
}

TEST_F(NativeFile, ATotalAbove65535OnlyWrapsTheProgressRange)
{
    ProgressRecorder progress;
    for (int i = 0; i < 65537; ++i) {
        auto* box = new TestBox;
        doc->AssignUID(box);
        doc->AddObjectToMap(box);
    }
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    EXPECT_EQ((65537 + 5) % 65536, progress.high);
    std::unique_ptr<COrvexDoc> back = fix.Load(saved);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(65537 + 2, Count(back->GetObjectList()));
    EXPECT_EQ(saved, MapDocFixture::Save(back.get()));
}

class FailingFile : public CMemFile {
public:
    explicit FailingFile(size_t limit) : m_limit(limit) {}
    bool Write(const void* buffer, unsigned count) override
    {
        if (Data().size() + count > m_limit) {
            m_failed = true;
            return false;
        }
        return CMemFile::Write(buffer, count);
    }

private:
    size_t m_limit;
};

TEST_F(NativeFile, AFailedWriteIsReported)
{
    const size_t size = MapDocFixture::Save(doc.get()).size();
    for (size_t limit : {size_t(0), size_t(100), size / 2, size - 1}) {
        FailingFile file(limit);
        EXPECT_FALSE(WriteOrvexMap(&file, doc.get())) << limit;
    }
    CMemFile file;
    EXPECT_TRUE(WriteOrvexMap(&file, doc.get()));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(NativeFile, SavingReplacesTheOldFileOnlyWhenTheNewOneIsComplete)
{
    const std::string path = fix.folder.Native("maps/level.ovx");
    fix.folder.Write("maps/level.ovx", "old contents");
    ::chmod(path.c_str(), 0640);
    doc->SetModifiedFlag(true);
    CString error;
    ASSERT_TRUE(MAP_SaveDocument(doc.get(), path.c_str(), &error)) << error.c_str();
    EXPECT_FALSE(doc->IsModified());
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    EXPECT_EQ(std::string(saved.begin(), saved.end()), ReadAll(path));
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{"level.ovx"}, FilesIn(fix.folder.Native("maps")));
    CString loadError;
    auto loaded = std::make_unique<COrvexDoc>();
    EXPECT_TRUE(MAP_LoadDocument(loaded.get(), path.c_str(), &loadError)) << loadError.c_str();
    EXPECT_EQ(3, Count(loaded->GetObjectList()) + Count(loaded->GetSelectedObjectList()));

    // A read-only map is not replaced.
    fix.folder.Write("maps/locked.ovx", "locked");
    const std::string locked = fix.folder.Native("maps/locked.ovx");
    ::chmod(locked.c_str(), 0444);
    doc->SetModifiedFlag(true);
    EXPECT_FALSE(MAP_SaveDocument(doc.get(), locked.c_str(), &error));
    EXPECT_STREQ("Map is read only!", error);
    EXPECT_EQ("locked", ReadAll(locked));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ((std::vector<std::string>{"level.ovx", "locked.ovx"}), FilesIn(fix.folder.Native("maps")));

    // A folder that cannot take the new file leaves nothing behind.
    const std::string missing = fix.folder.Native("nowhere/level.ovx");
    EXPECT_FALSE(MAP_SaveDocument(doc.get(), missing.c_str(), &error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_TRUE(doc->IsModified());

    // A folder the new file cannot be written to (as a plain file stands where the folder should be).
    fix.folder.Write("plain", "x");
    EXPECT_FALSE(MAP_SaveDocument(doc.get(), fix.folder.Native("plain/level.ovx").c_str(), &error));
    EXPECT_FALSE(MAP_LoadDocument(loaded.get(), fix.folder.Native("nothing.ovx").c_str(), &error));
}

// A map kept through a link is saved into the file the link names, the link
// staying; a target that is not a regular file is never replaced.
TEST_F(NativeFile, SavingWritesThroughLinksAndOnlyOverRegularFiles)
{
    fix.folder.Write("maps/real.ovx", "old contents");
    fix.folder.MakeFolder("work");
    const std::string link = fix.folder.Native("work/level.ovx");
    ASSERT_EQ(0, ::symlink("../maps/real.ovx", link.c_str()));
    CString error;
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(MAP_SaveDocument(doc.get(), link.c_str(), &error)) << error.c_str();
    struct stat st;
    ASSERT_EQ(0, ::lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    EXPECT_TRUE(std::string(saved.begin(), saved.end()) == ReadAll(fix.folder.Native("maps/real.ovx")));
    EXPECT_EQ(std::vector<std::string>{"real.ovx"}, FilesIn(fix.folder.Native("maps")));
    EXPECT_EQ(std::vector<std::string>{"level.ovx"}, FilesIn(fix.folder.Native("work")));

    const std::string pipe = fix.folder.Native("work/pipe.ovx");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0666));
    doc->SetModifiedFlag(true);
    EXPECT_FALSE(MAP_SaveDocument(doc.get(), pipe.c_str(), &error));
    EXPECT_NE(nullptr, std::strstr(error, "pipe.ovx")) << error.c_str();
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(0, ::lstat(pipe.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ((std::vector<std::string>{"level.ovx", "pipe.ovx"}), FilesIn(fix.folder.Native("work")));
}

// A text the file format cannot hold is never cut: the save fails with a
// message naming where the text is, and the old file stays as it was.
TEST_F(NativeFile, ATextLongerThanTheFormatHoldsFailsTheSaveAndKeepsTheOldFile)
{
    const std::string path = fix.folder.Native("maps/level.ovx");
    fix.folder.Write("maps/level.ovx", "");
    CString error;
    ASSERT_TRUE(MAP_SaveDocument(doc.get(), path.c_str(), &error)) << error.c_str();
    const std::string old = ReadAll(path);

    auto* key = new CObjProp;
    key->SetName("message");
    key->SetDisplayName("message");
    key->SetType(CObjProp::string);
    light->GetKeys()->AddItem(key);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> set;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"an entity key's value", [&](const std::string& v) { key->SetString(v.c_str()); },
         {"key 'message'", "object 'light 0'"}},
        {"a group's name", [&](const std::string& v) { doc->GetObjectGroupList()->head->SetName(v.c_str()); },
         {"group 'xxxxxxxxxx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(std::string(70000, 'x'));
        doc->SetModifiedFlag(true);
        EXPECT_FALSE(MAP_SaveDocument(doc.get(), path.c_str(), &error));
        for (const std::string& name : c.named)
            EXPECT_NE(std::string(error.c_str()).find(name), std::string::npos) << error.c_str();
        EXPECT_NE(std::string(error.c_str()).find("70000"), std::string::npos) << error.c_str();
        EXPECT_LT(error.GetLength(), 400) << "the text itself is not shown";
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(ReadAll(path) == old);

        // The document's own save says the same and writes nothing.
        ScriptedPrompts prompts;
        prompts.ExpectBox(IDOK);
        EXPECT_FALSE(doc->OnSaveDocument(path.c_str()));
        ASSERT_EQ(prompts.Shown().size(), 1u);
        for (const std::string& name : c.named)
            EXPECT_NE(prompts.Shown()[0].find(name), std::string::npos) << prompts.Shown()[0];
        EXPECT_TRUE(ReadAll(path) == old);
        EXPECT_EQ(std::vector<std::string>{"level.ovx"}, FilesIn(fix.folder.Native("maps")));
        c.set("short");
    }

    // The longest text the format holds is saved and read back whole.
    const std::string longest(size_t(MAP_MAX_STRING_LENGTH), 'y');
    key->SetString(longest.c_str());
    ASSERT_TRUE(MAP_SaveDocument(doc.get(), path.c_str(), &error)) << error.c_str();
    auto loaded = std::make_unique<COrvexDoc>();
    ASSERT_TRUE(MAP_LoadDocument(loaded.get(), path.c_str(), &error)) << error.c_str();
    CEntity* read = nullptr;
    for (CMapObject* o = loaded->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (auto* e = dynamic_cast<CEntity*>(o))
            read = e;
    ASSERT_NE(read, nullptr);
    CObjProp* back = CObjProp::FindProp(read->GetKeys(), "message");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(std::string(back->GetString()) == longest);
}

}  // namespace
