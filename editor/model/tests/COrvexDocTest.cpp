// The document core: UIDs and lookups, walks, counts, names, game binding
// and creators, shaders, the texture-filter history, view centring and the
// clipboard's source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/tests/DocTestSupport.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
std::vector<int> UIDsOfArray(CMapObject** objects, int count)
{
    std::vector<int> uids;
    for (int i = 0; i < count; ++i)
        uids.push_back(objects[i] ? objects[i]->GetUID() : -1);
    return uids;
}

std::vector<std::string> CreatorNames(COrvexDoc* doc)
{
    std::vector<std::string> names;
    for (CObjectCreator* c = doc->ObjectCreatorList()->head; c; c = static_cast<CObjectCreator*>(c->next))
        names.push_back(c->GetMenuName());
    return names;
}
}  // namespace

TEST(COrvexDocUIDs, ObjectsAndGroupsShareOneCounterAndAreFoundInEitherList)
{
    COrvexDoc doc;
    DocBox* a = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    CObjectGroup* group = new CObjectGroup;
    doc.AssignUID(group);
    doc.GetObjectGroupList()->AddItem(group);
    DocBox* b = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);

    EXPECT_EQ(a->GetUID(), 0);
    EXPECT_EQ(group->GetUID(), 1);
    EXPECT_EQ(b->GetUID(), 2);
    EXPECT_EQ(doc.GetUIDOffset(), 3);
    EXPECT_EQ(doc.ObjectForUID(0), a);
    EXPECT_EQ(doc.ObjectForUID(2), b);
    EXPECT_EQ(doc.ObjectForUID(1), nullptr);  // a group's UID names no object
    EXPECT_EQ(doc.ObjectForUID(-1), nullptr);
    EXPECT_EQ(doc.GroupForUID(1), group);
    EXPECT_EQ(doc.GroupForUID(0), nullptr);
    EXPECT_EQ(COrvexDoc::FindUIDPositionInList(2, doc.GetSelectedObjectList()), 0);
    EXPECT_EQ(COrvexDoc::FindUIDPositionInList(2, doc.GetObjectList()), -1);

    // The map reader restores the counter; handing out continues from it.
    doc.SetUIDOffset(40);
    DocBox* c = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    EXPECT_EQ(c->GetUID(), 40);
}

// The lookup by UID follows every way an object joins, moves or leaves,
// shared UIDs answer with the first in list order, and an object that
// changes its UID is found under the new one only.
TEST(COrvexDocUIDs, LookupsFollowMovesDetachesSharedAndChangedUIDs)
{
    COrvexDoc doc;
    DocBox* a = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    DocBox* b = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);
    doc.AddObjectToMap(b);
    doc.AddObjectToSelection(a);
    EXPECT_EQ(doc.ObjectForUID(a->GetUID()), a);
    EXPECT_EQ(doc.ObjectForUID(b->GetUID()), b);

    // Detached: gone from the lookup; back in: found again.
    doc.DetachObject(a);
    EXPECT_EQ(doc.ObjectForUID(a->GetUID()), nullptr);
    doc.AddObjectToMap(a);
    EXPECT_EQ(doc.ObjectForUID(a->GetUID()), a);

    // A new UID for an object in the document.
    const int old = a->GetUID();
    doc.AssignUID(a);
    EXPECT_EQ(doc.ObjectForUID(old), nullptr);
    EXPECT_EQ(doc.ObjectForUID(a->GetUID()), a);
    // Undo gives restored objects their stored UIDs after they joined.
    const int assigned = a->GetUID();
    a->SetUID(500);
    EXPECT_EQ(doc.ObjectForUID(500), a);
    EXPECT_EQ(doc.ObjectForUID(assigned), nullptr);

    // Two objects of one UID: the unselected list first, then the selection.
    auto* twin = new DocBox(vec3(0, 0, 0), vec3(1, 1, 1));
    twin->SetUID(b->GetUID());
    doc.AddObjectToSelection(twin);
    EXPECT_EQ(doc.ObjectForUID(b->GetUID()), b);
    doc.AddObjectToSelection(b);
    doc.AddObjectToMap(twin);
    EXPECT_EQ(doc.ObjectForUID(b->GetUID()), twin);
    doc.DetachObject(twin);
    EXPECT_EQ(doc.ObjectForUID(b->GetUID()), b);
    delete twin;
    doc.DetachObject(b);
    EXPECT_EQ(doc.ObjectForUID(b->GetUID()), nullptr);

    // Moved into another document: only that one finds it.
    COrvexDoc other;
    other.AddObjectToMap(b);
    EXPECT_EQ(other.ObjectForUID(b->GetUID()), b);
    doc.AddObjectToMap(b);
    EXPECT_EQ(doc.ObjectForUID(b->GetUID()), b);
    EXPECT_EQ(other.ObjectForUID(b->GetUID()), nullptr);
}

