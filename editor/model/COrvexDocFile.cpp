// How the framework's open and save reach the map: the native file, an
// import through a plug-in importer, or an export through a pending exporter.
// Each route says what it does in the status bar and fails by throwing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "editor/sdk/CPluginFileExport.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CArchive.h"
#include "editor/model/CArchiveException.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/sdk/IPropertyPanel.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "foundation/CPromptService.h"

namespace {
const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

bool IsNativeName(const char* path)
{
    const char* dot = std::strrchr(FileNamePart(path), '.');
    return dot && strcasecmp(dot + 1, "ovx") == 0;
}

void Warn(const char* text) { OS_Prompt("Error", text, PromptButtons::Ok, PromptIcon::Warning); }

// A file nobody may write, or we may not, is not replaced, whoever runs the
// editor.
bool IsReadOnlyFile(const char* path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return false;
    return (st.st_mode & 0222) == 0 || ::access(path, W_OK) != 0;
}

void Ready()
{
    Sys_HideProgress();
    Sys_StatusPrintf("Ready");
}

CPluginFileImport* ImporterForGame(const char* gameName)
{
    for (CPluginFileImport* imp = sysPluginImporterList.head; imp; imp = static_cast<CPluginFileImport*>(imp->next))
        if (gameName && std::strcmp(imp->GetGameName(), gameName) == 0)
            return imp;
    return nullptr;
}

bool ChooseGameType(CString* chosen)
{
    return sysDocDialogs && sysDocDialogs->ChooseGameType(nullptr, "Choose Game Type", chosen);
}

// The whole file in memory: the reader asks for a few bytes at a time.
bool ReadWhole(CFile* file, std::vector<uint8_t>* out)
{
    out->resize(size_t(file->GetLength()));
    constexpr size_t kChunk = 1u << 20;
    for (size_t at = 0; at < out->size(); at += kChunk) {
        const unsigned want = unsigned(std::min(kChunk, out->size() - at));
        if (file->Read(out->data() + at, want) != want)
            return false;
    }
    return true;
}
}  // namespace

CString COrvexDoc::NativeTitleOf(const char* path)
{
    // Only the file-name part loses its extension: a dot in a folder's name
    // stays where it is.
    std::string name = FileNamePart(path ? path : "");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    name += ".ovx";
    return CString(name.c_str());
}

void COrvexDoc::Serialize(CArchive& ar)
{
    struct WaitCursor {
        WaitCursor() { Sys_SetWaitCursor(true); }
        ~WaitCursor() { Sys_SetWaitCursor(false); }
    } wait;
    if (ar.IsLoading())
        LoadRoute(ar);
    else
        StoreRoute(ar);
}

void COrvexDoc::LoadRoute(CArchive& ar)
{
    const CString path = ar.GetPath();
    if (CPluginFileImport* pending = sysPendingImporter) {
        if (!SetupGameDef(false))
            throw CArchiveException();
        ImportRoute(ar, pending);
        FinishLoad();
        return;
    }
    if (IsNativeName(path.c_str())) {
        Sys_ShowProgress("Loading Map:");
        std::vector<uint8_t> data;
        CString error;
        bool ok = ar.GetFile() && ReadWhole(ar.GetFile(), &data);
        if (!ok) {
            error = CStringFormat("Unable to read %s", path.c_str());
        } else {
            CMemFile records(std::move(data));
            ok = ReadOrvexMap(&records, this, &error);
        }
        Ready();
        if (!ok) {
            if (!error.IsEmpty())
                Warn(error.c_str());
            throw CArchiveException(CArchiveException::kBadData);
        }
        FinishLoad();
        return;
    }
    CString chosen;
    if (!ChooseGameType(&chosen))
        throw CArchiveException();
    for (;;) {
        sysNewGameType = chosen;
        if (!SetupGameDef(false))
            throw CArchiveException();
        if (CPluginFileImport* importer = ImporterForGame(m_pGameDef ? m_pGameDef->PluginGame() : nullptr)) {
            ImportRoute(ar, importer);
            FinishLoad();
            return;
        }
        const CString text = CStringFormat(
            "Orvex could not find an importer that supports %s! Would you like to choose another game?",
            m_pGameDef ? m_pGameDef->Name() : chosen.c_str());
        if (OS_Prompt("Error", text.c_str(), PromptButtons::YesNo, PromptIcon::Error) != IDYES)
            throw CArchiveException();
        if (!ChooseGameType(&chosen))
            throw CArchiveException();
    }
}

