#include "plugin/quake/CQuakeGame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/app/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/C_Tokenizer.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "foundation/OSMemory.h"
#include "foundation/RunProcess.h"
#include "foundation/SplitCommandLine.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/CQuakePak.h"
#include "plugin/quake/CTextureFactory.h"
#include "plugin/quake/QuakePrefs.h"
#include "plugin/quake/QuakeText.h"

namespace {
// The names are identities: the host matches them exactly against game-type
// files and importers and uses them as prefs section names.
const char* const kGameNames[] = {"Quake", "Quake2", "Quake3"};

CQuakeGame::ConfigDialogRunner s_configDialog = nullptr;

void CopyOut(const CString& text, char* out, int outLen)
{
    if (!out || outLen <= 0)
        return;
    const size_t n = std::min<size_t>(size_t(text.GetLength()), size_t(outLen - 1));
    std::memcpy(out, text.c_str(), n);
    out[n] = '\0';
}

// Walk over every selected brush of the document.
template <class F>
void ForSelectedBrushes(COrvexDoc* doc, F f)
{
    if (!doc)
        return;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (CQBrush* brush = dynamic_cast<CQBrush*>(o))
            f(brush);
}
}  // namespace

CQuakeGame::ConfigDialogRunner CQuakeGame::SetConfigDialogRunner(ConfigDialogRunner runner)
{
    ConfigDialogRunner old = s_configDialog;
    s_configDialog = runner;
    return old;
}

CQuakeGame::~CQuakeGame() { DeleteSources(); }

void CQuakeGame::Release()
{
    DeleteSources();
    delete this;
}

void CQuakeGame::DeleteSources()
{
    for (CTextureFactory* source : m_sources)
        delete source;
    m_sources.clear();
}

const char* CQuakeGame::GetName() { return kGameNames[m_gameIndex]; }

// --- settings

void CQuakeGame::LoadSettings(OSPrefsSection* section)
{
    // Options always come from the tool-options file, never from the prefs.
    m_tools.clear();
    BuildToolList(m_tools);
    m_exePath = OS_PrefsGetString(section, "EXEPath", "");
    m_exeCmdLine = OS_PrefsGetString(section, "EXECmdLine", "");
    m_gameDir = OS_PrefsGetString(section, "GameDir", "");
    for (CQuakeTool& tool : m_tools) {
        tool.m_exePath = OS_PrefsGetString(section, tool.m_name + "_path", "");
        // A stage cannot be left out: an empty line names it again.
        const char* stage = DefaultCommandLine(tool.m_name);
        tool.m_cmdLine = OS_PrefsGetString(section, tool.m_name + "_cmdline", stage);
        if (tool.m_cmdLine.IsEmpty())
            tool.m_cmdLine = stage;
    }
    m_pakPaths.clear();
    for (int i = 0;; ++i) {
        const CString path = OS_PrefsGetString(section, CStringFormat("pak_%d", i), "");
        if (path.IsEmpty())
            break;
        m_pakPaths.push_back(path);
    }
}

void CQuakeGame::SaveSettings(OSPrefsSection* section)
{
    OS_PrefsPutString(section, "EXEPath", m_exePath);
    OS_PrefsPutString(section, "EXECmdLine", m_exeCmdLine);
    OS_PrefsPutString(section, "GameDir", m_gameDir);
    for (const CQuakeTool& tool : m_tools) {
        OS_PrefsPutString(section, tool.m_name + "_path", tool.m_exePath);
        OS_PrefsPutString(section, tool.m_name + "_cmdline", tool.m_cmdLine);
    }
    for (size_t i = 0; i < m_pakPaths.size(); ++i)
        OS_PrefsPutString(section, CStringFormat("pak_%d", int(i)), m_pakPaths[i]);
}

// --- tools

std::vector<const char*> CQuakeGame::GetToolNames() { return {"QBsp", "QVis", "QLight"}; }

const char* CQuakeGame::GetToolOptsPath() { return "9:base:quake.opts"; }

const char* CQuakeGame::DefaultCommandLine(const char*) { return ""; }

