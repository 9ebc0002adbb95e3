// Checking the map or the selection, exporting brushes to a DXF drawing, the
// track-animation mode and the perspective view's display switches.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/sdk/IPropertyPanel.h"
#include "editor/sdk/SysGlobals.h"
#include "foundation/CCmdUI.h"
#include "foundation/CFile.h"
#include "foundation/CPromptService.h"
#include "foundation/ReplaceFile.h"

namespace {
// Redraw target that the perspective-view switches below pass to Sys_RedrawWindows, where other
// commands pass kRedrawEditViews.
constexpr int kPerspectiveViews = 1;

// Selected objects live in their own list, so the map counts as holding objects when either list
// has a head. The whole-map check and export use this test.
bool HoldsObjects(COrvexDoc* doc) { return doc->GetObjectList()->head || doc->GetSelectedObjectList()->head; }

// The document's title cut before its first '.', plus the extension.
CString ProposedName(const CString& title, const char* extension)
{
    // Cuts at the first dot, not the last: "level.map" gives "level.dxf", "a.b.c" gives "a.dxf",
    // and a title with no dot, such as "untitled", gives "untitled.dxf".
    const int dot = title.Find('.');
    return (dot >= 0 ? title.Left(dot) : title) + extension;
}
}  // namespace

// --- map checks

void COrvexDoc::OnToolsCheckmapforerrors()
{
    if (sysDocDialogs)
        sysDocDialogs->ShowCheckMap(this, false);
}

// The whole-map check is offered as soon as any object exists, selected or not.
void COrvexDoc::OnUpdateToolsCheckmapforerrors(CCmdUI* cmdUI) { cmdUI->Enable(HoldsObjects(this)); }

void COrvexDoc::OnToolsCheckselectedobjects()
{
    if (sysDocDialogs)
        sysDocDialogs->ShowCheckMap(this, true);
}

// Checking the selection needs at least one selected object; the list of unselected objects plays
// no part here.
void COrvexDoc::OnUpdateToolsCheckselectedobjects(CCmdUI* cmdUI) { cmdUI->Enable(m_SelectedObjectList.head != nullptr); }

// --- DXF export

namespace {
// Shared by both export commands; selectedOnly goes straight to ExportBrushFile. Returns without a
// message when there is no dialog service or the user cancels the file request.
void ExportToBrushFile(COrvexDoc* doc, bool selectedOnly)
{
    if (!sysDocDialogs)
        return;
    IDocDialogs::FileRequest request;
    request.save = true;
    request.title = "Export As .DXF File";
    request.filter = "DXF Files (*.dxf)|*.dxf|All Files (*.*)|*.*||";
    request.defaultExt = "dxf";
    const CString proposed = ProposedName(doc->GetTitle(), ".dxf");
    request.proposedName = proposed;
    CString path;
    if (!sysDocDialogs->AskFileName(request, &path))
        return;
    // A file that cannot be written is said so, never passed over in silence.
    CString why;
    bool written = false;
    // Animation poses are taken off for the write and put back after it, so the drawing is built
    // from the objects without their poses. why is filled only when the write fails.
    doc->WithoutAnimPoses([&] { written = doc->ExportBrushFile(path, selectedOnly, &why); });
    if (!written)
        OS_Prompt("Export As .DXF File", CStringFormat("Unable to write the file \"%s\". %s", path.c_str(), why.c_str()),
                  PromptButtons::Ok, PromptIcon::Error);
}
}  // namespace

void COrvexDoc::OnFileExportbrushfile() { ExportToBrushFile(this, false); }

void COrvexDoc::OnUpdateFileExportbrushfile(CCmdUI* cmdUI) { cmdUI->Enable(HoldsObjects(this)); }

void COrvexDoc::OnFileExportselectedtobrushfile() { ExportToBrushFile(this, true); }

void COrvexDoc::OnUpdateFileExportselectedtobrushfile(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_SelectedObjectList.head != nullptr);
}

