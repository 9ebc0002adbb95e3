// Carve and Hollow through their commands on a headless document: what they
// make, what they refuse, and that Undo and Redo put back exactly the
// objects they recorded, by UID, whatever happens to be selected.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "editor/dialogs/CInputLineWindow.h"
#include "editor/dialogs/CObjGroupTree.h"
#include "editor/dialogs/CObjPropView.h"
#include "editor/dialogs/tests/ModalDriver.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "foundation/tests/OffscreenApp.h"
#include "plugin/brush/BrushCSG.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CUndoRedoCarve.h"
#include "plugin/brush/CUndoRedoHollow.h"
#include "plugin/tests/BrushFixtures.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/InputLineAnswer.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
// The error box text as the prompt recorder reports it, compared word for word with
// t.prompts.Shown(), so any change to the carve's wording must be made here too. The carve shows
// it both when the cutter meets nothing and when every piece it would make is dropped.
const char* const kNothingTouched =
    "Error|The selected brushe(s) do not touch anything, no carve will be performed.";
// The warning the hollow shows when no selected brush can be hollowed at the set depth, as with
// the 64x64x16 slab alone at 16 or a 256 cube at 128.
const char* const kNotHollowed = "Warning|The selected brushe(s) could not be hollowed with the specified depth.";

// Everything the document holds, in a form that compares: one line per
// object, sorted.
std::vector<std::string> Contents(COrvexDoc* doc)
{
    // One string per object; two documents whose objects agree in UID, name, owner, visibility,
    // selection and bounds give equal vectors. Faces and textures are not compared.
    std::vector<std::string> lines;
    // Both lists are walked because a selected object is not in the object list. After a carve,
    // the object list holds the pieces and the bystander but not the selected cutter.
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()}) {
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next)) {
            vec3 mins, maxs;
            o->GetWorldMinsMaxs(&mins, &maxs);
            // %g keeps 6 significant digits, so bounds that differ only past that compare equal.
            // The "selected" word is what makes a selection change show up as a difference.
            std::string line = CStringFormat("%d %s owner %d %s %s (%g %g %g)-(%g %g %g)", o->GetUID(), o->GetName(),
                                             o->GetOwnerUID(), o->IsVisible() ? "shown" : "hidden",
                                             list == doc->GetSelectedObjectList() ? "selected" : "",
                                             double(mins.x), double(mins.y), double(mins.z), double(maxs.x),
                                             double(maxs.y), double(maxs.z))
                                   .c_str();
            // An entity's owned UIDs are sorted first, so two owned arrays with the same UIDs in
            // another order still give the same line.
            if (CEntity* e = dynamic_cast<CEntity*>(o)) {
                std::vector<int> owned(e->GetOwnedUIDs(), e->GetOwnedUIDs() + e->GetOwnedCount());
                std::sort(owned.begin(), owned.end());
                for (int uid : owned)
                    line += " owns " + std::to_string(uid);
            }
            lines.push_back(line);
        }
    }
    // Sorting removes list order, which Undo and Redo may change. The sort is textual, so "10 ..."
    // comes before "9 ...", the same way on both sides.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Counts only CQBrush objects in the one list given. Entities and any other object types are
// skipped.
int Brushes(CLinkedList<CMapObject>* list)
{
    int n = 0;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        n += dynamic_cast<CQBrush*>(o) != nullptr;
    return n;
}

// Sum of brushtest::Volume over the brushes of one list. Callers subtract or compare with a
// tolerance, since the pieces' planes are floats.
double TotalVolume(CLinkedList<CMapObject>* list)
{
    double v = 0;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        if (CQBrush* b = dynamic_cast<CQBrush*>(o))
            v += brushtest::Volume(*b);
    return v;
}

// Takes the last entity definition in the game's list whose IsOwner is true. It then links both
// ways: each brush's owner UID and the entity's owned-UID array.
CEntity* AddDoor(COrvexDoc* doc, std::vector<CQBrush*> owned)
{
    CEntDef* door = nullptr;
    for (CEntDef* d = doc->GameDef()->EntDefList()->head; d; d = static_cast<CEntDef*>(d->next))
        if (d->IsOwner())
            door = d;
    CEntity* entity = dynamic_cast<CEntity*>(CEntity::MakeEntity(doc, door));
    // The UID is assigned before the loop below, because each brush takes entity->GetUID() as its
    // owner.
    doc->AssignUID(entity);
    doc->AddObjectToMap(entity);
    std::vector<int32_t> uids;
    for (CQBrush* b : owned) {
        b->SetOwnerUID(entity->GetUID());
        uids.push_back(b->GetUID());
    }
    // The owned array is set after every brush names its owner, so both sides of the link agree
    // before any command runs.
    entity->SetOwnedUIDs(uids.data(), int(uids.size()));
    return entity;
}

// The object and group tree as text: "text" per item, children in brackets.
std::string Dump(QTreeWidgetItem* item)
{
    // For the group tree set up later, this gives "Objects/Groups[room[cube]]": the item's text,
    // then its children in brackets, separated by spaces.
    std::string out = item->text(0).toStdString();
    if (item->childCount()) {
        out += "[";
        for (int i = 0; i < item->childCount(); ++i)
            out += (i ? " " : "") + Dump(item->child(i));
        out += "]";
    }
    return out;
}

