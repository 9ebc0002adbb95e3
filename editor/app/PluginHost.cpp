#include "editor/app/PluginHost.h"

#include <unistd.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "editor/app/CDynamicMenuPluginConfigure.h"
#include "editor/app/CDynamicMenuPluginFileExport.h"
#include "editor/app/CDynamicMenuPluginFileImport.h"
#include "editor/sdk/CPlugin.h"
#include "editor/sdk/CPluginFileExport.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"
#include "foundation/CCommandRouter.h"
#include "foundation/CMenu.h"
#include "foundation/CPromptService.h"
#include "foundation/CString.h"
#include "foundation/FileSystem.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "foundation/OSPrefs.h"

void (*sysLoadEditorIcon)(const char* path) = nullptr;
void (*sysImportFileProc)(CPluginFileImport* importer) = nullptr;
void (*sysExportFileProc)(COrvexDoc* doc, CPluginFileExport* exporter) = nullptr;

namespace {
std::vector<OSModule> g_libraries;
// The plug-in items of every menu bar, by command id, with the bar that shows
// each: the main frame has one bar while a document is open and another while
// none is, and each bar's items must run what they show whichever was built
// last, so a build replaces only its own bar's items and takes ids that no
// other bar's item holds.
struct MenuCommand {
    CMenu* bar;
    CDynamicMenuItem* item;
};
std::map<unsigned, MenuCommand> g_commandMap;
// Items taken out of the map while a command runs: freed once it returns.
std::vector<CDynamicMenuItem*> g_retired;
int g_executing = 0;
std::string g_settingsPath;

const char* Extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* sep = std::strrchr(path, ':');
    return dot && (!sep || dot > sep) ? dot + 1 : nullptr;
}

bool HasExtension(const char* path, std::initializer_list<const char*> extensions)
{
    const char* ext = Extension(path);
    if (!ext)
        return false;
    for (const char* e : extensions)
        if (strcasecmp(ext, e) == 0)
            return true;
    return false;
}

// Calls f with the path of every file that a search of dir reports (a name
// of the file-system layer, beginning with ':').
template <class F>
void SearchFolder(const char* dir, int flags, F f)
{
    FSSearch search;
    if (FS_OpenSearch("", dir, &search, flags | FS_SEARCH_DISK | FS_SEARCH_NO_DIRS) != 0)
        return;
    FSSearchEntry entry;
    while (FS_SearchNext(&search, &entry) == 0)
        f(std::string(entry.path));
    FS_CloseSearch(&search);
}

void DeleteItem(CDynamicMenuItem* item)
{
    if (g_executing > 0)
        g_retired.push_back(item);
    else
        delete item;
}

// The items of bar (null: of every bar) leave the map and are freed.
void ClearCommandMap(CMenu* bar = nullptr)
{
    std::vector<CDynamicMenuItem*> items;
    for (auto it = g_commandMap.begin(); it != g_commandMap.end();) {
        if (bar && it->second.bar != bar) {
            ++it;
            continue;
        }
        items.push_back(it->second.item);
        it = g_commandMap.erase(it);
    }
    for (CDynamicMenuItem* item : items)
        DeleteItem(item);
}

// The popup whose top-level text is exactly text; -1 when there is none.
int FindPopup(CMenu* bar, const char* text)
{
    for (int i = 0; i < bar->GetMenuItemCount(); ++i) {
        CString caption;
        bar->GetMenuString(unsigned(i), caption, MF_BYPOSITION);
        if (caption == text)
            return i;
    }
    return -1;
}

bool IsSeparator(CMenu* menu, int position)
{
    QAction* a = menu->ActionAt(position);
    return a && a->isSeparator();
}

// Takes the item at position out of the menu. The action itself goes later,
// so that the one whose command is running is never deleted under it.
void TakeItem(CMenu* menu, int position)
{
    QAction* a = menu->ActionAt(position);
    if (!a)
        return;
    if (QMenu* q = menu->GetQMenu())
        q->removeAction(a);
    if (a->parent() == menu->GetSafeHmenu())
        a->deleteLater();
}

void StripUntilSeparator(CMenu* menu, int position)
{
    while (position < menu->GetMenuItemCount() && !IsSeparator(menu, position))
        TakeItem(menu, position);
}

class MenuBuilder {
public:
    explicit MenuBuilder(CMenu* bar) : m_bar(bar) {}

