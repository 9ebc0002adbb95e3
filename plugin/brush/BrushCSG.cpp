// Carve and Hollow: the geometry on top of splitting a brush by a plane, and
// the two commands with their undo actions.
#include "plugin/brush/BrushCSG.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "editor/sdk/SysServices.h"
#include "editor/dialogs/CInputLineDialog.h"
#include "editor/model/CEntity.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"
#include "foundation/OSAlerts.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"
#include "plugin/brush/CUndoRedoCarve.h"
#include "plugin/brush/CUndoRedoHollow.h"

namespace {
constexpr const char* kNothingTouched = "The selected brushe(s) do not touch anything, no carve will be performed.";
constexpr const char* kNotHollowed = "The selected brushe(s) could not be hollowed with the specified depth.";
// A carve piece this thin on some axis is dropped.
constexpr float kThinPiece = 0.9f;

int s_hollowDepth = 16;

CMapObject* Next(CMapObject* o) { return static_cast<CMapObject*>(o->next); }

// Strictly overlapping bounds: boxes that only touch do not overlap.
bool Overlap(const vec3& aMins, const vec3& aMaxs, const vec3& bMins, const vec3& bMaxs)
{
    for (int j = 0; j < 3; ++j)
        if (!(aMins[j] < bMaxs[j] && aMaxs[j] > bMins[j]))
            return false;
    return true;
}

CQBrush::BrushPlane_t RecordOf(const CQBrush::BrushFace_t& face)
{
    CQBrush::BrushPlane_t p;
    p.m_plane = face.m_plane;
    p.m_textureName = face.m_textureName;
    p.m_shader = face.m_shader;
    p.m_surfaceFlags = face.m_surfaceFlags;
    p.m_contents = face.m_contents;
    p.m_value = face.m_value;
    p.m_rotation = face.m_rotation;
    p.m_xShift = face.m_xShift;
    p.m_yShift = face.m_yShift;
    p.m_xScale = face.m_xScale;
    p.m_yScale = face.m_yScale;
    // A piece face on this plane writes the face's own line.
    p.m_linePoints = face.m_linePoints;
    p.m_lineAlignment = face.m_lineAlignment;
    p.m_lineNumbers = face.m_lineNumbers;
    return p;
}

void ProjectAllFaces(CQBrush* brush)
{
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush);
}

bool TooThin(const CQBrush* piece)
{
    for (int j = 0; j < 3; ++j)
        if (piece->m_maxs[j] - piece->m_mins[j] <= kThinPiece)
            return true;
    return false;
}

// A new group of the pieces, in the document's group list and tree.
void GroupPieces(COrvexDoc* doc, CLinkedList<CMapObject>* pieces)
{
    CObjectGroup* group = new CObjectGroup;
    doc->AssignUID(group);
    group->MakeList(pieces);
    group->SetName(doc->MakeUniqueGroupName(group));
    doc->Prop_AddGroup(group);
    doc->GetObjectGroupList()->AddItem(group);
    for (CMapObject* o = pieces->head; o; o = Next(o))
        o->SetGroupUID(group->GetUID());
}

void NameNewObject(COrvexDoc* doc, CMapObject* object)
{
    doc->AssignUID(object);
    object->SetName(doc->MakeUniqueObjectName(object));
}

// Moves every object of list into the document; the list ends empty.
void MoveIntoDocument(COrvexDoc* doc, CLinkedList<CMapObject>* list, bool select)
{
    while (CMapObject* o = list->head) {
        list->RemoveItem(o);
        doc->AddObjectToMap(o);
        doc->Prop_AddObject(o);
        if (select)
            doc->AddObjectToSelection(o);
    }
}

// The number the dialog's digits give (as atoi reads it, with a number too
// large for an int as the largest).
int ParseDepth(const char* text)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text)
        return 0;
    if (errno == ERANGE || value > INT_MAX)
        return INT_MAX;
    return value < INT_MIN ? INT_MIN : int(value);
}
}  // namespace

int CSG_GetHollowDepth() { return s_hollowDepth; }

void CSG_SetHollowDepth(int depth) { s_hollowDepth = depth; }

void CSG_GatherTouchingBrushes(std::vector<CQBrush*>& out, CLinkedList<CMapObject>* cutters,
                               CLinkedList<CMapObject>* candidates)
{
    std::vector<std::pair<vec3, vec3>> bounds;
    // Only brushes cut, so only brushes reach out to victims.
    for (CMapObject* c = cutters ? cutters->head : nullptr; c; c = Next(c)) {
        if (!dynamic_cast<CQBrush*>(c))
            continue;
        vec3 mins, maxs;
        c->GetWorldMinsMaxs(&mins, &maxs);
        bounds.emplace_back(mins, maxs);
    }
    for (CMapObject* o = candidates ? candidates->head : nullptr; o; o = Next(o)) {
        CQBrush* brush = dynamic_cast<CQBrush*>(o);
        if (!brush)
            continue;
        vec3 mins, maxs;
        brush->GetWorldMinsMaxs(&mins, &maxs);
        for (const auto& b : bounds)
            if (Overlap(b.first, b.second, mins, maxs)) {
                out.push_back(brush);
                break;
            }
    }
}

