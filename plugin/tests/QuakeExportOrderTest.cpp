// The map text depends on the map alone: the export writes the objects in
// the document's order (as read, new objects after), whatever is selected,
// so a box selection, a deselect or a move there and back writes the plain
// export's bytes, in every game and for a compile too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/model/CEntity.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/SysServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
struct Game {
    const char* what;
    int index;
    const char* tail;
};

const Game kGames[] = {
    {"Quake", 0, "GROUND1_6 0 0 0 1 1"},
    {"Quake 2", 1, "e1u1/floor1_1 16 -8 90 0.5 1 0 0 0"},
    {"Quake 3", 2, "base_floor/concrete 31.25 4.0625 22.5 0.5 0.25 134217728 0 0"},
};

std::unique_ptr<CQuakeMap> Format(int index)
{
    if (index == 2)
        return std::make_unique<CQuake3Map>();
    if (index == 1)
        return std::make_unique<CQuake2Map>();
    return std::make_unique<CQuakeMap>();
}

// An axial box of face lines, each facing out of the box (the tools' plane
// through p1, p2, p3 has the normal (p2 - p3) x (p1 - p3)); decimals as given.
std::string Box(const std::string& lo, const std::string& hi, const char* tail)
{
    // Corner texts by axis: lo and hi of x, y, z.
    std::vector<std::string> l, h;
    for (const std::string* s : {&lo, &hi}) {
        std::vector<std::string>& out = s == &lo ? l : h;
        size_t start = 0;
        for (int i = 0; i < 3; ++i) {
            const size_t end = s->find(' ', start);
            out.push_back(s->substr(start, end - start));
            start = end + 1;
        }
    }
    const auto p = [](const std::string& x, const std::string& y, const std::string& z) {
        return "( " + x + " " + y + " " + z + " ) ";
    };
    const std::string t = std::string(tail) + "\n";
    std::string b = "{\n";
    b += p(h[0], h[1], l[2]) + p(h[0], l[1], l[2]) + p(h[0], l[1], h[2]) + t;  // +x
    b += p(l[0], l[1], h[2]) + p(l[0], l[1], l[2]) + p(l[0], h[1], l[2]) + t;  // -x
    b += p(l[0], h[1], h[2]) + p(l[0], h[1], l[2]) + p(h[0], h[1], l[2]) + t;  // +y
    b += p(h[0], l[1], l[2]) + p(l[0], l[1], l[2]) + p(l[0], l[1], h[2]) + t;  // -y
    b += p(h[0], l[1], h[2]) + p(l[0], l[1], h[2]) + p(l[0], h[1], h[2]) + t;  // +z
    b += p(l[0], h[1], l[2]) + p(l[0], l[1], l[2]) + p(h[0], l[1], l[2]) + t;  // -z
    return b + "}\n";
}

// A small map as real ones are laid out: world brushes, one of decimal
// corners, a func_group, lights and a monster at origins off the grid, a
// door of two brushes with its own keys.
std::string MapText(const Game& g)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"message\" \"The Order\"\n";
    text += Box("-8 -8 -8", "520 264 0", g.tail);
    text += Box("-8 -8 128", "520 264 136", g.tail);
    text += Box("-8 -8 0", "0 264 128", g.tail);
    text += Box("300.25 40.5 0", "380.125 120.375 44.75", g.tail);
    text += Box("512 -8 0", "520 264 128", g.tail);
    text += "}\n";
    text += "{\n\"classname\" \"light\"\n\"origin\" \"96.5 32.25 100\"\n\"light\" \"200\"\n}\n";
    text += "{\n\"classname\" \"func_group\"\n" + Box("0 -8 0", "512 0 128", g.tail) +
            Box("0 256 0", "512 264 128", g.tail) + "}\n";
    text += "{\n\"classname\" \"func_door\"\n\"angle\" \"-1\"\n\"speed\" \"120\"\n" +
            Box("252 96 0", "260 160 96", g.tail) + Box("252 96 96", "260 160 128", g.tail) + "}\n";
    text += "{\n\"classname\" \"monster_army\"\n\"origin\" \"400.125 180 24\"\n\"angle\" \"90\"\n}\n";
    text += "{\n\"classname\" \"light\"\n\"origin\" \"-1391.6666 1904.3334 158.33333\"\n}\n";
    return text;
}

struct OrderedMap {
    explicit OrderedMap(const Game& g) : fixture(g.index, true), game(g) {}
    std::string Export(COrvexDoc* d, bool forCompile = false)
    {
        const std::string path = fixture.folder.Native(forCompile ? "game/maps/order.map" : "order.map");
        EXPECT_TRUE(Format(game.index)->Export(path.c_str(), forCompile, d));
        return QuakeDocFixture::ReadFile(path);
    }
    QuakeDocFixture fixture;
    Game game;
    std::unique_ptr<COrvexDoc> doc;
};

