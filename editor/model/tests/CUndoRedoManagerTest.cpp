// Undo and redo: every action kind returns the document to the same state,
// the 64-action cap and the redo branch, menu texts, and the stored history
// written, read back, cut off and holding unknown classes.
#include <gtest/gtest.h>

#include <climits>

#include <functional>
#include <string>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CCreateUndoRedoAction.h"
#include "editor/model/CDeleteUndoRedoAction.h"
#include "editor/model/CDeselectUndoRedoAction.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/CLinkUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CPasteUndoRedoAction.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/CUnlinkUndoRedoAction.h"
#include "editor/model/MapFile.h"
#include "editor/model/tests/DocTestSupport.h"
#include "foundation/CCmdUI.h"
#include "foundation/CFile.h"

namespace {
// Written by WriteHistory and checked by ReadHistory, so each round trip uses one value on both
// sides.
constexpr int kVersion = 1;

// An action that only carries its title.
class TitledAction : public CDeselectUndoRedoAction {
public:
    explicit TitledAction(const char* title) { SetTitle(title); }
};

// Walks the manager's action list from head to tail, which is oldest first: after 70 additions the
// front is "6" and the back is "69".
std::vector<std::string> Titles(CUndoRedoManager* m)
{
    std::vector<std::string> titles;
    for (CUndoRedoAction* a = m->GetActionList()->head; a; a = static_cast<CUndoRedoAction*>(a->next))
        titles.push_back(a->GetTitle());
    return titles;
}

// Writes the whole history into a memory file and returns its bytes, so tests can compare two
// writes byte for byte.
std::vector<uint8_t> WriteHistory(COrvexDoc* doc)
{
    CMemFile file;
    doc->GetUndoRedoManager()->WriteUndoHistoryToFile(&file, doc, kVersion);
    return file.Data();
}

// The read is expected to report success for every input the tests give it, including cut-off
// files and records that cannot be read; those cases are judged by which actions were kept.
void ReadHistory(COrvexDoc* doc, const std::vector<uint8_t>& bytes)
{
    CMemFile file(bytes);
    EXPECT_TRUE(doc->GetUndoRedoManager()->ReadUndoHistroryFromFile(&file, doc, kVersion));
}

// A document with four boxes, two of them selected.
struct Scene {
    // Box i spans x from 10*i to 10*i+8, and only boxes 2 and 3 start selected. For example, box 2
    // has mins (20,0,0), which is the stored position checked after a round trip.
    explicit Scene(DocGameGuard& guard) : doc(guard.NewDoc())
    {
        for (int i = 0; i < 4; ++i)
            boxes.push_back(AddBox(doc.get(), vec3(float(i * 10), 0, 0), vec3(float(i * 10 + 8), 8, 8), i >= 2));
    }
    std::unique_ptr<COrvexDoc> doc;
    std::vector<DocBox*> boxes;
};

// Moves each selected object by delta and records nothing itself, so callers record the generic
// action first to keep the positions from before the move.
void MoveSelection(COrvexDoc* doc, const vec3& delta)
{
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        o->SetObjectWorldPos(o->GetObjectWorldPos() + delta, doc);
}
}  // namespace

