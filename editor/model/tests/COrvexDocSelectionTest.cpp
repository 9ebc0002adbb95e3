// Selection editing: list moves, deselection walks over groups, deletion,
// bounds and handles, nudging, groups, painting and grid snapping.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/ISelectionHandleFactory.h"
#include "editor/model/tests/DocTestSupport.h"

namespace {
int Count(CLinkedList<CMapObject>* list)
{
    int n = 0;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        ++n;
    return n;
}

int CountHandles(CLinkedList<CManipulator>* list)
{
    int n = 0;
    for (CManipulator* h = list->head; h; h = static_cast<CManipulator*>(h->next))
        ++n;
    return n;
}

// Records each handle's set-up and makes plain handles.
class RecordingHandleFactory : public ISelectionHandleFactory {
public:
    RecordingHandleFactory() { m_previous = sysSelectionHandleFactory, sysSelectionHandleFactory = this; }
    ~RecordingHandleFactory() override { sysSelectionHandleFactory = m_previous; }
    CManipulator* MakeHandle(COrvexDoc*, const SelectionHandleSetup& setup) override
    {
        made.push_back(setup);
        return new CManipulator;
    }
    std::vector<SelectionHandleSetup> made;

private:
    ISelectionHandleFactory* m_previous;
};

vec3 Origin(const SelectionHandleSetup& s) { return vec3(s.originX->x, s.originY->y, s.originZ->z); }

CObjectGroup* MakeGroup(COrvexDoc* doc, const std::vector<CMapObject*>& members)
{
    CObjectGroup* group = new CObjectGroup;
    doc->AssignUID(group);
    CLinkedList<CMapObject> list(false);
    std::vector<int32_t> uids;
    for (CMapObject* m : members) {
        uids.push_back(m->GetUID());
        m->SetGroupUID(group->GetUID());
    }
    group->SetMembers(uids.data(), int(uids.size()));
    doc->GetObjectGroupList()->AddItem(group);
    return group;
}
}  // namespace

TEST(COrvexDocLists, MovesKeepHolderAndSelectedFlagInStep)
{
    COrvexDoc doc;
    DocBox* box = new DocBox(vec3(0, 0, 0), vec3(1, 1, 1));
    doc.AddObjectToSelection(box);  // from no list
    EXPECT_EQ(box->GetHolder(), doc.GetSelectedObjectList());
    EXPECT_TRUE(box->IsSelected());
    EXPECT_TRUE(box->IsAttached());
    doc.AddObjectToMap(box);
    EXPECT_EQ(box->GetHolder(), doc.GetObjectList());
    EXPECT_FALSE(box->IsSelected());
    EXPECT_EQ(Count(doc.GetSelectedObjectList()), 0);
    EXPECT_EQ(Count(doc.GetObjectList()), 1);

    doc.DetachObject(box);
    EXPECT_EQ(box->GetHolder(), nullptr);
    EXPECT_FALSE(box->IsAttached());
    EXPECT_EQ(Count(doc.GetObjectList()), 0);
    delete box;

    CManipulator* handle = new CManipulator;
    doc.AddManipulatorToSelection(handle);
    EXPECT_TRUE(handle->IsSelected());
    doc.ClearSelectedManipulators();
    EXPECT_FALSE(handle->IsSelected());
    EXPECT_EQ(handle->GetHolder(), doc.GetManipulatorList());
    doc.DetachManipulator(handle);
    EXPECT_EQ(CountHandles(doc.GetManipulatorList()), 0);
    delete handle;
}

TEST(COrvexDocListsDeathTest, DetachingWhatNoListHoldsEndsTheProcess)
{
    COrvexDoc doc;
    DocBox box(vec3(0, 0, 0), vec3(1, 1, 1));
    EXPECT_EXIT(doc.DetachObject(&box), testing::ExitedWithCode(255), "");
    CManipulator handle;
    EXPECT_EXIT(doc.DetachManipulator(&handle), testing::ExitedWithCode(255), "");
}