void COrvexDoc::ImportRoute(CArchive& ar, CPluginFileImport* importer)
{
    sysPendingImporter = nullptr;
    const CString path = ar.GetPath();
    // The importer opens the path itself.
    ar.CloseFile();
    Sys_ShowProgress(CStringFormat("Importing %s:", importer->GetTypeName()).c_str());
    const bool ok = importer->Import(path.c_str(), this);
    if (!ok)
        Warn(CStringFormat("Failed to import %s\n", path.c_str()).c_str());
    Ready();
    // What the import left out is said where the user looks, not only on
    // the console.
    if (ok) {
        const CString notice = importer->GetImportNotice();
        if (!notice.IsEmpty())
            OS_Prompt("Import", notice.c_str(), PromptButtons::Ok, PromptIcon::Warning);
    }
    ar.ReopenFile();
    if (!ok)
        throw CArchiveException(CArchiveException::kBadData);
    m_strNativeTitle = NativeTitleOf(path.c_str());
    // A compile must not write its export over the map it came from unasked,
    // also once the game's folder has moved.
    FileStamp source;
    if (StampOf(path.c_str(), &source))
        SetImportedFrom(path.c_str(), source.device, source.inode);
    else
        SetImportedFrom(path.c_str());
}

void COrvexDoc::FinishLoad()
{
    ++sysNumOpenDocs;
    BindPanel();
    UpdateSelectionInterface();
    if (sysPropertyPanel)
        sysPropertyPanel->UpdateSelection();
    if (sysDocDialogs) {
        sysDocDialogs->HideCheckMap();
        sysDocDialogs->BuildPluginMenus(this);
    }
    m_bSetUp = true;
}

void COrvexDoc::StoreRoute(CArchive& ar)
{
    const CString path = ar.GetPath();
    if (CPluginFileExport* exporter = sysPendingExporter) {
        sysPendingExporter = nullptr;
        Sys_ShowProgress(CStringFormat("Exporting %s:", exporter->GetTypeName()).c_str());
        if (IsReadOnlyFile(path.c_str())) {
            const CString text = CStringFormat("Export file: '%s' is read only!\n", path.c_str());
            Warn(text.c_str());
            WriteToCompileWindow(text.c_str());
            Ready();
            throw CArchiveException(CArchiveException::kReadOnly);
        }
        if (!MayExportOver(exporter, path.c_str())) {
            Ready();
            throw CArchiveException();
        }
        // The exporter writes the path itself; the framework writes nothing.
        ar.CloseFile();
        bool ok = false;
        WithoutAnimPoses([&] { ok = exporter->Export(path.c_str(), false, this); });
        if (!ok)
            Warn(CStringFormat("Failed to export %s\n", path.c_str()).c_str());
        Ready();
        ar.ReopenFile();
        if (!ok)
            throw CArchiveException();
        if (!StampOf(path.c_str(), &m_PlainExport))
            m_PlainExport = FileStamp();
        return;
    }
    // The native save writes only native files: map text written under a
    // native save would be a file the editor cannot open again.
    if (!IsNativeName(path.c_str())) {
        Warn(CStringFormat("Orvex saves maps only as .ovx files; %s was not written. File > Export writes map text.",
                           path.c_str())
                 .c_str());
        throw CArchiveException();
    }
    // A read-only map fails the save, so the document stays modified and
    // closing it still asks to save.
    if (IsReadOnlyFile(path.c_str())) {
        Warn("Map is read only!");
        throw CArchiveException(CArchiveException::kReadOnly);
    }
    Sys_ShowProgress("Writing Map:");
    const bool ok = ar.GetFile() && WriteOrvexMap(ar.GetFile(), this);
    Ready();
    if (!ok) {
        // Nothing has touched the old file: the bytes go to it only after
        // the whole map is written.
        const std::string why = ar.GetFile() ? ar.GetFile()->FailureReason() : std::string();
        Warn(CStringFormat("The map could not be written to %s.%s%s", path.c_str(), why.empty() ? "" : " ",
                           why.c_str())
                 .c_str());
        throw CArchiveException();
    }
}