// Each case records its action before making its change. Undo and redo then run twice each, so the
// document must reach exactly the same state on every pass, not just the first.
TEST(UndoActions, EveryKindUndoesAndRedoesToTheSameDocumentState)
{
    struct Case {
        const char* name;
        // Records the action and makes the change it stands for.
        std::function<void(COrvexDoc*)> edit;
    };
    const Case cases[] = {
        {"generic move",
         [](COrvexDoc* doc) {
             // The generic action snapshots the selected boxes 2 and 3 before MoveSelection shifts
             // them by (5,6,7).
             doc->GenericUndoRedoFromSelection()->SetTitle("Drag");
             MoveSelection(doc, vec3(5, 6, 7));
         }},
        {"selection change",
         [](COrvexDoc* doc) {
             // Recorded before the selection changes, so the old selection (boxes 2 and 3) is what
             // undo brings back; box 0 becomes the only selected object.
             doc->MakeUndoDeselectAction();
             doc->ClearSelection();
             doc->AddObjectToSelection(doc->ObjectForUID(0));
         }},
        {"create",
         [](COrvexDoc* doc) {
             DocBox* made = new DocBox(vec3(100, 100, 100), vec3(110, 110, 110));
             // The UID and unique name are set before the action is recorded, so the action holds
             // an object that is already named and numbered.
             doc->AssignUID(made);
             made->SetName(doc->MakeUniqueObjectName(made));
             doc->MakeUndoCreateAction("Create Box", made);
             doc->ClearSelection();
             doc->AddObjectToMap(made);
             doc->AddObjectToSelection(made);
         }},
        {"delete",
         [](COrvexDoc* doc) {
             // Recorded before DeleteSelection, so the action captures the selected boxes while
             // they still exist.
             doc->MakeUndoDeleteAction();
             doc->DeleteSelection();
         }},
        {"paste",
         [](COrvexDoc* doc) {
             // The list does not own its items (false), so the boxes are only linked into it long
             // enough for InitUndo to read them.
             CLinkedList<CMapObject> pasted(false);
             std::vector<DocBox*> made;
             for (int i = 0; i < 2; ++i) {
                 DocBox* box = new DocBox(vec3(50, float(i), 0), vec3(60, float(i) + 1, 1));
                 doc->AssignUID(box);
                 box->SetName(CStringFormat("pasted %d", i));
                 made.push_back(box);
                 pasted.AddItem(box);
             }
             CPasteUndoRedoAction* action = new CPasteUndoRedoAction;
             // InitUndo sees the pasted boxes and the selection that the paste replaces, so undo
             // can remove the copies and restore boxes 2 and 3.
             action->InitUndo(&pasted, doc->GetSelectedObjectList(), doc);
             action->SetTitle("Paste Objects");
             // Emptying the list and resetting each box's links and inList makes the boxes
             // unlisted again before AddObjectToMap and AddObjectToSelection put them into the
             // document's lists.
             pasted.head = pasted.tail = nullptr;
             for (DocBox* b : made) {
                 b->prev = b->next = nullptr;
                 b->inList = nullptr;
             }
             doc->AddUndoItem(action);
             doc->ClearSelection();
             for (DocBox* b : made) {
                 doc->AddObjectToMap(b);
                 doc->AddObjectToSelection(b);
             }
         }},
    };
    for (const Case& c : cases) {
        DocGameGuard guard;
        Scene scene(guard);
        COrvexDoc* doc = scene.doc.get();
        const std::string before = DocState(doc);
        c.edit(doc);
        const std::string after = DocState(doc);
        ASSERT_NE(before, after) << c.name;
        // Taken after the edit: redo must re-create objects under the UIDs they already had rather
        // than assigning new ones, so the offset must not move.
        const int nextUID = doc->GetUIDOffset();

        doc->OnEditUndo();
        EXPECT_EQ(DocState(doc), before) << c.name;
        doc->OnEditRedo();
        EXPECT_EQ(DocState(doc), after) << c.name;
        doc->OnEditUndo();
        EXPECT_EQ(DocState(doc), before) << c.name << " (second undo)";
        doc->OnEditRedo();
        EXPECT_EQ(DocState(doc), after) << c.name << " (second redo)";
        EXPECT_EQ(doc->GetUIDOffset(), nextUID) << c.name << ": re-created objects keep their UIDs";
    }
}