TEST(COrvexDocDeselect, ClearSelectionDeselectsEveryGroupedObjectWithoutSkipping)
{
    // Deselecting the first member moves the whole group out of the
    // selection at once; the walk must neither skip the ungrouped objects
    // between the members nor revisit moved ones.
    COrvexDoc doc;
    std::vector<CMapObject*> members;
    for (int i = 0; i < 6; ++i) {
        DocBox* box = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);
        if (i % 2 == 0)
            members.push_back(box);
    }
    MakeGroup(&doc, members);
    EXPECT_TRUE(doc.ClearSelection());
    EXPECT_EQ(Count(doc.GetSelectedObjectList()), 0);
    EXPECT_EQ(Count(doc.GetObjectList()), 6);
}

TEST(COrvexDocDeselect, DeselectTypesTakesOnlyMatchingObjectsAndTheirGroups)
{
    struct Case {
        int classMask;
        int expectStillSelected;
    };
    // Boxes: brush, entity-class, brush (grouped with the entity-class one), entity-class.
    const Case cases[] = {{1, 1}, {2, 1}, {3, 0}, {4, 4}};
    for (const Case& c : cases) {
        COrvexDoc doc;
        DocBox* a = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true, 1);
        DocBox* b = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true, 2);
        DocBox* cc = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true, 1);
        AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true, 2);
        (void)a;
        MakeGroup(&doc, {b, cc});
        doc.DeselectTypes(c.classMask, -1);
        EXPECT_EQ(Count(doc.GetSelectedObjectList()), c.expectStillSelected) << "mask " << c.classMask;
    }
}

TEST(COrvexDocDeselect, DeleteSelectionDeletesTheSelectedAndTheirTreeItems)
{
    COrvexDoc doc;
    DocRecordingTree tree;
    sysObjectTree = &tree;
    DocBox* kept = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    for (int i = 0; i < 3; ++i)
        doc.Prop_AddObject(AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true));
    doc.DeleteSelection();
    sysObjectTree = nullptr;
    EXPECT_EQ(Count(doc.GetSelectedObjectList()), 0);
    EXPECT_EQ(doc.GetObjectList()->head, kept);
    EXPECT_EQ(tree.deleted.size(), 3u);
}

TEST(COrvexDocBounds, SelectionBoundsAndHandleBox)
{
    struct Case {
        std::vector<std::pair<vec3, vec3>> boxes;
        vec3 centre, handleMins, handleMaxs;
    };
    const Case cases[] = {
        {{{vec3(0, 0, 0), vec3(64, 32, 16)}}, vec3(32, 16, 8), vec3(-80, -96, -104), vec3(144, 128, 120)},
        {{}, vec3(0, 0, 0), vec3(-112, -112, -112), vec3(112, 112, 112)},
        {{{vec3(-300, 0, 0), vec3(-200, 10, 10)}, {vec3(200, 0, 0), vec3(300, 10, 10)}},
         vec3(0, 5, 5),
         vec3(-300, -107, -107),
         vec3(300, 117, 117)},
    };
    for (const Case& c : cases) {
        COrvexDoc doc;
        for (const auto& b : c.boxes)
            AddBox(&doc, b.first, b.second, true);
        doc.BuildSelectionBounds();
        EXPECT_EQ(Vec(doc.GetSelCenter()), Vec(c.centre));
        EXPECT_EQ(Vec(doc.GetHandleBoxMins()), Vec(c.handleMins));
        EXPECT_EQ(Vec(doc.GetHandleBoxMaxs()), Vec(c.handleMaxs));
    }
}

