// Selecting and deselecting map objects in a document: the group and owner
// expansions with their guards, groups' own selection, hiding and showing
// members, empty groups, and dissolving groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CObjProp.h"
#include "editor/model/CEntity.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/IObjectTree.h"

namespace {

class Thing : public CMapObject {
public:
    Thing() = default;
    Thing(const Thing& src) : CMapObject(src), pos(src.pos) {}
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override { *mins = *maxs = pos; }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { *mins = *maxs = vec3::zero; }
    vec3 GetObjectWorldPos() override { return pos; }
    void SetObjectWorldPos(const vec3& p, COrvexDoc*) override { pos = p; }
    int GetClass() override { return 1; }
    CMapObject* Clone() override { return new Thing(*this); }
    void CopyObject(CMapObject* src, COrvexDoc*) override { pos = static_cast<Thing*>(src)->pos; }
    void OnSetVisible(bool visible, COrvexDoc*) override { visibleCalls.push_back(visible); }
    std::vector<bool> visibleCalls;
    vec3 pos;
};

class RecordingTree : public IObjectTree {
public:
    void AddObject(COrvexDoc*, CMapObject* object) override
    {
        log.push_back("add " + std::to_string(object->GetUID()));
        object->SetTreeItem(reinterpret_cast<HTREEITEM>(uintptr_t(1000 + object->GetUID())));
    }
    void AddGroup(COrvexDoc*, CObjectGroup*) override {}
    void DeleteItem(HTREEITEM item) override { log.push_back("delete " + std::to_string(uintptr_t(item))); }
    void SetItemState(HTREEITEM item, int image, const char* text) override
    {
        log.push_back("state " + std::to_string(uintptr_t(item)) + " " + std::to_string(image) + " " + text);
    }
    void ShowCollapsed(HTREEITEM) override {}
    std::vector<std::string> log;
};

class SelectionTest : public ::testing::Test {
protected:
    template <class T>
    T* Add(T* object)
    {
        doc.AssignUID(object);
        doc.AddObjectToMap(object);
        return object;
    }
    Thing* AddThing() { return Add(new Thing); }

    // An entity of the document owning the given objects.
    CEntity* Owner(const std::vector<CMapObject*>& objects, bool inDocument = true)
    {
        auto* entity = new CEntity;
        if (inDocument)
            Add(entity);
        for (CMapObject* o : objects)
            doc.AddObjectToSelection(o);
        entity->OwnObjectList(&doc, doc.GetSelectedObjectList());
        for (CMapObject* o : objects)
            doc.AddObjectToMap(o);
        return entity;
    }

    CObjectGroup* Group(const std::vector<CMapObject*>& members)
    {
        auto* group = new CObjectGroup;
        doc.AssignUID(group);
        std::vector<int32_t> uids;
        for (CMapObject* o : members) {
            uids.push_back(o->GetUID());
            o->SetGroupUID(group->GetUID());
        }
        group->SetMembers(uids.data(), int(uids.size()));
        doc.GetObjectGroupList()->AddItem(group);
        return group;
    }