TEST(UndoActions, LinkAndUnlinkPutTheEntityAndItsOwnershipBack)
{
    DocGameGuard guard;
    Scene scene(guard);
    COrvexDoc* doc = scene.doc.get();
    // Link: a new entity owns the selected boxes.
    CEntity* entity = new CEntity;
    doc->AssignUID(entity);
    entity->SetName("owner");
    // The entity takes over the currently selected boxes 2 and 3. The link action is recorded only
    // after the entity is on the map.
    entity->OwnObjectList(doc, doc->GetSelectedObjectList());
    doc->AddObjectToMap(entity);
    doc->MakeUndoLinkAction(entity);
    ASSERT_EQ(scene.boxes[2]->GetOwnerUID(), entity->GetUID());

    doc->OnEditUndo();
    EXPECT_EQ(doc->ObjectForUID(entity->GetUID()), nullptr);
    // An owner UID of -1 means the box is owned by no entity.
    EXPECT_EQ(scene.boxes[2]->GetOwnerUID(), -1);
    EXPECT_EQ(scene.boxes[3]->GetOwnerUID(), -1);
    EXPECT_EQ(doc->ObjectForUID(scene.boxes[3]->GetUID()), scene.boxes[3]) << "the owned boxes stay";
    doc->OnEditRedo();
    EXPECT_EQ(doc->ObjectForUID(entity->GetUID()), entity);
    EXPECT_EQ(scene.boxes[2]->GetOwnerUID(), entity->GetUID());
    EXPECT_TRUE(entity->IsSelected());

    // Unlink: the entity leaves, its boxes stay.
    doc->ClearSelection();
    const std::string beforeUnlink = DocState(doc);
    // The order is unlink, then detach, then record, so the unlink action captures an entity that
    // is already off the map.
    entity->UnlinkOwnedObjects(doc);
    doc->DetachObject(entity);
    doc->MakeUndoUnlinkAction(entity);
    const std::string unlinked = DocState(doc);
    doc->OnEditUndo();
    EXPECT_EQ(doc->ObjectForUID(entity->GetUID()), entity);
    EXPECT_EQ(scene.boxes[3]->GetOwnerUID(), entity->GetUID());
    EXPECT_TRUE(scene.boxes[3]->IsSelected()) << "putting the entity back selects it with its boxes";
    // Apart from which objects are selected, redo and undo give the states
    // before and after the unlink again.
    doc->OnEditRedo();
    // Undo of the unlink reselects the entity and its boxes, so the selection is cleared before
    // each comparison to leave only the rest of the state.
    doc->ClearSelection();
    EXPECT_EQ(DocState(doc), unlinked);
    doc->OnEditUndo();
    doc->ClearSelection();
    EXPECT_EQ(DocState(doc), beforeUnlink);
}

// 70 actions are added to a cap of 64, so the six oldest ("0" to "5") are dropped. The undo
// position then points at the newest action and there is nothing to redo.
TEST(UndoHistory, KeepsTheNewest64AndDropsTheRedoBranch)
{
    CUndoRedoManager m;
    for (int i = 0; i < 70; ++i)
        m.AddUndoItem(new TitledAction(std::to_string(i).c_str()));
    EXPECT_EQ(m.GetUndoHistoryCount(), 64);
    std::vector<std::string> titles = Titles(&m);
    ASSERT_EQ(titles.size(), 64u);
    EXPECT_EQ(titles.front(), "6");
    EXPECT_EQ(titles.back(), "69");
    EXPECT_STREQ(m.GetUndoPosition()->GetTitle(), "69");
    EXPECT_EQ(m.GetRedoPosition(), nullptr);

    COrvexDoc doc;
    // After two undos the redo position is "68". Adding "new" drops both "68" and "69" from the
    // redo branch: 64 - 2 + 1 = 63 actions.
    m.PerformUndo(&doc);
    m.PerformUndo(&doc);
    EXPECT_STREQ(m.GetRedoPosition()->GetTitle(), "68");
    m.AddUndoItem(new TitledAction("new"));
    EXPECT_EQ(m.GetUndoHistoryCount(), 63);
    EXPECT_EQ(Titles(&m).back(), "new");
    // The kept actions "6" to "67" fill indices 0 to 61, so index 61 holds "67" and "new" follows
    // at 62.
    EXPECT_EQ(Titles(&m)[61], "67");

    // Once everything is undone, adding an action discards the whole list, because every earlier
    // action was on the redo side.
    while (m.GetUndoPosition())
        m.PerformUndo(&doc);
    m.AddUndoItem(new TitledAction("only"));
    EXPECT_EQ(Titles(&m), (std::vector<std::string>{"only"}));
    EXPECT_EQ(m.GetUndoHistoryCount(), 1);
}

