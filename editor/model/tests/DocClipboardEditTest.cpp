// Copy, Paste and Clone between documents, and the Edit, Selection and
// editing-mode commands run by id through the router with their states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CEntity.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/CObjectMenu.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/sdk/IPropertyPanel.h"
#include "editor/model/tests/DocTestSupport.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
// View kinds passed to PasteViews::SetActive; kTexture is the view kind over which paste refuses
// to run.
constexpr int kTop = 32, kFront = 2, kLeft = 8, kPerspective = 1, kTexture = 128;

// Gathers a list's objects from head to tail, so index 0 is the first object in the list.
std::vector<CMapObject*> Objects(CLinkedList<CMapObject>* list)
{
    std::vector<CMapObject*> out;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        out.push_back(o);
    return out;
}

// Views with the active one's kind, axes, grid and snap, and a mouse point.
class PasteViews : public DocRecordingViews {
public:
    float grid = 16.0f;
    bool snap = false;
    vec3 mouse;
    float GetGridSize(int) override { return grid; }
    bool GetGridSnap(int) override { return snap; }
    vec3 GetMousePoint(int) override { return mouse; }
    // Makes view 0 the active one; setting active to -1 elsewhere leaves no active view.
    void SetActive(int kind, const vec3& left, const vec3& up)
    {
        active = 0;
        views[0].kind = kind;
        views[0].left = left;
        views[0].up = up;
    }
};

// A document with views and a tree, whose commands run through the router.
class EditDoc : public ::testing::Test {
protected:
    // The router hands every command id to this one document, so Run and Enabled see exactly what
    // the document's command map and its update handlers decide.
    void SetUp() override
    {
        doc = guard.NewDoc();
        ASSERT_TRUE(doc);
        doc->SetViews(&views);
        views.SetActive(kTop, vec3(-1, 0, 0), vec3(0, 1, 0));
        sysObjectTree = &tree;
        doc->AddEditCommands(doc.get());
        CCommandRouter::Instance().SetRoute([this] { return std::vector<CCmdTarget*>{doc.get()}; });
    }
    // Resets the globals that SetUp and the tests set, and empties the clipboard, so no test sees
    // another's copied objects or routes.
    void TearDown() override
    {
        CCommandRouter::Instance().SetRoute({});
        sysObjectTree = nullptr;
        sysObjectMenu = nullptr;
        if (doc)
            doc->SetViews(nullptr);
        sysClipboard.ReleaseList();
        sysClipboardDoc = nullptr;
    }
    // Returns false when the router finds the command disabled, as with Paste in track-animation
    // mode or Hide with nothing selected.
    bool Run(unsigned id) { return CCommandRouter::Instance().Execute(id); }
    bool Enabled(unsigned id) { return CCommandRouter::Instance().IsEnabled(id); }
    int Undos() { return doc->GetUndoRedoManager()->GetUndoHistoryCount(); }
    // Dereferences the undo position, so it is only called once at least one step has been
    // recorded.
    const char* LastUndo() { return doc->GetUndoRedoManager()->GetUndoPosition()->GetTitle(); }
    // Refreshes the selection interface after adding, as the tests do before running commands that
    // depend on the selection.
    void Select(CMapObject* o)
    {
        doc->AddObjectToSelection(o);
        doc->UpdateSelectionInterface();
    }

    DocGameGuard guard;
    std::unique_ptr<COrvexDoc> doc;
    PasteViews views;
    DocRecordingTree tree;
};

float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A box that mirrors itself and counts the turns it is given.
class FlipBox : public DocBox {
public:
    using DocBox::DocBox;
    // Reflects both corners across the plane through point with the given normal, then reorders
    // each axis so that mins stay below maxs. For example, x from 8 to 16 mirrored about x = 8
    // gives 8 and 0, stored as 0 to 8.
    void FlipObject(const vec3& point, const vec3& normal) override
    {
        auto mirror = [&](const vec3& v) { return v - normal * (2.0f * Dot(v - point, normal)); };
        const vec3 a = mirror(m_mins), b = mirror(m_maxs);
        m_mins = vec3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
        m_maxs = vec3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    }
    // Counts turns without reshaping the box, so the rotate test can see each turn happen and read
    // only where the box ends up.
    void SetObjectTransform(const mat3x3&, COrvexDoc*) override { ++turns; }
    // Keeps the FlipBox type in copies, so clones and pastes of it also mirror and count.
    CMapObject* Clone() override { return new FlipBox(*this); }
    int turns = 0;
};

// An entity owning the given objects.
CEntity* AddOwner(COrvexDoc* doc, const std::vector<CMapObject*>& owned, bool selected)
{
    auto* entity = new CEntity;
    doc->AssignUID(entity);
    CLinkedList<CMapObject> list(false);
    for (CMapObject* o : owned) {
        doc->DetachObject(o);
        list.AddItem(o);
    }
    entity->OwnObjectList(doc, &list);
    while (CMapObject* o = list.head) {
        list.RemoveItem(o);
        if (selected)
            doc->AddObjectToSelection(o);
        else
            doc->AddObjectToMap(o);
    }
    if (selected)
        doc->AddObjectToSelection(entity);
    else
        doc->AddObjectToMap(entity);
    return entity;
}

// Gives the group a UID, marks each member with it, stores the member UIDs in order, and appends
// the group to the document's group list. The group gets no tree item here.
CObjectGroup* AddGroup(COrvexDoc* doc, const std::vector<CMapObject*>& members)
{
    auto* group = new CObjectGroup;
    doc->AssignUID(group);
    std::vector<int32_t> uids;
    for (CMapObject* o : members) {
        o->SetGroupUID(group->GetUID());
        uids.push_back(o->GetUID());
    }
    group->SetMembers(uids.data(), int(uids.size()));
    doc->GetObjectGroupList()->AddItem(group);
    return group;
}
}  // namespace