    // Enters item under the next id that no item holds; 0 (with the item
    // freed) when the plug-in range is used up.
    unsigned Add(CDynamicMenuItem* item)
    {
        while (m_next <= CCommandRouter::kPluginLast && g_commandMap.count(m_next))
            ++m_next;
        if (m_next > CCommandRouter::kPluginLast) {
            if (!m_warned)
                Sys_printf("Too many plug-in menu items: items after id %u are left out.\n",
                           CCommandRouter::kPluginLast);
            m_warned = true;
            delete item;
            return 0;
        }
        g_commandMap[m_next] = MenuCommand{m_bar, item};
        return m_next++;
    }

private:
    CMenu* m_bar;
    unsigned m_next = CCommandRouter::kPluginFirst;
    bool m_warned = false;
};

std::string ConfigSettingsPath() { return "@:orvex:plugins.ini"; }

bool ProgramFolderWritable()
{
    const std::string native = OS_PathToNativeString("9:");
    return !native.empty() && access(native.c_str(), W_OK) == 0;
}
}  // namespace

// --- menu items

void CDynamicMenuPluginFileImport::Execute()
{
    CPluginFileImport* importer = m_importer;
    if (sysImportFileProc)
        sysImportFileProc(importer);
}

CDynamicMenuPluginFileExport::~CDynamicMenuPluginFileExport()
{
    if (m_exporter)
        m_exporter->Release();
}

void CDynamicMenuPluginFileExport::Execute()
{
    COrvexDoc* doc = Sys_GetActiveDocument();
    if (doc && sysExportFileProc)
        sysExportFileProc(doc, m_exporter);
}

void CDynamicMenuPluginConfigure::Execute()
{
    // Copied first: a menu rebuild while the dialog runs retires this item.
    CPluginGame* game = m_game;
    if (!game)
        return;
    game->Configure();
    if (!sysPluginPrefs)
        sysPluginPrefs = OS_PrefsParse("", 0);
    const char* name = game->GetName();
    OS_PrefsDeleteSection(sysPluginPrefs, name);
    OSPrefsSection* section = OS_PrefsFindSection(sysPluginPrefs, name);
    if (section)
        game->SaveSettings(section);
    Sys_SaveSettings();
}

// --- start-up

const char* Sys_PluginSettingsPath()
{
    if (g_settingsPath.empty()) {
        const std::string config = ConfigSettingsPath();
        if (OS_IsNativeFile(OS_PathToNativeString(config.c_str()).c_str()) || !ProgramFolderWritable())
            g_settingsPath = config;
        else
            g_settingsPath = "9:plugins.ini";
    }
    return g_settingsPath.c_str();
}

CString Sys_PluginSettingsFolder()
{
    const char* path = Sys_PluginSettingsPath();
    std::string native = OS_PathToNativeString(path);
    if (!OS_IsNativeFile(native.c_str()))
        native = OS_PathToNativeString("9:plugins.ini");
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return CString();
    return CString(slash == 0 ? "/" : native.substr(0, slash).c_str());
}

void Sys_LoadEditorIcons()
{
    SearchFolder("editor:icons", FS_SEARCH_SUBDIRS, [](const std::string& path) {
        if (HasExtension(path.c_str(), {"jpg", "tga", "bmp"}) && sysLoadEditorIcon)
            sysLoadEditorIcon(path.c_str());
    });
}

void Sys_LoadPlugins()
{
    std::vector<std::string> files;
    SearchFolder("base:plugins", 0, [&](const std::string& path) {
        // Always below the program's own folder, never the working directory.
        if (HasExtension(path.c_str(), {"so"}))
            files.push_back("9" + path);
    });
    for (const std::string& path : files) {
        OSModule module = OS_LoadLibrary(path.c_str());
        if (!module)
            continue;
        auto version = reinterpret_cast<PluginAPIVersionProc>(OS_GetProcAddress(module, "PluginAPIVersion"));
        auto create = reinterpret_cast<PluginCreateProc>(OS_GetProcAddress(module, "PluginCreate"));
        CPlugin* first = version && create && version() == kPluginAPIVersion ? create(0) : nullptr;
        if (!first) {
            OS_FreeLibrary(module);
            continue;
        }
        sysPluginList.AddItem(first);
        for (int i = 1;; ++i) {
            CPlugin* more = create(i);
            if (!more)
                break;
            sysPluginList.AddItem(more);
        }
        g_libraries.push_back(module);
    }
    for (CPlugin* p = sysPluginList.head; p; p = static_cast<CPlugin*>(p->next)) {
        for (int i = 0;; ++i) {
            CPluginGame* game = p->GetGame(i);
            if (!game)
                break;
            sysPluginGameList.AddItem(game);
        }
        for (int i = 0;; ++i) {
            CPluginFileImport* importer = p->GetFileImport(i);
            if (!importer)
                break;
            sysPluginImporterList.AddItem(importer);
        }
    }
}