int COrvexDoc::WalkWriteBrushMap(CMapObject*, void*, void*)
{
    // A brush has no entity record in the drawing: the layer table counts
    // the brushes, the ENTITIES section stays empty.
    return 0;
}

bool COrvexDoc::ExportBrushFile(CString path, bool selectedOnly, CString* error)
{
    // Selected and unselected objects sit in separate lists, so a full export adds both counts.
    // With 3 selected and 5 unselected brushes this gives 8; a selection-only export gives 3.
    int brushes = GetSelectedObjectCount(CMapObject::kClassBrush, -1);
    if (!selectedOnly)
        brushes += GetObjectCount(CMapObject::kClassBrush, -1);  // the unselected ones

    CString text;
    // Each DXF item is a group-code line followed by a value line. A section opens with 0/SECTION
    // and 2/name and closes with 0/ENDSEC.
    text += "0\nSECTION\n2\nHEADER\n";
    text += "9\n$ACADVER\n1\nAC1008\n";
    text += "9\n$UCSORG\n10\n0.0\n20\n0.0\n30\n0.0\n";
    text += "9\n$UCSXDIR\n10\n1.0\n20\n0.0\n30\n0.0\n";
    text += "9\n$TILEMODE\n70\n1\n";
    text += "9\n$UCSYDIR\n10\n0.0\n20\n1.0\n30\n0.0\n";
    text += "9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n";
    text += "9\n$EXTMAX\n10\n0\n20\n0\n30\n0\n";
    text += "0\nENDSEC\n";
    text += "0\nSECTION\n2\nTABLES\n";
    text += "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nCONTINUOUS\n70\n64\n3\nSolid line\n72\n65\n73\n0\n40\n0.0\n";
    text += "0\nENDTAB\n";
    text += "0\nTABLE\n2\nLAYER\n70\n";
    // The brush count becomes the group-70 entry count of the layer table.
    text.AppendFormat("%d\n", brushes);
    text += "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    text += "0\nENDTAB\n";
    text += "0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nSTANDARD\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n0.2\n3\ntxt\n4\n\n0\nENDTAB\n";
    text += "0\nTABLE\n2\nUCS\n70\n0\n0\nENDTAB\n";
    text += "0\nENDSEC\n";
    text += "0\nSECTION\n2\nENTITIES\n";

    // The drawing is gathered in memory and replaces the old file in one
    // step, as every save does: a failed write leaves the old file whole.
    CMemFile file;
    file.Write(text.c_str(), unsigned(text.GetLength()));
    // The record carries the memory file, the document and the selection flag to the walk
    // callback.
    BrushMapRecord record{&file, this, selectedOnly};
    WalkObjects([](CMapObject* o, COrvexDoc*, void* r) { return WalkWriteBrushMap(o, r, nullptr) != 0; }, &record,
                true, true);
    const char* end = "0\nENDSEC\n0\nEOF\n";
    file.Write(end, unsigned(std::strlen(end)));
    // This default reason stays when the memory file reports a failed write. The read-only test
    // comes first, so such a file never reaches OS_ReplaceFile, which may replace why with its own
    // reason.
    std::string why = "The drawing could not be assembled.";
    if (OS_IsReadOnlyFile(path.c_str()))
        why = "The file is read only.";
    else if (!file.HasFailed() && OS_ReplaceFile(path.c_str(), file.Data().data(), file.Data().size(), &why))
        return true;
    // error may be null; the reason is then dropped and only false is returned.
    if (error)
        *error = why.c_str();
    return false;
}

// --- track-animation mode

void COrvexDoc::OnToolsAnimationmode() { EndTrackAnimationMode(); }