// --- Copy and Paste

TEST_F(EditDoc, PasteInATopViewLandsOneGridStepRightAndDownOfTheSelection)
{
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64), true);
    DocBox* b = AddBox(doc.get(), vec3(128, 0, 0), vec3(192, 64, 64), true);
    doc->UpdateSelectionInterface();
    views.snap = true;
    EXPECT_FALSE(Enabled(57637)) << "nothing copied yet";
    ASSERT_TRUE(Run(57634));
    EXPECT_EQ(Vec(sysClipboardCenter), Vec(vec3(96, 32, 32)));
    EXPECT_EQ(sysClipboardDoc, doc.get());
    EXPECT_EQ(Undos(), 0) << "Copy records nothing";

    const int undos = Undos();
    ASSERT_TRUE(Run(57637));
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_STREQ(LastUndo(), "Paste Objects");
    const std::vector<CMapObject*> pasted = Objects(doc->GetSelectedObjectList());
    ASSERT_EQ(pasted.size(), 2u);
    auto* pa = static_cast<DocBox*>(pasted[0]);
    auto* pb = static_cast<DocBox*>(pasted[1]);
    // Box b moves by the same (16,-16,0), from (128,0,0) to (144,-16,0).
    EXPECT_EQ(Vec(pa->m_mins), Vec(vec3(16, -16, 0)));
    EXPECT_EQ(Vec(pb->m_mins), Vec(vec3(144, -16, 0)));
    EXPECT_NE(pa->GetUID(), a->GetUID());
    EXPECT_NE(pb->GetUID(), b->GetUID());
    // Pasted copies are renamed after their new UID.
    EXPECT_STREQ(pa->GetName(), CStringFormat("Object %d", pa->GetUID()).c_str());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_NE(pa->GetTreeItem(), nullptr);

    // Undo takes the copies away and gives the old selection back.
    const int pastedUID = pa->GetUID();
    ASSERT_TRUE(Run(57643));
    EXPECT_EQ(doc->ObjectForUID(pastedUID), nullptr);
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
}

TEST_F(EditDoc, PasteStepsAndPointsByView)
{
    struct Case {
        const char* what;
        int kind;
        vec3 left, up;
        bool snap;
        bool selected;
        V3 expectedMins;
    };
    // One box (0,0,0)-(16,16,16), centre (8,8,8).
    const Case cases[] = {
        {"2D, snapping off: step 8", kTop, vec3(-1, 0, 0), vec3(0, 1, 0), false, true, {8, -8, 0}},
        // (8,8,8) + 16 x (1, 0, -1) = (24, 8, -8), snapped to (32, 16, 0).
        {"front view, snapping on", kFront, vec3(-1, 0, 0), vec3(0, 0, 1), true, true, {24, 8, -8}},
        {"perspective: (s, s, 0)", kPerspective, vec3(-1, 0, 0), vec3(0, 0, 1), false, true, {-8, -8, 0}},
        {"no selection: under the mouse", kTop, vec3(-1, 0, 0), vec3(0, 1, 0), false, false, {92, 192, -8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->ClearSelection();
        DocBox* box = AddBox(doc.get(), vec3(0, 0, 0), vec3(16, 16, 16), true);
        doc->UpdateSelectionInterface();
        ASSERT_TRUE(Run(57634));
        if (!c.selected) {
            doc->ClearSelection();
            doc->UpdateSelectionInterface();
        }
        views.SetActive(c.kind, c.left, c.up);
        views.snap = c.snap;
        views.mouse = vec3(100, 200, 0);
        ASSERT_TRUE(Run(57637));
        const std::vector<CMapObject*> pasted = Objects(doc->GetSelectedObjectList());
        ASSERT_EQ(pasted.size(), 1u);
        EXPECT_EQ(Vec(static_cast<DocBox*>(pasted[0])->m_mins), c.expectedMins);
        EXPECT_EQ(Vec(box->m_mins), Vec(vec3(0, 0, 0)));
    }
}

// The command is still handled (Run returns true), but only a message box is shown; no object,
// selection or undo step changes.
TEST_F(EditDoc, PasteOverTheTextureViewSaysWhyAndChangesNothing)
{
    AddBox(doc.get(), vec3(0, 0, 0), vec3(16, 16, 16), true);
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(Run(57634));
    views.SetActive(kTexture, vec3(), vec3());
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    const std::string before = DocState(doc.get());
    EXPECT_TRUE(Run(57637));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Cannot Paste Objects|Your mouse cursor is over the textures view. Move your cursor "
                                  "over a valid view to paste objects.");
    EXPECT_EQ(DocState(doc.get()), before);
    EXPECT_EQ(Undos(), 0);
}

// The source's three boxes and entity are copied together. The second document already holds six
// boxes, so the copies cannot keep the source UIDs. The entity's owned list must name the new
// brushes' UIDs, and each brush must name the new entity as owner.
TEST_F(EditDoc, AnEntityAndItsTwoBrushesPastedIntoAnotherDocumentOwnTheirCopies)
{
    DocBox* b1 = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), false);
    DocBox* b2 = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), false);
    DocBox* loose = AddBox(doc.get(), vec3(32, 0, 0), vec3(40, 8, 8), false);
    CEntity* owner = AddOwner(doc.get(), {b1, b2}, true);
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(Run(57634));

    std::unique_ptr<COrvexDoc> other = guard.NewDoc();
    ASSERT_TRUE(other);
    // The other document already has objects with the source's UIDs.
    for (int i = 0; i < 6; ++i)
        AddBox(other.get(), vec3(0, 0, 0), vec3(1, 1, 1), false);
    PasteViews otherViews;
    otherViews.SetActive(kTop, vec3(-1, 0, 0), vec3(0, 1, 0));
    other->SetViews(&otherViews);
    // Called directly, because the router only reaches the fixture's document.
    other->OnEditPaste();
    other->SetViews(nullptr);

    CEntity* copy = nullptr;
    std::vector<CMapObject*> brushes;
    for (CMapObject* o : Objects(other->GetSelectedObjectList())) {
        if (auto* e = dynamic_cast<CEntity*>(o))
            copy = e;
        else
            brushes.push_back(o);
    }
    ASSERT_TRUE(copy);
    ASSERT_EQ(brushes.size(), 2u);
    ASSERT_EQ(copy->GetOwnedCount(), 2);
    std::vector<int> owned(copy->GetOwnedUIDs(), copy->GetOwnedUIDs() + 2);
    std::vector<int> uids = {brushes[0]->GetUID(), brushes[1]->GetUID()};
    std::sort(owned.begin(), owned.end());
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(owned, uids);
    for (CMapObject* b : brushes)
        EXPECT_EQ(b->GetOwnerUID(), copy->GetUID());
    EXPECT_EQ(owner->GetOwnedCount(), 2) << "the original keeps its brushes";
    EXPECT_EQ(b1->GetOwnerUID(), owner->GetUID());
    (void)loose;
}