TEST(COrvexDocUIDs, NamesComeFromRootNameAndUID)
{
    COrvexDoc doc;
    DocBox* box = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false);
    EXPECT_STREQ(doc.MakeUniqueObjectName(box), "Object 0");
    CObjectGroup group;
    group.SetUID(12);
    EXPECT_STREQ(doc.MakeUniqueGroupName(&group), "group 12");

    COrvexDoc::NameCheckRecord record{"OBJECT 0", true};
    doc.GetObjectList()->WalkList(COrvexDoc::CheckObjectNames, &record, nullptr);
    EXPECT_FALSE(record.unique);
}

TEST(COrvexDocWalks, GetObjectsFromUIDsGivesListOrder)
{
    COrvexDoc doc;
    for (int i = 0; i < 10; ++i)
        AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), i >= 5);
    const int wanted[] = {7, 3};
    CMapObject** found = doc.GetObjectsFromUIDs(wanted, 2, true, true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(UIDsOfArray(found, 2), (std::vector<int>{3, 7}));
    delete[] found;

    const int missing[] = {99, 4};
    found = doc.GetObjectsFromUIDs(missing, 2, true, false);
    EXPECT_EQ(UIDsOfArray(found, 2), (std::vector<int>{4, -1}));
    delete[] found;
    EXPECT_EQ(doc.GetObjectsFromUIDs(wanted, 0, true, true), nullptr);
    EXPECT_EQ(doc.GetObjectsFromUIDs(nullptr, 2, true, true), nullptr);
}

TEST(COrvexDocWalks, WalkUIDsFindsExactlyTheWantedObjectsAndStopsAfterTheLast)
{
    // Lists long enough for the halving search, with gaps in the UIDs.
    COrvexDoc doc;
    for (int i = 0; i < 60; ++i) {
        DocBox* box = AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), i % 3 == 0);
        box->SetUID(i * 2);
    }
    struct Case {
        std::vector<int> uids;
        int expectFound;
    };
    const Case cases[] = {
        {{0}, 1},
        {{118}, 1},
        {{1}, 0},
        {{2, 4, 6, 8, 10, 12, 14}, 7},
        {{117, 50, 3, 64, 0, 999, -5}, 3},
        {{60, 58, 62, 56, 64, 54, 66, 52, 68}, 9},
    };
    for (const Case& c : cases) {
        struct Visit {
            std::vector<int> seen;
        } visit;
        doc.WalkUIDs(
            [](CMapObject* o, COrvexDoc*, void* data) {
                static_cast<Visit*>(data)->seen.push_back(o->GetUID());
                return false;
            },
            &visit, c.uids.data(), int(c.uids.size()), true, true);
        std::vector<int> expected;
        for (int uid : c.uids)
            if (uid >= 0 && uid <= 118 && uid % 2 == 0)
                expected.push_back(uid);
        std::sort(expected.begin(), expected.end());
        std::sort(visit.seen.begin(), visit.seen.end());
        EXPECT_EQ(visit.seen, expected) << "case with " << c.uids.size() << " UIDs";
        EXPECT_EQ(int(visit.seen.size()), c.expectFound);
    }

    // Stops once every wanted UID was found: object 0 heads the unselected
    // list, so nothing after it is visited.
    int visited = 0;
    const int first[] = {2};
    doc.WalkObjects(
        [](CMapObject*, COrvexDoc*, void* n) {
            ++*static_cast<int*>(n);
            return false;
        },
        &visited, true, true);
    EXPECT_EQ(visited, 60);
    struct Counter {
        int calls = 0;
    } counter;
    doc.WalkUIDs(
        [](CMapObject*, COrvexDoc*, void* c) {
            ++static_cast<Counter*>(c)->calls;
            return false;
        },
        &counter, first, 1, true, true);
    EXPECT_EQ(counter.calls, 1);
}