// The document's groups: UID, name, visibility and members, in list order.
std::vector<std::string> Groups(COrvexDoc* doc)
{
    std::vector<std::string> lines;
    // Members are listed in stored order, not sorted, so a group brought back with its members
    // reordered compares unequal.
    for (CObjectGroup* g = doc->GetObjectGroupList()->head; g; g = static_cast<CObjectGroup*>(g->next)) {
        std::string line = CStringFormat("%d %s %s:", g->GetUID(), g->GetName(), g->IsVisible() ? "shown" : "hidden").c_str();
        for (int i = 0; i < g->GetMemberCount(); ++i)
            line += " " + std::to_string(g->GetMemberUIDs()[i]);
        lines.push_back(line);
    }
    return lines;
}

// Replaces every occurrence of from. The search resumes after the inserted text, so a to that
// contains from is not replaced again. Example: ("3 room shown: 4", "room", "group 3") gives "3
// group 3 shown: 4".
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Members start in declaration order, so fixture exists before NewDoc is called on it. They are
// destroyed in reverse: prompts first, then doc, then fixture.
struct CarveDoc {
    QuakeDocFixture fixture{0};
    std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
    ScriptedPrompts prompts;
};
}  // namespace

TEST(BrushCarve, TableOfCuttersAndVictimsWithUndoAndRedo)
{
    // One carve: a victim box, a cutter box, and what must follow.
    struct Case {
        const char* name;
        vec3 victimMins, victimMaxs;
        vec3 cutterMins, cutterMaxs;
        int pieces;          // -1: nothing touched, nothing changes
        double volumeLeft;   // of the victim's pieces
        const char* box;     // expected message, or null
    };
    // Worked volumes: "cutter inside" removes 32^3 from 64^3 (262144 - 32768 = 229376) in six
    // pieces. "Through the middle" spans x and z, so only y 16..48 is cut and two slabs remain.
    // "Piece 1 thick" leaves only x 0..1, 1*64*64 = 4096.
    const Case cases[] = {
        {"cutter inside", vec3(0, 0, 0), vec3(64, 64, 64), vec3(16, 16, 16), vec3(48, 48, 48), 6,
         64.0 * 64 * 64 - 32.0 * 32 * 32, nullptr},
        {"crossing a corner", vec3(0, 0, 0), vec3(64, 64, 64), vec3(32, 32, 32), vec3(96, 96, 96), 3,
         64.0 * 64 * 64 - 32.0 * 32 * 32, nullptr},
        {"through the middle", vec3(0, 0, 0), vec3(64, 64, 64), vec3(-8, 16, -8), vec3(72, 48, 72), 2,
         64.0 * 64 * 64 - 64.0 * 32 * 64, nullptr},
        {"touching", vec3(0, 0, 0), vec3(64, 64, 64), vec3(64, 0, 0), vec3(96, 64, 64), -1, 0, kNothingTouched},
        {"disjoint", vec3(0, 0, 0), vec3(64, 64, 64), vec3(100, 100, 100), vec3(120, 120, 120), -1, 0,
         kNothingTouched},
        // Only pieces that are all dropped: the victim is not deleted alone.
        {"victim wholly inside", vec3(16, 16, 16), vec3(48, 48, 48), vec3(0, 0, 0), vec3(64, 64, 64), -1, 0,
         kNothingTouched},
        {"piece 0.9 thick is dropped", vec3(0, 0, 0), vec3(64, 64, 64), vec3(0.9f, -8, -8), vec3(72, 72, 72), -1, 0,
         kNothingTouched},
        {"piece 1 thick is kept", vec3(0, 0, 0), vec3(64, 64, 64), vec3(1, -8, -8), vec3(72, 72, 72), 1,
         1.0 * 64 * 64, nullptr},
    };
    // Each case builds a fresh document, so UIDs, groups and undo history start the same every
    // time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarveDoc t;
        COrvexDoc* doc = t.doc.get();
        FakeBrushViews views(doc);
        CQBrush* victim = AddBox(doc, c.victimMins, c.victimMaxs);
        // Far from every cutter, so it is never cut. It is taken out of the volume sum and later
        // selected to show Undo ignores the selection.
        CQBrush* bystander = AddBox(doc, vec3(500, 500, 500), vec3(564, 564, 564));
        CQBrush* cutter = AddBox(doc, c.cutterMins, c.cutterMaxs);
        doc->AddObjectToSelection(cutter);
        // UIDs, not pointers, are kept, because the victim is removed by the carve and Undo brings
        // objects back that are then found by UID.
        const int victimUID = victim->GetUID(), cutterUID = cutter->GetUID(), bystanderUID = bystander->GetUID();
        const std::vector<std::string> before = Contents(doc);
        // For refused cases, the history count must not move: a refused carve records nothing.
        const int undoBefore = doc->GetUndoRedoManager()->GetUndoHistoryCount();
        // The one box a case expects is answered in advance, and Shown() below must then list
        // exactly that box.
        if (c.box)
            t.prompts.ExpectBox(IDOK);

        CSG_Carve(doc);

        EXPECT_EQ(t.prompts.Shown(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        // A refused carve leaves everything as it was, selection included, and adds no history
        // entry.
        if (c.pieces < 0) {
            EXPECT_EQ(Contents(doc), before);
            EXPECT_EQ(doc->GetUndoRedoManager()->GetUndoHistoryCount(), undoBefore);
            continue;
        }
        // The cutter stays selected and alone in the selection; the pieces
        // are new unselected brushes in one group.
        ASSERT_EQ(doc->GetSelectedObjectList()->head, cutter);
        EXPECT_EQ(doc->GetSelectedObjectList()->tail, cutter);
        EXPECT_EQ(doc->ObjectForUID(victimUID), nullptr);
        // The pieces plus the bystander; the cutter is in the selection list, not the object list.
        EXPECT_EQ(Brushes(doc->GetObjectList()), c.pieces + 1);
        // Pieces are cut along float planes, so their volume is only checked to within one cubic
        // unit.
        EXPECT_NEAR(TotalVolume(doc->GetObjectList()) - brushtest::Volume(*bystander), c.volumeLeft, 1.0);
        int groups = 0;
        for (CObjectGroup* g = doc->GetObjectGroupList()->head; g; g = static_cast<CObjectGroup*>(g->next))
            ++groups;
        // All the pieces of one carve share a single group, and no other group exists.
        EXPECT_EQ(groups, c.pieces > 0 ? 1 : 0);
        const std::vector<std::string> after = Contents(doc);

        // Undo deletes the pieces by UID, whatever is selected now, and
        // gives back the victim and the cutter selection.
        doc->ClearSelection();
        // Only the bystander is selected, so an Undo that deleted the current selection instead of
        // the recorded pieces would remove it and change Contents.
        doc->AddObjectToSelection(doc->ObjectForUID(bystanderUID));
        doc->OnEditUndo();
        EXPECT_EQ(Contents(doc), before);
        ASSERT_NE(doc->ObjectForUID(cutterUID), nullptr);
        // Undo also gives the selection back: the cutter, looked up anew by UID.
        EXPECT_EQ(doc->GetSelectedObjectList()->head, doc->ObjectForUID(cutterUID));

        // Redo runs with nothing selected and must still rebuild the exact carved state, cutter
        // selection included.
        doc->ClearSelection();
        doc->OnEditRedo();
        EXPECT_EQ(Contents(doc), after);
    }
}

TEST(BrushCarve, APieceFaceInTheCuttersPlaneTakesTheCutterFacesTexture)
{
    // The cutter's +x face lies in the victim's +x face; its other faces
    // cut or miss. The piece above the cutter keeps a face in that plane.
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    // The victim spans 0..128. The cutter spans x 64..128 and z up to 64, and reaches past the
    // victim in y. That leaves the block x 0..64 and the block above the cutter (x 64..128, z
    // 64..128), whose +x face sits at x = 128.
    CQBrush* victim = AddBox(doc, vec3(0, 0, 0), vec3(128, 128, 128));
    CQBrush* cutter = AddBox(doc, vec3(64, -16, -16), vec3(128, 144, 64));
    // Each brush's faces get their own texture name, x shift and rotation, so the face a piece's
    // face took its look from can be told.
    for (CQBrush* b : {victim, cutter})
        for (int f = 0; f < b->m_faceCount; ++f) {
            CQBrush::BrushFace_t& face = b->m_faces[size_t(f)];
            face.m_textureName = b == victim ? "victim" : "cutter";
            face.m_xShift = b == victim ? 0.0f : 8.0f;
            face.m_rotation = b == victim ? 0.0f : 45.0f;
        }
    doc->AddObjectToSelection(cutter);
    CSG_Carve(doc);
    EXPECT_TRUE(t.prompts.Shown().empty());
    int inPlane = 0, pieces = 0;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next)) {
        CQBrush* piece = dynamic_cast<CQBrush*>(o);
        if (!piece)
            continue;
        ++pieces;
        for (int f = 0; f < piece->m_faceCount; ++f) {
            const CQBrush::BrushFace_t& face = piece->m_faces[size_t(f)];
            const plane3& p = face.m_plane;
            // Normal (1,0,0) at distance 128: the plane x = 128, shared by the cutter's +x face.
            // Tolerances allow for float planes.
            const bool cutterPlane = std::fabs(p.a - 1) < 1e-5f && std::fabs(p.d - 128) < 1e-3f;
            if (cutterPlane) {
                ++inPlane;
                EXPECT_EQ(face.m_textureName, "cutter");
                EXPECT_EQ(face.m_xShift, 8.0f);
                EXPECT_EQ(face.m_rotation, 45.0f);
            } else if (std::fabs(p.c - 1) < 1e-5f && std::fabs(p.d - 128) < 1e-3f) {
                // The victim's own top, in no cutter face's plane.
                EXPECT_EQ(face.m_textureName, "victim");
            }
        }
    }
    // Exactly two pieces, and only the upper one has a face at x = 128; the other piece's +x face
    // is at x = 64.
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(inPlane, 1);
}