// AddOwner puts everything on the map first, and then only the entity is moved into the selection,
// so the copy holds an entity whose brushes were not copied.
TEST_F(EditDoc, AnEntityCopiedWithoutItsBrushesOwnsNothingAfterPaste)
{
    DocBox* b1 = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), false);
    CEntity* owner = AddOwner(doc.get(), {b1}, false);
    // Only the entity is selected (as a list move, not through its brushes).
    doc->AddObjectToSelection(owner);
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(Run(57634));
    ASSERT_TRUE(Run(57637));
    const std::vector<CMapObject*> pasted = Objects(doc->GetSelectedObjectList());
    ASSERT_EQ(pasted.size(), 1u);
    auto* copy = dynamic_cast<CEntity*>(pasted[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetOwnedCount(), 0) << "it must never claim the original's brush";
    EXPECT_EQ(b1->GetOwnerUID(), owner->GetUID());
}

// The copy holds the ungrouped box and two grouped ones. Each paste must put the ungrouped copy
// first and make a new group for the two grouped copies, leaving the original group untouched.
TEST_F(EditDoc, GroupedCopiesGetANewGroupPerPasteAfterTheUngroupedOnes)
{
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    DocBox* loose = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), true);
    DocBox* b = AddBox(doc.get(), vec3(16, 0, 0), vec3(24, 8, 8), true);
    CObjectGroup* five = AddGroup(doc.get(), {a, b});
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(Run(57634));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int before = doc->GetUIDOffset();
        ASSERT_TRUE(Run(57637));
        const std::vector<CMapObject*> pasted = Objects(doc->GetSelectedObjectList());
        ASSERT_EQ(pasted.size(), 3u);
        EXPECT_EQ(pasted[0]->GetGroupUID(), -1) << "ungrouped copies first";
        // For example, with UID offset N the three copies take N, N+1 and N+2, so the new group is
        // N+3 and is named "group N+3".
        const int groupUID = before + 3;  // after the three pasted objects
        CObjectGroup* group = doc->GroupForUID(groupUID);
        ASSERT_TRUE(group);
        EXPECT_STREQ(group->GetName(), CStringFormat("group %d", groupUID).c_str());
        EXPECT_EQ(pasted[1]->GetGroupUID(), groupUID);
        EXPECT_EQ(pasted[2]->GetGroupUID(), groupUID);
        ASSERT_EQ(group->GetMemberCount(), 2);
        EXPECT_EQ(group->GetMemberUIDs()[0], pasted[1]->GetUID());
        EXPECT_EQ(group->GetMemberUIDs()[1], pasted[2]->GetUID());
        EXPECT_NE(group->GetTreeItem(), nullptr);
    }
    EXPECT_EQ(five->GetMemberCount(), 2);
    EXPECT_EQ(five->GetMemberUIDs()[0], a->GetUID());
    (void)loose;
}

// Paste and clone both make a group for grouped copies. Undo must delete that group and its tree
// item, and redo must bring back the group as it was at undo time, with its later name, members in
// order, and tree items.
TEST_F(EditDoc, UndoOfAGroupedPasteOrCloneTakesAwayItsNewGroupAndRedoBringsItBack)
{
    struct Case {
        const char* name;
        std::function<bool()> step;
    };
    auto Groups = [this] {
        std::vector<CObjectGroup*> groups;
        for (CObjectGroup* g = doc->GetObjectGroupList()->head; g; g = static_cast<CObjectGroup*>(g->next))
            groups.push_back(g);
        return groups;
    };
    const Case cases[] = {
        {"paste", [this] { return Run(57637); }},
        {"clone", [this] { return doc->CloneSelectionInPlace(); }},
    };
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    DocBox* b = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), true);
    AddGroup(doc.get(), {a, b});
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(Run(57634));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->ClearSelection();
        doc->AddObjectToSelection(a);
        doc->AddObjectToSelection(b);
        doc->UpdateSelectionInterface();
        const size_t groupsBefore = Groups().size();
        ASSERT_TRUE(c.step());
        const std::vector<CMapObject*> made = Objects(doc->GetSelectedObjectList());
        ASSERT_EQ(made.size(), 2u);
        const int uid = made[0]->GetGroupUID();
        const std::vector<int32_t> members = {made[0]->GetUID(), made[1]->GetUID()};
        CObjectGroup* group = doc->GroupForUID(uid);
        ASSERT_TRUE(group);
        // A name the user gave it must come back too.
        group->SetName("copies");
        HTREEITEM item = group->GetTreeItem();

        ASSERT_TRUE(Run(57643));
        EXPECT_EQ(doc->GroupForUID(uid), nullptr) << "no empty group is left behind";
        EXPECT_EQ(Groups().size(), groupsBefore);
        EXPECT_NE(std::find(tree.deleted.begin(), tree.deleted.end(), item), tree.deleted.end());

        ASSERT_TRUE(Run(57644));
        group = doc->GroupForUID(uid);
        ASSERT_TRUE(group);
        EXPECT_STREQ(group->GetName(), "copies");
        EXPECT_EQ(std::vector<int32_t>(group->GetMemberUIDs(), group->GetMemberUIDs() + group->GetMemberCount()),
                  members);
        EXPECT_NE(group->GetTreeItem(), nullptr);
        for (int32_t m : members) {
            CMapObject* o = doc->ObjectForUID(m);
            ASSERT_TRUE(o);
            EXPECT_EQ(o->GetGroupUID(), uid);
            // Made again once the group was back, so under its item.
            ASSERT_NE(o->GetTreeItem(), nullptr);
            // The member's tree item handle must be larger than the group's, which the test takes
            // to mean the member's item was made after the group's.
            EXPECT_GT(reinterpret_cast<uintptr_t>(o->GetTreeItem()), reinterpret_cast<uintptr_t>(group->GetTreeItem()));
        }
    }
}