// Every object, map and selection, in list order.
std::vector<CMapObject*> Objects(COrvexDoc* doc)
{
    std::vector<CMapObject*> out;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
            out.push_back(o);
    return out;
}

// What a box round part of the map selects: the objects it holds, in
// the order the map list holds them, each taken into the selection.
void SelectSome(COrvexDoc* doc, bool brushes, bool entities)
{
    doc->MakeUndoDeselectAction();
    std::vector<CMapObject*> chosen;
    int n = 0;
    for (CMapObject* o : Objects(doc)) {
        const bool brush = dynamic_cast<CQBrush*>(o) != nullptr;
        const bool entity = dynamic_cast<CEntity*>(o) != nullptr;
        if (((brush && brushes) || (entity && entities)) && n++ % 2 == 1)
            chosen.push_back(o);
    }
    for (CMapObject* o : chosen)
        doc->AddObjectToSelection(o);
    doc->UpdateSelectionInterface();
}

void MoveSelection(COrvexDoc* doc, vec3 amount)
{
    if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
        action->SetTitle("Move Selection");
    doc->GetSelectedObjectList()->WalkList(Sys_Translate, &amount, doc);
    doc->UpdateSelectionInterface();
}
}  // namespace

TEST(QuakeExportOrder, SelectionsDeselectsAndMovesThereAndBackWriteThePlainExportsBytes)
{
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        OrderedMap m(game);
        fixtures::ConsoleRecorder console;
        auto doc = m.fixture.NewDoc();
        ASSERT_TRUE(Format(game.index)->Import(m.fixture.WriteFile("in.map", MapText(game)).c_str(), doc.get()));
        const std::string plain = m.Export(doc.get());
        const std::string compiled = m.Export(doc.get(), true);
        ASSERT_NE(plain.find("func_door"), std::string::npos);

        struct Step {
            const char* what;
            bool brushes, entities;
        } steps[] = {{"a box round brushes", true, false},
                     {"a box round entities", false, true},
                     {"a box round both", true, true}};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            SelectSome(doc.get(), s.brushes, s.entities);
            ASSERT_NE(doc->GetSelectedObjectList()->head, nullptr);
            EXPECT_EQ(m.Export(doc.get()), plain);
            EXPECT_EQ(m.Export(doc.get(), true), compiled);
            // There and back by half a unit, as two drags.
            MoveSelection(doc.get(), vec3(0.5f, 0.5f, 0.5f));
            EXPECT_NE(m.Export(doc.get()), plain);
            MoveSelection(doc.get(), vec3(-0.5f, -0.5f, -0.5f));
            EXPECT_EQ(m.Export(doc.get()), plain);
            // The same selection through the native file.
            EXPECT_EQ(m.Export(LoadNative(SaveNative(doc.get())).get()), plain);
            // Undo of both moves, then redo of both.
            doc->OnEditUndo();
            doc->OnEditUndo();
            EXPECT_EQ(m.Export(doc.get()), plain);
            doc->OnEditRedo();
            doc->OnEditRedo();
            EXPECT_EQ(m.Export(doc.get()), plain);
            // A deselect puts the objects back at the end of the map list.
            doc->MakeUndoDeselectAction();
            doc->ClearSelection();
            EXPECT_EQ(m.Export(doc.get()), plain);
            EXPECT_EQ(m.Export(doc.get(), true), compiled);
        }
    }
}

// A new object comes after the objects as read, wherever it stands and
// whatever is selected.
TEST(QuakeExportOrder, NewObjectsComeAfterTheObjectsAsRead)
{
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        OrderedMap m(game);
        fixtures::ConsoleRecorder console;
        auto doc = m.fixture.NewDoc();
        ASSERT_TRUE(Format(game.index)->Import(m.fixture.WriteFile("in.map", MapText(game)).c_str(), doc.get()));
        const std::string plain = m.Export(doc.get());
        // A copy of the first world brush, selected, added last.
        CQBrush* first = nullptr;
        for (CMapObject* o : Objects(doc.get()))
            if (auto* b = dynamic_cast<CQBrush*>(o); b && !first && b->GetOwnerUID() == -1)
                first = b;
        ASSERT_NE(first, nullptr);
        CMapObject* copy = first->Clone();
        doc->AssignUID(copy);
        doc->AddObjectToMap(copy);
        doc->AddObjectToSelection(first);
        const std::string text = m.Export(doc.get());
        // The world's brushes as read, then the copy: the same lines as the
        // first brush just before the world's end.
        const size_t worldEnd = plain.find("}\n{\n\"classname\" \"light\"");
        ASSERT_NE(worldEnd, std::string::npos);
        const size_t firstBrush = plain.find("{\n(");
        const size_t firstEnd = plain.find("}\n", firstBrush) + 2;
        const std::string firstText = plain.substr(firstBrush, firstEnd - firstBrush);
        EXPECT_EQ(text, plain.substr(0, worldEnd) + firstText + plain.substr(worldEnd));
    }
}