TEST(COrvexDocWalks, ACallbackThatMovesOrDeletesObjectsNeitherSkipsNorRepeats)
{
    struct Case {
        const char* name;
        bool deleteNext;  // else the callback selects the visited object's group
    };
    const Case cases[] = {{"group selected by the callback", false}, {"next object deleted", true}};
    for (const Case& c : cases) {
        COrvexDoc doc;
        std::vector<DocBox*> boxes;
        for (int i = 0; i < 6; ++i)
            boxes.push_back(AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false));
        // Boxes 1, 3 and 5 form a group: selecting box 1 moves all three
        // to the selected list, which the walk visits after this one.
        CObjectGroup* group = new CObjectGroup;
        doc.AssignUID(group);
        const int32_t members[] = {1, 3, 5};
        group->SetMembers(members, 3);
        for (int m : members)
            boxes[size_t(m)]->SetGroupUID(group->GetUID());
        doc.GetObjectGroupList()->AddItem(group);

        struct Walk {
            bool deleteNext;
            std::vector<int> seen;
        } walk{c.deleteNext, {}};
        doc.WalkObjects(
            [](CMapObject* o, COrvexDoc* d, void* data) {
                Walk* w = static_cast<Walk*>(data);
                w->seen.push_back(o->GetUID());
                if (w->deleteNext) {
                    if (CMapObject* next = d->ObjectForUID(o->GetUID() + 1)) {
                        d->DetachObject(next);
                        delete next;
                    }
                } else if (o->GetUID() == 1) {
                    o->OnSelect(d, o);
                }
                return false;
            },
            &walk, true, true);
        const std::vector<int> expected =
            c.deleteNext ? std::vector<int>{0, 2, 4} : std::vector<int>{0, 1, 2, 3, 4, 5};
        EXPECT_EQ(walk.seen, expected) << c.name;
    }
}

TEST(COrvexDocWalks, OwnerAndGroupArraysHoldTheMatchingObjectsInWalkOrder)
{
    COrvexDoc doc;
    std::vector<DocBox*> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back(AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), i % 2 == 1));
    boxes[1]->SetOwnerUID(50);
    boxes[4]->SetOwnerUID(50);
    boxes[2]->SetGroupUID(60);
    boxes[3]->SetGroupUID(60);
    boxes[5]->SetGroupUID(60);

    CMapObject** owned = doc.GetObjectsForOwner(50, 3, true, true);
    EXPECT_EQ(UIDsOfArray(owned, 3), (std::vector<int>{4, 1, -1}));
    delete[] owned;
    CMapObject** grouped = doc.GetObjectsForGroup(60, 2, false, true);
    EXPECT_EQ(UIDsOfArray(grouped, 2), (std::vector<int>{3, 5}));
    delete[] grouped;
    EXPECT_EQ(doc.GetObjectsForOwner(-1, 3, true, true), nullptr);
    EXPECT_EQ(doc.GetObjectsForGroup(60, 0, true, true), nullptr);
}

TEST(COrvexDocCounts, MasksSelectClassesAndSubclasses)
{
    COrvexDoc doc;
    EXPECT_FALSE(doc.ObjectsAreSelected(-1, -1));
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true, 1);
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true, 2);
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true, 2);
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), false, 1);
    struct Case {
        int classMask, subclassMask, selected, unselected;
    };
    // DocBox keeps the base subclass 1.
    const Case cases[] = {
        {-1, -1, 3, 1}, {1, -1, 1, 1}, {2, -1, 2, 0}, {3, 1, 3, 1}, {2, 2, 0, 0}, {4, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.GetSelectedObjectCount(c.classMask, c.subclassMask), c.selected) << c.classMask;
        EXPECT_EQ(doc.GetObjectCount(c.classMask, c.subclassMask), c.unselected) << c.classMask;
        EXPECT_EQ(doc.ObjectsAreSelected(c.classMask, c.subclassMask), c.selected > 0) << c.classMask;
    }
}

