// The object creator tree: folders from the creators' menu paths, sorting,
// the current creator's leaf, and what clicks may change.
#include <gtest/gtest.h>

#include <QTest>
#include <deque>
#include <string>
#include <vector>

#include "editor/dialogs/CObjectCreatorTree.h"
#include "editor/model/CObjectCreator.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/tests/OffscreenApp.h"

namespace {
class NamedCreator : public CObjectCreator {
public:
    explicit NamedCreator(const char* name) : m_name(name) {}
    void Release() override {}  // the test owns it
    const char* GetMenuName() override { return m_name.c_str(); }
    CMapObject* Create(COrvexDoc*) override { return nullptr; }

private:
    std::string m_name;
};

// Creators outlive the document that lists them.
struct CreatorDoc {
    explicit CreatorDoc(const std::vector<const char*>& paths)
    {
        for (const char* p : paths) {
            creators.emplace_back(p);
            doc.ObjectCreatorList()->AddItem(&creators.back());
        }
    }
    ~CreatorDoc()
    {
        while (doc.ObjectCreatorList()->head)
            doc.ObjectCreatorList()->RemoveItem(doc.ObjectCreatorList()->head);
    }
    std::deque<NamedCreator> creators;
    COrvexDoc doc;
};

// "text{child,child}" with leaves marked by a leading '*'.
std::string Print(QTreeWidgetItem* item)
{
    std::string out = (CObjectCreatorTree::CreatorOf(item) ? "*" : "") + item->text(0).toStdString();
    if (item->childCount()) {
        out += "{";
        for (int i = 0; i < item->childCount(); ++i)
            out += (i ? "," : "") + Print(item->child(i));
        out += "}";
    }
    return out;
}

QPoint TextOf(CObjectCreatorTree& tree, QTreeWidgetItem* item) { return tree.visualItemRect(item).center(); }
QPoint ButtonOf(CObjectCreatorTree& tree, QTreeWidgetItem* item)
{
    const QRect r = tree.visualItemRect(item);
    return QPoint(r.left() - tree.indentation() / 2, r.center().y());
}
}  // namespace

TEST(CreatorTree, PlacesEveryCreatorUnderItsOwnFolders)
{
    TestApp();
    const struct {
        const char* name;
        std::vector<const char*> paths;
        const char* tree;
    } cases[] = {
        {"sorted leaves in one folder",
         {"Brushes\nCube", "Brushes\nCylinder", "Brushes\nCone"},
         "Current Creation Type{Brushes{*Cone,*Cube,*Cylinder}}"},
        {"no newline: a leaf under the root; a trailing one: an empty leaf",
         {"Lonely", "Brushes\n"},
         "Current Creation Type{Brushes{*},*Lonely}"},
        {"B\\ny goes under the root's own B, not under A's B",
         {"A\nB\nx", "B\ny"},
         "Current Creation Type{A{B{*x}},B{*y}}"},
        {"the same folder name at two depths stays two folders",
         {"Entities\nlight\nlight", "Entities\nlight\nspot", "Entities\ninfo"},
         "Current Creation Type{Entities{*info,light{*light,*spot}}}"},
        {"every level sorted without regard to case",
         {"zeta\nb", "Alpha\nB", "alpha2\na", "Alpha\na"},
         "Current Creation Type{Alpha{*a,*B},alpha2{*a},zeta{*b}}"},
        {"two creators of one path both shown", {"Brushes\nCube", "Brushes\nCube"},
         "Current Creation Type{Brushes{*Cube,*Cube}}"},
    };
    for (const auto& c : cases) {
        CreatorDoc fixture(c.paths);
        CObjectCreatorTree tree;
        tree.BuildTree(&fixture.doc);
        ASSERT_EQ(tree.topLevelItemCount(), 1) << c.name;
        EXPECT_EQ(Print(tree.Root()), c.tree) << c.name;
    }
}

TEST(CreatorTree, WithoutADocumentOnlyTheRoot)
{
    TestApp();
    CObjectCreatorTree tree;
    tree.BuildTree(nullptr);
    EXPECT_EQ(Print(tree.Root()), "Current Creation Type");
    EXPECT_EQ(tree.Document(), nullptr);
}

TEST(CreatorTree, CurrentCreatorIsTheFirstLeafOfItsPath)
{
    TestApp();
    CreatorDoc fixture({"Brushes\nCube", "Brushes\nCube", "Brushes\nCone"});
    fixture.doc.SetCurrentObjectCreator(&fixture.creators[1]);
    CObjectCreatorTree tree;
    tree.BuildTree(&fixture.doc);
    QTreeWidgetItem* first = tree.FindCreatorItem("Brushes\nCube", tree.Root());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CObjectCreatorTree::CreatorOf(first), &fixture.creators[0]);
    EXPECT_EQ(tree.currentItem(), first);
    EXPECT_EQ(tree.FindCreatorItem("Brushes\nSphere", tree.Root()), nullptr);
    EXPECT_EQ(tree.FindFolderItem("Cube", tree.Root()->child(0)), nullptr) << "leaves are no folders";
}

TEST(CreatorTree, ClicksChangeOnlyTheTreesOwnDocument)
{
    TestApp();
    CreatorDoc fixture({"Brushes\nCube", "Brushes\nCone", "Entities\nlight"});
    COrvexDoc otherDoc;
    CObjectCreatorTree tree;
    tree.resize(300, 400);
    tree.BuildTree(&fixture.doc);
    tree.show();
    tree.expandAll();
    QTreeWidgetItem* brushes = tree.Root()->child(0);
    QTreeWidgetItem* cone = brushes->child(0);
    ASSERT_EQ(cone->text(0), "Cone");

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, TextOf(tree, tree.Root()));
    EXPECT_EQ(tree.currentItem(), nullptr) << "the root cannot be selected";
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, TextOf(tree, brushes));
    EXPECT_EQ(tree.currentItem(), nullptr) << "a folder's text does nothing";
    EXPECT_EQ(fixture.doc.CurrentObjectCreator(), nullptr);

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, TextOf(tree, cone));
    EXPECT_EQ(tree.currentItem(), cone);
    EXPECT_EQ(fixture.doc.CurrentObjectCreator(), &fixture.creators[1]);
    EXPECT_EQ(otherDoc.CurrentObjectCreator(), nullptr);

    // The folder's button collapses and expands it; a double click on its
    // text does not.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, ButtonOf(tree, brushes));
    EXPECT_FALSE(brushes->isExpanded());
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, TextOf(tree, brushes));
    EXPECT_FALSE(brushes->isExpanded());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, ButtonOf(tree, brushes));
    EXPECT_TRUE(brushes->isExpanded());
}

TEST(CreatorTree, ExpandingSelectsTheCurrentCreatorAgain)
{
    TestApp();
    CreatorDoc fixture({"Brushes\nCube", "Entities\nlight"});
    fixture.doc.SetCurrentObjectCreator(&fixture.creators[0]);
    CObjectCreatorTree tree;
    tree.BuildTree(&fixture.doc);
    QTreeWidgetItem* light = tree.Root()->child(1)->child(0);
    tree.setCurrentItem(light);
    tree.Root()->child(1)->setExpanded(false);
    tree.Root()->child(1)->setExpanded(true);
    EXPECT_EQ(CObjectCreatorTree::CreatorOf(tree.currentItem()), &fixture.creators[0]);
}