// Cloning records one step named "Clone". The clones take the selection at the originals'
// positions, and the two grouped clones share a new group. An empty selection clones nothing,
// returns false and records no step.
TEST_F(EditDoc, CloningInPlaceLeavesTheOriginalsDeselectedWithOneCloneStep)
{
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    DocBox* b = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), true);
    AddGroup(doc.get(), {a, b});
    doc->UpdateSelectionInterface();
    EXPECT_TRUE(doc->CloneSelectionInPlace());
    EXPECT_EQ(Undos(), 1);
    EXPECT_STREQ(LastUndo(), "Clone");
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    const std::vector<CMapObject*> clones = Objects(doc->GetSelectedObjectList());
    ASSERT_EQ(clones.size(), 2u);
    EXPECT_EQ(Vec(static_cast<DocBox*>(clones[0])->m_mins), Vec(a->m_mins));
    EXPECT_NE(clones[0]->GetGroupUID(), a->GetGroupUID());
    EXPECT_EQ(clones[0]->GetGroupUID(), clones[1]->GetGroupUID());

    doc->ClearSelection();
    EXPECT_FALSE(doc->CloneSelectionInPlace()) << "nothing to clone";
    EXPECT_EQ(Undos(), 1);
}

// Paste's state in the fixture's document depends only on the global clipboard source. Destroying
// that source clears sysClipboardDoc, which turns Paste off.
TEST_F(EditDoc, ClosingTheSourceDocumentDisablesPaste)
{
    std::unique_ptr<COrvexDoc> source = guard.NewDoc();
    AddBox(source.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    source->UpdateSelectionInterface();
    source->OnEditCopy();
    EXPECT_TRUE(Enabled(57637));
    source.reset();
    EXPECT_EQ(sysClipboardDoc, nullptr);
    EXPECT_FALSE(Enabled(57637));
}

// --- the command states and effects

TEST_F(EditDoc, EachCommandIsEnabledAsItsConditionsSay)
{
    struct Case {
        unsigned id;
        bool empty, selected, selectedTrack;
    };
    const Case cases[] = {
        {57634, false, true, false},  {35006, false, true, true},  {35017, false, true, true},
        {35086, true, true, true},    {35009, false, true, true},  {35067, true, true, true},
        {35051, true, true, true},    {35007, false, true, false}, {35008, false, true, false},
        {35010, false, true, true},   {35018, false, true, true},  {35011, false, true, true},
        {35023, false, true, false},  {35092, true, true, true},   {35069, false, true, true},
        {35019, false, true, false},  {35020, false, true, false}, {35021, false, true, false},
        {35016, false, true, false},  {35015, false, true, false}, {35012, false, true, false},
        {35013, false, true, false},  {35014, false, true, false}, {35088, true, true, true},
        {35089, true, true, true},    {35087, true, true, true},   {57635, false, false, false},
        {35097, false, false, false},
    };
    auto states = [&](int which) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            const bool expected = which == 0 ? c.empty : which == 1 ? c.selected : c.selectedTrack;
            EXPECT_EQ(Enabled(c.id), expected) << "state " << which;
        }
    };
    states(0);
    AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    doc->UpdateSelectionInterface();
    states(1);
    doc->StartTrackAnimationMode();
    states(2);
    // Track mode is left first, so only the texture view accounts for the flips being off.
    doc->SetInTrackAnimationMode(false);
    // Flip Horizontal and Vertical also need a view that is not the texture view.
    views.SetActive(kTexture, vec3(), vec3());
    EXPECT_FALSE(Enabled(35016));
    EXPECT_FALSE(Enabled(35015));
}

// Paste needs something copied and is off in the track-animation mode, also
// when run by its id (its key): nothing is pasted there.
TEST_F(EditDoc, PasteIsOffInTheTrackAnimationModeAlsoFromItsKey)
{
    // Paste runs by id too, so the test checks both that it reports disabled and that running it
    // changes nothing.
    AddBox(doc.get(), vec3(0, 0, 0), vec3(8.5, 8, 8), true);
    doc->UpdateSelectionInterface();
    EXPECT_FALSE(Enabled(57637)) << "nothing copied";
    ASSERT_TRUE(Run(57634));
    EXPECT_TRUE(Enabled(57637));
    // Selected objects sit in their own list, so the total counts both lists.
    const size_t objects = Objects(doc->GetObjectList()).size() + Objects(doc->GetSelectedObjectList()).size();
    const int undos = Undos();
    doc->StartTrackAnimationMode();
    ASSERT_TRUE(doc->IsInTrackAnimationMode());
    EXPECT_FALSE(Enabled(57637));
    EXPECT_FALSE(Run(57637));
    EXPECT_EQ(Objects(doc->GetObjectList()).size() + Objects(doc->GetSelectedObjectList()).size(), objects);
    EXPECT_EQ(Undos(), undos);
    doc->SetInTrackAnimationMode(false);
    EXPECT_TRUE(Enabled(57637)) << "on again once the mode ends";
}