void CSG_SubtractBrush(CQBrush* piece, std::vector<CQBrush*>& out, CQBrush* cutter)
{
    CQBrush* current = piece;
    for (int f = 0; f < cutter->m_faceCount; ++f) {
        CQBrush* front = nullptr;
        CQBrush* back = nullptr;
        CQBrush::SplitByPlane(current, RecordOf(cutter->m_faces[size_t(f)]), &front, &back);
        if (front)
            out.push_back(front);
        if (!back)
            break;
        if (current != piece)
            delete current;
        current = back;
    }
    // What is left lies inside the cutter, or (after an early stop) has its
    // rebuilt copy in out already.
    if (current != piece)
        delete current;
}

void CSG_CarveBrush(std::vector<CQBrush*>& out, CQBrush* brush, CLinkedList<CMapObject>* cutters)
{
    std::vector<CQBrush*> working{new CQBrush(*brush)};
    for (CMapObject* c = cutters ? cutters->head : nullptr; c; c = Next(c)) {
        CQBrush* cutter = dynamic_cast<CQBrush*>(c);
        if (!cutter)
            continue;
        vec3 mins, maxs;
        cutter->GetWorldMinsMaxs(&mins, &maxs);
        std::vector<CQBrush*> next;
        for (CQBrush* piece : working) {
            piece->ComputeBounds();
            if (!Overlap(mins, maxs, piece->m_mins, piece->m_maxs)) {
                next.push_back(piece);
                continue;
            }
            CSG_SubtractBrush(piece, next, cutter);
            delete piece;
        }
        working.swap(next);
    }
    // Every face of a piece keeps the plane it was cut on, a plane of the
    // brush or of the cutter, which its corners (single floats) lie only
    // near: planes through the corners would lean off it by their rounding,
    // and a face keeps its face line's points only with their plane.
    for (CQBrush* piece : working) {
        piece->ComputeBounds();
        ProjectAllFaces(piece);
        out.push_back(piece);
    }
}

void CQBrush::Hollow(const CQBrush* brush, int depth, CLinkedList<CMapObject>* out)
{
    std::vector<CQBrush*> walls;
    CQBrush* rest = new CQBrush(*brush);
    for (int f = 0; f < brush->m_faceCount; ++f) {
        BrushPlane_t record = RecordOf(brush->m_faces[size_t(f)]);
        record.m_plane.d -= float(depth);
        // The wall's inside face lies on no face line's plane, but keeps the
        // alignment numbers of the face it lines.
        record.m_linePoints = CQBrush::BrushFace_t::LinePoints_t();
        CQBrush* front = nullptr;
        CQBrush* back = nullptr;
        SplitByPlane(rest, record, &front, &back);
        if (!back) {
            // Nothing is left inside this face's wall: the walls meet. Kept
            // as walls, what remains would be solid slabs, so the brush stays
            // whole, one piece, as a brush too thin for the depth does.
            delete front;
            delete rest;
            rest = nullptr;
            for (CQBrush* wall : walls)
                delete wall;
            walls.assign(1, new CQBrush(*brush));
            break;
        }
        if (front)
            walls.push_back(front);
        delete rest;
        rest = back;
    }
    delete rest;
    for (CQBrush* wall : walls) {
        ProjectAllFaces(wall);
        wall->BuildRenderMesh();
        wall->UpdateRenderTexCoords();
        wall->UpdateRenderTangents();
        wall->ComputeBounds();
        // Each wall face keeps the plane it was cut on, as a carve piece's.
        out->AddItem(wall);
    }
}

void CSG_RelinkOwners(COrvexDoc* doc, const std::vector<int>& removed, const std::vector<CMapObject*>& added)
{
    const std::unordered_set<int> gone(removed.begin(), removed.end());
    std::unordered_map<int, std::vector<int32_t>> joining;
    for (CMapObject* o : added)
        if (o->GetOwnerUID() != -1)
            joining[o->GetOwnerUID()].push_back(o->GetUID());
    if (gone.empty() && joining.empty())
        return;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()}) {
        for (CMapObject* o = list->head; o; o = Next(o)) {
            CEntity* entity = dynamic_cast<CEntity*>(o);
            if (!entity)
                continue;
            std::vector<int32_t> owned;
            bool changed = false;
            for (int i = 0; i < entity->GetOwnedCount(); ++i) {
                const int32_t uid = entity->GetOwnedUIDs()[i];
                if (gone.count(uid))
                    changed = true;
                else
                    owned.push_back(uid);
            }
            auto join = joining.find(entity->GetUID());
            if (join != joining.end()) {
                for (int32_t uid : join->second)
                    if (std::find(owned.begin(), owned.end(), uid) == owned.end())
                        owned.push_back(uid);
                changed = true;
            }
            if (changed)
                entity->SetOwnedUIDs(owned.data(), int(owned.size()));
        }
    }
}