namespace {
// Set while File > Export writes the file its dialog chose: that dialog
// asked nothing, so the export asks before it replaces any file.
bool g_exportChosenInDialog = false;
}  // namespace

bool COrvexDoc::MayExportOver(CPluginFileExport* exporter, const char* path)
{
    FileStamp there;
    if (!StampOf(path, &there))
        return true;
    // A file this document's last export wrote and nothing changed since
    // holds only what the document does.
    const bool ownExport = !m_PlainExport.path.IsEmpty() && SameFileAsStamped(m_PlainExport, there);
    FileStamp source;
    const bool isSource = !ownExport && !m_strImportedFrom.IsEmpty() &&
                          StampOf(m_strImportedFrom.c_str(), &source) && source.device == there.device &&
                          source.inode == there.inode;
    const CString lost = exporter->WhatExportLoses(path);
    if (!isSource && lost.IsEmpty() && !g_exportChosenInDialog)
        return true;
    CString question =
        isSource ? CStringFormat("%s is the map this document was imported from. The export writes the map as the "
                                 "editor holds it in its place: what the editor does not keep of that file "
                                 "(comments, patches, brushes it could not read) is lost.",
                                 path)
        : !lost.IsEmpty()
            ? CStringFormat("%s is already there. The export writes the map as the editor holds it in its place.", path)
            : CStringFormat("%s is already there.", path);
    if (!lost.IsEmpty())
        question += CStringFormat(" %s", lost.c_str());
    question += "\n\nReplace it?";
    if (OS_Prompt("Export", question.c_str(), PromptButtons::OkCancel, PromptIcon::Warning) == IDOK)
        return true;
    Sys_printf("Export cancelled: %s was not replaced.\n", path);
    return false;
}

bool COrvexDoc::NativeSavePath(CString* path)
{
    if (!path || path->IsEmpty() || IsNativeName(path->c_str()))
        return true;
    std::string native = path->c_str();
    const char* name = FileNamePart(native.c_str());
    const char* dot = std::strrchr(name, '.');
    if (dot && dot != name)
        native.resize(size_t(dot - native.c_str()));
    native += ".ovx";
    // The file dialog asked about the name typed, not this one.
    struct stat st;
    if (::stat(native.c_str(), &st) == 0) {
        const CString text =
            CStringFormat("%s already exists.\nDo you want to replace it?", FileNamePart(native.c_str()));
        if (OS_Prompt("Save As", text.c_str(), PromptButtons::YesNo, PromptIcon::Warning) != IDYES)
            return false;
    }
    *path = native.c_str();
    return true;
}

bool COrvexDoc::ExportMapFile(CString path) { return OnSaveDocument(path.c_str()); }

void COrvexDoc::OnFileExportmap(CPluginFileExport* exporter)
{
    if (!exporter || !sysDocDialogs)
        return;
    std::string name = GetTitle().c_str();
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    name += std::string(".") + exporter->GetExtension();
    const CString filter = CStringFormat("%s Files (*.%s)|*.%s|All Files (*.*)|*.*||", exporter->GetTypeName(),
                                         exporter->GetExtension(), exporter->GetExtension());
    const CString title = CStringFormat("Export As %s", exporter->GetTypeName());
    IDocDialogs::FileRequest request;
    request.save = true;
    request.title = title.c_str();
    request.filter = filter.c_str();
    request.defaultExt = exporter->GetExtension();
    request.proposedName = name.c_str();
    // The dialog does not ask before it replaces a file: the export asks
    // instead, one question whatever the file holds.
    request.confirmOverwrite = false;
    CString path;
    if (!sysDocDialogs->AskFileName(request, &path))
        return;
    struct ChosenInDialog {
        ChosenInDialog() { g_exportChosenInDialog = true; }
        ~ChosenInDialog() { g_exportChosenInDialog = false; }
    } chosen;
    ExportThrough(exporter, path.c_str());
}

bool COrvexDoc::ExportThrough(CPluginFileExport* exporter, const char* path)
{
    // The slot lives only as long as this save: a save that never reaches
    // the export route must not turn the next plain Save into an export.
    struct PendingExport {
        explicit PendingExport(CPluginFileExport* e) { sysPendingExporter = e; }
        ~PendingExport() { sysPendingExporter = nullptr; }
    } pending(exporter);
    return ExportMapFile(CString(path));
}