    std::vector<int> SelectedUIDs()
    {
        std::vector<int> uids;
        for (CMapObject* o = doc.GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            uids.push_back(o->GetUID());
        std::sort(uids.begin(), uids.end());
        return uids;
    }

    static std::vector<int> UIDs(const std::vector<CMapObject*>& objects)
    {
        std::vector<int> uids;
        for (CMapObject* o : objects)
            uids.push_back(o->GetUID());
        std::sort(uids.begin(), uids.end());
        return uids;
    }

    int UndoCount() { return doc.GetUndoRedoManager()->GetUndoHistoryCount(); }

    COrvexDoc doc;
};

TEST_F(SelectionTest, SelectingTwiceOrDeselectingUnselectedChangesNothing)
{
    Thing* a = AddThing();
    EXPECT_FALSE(a->OnDeselect(&doc, a));
    EXPECT_TRUE(a->OnSelect(&doc, a));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(a->GetHolder(), doc.GetSelectedObjectList());
    EXPECT_FALSE(a->OnSelect(&doc, a));
    EXPECT_EQ(SelectedUIDs(), (std::vector<int>{a->GetUID()}));
    EXPECT_TRUE(a->OnDeselect(&doc, a));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(a->GetHolder(), doc.GetObjectList());
    EXPECT_FALSE(a->OnDeselect(&doc, a));
}

TEST_F(SelectionTest, GroupExpansionAndItsGuards)
{
    struct Case {
        const char* what;
        bool groupsOpen;
        bool groupGuard;
        bool wholeGroup;
    } cases[] = {
        {"closed groups", false, false, true},
        {"groups open", true, false, false},
        {"group-call guard", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.ClearSelection();
        std::vector<CMapObject*> members;
        for (int i = 0; i < 5; ++i)
            members.push_back(AddThing());
        Thing* outsider = AddThing();
        Group(members);
        doc.OpenGroups(c.groupsOpen);
        members[2]->SetEntGroupCall(c.groupGuard);

        EXPECT_TRUE(members[2]->Select(&doc, nullptr, true));
        EXPECT_EQ(SelectedUIDs(), c.wholeGroup ? UIDs(members) : std::vector<int>{members[2]->GetUID()});
        EXPECT_FALSE(outsider->IsSelected());
        for (CMapObject* m : members)
            EXPECT_FALSE(m->GetEntGroupCall() && m != members[2]);  // guards cleared again

        // Deselecting mirrors it: from the whole group selected, the whole
        // group leaves, or only the one deselected.
        doc.GetObjectGroupList()->tail->SelectObjects(&doc);
        ASSERT_EQ(SelectedUIDs(), UIDs(members));
        EXPECT_TRUE(members[2]->Deselect(&doc, nullptr, true));
        std::vector<CMapObject*> stay;
        for (CMapObject* m : members)
            if (!c.wholeGroup && m != members[2])
                stay.push_back(m);
        EXPECT_EQ(SelectedUIDs(), UIDs(stay));
        EXPECT_FALSE(members[2]->IsSelected());
        doc.ClearSelection();
        members[2]->SetEntGroupCall(false);
        doc.OpenGroups(false);
    }
}

// Only an object in the document belongs to a group: one that is not
// attached, though it carries the group's UID, has none and is selected alone.
TEST_F(SelectionTest, AnObjectThatIsNotAttachedHasNoGroup)
{
    Thing* a = AddThing();
    Thing* b = AddThing();
    CObjectGroup* group = Group({a, b});
    EXPECT_EQ(a->GetGroup(&doc), group);
    EXPECT_EQ(a->GetGroup(nullptr), nullptr);

    Thing loose;
    loose.SetGroupUID(group->GetUID());
    ASSERT_FALSE(loose.IsAttached());
    EXPECT_EQ(loose.GetGroup(&doc), nullptr);

    // Taken out of the document's lists, a member has no group either.
    doc.DetachObject(b);
    ASSERT_FALSE(b->IsAttached());
    EXPECT_EQ(b->GetGroup(&doc), nullptr);
    doc.AddObjectToMap(b);
    EXPECT_EQ(b->GetGroup(&doc), group);
}

TEST_F(SelectionTest, OwnerExpansionAndItsGuard)
{
    Thing* a = AddThing();
    Thing* b = AddThing();
    Thing* c = AddThing();
    CEntity* owner = Owner({a, b, c});
    Thing* mate = AddThing();
    Group({b, mate});

    // Owned and attached: the owner selects all it owns (each with its
    // group) and itself.
    EXPECT_TRUE(a->OnSelect(&doc, a));
    EXPECT_EQ(SelectedUIDs(), UIDs({a, b, c, mate, owner}));
    for (CMapObject* o : std::vector<CMapObject*>{a, b, c})
        EXPECT_FALSE(o->GetEntOwnerCall());

    EXPECT_TRUE(c->OnDeselect(&doc, c));
    EXPECT_EQ(SelectedUIDs(), std::vector<int>{});

    // With the owner-call guard only the object (and its group) is selected.
    a->SetEntOwnerCall(true);
    EXPECT_TRUE(a->OnSelect(&doc, a));
    EXPECT_EQ(SelectedUIDs(), UIDs({a}));
    a->SetEntOwnerCall(false);
    doc.ClearSelection();

    // An owner UID on an object outside the document: no owner, selected alone.
    Thing loose;
    loose.SetOwnerUID(owner->GetUID());
    EXPECT_EQ(loose.GetOwner(&doc), nullptr);
    EXPECT_EQ(a->GetOwner(&doc), owner);
    // An owner UID naming something that is not an entity: no owner.
    Thing* notAnEntity = AddThing();
    Thing* pointed = AddThing();
    pointed->SetOwnerUID(notAnEntity->GetUID());
    EXPECT_EQ(pointed->GetOwner(&doc), nullptr);
    EXPECT_TRUE(pointed->OnSelect(&doc, pointed));
    EXPECT_EQ(SelectedUIDs(), UIDs({pointed}));
}

// Undo's re-selection and an owner's selection of its objects both show a
// hidden object: its visible flag goes back to true (else it stays unpickable
// while the tree shows it), with one call of the visibility hook.
TEST_F(SelectionTest, HiddenObjectsAreShownWhenSelectedAgain)
{
    struct Case {
        const char* what;
        bool byOwner;
    };
    const Case cases[] = {{"undo selects by UID", false}, {"owner selects its objects", true}};
    for (const Case& c : cases) {
        doc.ClearSelection();
        Thing* a = AddThing();
        a->SetVisible(&doc, false);
        a->visibleCalls.clear();
        CEntity* owner = c.byOwner ? Owner({a}) : nullptr;
        if (c.byOwner) {
            owner->SelectOwnedObjects(&doc);
        } else {
            const int uid = a->GetUID();
            CUndoRedoManager::SelectObjectsByUIDs(&doc, &uid, 1);
        }
        EXPECT_TRUE(a->IsVisible()) << c.what;
        EXPECT_EQ(a->visibleCalls, (std::vector<bool>{true})) << c.what;
        EXPECT_TRUE(a->IsSelected()) << c.what;
        if (c.byOwner) {
            EXPECT_EQ(SelectedUIDs(), UIDs({a, owner})) << c.what;
        }
    }
}

TEST_F(SelectionTest, EntityWithoutOwnedObjectsOrUIDSelectsNothing)
{
    CEntity* owner = Owner({});
    owner->SelectOwnedObjects(&doc);
    EXPECT_TRUE(SelectedUIDs().empty());
    Thing* a = AddThing();
    std::unique_ptr<CEntity> unassigned(Owner({a}, false));
    unassigned->SelectOwnedObjects(&doc);
    EXPECT_TRUE(SelectedUIDs().empty());
}

TEST_F(SelectionTest, TrackAnimationModeFollowsSelection)
{
    Thing* a = AddThing();
    a->pos = vec3(1, 0, 0);
    doc.StartTrackAnimationMode();
    a->OnSelect(&doc, a);
    EXPECT_TRUE(a->IsInAnimationMode());
    a->SetAnimTransform(&doc, vec3(5, 5, 5), vec3::zero);
    EXPECT_EQ(a->pos.x, 5.0f);
    a->OnDeselect(&doc, a);
    EXPECT_FALSE(a->IsInAnimationMode());
    EXPECT_EQ(a->pos.x, 1.0f);
    doc.SetInTrackAnimationMode(false);
}

TEST_F(SelectionTest, GroupIsSelectedOnlyWithMembersAllSelected)
{
    CObjectGroup empty;
    EXPECT_FALSE(empty.IsSelected(&doc));  // nothing is unselected, yet no members

    Thing* a = AddThing();
    Thing* b = AddThing();
    CObjectGroup* g = Group({a, b});
    EXPECT_FALSE(g->IsSelected(&doc));
    g->SelectObjects(&doc);
    EXPECT_TRUE(g->IsSelected(&doc));
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
    g->DeselectObjects(&doc);
    EXPECT_FALSE(a->IsSelected() || b->IsSelected());
}

TEST_F(SelectionTest, NullGroupMarksGoneMembers)
{
    CObjectGroup none;
    EXPECT_TRUE(none.IsNullGroup(&doc));

    Thing* kept = AddThing();
    CObjectGroup g;
    const int32_t uids[] = {900, kept->GetUID(), 901};
    g.SetMembers(uids, 3);
    EXPECT_FALSE(g.IsNullGroup(&doc));
    EXPECT_EQ(std::vector<int>(g.GetMemberUIDs(), g.GetMemberUIDs() + 3),
              (std::vector<int>{-1, kept->GetUID(), -1}));

    const int32_t gone[] = {902, -1};
    g.SetMembers(gone, 2);
    EXPECT_TRUE(g.IsNullGroup(&doc));
    EXPECT_EQ(g.GetMemberCount(), 2);
}

TEST_F(SelectionTest, HidingAGroupDeselectsWithOneUndoActionAndShowingRestores)
{
    RecordingTree tree;
    Thing* a = AddThing();
    Thing* b = AddThing();
    Thing* c = AddThing();
    a->SetName("a");
    a->SetTreeItem(reinterpret_cast<HTREEITEM>(uintptr_t(77)));
    CObjectGroup* g = Group({a, b, c});
    doc.OpenGroups(true);  // select two members only
    a->OnSelect(&doc, a);
    b->OnSelect(&doc, b);
    doc.OpenGroups(false);
    const int undoBefore = UndoCount();
    sysObjectTree = &tree;

    g->SetVisible(&doc, false);
    EXPECT_FALSE(g->IsVisible());
    EXPECT_EQ(UndoCount(), undoBefore + 1);
    EXPECT_TRUE(SelectedUIDs().empty());
    for (Thing* t : {a, b, c}) {
        EXPECT_FALSE(t->IsVisible());
        EXPECT_EQ(t->visibleCalls, (std::vector<bool>{false}));
    }
    EXPECT_EQ(tree.log, (std::vector<std::string>{"state 77 2 a"}));

    g->SetVisible(&doc, true);
    EXPECT_EQ(UndoCount(), undoBefore + 1);
    for (Thing* t : {a, b, c})
        EXPECT_TRUE(t->IsVisible());
    EXPECT_EQ(tree.log.back(), "state 77 3 a");
    sysObjectTree = nullptr;
}

TEST_F(SelectionTest, OrphaningMovesMembersToTheTreeRoot)
{
    RecordingTree tree;
    Thing* a = AddThing();
    Thing* b = AddThing();
    a->SetTreeItem(reinterpret_cast<HTREEITEM>(uintptr_t(55)));
    CObjectGroup* g = Group({a, b});
    sysObjectTree = &tree;
    g->OrphanObjects(&doc);
    EXPECT_EQ(a->GetGroupUID(), -1);
    EXPECT_EQ(b->GetGroupUID(), -1);
    EXPECT_EQ(g->GetMemberCount(), 0);
    EXPECT_EQ(g->GetMemberUIDs(), nullptr);
    // Only the member with an item is moved.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"delete 55", "add " + std::to_string(a->GetUID())}));
    sysObjectTree = nullptr;

    // Selecting a former member no longer pulls in the other.
    a->OnSelect(&doc, a);
    EXPECT_FALSE(b->IsSelected());
}

}  // namespace