TEST(COrvexDocHandles, WhichHandlesExistByModeAndSelection)
{
    struct Case {
        const char* name;
        std::vector<int> classes;
        bool vertexMode;
        bool faceMode;
        bool trackMode;
        int expectHandles;
        int expectVertCalls;
    };
    const Case cases[] = {
        {"brushes only", {1, 1}, false, false, false, 29, 0},
        {"brush and entity", {1, 2}, false, false, false, 3, 0},
        {"entities only", {2}, false, false, false, 3, 0},
        {"brushes in track mode", {1}, false, false, true, 3, 0},
        {"vertex mode with a brush", {1, 2}, true, false, false, 0, 1},
        {"face mode with a brush", {1}, false, true, false, 0, 0},
        {"vertex mode with entities only", {2}, true, false, false, 3, 0},
        {"nothing selected", {}, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        DocGameGuard guard;
        auto doc = guard.NewDoc();
        ASSERT_NE(doc, nullptr);
        for (int cls : c.classes)
            AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true, cls);
        if (c.vertexMode)
            doc->SetEditingVerts(true);
        if (c.faceMode)
            doc->SetEditingFaces(true);
        if (c.trackMode)
            doc->StartTrackAnimationMode();
        doc->UpdateSelectionInterface();
        EXPECT_EQ(int(doc->GetSelectionHandles().size()), c.expectHandles) << c.name;
        EXPECT_EQ(CountHandles(doc->GetManipulatorList()), c.expectHandles) << c.name;
        EXPECT_EQ(guard.game.vertDragCalls, c.expectVertCalls) << c.name;
        // A second update replaces the handles rather than adding to them.
        doc->UpdateSelectionInterface();
        EXPECT_EQ(CountHandles(doc->GetManipulatorList()), c.expectHandles) << c.name;
    }
}

TEST(COrvexDocHandles, HandlesReadTheirOriginsFromTheRebuiltBounds)
{
    RecordingHandleFactory factory;
    COrvexDoc doc;
    DocBox* box = AddBox(&doc, vec3(0, 0, 0), vec3(64, 32, 16), true);
    doc.UpdateSelectionInterface();
    ASSERT_EQ(factory.made.size(), 29u);

    std::map<int, int> kinds;
    for (const SelectionHandleSetup& s : factory.made)
        ++kinds[s.kind];
    EXPECT_EQ(kinds[SelectionHandleSetup::kScaleBox], 20);
    EXPECT_EQ(kinds[SelectionHandleSetup::kScaleArrow], 6);
    EXPECT_EQ(kinds[SelectionHandleSetup::kDragRotate], 3);

    const SelectionHandleSetup& firstCorner = factory.made[0];
    EXPECT_EQ(firstCorner.kind, SelectionHandleSetup::kScaleBox);
    EXPECT_EQ(Vec(firstCorner.axis), Vec(vec3(-1, -1, -1)));
    EXPECT_EQ(firstCorner.viewMask, -130);
    EXPECT_EQ(firstCorner.colour, 0xFF800040u);
    EXPECT_EQ(Vec(Origin(firstCorner)), Vec(vec3(0, 0, 0)));
    const SelectionHandleSetup& edge = factory.made[8];  // (-1, 0, 1)
    EXPECT_EQ(Vec(Origin(edge)), Vec(vec3(0, 16, 16)));
    const SelectionHandleSetup& minusX = factory.made[20];
    EXPECT_STREQ(minusX.label, "scale this way");
    EXPECT_EQ(Vec(Origin(minusX)), Vec(vec3(-80, 16, 8)));
    const SelectionHandleSetup& plusZ = factory.made[25];
    EXPECT_EQ(Vec(Origin(plusZ)), Vec(vec3(32, 16, 120)));
    const SelectionHandleSetup& dragY = factory.made[27];
    EXPECT_STREQ(dragY.label, "drag/rotate y");
    EXPECT_EQ(dragY.colour, 0x4000FF00u);
    EXPECT_EQ(dragY.viewMask, 1);

    // A drag moves the box and rebuilds only the bounds: the same handles
    // now read the new places.
    box->SetObjectWorldPos(box->GetObjectWorldPos() + vec3(100, 0, 0), &doc);
    doc.BuildSelectionBounds();
    EXPECT_EQ(Vec(Origin(firstCorner)), Vec(vec3(100, 0, 0)));
    EXPECT_EQ(Vec(Origin(dragY)), Vec(vec3(132, 16, 8)));
    EXPECT_EQ(Vec(Origin(minusX)), Vec(vec3(20, 16, 8)));
}

TEST(COrvexDocHandles, ReplacedHandlesLeaveBothListsAndTheViews)
{
    COrvexDoc doc;
    DocRecordingViews views;
    doc.SetViews(&views);
    AddBox(&doc, vec3(0, 0, 0), vec3(8, 8, 8), true);
    doc.UpdateSelectionInterface();
    ASSERT_EQ(CountHandles(doc.GetManipulatorList()), 29);
    // A selection handle that was picked into the selected handles is still
    // one of the selection's and goes with the others.
    doc.AddManipulatorToSelection(doc.GetSelectionHandles()[4]);
    views.killedPicks = 0;
    doc.ClearSelection();
    doc.UpdateSelectionInterface();
    EXPECT_EQ(CountHandles(doc.GetManipulatorList()), 0);
    EXPECT_EQ(CountHandles(doc.GetSelectedManipulatorList()), 0);
    EXPECT_EQ(views.killedPicks, 29) << "no view keeps tracking a deleted handle";
}

