// A door made by Link To Entity in the properties panel's object tree and
// name field, through the link's undo and redo and an unlink.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidgetItem>
#include <memory>
#include <string>

#include "editor/dialogs/CObjGroupTree.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/model/CEntity.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/tests/OffscreenApp.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushParmsMenu.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
CMapView* const kView = reinterpret_cast<CMapView*>(0x1);
using Menu = CQBrush::CQBrushParmsMenu;

// The tree as text: "text" per item, children in brackets.
std::string Dump(QTreeWidgetItem* item)
{
    std::string out = item->text(0).toStdString();
    if (item->childCount()) {
        out += "[";
        for (int i = 0; i < item->childCount(); ++i)
            out += (i ? " " : "") + Dump(item->child(i));
        out += "]";
    }
    return out;
}

CEntity* TheDoor(COrvexDoc* doc)
{
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            if (auto* e = dynamic_cast<CEntity*>(o); e && e->GetOwnedCount() > 0)
                return e;
    return nullptr;
}

// Made before the panel: a widget needs the application.
struct AppUp {
    AppUp() { TestApp(); }
};

struct DoorDoc {
    DoorDoc()
    {
        doc = fixture.NewDoc();
        views = std::make_unique<FakeBrushViews>(doc.get());
        views->menu = &menu;
        panel.SetDocument(doc.get());
    }
    ~DoorDoc() { panel.SetDocument(nullptr); }
    std::string Tree() { return Dump(panel.GroupTree()->Root()); }

    AppUp app;
    QuakeDocFixture fixture{0};
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<FakeBrushViews> views;
    Menu menu;
    ScriptedPrompts prompts;
    CObjPropView panel;
};
}  // namespace

TEST(LinkedDoorTree, TheDoorIsListedWithItsBrushUnderItAndNamedThroughUndoRedoAndUnlink)
{
    DoorDoc t;
    COrvexDoc* doc = t.doc.get();
    CQBrush* slab = AddBox(doc, vec3(0, 0, 0), vec3(64, 8, 128), t.fixture.Game()->GetGameIndex());
    slab->SetName("slab");
    const int slabUID = slab->GetUID();
    CQBrush* floor = AddBox(doc, vec3(-256, -256, -16), vec3(256, 256, 0), t.fixture.Game()->GetGameIndex());
    floor->SetName("floor");
    t.panel.SetDocument(nullptr);
    t.panel.SetDocument(doc);
    EXPECT_EQ(t.Tree(), "Objects/Groups[slab floor]");

    doc->AddObjectToSelection(slab);
    ASSERT_TRUE(slab->OnPopupMenu(kView, 0, 0, 0, &slab->m_faces[0]));
    t.menu.OnMenuItem(Menu::kLinkToEntity);  // func_door, the first owner class
    CEntity* door = TheDoor(doc);
    ASSERT_NE(door, nullptr);
    ASSERT_STREQ(door->GetClassname(), "func_door");
    const std::string name = door->GetName() ? door->GetName() : "";
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(t.Tree(), "Objects/Groups[floor " + name + "[slab]]");
    // The door selected is the door and its brush: one object, named.
    t.panel.UpdateSelection();
    EXPECT_TRUE(t.panel.NameEdit()->isEnabled());
    EXPECT_EQ(t.panel.NameEdit()->text().toStdString(), name);

    doc->OnEditUndo();
    EXPECT_EQ(TheDoor(doc), nullptr);
    EXPECT_EQ(t.Tree(), "Objects/Groups[floor slab]");
    doc->OnEditRedo();
    ASSERT_NE(TheDoor(doc), nullptr);
    EXPECT_EQ(t.Tree(), "Objects/Groups[floor " + name + "[slab]]");
    // A rebuilt tree shows what the kept one shows.
    t.panel.SetDocument(nullptr);
    t.panel.SetDocument(doc);
    EXPECT_EQ(t.Tree(), "Objects/Groups[floor " + name + "[slab]]");

    doc->ClearSelection();
    TheDoor(doc)->SelectOwnedObjects(doc);
    slab = dynamic_cast<CQBrush*>(doc->ObjectForUID(slabUID));
    ASSERT_NE(slab, nullptr);
    ASSERT_TRUE(slab->OnPopupMenu(kView, 0, 0, 0, &slab->m_faces[0]));
    t.menu.OnMenuItem(Menu::kUnlinkFromEntity);
    EXPECT_EQ(TheDoor(doc), nullptr);
    EXPECT_EQ(t.Tree(), "Objects/Groups[floor slab]");
    doc->OnEditUndo();
    EXPECT_EQ(t.Tree(), "Objects/Groups[floor " + name + "[slab]]");
}