void Sys_LoadGameTypes()
{
    std::vector<std::string> files;
    SearchFolder("base", 0, [&](const std::string& path) {
        if (HasExtension(path.c_str(), {"txt"}))
            files.push_back(path);
    });
    // In name order, not the folder's: the Edit menu and the game question
    // list the types alike on every machine.
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
        CGameDef* def = CGameDef::LoadFromFile(path.c_str());
        if (!def)
            continue;
        if (Sys_FindPluginGame(def->PluginGame())) {
            sysGameDefList.AddItem(def);
            continue;
        }
        const CString text = CStringFormat(
            "Cannot find plugin '%s' referenced from game type '%s'. Game type will be ignored.",
            def->PluginGame(), def->Name());
        OS_Prompt("Error", text.c_str(), PromptButtons::Ok, PromptIcon::Error);
        delete def;
    }
}

void Sys_InitPlugins()
{
    Sys_LoadEditorIcons();
    Sys_LoadPlugins();
    Sys_LoadGameTypes();
    if (sysPluginPrefs)
        OS_PrefsFree(sysPluginPrefs);
    // A user copy is read first; until there is one, the program's own.
    const char* path = Sys_PluginSettingsPath();
    sysPluginPrefs = OS_PrefsLoad(OS_IsNativeFile(OS_PathToNativeString(path).c_str()) ? path : "9:plugins.ini");
    if (!sysPluginPrefs)
        sysPluginPrefs = OS_PrefsParse("", 0);
    for (CPluginGame* g = sysPluginGameList.head; g; g = static_cast<CPluginGame*>(g->next))
        if (OSPrefsSection* section = sysPluginPrefs ? OS_PrefsFindSection(sysPluginPrefs, g->GetName()) : nullptr)
            g->LoadSettings(section);
}

// --- menus

void Sys_BuildPluginMenus(CMenu* menuBar, COrvexDoc* doc)
{
    ClearCommandMap(menuBar);
    if (!menuBar)
        return;
    MenuBuilder ids(menuBar);

    int filePos = FindPopup(menuBar, "&File");
    if (filePos < 0)
        filePos = 0;
    if (CMenu* file = menuBar->GetSubMenu(filePos)) {
        int pos = doc ? 6 : 3;
        StripUntilSeparator(file, pos);
        if (doc)
            StripUntilSeparator(file, 7);
        for (CPluginFileImport* imp = sysPluginImporterList.head; imp;
             imp = static_cast<CPluginFileImport*>(imp->next)) {
            const unsigned id = ids.Add(new CDynamicMenuPluginFileImport(imp));
            if (!id)
                break;
            file->InsertMenu(unsigned(pos++), MF_BYPOSITION | MF_STRING, id,
                             CStringFormat("Import %s...", imp->GetTypeName()).c_str());
        }
        CPluginGame* game = doc ? doc->GamePlugin() : nullptr;
        ++pos;
        for (int i = 0; game; ++i) {
            CPluginFileExport* exporter = game->NewMapExporter(i);
            if (!exporter)
                break;
            const CString text = CStringFormat("Export %s...", exporter->GetTypeName());
            const unsigned id = ids.Add(new CDynamicMenuPluginFileExport(exporter));
            if (!id)
                break;
            file->InsertMenu(unsigned(pos++), MF_BYPOSITION | MF_STRING, id, text.c_str());
        }
    }

    int editPos = FindPopup(menuBar, "&Edit");
    if (editPos < 0)
        editPos = filePos;
    if (CMenu* edit = menuBar->GetSubMenu(editPos)) {
        const int keep = doc ? 11 : 0;
        while (edit->GetMenuItemCount() > keep)
            TakeItem(edit, keep);
        for (CGameDef* def = sysGameDefList.head; def; def = static_cast<CGameDef*>(def->next)) {
            CPluginGame* game = Sys_FindPluginGame(def->PluginGame());
            if (!game || !game->HasConfigDialog())
                continue;
            const unsigned id = ids.Add(new CDynamicMenuPluginConfigure(game));
            if (!id)
                break;
            edit->AppendMenu(MF_STRING, id, CStringFormat("Configure %s...", game->GetName()).c_str());
        }
    }
}