// With an empty history both menu entries are disabled and show the fallback word "Action". A
// 5000-character title then appears whole in the redo text.
TEST(UndoHistory, MenuTextsCarryTheWholeTitle)
{
    CUndoRedoManager m;
    COrvexDoc doc;
    CCmdUI undo(1), redo(2);
    m.UpdateUndoMenu(&undo);
    m.UpdateRedoMenu(&redo);
    EXPECT_FALSE(undo.IsEnabled());
    EXPECT_STREQ(undo.GetText(), "Undo Action\tCtrl+Z");
    EXPECT_FALSE(redo.IsEnabled());
    EXPECT_STREQ(redo.GetText(), "Redo Action\tCtrl+Y");

    m.AddUndoItem(new TitledAction("Drag"));
    m.UpdateUndoMenu(&undo);
    EXPECT_TRUE(undo.IsEnabled());
    EXPECT_STREQ(undo.GetText(), "Undo Drag\tCtrl+Z");

    const std::string longTitle(5000, 'x');
    m.AddUndoItem(new TitledAction(longTitle.c_str()));
    // Undoing makes the long-titled action the redo position, which is what UpdateRedoMenu reads.
    m.PerformUndo(&doc);
    m.UpdateRedoMenu(&redo);
    EXPECT_TRUE(redo.IsEnabled());
    EXPECT_EQ(std::string(redo.GetText()), "Redo " + longTitle + "\tCtrl+Y");
}

// Four actions are recorded, and the create is then undone. Undo therefore points at "Delete" and
// redo at "Create", and both positions must survive a write and read into a second document that
// has the same four boxes.
TEST(UndoHistory, WrittenHistoryReadsBackWithItsActionsAndPositions)
{
    DocGameGuard guard;
    Scene scene(guard);
    COrvexDoc* doc = scene.doc.get();
    doc->GenericUndoRedoFromSelection()->SetTitle("Drag");
    MoveSelection(doc, vec3(1, 2, 3));
    doc->MakeUndoDeselectAction();
    doc->MakeUndoDeleteAction();
    doc->DeleteSelection();
    DocBox* made = new DocBox(vec3(0, 0, 0), vec3(1, 1, 1));
    doc->AssignUID(made);
    doc->MakeUndoCreateAction("Create", made);
    doc->AddObjectToSelection(made);
    // While undone, the create holds its box outside the document, so the box is written out with
    // the action.
    doc->OnEditUndo();  // the create now holds its object
    const std::vector<uint8_t> bytes = WriteHistory(doc);

    DocGameGuard guard2;
    Scene copy(guard2);
    ReadHistory(copy.doc.get(), bytes);
    CUndoRedoManager* m = copy.doc->GetUndoRedoManager();
    EXPECT_EQ(Titles(m), (std::vector<std::string>{"Drag", "Selection Change", "Delete", "Create"}));
    EXPECT_EQ(m->GetUndoHistoryCount(), 4);
    EXPECT_STREQ(m->GetUndoPosition()->GetTitle(), "Delete");
    EXPECT_STREQ(m->GetRedoPosition()->GetTitle(), "Create");
    auto* create = dynamic_cast<CCreateUndoRedoAction*>(m->GetRedoPosition());
    ASSERT_NE(create, nullptr);
    ASSERT_NE(create->GetHeldObject(), nullptr);
    EXPECT_EQ(create->GetHeldObject()->GetUID(), made->GetUID());
    auto* generic = dynamic_cast<CGenericUndoRedoAction*>(m->GetActionList()->head);
    ASSERT_NE(generic, nullptr);
    // The generic action stores the UIDs of the selected boxes 2 and 3, and copies of them as they
    // were before the move. Box 2's stored mins are therefore (20,0,0), not the moved (21,2,3).
    EXPECT_EQ(generic->GetUIDs(), (std::vector<int>{2, 3}));
    auto* stored = static_cast<DocBox*>(generic->GetUndoList()->head);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Vec(stored->m_mins), Vec(vec3(20, 0, 0)));

    // The same bytes again: writing what was read gives the same history.
    EXPECT_EQ(WriteHistory(copy.doc.get()), bytes);
}

