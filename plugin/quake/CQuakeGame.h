#pragma once
// The Quake game: its settings in its section of "9:plugins.ini", its compile
// tools, its texture list from the configured archives, the editor's
// factories for brushes, map exporters and game runs, point files and the
// brush edit modes. Quake 2 and Quake 3 derive from it and change only their
// constants and texture sources.
#include <memory>
#include <vector>

#include "editor/sdk/CPluginGame.h"
#include "editor/model/CShader.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "foundation/Math.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuakeTool.h"

#include "plugin/quake/CTextureFactory.h"
class CQuakeMap;
class CQuakeCompiler;
class CQuakeUserData;

// The settings the configuration dialog edits, as copies.
struct CQuakeGameSettings {
    CString exePath;
    CString exeCmdLine;
    CString gameDir;
    std::vector<CQuakeTool> tools;
    std::vector<CString> pakPaths;
    // The game's own folder that the game directory holds ("id1",
    // "baseq2", "baseq3"), for the dialog to say so; not a setting.
    CString ownFolder{};
};

class CQuakeGame : public CPluginGame {
public:
    // Runs the configuration dialog on the copies; true for OK. The dialog
    // installs itself here; with none installed Configure changes nothing.
    using ConfigDialogRunner = bool (*)(CQuakeGameSettings* settings, const char* gameName, const char* filter);
    static ConfigDialogRunner SetConfigDialogRunner(ConfigDialogRunner runner);

    CQuakeGame() : CQuakeGame(0) {}
    ~CQuakeGame() override;
    CQuakeGame(const CQuakeGame&) = delete;
    CQuakeGame& operator=(const CQuakeGame&) = delete;

    // CPluginGame
    void LoadSettings(OSPrefsSection* section) override;
    void SaveSettings(OSPrefsSection* section) override;
    void Release() override;
    const char* GetName() override;
    bool HasConfigDialog() override { return true; }
    bool Configure() override;
    // The brush record's: 3 since faces keep their face-line points.
    int GetDataVersion() override { return CQBrush::kDataVersion; }
    void GetMapPath(const char* title, char* out, int outLen) override;
    CPluginFileExport* NewCompileExporter() override;
    CPluginFileExport* NewMapExporter(int index) override;
    CLinkedList<CShader>* GetTextureList() override;
    void CompileMap(COrvexDoc* doc, bool runAfter) override;
    bool HasPointFile(COrvexDoc* doc) override;
    void LoadPointFile(COrvexDoc* doc) override;
    CLinkedList<CObjProp>* GetWorldspawnProps(COrvexDoc* doc) override;
    // Class 1 is the brush, made for this game.
    CMapObject* NewObject(int classId, int subClass) override;
    // 1064 Hollow, 1065 Carve.
    CUndoRedoAction* NewUndoAction(int classId) override;
    // 0 cube, 1 cylinder, 2 cone.
    CObjectCreator* NewObjectCreator(int index) override;
    void RunGame(const char* mapPath) override;
    // The three axis arrows that move the selected vertices, among the
    // document's selection handles.
    void AddVertDragManipulators(COrvexDoc* doc) override;
    // The arrows stand at the mean of the selected vertices (the origin
    // when none is selected).
    void UpdateVertDragCentre(COrvexDoc* doc) override;
    static vec3 VertDragCentre(COrvexDoc* doc);
    void SetVertEditMode(COrvexDoc* doc, bool on) override;
    void SetFaceEditMode(COrvexDoc* doc, bool on) override;
    void AddVertManipulators(COrvexDoc* doc, int count, CPickObject** picks, bool select) override;
    void AttachUserData(COrvexDoc* doc) override;
    void DetachUserData(COrvexDoc* doc) override;
    bool ReadUserData(CFile* file, COrvexDoc* doc, int version) override;
    bool WriteUserData(CFile* file, COrvexDoc* doc, int version) override;