// The cutter runs along y through the hidden box and the owned box, each of which becomes a ring
// of four pieces. It wholly contains the small owned box.
TEST(BrushCarve, HiddenAndEntityOwnedVictimsKeepTheirPlace)
{
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    CQBrush* hidden = AddBox(doc, vec3(0, 0, 0), vec3(64, 64, 64));
    hidden->SetVisible(doc, false);
    CQBrush* owned = AddBox(doc, vec3(0, 100, 0), vec3(64, 164, 64));
    // Unlike "victim wholly inside" in the table, this brush is deleted, because other victims of
    // the same carve give pieces.
    CQBrush* inside = AddBox(doc, vec3(20, 120, 20), vec3(40, 140, 40));  // owned too, carved away whole
    CQBrush* other = AddBox(doc, vec3(300, 0, 0), vec3(364, 64, 64));     // owned, untouched
    CEntity* door = AddDoor(doc, {owned, inside, other});
    const int doorUID = door->GetUID(), ownedUID = owned->GetUID(), insideUID = inside->GetUID();
    const int otherUID = other->GetUID(), hiddenUID = hidden->GetUID();
    CQBrush* cutter = AddBox(doc, vec3(16, -16, 16), vec3(48, 180, 48));
    doc->AddObjectToSelection(cutter);
    const std::vector<std::string> before = Contents(doc);

    CSG_Carve(doc);

    EXPECT_TRUE(t.prompts.Shown().empty());
    EXPECT_EQ(doc->ObjectForUID(hiddenUID), nullptr);
    EXPECT_EQ(doc->ObjectForUID(ownedUID), nullptr);
    EXPECT_EQ(doc->ObjectForUID(insideUID), nullptr);
    // The door owns the pieces of its brush and its untouched brush, and no
    // UID of a brush that is gone.
    door = dynamic_cast<CEntity*>(doc->ObjectForUID(doorUID));
    ASSERT_NE(door, nullptr);
    std::vector<int> doorOwns(door->GetOwnedUIDs(), door->GetOwnedUIDs() + door->GetOwnedCount());
    int hiddenPieces = 0, doorPieces = 0;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next)) {
        CQBrush* b = dynamic_cast<CQBrush*>(o);
        // The untouched owned brush is skipped, so only pieces are counted and checked.
        if (!b || o == other)
            continue;
        if (b->GetOwnerUID() == doorUID) {
            ++doorPieces;
            EXPECT_TRUE(b->IsVisible());
            EXPECT_NE(std::find(doorOwns.begin(), doorOwns.end(), b->GetUID()), doorOwns.end());
        } else {
            ++hiddenPieces;
            EXPECT_FALSE(b->IsVisible());
            // Hidden pieces stay hidden and have no m_pickHandle.
            EXPECT_EQ(b->m_pickHandle, nullptr);
        }
    }
    EXPECT_EQ(hiddenPieces, 4);
    EXPECT_EQ(doorPieces, 4);
    // The door's owned list holds its four pieces and the untouched brush: five UIDs. The
    // carved-away box's UID is dropped.
    EXPECT_EQ(int(doorOwns.size()), doorPieces + 1);
    EXPECT_NE(std::find(doorOwns.begin(), doorOwns.end(), otherUID), doorOwns.end());
    // No owned UID may point at a brush that is gone.
    for (int uid : doorOwns)
        EXPECT_NE(doc->ObjectForUID(uid), nullptr);
    const std::vector<std::string> after = Contents(doc);

    doc->OnEditUndo();
    EXPECT_EQ(Contents(doc), before);
    doc->OnEditRedo();
    EXPECT_EQ(Contents(doc), after);
}