// Each case records one action of one class id (1 to 7), writes it, reads it into a fresh scene,
// and checks that writing again gives the same bytes. The copy scene reuses the same guard as the
// source.
TEST(UndoHistory, EveryKindWritesAndReadsBackTheSameRecord)
{
    struct Case {
        const char* name;
        int classId;
        std::function<void(COrvexDoc*)> record;
        // For example, undoing a link takes the entity out of the document, so the link action
        // holds it when written.
        bool undoFirst;  // so that the action holds an object when written
    };
    auto makeEntity = [](COrvexDoc* doc) {
        CEntity* entity = new CEntity;
        doc->AssignUID(entity);
        entity->SetName("owner");
        entity->OwnObjectList(doc, doc->GetSelectedObjectList());
        doc->AddObjectToMap(entity);
        return entity;
    };
    const Case cases[] = {
        {"generic", 1, [](COrvexDoc* d) { d->GenericUndoRedoFromSelection()->SetTitle("Drag"); }, true},
        {"deselect", 2, [](COrvexDoc* d) { d->MakeUndoDeselectAction(); }, true},
        {"create held", 3,
         [](COrvexDoc* d) {
             DocBox* made = new DocBox(vec3(1, 2, 3), vec3(4, 5, 6));
             d->AssignUID(made);
             d->MakeUndoCreateAction("Create", made);
             d->AddObjectToSelection(made);
         },
         true},
        {"delete", 4, [](COrvexDoc* d) { d->MakeUndoDeleteAction(); }, false},
        {"paste", 5,
         [](COrvexDoc* d) {
             CPasteUndoRedoAction* action = new CPasteUndoRedoAction;
             // The selection stands in for the pasted list and the object list for the previous
             // selection; the case only needs some data to round-trip.
             action->InitUndo(d->GetSelectedObjectList(), d->GetObjectList(), d);
             action->SetTitle("Paste Objects");
             d->AddUndoItem(action);
         },
         false},
        {"link held", 6, [&](COrvexDoc* d) { d->MakeUndoLinkAction(makeEntity(d)); }, true},
        {"unlink held", 7,
         [&](COrvexDoc* d) {
             CEntity* entity = makeEntity(d);
             entity->UnlinkOwnedObjects(d);
             d->DetachObject(entity);
             // After detach, the unlink action already holds the entity, so this case writes it
             // without an undo first.
             d->MakeUndoUnlinkAction(entity);
         },
         false},
    };
    for (const Case& c : cases) {
        DocGameGuard guard;
        Scene scene(guard);
        c.record(scene.doc.get());
        if (c.undoFirst)
            scene.doc->OnEditUndo();
        const std::vector<uint8_t> bytes = WriteHistory(scene.doc.get());

        Scene copy(guard);
        ReadHistory(copy.doc.get(), bytes);
        CUndoRedoManager* m = copy.doc->GetUndoRedoManager();
        ASSERT_EQ(m->GetUndoHistoryCount(), 1) << c.name;
        CUndoRedoAction* read = m->GetActionList()->head;
        EXPECT_EQ(read->GetClass(), c.classId) << c.name;
        EXPECT_STREQ(read->GetTitle(), scene.doc->GetUndoRedoManager()->GetActionList()->head->GetTitle()) << c.name;
        EXPECT_EQ(WriteHistory(copy.doc.get()), bytes) << c.name << ": every field read back as written";
    }
}

// Stored undo and redo indices count from the first stored action. When more than 64 are stored,
// only the newest 64 are kept and the indices shift down by total - 64. For example, with 80
// stored the shift is 16, so 70 becomes 54, and 10 falls among the dropped actions and gives none.
TEST(UndoHistory, ALongHistoryKeepsTheNewest64WithShiftedPositions)
{
    struct Case {
        int total, undoIndex, redoIndex;
        int expectUndo, expectRedo;  // -1: none
    };
    const Case cases[] = {
        {80, 70, 71, 54, 55},
        {80, 10, 11, -1, -1},
        {80, 79, -1, 63, -1},
        {5, 2, 3, 2, 3},
        {5, 7, -1, -1, -1},
        // Stored positions at the int limits never wrap into a kept action.
        {80, INT_MIN, INT_MAX, -1, -1},
    };
    for (const Case& c : cases) {
        CMemFile file;
        // The header is the action count, then the undo index, then the redo index, followed by
        // one record per action.
        MAP_WriteInt(&file, c.total);
        MAP_WriteInt(&file, c.undoIndex);
        MAP_WriteInt(&file, c.redoIndex);
        for (int i = 0; i < c.total; ++i) {
            TitledAction action(std::to_string(i).c_str());
            // No document is passed, because a titled action holds no objects to write.
            CUndoRedoAction::WriteUndoRedoToFile(&file, nullptr, kVersion, &action);
        }
        COrvexDoc doc;
        ReadHistory(&doc, file.Data());
        CUndoRedoManager* m = doc.GetUndoRedoManager();
        // The same as min(total, 64): 80 gives 64 and 5 gives 5.
        const int kept = c.total > 64 ? 64 : c.total;
        EXPECT_EQ(m->GetUndoHistoryCount(), kept);
        std::vector<std::string> titles = Titles(m);
        ASSERT_EQ(int(titles.size()), kept);
        EXPECT_EQ(titles.front(), std::to_string(c.total - kept));
        auto at = [&](int index) { return index < 0 ? std::string("none") : titles[size_t(index)]; };
        auto title = [](CUndoRedoAction* a) { return a ? std::string(a->GetTitle()) : std::string("none"); };
        EXPECT_EQ(title(m->GetUndoPosition()), at(c.expectUndo)) << c.total << "/" << c.undoIndex;
        EXPECT_EQ(title(m->GetRedoPosition()), at(c.expectRedo)) << c.total << "/" << c.redoIndex;
    }
}