    // The game's own operations.
    // The leak trace of the compile map: LeakTracePath.
    virtual void GetPointFilePath(COrvexDoc* doc, char* out, int outLen);
    // The compile map's path (the document's file name in the game's maps
    // folder) with the extension of a leak trace: the one there is (of two,
    // the later), else the game's own ("pts" for Quake, "lin" for Quake 2
    // and 3); empty for a document without a path.
    void LeakTracePath(COrvexDoc* doc, char* out, int outLen);
    // Both leak traces of the compile map, the game's own first; none for a
    // document without a path.
    std::vector<CString> LeakTracePaths(COrvexDoc* doc);
    // Null past the last extension.
    virtual const char* GetPakExtension(int index);
    // Appends the game's tools with their options from its tool-options file.
    virtual void BuildToolList(std::vector<CQuakeTool>& tools);
    // A new, unopened texture source of the game's kind (null when the game
    // has no source of its own yet).
    virtual CTextureFactory* NewPakFile();
    // New per-document data of the game's kind with a copy of these tools.
    virtual CQuakeUserData* NewUserData(const std::vector<CQuakeTool>& tools);
    // The data a Quake game keeps with the document; null for a document of
    // another game or without data.
    static CQuakeUserData* UserDataOf(COrvexDoc* doc);
    // The world's property list that an imported worldspawn fills (it may
    // be empty); null without per-document data.
    virtual CLinkedList<CObjProp>* WorldspawnPropertyList(COrvexDoc* doc);
    // Quake 2: writes the WAL files the map uses into dir (native path).
    virtual void ExportWals(const char* dir, COrvexDoc* doc) {}
    // Quake 3: extracts the scripts and images the map uses into the game folder.
    virtual void ExtractPakFiles(COrvexDoc* doc) {}
    // A new map-text object of the game's format.
    virtual CQuakeMap* NewMapFormat();
    // "\id1\maps\" and its kind, with Linux separators.
    virtual const char* GetMapsFolder();
    // The game's own folder below the game directory: the first folder of
    // the maps folder ("id1").
    CString GetOwnFolder();
    // Why a compile cannot be written into the game folder: none is set, or
    // it holds no folder of the game's own (the own folder itself was
    // chosen, say). Empty when it can.
    CString GameFolderCannotHoldMaps();
    // What is wrong with folder (a native path) as the folder that holds
    // the game's own folder own: "<folder> is the <own> folder itself" or
    // "<folder> holds no <own> folder"; empty when it holds it, or when
    // either is empty.
    static CString GameFolderFault(const CString& folder, const CString& own);
    // The prefixed path of the tool-options file.
    virtual const char* GetToolOptsPath();
    // The compile of target with these tools (QuakeCompile.cpp): the game's
    // preparation, then a new compiler started on its worker.
    virtual CQuakeCompiler* NewCompiler(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                                        bool runAfter);
    virtual void StartCompile(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                              bool runAfter);

    int GetGameIndex() const { return m_gameIndex; }
    const CString& GetExePath() const { return m_exePath; }
    const CString& GetExeCmdLine() const { return m_exeCmdLine; }
    // The game's folder; one set as a relative path is taken from the
    // folder of the settings file.
    CString GetGameDir() const;
    const std::vector<CQuakeTool>& GetTools() const { return m_tools; }
    const std::vector<CString>& GetPakPaths() const { return m_pakPaths; }
    // What a run of the game needs, copied: a compile takes it when it
    // starts, so that Configure may change the game while its worker runs.
    struct RunSettings {
        CString exePath;
        CString exeCmdLine;
        CString gameDir;
    };
    RunSettings GetRunSettings() const { return {m_exePath, m_exeCmdLine, GetGameDir()}; }
    // The command line RunGame starts, and the folder it starts in.
    CString GetRunCommandLine(const char* mapPath) const { return RunCommandLine(GetRunSettings(), mapPath); }
    static CString RunCommandLine(const RunSettings& run, const char* mapPath);
    // Starts the game with the settings given (RunGame with the game's own,
    // which shows a box when it does not start). Empty when it started; else
    // what to tell the user, naming the game (gameName), its program and why.
    static CString StartGameWith(const RunSettings& run, const char* mapPath, const char* gameName);
    // Why the game would not start with the settings, judged as a tool's
    // start is, before anything starts; worded as StartGameWith says it
    // without its closing full stop. Empty when it would start.
    static CString GameCannotStart(const RunSettings& run, const char* gameName);
    // The stored miptex of a Quake texture name (lower case) from the first
    // archive that holds it, a later animation frame too; false when none.
    bool StoredMiptexOf(const CString& name, std::vector<unsigned char>* bytes);

protected:
    explicit CQuakeGame(int gameIndex) : m_gameIndex(gameIndex) {}
    // The open texture sources, in archive order (after GetTextureList).
    const std::vector<CTextureFactory*>& GetSources() const { return m_sources; }
    // The tool names in their running order.
    virtual std::vector<const char*> GetToolNames();
    // The tool's stage: a tool that serves one stage of a larger program
    // names it first of all its switches. It is the tool's own, kept apart
    // from the command line the user sets in Configure.
    virtual const char* DefaultCommandLine(const char* toolName);

private:
    void DeleteSources();
    void RetireTextures();
    // Textures listed with the display name of one listed before them get
    // their whole names instead.
    void NameApartSameDisplayNames();
    CString MapPathForTitle(const char* title);

    bool m_texturesBuilt = false;
    CLinkedList<CShader> m_textures{true};
    std::vector<CTextureFactory*> m_sources;
    CString m_exePath;
    CString m_exeCmdLine;
    CString m_gameDir;
    std::vector<CQuakeTool> m_tools;
    std::vector<CString> m_pakPaths;
    int m_gameIndex;
    // Textures and sources replaced by a new configuration. Faces, undo
    // records and clipboard copies may still point at them, so they live
    // until the game goes.
    CLinkedList<CShader> m_retiredTextures{true};
    std::vector<std::unique_ptr<CTextureFactory>> m_retiredSources;
    // The open documents bound to this game, repainted when its textures change.
    std::vector<COrvexDoc*> m_documents;
};