TEST(BrushHollow, ACubeBecomesSixGroupedWallsAndUndoRedoGoByUID)
{
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    CSG_SetHollowDepth(16);
    // Wall volume: 256^3 - 224^3 = 16777216 - 11239424 = 5537792. The tolerance of 16 allows for
    // rounding.
    CQBrush* cube = AddBox(doc, vec3(-128, -128, -128), vec3(128, 128, 128));
    CQBrush* bystander = AddBox(doc, vec3(900, 900, 900), vec3(964, 964, 964));
    const int cubeUID = cube->GetUID(), bystanderUID = bystander->GetUID();
    doc->AddObjectToSelection(cube);
    const std::vector<std::string> before = Contents(doc);

    CSG_Hollow(doc);

    EXPECT_TRUE(t.prompts.Shown().empty());
    EXPECT_EQ(doc->ObjectForUID(cubeUID), nullptr);
    EXPECT_EQ(Brushes(doc->GetSelectedObjectList()), 6);
    EXPECT_NEAR(TotalVolume(doc->GetSelectedObjectList()), 256.0 * 256 * 256 - 224.0 * 224 * 224, 16.0);
    int full = 0;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next)) {
        CQBrush* b = static_cast<CQBrush*>(o);
        const vec3 size = b->m_maxs - b->m_mins;
        // Counts walls that keep the full 256 extent in y and z, like the two walls on the x
        // sides. At least two must do so.
        full += (size.y == 256 && size.z == 256) || (size.x == 256 && size.y == 256 && size.z == 256);
        // GetGroupUID is -1 for an object in no group; every wall must be in one.
        EXPECT_NE(o->GetGroupUID(), -1);
    }
    EXPECT_GE(full, 2);
    const std::vector<std::string> after = Contents(doc);

    // A selection change that records nothing (as selecting by contents
    // does) must not make Undo delete the wrong objects.
    doc->ClearSelection();
    doc->AddObjectToSelection(doc->ObjectForUID(bystanderUID));
    doc->OnEditUndo();
    EXPECT_EQ(Contents(doc), before);
    doc->ClearSelection();
    doc->AddObjectToSelection(doc->ObjectForUID(bystanderUID));
    doc->OnEditRedo();
    EXPECT_EQ(Contents(doc), after);
}