// The header announces 5 actions with undo index 4. Reading stops at the bad record, so the fourth
// record and the "after" action are never kept, and index 4 lies beyond the three actions that
// remain.
TEST(UndoHistory, AnUnreadableRecordEndsTheHistoryAndKeepsWhatCameBefore)
{
    // Three good actions, then a record that cannot be read, then one more.
    struct Case {
        const char* name;
        std::function<void(CFile*)> bad;
    };
    const Case cases[] = {
        {"unknown class id", [](CFile* f) { MAP_WriteInt(f, 4242); }},
        {"held object of no known class",
         [](CFile* f) {
             // A create record that claims to hold an object, whose class id 77 matches no known
             // class.
             MAP_WriteInt(f, CUndoRedoAction::kCreate);
             MAP_WriteString(f, "Create");
             MAP_WriteInt(f, 0);    // no previous selection
             MAP_WriteInt(f, 9);    // created UID
             MAP_WriteInt(f, 1);    // held
             MAP_WriteInt(f, 77);   // class 77
             MAP_WriteInt(f, 1);
         }},
        {"count beyond the data",
         [](CFile* f) {
             MAP_WriteInt(f, CUndoRedoAction::kDeselect);
             MAP_WriteString(f, "Selection Change");
             // A selection count far larger than the bytes that follow.
             MAP_WriteInt(f, 0x7FFFFFF0);
         }},
        {"negative count",
         [](CFile* f) {
             MAP_WriteInt(f, CUndoRedoAction::kDelete);
             MAP_WriteString(f, "Delete");
             // A negative count of deleted objects.
             MAP_WriteInt(f, -3);
         }},
    };
    for (const Case& c : cases) {
        CMemFile file;
        MAP_WriteInt(&file, 5);
        MAP_WriteInt(&file, 4);
        MAP_WriteInt(&file, -1);
        for (int i = 0; i < 3; ++i) {
            TitledAction action(std::to_string(i).c_str());
            CUndoRedoAction::WriteUndoRedoToFile(&file, nullptr, kVersion, &action);
        }
        c.bad(&file);
        TitledAction after("after");
        CUndoRedoAction::WriteUndoRedoToFile(&file, nullptr, kVersion, &after);

        DocGameGuard guard;
        auto doc = guard.NewDoc();
        // Set before the read so the test can see that the reader lowers it again, even when it
        // stops early.
        sysProgressStepping = true;
        ReadHistory(doc.get(), file.Data());
        EXPECT_FALSE(sysProgressStepping) << c.name << ": the stepping mark is down after the history";
        CUndoRedoManager* m = doc->GetUndoRedoManager();
        EXPECT_EQ(Titles(m), (std::vector<std::string>{"0", "1", "2"})) << c.name;
        EXPECT_EQ(m->GetUndoHistoryCount(), 3) << c.name;
        EXPECT_EQ(m->GetUndoPosition(), nullptr) << c.name << ": index 4 is beyond the kept actions";
    }
}