void CQuakeGame::BuildToolList(std::vector<CQuakeTool>& tools)
{
    for (const char* name : GetToolNames()) {
        CQuakeTool tool(name);
        tool.m_cmdLine = DefaultCommandLine(name);
        unsigned size = 0;
        void* data = OS_LoadFile(GetToolOptsPath(), &size);
        CQuakeTool::ParseToolOpts(&tool, data, size);
        tools.push_back(tool);
    }
}

// --- paths and runs

const char* CQuakeGame::GetMapsFolder() { return "/id1/maps/"; }

CString CQuakeGame::MapPathForTitle(const char* title)
{
    // Without a game folder there is no maps folder: an empty path, never one
    // that would put the map under the root of the file system.
    if (m_gameDir.IsEmpty())
        return CString();
    return QuakeReplaceExtension(m_gameDir + GetMapsFolder() + (title ? title : ""), "map");
}

void CQuakeGame::GetMapPath(const char* title, char* out, int outLen) { CopyOut(MapPathForTitle(title), out, outLen); }

CString CQuakeGame::GetRunCommandLine(const char* mapPath) const
{
    CString line = "\"" + m_exePath + "\" " + m_exeCmdLine;
    if (mapPath) {
        CString name = QuakeFileName(mapPath);
        const int dot = name.ReverseFind('.');
        if (dot >= 0)
            name = name.Left(dot);
        // A map name with blanks or quotes must still reach the game as one argument.
        line += " +map " + CString(QuoteCommandLineArgument(name, true));
    }
    return line;
}

void CQuakeGame::RunGame(const char* mapPath)
{
    const CString line = GetRunCommandLine(mapPath);
    RunProcess(nullptr, line, m_gameDir.IsEmpty() ? nullptr : m_gameDir.c_str());
}

void CQuakeGame::GetPointFilePath(COrvexDoc*, char* out, int outLen) { CopyOut(CString(), out, outLen); }

void CQuakeGame::LeakTracePath(COrvexDoc* doc, char* out, int outLen)
{
    if (!out || outLen <= 0)
        return;
    out[0] = '\0';
    if (!doc || doc->GetPathName().IsEmpty())
        return;
    char mapPath[1024];
    doc->GetMapExportPathName(mapPath, sizeof mapPath);
    if (mapPath[0])
        CopyOut(QuakeReplaceExtension(mapPath, "lin"), out, outLen);
}

bool CQuakeGame::HasPointFile(COrvexDoc* doc)
{
    char path[1024];
    GetPointFilePath(doc, path, sizeof path);
    return path[0] && OS_IsFile(OS_NativeToPathString(path).c_str());
}

void CQuakeGame::LoadPointFile(COrvexDoc* doc)
{
    char path[1024];
    GetPointFilePath(doc, path, sizeof path);
    if (!path[0] || !doc)
        return;
    unsigned size = 0;
    void* data = OS_LoadFile(OS_NativeToPathString(path).c_str(), &size);
    if (!data)
        return;
    C_Tokenizer tokens;
    const bool ready = size <= 0x7fffffffu && tokens.InitParsing(static_cast<const char*>(data), int(size));
    OS_DeallocAPointer_Release(data, __FILE__, __LINE__);
    if (!ready)
        return;
    CString token;
    long long count = 0;
    while (tokens.GetToken(token))
        ++count;
    const long long n = count / 3;
    if (n < 2)
        return;
    std::vector<vec3> points(static_cast<size_t>(n));
    tokens.RestartParsing();
    for (vec3& p : points) {
        float xyz[3];
        for (float& v : xyz) {
            tokens.GetToken(token);
            v = QuakeParseFloat(token);
        }
        p = vec3(xyz[0], xyz[1], xyz[2]);
    }
    doc->SetLeakTrace(points.data(), int(n));
}

// --- exporters and objects

CQuakeMap* CQuakeGame::NewMapFormat() { return new CQuakeMap(); }

CPluginFileExport* CQuakeGame::NewCompileExporter() { return NewMapFormat(); }

