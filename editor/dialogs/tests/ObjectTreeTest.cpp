// The object and group tree: its items, the icon and right-button clicks,
// renames, dissolving a group, and its handles across two documents.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>

#include "editor/dialogs/CObjGroupTree.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/dialogs/tests/PanelTestObjects.h"
#include "editor/model/CObjectGroup.h"
#include "foundation/tests/OffscreenApp.h"
#include "tests/support/WaitLimit.h"

namespace {
// The tree as text: "text(image)" per item, children in brackets.
std::string Dump(QTreeWidgetItem* item)
{
    std::string out = item->text(0).toStdString() + "(" + std::to_string(CObjGroupTree::ImageOf(item)) + ")";
    if (item->childCount()) {
        out += "[";
        for (int i = 0; i < item->childCount(); ++i)
            out += (i ? " " : "") + Dump(item->child(i));
        out += "]";
    }
    return out;
}

// Creates a named group with a new UID and points each member's group UID at it. It stores the
// member UIDs in the group and appends the group to the document's list. An empty member list
// gives a group with no members.
CObjectGroup* AddGroup(COrvexDoc* doc, const char* name, std::initializer_list<CMapObject*> members)
{
    auto* group = new CObjectGroup;
    doc->AssignUID(group);
    group->SetName(name);
    for (CMapObject* m : members)
        m->SetGroupUID(group->GetUID());
    std::vector<int32_t> uids;
    for (CMapObject* m : members)
        uids.push_back(m->GetUID());
    group->SetMembers(uids.data(), int(uids.size()));
    doc->GetObjectGroupList()->AddItem(group);
    return group;
}

// Each test gets the offscreen application, two documents and a property panel whose GroupTree is
// the tree under test.
struct TreeFixture : ::testing::Test {
    TreeFixture() { TestApp(); }
    // The destructor body runs before any member is destroyed, so the panel lets go of its
    // document before panel, other and doc are torn down in that order.
    ~TreeFixture() override { panel.SetDocument(nullptr); }
    CObjGroupTree* Tree() { return panel.GroupTree(); }
    // Gives nullptr when no item carries the UID, as after a group is deleted.
    QTreeWidgetItem* ItemOf(int uid) { return Tree()->FindItemByUID(uid, nullptr); }

    AppFirst app;
    COrvexDoc doc;
    COrvexDoc other;
    CObjPropView panel;
};
}  // namespace

TEST_F(TreeFixture, ItemsFollowGroupsAndTheTreeTest)
{
    panel.SetDocument(&doc);
    // An empty document shows only the root, with image 4, already expanded.
    EXPECT_EQ(Dump(Tree()->Root()), "Objects/Groups(4)");
    EXPECT_TRUE(Tree()->Root()->isExpanded());

    PropObject* a = AddPropObject(&doc, false);
    PropObject* b = AddPropObject(&doc, true);
    PropObject* owner = AddPropObject(&doc, false);
    // inTree false keeps owner out of the tree, so it gets no item handle. stray names group 999,
    // which does not exist, and is shown under the root.
    owner->inTree = false;
    PropObject* stray = AddPropObject(&doc, false);
    stray->SetGroupUID(999);  // names no group
    AddGroup(&doc, "lights", {a, b});
    b->SetVisible(&doc, false);
    // Detaching and setting the document again rebuilds the tree, so the new group and b's hidden
    // state are read fresh.
    panel.SetDocument(nullptr);
    panel.SetDocument(&doc);
    // Visible items show image 3 and hidden ones image 2. Object 1, which is b, is hidden inside
    // lights; owner has no item; stray, object 3, sits at the root.
    EXPECT_EQ(Dump(Tree()->Root()),
              "Objects/Groups(4)[lights(3)[object 0(3) object 1(2)] object 3(3)]");
    EXPECT_EQ(owner->GetTreeItem(), nullptr);
    // The root's data is 0 too, but an object of UID 0 is found, never the root.
    EXPECT_EQ(Tree()->FindItemByUID(0, nullptr), ItemOf(a->GetUID()));
    EXPECT_EQ(CObjGroupTree::UIDOf(ItemOf(a->GetUID())), 0);
    // An unknown UID leaves no current item.
    Tree()->SelectObjectItem(12345);
    EXPECT_EQ(Tree()->currentItem(), nullptr);
    panel.SelectObjectItem(a->GetUID());
    EXPECT_EQ(Tree()->currentItem(), ItemOf(a->GetUID()));
}