TEST(BrushHollow, DepthThatLeavesOnePieceIsRefusedUnlessAnotherBrushIsHollowed)
{
    struct Case {
        const char* name;
        bool withCube;
    };
    for (const Case& c : {Case{"slab alone", false}, Case{"slab with a cube", true}}) {
        SCOPED_TRACE(c.name);
        CarveDoc t;
        COrvexDoc* doc = t.doc.get();
        FakeBrushViews views(doc);
        CSG_SetHollowDepth(16);
        // Built with its two big faces first, so the first split leaves
        // nothing behind the face: the whole slab is one wall.
        brushtest::Planes planes = {brushtest::Plane(vec3(0, 0, 1), 16), brushtest::Plane(vec3(0, 0, -1), 0),
                                    brushtest::Plane(vec3(1, 0, 0), 64), brushtest::Plane(vec3(-1, 0, 0), 0),
                                    brushtest::Plane(vec3(0, 1, 0), 64), brushtest::Plane(vec3(0, -1, 0), 0)};
        // Six planes given as normal and distance: z 0..16, x 0..64, y 0..64. In this order the
        // first split takes the whole slab as one wall.
        CQBrush* slab = CQBrush::BrushFromPlanes(planes.data(), CQBrush::kQuake, 6);
        slab->ComputeFacePlanes();
        slab->ComputeBounds();
        doc->AssignUID(slab);
        slab->SetName("my slab");
        doc->AddObjectToMap(slab);
        doc->AddObjectToSelection(slab);
        const int slabUID = slab->GetUID();
        if (c.withCube)
            doc->AddObjectToSelection(AddBox(doc, vec3(100, 0, 0), vec3(164, 64, 64)));
        const std::vector<std::string> before = Contents(doc);
        // Only the slab alone is refused with the warning.
        if (!c.withCube)
            t.prompts.ExpectBox(IDOK);

        CSG_Hollow(doc);

        if (!c.withCube) {
            EXPECT_EQ(t.prompts.Shown(), std::vector<std::string>{kNotHollowed});
            EXPECT_EQ(Contents(doc), before);
            continue;
        }
        // The slab's single piece keeps its name and UID, ungrouped.
        CMapObject* piece = doc->ObjectForUID(slabUID);
        ASSERT_NE(piece, nullptr);
        EXPECT_STREQ(piece->GetName(), "my slab");
        EXPECT_EQ(piece->GetGroupUID(), -1);
        doc->OnEditUndo();
        EXPECT_EQ(Contents(doc), before);
    }
}

TEST(BrushHollow, ADepthWhoseWallsWouldMeetIsRefusedAndLeavesTheMapAndHistoryAlone)
{
    // Walls meet when twice the depth reaches the brush's extent on an axis;
    // then no inside is left, and hollowing would only cut solid slabs.
    struct Case {
        vec3 size;
        int depth;
        int walls;  // 0: refused with the warning, nothing changes
    };
    // Per axis, 2 * depth against the extent. On 256, 127 gives 254 and walls; 128 gives 256 and a
    // refusal. On the 64-high box, 31 gives 62 and walls; 32 gives 64 and a refusal.
    const Case cases[] = {
        {vec3(256, 256, 256), 16, 6},  {vec3(256, 256, 256), 100, 6}, {vec3(256, 256, 256), 127, 6},
        {vec3(256, 256, 256), 128, 0}, {vec3(256, 256, 256), 130, 0}, {vec3(256, 256, 256), 200, 0},
        {vec3(256, 256, 64), 31, 6},   {vec3(256, 256, 64), 32, 0},   {vec3(256, 256, 64), 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringFormat("%gx%gx%g at %d", double(c.size.x), double(c.size.y), double(c.size.z), c.depth)
                         .c_str());
        CarveDoc t;
        COrvexDoc* doc = t.doc.get();
        FakeBrushViews views(doc);
        CSG_SetHollowDepth(c.depth);
        // A box centred on the origin, from -size/2 to +size/2.
        doc->AddObjectToSelection(AddBox(doc, c.size * -0.5f, c.size * 0.5f));
        const std::vector<std::string> before = Contents(doc);
        // A refused hollow must also hand out no UIDs, so the next-UID offset must stay where it
        // was.
        const int nextUID = doc->GetUIDOffset();
        if (!c.walls)
            t.prompts.ExpectBox(IDOK);

        CSG_Hollow(doc);

        if (c.walls) {
            EXPECT_EQ(Brushes(doc->GetSelectedObjectList()), c.walls);
            EXPECT_EQ(doc->GetUndoRedoManager()->GetUndoHistoryCount(), 1);
            continue;
        }
        EXPECT_EQ(t.prompts.Shown(), std::vector<std::string>{kNotHollowed});
        EXPECT_EQ(Contents(doc), before);
        EXPECT_EQ(doc->GetUndoRedoManager()->GetUndoHistoryCount(), 0) << "nothing recorded";
        EXPECT_EQ(doc->GetObjectGroupList()->head, nullptr);
        EXPECT_EQ(doc->GetUIDOffset(), nextUID);
    }
    // The depth is not reset by a new document, so it is put back to 16 for the tests after this
    // one.
    CSG_SetHollowDepth(16);
}