// Flips the mode in both directions. The flag is set first because the second walk reads it back
// through IsInTrackAnimationMode.
void COrvexDoc::EndTrackAnimationMode()
{
    SetInTrackAnimationMode(!m_bTrackAnimationMode);
    // Leaving the mode restores each object from the snapshot it took when
    // it entered; the walk goes over a snapshot of the lists.
    WalkObjects(
        [](CMapObject* o, COrvexDoc* doc, void*) {
            if (o->IsInAnimationMode())
                o->SetInAnimationMode(doc, false);
            return false;
        },
        nullptr, true, false);
    // Each object this walk visits is put into the document's new mode.
    WalkObjects(
        [](CMapObject* o, COrvexDoc* doc, void*) {
            o->SetInAnimationMode(doc, doc->IsInTrackAnimationMode());
            return false;
        },
        nullptr, false, true);
    // The property panel is optional; the selection interface and edit views are refreshed either
    // way.
    if (sysPropertyPanel)
        sysPropertyPanel->UpdateSelection();
    UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawEditViews);
}

void COrvexDoc::WithoutAnimPoses(const std::function<void()>& fn)
{
    // Objects are gathered first and changed afterwards, so no pose is taken off while the walk is
    // still running.
    std::vector<CMapObject*> carried;
    WalkObjects(
        [](CMapObject* o, COrvexDoc*, void* list) {
            if (o->IsInAnimationMode())
                static_cast<std::vector<CMapObject*>*>(list)->push_back(o);
            return false;
        },
        &carried, true, true);
    std::vector<std::unique_ptr<CMapObject>> poses;
    poses.reserve(carried.size());
    for (CMapObject* o : carried)
        poses.push_back(o->TakeOffAnimPose(this));
    fn();
    // Poses go back by index: poses[i] came from carried[i], so the two vectors must stay in step.
    for (size_t i = 0; i < carried.size(); ++i)
        carried[i]->PutOnAnimPose(this, std::move(poses[i]));
}

void COrvexDoc::OnUpdateToolsAnimationmode(CCmdUI* cmdUI)
{
    cmdUI->Enable(true);
    // Always enabled; the check mark mirrors whether the document is in track-animation mode.
    cmdUI->SetCheck(m_bTrackAnimationMode ? 1 : 0);
}

// --- display switches of the perspective view

void COrvexDoc::OnToolsViewlighting() {}

void COrvexDoc::OnToolsEnableshadows()
{
    // Only flips the flag and redraws; unlike material animation, it does not depend on lighting.
    m_bViewShadows = !m_bViewShadows;
    Sys_RedrawWindows(kPerspectiveViews);
}

void COrvexDoc::OnToolsAnimatematerials()
{
    m_bAnimateMaterials = !m_bAnimateMaterials;
    // With lighting off only the flag changes, and nothing is redrawn or animated.
    if (!m_bViewLighting)
        return;
    if (!m_bAnimateMaterials) {
        // Clearing the shared slot is what stops a running AnimateMaterials loop, which tests
        // m_spAnimDoc == self on every pass.
        m_spAnimDoc = nullptr;
        Sys_RedrawWindows(kPerspectiveViews);
    } else {
        // Does not return until the animation loop ends.
        AnimateMaterials();
    }
}

void COrvexDoc::OnToolsDisplayshaders()
{
    m_bViewShaders = !m_bViewShaders;
    Sys_RedrawWindows(kPerspectiveViews);
}

// Shared update handler for lighting, shadows, material animation and shaders: these entries show
// disabled and unchecked, whatever the flags hold.
void COrvexDoc::OnUpdateNeverEnabled(CCmdUI* cmdUI)
{
    cmdUI->Enable(false);
    cmdUI->SetCheck(0);
}