// Asked from the document rather than through the router. Empty history gives the fallback texts;
// once Nudge Selection is recorded, Undo names it.
TEST_F(EditDoc, UndoTextNamesTheLastStepAndIsCutAt255Characters)
{
    CCmdUI ui(57643);
    doc->OnCmdMsg(57643, CCmdTarget::kUpdateCommandUI, &ui, nullptr);
    EXPECT_FALSE(ui.IsEnabled());
    EXPECT_STREQ(ui.GetText().c_str(), "Undo Action\tCtrl+Z");
    CCmdUI redo(57644);
    doc->OnCmdMsg(57644, CCmdTarget::kUpdateCommandUI, &redo, nullptr);
    EXPECT_STREQ(redo.GetText().c_str(), "Redo Action\tCtrl+Y");

    AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    doc->UpdateSelectionInterface();
    doc->NudgeSelection(8);
    CCmdUI after(57643);
    doc->OnCmdMsg(57643, CCmdTarget::kUpdateCommandUI, &after, nullptr);
    EXPECT_TRUE(after.IsEnabled());
    EXPECT_STREQ(after.GetText().c_str(), "Undo Nudge Selection\tCtrl+Z");

    // "Undo " plus 400 characters plus "\tCtrl+Z" would be 412 characters; the text is cut to 255.
    doc->GetUndoRedoManager()->GetUndoPosition()->SetTitle(std::string(400, 'x').c_str());
    CCmdUI longText(57643);
    doc->OnCmdMsg(57643, CCmdTarget::kUpdateCommandUI, &longText, nullptr);
    EXPECT_EQ(longText.GetText().GetLength(), 255);
}

// Hide records a "Selection Change" step and leaves nothing selected. Show All and Hide All record
// nothing, while Deselect and Delete each add one step.
TEST_F(EditDoc, DeleteDeselectAndHideRecordOneStepEach)
{
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    DocBox* b = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), true);
    doc->UpdateSelectionInterface();

    ASSERT_TRUE(Run(35009));  // Hide
    EXPECT_EQ(Undos(), 1);
    EXPECT_STREQ(LastUndo(), "Selection Change");
    EXPECT_FALSE(a->IsVisible() || b->IsVisible());
    EXPECT_EQ(doc->GetSelectedObjectList()->head, nullptr);
    EXPECT_FALSE(Run(35009)) << "disabled without a selection";

    ASSERT_TRUE(Run(35051));  // Show All
    EXPECT_TRUE(a->IsVisible() && b->IsVisible());
    EXPECT_EQ(Undos(), 1);

    Select(a);
    ASSERT_TRUE(Run(35017));  // Deselect
    EXPECT_EQ(Undos(), 2);
    EXPECT_FALSE(a->IsSelected());

    Select(b);
    const int uid = b->GetUID();
    ASSERT_TRUE(Run(35006));  // Delete
    EXPECT_EQ(Undos(), 3);
    EXPECT_STREQ(LastUndo(), "Delete");
    EXPECT_EQ(doc->ObjectForUID(uid), nullptr);
    // Undoing the delete puts the box back under its old UID.
    ASSERT_TRUE(Run(57643));
    EXPECT_NE(doc->ObjectForUID(uid), nullptr);

    ASSERT_TRUE(Run(35067));  // Hide All
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(Undos(), 3) << "Hide All records nothing";
}

// Make Group joins the selected boxes into one group without recording an undo step.
TEST_F(EditDoc, GroupCommands)
{
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    DocBox* b = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), true);
    DocBox* c = AddBox(doc.get(), vec3(16, 0, 0), vec3(24, 8, 8), false);
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(Run(35007));  // Make Group
    CObjectGroup* group = doc->GroupForUID(a->GetGroupUID());
    ASSERT_TRUE(group);
    EXPECT_EQ(b->GetGroupUID(), group->GetUID());
    EXPECT_EQ(Undos(), 0);

    // Select All In Group(s) from one member selects the other.
    doc->ClearSelection();
    Select(a);
    ASSERT_TRUE(Run(35011));
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());

    ASSERT_TRUE(Run(35010));  // Hide All In Group(s)
    EXPECT_FALSE(group->IsVisible());
    EXPECT_FALSE(a->IsVisible() || b->IsVisible());
    EXPECT_EQ(doc->GetSelectedObjectList()->head, nullptr);

    Select(a);
    ASSERT_TRUE(Run(35018));  // Show All In Group(s)
    EXPECT_TRUE(group->IsVisible() && b->IsVisible());

    ASSERT_TRUE(Run(35011));
    const int groupUID = group->GetUID();
    // Removing both selected members leaves the group empty, so it is deleted.
    ASSERT_TRUE(Run(35023));  // Remove From Group(s)
    EXPECT_EQ(a->GetGroupUID(), -1);
    EXPECT_EQ(doc->GroupForUID(groupUID), nullptr) << "the empty group goes";

    ASSERT_TRUE(Run(35008));  // Make Group and Hide
    EXPECT_FALSE(a->IsVisible());
    ASSERT_NE(doc->GroupForUID(a->GetGroupUID()), nullptr);
    EXPECT_FALSE(doc->GroupForUID(a->GetGroupUID())->IsVisible());

    // The check mark follows the document's groups-open flag, which the command toggles.
    CCmdUI open(35092);
    doc->OnCmdMsg(35092, CCmdTarget::kUpdateCommandUI, &open, nullptr);
    EXPECT_EQ(open.GetCheck(), 0);
    ASSERT_TRUE(Run(35092));
    EXPECT_TRUE(doc->AreGroupsOpen());
    CCmdUI opened(35092);
    doc->OnCmdMsg(35092, CCmdTarget::kUpdateCommandUI, &opened, nullptr);
    EXPECT_EQ(opened.GetCheck(), 1);
}

