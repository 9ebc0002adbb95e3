#pragma once
// Application-wide variables shared by the shell, the documents and the
// plug-in host. They hold the editor-wide state that outlives one document.
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class COrvexDoc;
class CMainFrame;
class CConsoleDialog;
struct OSPrefsNode;
class CMapObject;
class CObjectMenu;
class CPlugin;
class CPluginGame;
class CPluginFileImport;
class CPluginFileExport;
class CGameDef;
class IPropertyPanel;
class IObjectTree;
class IDocDialogs;
class ISelectionHandleFactory;

extern CMainFrame* sysMainFrame;
// The system console; null before the main frame makes it and from the
// start of the main frame's destruction (Sys_printf drops text then).
extern CConsoleDialog* sysConsole;
// The plug-in settings ("plugins.ini"), read at start-up by the host.
extern OSPrefsNode* sysPluginPrefs;
// Importer and exporter for the next document opened / saved.
extern CPluginFileImport* sysPendingImporter;
extern CPluginFileExport* sysPendingExporter;
// Game-type name chosen in File New or in the game-type chooser of an open.
extern CString sysNewGameType;
extern CObjectMenu* sysObjectMenu;
extern int sysNumOpenDocs;
// Records of the texture cache in use.
extern int sysNumUsedTextures;
// The editor-wide clipboard (copies, owned) and the document it came from.
extern CLinkedList<CMapObject> sysClipboard;
extern COrvexDoc* sysClipboardDoc;
// The copied selection's bounds and centre.
extern vec3 sysClipboardMins;
extern vec3 sysClipboardMaxs;
extern vec3 sysClipboardCenter;

// Plug-in host lists. The plug-in objects live on the plug-in's heap and are
// given back through Release by the host, so these lists do not own them;
// the game types are the editor's and are owned.
extern CLinkedList<CPlugin> sysPluginList;
extern CLinkedList<CPluginGame> sysPluginGameList;
extern CLinkedList<CPluginFileImport> sysPluginImporterList;
extern CLinkedList<CGameDef> sysGameDefList;

// Seams to the widgets; null with no shell (tests, start-up).
extern IPropertyPanel* sysPropertyPanel;
extern IObjectTree* sysObjectTree;
extern IDocDialogs* sysDocDialogs;
extern ISelectionHandleFactory* sysSelectionHandleFactory;

// The texture cache's start-up reset (its records cleared, none in use) and
// shutdown purge, both run with the application's OpenGL context current;
// set by the texture cache, nothing is done without them.
extern void (*sysTextureCacheReset)();
extern void (*sysTextureCachePurge)();

// The progress-stepping mark: while raised, object and group records read
// or written step the status-bar progress control. Raise it only through
// CProgressSteppingMark, which lowers it again on every way out.
extern bool sysProgressStepping;