// Each strict prefix of a three-action history is read into a fresh document. At least the last
// record is always incomplete, so fewer than three actions come back. They must be the first ones
// in order, and their number must never shrink as the prefix grows; a length of 0 reads an empty
// file.
TEST(UndoHistory, ACutOffHistoryNeverReadsPastTheEnd)
{
    DocGameGuard guard;
    Scene scene(guard);
    COrvexDoc* doc = scene.doc.get();
    doc->GenericUndoRedoFromSelection()->SetTitle("Drag");
    MoveSelection(doc, vec3(1, 0, 0));
    doc->MakeUndoDeselectAction();
    doc->MakeUndoDeleteAction();
    const std::vector<uint8_t> whole = WriteHistory(doc);

    // Every length: the read ends with a prefix of the actions, in order.
    const std::vector<std::string> all = {"Drag", "Selection Change", "Delete"};
    size_t lastKept = 0;
    for (size_t length = 0; length < whole.size(); ++length) {
        // The cast to long only converts the size to a signed offset for the iterator arithmetic.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(length));
        DocGameGuard g;
        auto target = g.NewDoc();
        ReadHistory(target.get(), cut);
        std::vector<std::string> titles = Titles(target->GetUndoRedoManager());
        ASSERT_LT(titles.size(), all.size()) << "length " << length;
        EXPECT_TRUE(std::equal(titles.begin(), titles.end(), all.begin())) << "length " << length;
        EXPECT_GE(titles.size(), lastKept) << "a longer file never keeps fewer actions";
        lastKept = titles.size();
    }
}

// The game is asked for a class before the editor's own table, so a record with the deselect id is
// built as the game's action. It still carries the stored title "Carve".
TEST(UndoHistory, TheGamesOwnActionClassesAreAskedFirst)
{
    DocGameGuard guard;
    guard.game.ownUndoClass = CUndoRedoAction::kDeselect;  // the game claims id 2
    auto doc = guard.NewDoc();
    CMemFile file;
    // The header is one action, undo index 0 and no redo position; the record is just a class id
    // and a title.
    MAP_WriteInt(&file, 1);
    MAP_WriteInt(&file, 0);
    MAP_WriteInt(&file, -1);
    MAP_WriteInt(&file, CUndoRedoAction::kDeselect);
    MAP_WriteString(&file, "Carve");
    ReadHistory(doc.get(), file.Data());
    CUndoRedoAction* read = doc->GetUndoRedoManager()->GetUndoPosition();
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetTitle(), "Carve");
    EXPECT_EQ(dynamic_cast<CDeselectUndoRedoAction*>(read), nullptr) << "the game's class, not the editor's";
}

// With nothing selected, GenericUndoRedoFromSelection returns nullptr and the deselect and delete
// calls add nothing. Once a box is selected, each call adds one action with a default title.
TEST(UndoSnapshots, NothingIsRecordedWithoutASelection)
{
    COrvexDoc doc;
    EXPECT_EQ(doc.GenericUndoRedoFromSelection(), nullptr);
    doc.MakeUndoDeselectAction();
    doc.MakeUndoDeleteAction();
    EXPECT_EQ(doc.GetUndoRedoManager()->GetUndoHistoryCount(), 0);

    struct Case {
        std::function<void(COrvexDoc*)> make;
        const char* title;
        int classId;
    };
    const Case cases[] = {
        {[](COrvexDoc* d) { d->MakeUndoDeselectAction(); }, "Selection Change", 2},
        {[](COrvexDoc* d) { d->MakeUndoDeleteAction(); }, "Delete", 4},
        {[](COrvexDoc* d) { d->MakeUndoCreateAction(nullptr, d->ObjectForUID(0)); }, "", 3},
        {[](COrvexDoc* d) { d->GenericUndoRedoFromSelection(); }, "Unamed Action", 1},
    };
    AddBox(&doc, vec3(0, 0, 0), vec3(1, 1, 1), true);
    for (const Case& c : cases) {
        c.make(&doc);
        CUndoRedoAction* a = doc.GetUndoRedoManager()->GetUndoPosition();
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->GetTitle(), c.title);
        EXPECT_EQ(a->GetClass(), c.classId);
    }
    // Ids 0 and 8 lie outside the known classes and give no action; each id from 1 to 7 gives a
    // new action reporting that same id, owned here by unique_ptr.
    EXPECT_EQ(CUndoRedoAction::UndoRedoFromClass(0), nullptr);
    EXPECT_EQ(CUndoRedoAction::UndoRedoFromClass(8), nullptr);
    for (int id = 1; id <= 7; ++id) {
        std::unique_ptr<CUndoRedoAction> a(CUndoRedoAction::UndoRedoFromClass(id));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetClass(), id);
    }
}
