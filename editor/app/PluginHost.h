#pragma once
// The plug-in host: loads the plug-in libraries of "base:plugins" and the
// game types of "base", keeps the plug-in settings file, builds the plug-in
// items of the File and Edit menus and runs their commands, and releases it
// all at shutdown.
class CMenu;
class COrvexDoc;
class CPluginFileImport;
class CPluginFileExport;

// Start-up: icons, libraries, game types, settings.
void Sys_InitPlugins();
void Sys_LoadEditorIcons();
void Sys_LoadPlugins();
void Sys_LoadGameTypes();
// Shutdown: menu items, then importers, games, plug-ins and libraries, then
// the settings file is written. Every document must be closed before.
void Sys_ShutdownPlugins();
void Sys_UnloadPlugins();

// Rebuilds the plug-in items of menuBar for doc (null: the menu shown with
// no document open). The items of other menu bars stay as they are and keep
// their ids.
void Sys_BuildPluginMenus(CMenu* menuBar, COrvexDoc* doc);
// The plug-in command range (37001-38000): runs the item (an id without one
// does nothing) or answers its update request (always enabled). Always true.
bool Sys_PluginCommand(unsigned id, int code, void* extra);
// Number of plug-in menu items that exist.
int Sys_PluginMenuItemCount();

// The settings file: where it is read from and written to. The program's
// folder holds it; where that folder is not writable, the user's config
// folder does, and a copy there is read first.
const char* Sys_PluginSettingsPath();
// Sys_SaveSettings at shutdown, when no window is left: a failure is said on
// standard error and in the log ("LogFile.txt" beside the settings file).
void Sys_SaveSettingsAtExit();
// Appends a line to the log ("LogFile.txt" beside the settings file, made
// anew at each start), which keeps what no window is left to show.
void Sys_AppendToLog(const char* line);

// Where the editor's icons go: the texture cache sets it; without one the
// icons are found but not loaded.
extern void (*sysLoadEditorIcon)(const char* path);

// What the menu items call in the shell; the main frame sets them.
extern void (*sysImportFileProc)(CPluginFileImport* importer);
extern void (*sysExportFileProc)(COrvexDoc* doc, CPluginFileExport* exporter);