TEST(BrushHollow, ABrushWhoseWallsWouldMeetStaysWholeBesideOneThatIsHollowed)
{
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    // At 40 the floor's 64-unit height would need 80 of wall, so it stays whole. The 256 cube
    // beside it (2*40 = 80 < 256) becomes six walls.
    CSG_SetHollowDepth(40);
    CQBrush* thin = AddBox(doc, vec3(0, 0, 0), vec3(256, 256, 64));
    thin->SetName("floor");
    doc->AddObjectToSelection(thin);
    doc->AddObjectToSelection(AddBox(doc, vec3(512, 0, 0), vec3(768, 256, 256)));
    const int thinUID = thin->GetUID();

    CSG_Hollow(doc);

    EXPECT_TRUE(t.prompts.Shown().empty());
    CQBrush* floor = dynamic_cast<CQBrush*>(doc->ObjectForUID(thinUID));
    ASSERT_NE(floor, nullptr);
    EXPECT_STREQ(floor->GetName(), "floor");
    EXPECT_EQ(floor->GetGroupUID(), -1);
    EXPECT_NEAR(brushtest::Volume(*floor), 256.0 * 256 * 64, 1.0) << "one whole brush, not two slabs";
    EXPECT_EQ(Brushes(doc->GetSelectedObjectList()), 1 + 6);
    CSG_SetHollowDepth(16);
}

TEST(BrushCSGUndo, UndoOfAHollowTakesAwayTheGroupItEmptiedAndRedoBringsItBackAsItWas)
{
    TestApp();
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    CObjPropView panel;
    CSG_SetHollowDepth(16);
    CQBrush* cube = AddBox(doc, vec3(0, 0, 0), vec3(256, 256, 256));
    cube->SetName("cube");
    panel.SetDocument(doc);
    doc->AddObjectToSelection(cube);
    CObjectGroup* room = doc->GroupSelection();
    ASSERT_NE(room, nullptr);
    const int roomUID = room->GetUID();
    room->SetName("room");
    // Called after each rename, before the panel's tree is read back.
    doc->Prop_UpdateGroupState(room);
    auto tree = [&panel] { return Dump(panel.GroupTree()->Root()); };
    const std::string treeBefore = tree();
    const std::vector<std::string> groupsBefore = Groups(doc);
    ASSERT_EQ(treeBefore, "Objects/Groups[room[cube]]");

    CSG_Hollow(doc);
    ASSERT_EQ(Brushes(doc->GetSelectedObjectList()), 6);
    CObjectGroup* walls = doc->GroupForUID(doc->GetSelectedObjectList()->head->GetGroupUID());
    ASSERT_NE(walls, nullptr);
    walls->SetName("walls");
    doc->Prop_UpdateGroupState(walls);
    const std::string treeAfter = tree();
    const std::vector<std::string> groupsAfter = Groups(doc);
    // The hollow removed the cube, the room's only member, so the room is gone and only the walls'
    // group remains.
    ASSERT_EQ(groupsAfter.size(), 1u) << "the emptied room goes with its cube";

    // Two rounds, so replaying the same records a second time must give the same tree and groups
    // as the first time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        doc->OnEditUndo();
        EXPECT_EQ(tree(), treeBefore);
        EXPECT_EQ(Groups(doc), groupsBefore);
        doc->OnEditRedo();
        EXPECT_EQ(tree(), treeAfter);
        EXPECT_EQ(Groups(doc), groupsAfter);
    }

    // Read back from the file, whose history keeps objects but not the
    // groups that went before it was written: such a group comes back under
    // its UID, named as new.
    CMemFile file;
    ASSERT_TRUE(WriteOrvexMap(&file, doc));
    auto back = std::make_unique<COrvexDoc>();
    CMemFile in(file.Data());
    CString error;
    ASSERT_TRUE(ReadOrvexMap(&in, back.get(), &error)) << error.c_str();
    panel.SetDocument(back.get());
    // The name a group brought back from the file gets, built from its UID.
    const std::string roomAnew = CStringFormat("group %d", roomUID).c_str();
    back->OnEditUndo();
    EXPECT_EQ(tree(), Replaced(treeBefore, "room", roomAnew));
    ASSERT_EQ(Groups(back.get()).size(), 1u);
    EXPECT_EQ(Groups(back.get())[0], Replaced(groupsBefore[0], "room", roomAnew));
    back->OnEditRedo();
    EXPECT_EQ(tree(), treeAfter);
    EXPECT_EQ(Groups(back.get()), groupsAfter);
    // back is declared after panel, so it is destroyed first; the panel is detached before that
    // happens.
    panel.SetDocument(nullptr);
}