TEST_F(TreeFixture, IconClickHidesAndDeselectsWithOneUndoStep)
{
    panel.SetDocument(&doc);
    PropObject* o = AddPropObject(&doc, true);
    QTreeWidgetItem* item = ItemOf(o->GetUID());
    ASSERT_NE(item, nullptr);
    // One click hides and deselects; a single undo brings the selection back.
    Tree()->OnClickIcon(item);
    EXPECT_FALSE(o->IsVisible());
    EXPECT_FALSE(o->IsSelected());
    EXPECT_EQ(CObjGroupTree::ImageOf(item), 2);
    EXPECT_TRUE(doc.IsModified());
    doc.OnEditUndo();
    EXPECT_TRUE(o->IsSelected());
    // The second click shows the object again without selecting it.
    Tree()->OnClickIcon(ItemOf(o->GetUID()));
    Tree()->OnClickIcon(ItemOf(o->GetUID()));
    EXPECT_TRUE(o->IsVisible());
    EXPECT_FALSE(o->IsSelected()) << "showing selects nothing";

    // A real click on the icon, against one on the label.
    Tree()->show();
    item = ItemOf(o->GetUID());
    // IconRect gives the icon's area, and a click there toggles visibility. A click near the row's
    // right end lands on the label and leaves the object hidden.
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->IconRect(item).center());
    EXPECT_FALSE(o->IsVisible());
    const QRect row = Tree()->visualItemRect(item);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 2, row.center().y()));
    EXPECT_FALSE(o->IsVisible());
}

// Each item shows the picture of its state, drawn once and shared, and
// keeps showing it as the state changes.
TEST_F(TreeFixture, EveryItemShowsTheIconOfItsState)
{
    PropObject* a = AddPropObject(&doc, false);
    PropObject* b = AddPropObject(&doc, false);
    b->SetVisible(&doc, false);
    panel.SetDocument(&doc);
    // Renders an icon at 16×16 so that pictures can be compared pixel by pixel.
    auto pixels = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage visible = pixels(Tree()->ImageIcon(CObjGroupTree::kImageVisible));
    const QImage hidden = pixels(Tree()->ImageIcon(CObjGroupTree::kImageHidden));
    const QImage root = pixels(Tree()->ImageIcon(CObjGroupTree::kImageRoot));
    EXPECT_NE(visible, hidden);
    EXPECT_NE(visible, root);
    EXPECT_NE(hidden, root);
    EXPECT_EQ(pixels(Tree()->Root()->icon(0)), root);
    EXPECT_EQ(pixels(ItemOf(a->GetUID())->icon(0)), visible);
    EXPECT_EQ(pixels(ItemOf(b->GetUID())->icon(0)), hidden);
    // After a click the item's icon follows its new state, and an object added later gets the
    // visible picture.
    Tree()->OnClickIcon(ItemOf(a->GetUID()));
    EXPECT_EQ(pixels(ItemOf(a->GetUID())->icon(0)), hidden);
    PropObject* late = AddPropObject(&doc, false);
    EXPECT_EQ(pixels(ItemOf(late->GetUID())->icon(0)), visible);
}

// The panel tells whether it shows a document already, which spares a big
// map's trees a second build when the document gains the focus after its load.
TEST_F(TreeFixture, ThePanelShowsOnlyTheDocumentItBuilt)
{
    AddPropObject(&doc, false);
    EXPECT_FALSE(panel.ShowsDocument(&doc));
    panel.SetDocument(&doc);
    EXPECT_TRUE(panel.ShowsDocument(&doc));
    EXPECT_FALSE(panel.ShowsDocument(&other));
    EXPECT_FALSE(panel.ShowsDocument(nullptr));
    // A selection change stores the other document without building its trees.
    panel.StoreDocument(&other);
    EXPECT_FALSE(panel.ShowsDocument(&other));
    EXPECT_FALSE(panel.ShowsDocument(&doc));
    panel.SetDocument(&other);
    EXPECT_TRUE(panel.ShowsDocument(&other));
    // DocumentDestroyed drops the shown document, so it is no longer reported as shown.
    panel.DocumentDestroyed(&other);
    EXPECT_FALSE(panel.ShowsDocument(&other));
}

