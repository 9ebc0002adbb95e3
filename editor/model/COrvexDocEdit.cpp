// The commands of the Edit and Selection menus, the editing-mode items of the
// View menu and the same ids when an object menu offers them, with their
// update handlers. The framework runs none of them while its update handler
// disables it, also from a key.
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/CObjectMenu.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/model/IDocViews.h"
#include "editor/sdk/IPropertyPanel.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CPromptService.h"

namespace {
constexpr int kTextureView = 128;
constexpr float kPi = 3.14159265358979323846f;
// The input line takes digits only: no letters, punctuation, spaces or '.'.
constexpr int kUIDFilter = 1 | 4 | 0x20 | 0x40;
constexpr size_t kMaxItemText = 255;

CMapObject* NextObject(CMapObject* o) { return static_cast<CMapObject*>(o->next); }

float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec3 Cross(const vec3& a, const vec3& b)
{
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The world axis nearest to direction (the first wins a tie), and the sign of
// the direction along it.
int DominantAxis(const vec3& direction, float* sign)
{
    const vec3 axes[3] = {sysAxisX, sysAxisY, sysAxisZ};
    int best = 0;
    for (int a = 1; a < 3; ++a)
        if (std::fabs(Dot(axes[a], direction)) > std::fabs(Dot(axes[best], direction)))
            best = a;
    const float d = Dot(axes[best], direction);
    if (sign)
        *sign = d > 0.0f ? 1.0f : (d < 0.0f ? -1.0f : 0.0f);
    return best;
}

vec3 WorldAxis(int index) { return index == 0 ? sysAxisX : (index == 1 ? sysAxisY : sysAxisZ); }

// The active view of the document's frame: its index, or -1.
int ActiveView(COrvexDoc* doc)
{
    IDocViews* views = doc->GetViews();
    return views ? views->GetActiveView() : -1;
}

void ViewAxes(COrvexDoc* doc, int view, vec3* left, vec3* up)
{
    *left = vec3();
    *up = vec3();
    doc->GetViews()->GetViewAxes(view, left, up);
}

void Redraw() { Sys_RedrawWindows(COrvexDoc::kRedrawEditViews); }

void Snapshot(COrvexDoc* doc, const char* title)
{
    if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
        action->SetTitle(title);
}

void FlipOnAxis(COrvexDoc* doc, const char* title, const vec3& axis)
{
    Snapshot(doc, title);
    const dvec3 centre = doc->GetExactSelCenter();
    doc->MirrorSelection(centre, dvec3(axis));
    doc->KeepTurnCentre(centre);
    doc->UpdateSelectionInterface();
    Redraw();
}

// Flip Horizontal and Vertical: along the world axis nearest to the view's
// left or up axis.
void FlipAlongView(COrvexDoc* doc, const char* title, bool horizontal)
{
    const int view = ActiveView(doc);
    if (view < 0)
        return;
    vec3 left, up;
    ViewAxes(doc, view, &left, &up);
    FlipOnAxis(doc, title, WorldAxis(DominantAxis(horizontal ? left : up, nullptr)));
}

// The rotate commands: about the world axis nearest to the direction the
// view looks into the screen (signed), around the selection's centre. That
// direction is left x up in every view. The bottom view's stored forward
// axis (+Z) is not it: that view draws +X to the left and +Y downward, the
// top view turned half a turn, so it too looks down -Z, and turning about +Z
// there would turn a CW command anticlockwise as the view shows it.
void RotateInView(COrvexDoc* doc, const char* title, double degrees)
{
    const int view = ActiveView(doc);
    if (view < 0)
        return;
    Snapshot(doc, title);
    vec3 left, up;
    ViewAxes(doc, view, &left, &up);
    float sign = 0.0f;
    const int index = DominantAxis(Cross(left, up), &sign);
    // One exact turn about the centre of the exact geometry, for every object.
    SysTurnRecord record{Sys_AxisTurn(index, sign, degrees), doc->GetExactSelCenter(), doc};
    doc->GetSelectedObjectList()->WalkList(Sys_Turn, &record, nullptr);
    doc->KeepTurnCentre(record.centre);
    doc->UpdateSelectionInterface();
    Redraw();
}

void UpdateGroupTree(COrvexDoc* doc, CObjectGroup* group) { doc->Prop_UpdateGroupState(group); }

// An input line through the main frame's dialog, or the prompt service
// when there is no frame.
bool AskLine(const char* title, const char* label, CString* value)
{
    if (sysDocDialogs)
        return sysDocDialogs->AskInputLine(title, label, kUIDFilter, false, value);
    return OS_PromptLine(title, label, *value) && !value->IsEmpty();
}

void CutText(CCmdUI* cmdUI)
{
    if (cmdUI->WasTextSet() && cmdUI->GetText().GetLength() > int(kMaxItemText)) {
        const std::string text(cmdUI->GetText().c_str(), kMaxItemText);
        cmdUI->SetText(text.c_str());
    }
}
}  // namespace

// --- Edit

void COrvexDoc::OnEditDelete()
{
    MakeUndoDeleteAction();
    DeleteSelection();
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnEditDeselect()
{
    if (!m_SelectedObjectList.head)
        return;
    MakeUndoDeselectAction();
    ClearSelection();
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnEditWorldspawn()
{
    if (sysDocDialogs)
        sysDocDialogs->EditWorldspawn(this);
}

void COrvexDoc::OnUpdateEditWorldspawn(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_pGamePlugin && m_pGamePlugin->GetWorldspawnProps(this));
}

void COrvexDoc::OnUpdateNeedsSelection(CCmdUI* cmdUI) { cmdUI->Enable(m_SelectedObjectList.head != nullptr); }

void COrvexDoc::OnUpdateNeedsSelectionNoTrack(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_SelectedObjectList.head && !m_bTrackAnimationMode);
}

// --- Selection

void COrvexDoc::OnToolsSelectobjectbyuid()
{
    CString value;
    if (!AskLine("Select Object By UID", "The UID of the object to select (a whole number):", &value))
        return;
    const int uid = std::atoi(value.c_str());
    CMapObject* found = nullptr;
    for (CLinkedList<CMapObject>* list : {&m_ObjectList, &m_SelectedObjectList})
        for (CMapObject* o = list->head; o && !found; o = NextObject(o))
            if (o->GetUID() == uid)
                found = o;
    if (!found) {
        // The selection stays as it was; the user is told why.
        OS_Prompt("Select Object By UID", CStringFormat("No object has the UID %s.", value.c_str()).c_str(),
                  PromptButtons::Ok, PromptIcon::Information);
        return;
    }
    MakeUndoDeselectAction();
    ClearSelection();
    if (CPickObject* top = found->GetParent(false))
        top->Select(this, found, false);
    else
        found->OnSelect(this, found);
    if (auto* entity = dynamic_cast<CEntity*>(found))
        entity->SelectOwnedObjects(this);
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnToolsHide()
{
    MakeUndoDeselectAction();
    for (CMapObject* o : SnapshotSelection())
        if (o->IsVisible()) {
            o->SetVisible(this, false);
            Prop_UpdateObjectState(o);
        }
    ClearSelection();
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnToolsHideall()
{
    ClearSelection();
    for (CMapObject* o = m_ObjectList.head; o; o = NextObject(o)) {
        o->SetVisible(this, false);
        Prop_UpdateObjectState(o);
    }
    for (CObjectGroup* g = m_ObjectGroupList.head; g; g = static_cast<CObjectGroup*>(g->next)) {
        g->SetVisible(this, false);
        UpdateGroupTree(this, g);
    }
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnToolsShowall()
{
    ClearAllTrackPicks();
    for (CMapObject* o = m_ObjectList.head; o; o = NextObject(o)) {
        o->SetVisible(this, true);
        Prop_UpdateObjectState(o);
    }
    for (CObjectGroup* g = m_ObjectGroupList.head; g; g = static_cast<CObjectGroup*>(g->next)) {
        g->SetVisible(this, true);
        UpdateGroupTree(this, g);
    }
    UpdateSelectionInterface();
    Redraw();
}

void COrvexDoc::OnToolsMakegroup() { GroupSelection(); }

void COrvexDoc::OnToolsMakegroupandhide()
{
    if (CObjectGroup* group = GroupSelection()) {
        group->SetVisible(this, false);
        UpdateGroupTree(this, group);
    }
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnToolsHideallingroup()
{
    // Each group is hidden once; a selected object that hiding its group
    // does not reach (a group with fewer member entries than objects) is
    // passed over, so the walk always ends.
    std::unordered_set<CObjectGroup*> hidden;
    for (CMapObject* o : SnapshotSelection()) {
        if (o->GetHolder() != &m_SelectedObjectList)
            continue;
        CObjectGroup* group = GroupForUID(o->GetGroupUID());
        if (!group || !hidden.insert(group).second)
            continue;
        group->SetVisible(this, false);
        UpdateGroupTree(this, group);
    }
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnToolsShowallingroups()
{
    std::unordered_set<CObjectGroup*> shown;
    for (CMapObject* o : SnapshotSelection()) {
        CObjectGroup* group = GroupForUID(o->GetGroupUID());
        if (!group || !shown.insert(group).second)
            continue;
        group->SetVisible(this, true);
        UpdateGroupTree(this, group);
    }
    Redraw();
}

void COrvexDoc::OnToolsSelectallingroups()
{
    std::vector<CObjectGroup*> groups;
    for (CMapObject* o = m_SelectedObjectList.head; o; o = NextObject(o))
        if (CObjectGroup* group = GroupForUID(o->GetGroupUID()))
            groups.push_back(group);
    for (CObjectGroup* group : groups)
        if (!group->IsMarked()) {
            group->SetMarked(true);
            group->SelectObjects(this);
        }
    for (CObjectGroup* group : groups)
        group->SetMarked(false);
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnToolsRemovefromgroups()
{
    RemoveSelectionFromGroup();
    RemoveNullGroups();
}

void COrvexDoc::OnSelectionOpengroupmode() { m_bGroupsOpen = !m_bGroupsOpen; }

void COrvexDoc::OnUpdateSelectionOpengroupmode(CCmdUI* cmdUI)
{
    cmdUI->Enable(true);
    cmdUI->SetCheck(m_bGroupsOpen ? 1 : 0);
}

void COrvexDoc::OnToolsCenteronselection() { CenterOnSelection(); }

void COrvexDoc::OnToolsFliponxaxis() { FlipOnAxis(this, "Flip On X Axis", sysAxisX); }
void COrvexDoc::OnToolsFliponyaxis() { FlipOnAxis(this, "Flip On Y Axis", sysAxisY); }
void COrvexDoc::OnToolsFliponzaxis() { FlipOnAxis(this, "Flip On Z Axis", sysAxisZ); }
void COrvexDoc::OnToolsFliphorizontal() { FlipAlongView(this, "Flip Horizontal", true); }
void COrvexDoc::OnToolsFlipvertical() { FlipAlongView(this, "Flip Vertical", false); }

void COrvexDoc::OnUpdateToolsFlipview(CCmdUI* cmdUI)
{
    const int view = ActiveView(this);
    if (view < 0)
        return;  // no active view: the state stays as it was
    cmdUI->Enable(m_SelectedObjectList.head && !m_bTrackAnimationMode && m_pViews->GetViewKind(view) != kTextureView);
}

// The titles carry the degree-like sign of the Windows-1252 page as UTF-8.
void COrvexDoc::OnToolsRotate90cw() { RotateInView(this, "Rotate 90\xC2\xBA CW", 90.0); }
void COrvexDoc::OnToolsRotate90ccw() { RotateInView(this, "Rotate 90\xC2\xBA CCW", -90.0); }
void COrvexDoc::OnToolsRotate180() { RotateInView(this, "Rotate 180\xC2\xBA", 180.0); }

// --- View: editing modes and the properties window

void COrvexDoc::OnViewVertices()
{
    if (m_bEditingVerts) {
        m_bEditingVerts = m_bEditingFaces = false;
        if (m_pGamePlugin)
            m_pGamePlugin->SetVertEditMode(this, false);
    } else {
        if (m_bEditingFaces) {
            m_bEditingVerts = m_bEditingFaces = false;
            if (m_pGamePlugin)
                m_pGamePlugin->SetFaceEditMode(this, false);
        }
        m_bEditingVerts = true;
        if (m_pGamePlugin)
            m_pGamePlugin->SetVertEditMode(this, true);
    }
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnUpdateViewVertices(CCmdUI* cmdUI)
{
    cmdUI->Enable(true);
    cmdUI->SetCheck(m_bEditingVerts ? 1 : 0);
}

void COrvexDoc::OnViewFaces()
{
    if (m_bEditingFaces) {
        m_bEditingVerts = m_bEditingFaces = false;
        if (m_pGamePlugin)
            m_pGamePlugin->SetFaceEditMode(this, false);
    } else {
        if (m_bEditingVerts) {
            m_bEditingVerts = m_bEditingFaces = false;
            if (m_pGamePlugin)
                m_pGamePlugin->SetVertEditMode(this, false);
        }
        m_bEditingFaces = true;
        if (m_pGamePlugin)
            m_pGamePlugin->SetFaceEditMode(this, true);
    }
    UpdateSelectionInterface();
    Prop_UpdateSelection();
    Redraw();
}

void COrvexDoc::OnUpdateViewFaces(CCmdUI* cmdUI)
{
    cmdUI->Enable(true);
    cmdUI->SetCheck(m_bEditingFaces ? 1 : 0);
}

void COrvexDoc::OnViewProperties()
{
    if (!sysDocDialogs)
        return;
    const bool show = !sysDocDialogs->IsObjectPropertiesShown();
    sysDocDialogs->ShowObjectProperties(show);
    if (sysPropertyPanel)
        sysPropertyPanel->SetWindowButtonText(show ? ">" : "<");
}

// --- the tables

const std::vector<COrvexDoc::DocCommand>& COrvexDoc::EditCommands()
{
    static const std::vector<DocCommand> commands = {
        {35006, "Delete\tDel", "Del", &COrvexDoc::OnEditDelete, &COrvexDoc::OnUpdateNeedsSelection},
        {35017, "Deselect\tEsc", "Esc", &COrvexDoc::OnEditDeselect, &COrvexDoc::OnUpdateNeedsSelection},
        {35097, "Worldspawn...", "", &COrvexDoc::OnEditWorldspawn, &COrvexDoc::OnUpdateEditWorldspawn},
    };
    return commands;
}

const std::vector<COrvexDoc::DocCommand>& COrvexDoc::SelectionCommands()
{
    static const std::vector<DocCommand> commands = {
        {35086, "Select Object By UID...\tU", "U", &COrvexDoc::OnToolsSelectobjectbyuid, nullptr},
        {0, "", "", nullptr, nullptr},
        {35009, "Hide", "", &COrvexDoc::OnToolsHide, &COrvexDoc::OnUpdateNeedsSelection},
        {35067, "Hide All", "", &COrvexDoc::OnToolsHideall, nullptr},
        {35051, "Show All", "", &COrvexDoc::OnToolsShowall, nullptr},
        {0, "", "", nullptr, nullptr},
        {35007, "Make Group", "", &COrvexDoc::OnToolsMakegroup, &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
        {35008, "Make Group and Hide", "", &COrvexDoc::OnToolsMakegroupandhide,
         &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
        {35010, "Hide All In Group(s)", "", &COrvexDoc::OnToolsHideallingroup, &COrvexDoc::OnUpdateNeedsSelection},
        {35018, "Show All In Group(s)", "", &COrvexDoc::OnToolsShowallingroups, &COrvexDoc::OnUpdateNeedsSelection},
        {35011, "Select All In Group(s)", "", &COrvexDoc::OnToolsSelectallingroups,
         &COrvexDoc::OnUpdateNeedsSelection},
        {35023, "Remove From Group(s)", "", &COrvexDoc::OnToolsRemovefromgroups,
         &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
        {35092, "Open Group Mode\t\\", "\\", &COrvexDoc::OnSelectionOpengroupmode,
         &COrvexDoc::OnUpdateSelectionOpengroupmode},
        {0, "", "", nullptr, nullptr},
        {35069, "Center Views\t/", "/", &COrvexDoc::OnToolsCenteronselection, &COrvexDoc::OnUpdateNeedsSelection},
        {0, "", "", nullptr, nullptr},
        {35019, "Flip On X Axis", "", &COrvexDoc::OnToolsFliponxaxis, &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
        {35020, "Flip On Y Axis", "", &COrvexDoc::OnToolsFliponyaxis, &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
        {35021, "Flip On Z Axis", "", &COrvexDoc::OnToolsFliponzaxis, &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
    };
    return commands;
}

const std::vector<COrvexDoc::DocCommand>& COrvexDoc::EditModeCommands()
{
    static const std::vector<DocCommand> commands = {
        {35088, "Vertices\t1", "1", &COrvexDoc::OnViewVertices, &COrvexDoc::OnUpdateViewVertices},
        {35089, "Faces\t2", "2", &COrvexDoc::OnViewFaces, &COrvexDoc::OnUpdateViewFaces},
        {35087, "Properties\t[Period]", ".", &COrvexDoc::OnViewProperties, nullptr},
    };
    return commands;
}

const std::vector<COrvexDoc::DocCommand>& COrvexDoc::ContextOnlyCommands()
{
    static const std::vector<DocCommand> commands = {
        {35016, "Flip Horizontal", "", &COrvexDoc::OnToolsFliphorizontal, &COrvexDoc::OnUpdateToolsFlipview},
        {35015, "Flip Vertical", "", &COrvexDoc::OnToolsFlipvertical, &COrvexDoc::OnUpdateToolsFlipview},
        {35012, "Rotate 90\xC2\xBA CW", "", &COrvexDoc::OnToolsRotate90cw, &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
        {35013, "Rotate 90\xC2\xBA CCW", "", &COrvexDoc::OnToolsRotate90ccw,
         &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
        {35014, "Rotate 180\xC2\xBA", "", &COrvexDoc::OnToolsRotate180, &COrvexDoc::OnUpdateNeedsSelectionNoTrack},
    };
    return commands;
}

void COrvexDoc::AddEditCommands(CCmdTarget* target)
{
    target->AddCommand(
        57643, [this](unsigned) { OnEditUndo(); },
        [this](unsigned, CCmdUI* ui) {
            OnUpdateEditUndo(ui);
            CutText(ui);
        });
    target->AddCommand(
        57644, [this](unsigned) { OnEditRedo(); },
        [this](unsigned, CCmdUI* ui) {
            OnUpdateEditRedo(ui);
            CutText(ui);
        });
    target->AddCommand(
        57634, [this](unsigned) { OnEditCopy(); }, [this](unsigned, CCmdUI* ui) { OnUpdateEditCopy(ui); });
    target->AddCommand(
        57637, [this](unsigned) { OnEditPaste(); }, [this](unsigned, CCmdUI* ui) { OnUpdateEditPaste(ui); });
    // Cut has no handler: it stays disabled, from its keys and the toolbar too.
    target->AddCommand(
        57635, [](unsigned) {}, [](unsigned, CCmdUI* ui) { ui->Enable(false); });
    AddDocCommands(target, EditCommands());
    AddDocCommands(target, SelectionCommands());
    AddDocCommands(target, EditModeCommands());
    AddDocCommands(target, ContextOnlyCommands());
}

bool COrvexDoc::OnCmdMsg(unsigned id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (!info && CCommandRouter::IsObjectMenuId(id)) {
        const int item = int(id - CCommandRouter::kObjectMenuFirst);
        if (code == CCmdTarget::kCommand) {
            if (sysObjectMenu)
                sysObjectMenu->OnMenuItem(item);
        } else if (code == CCmdTarget::kUpdateCommandUI) {
            if (sysObjectMenu && extra)
                sysObjectMenu->OnUpdateCmdUI(item, static_cast<CCmdUI*>(extra));
        }
        return true;
    }
    return CDocument::OnCmdMsg(id, code, extra, info);
}