TEST(BrushCSGUndo, RecordsRoundTripThroughTheGamesFactory)
{
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    AddBox(doc, vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* cutter = AddBox(doc, vec3(32, 32, 32), vec3(96, 96, 96));
    doc->AddObjectToSelection(cutter);
    CSG_Carve(doc);
    CSG_Hollow(doc);
    CLinkedList<CUndoRedoAction>* actions = doc->GetUndoRedoManager()->GetActionList();
    ASSERT_NE(actions->head, nullptr);
    // Each recorded action is written, read back and written again. The second write must match
    // the first byte for byte, and class and title must survive.
    for (CUndoRedoAction* a = actions->head; a; a = static_cast<CUndoRedoAction*>(a->next)) {
        SCOPED_TRACE(a->GetTitle());
        CMemFile out;
        ASSERT_TRUE(CUndoRedoAction::WriteUndoRedoToFile(&out, doc, 0x00020001, a));
        CMemFile in(out.Data());
        std::unique_ptr<CUndoRedoAction> back(CUndoRedoAction::ReadUndoRedoFromFile(&in, doc, 0x00020001));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetClass(), a->GetClass());
        EXPECT_STREQ(back->GetTitle(), a->GetTitle());
        CMemFile again;
        ASSERT_TRUE(CUndoRedoAction::WriteUndoRedoToFile(&again, doc, 0x00020001, back.get()));
        EXPECT_EQ(again.Data(), out.Data());
    }
    // Each of these class ids gives an action of that same class from the game's factory, and the
    // next id gives null.
    std::unique_ptr<CUndoRedoAction> hollow(t.fixture.Game()->NewUndoAction(1064));
    std::unique_ptr<CUndoRedoAction> carve(t.fixture.Game()->NewUndoAction(1065));
    ASSERT_NE(hollow, nullptr);
    ASSERT_NE(carve, nullptr);
    EXPECT_EQ(hollow->GetClass(), 1064);
    EXPECT_EQ(carve->GetClass(), 1065);
    std::unique_ptr<CUndoRedoAction> link(t.fixture.Game()->NewUndoAction(1066));
    std::unique_ptr<CUndoRedoAction> unlink(t.fixture.Game()->NewUndoAction(1067));
    ASSERT_NE(link, nullptr);
    ASSERT_NE(unlink, nullptr);
    EXPECT_EQ(link->GetClass(), 1066);
    EXPECT_EQ(unlink->GetClass(), 1067);
    EXPECT_EQ(t.fixture.Game()->NewUndoAction(1068), nullptr);
}

TEST(BrushHollow, TheDepthDialogKeepsTheLastAcceptedDepth)
{
    struct Case {
        const char* text;
        bool ok;
        int depthAfter;
        int walls;  // selected brushes after the command
    };
    // Starting depth is 16 for the cancelled case and 8 otherwise. So 8 after "" shows the old
    // value kept, and 16 after a cancel shows nothing changed.
    const Case cases[] = {
        {"8", false, 16, 1},      // cancelled: nothing
        {"8", true, 8, 6},
        {"12a", true, 12, 6},     // read as a number is read: up to the first non-digit
        {"", true, 8, 1},         // empty input is not allowed: as cancelled
        {"-8", true, -8, 1},      // the sign gets through; no wall comes of it: the warning
        {"4294967312", true, INT_MAX, 1},  // far too deep: refused with the warning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CarveDoc t;
        COrvexDoc* doc = t.doc.get();
        FakeBrushViews views(doc);
        // The depth set here is the one the dialog offers and the one kept when input is refused.
        CSG_SetHollowDepth(c.depthAfter == 16 ? 16 : 8);
        doc->AddObjectToSelection(AddBox(doc, vec3(0, 0, 0), vec3(64, 64, 64)));
        AnswerInputLine(t.prompts, "Specify Hollow Depth", "The thickness of the walls, in units (a whole number):", c.text, c.ok);
        // A negative depth and INT_MAX both come through the dialog but make no wall, so the
        // hollow warning box is expected.
        if (c.depthAfter == INT_MAX || c.depthAfter < 0)
            t.prompts.ExpectBox(IDOK);
        CSG_HollowCommand(doc);
        EXPECT_EQ(CSG_GetHollowDepth(), c.depthAfter);
        EXPECT_EQ(Brushes(doc->GetSelectedObjectList()), c.walls);
        // Every scripted answer must have been consumed: the dialog and any box were really shown.
        EXPECT_TRUE(t.prompts.AllUsed());
    }
    CSG_SetHollowDepth(16);
}