void CSG_Carve(COrvexDoc* doc)
{
    CLinkedList<CMapObject>* cutters = doc->GetSelectedObjectList();
    std::vector<CQBrush*> victims;
    CSG_GatherTouchingBrushes(victims, cutters, doc->GetObjectList());
    if (victims.empty()) {
        OS_OkAlertMessage("Error", kNothingTouched);
        return;
    }
    // The pieces, each with the victim it came from.
    CLinkedList<CMapObject> results{true};
    std::vector<std::pair<CQBrush*, CQBrush*>> pieceOf;
    for (CQBrush* victim : victims) {
        std::vector<CQBrush*> pieces;
        CSG_CarveBrush(pieces, victim, cutters);
        for (CQBrush* piece : pieces) {
            if (TooThin(piece)) {
                delete piece;
                continue;
            }
            piece->BuildRenderMesh();
            piece->UpdateRenderTexCoords();
            piece->UpdateRenderTangents();
            results.AddItem(piece);
            pieceOf.emplace_back(piece, victim);
        }
    }
    // Victims wholly inside the cutters leave nothing. With no piece at all
    // the carve would only delete: it does nothing and says so.
    if (!results.head) {
        OS_OkAlertMessage("Error", kNothingTouched);
        return;
    }
    CLinkedList<CMapObject> oldBrushes{true};
    std::vector<int> victimUIDs;
    for (CQBrush* victim : victims) {
        doc->DetachObject(victim);
        doc->Prop_RemoveObject(victim);
        oldBrushes.AddItem(victim);
        victimUIDs.push_back(victim->GetUID());
    }
    std::vector<CMapObject*> added;
    for (auto& [piece, victim] : pieceOf) {
        NameNewObject(doc, piece);
        // A piece stays where its brush was: owned by the same entity and
        // hidden when it was hidden.
        piece->SetOwnerUID(victim->GetOwnerUID());
        if (!victim->IsVisible())
            piece->SetVisible(doc, false);
        added.push_back(piece);
    }
    GroupPieces(doc, &results);
    CUndoRedoCarve* action = new CUndoRedoCarve;
    action->SetTitle("Carve");
    action->SetLists(cutters, &oldBrushes, &results, doc);
    MoveIntoDocument(doc, &results, false);
    CSG_RelinkOwners(doc, victimUIDs, added);
    doc->RemoveNullGroups();
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
    doc->AddUndoItem(action);
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
}

void CSG_Hollow(COrvexDoc* doc)
{
    CLinkedList<CMapObject>* selected = doc->GetSelectedObjectList();
    bool allBrushes = selected->head != nullptr;
    for (CMapObject* o = selected->head; o; o = Next(o))
        allBrushes = allBrushes && dynamic_cast<CQBrush*>(o) != nullptr;
    if (!allBrushes) {
        OS_OkAlertMessage("Warning", kNotHollowed);
        return;
    }
    CLinkedList<CMapObject> results{true};
    bool hollowed = false;
    for (CMapObject* o = selected->head; o; o = Next(o)) {
        CQBrush* brush = static_cast<CQBrush*>(o);
        CLinkedList<CMapObject> walls{true};
        CQBrush::Hollow(brush, s_hollowDepth, &walls);
        if (walls.head && walls.head != walls.tail) {
            hollowed = true;
            for (CMapObject* w = walls.head; w; w = Next(w))
                NameNewObject(doc, w);
            GroupPieces(doc, &walls);
        } else if (walls.head) {
            walls.head->SetName(brush->GetName());
            walls.head->SetUID(brush->GetUID());
        }
        while (CMapObject* w = walls.head) {
            walls.RemoveItem(w);
            results.AddItem(w);
        }
    }
    if (!hollowed) {
        OS_OkAlertMessage("Warning", kNotHollowed);
        return;
    }
    CUndoRedoHollow* action = new CUndoRedoHollow;
    action->SetTitle("Hollow");
    action->SetLists(selected, &results, doc);
    doc->DeleteSelection();
    MoveIntoDocument(doc, &results, true);
    doc->RemoveNullGroups();
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
    doc->AddUndoItem(action);
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
}

void CSG_HollowCommand(COrvexDoc* doc)
{
    CInputLineDialog* dialog = CInputLineDialog::New();
    dialog->SetTitle("Specify Hollow Depth");
    dialog->SetLabel("The thickness of the walls, in units (a whole number):");
    dialog->SetValue(CStringFormat("%d", s_hollowDepth));
    dialog->SetFilter(CInputLineDialog::kWholeNumberFilter);
    dialog->AllowEmpty(false);
    const bool ok = dialog->DoModal() == IDOK;
    if (ok)
        s_hollowDepth = ParseDepth(dialog->GetValue());
    CInputLineDialog::Delete(dialog);
    if (ok)
        CSG_Hollow(doc);
}