TEST(COrvexDocHandles, HandlesTheGameAddsAreDeletedWithTheSelections)
{
    COrvexDoc doc;
    AddBox(&doc, vec3(0, 0, 0), vec3(8, 8, 8), true);
    doc.UpdateSelectionInterface();
    const int before = CountHandles(doc.GetManipulatorList());
    // As a game's vertex-drag handles are added: into the array and the map.
    for (int i = 0; i < 3; ++i) {
        auto* handle = new CManipulator;
        doc.GetSelectionHandles().push_back(handle);
        doc.AddManipulatorToMap(handle);
    }
    EXPECT_EQ(CountHandles(doc.GetManipulatorList()), before + 3);
    doc.DeleteManipulators();
    EXPECT_EQ(CountHandles(doc.GetManipulatorList()), 0);
    EXPECT_TRUE(doc.GetSelectionHandles().empty());
}

TEST(COrvexDocNudge, ArrowKeysMoveAlongTheViewsDominantWorldAxis)
{
    struct Case {
        const char* name;
        int kind;
        vec3 left, up;
        int bits;
        float factor;
        vec3 expectMove;
        bool expectUndo;
    };
    const Case cases[] = {
        {"top right", 32, vec3(-1, 0, 0), vec3(0, 1, 0), 8, 16, vec3(16, 0, 0), true},
        {"top up", 32, vec3(-1, 0, 0), vec3(0, 1, 0), 1, 16, vec3(0, 16, 0), true},
        {"top left", 32, vec3(-1, 0, 0), vec3(0, 1, 0), 4, 16, vec3(-16, 0, 0), true},
        {"front down", 2, vec3(0, 1, 0), vec3(0, 0, 1), 2, 8, vec3(0, 0, -8), true},
        {"tilted camera", 1, vec3(0.6f, 0.8f, 0), vec3(0, 0, 1), 4, 4, vec3(0, 4, 0), true},
        {"tie goes to the first axis", 1, vec3(0.5f, 0.5f, 0), vec3(0, 0, 1), 4, 2, vec3(2, 0, 0), true},
        {"factor 0", 32, vec3(-1, 0, 0), vec3(0, 1, 0), 8, 0, vec3(0, 0, 0), false},
        {"texture view", 128, vec3(-1, 0, 0), vec3(0, 1, 0), 8, 16, vec3(0, 0, 0), false},
    };
    for (const Case& c : cases) {
        COrvexDoc doc;
        DocRecordingViews views;
        views.views[0] = {c.kind, c.left, c.up};
        views.active = 0;
        doc.SetViews(&views);
        doc.SetNudgeFactor(c.factor);
        DocBox* box = AddBox(&doc, vec3(0, 0, 0), vec3(2, 2, 2), true);
        doc.NudgeSelection(c.bits);
        EXPECT_EQ(Vec(box->m_mins), Vec(c.expectMove)) << c.name;
        EXPECT_EQ(doc.GetUndoRedoManager()->GetUndoHistoryCount(), c.expectUndo ? 1 : 0) << c.name;
        if (c.expectUndo) {
            EXPECT_STREQ(doc.GetUndoRedoManager()->GetUndoPosition()->GetTitle(), "Nudge Selection");
            EXPECT_EQ(Vec(doc.GetSelCenter()), Vec(c.expectMove + vec3(1, 1, 1))) << "bounds follow the move";
        }
    }
}

