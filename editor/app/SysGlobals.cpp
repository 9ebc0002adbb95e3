#include "editor/sdk/SysGlobals.h"

#include "editor/sdk/CPlugin.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CMapObject.h"

CMainFrame* sysMainFrame = nullptr;
CConsoleDialog* sysConsole = nullptr;
OSPrefsNode* sysPluginPrefs = nullptr;
CPluginFileImport* sysPendingImporter = nullptr;
CPluginFileExport* sysPendingExporter = nullptr;
CString sysNewGameType;
CObjectMenu* sysObjectMenu = nullptr;
int sysNumOpenDocs = 0;
int sysNumUsedTextures = 0;
CLinkedList<CMapObject> sysClipboard{true};
COrvexDoc* sysClipboardDoc = nullptr;
vec3 sysClipboardMins;
vec3 sysClipboardMaxs;
vec3 sysClipboardCenter;

CLinkedList<CPlugin> sysPluginList{false};
CLinkedList<CPluginGame> sysPluginGameList{false};
CLinkedList<CPluginFileImport> sysPluginImporterList{false};
CLinkedList<CGameDef> sysGameDefList{true};

IPropertyPanel* sysPropertyPanel = nullptr;
IObjectTree* sysObjectTree = nullptr;
IDocDialogs* sysDocDialogs = nullptr;
ISelectionHandleFactory* sysSelectionHandleFactory = nullptr;

void (*sysTextureCacheReset)() = nullptr;
void (*sysTextureCachePurge)() = nullptr;

bool sysProgressStepping = false;
