// Copy, Paste and Clone: new objects that share no UID with the objects they
// copy, with their owner and group links pointed at the copies.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CEntity.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CPasteUndoRedoAction.h"
#include "editor/model/IDocViews.h"
#include "foundation/CCmdUI.h"
#include "foundation/CPromptService.h"

namespace {
constexpr int kPerspectiveView = 1;
constexpr int kTextureView = 128;
constexpr float kPasteStep = -8.0f;

CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }

std::vector<CMapObject*> ObjectsOf(CLinkedList<CMapObject>* list)
{
    std::vector<CMapObject*> objects;
    for (CMapObject* o = list ? list->head : nullptr; o; o = NextObject(o))
        objects.push_back(o);
    return objects;
}

// Each copy its own new UID and name.
void NameCopies(COrvexDoc* doc, CLinkedList<CMapObject>* copies)
{
    for (CMapObject* o = copies->head; o; o = NextObject(o)) {
        doc->AssignUID(o);
        o->SetName(doc->MakeUniqueObjectName(o).c_str());
    }
}

// The copies join the map and then the selection, each with its tree item.
void SelectCopies(COrvexDoc* doc, CLinkedList<CMapObject>* copies)
{
    while (CMapObject* o = copies->head) {
        copies->RemoveItem(o);
        doc->AddObjectToMap(o);
        doc->AddObjectToSelection(o);
        doc->Prop_AddObject(o);
    }
}
}  // namespace

void COrvexDoc::OnEditCopy()
{
    sysClipboard.ReleaseList();
    sysClipboardMins = m_vSelMins;
    sysClipboardMaxs = m_vSelMaxs;
    sysClipboardCenter = m_vSelCenter;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o))
        if (CMapObject* copy = o->Clone()) {
            copy->CopyState(o, this);
            sysClipboard.AddItem(copy);
        }
    sysClipboardDoc = this;
}

void COrvexDoc::OnUpdateEditCopy(CCmdUI* cmdUI) { cmdUI->Enable(m_SelectedObjectList.head && !m_bTrackAnimationMode); }

void COrvexDoc::OnEditPaste()
{
    // The view the pointer was last over, whichever pane has the focus.
    const int view = m_pViews ? m_pViews->GetPointerView() : -1;
    const int kind = view >= 0 ? m_pViews->GetViewKind(view) : kPerspectiveView;
    if (kind == kTextureView) {
        OS_Prompt("Cannot Paste Objects",
                  "Your mouse cursor is over the textures view. Move your cursor over a valid view to paste objects.",
                  PromptButtons::Ok, PromptIcon::Error);
        return;
    }
    // Where the copied selection's centre lands: one step off the selection
    // (right and down on the screen), or under the mouse.
    vec3 point = sysClipboardCenter;
    if (m_SelectedObjectList.head) {
        const bool snap = view >= 0 && m_pViews->GetGridSnap(view);
        const float grid = view >= 0 ? m_pViews->GetGridSize(view) : 0.0f;
        const float s = snap ? -grid : kPasteStep;
        vec3 offset(s, s, 0.0f);
        if (kind != kPerspectiveView && view >= 0) {
            vec3 left, up;
            m_pViews->GetViewAxes(view, &left, &up);
            offset = (left + up) * s;
        }
        point = m_vSelCenter + offset;
        if (snap)
            point = Sys_SnapVec3(point, grid);
    } else if (view >= 0) {
        point = m_pViews->GetMousePoint(view);
    }

    CLinkedList<CMapObject> copies(true);
    for (CMapObject* o = sysClipboard.head; o; o = NextObject(o))
        if (CMapObject* copy = o->Clone())
            copies.AddItem(copy);
    if (!copies.head)
        return;
    NameCopies(this, &copies);
    FixupDuplication(sysClipboardDoc, &sysClipboard, &copies);
    vec3 delta = point - sysClipboardCenter;
    copies.WalkList(Sys_Translate, &delta, this);

    auto* action = new CPasteUndoRedoAction;
    action->InitUndo(&copies, &m_SelectedObjectList, this);
    action->SetTitle("Paste Objects");
    AddUndoItem(action);
    ClearSelection();
    SelectCopies(this, &copies);
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Sys_RedrawWindows(kRedrawEditViews);
}