TEST_F(TreeFixture, RightButtonSelectsAndCtrlToggles)
{
    panel.SetDocument(&doc);
    PropObject* a = AddPropObject(&doc, true);
    PropObject* b = AddPropObject(&doc, false);
    PropObject* c = AddPropObject(&doc, false);
    // Without Ctrl the right button makes the clicked item the only selection and the current
    // item; with Ctrl it toggles just that item.
    Tree()->OnRButtonDown(ItemOf(b->GetUID()), false);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(Tree()->currentItem(), ItemOf(b->GetUID()));
    Tree()->OnRButtonDown(ItemOf(c->GetUID()), true);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    Tree()->OnRButtonDown(ItemOf(c->GetUID()), true);
    EXPECT_FALSE(c->IsSelected());
    // Without Ctrl, right-clicking the sole selected object deselects it.
    Tree()->OnRButtonDown(ItemOf(b->GetUID()), false);
    EXPECT_FALSE(b->IsSelected()) << "the only selected one, clicked without Ctrl";

    CObjectGroup* g = AddGroup(&doc, "g", {a, c});
    panel.SetDocument(nullptr);
    panel.SetDocument(&doc);
    // The group is hidden after the rebuild. A right click on its item shows it again, selects
    // both members and redraws it with image 3.
    g->SetVisible(&doc, false);
    Tree()->OnRButtonDown(ItemOf(g->GetUID()), false);
    EXPECT_TRUE(g->IsVisible());
    EXPECT_TRUE(a->IsSelected() && c->IsSelected());
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(CObjGroupTree::ImageOf(ItemOf(g->GetUID())), 3);
}

TEST_F(TreeFixture, RenamesAndGroupDeleteMarkTheDocument)
{
    panel.SetDocument(&doc);
    PropObject* a = AddPropObject(&doc, false);
    CObjectGroup* g = AddGroup(&doc, "g", {a});
    panel.SetDocument(nullptr);
    panel.SetDocument(&doc);

    // Setting an item's text is a rename. Empty text is put back to the object's name and leaves
    // the document unmarked; other text renames the object or group and marks the document.
    ItemOf(a->GetUID())->setText(0, "");
    EXPECT_EQ(ItemOf(a->GetUID())->text(0).toStdString(), a->GetName()) << "an empty name changes nothing";
    EXPECT_FALSE(doc.IsModified());
    ItemOf(a->GetUID())->setText(0, "crate");
    EXPECT_STREQ(a->GetName(), "crate");
    EXPECT_TRUE(doc.IsModified());
    doc.SetModifiedFlag(false);
    ItemOf(g->GetUID())->setText(0, "boxes");
    EXPECT_STREQ(g->GetName(), "boxes");
    EXPECT_TRUE(doc.IsModified());
    // The root's label cannot be edited.
    EXPECT_FALSE(Tree()->Root()->flags() & Qt::ItemIsEditable);

    doc.SetModifiedFlag(false);
    // The window's own Delete command does not take the key from the tree.
    QWidget window;
    int deletes = 0;
    auto* command = new QAction(&window);
    command->setShortcut(Qt::Key_Delete);
    QObject::connect(command, &QAction::triggered, [&] { ++deletes; });
    window.addAction(command);
    // The tree is lent to the window so shortcut and key share a window. It goes back to the panel
    // at the end so the local window's destruction does not delete it.
    Tree()->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitLimitMs));
    Tree()->setFocus();
    Tree()->setCurrentItem(ItemOf(a->GetUID()));
    // Delete on an object item leaves the group list as it was.
    QTest::keyClick(Tree(), Qt::Key_Delete);
    EXPECT_EQ(doc.GetObjectGroupList()->head, g) << "an object item deletes nothing";
    const int uid = g->GetUID();
    Tree()->setCurrentItem(ItemOf(uid));
    // Delete on a group item dissolves the group: it and its item go, the member's group UID
    // becomes -1, the member moves under the root and the document is marked.
    QTest::keyClick(Tree(), Qt::Key_Delete);
    EXPECT_EQ(doc.GetObjectGroupList()->head, nullptr);
    EXPECT_EQ(ItemOf(uid), nullptr);
    EXPECT_EQ(a->GetGroupUID(), -1);
    EXPECT_EQ(ItemOf(a->GetUID())->parent(), Tree()->Root());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(deletes, 0);
    Tree()->setParent(&panel);
}