TEST(COrvexDocGroups, GroupingDeletesTheGroupItEmptied)
{
    COrvexDoc doc;
    DocRecordingTree tree;
    sysObjectTree = &tree;
    DocBox* a = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);
    DocBox* b = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);
    DocBox* c = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);
    DocBox* outside = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    CObjectGroup* old = MakeGroup(&doc, {a});
    CObjectGroup* keep = MakeGroup(&doc, {b, outside});
    const int oldUID = old->GetUID();

    CObjectGroup* group = doc.GroupSelection();
    sysObjectTree = nullptr;
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), CStringFormat("group %d", group->GetUID()));
    EXPECT_EQ(doc.GroupForUID(oldUID), nullptr) << "its only member moved away";
    EXPECT_EQ(doc.GroupForUID(keep->GetUID()), keep) << "still holds an object outside the selection";
    for (DocBox* m : {a, b, c})
        EXPECT_EQ(m->GetGroupUID(), group->GetUID());
    EXPECT_EQ(outside->GetGroupUID(), keep->GetUID());
    EXPECT_EQ(group->GetMemberCount(), 3);
    EXPECT_EQ(tree.collapsed, 1);

    COrvexDoc empty;
    EXPECT_EQ(empty.GroupSelection(), nullptr);
}

TEST(COrvexDocGroups, RemovingNullGroupsKeepsTheEntriesOfObjectsThatExist)
{
    COrvexDoc doc;
    DocBox* a = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    DocBox* b = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    CObjectGroup* group = MakeGroup(&doc, {a, b});
    const int32_t members[] = {a->GetUID(), 99, b->GetUID()};
    group->SetMembers(members, 3);
    CObjectGroup* dead = new CObjectGroup;
    doc.AssignUID(dead);
    const int32_t gone[] = {77, 78};
    dead->SetMembers(gone, 2);
    doc.GetObjectGroupList()->AddItem(dead);

    doc.RemoveNullGroups();
    EXPECT_EQ(doc.GetObjectGroupList()->head, group);
    EXPECT_EQ(doc.GetObjectGroupList()->tail, group);
    const int32_t* uids = group->GetMemberUIDs();
    EXPECT_EQ(uids[0], a->GetUID());
    EXPECT_EQ(uids[1], -1);
    EXPECT_EQ(uids[2], b->GetUID());

    doc.AddObjectToSelection(a);
    doc.RemoveSelectionFromGroup();
    EXPECT_EQ(a->GetGroupUID(), -1);
    EXPECT_EQ(group->GetMemberUIDs()[0], -1);
    EXPECT_EQ(b->GetGroupUID(), group->GetUID());
}

TEST(COrvexDocShaders, SelectByShaderFindsEveryMatchAndPaintingSetsTheSelectedName)
{
    DocGameGuard guard;
    DocShader* metal = new DocShader("metal", true);
    guard.game.shaders.AddItem(metal);
    auto doc = guard.NewDoc();
    ASSERT_NE(doc, nullptr);
    std::vector<DocBox*> boxes;
    for (int i = 0; i < 7; ++i) {
        boxes.push_back(AddBox(doc.get(), vec3(0, 0, 0), vec3(1, 1, 1), false));
        boxes.back()->m_shader = i % 2 ? "wall" : "metal";
    }
    boxes[6]->SetVisible(doc.get(), false);
    doc->SelectObjectsByShader("metal");
    EXPECT_EQ(Count(doc->GetSelectedObjectList()), 3) << "visible metal boxes 0, 2 and 4";
    EXPECT_FALSE(boxes[6]->IsSelected());

    doc->ClearSelection();
    doc->AddObjectToSelection(boxes[1]);
    doc->PaintSelection();
    EXPECT_STREQ(boxes[1]->m_shader, "metal");

    doc->RepaintObjectsWithShader(nullptr);
    EXPECT_EQ(doc->SelectedShader(), metal) << "the first displayable shader of the rebuilt list";
}

TEST(SysSnap, ExactHalvesGoToTheHigherMultiple)
{
    struct Case {
        float value, grid, expected;
    };
    const Case cases[] = {
        {-4, 8, 0}, {4, 8, 8}, {3.9f, 8, 0}, {12, 8, 16}, {-12, 8, -8}, {-13, 8, -16}, {5, 1, 5}, {0.3f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sys_Snapf(c.value, c.grid), c.expected) << c.value << " on " << c.grid;
    EXPECT_EQ(Vec(Sys_SnapVec3(vec3(-4, 4, 13), 8)), Vec(vec3(0, 8, 16)));
}