bool Sys_PluginCommand(unsigned id, int code, void* extra)
{
    if (code == CCmdTarget::kUpdateCommandUI) {
        if (CCmdUI* cmdUI = static_cast<CCmdUI*>(extra))
            cmdUI->Enable(true);
        return true;
    }
    if (code != CCmdTarget::kCommand)
        return false;
    auto it = g_commandMap.find(id);
    if (it == g_commandMap.end())
        return true;
    CDynamicMenuItem* item = it->second.item;
    ++g_executing;
    item->Execute();
    if (--g_executing == 0) {
        std::vector<CDynamicMenuItem*> retired;
        retired.swap(g_retired);
        for (CDynamicMenuItem* old : retired)
            delete old;
    }
    return true;
}

int Sys_PluginMenuItemCount() { return int(g_commandMap.size()); }

// --- shutdown

void Sys_UnloadPlugins()
{
    while (CPluginFileImport* imp = sysPluginImporterList.head) {
        sysPluginImporterList.RemoveItem(imp);
        imp->Release();
    }
    while (CPluginGame* game = sysPluginGameList.head) {
        sysPluginGameList.RemoveItem(game);
        game->Release();
    }
    while (CPlugin* plugin = sysPluginList.head) {
        sysPluginList.RemoveItem(plugin);
        plugin->Release();
    }
    for (OSModule module : g_libraries)
        OS_FreeLibrary(module);
    g_libraries.clear();
}

void Sys_ShutdownPlugins()
{
    ClearCommandMap();
    Sys_UnloadPlugins();
    // No document is left to use them, and a later start loads them again.
    sysGameDefList.ReleaseList();
    Sys_SaveSettingsAtExit();
    if (sysPluginPrefs)
        OS_PrefsFree(sysPluginPrefs);
    sysPluginPrefs = nullptr;
    g_settingsPath.clear();
}

// --- look-ups

CPluginGame* Sys_FindPluginGame(const char* name)
{
    for (CPluginGame* g = name ? sysPluginGameList.head : nullptr; g; g = static_cast<CPluginGame*>(g->next))
        if (const char* n = g->GetName(); n && std::strcmp(n, name) == 0)
            return g;
    return nullptr;
}

CGameDef* Sys_FindGameDef(const char* name)
{
    for (CGameDef* g = name ? sysGameDefList.head : nullptr; g; g = static_cast<CGameDef*>(g->next))
        if (std::strcmp(g->Name(), name) == 0)
            return g;
    return nullptr;
}

CString Sys_GetNewGameType() { return sysNewGameType; }

namespace {
// Writes the settings file: "" when saved, else the sentence that says why not.
std::string SaveSettingsFile()
{
    if (!sysPluginPrefs)
        return std::string();
    const char* path = Sys_PluginSettingsPath();
    if (path[0] == '@') {
        const std::string folder = OS_PathToNativeString("@:orvex:");
        OS_MakeDirectory(folder.c_str());
    }
    const int result = OS_PrefsSave(sysPluginPrefs, path);
    const std::string native = OS_PathToNativeString(path);
    if (result == kPrefsSaveReadOnly)
        return "Settings file: '" + native + "' is read only! The plug-in settings were not saved.";
    if (result != 0)
        return "Could not write the plug-in settings to " + native;
    return std::string();
}
}  // namespace

void Sys_SaveSettings()
{
    const std::string why = SaveSettingsFile();
    if (!why.empty())
        OS_Prompt("Error", why.c_str(), PromptButtons::Ok, PromptIcon::Warning);
}

void Sys_SaveSettingsAtExit()
{
    const std::string why = SaveSettingsFile();
    if (why.empty())
        return;
    // The windows are gone: the log, beside the settings, and standard error keep it.
    std::fprintf(stderr, "%s\n", why.c_str());
    Sys_AppendToLog(why.c_str());
}

void Sys_AppendToLog(const char* line)
{
    const char* settings = Sys_PluginSettingsPath();
    const std::string log = OS_PathToNativeString(settings[0] == '@' ? "@:orvex:LogFile.txt" : "9:LogFile.txt");
    if (std::FILE* file = log.empty() ? nullptr : std::fopen(log.c_str(), "a")) {
        std::fprintf(file, "%s\n", line ? line : "");
        std::fclose(file);
    }
}