TEST_F(TreeFixture, TwoDocumentsKeepNoHandleOfTheOtherTree)
{
    PropObject* a = AddPropObject(&doc, true);
    PropObject* b = AddPropObject(&other, true);
    panel.SetDocument(&doc);
    panel.UpdateSelection();
    ASSERT_NE(a->GetTreeItem(), nullptr);
    // Switching the panel to other takes back the item handles of doc's objects.
    panel.SetDocument(&other);
    panel.UpdateSelection();
    EXPECT_EQ(a->GetTreeItem(), nullptr) << "the document left lost its handles";
    ASSERT_NE(b->GetTreeItem(), nullptr);

    // The first document goes on changing: nothing of it reaches this tree.
    PropObject* late = AddPropObject(&doc, false);
    // Changes to doc after the switch add nothing to other's tree, which keeps only b.
    EXPECT_EQ(late->GetTreeItem(), nullptr);
    doc.Prop_UpdateObjectState(a);
    EXPECT_EQ(Tree()->Root()->childCount(), 1);

    // A rename through the tree after the switch goes to the second one.
    ItemOf(b->GetUID())->setText(0, "renamed");
    EXPECT_STREQ(b->GetName(), "renamed");
    EXPECT_TRUE(other.IsModified());
    EXPECT_FALSE(doc.IsModified());
    // The panel's name edit follows the rename made through the tree.
    EXPECT_EQ(panel.NameEdit()->text(), "renamed");

    panel.SetDocument(&doc);
    panel.UpdateSelection();
    EXPECT_EQ(b->GetTreeItem(), nullptr);
    ASSERT_NE(a->GetTreeItem(), nullptr);
    panel.NameEdit()->clear();
    QTest::keyClicks(panel.NameEdit(), "first");
    // OnSetName reads the name edit and renames the selected a, whose tree label follows.
    panel.OnSetName();
    EXPECT_STREQ(a->GetName(), "first");
    EXPECT_EQ(ItemOf(a->GetUID())->text(0), "first");
}

TEST_F(TreeFixture, ADocumentDestroyedWhileShownIsLetGo)
{
    // The document lives in a unique_ptr so it can be destroyed while the panel still shows it.
    auto gone = std::make_unique<COrvexDoc>();
    AddPropObject(gone.get(), true);
    panel.SetDocument(gone.get());
    panel.UpdateSelection();
    ASSERT_EQ(Tree()->Root()->childCount(), 1);
    // Destroying it clears the panel's and the tree's document pointers and empties the merged
    // property list.
    gone.reset();
    EXPECT_EQ(panel.Document(), nullptr);
    EXPECT_EQ(Tree()->Document(), nullptr);
    EXPECT_EQ(panel.MergedList()->head, nullptr);

    // One only stored by a selection change, as one during a failed load
    // would be, is let go too.
    gone = std::make_unique<COrvexDoc>();
    // The added string property makes the merged list non-empty, so its clearing on destruction
    // can be seen.
    AddPropObject(gone.get(), true)->With("target", CObjProp::string, "t1");
    gone->Prop_UpdateSelection();
    ASSERT_EQ(panel.Document(), gone.get());
    EXPECT_NE(panel.MergedList()->head, nullptr);
    gone.reset();
    EXPECT_EQ(panel.Document(), nullptr);
    EXPECT_EQ(panel.MergedList()->head, nullptr);
    // The panel still takes a new document afterwards and builds its items.
    PropObject* a = AddPropObject(&doc, true);
    panel.SetDocument(&doc);
    EXPECT_NE(a->GetTreeItem(), nullptr);
}

TEST_F(TreeFixture, KeysWhileALabelIsEditedGoToTheLabel)
{
    panel.SetDocument(&doc);
    PropObject* a = AddPropObject(&doc, false);
    CObjectGroup* g = AddGroup(&doc, "g", {});
    panel.SetDocument(nullptr);
    panel.SetDocument(&doc);
    QWidget window;
    // Delete, Ctrl+Z and Ctrl+S are bound as window commands; none may fire while the label editor
    // has the keys.
    int commands = 0;
    for (QKeySequence keys : {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Z),
                              QKeySequence(Qt::CTRL | Qt::Key_S)}) {
        auto* command = new QAction(&window);
        command->setShortcut(keys);
        QObject::connect(command, &QAction::triggered, [&] { ++commands; });
        window.addAction(command);
    }
    Tree()->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitLimitMs));
    Tree()->setCurrentItem(ItemOf(g->GetUID()));
    Tree()->editItem(ItemOf(g->GetUID()));
    // editItem opens a line edit that takes the focus, so it is found as the focus widget.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // With the cursor at the start, Delete removes the label's first character rather than the
    // group.
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(commands, 0);
    EXPECT_EQ(doc.GetObjectGroupList()->head, g) << "Delete took a character, not the group";
    editor->setText("set");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits a moment later.
    QCoreApplication::processEvents();
    // Only the edited group is renamed; a keeps its default name.
    EXPECT_STREQ(g->GetName(), "set");
    EXPECT_STREQ(a->GetName(), "object 0");
    Tree()->setParent(&panel);
}