// The group has no member list, so hiding it hides no object and leaves a and b selected. The
// command must pass over that group and return.
TEST_F(EditDoc, HideAllInGroupsEndsWhenHidingAGroupLeavesAMemberSelected)
{
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    DocBox* b = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), true);
    // A group whose member list names nobody: hiding it reaches no object.
    auto* group = new CObjectGroup;
    doc->AssignUID(group);
    a->SetGroupUID(group->GetUID());
    b->SetGroupUID(group->GetUID());
    doc->GetObjectGroupList()->AddItem(group);
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(Run(35010));
    EXPECT_FALSE(group->IsVisible());
    EXPECT_TRUE(a->IsSelected() && b->IsSelected()) << "passed over, not hung on";
}

// The box and its helper together span (0,0,0) to (16,24,40), centre (8,12,20). In a top view,
// 35019, 35020 and 35021 mirror across x = 8, y = 12 and z = 20, turning (8,16,32) into (0,16,32),
// (8,0,32) and (8,16,0). Flip Horizontal (35016) mirrors along the view's left axis (x in the
// front view, y in the left view), and Flip Vertical (35015) along its up axis.
TEST_F(EditDoc, FlipsMirrorAlongTheAxisTheViewGives)
{
    struct Case {
        unsigned id;
        int kind;
        vec3 left, up;
        V3 mins;
    };
    // One box (8,16,32)-(16,24,40) and another (0,0,0)-(8,8,8); centre (8,12,20).
    const Case cases[] = {
        {35019, kTop, vec3(-1, 0, 0), vec3(0, 1, 0), {0, 16, 32}},
        {35020, kTop, vec3(-1, 0, 0), vec3(0, 1, 0), {8, 0, 32}},
        {35021, kTop, vec3(-1, 0, 0), vec3(0, 1, 0), {8, 16, 0}},
        {35016, kFront, vec3(-1, 0, 0), vec3(0, 0, 1), {0, 16, 32}},
        {35016, kLeft, vec3(0, 1, 0), vec3(0, 0, 1), {8, 0, 32}},
        {35015, kFront, vec3(-1, 0, 0), vec3(0, 0, 1), {8, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        doc->ClearSelection();
        auto* box = new FlipBox(vec3(8, 16, 32), vec3(16, 24, 40));
        doc->AssignUID(box);
        doc->AddObjectToSelection(box);
        AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
        doc->UpdateSelectionInterface();
        views.SetActive(c.kind, c.left, c.up);
        const int undos = Undos();
        ASSERT_TRUE(Run(c.id));
        EXPECT_EQ(Undos(), undos + 1);
        EXPECT_EQ(Vec(box->m_mins), c.mins);
    }
    // The last case run is 35015, so the newest step is its "Flip Vertical".
    EXPECT_STREQ(LastUndo(), "Flip Vertical");
}

// The box's centre (20,0,4) turns about the selection's centre (0,0,4). 35012 takes it to
// (0,-20,4) and 35013 back to (20,0,4). 35014 moves it half a turn to (-20,0,4), and a second
// 35014 returns it, giving four steps in all.
TEST_F(EditDoc, RotateTurnsAboutTheViewAxisAndTwoHalfTurnsRestore)
{
    auto* box = new FlipBox(vec3(16, -4, 0), vec3(24, 4, 8));
    doc->AssignUID(box);
    doc->AddObjectToSelection(box);
    AddBox(doc.get(), vec3(-24, -4, 0), vec3(-16, 4, 8), true);
    doc->UpdateSelectionInterface();
    // Top view, forward -Z: +90 degrees about -Z takes +X to -Y (clockwise
    // seen from above), around the selection's centre (0, 0, 4).
    ASSERT_TRUE(Run(35012));
    EXPECT_STREQ(LastUndo(), "Rotate 90\xC2\xBA CW");
    EXPECT_EQ(box->turns, 1);
    auto near = [](const vec3& a, const vec3& b) {
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
    };
    EXPECT_TRUE(near(box->GetObjectWorldPos(), vec3(0, -20, 4))) << Vec(box->GetObjectWorldPos());
    ASSERT_TRUE(Run(35013));
    EXPECT_TRUE(near(box->GetObjectWorldPos(), vec3(20, 0, 4))) << Vec(box->GetObjectWorldPos());
    ASSERT_TRUE(Run(35014));
    EXPECT_TRUE(near(box->GetObjectWorldPos(), vec3(-20, 0, 4))) << Vec(box->GetObjectWorldPos());
    ASSERT_TRUE(Run(35014));
    EXPECT_TRUE(near(box->GetObjectWorldPos(), vec3(20, 0, 4))) << Vec(box->GetObjectWorldPos());
    EXPECT_EQ(Undos(), 4);

    // Without an active view nothing turns and nothing is recorded.
    views.active = -1;
    Run(35012);
    EXPECT_EQ(Undos(), 4);
}

TEST_F(EditDoc, VerticesAndFacesAreExclusiveAndChecked)
{
    auto check = [&](unsigned id) {
        CCmdUI ui(id);
        doc->OnCmdMsg(id, CCmdTarget::kUpdateCommandUI, &ui, nullptr);
        return ui.GetCheck();
    };
    // Face and vertex editing exclude each other, and running a mode's command again while it is
    // on turns it off.
    ASSERT_TRUE(Run(35089));
    EXPECT_TRUE(doc->IsEditingFaces());
    EXPECT_EQ(check(35089), 1);
    ASSERT_TRUE(Run(35088));  // leaves face mode first
    EXPECT_TRUE(doc->IsEditingVerts());
    EXPECT_FALSE(doc->IsEditingFaces());
    EXPECT_EQ(check(35088), 1);
    EXPECT_EQ(check(35089), 0);
    ASSERT_TRUE(Run(35088));
    EXPECT_FALSE(doc->IsEditingVerts() || doc->IsEditingFaces());
}

// The entered UID names the entity, so the selection is replaced by the entity and both of its
// brushes, the other box is deselected, and one step is recorded.
TEST_F(EditDoc, SelectObjectByUIDReplacesTheSelectionWithTheEntityAndItsBrushes)
{
    DocBox* other = AddBox(doc.get(), vec3(64, 0, 0), vec3(72, 8, 8), true);
    DocBox* b1 = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), false);
    DocBox* b2 = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), false);
    CEntity* owner = AddOwner(doc.get(), {b1, b2}, false);
    doc->UpdateSelectionInterface();
    ScriptedPrompts prompts;
    prompts.ExpectLine(CStringFormat("%d", owner->GetUID()).c_str());
    ASSERT_TRUE(Run(35086));
    EXPECT_TRUE(owner->IsSelected());
    EXPECT_TRUE(b1->IsSelected() && b2->IsSelected());
    EXPECT_FALSE(other->IsSelected());
    EXPECT_EQ(Undos(), 1);

    // A UID nobody has says so and changes nothing; a cancelled line does
    // nothing.
    prompts.ExpectLine("999");
    prompts.ExpectBox(IDOK);
    prompts.ExpectLine("", false);
    ASSERT_TRUE(Run(35086));
    ASSERT_TRUE(Run(35086));
    EXPECT_EQ(Undos(), 1);
    EXPECT_TRUE(owner->IsSelected());
    EXPECT_TRUE(b1->IsSelected() && b2->IsSelected());
    EXPECT_TRUE(prompts.AllUsed());
    ASSERT_EQ(prompts.Shown().size(), 4u);
    EXPECT_EQ(prompts.Shown()[0], "Select Object By UID|The UID of the object to select (a whole number):");
    EXPECT_EQ(prompts.Shown()[2], "Select Object By UID|No object has the UID 999.");
}