void COrvexDoc::AnimateMaterials()
{
    // Only one document animates at a time. Taking the slot from another document clears that
    // document's flag, and its loop ends because the slot no longer equals it.
    if (m_spAnimDoc && m_spAnimDoc != this)
        m_spAnimDoc->m_bAnimateMaterials = false;
    m_spAnimDoc = this;
    COrvexDoc* const self = this;
    // Commands run inside the pump, and one of them may close this document:
    // the static slot is tested before any member is read again.
    while (m_spAnimDoc == self && self->m_bViewLighting && self->m_bAnimateMaterials) {
        // The loop ends when lighting or animation is switched off, when another document takes
        // the slot, or when Sys_PumpMessages returns false.
        Sys_RedrawWindows(kPerspectiveViews);
        if (!Sys_PumpMessages())
            break;
    }
    // The slot is released only while this document still holds it, so a document that took it
    // over in the meantime keeps it.
    if (m_spAnimDoc == self)
        m_spAnimDoc = nullptr;
}

void COrvexDoc::OnToolsReloadlighttextures()
{
    if (sysDocDialogs)
        sysDocDialogs->RebindMainGL();
    // The views are redrawn even when there is no dialog service to rebind through.
    Sys_RedrawWindows(kPerspectiveViews);
}

void COrvexDoc::OnFileImportplane() {}

void COrvexDoc::OnToolsWriteshaderfiles() {}

void COrvexDoc::OnToolsInsertnalmeshscenefile()
{
    if (!sysDocDialogs)
        return;
    IDocDialogs::FileRequest request;
    request.save = false;
    request.title = "Insert Nalmesh Scene File";
    request.filter = "Nalmesh Scene Files (*.nalscene)|*.nalscene|All Files (*.*)|*.*||";
    request.defaultExt = "nalscene";
    const CString proposed = ProposedName(GetTitle(), ".nalscene");
    request.proposedName = proposed;
    // A cancelled request returns without redrawing.
    CString path;
    // Nothing is read: a scene file has no importer.
    if (sysDocDialogs->AskFileName(request, &path))
        Sys_RedrawWindows(kRedrawEditViews);
}

const std::vector<COrvexDoc::DocCommand>& COrvexDoc::CheckCommands()
{
    // Built once, on the first call. Each entry gives the command id, label, shortcut, handler and
    // update handler; nullptr means the command has no update handler.
    static const std::vector<DocCommand> commands = {
        {35071, "Check Map For Errors...", "", &COrvexDoc::OnToolsCheckmapforerrors,
         &COrvexDoc::OnUpdateToolsCheckmapforerrors},
        {35070, "Check For Errors...", "", &COrvexDoc::OnToolsCheckselectedobjects,
         &COrvexDoc::OnUpdateToolsCheckselectedobjects},
        {35074, "", "", &COrvexDoc::OnFileExportbrushfile, &COrvexDoc::OnUpdateFileExportbrushfile},
        {35075, "", "", &COrvexDoc::OnFileExportselectedtobrushfile,
         &COrvexDoc::OnUpdateFileExportselectedtobrushfile},
        {35068, "", "", &COrvexDoc::OnToolsAnimationmode, &COrvexDoc::OnUpdateToolsAnimationmode},
        {35077, "", "F1", &COrvexDoc::OnToolsViewlighting, &COrvexDoc::OnUpdateNeverEnabled},
        {35078, "", "", &COrvexDoc::OnToolsEnableshadows, &COrvexDoc::OnUpdateNeverEnabled},
        {35080, "", "", &COrvexDoc::OnToolsAnimatematerials, &COrvexDoc::OnUpdateNeverEnabled},
        {35081, "", "F2", &COrvexDoc::OnToolsDisplayshaders, &COrvexDoc::OnUpdateNeverEnabled},
        {35083, "", "", &COrvexDoc::OnToolsReloadlighttextures, nullptr},
        {35082, "", "", &COrvexDoc::OnFileImportplane, nullptr},
        {35084, "", "", &COrvexDoc::OnToolsWriteshaderfiles, nullptr},
        {35076, "", "", &COrvexDoc::OnToolsInsertnalmeshscenefile, nullptr},
    };
    return commands;
}

// Registers the whole table on target through AddDocCommands.
void COrvexDoc::AddCheckCommands(CCmdTarget* target) { AddDocCommands(target, CheckCommands()); }
