// The document's open and save routes: native file, import and export.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <strings.h>

#include "editor/app/CPluginFileExport.h"
#include "editor/app/CPluginFileImport.h"
#include "editor/app/SysGlobals.h"
#include "editor/app/SysServices.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/IDocDialogs.h"
#include "editor/model/IPropertyPanel.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CPromptService.h"

namespace {
bool IsNativeName(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) && strcasecmp(dot + 1, "ovx") == 0;
}

void Warn(const char* text) { OS_Prompt("Error", text, PromptButtons::Ok, PromptIcon::Warning); }

bool IsReadOnlyFile(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && ::access(path, W_OK) != 0;
}

// The imported file's name with ".ovx" in place of its extension.
CString NativeTitleOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    name += ".ovx";
    return CString(name.c_str());
}

CPluginFileImport* ImporterForGame(const char* gameName)
{
    for (CPluginFileImport* imp = sysPluginImporterList.head; imp; imp = static_cast<CPluginFileImport*>(imp->next))
        if (gameName && std::strcmp(imp->GetGameName(), gameName) == 0)
            return imp;
    return nullptr;
}
}  // namespace

bool COrvexDoc::OnOpenDocument(const char* path)
{
    if (!path || !*path)
        return false;
    CPluginFileImport* pending = sysPendingImporter;
    if (pending) {
        if (!SetupGameDef(false))
            return false;
        return ImportThrough(pending, path);
    }
    if (IsNativeName(path)) {
        Sys_ShowProgress("Loading Map:");
        CString error;
        const bool ok = MAP_LoadDocument(this, path, &error);
        Sys_HideProgress();
        Sys_StatusPrintf("Ready");
        if (!ok) {
            if (!error.IsEmpty())
                Warn(error.c_str());
            return false;
        }
        FinishLoad();
        return true;
    }
    CString chosen;
    if (!sysDocDialogs || !sysDocDialogs->ChooseGameType(nullptr, "Choose Game Type", &chosen))
        return false;
    for (;;) {
        sysNewGameType = chosen;
        if (!SetupGameDef(false))
            return false;
        if (CPluginFileImport* importer = ImporterForGame(m_pGameDef ? m_pGameDef->PluginGame() : nullptr))
            return ImportThrough(importer, path);
        const CString text = CStringFormat(
            "Orvex could not find an importer that supports %s! Would you like to choose another game?",
            m_pGameDef ? m_pGameDef->Name() : chosen.c_str());
        if (OS_Prompt("Error", text.c_str(), PromptButtons::YesNo, PromptIcon::Error) != IDYES)
            return false;
        if (!sysDocDialogs->ChooseGameType(nullptr, "Choose Game Type", &chosen))
            return false;
    }
}

bool COrvexDoc::ImportThrough(CPluginFileImport* importer, const char* path)
{
    sysPendingImporter = nullptr;
    Sys_ShowProgress(CStringFormat("Importing %s:", importer->GetTypeName()).c_str());
    const bool ok = importer->Import(path, this);
    if (!ok)
        Warn(CStringFormat("Failed to import %s\n", path).c_str());
    Sys_HideProgress();
    Sys_StatusPrintf("Ready");
    if (!ok)
        return false;
    m_strNativeTitle = NativeTitleOf(path);
    FinishLoad();
    return true;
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

bool COrvexDoc::OnSaveDocument(const char* path)
{
    if (!path || !*path)
        return false;
    if (CPluginFileExport* exporter = sysPendingExporter) {
        sysPendingExporter = nullptr;
        Sys_ShowProgress(CStringFormat("Exporting %s:", exporter->GetTypeName()).c_str());
        if (IsReadOnlyFile(path)) {
            const CString text = CStringFormat("Export file: '%s' is read only!\n", path);
            Warn(text.c_str());
            WriteToCompileWindow(text.c_str());
            Sys_HideProgress();
            Sys_StatusPrintf("Ready");
            return false;
        }
        const bool ok = exporter->Export(path, false, this);
        if (!ok)
            Warn(CStringFormat("Failed to export %s\n", path).c_str());
        Sys_HideProgress();
        Sys_StatusPrintf("Ready");
        return ok;
    }
    Sys_ShowProgress("Writing Map:");
    CString error;
    const bool ok = MAP_SaveDocument(this, path, &error);
    Sys_HideProgress();
    Sys_StatusPrintf("Ready");
    if (!ok)
        Warn(error.IsEmpty() ? "Map is read only!" : error.c_str());
    return ok;
}