TEST(COrvexDocTextureFilter, HistoryMovesToFrontIgnoringCaseAndDropsTheOldest)
{
    struct Case {
        std::vector<const char*> before;  // added in reverse, so the list reads as given
        const char* add;
        std::vector<const char*> after;
    };
    const Case cases[] = {
        {{"metal", "wall", "floor"}, "wall", {"wall", "metal", "floor"}},
        {{"metal", "wall"}, "Wall", {"Wall", "metal"}},
        {{"metal"}, "", {"metal"}},
        {{}, "sky", {"sky"}},
    };
    for (const Case& c : cases) {
        COrvexDoc doc;
        for (auto it = c.before.rbegin(); it != c.before.rend(); ++it)
            doc.AddTextureFilterToList(*it);
        doc.AddTextureFilterToList(c.add);
        int count = 0;
        CString* history = doc.GetTextureFilterHistory(&count);
        ASSERT_EQ(count, int(c.after.size())) << c.add;
        for (int i = 0; i < count; ++i)
            EXPECT_STREQ(history[i], c.after[size_t(i)]) << c.add << " at " << i;
    }

    COrvexDoc doc;
    for (int i = 0; i < 33; ++i)
        doc.SetTextureFilter(CStringFormat("t%d", i));
    int count = 0;
    CString* history = doc.GetTextureFilterHistory(&count);
    EXPECT_EQ(count, 32);
    EXPECT_STREQ(history[0], "t32");
    EXPECT_STREQ(history[31], "t1");  // t0 was the oldest
    EXPECT_STREQ(doc.GetTextureFilter(), "t32");
    doc.SetTextureFilter(nullptr);
    EXPECT_STREQ(doc.GetTextureFilter(), "");
}

TEST(COrvexDocTextureFilter, AHandedOverHistoryNeverCountsPastItsSlots)
{
    COrvexDoc doc;
    CString* array = new CString[32];
    array[0] = "a";
    doc.SetTextureFilterHistory(array, 1000);
    int count = 0;
    EXPECT_EQ(doc.GetTextureFilterHistory(&count), array);
    EXPECT_EQ(count, 32);
    // Adding still works inside the 32 slots.
    doc.AddTextureFilterToList("b");
    EXPECT_STREQ(doc.GetTextureFilterHistory(&count)[0], "b");
    doc.SetTextureFilterHistory(new CString[32], -4);
    doc.GetTextureFilterHistory(&count);
    EXPECT_EQ(count, 0);
}

TEST(COrvexDocViews, CenterOnPositionMovesTheCameraAndThe2DCentresButNotTheTextureView)
{
    COrvexDoc doc;
    DocRecordingViews views;
    views.views[0] = {1, vec3(0, 1, 0), vec3(0, 0, 1)};
    views.views[1] = {32, vec3(-1, 0, 0), vec3(0, 1, 0)};  // top: left on X, up on Y
    views.views[2] = {2, vec3(0, 1, 0), vec3(0, 0, 1)};    // front: Y and Z
    views.views[3] = {128, vec3(1, 0, 0), vec3(0, 1, 0)};
    doc.SetViews(&views);
    doc.CenterOnPosition(vec3(100, 200, 50));

    EXPECT_EQ(Vec(views.views[0].cameraPos), Vec(vec3(100, -56, 50)));
    EXPECT_EQ(Vec(views.views[0].cameraAngles), Vec(vec3(0, 0, 90)));
    EXPECT_EQ(views.views[1].centreH, 100.0f);
    EXPECT_EQ(views.views[1].centreV, 200.0f);
    EXPECT_EQ(views.views[2].centreH, 200.0f);
    EXPECT_EQ(views.views[2].centreV, 50.0f);
    EXPECT_EQ(views.views[3].centreH, 0.0f);
    EXPECT_EQ(views.views[3].redraws, 0);
    EXPECT_EQ(views.views[0].redraws + views.views[1].redraws + views.views[2].redraws, 3);

    // Without a selection CenterOnSelection does nothing.
    views.views[0].cameraPos = vec3(0, 0, 0);
    doc.CenterOnSelection();
    EXPECT_EQ(Vec(views.views[0].cameraPos), Vec(vec3(0, 0, 0)));
}

TEST(COrvexDocClipboard, ClosingTheSourceDocumentEmptiesTheClipboard)
{
    auto source = std::make_unique<COrvexDoc>();
    COrvexDoc other;
    sysClipboard.AddItem(new DocBox(vec3(0, 0, 0), vec3(1, 1, 1)));
    sysClipboardDoc = &other;
    source.reset();
    EXPECT_NE(sysClipboard.head, nullptr) << "another document's clipboard stays";
    sysClipboardDoc = nullptr;

    source = std::make_unique<COrvexDoc>();
    sysClipboardDoc = source.get();
    source.reset();
    EXPECT_EQ(sysClipboard.head, nullptr);
    EXPECT_EQ(sysClipboardDoc, nullptr);
}