namespace {
// A panel that keeps the UIDs of the selection it was last asked to show.
class SelectionPanel : public IPropertyPanel {
public:
    // Both calls only store the document that UpdateSelection later reads.
    void SetDocument(COrvexDoc* d) override { doc = d; }
    void StoreDocument(COrvexDoc* d) override { doc = d; }
    // Copies the sorted UIDs of the stored document's selection, or an empty list with no
    // document, and counts the calls.
    void UpdateSelection() override
    {
        shown = doc ? SelectedUIDs(doc) : std::vector<int>{};
        ++updates;
    }
    void PropChange(const char*) override {}
    void SelectProp(const char*) override {}
    static std::vector<int> SelectedUIDs(COrvexDoc* d)
    {
        std::vector<int> uids;
        for (CMapObject* o : Objects(d->GetSelectedObjectList()))
            uids.push_back(o->GetUID());
        std::sort(uids.begin(), uids.end());
        return uids;
    }
    COrvexDoc* doc = nullptr;
    std::vector<int> shown;
    int updates = 0;
};
}  // namespace

// Every command that changes what is selected has the panel show the new
// selection, in the order a user might run them.
TEST_F(EditDoc, EverySelectionCommandHasThePanelShowTheSelectionItLeaves)
{
    SelectionPanel panel;
    sysPropertyPanel = &panel;
    ScriptedPrompts prompts;
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    DocBox* b = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), true);
    DocBox* c = AddBox(doc.get(), vec3(16.5, 0, 0), vec3(24, 8, 8), false);
    DocBox* d = AddBox(doc.get(), vec3(32, 0, 0), vec3(40, 8, 8), false);
    AddGroup(doc.get(), {a, b});
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();

    struct Step {
        const char* what;
        unsigned id;
        std::function<void()> before;
    };
    const std::vector<Step> steps = {
        {"Select Object By UID", 35086,
         [&] { prompts.ExpectLine(CStringFormat("%d", c->GetUID()).c_str()); }},
        {"Select Object By UID, another", 35086,
         [&] { prompts.ExpectLine(CStringFormat("%d", a->GetUID()).c_str()); }},
        {"Select All In Group(s)", 35011, {}},
        {"Hide All In Group(s)", 35010, {}},
        {"Show All", 35051, {}},
        {"Select Object By UID, to hide", 35086,
         [&] { prompts.ExpectLine(CStringFormat("%d", d->GetUID()).c_str()); }},
        {"Hide", 35009, {}},
        {"Undo of the hide", 57643, {}},
        {"Redo of the hide", 57644, {}},
        {"Show All, again", 35051, {}},
        {"Select Object By UID, before Hide All", 35086,
         [&] { prompts.ExpectLine(CStringFormat("%d", b->GetUID()).c_str()); }},
        {"Hide All", 35067, {}},
        {"Show All, after Hide All", 35051, {}},
        {"Select Object By UID, to group", 35086,
         [&] { prompts.ExpectLine(CStringFormat("%d", c->GetUID()).c_str()); }},
        {"Make Group and Hide", 35008, {}},
        {"Select Object By UID, to deselect", 35086,
         [&] { prompts.ExpectLine(CStringFormat("%d", d->GetUID()).c_str()); }},
        {"Deselect", 35017, {}},
        {"Undo of the deselect", 57643, {}},
        {"Delete", 35006, {}},
        {"Undo of the delete", 57643, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before)
            step.before();
        const std::vector<int> before = SelectionPanel::SelectedUIDs(doc.get());
        ASSERT_TRUE(Run(step.id));
        const std::vector<int> after = SelectionPanel::SelectedUIDs(doc.get());
        EXPECT_EQ(panel.shown, after) << (before == after ? "(the selection stayed)" : "(the selection changed)");
    }
    EXPECT_TRUE(prompts.AllUsed());
    sysPropertyPanel = nullptr;
}