TEST(BrushCSGUndo, AMapSavedAfterCarveAndHollowUndoesBothWhenReadBack)
{
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    CSG_SetHollowDepth(8);
    AddBox(doc, vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* cutter = AddBox(doc, vec3(32, 32, 32), vec3(96, 96, 96));
    doc->AddObjectToSelection(cutter);
    // Three snapshots (before the carve, after it, after the hollow) that the map read back from
    // the file must reach through two Undos and two Redos.
    const std::vector<std::string> start = Contents(doc);
    CSG_Carve(doc);
    const std::vector<std::string> carved = Contents(doc);
    CSG_Hollow(doc);
    const std::vector<std::string> hollowed = Contents(doc);

    CMemFile file;
    ASSERT_TRUE(WriteOrvexMap(&file, doc));
    auto back = std::make_unique<COrvexDoc>();
    CMemFile in(file.Data());
    CString error;
    ASSERT_TRUE(ReadOrvexMap(&in, back.get(), &error)) << error.c_str();
    EXPECT_EQ(Contents(back.get()), hollowed);
    back->OnEditUndo();
    EXPECT_EQ(Contents(back.get()), carved);
    back->OnEditUndo();
    EXPECT_EQ(Contents(back.get()), start);
    back->OnEditRedo();
    back->OnEditRedo();
    EXPECT_EQ(Contents(back.get()), hollowed);
    CSG_SetHollowDepth(16);
}

TEST(BrushCSGUndo, ACutOrDamagedRecordIsRefusedWithoutCrashing)
{
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    AddBox(doc, vec3(0, 0, 0), vec3(64, 64, 64));
    doc->AddObjectToSelection(AddBox(doc, vec3(32, 32, 32), vec3(96, 96, 96)));
    CSG_Carve(doc);
    CMemFile out;
    CUndoRedoAction* action = doc->GetUndoRedoManager()->GetUndoPosition();
    ASSERT_TRUE(CUndoRedoAction::WriteUndoRedoToFile(&out, doc, 0x00020001, action));
    const std::vector<uint8_t>& bytes = out.Data();
    // Every strict prefix of the record, the empty one included, must read back as null rather
    // than as a partial action.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CMemFile in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        std::unique_ptr<CUndoRedoAction> back(CUndoRedoAction::ReadUndoRedoFromFile(&in, doc, 0x00020001));
        EXPECT_EQ(back, nullptr) << "cut at " << cut;
    }
    // A UID count far beyond the record's length (the last int is the
    // result count's last UID; the count before the result UIDs is made huge).
    std::vector<uint8_t> damaged = bytes;
    auto* carve = dynamic_cast<CUndoRedoCarve*>(doc->GetUndoRedoManager()->GetUndoPosition());
    ASSERT_NE(carve, nullptr);
    // The record ends with the result count and then that many 4-byte UIDs. With 3 results, the
    // count starts 16 bytes before the end.
    const size_t countAt = damaged.size() - 4 * size_t(carve->GetResultCount() + 1);
    // Setting the fourth byte of that count makes it far larger than the bytes left in the record.
    damaged[countAt + 3] = 0x7f;
    CMemFile in(damaged);
    EXPECT_EQ(std::unique_ptr<CUndoRedoAction>(CUndoRedoAction::ReadUndoRedoFromFile(&in, doc, 0x00020001)), nullptr);
}

TEST(BrushHollow, DepthAndSideCountAreAskedThroughTheEditorsFilteredInputLine)
{
    EnsureOffscreenApp();
    CarveDoc t;
    COrvexDoc* doc = t.doc.get();
    FakeBrushViews views(doc);
    CSG_SetHollowDepth(16);
    doc->AddObjectToSelection(AddBox(doc, vec3(0, 0, 0), vec3(64, 64, 64)));
    // The window as the user meets it: the last value all selected, OK off
    // once the line is erased, and "." never typed.
    auto drive = [](const char* title, const char* shown, const char* typed, const char* left) {
        WhenModalShows([=](QDialog* d) {
            auto* window = dynamic_cast<CInputLineWindow*>(d);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle(), title);
            EXPECT_EQ(window->Edit()->GetFilter(), 101);
            EXPECT_EQ(window->Edit()->selectedText(), shown);
            QTest::keyClick(window->Edit(), Qt::Key_Delete);
            EXPECT_FALSE(window->OkButton()->isEnabled()) << "empty input is not allowed";
            QTest::keyClicks(window->Edit(), typed);
            EXPECT_EQ(window->Edit()->text(), left);
            QTest::mouseClick(window->OkButton(), Qt::LeftButton);
        });
    };
    // "1.2" typed leaves "12", since the '.' is not accepted by the filter, so the depth becomes
    // 12.
    drive("Specify Hollow Depth", "16", "1.2", "12");
    CSG_HollowCommand(doc);
    EXPECT_EQ(CSG_GetHollowDepth(), 12);
    EXPECT_EQ(Brushes(doc->GetSelectedObjectList()), 6);

    // The space and the '.' of "1 2." are both dropped, leaving 12 sides.
    drive("Number of Cylinder Sides", "8", "1 2.", "12");
    // The cylinder is never added to the map, so unique_ptr owns it. It has 12 side faces plus 2
    // caps.
    std::unique_ptr<CQBrush> cylinder(CQBrush::MakeCylinder(doc));
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->m_faceCount, 12 + 2);
    CSG_SetHollowDepth(16);
}