TEST(COrvexDocBinding, CreatorsComeFromPluginsThenTheGameThenTheEditorsTrackAndTheFirstIsCurrent)
{
    DocGameGuard guard;
    DocPlugin plugin;
    plugin.creatorNames = {"Plugin\nOne"};
    sysPluginList.AddItem(&plugin);
    guard.game.creatorNames = {"Brushes\nCube", "Brushes\nCylinder", "Brushes\nSpike"};

    auto doc = guard.NewDoc();
    sysPluginList.RemoveItem(&plugin);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CreatorNames(doc.get()),
              (std::vector<std::string>{"Plugin\nOne", "Brushes\nCube", "Brushes\nCylinder", "Brushes\nSpike",
                                        "Tracks\nSpline Track"}));
    EXPECT_STREQ(doc->CurrentObjectCreator()->GetMenuName(), "Plugin\nOne");
    EXPECT_EQ(doc->GameDef(), guard.gameDef);
    EXPECT_EQ(doc->GamePlugin(), &guard.game);
    EXPECT_EQ(doc->UserData(), &guard.game);
    EXPECT_STREQ(sysNewGameType, "") << "the pending name is used up";

    doc.reset();
    EXPECT_EQ(plugin.creatorReleases, 1);
    EXPECT_EQ(guard.game.creatorReleases, 3);
}

TEST(COrvexDocBinding, EntityCreatorsFollowTheGamesForEveryPlaceableClass)
{
    // Five placeable classes, one owner class and one base class.
    DocGameGuard guard(
        "@base common { $key angle : \"Angle\" = \"0\" : facing }\n"
        "light : \"Light\" { }\n"
        "func_door : \"Door\" { $att owner true }\n"
        "info_player : \"Start\" { }\n"
        "monster_a : \"A\" { }\n"
        "monster_b : \"B\" { }\n"
        "item_c : \"C\" { }\n");
    guard.game.creatorNames = {"Brushes\nCube", "Brushes\nCylinder", "Brushes\nSpike"};
    auto doc = guard.NewDoc();
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> names = CreatorNames(doc.get());
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[0], "Brushes\nCube");
    EXPECT_EQ(names[2], "Brushes\nSpike");
    EXPECT_EQ(names[3], "Tracks\nSpline Track");
    for (size_t i = 4; i < names.size(); ++i)
        EXPECT_EQ(names[i].find("Brushes"), std::string::npos) << names[i];
    EXPECT_STREQ(doc->CurrentObjectCreator()->GetMenuName(), "Brushes\nCube");
}

TEST(COrvexDocBinding, ASecondBindingReplacesTheEarlierCreators)
{
    DocGameGuard guard;
    guard.game.creatorNames = {"A", "B"};
    auto doc = guard.NewDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(CreatorNames(doc.get()).size(), 3u);

    guard.game.creatorNames = {"C"};
    sysNewGameType = "DocGame";
    ASSERT_TRUE(doc->SetupGameDef(false));
    EXPECT_EQ(CreatorNames(doc.get()), (std::vector<std::string>{"C", "Tracks\nSpline Track"}));
    EXPECT_EQ(guard.game.creatorReleases, 2);
    EXPECT_STREQ(doc->CurrentObjectCreator()->GetMenuName(), "C");
    EXPECT_EQ(guard.game.detached, 1) << "the first game's data is detached before the new binding";
    EXPECT_EQ(guard.game.attached, 2);
}

TEST(COrvexDocBinding, ADocumentDeletedWithoutClosingDetachesItsGameDataOnce)
{
    DocGameGuard guard;
    auto doc = guard.NewDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(guard.game.attached, 1);
    doc.reset();
    EXPECT_EQ(guard.game.detached, 1);

    // Closed first: the close gave it back, the delete does not again.
    doc = guard.NewDoc();
    doc->OnCloseDocument();
    EXPECT_EQ(guard.game.detached, 2);
    doc.reset();
    EXPECT_EQ(guard.game.detached, 2);
}

TEST(COrvexDocBinding, TheFirstDisplayableShaderIsSelected)
{
    DocGameGuard guard;
    guard.game.shaders.AddItem(new DocShader("hidden", false));
    DocShader* first = new DocShader("base/wall", true);
    guard.game.shaders.AddItem(first);
    guard.game.shaders.AddItem(new DocShader("base/floor", true));
    auto doc = guard.NewDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->SelectedShader(), first);
    EXPECT_TRUE(first->IsSelected());
    EXPECT_STREQ(doc->SelectedShaderName(), "base/wall");

    CShader* floor = doc->ShaderForName("base/floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(doc->ShaderForName("BASE/FLOOR"), nullptr) << "lookups are case-sensitive";
    doc->SetSelectedShader(floor);
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(floor->IsSelected());
    doc->SetSelectedShader(nullptr);
    EXPECT_FALSE(floor->IsSelected());
    EXPECT_EQ(doc->SelectedShaderName(), nullptr);
}