// --- object menus

namespace {
class RecordingMenu : public CObjectMenu {
public:
    // Records each item id it is asked to run.
    void OnMenuItem(int id) override { ran.push_back(id); }
    // Item 7 is reported disabled, and every other item enabled.
    void OnUpdateCmdUI(int id, CCmdUI* cmdUI) override { cmdUI->Enable(id != 7); }
    std::vector<int> ran;
};
}  // namespace

// Ids from 33000 to 34999 go to the current object menu as item id - 33000, so 34999 reaches item
// 1999. Item 7 is disabled, so 33007 neither runs nor reports success.
TEST_F(EditDoc, ObjectMenuIdsReachTheCurrentMenuAndAreSwallowedWithNone)
{
    RecordingMenu menu;
    sysObjectMenu = &menu;
    struct Case {
        unsigned id;
        bool runs;
        int item;
    };
    const Case cases[] = {{33005, true, 5}, {33000, true, 0}, {34999, true, 1999}, {33007, false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        menu.ran.clear();
        EXPECT_EQ(Run(c.id), c.runs);
        EXPECT_EQ(menu.ran, c.runs ? std::vector<int>{c.item} : std::vector<int>{});
    }
    // Beyond the range the document's own map answers (35006 Delete).
    menu.ran.clear();
    // 35000 lies past the range and has no handler in the document's own map, so the call reports
    // it unhandled.
    EXPECT_FALSE(doc->OnCmdMsg(35000, CCmdTarget::kCommand, nullptr, nullptr));
    EXPECT_TRUE(menu.ran.empty());

    sysObjectMenu = nullptr;
    // With no object menu, ids in the range are still claimed, both as commands and as update
    // requests, so nothing else handles them.
    EXPECT_TRUE(doc->OnCmdMsg(33005, CCmdTarget::kCommand, nullptr, nullptr)) << "swallowed";
    CCmdUI ui(33005);
    EXPECT_TRUE(doc->OnCmdMsg(33005, CCmdTarget::kUpdateCommandUI, &ui, nullptr));
}

namespace {
class WindowDialogs : public IDocDialogs {
public:
    // Installs itself as the global dialogs for its lifetime and puts the previous ones back when
    // destroyed.
    WindowDialogs() { m_previous = sysDocDialogs, sysDocDialogs = this; }
    ~WindowDialogs() override { sysDocDialogs = m_previous; }
    void HideCheckMap() override {}
    void ResetCheckMap() override {}
    void ClearTrackAnimation() override {}
    bool ChooseGameType(const char*, const char*, CString*) override { return false; }
    void BuildPluginMenus(COrvexDoc*) override {}
    bool IsObjectPropertiesShown() override { return shown; }
    void ShowObjectProperties(bool show) override { shown = show; }
    bool shown = false;

private:
    IDocDialogs* m_previous;
};

// Keeps the last text set on the window button.
class ButtonPanel : public IPropertyPanel {
public:
    void SetDocument(COrvexDoc*) override {}
    void UpdateSelection() override {}
    void PropChange(const char*) override {}
    void SelectProp(const char*) override {}
    void SetWindowButtonText(const char* text) override { button = text; }
    std::string button;
};
}  // namespace

// Each run flips whether the properties window is shown, and the button reads ">" while it is
// shown and "<" while it is hidden.
TEST_F(EditDoc, PropertiesTogglesTheWindowAndTheButtonText)
{
    WindowDialogs dialogs;
    ButtonPanel panel;
    sysPropertyPanel = &panel;
    ASSERT_TRUE(Run(35087));
    EXPECT_TRUE(dialogs.shown);
    EXPECT_EQ(panel.button, ">");
    ASSERT_TRUE(Run(35087));
    EXPECT_FALSE(dialogs.shown);
    EXPECT_EQ(panel.button, "<");
    sysPropertyPanel = nullptr;
}

TEST_F(EditDoc, GroupedObjectsPastedIntoAnotherDocumentFormAGroupThere)
{
    DocBox* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(8, 8, 8), true);
    DocBox* b = AddBox(doc.get(), vec3(8, 0, 0), vec3(16, 8, 8), true);
    AddGroup(doc.get(), {a, b});
    doc->UpdateSelectionInterface();
    doc->OnEditCopy();

    std::unique_ptr<COrvexDoc> other = guard.NewDoc();
    ASSERT_TRUE(other);
    // The second document starts without groups, so the pasted pair must create exactly one group
    // there, while the source keeps only its own.
    other->OnEditPaste();  // no views: the copies land where they were copied
    const std::vector<CMapObject*> pasted = Objects(other->GetSelectedObjectList());
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(Vec(static_cast<DocBox*>(pasted[0])->m_mins), Vec(a->m_mins));
    CObjectGroup* group = other->GroupForUID(pasted[0]->GetGroupUID());
    ASSERT_TRUE(group);
    EXPECT_EQ(group, other->GetObjectGroupList()->head);
    EXPECT_EQ(group->next, nullptr);
    EXPECT_EQ(pasted[1]->GetGroupUID(), group->GetUID());
    EXPECT_EQ(doc->GetObjectGroupList()->head->next, nullptr) << "the source gains no group";
}