CPluginFileExport* CQuakeGame::NewMapExporter(int index) { return index == 0 ? NewCompileExporter() : nullptr; }

CMapObject* CQuakeGame::NewObject(int classId, int)
{
    if (classId != CMapObject::kClassBrush)
        return nullptr;
    return new CQBrush(m_gameIndex);
}

// --- textures

const char* CQuakeGame::GetPakExtension(int index)
{
    switch (index) {
    case 0:
        return "pak";
    case 1:
        return "wad";
    default:
        return nullptr;
    }
}

CTextureFactory* CQuakeGame::NewPakFile() { return new CQuakePak(); }

CLinkedList<CShader>* CQuakeGame::GetTextureList()
{
    if (m_texturesBuilt)
        return &m_textures;
    for (const CString& path : m_pakPaths) {
        std::unique_ptr<CTextureFactory> source(NewPakFile());
        if (source && source->Open(path))
            m_sources.push_back(source.release());
    }
    std::vector<CTextureFactory*> kept = m_sources;
    for (CTextureFactory* source : kept) {
        if (!source->Resolve(kept)) {
            // A source that cannot bind is dropped and freed, not leaked.
            m_sources.erase(std::find(m_sources.begin(), m_sources.end(), source));
            delete source;
            continue;
        }
        const int count = source->GetCount();
        for (int i = 0; i < count; ++i) {
            CShader* texture = source->NewTexture(i);
            if (!texture)
                continue;
            bool listed = false;
            for (CShader* t = m_textures.head; t && !listed; t = static_cast<CShader*>(t->next))
                listed = std::strcmp(t->GetDisplayName(), texture->GetDisplayName()) == 0;
            if (listed)
                delete texture;
            else
                m_textures.AddItem(texture);
        }
    }
    m_texturesBuilt = true;
    return &m_textures;
}

void CQuakeGame::RetireTextures()
{
    while (CShader* t = m_textures.head) {
        m_textures.RemoveItem(t);
        m_retiredTextures.AddItem(t);
    }
    for (CTextureFactory* source : m_sources)
        m_retiredSources.emplace_back(source);
    m_sources.clear();
}

bool CQuakeGame::Configure()
{
    CQuakeGameSettings settings{m_exePath, m_exeCmdLine, m_gameDir, m_tools, m_pakPaths};
    CString filter;
    for (int i = 0; const char* ext = GetPakExtension(i); ++i) {
        if (i > 0)
            filter += ";";
        filter += CString("*.") + ext;
    }
    if (!s_configDialog || !s_configDialog(&settings, GetName(), filter))
        return false;
    m_exePath = settings.exePath;
    m_exeCmdLine = settings.exeCmdLine;
    m_gameDir = settings.gameDir;
    m_tools = settings.tools;
    m_pakPaths = settings.pakPaths;
    m_texturesBuilt = false;
    RetireTextures();
    Sys_RedrawWindows(-1);
    return true;
}

// --- edit modes

void CQuakeGame::SetVertEditMode(COrvexDoc* doc, bool on)
{
    ForSelectedBrushes(doc, [&](CQBrush* brush) {
        if (on)
            brush->CreateVertexManipulators(doc);
        else
            brush->DestroyVertexManipulators(doc);
    });
}

void CQuakeGame::SetFaceEditMode(COrvexDoc* doc, bool on)
{
    ForSelectedBrushes(doc, [&](CQBrush* brush) {
        if (on)
            brush->SelectAllFaces();
        else
            brush->DeselectAllFaces();
    });
}

void CQuakeGame::AddVertManipulators(COrvexDoc* doc, int count, CPickObject** picks, bool select)
{
    if (!doc)
        return;
    for (int i = 0; i < count && picks; ++i) {
        auto* handle = dynamic_cast<CQBrushVertex_Manipulator*>(picks[i]);
        if (!handle)
            continue;
        if (select)
            doc->AddManipulatorToSelection(handle);
        else
            doc->AddManipulatorToMap(handle);
    }
    doc->UpdateSelectionInterface();
}