TEST(COrvexDocBinding, AMissingGameTypeIsReportedAndRefused)
{
    DocGameGuard guard;
    ScriptedPrompts prompts;
    COrvexDoc doc;
    sysNewGameType = "NoSuchGame";
    prompts.ExpectBox(IDOK);
    EXPECT_FALSE(doc.SetupGameDef(false));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0],
              "Missing Game Definition!|Unable to find the game definition for 'NoSuchGame'. This map could not be "
              "opened as it may contain objects that cannot be serialized without the specified game.");

    // Asked for another: No refuses, and the pending name is cleared.
    sysNewGameType = "NoSuchGame";
    prompts.ExpectBox(IDNO);
    EXPECT_FALSE(doc.SetupGameDef(true));
    EXPECT_STREQ(sysNewGameType, "");
    EXPECT_TRUE(prompts.AllUsed());
    EXPECT_EQ(doc.GamePlugin(), nullptr);
}

namespace {
class DocImporter : public CPluginFileImport {
public:
    explicit DocImporter(const char* game) : m_game(game) {}
    void Release() override {}
    bool Import(const char*, COrvexDoc*) override { return true; }
    const char* GetTypeName() override { return "Doc Map"; }
    const char* GetExtension() override { return "dmap"; }
    const char* GetGameName() override { return m_game; }

private:
    const char* m_game;
};

// Sets the pending importer for one scope.
struct PendingImporter {
    explicit PendingImporter(CPluginFileImport* importer) { sysPendingImporter = importer; }
    ~PendingImporter() { sysPendingImporter = nullptr; }
};
}  // namespace

TEST(COrvexDocBinding, AnImportBindsTheImportersGame)
{
    DocGameGuard guard;
    ScriptedPrompts prompts;
    struct Case {
        const char* name;
        const char* importerGame;
        std::vector<int> answers;
        bool expectBound;
        const char* expectBox;  // caption|text of the first box, or null
    };
    const Case cases[] = {
        {"served game with one game type", "DocPluginGame", {}, true, nullptr},
        {"no such game", "OtherGame", {IDOK}, false,
         "Error|Doc Map importer requires a plugin for a OtherGame file which could not be found!"},
    };
    for (const Case& c : cases) {
        DocImporter importer(c.importerGame);
        PendingImporter pending(&importer);
        for (int a : c.answers)
            prompts.ExpectBox(a);
        const size_t shownBefore = prompts.Shown().size();
        COrvexDoc doc;
        EXPECT_EQ(doc.SetupGameDef(false), c.expectBound) << c.name;
        if (c.expectBound) {
            EXPECT_EQ(doc.GameDef(), guard.gameDef) << c.name;
            EXPECT_EQ(doc.GamePlugin(), &guard.game) << c.name;
        }
        if (c.expectBox) {
            ASSERT_GT(prompts.Shown().size(), shownBefore) << c.name;
            EXPECT_EQ(prompts.Shown()[shownBefore], c.expectBox) << c.name;
        }
        EXPECT_TRUE(prompts.AllUsed()) << c.name;
    }
}

TEST(COrvexDocBinding, AnImportWithoutAGameTypeAsksForOne)
{
    DocGameGuard guard;
    DocGame stray("StrayGame");  // served by no game type
    sysPluginGameList.AddItem(&stray);
    ScriptedPrompts prompts;
    DocImporter importer("StrayGame");
    PendingImporter pending(&importer);
    COrvexDoc doc;
    prompts.ExpectBox(IDNO);
    EXPECT_FALSE(doc.SetupGameDef(false));
    sysPluginGameList.RemoveItem(&stray);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0],
              "Missing Game Definition!|Unable to find a game definition to use for importing a Doc Map file. "
              "Would you like to select a game type for this map?");
}

TEST(COrvexDocLife, NewDocumentCountsOpenDocumentsUntilClosed)
{
    DocGameGuard guard;
    const int before = sysNumOpenDocs;
    COrvexDoc doc;
    sysNewGameType = "DocGame";
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.IsSetUp());
    EXPECT_EQ(sysNumOpenDocs, before + 1);
    EXPECT_TRUE(doc.OnGainFocus());
    doc.OnCloseDocument();
    EXPECT_EQ(sysNumOpenDocs, before);
    EXPECT_EQ(guard.game.detached, 1);

    COrvexDoc fresh;
    EXPECT_FALSE(fresh.OnGainFocus()) << "not set up yet";
}