void COrvexDoc::OnUpdateEditPaste(CCmdUI* cmdUI) { cmdUI->Enable(sysClipboard.head && !m_bTrackAnimationMode); }

CLinkedList<CMapObject>* COrvexDoc::CloneSelection()
{
    if (!m_SelectedObjectList.head)
        return nullptr;
    auto* clones = new CLinkedList<CMapObject>(true);
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o))
        if (CMapObject* copy = o->Clone())
            clones->AddItem(copy);
    if (!clones->head) {
        delete clones;
        return nullptr;
    }
    return clones;
}

bool COrvexDoc::CloneSelectionInPlace()
{
    std::unique_ptr<CLinkedList<CMapObject>> clones(CloneSelection());
    if (!clones)
        return false;
    NameCopies(this, clones.get());
    FixupDuplication(this, &m_SelectedObjectList, clones.get());
    auto* action = new CPasteUndoRedoAction;
    action->InitUndo(clones.get(), &m_SelectedObjectList, this);
    action->SetTitle("Clone");
    AddUndoItem(action);
    ClearSelection();
    SelectCopies(this, clones.get());
    Prop_UpdateSelection();
    return true;
}

void COrvexDoc::FixupDuplication(COrvexDoc*, CLinkedList<CMapObject>* sources, CLinkedList<CMapObject>* copies)
{
    const std::vector<CMapObject*> from = ObjectsOf(sources);
    const std::vector<CMapObject*> to = ObjectsOf(copies);
    std::unordered_map<int, size_t> firstAt;
    for (size_t i = 0; i < from.size(); ++i)
        firstAt.emplace(from[i]->GetUID(), i);

    // Owner links. An owned UID that names no copied object is dropped: the
    // copy would otherwise claim the original's brushes (or, in another
    // document, whatever carries that UID) when its link is restored.
    for (CMapObject* copy : to) {
        auto* entity = dynamic_cast<CEntity*>(copy);
        if (!entity || entity->GetOwnedCount() <= 0)
            continue;
        std::vector<int32_t> owned;
        const int32_t* uids = entity->GetOwnedUIDs();
        for (int k = 0; k < entity->GetOwnedCount(); ++k) {
            auto found = firstAt.find(uids[k]);
            if (found == firstAt.end() || found->second >= to.size())
                continue;
            CMapObject* ownedCopy = to[found->second];
            owned.push_back(ownedCopy->GetUID());
            ownedCopy->SetOwnerUID(entity->GetUID());
        }
        entity->SetOwnedUIDs(owned.data(), int(owned.size()));
    }

    // Groups: one new group per distinct old group, in order of first
    // appearance; its members move to the end of the copies.
    std::vector<int> oldGroups;
    for (CMapObject* copy : to)
        if (copy->GetGroupUID() != -1 &&
            std::find(oldGroups.begin(), oldGroups.end(), copy->GetGroupUID()) == oldGroups.end())
            oldGroups.push_back(copy->GetGroupUID());
    for (int old : oldGroups) {
        auto* group = new CObjectGroup;
        AssignUID(group);
        std::vector<int32_t> members;
        for (CMapObject* copy : to)
            if (copy->GetGroupUID() == old) {
                copies->RemoveItem(copy);
                copy->SetGroupUID(group->GetUID());
                copies->AddItem(copy);
                members.push_back(copy->GetUID());
            }
        group->SetMembers(members.data(), int(members.size()));
        group->SetName(MakeUniqueGroupName(group).c_str());
        m_ObjectGroupList.AddItem(group);
        Prop_AddGroup(group);
    }
}
