#include "plugin/quake/CQuakeGame.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"
#include "foundation/C_Tokenizer.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "foundation/OSMemory.h"
#include "foundation/CChildProcess.h"
#include "foundation/RunProcess.h"
#include "foundation/SplitCommandLine.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CMakeBrushCone.h"
#include "plugin/brush/CMakeBrushCube.h"
#include "plugin/brush/CMakeBrushCylinder.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"
#include "plugin/brush/CUndoRedoCarve.h"
#include "plugin/brush/CUndoRedoLinkRepaint.h"
#include "plugin/brush/CUndoRedoHollow.h"
#include "plugin/brush/CVertDrag3D_Manipulator.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/CQuakePak.h"
#include "plugin/quake/CQuakeTex.h"
#include "plugin/quake/CQuakeUserData.h"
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
        // The stage is the tool's own; what a file holds of it is not the user's text.
        tool.m_cmdLine = CQuakeTool::WithoutStage(OS_PrefsGetString(section, tool.m_name + "_cmdline", ""),
                                                  tool.m_stage);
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
        // With the stage in front, as an older editor reads and writes it.
        OS_PrefsPutString(section, tool.m_name + "_cmdline", tool.StageAndCmdLine());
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
        tool.m_stage = DefaultCommandLine(name);
        unsigned size = 0;
        void* data = OS_LoadFile(GetToolOptsPath(), &size);
        CQuakeTool::ParseToolOpts(&tool, data, size);
        tools.push_back(tool);
    }
}

// --- paths and runs

const char* CQuakeGame::GetMapsFolder() { return "/id1/maps/"; }

CString CQuakeGame::GetOwnFolder()
{
    const std::string maps = GetMapsFolder();
    const size_t first = maps.find_first_not_of('/');
    if (first == std::string::npos)
        return CString();
    const size_t end = maps.find('/', first);
    return CString(maps.substr(first, end == std::string::npos ? std::string::npos : end - first).c_str());
}

CString CQuakeGame::GameFolderFault(const CString& folder, const CString& own)
{
    if (folder.IsEmpty() || own.IsEmpty())
        return CString();
    struct stat st;
    if (::stat((folder + "/" + own).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return CString();
    // The folder chosen is the game's own one: the game reads its maps from
    // the own folder below the folder that holds it.
    std::string name = folder.c_str();
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const size_t slash = name.rfind('/');
    const CString last(slash == std::string::npos ? name : name.substr(slash + 1));
    if (last.CompareNoCase(own) == 0)
        return CStringFormat("%s is the %s folder itself", folder.c_str(), own.c_str());
    return CStringFormat("%s holds no %s folder", folder.c_str(), own.c_str());
}

CString CQuakeGame::GameFolderCannotHoldMaps()
{
    // No folder at all is said where the map's path is made.
    if (m_gameDir.IsEmpty())
        return CString();
    const CString own = GetOwnFolder();
    const CString fault = GameFolderFault(GetGameDir(), own);
    if (fault.IsEmpty())
        return CString();
    return CStringFormat("the game folder %s; set Game Directory in Configure to the folder that holds %s",
                         fault.c_str(), own.c_str());
}

// As the settings hold it the folder stays as typed; the map, the tools and
// the game all use the one path made of it.
CString CQuakeGame::GetGameDir() const { return QuakeFromSettingsFolder(m_gameDir); }

CString CQuakeGame::MapPathForTitle(const char* title)
{
    // Without a game folder there is no maps folder: an empty path, never one
    // that would put the map under the root of the file system.
    if (m_gameDir.IsEmpty())
        return CString();
    return QuakeReplaceExtension(GetGameDir() + GetMapsFolder() + (title ? title : ""), "map");
}

void CQuakeGame::GetMapPath(const char* title, char* out, int outLen) { CopyOut(MapPathForTitle(title), out, outLen); }

namespace {
// The game's arguments: its own command line, then the map to start on.
CString RunArguments(const CQuakeGame::RunSettings& run, const char* mapPath)
{
    CString line = run.exeCmdLine;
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
} // namespace

CString CQuakeGame::RunCommandLine(const RunSettings& run, const char* mapPath)
{
    return "\"" + run.exePath + "\" " + RunArguments(run, mapPath);
}

void CQuakeGame::RunGame(const char* mapPath)
{
    const CString failure = StartGameWith(GetRunSettings(), mapPath, GetName());
    if (!failure.IsEmpty())
        OS_Prompt("Error!", failure.c_str(), PromptButtons::Ok, PromptIcon::Error);
}

CString CQuakeGame::GameCannotStart(const RunSettings& run, const char* gameName)
{
    // Worded as the compile names a tool that cannot start.
    CString program = run.exePath;
    program.Trim();
    if (program.IsEmpty())
        return CStringFormat("%s has no program set; set it in Configure", gameName);
    const CChildProcess::StartRefusal refusal =
        CChildProcess::CheckStart(run.exePath.c_str(), run.gameDir.IsEmpty() ? nullptr : run.gameDir.c_str());
    if (refusal.error == 0)
        return CString();
    return CStringFormat("%s could not be started: %s: %s", gameName, run.exePath.c_str(), refusal.reason.c_str());
}

CString CQuakeGame::StartGameWith(const RunSettings& run, const char* mapPath, const char* gameName)
{
    CString program = run.exePath;
    program.Trim();
    if (program.IsEmpty())
        return GameCannotStart(run, gameName) + ".";
    // The program is started by its path as it is: a '"' in it cannot be
    // told apart from the command line's own quotes once they are one text.
    // The start judges it first, as the compile judged it.
    std::string why;
    if (RunProgram(run.exePath.c_str(), RunArguments(run, mapPath).c_str(),
                   run.gameDir.IsEmpty() ? nullptr : run.gameDir.c_str(), &why))
        return CString();
    return CStringFormat("%s could not be started: %s: %s.", gameName, run.exePath.c_str(), why.c_str());
}

void CQuakeGame::GetPointFilePath(COrvexDoc* doc, char* out, int outLen) { LeakTracePath(doc, out, outLen); }

std::vector<CString> CQuakeGame::LeakTracePaths(COrvexDoc* doc)
{
    if (!doc || doc->GetPathName().IsEmpty())
        return {};
    char mapPath[OS_PATH_BUFFER];
    doc->GetMapExportPathName(mapPath, sizeof mapPath);
    if (!mapPath[0])
        return {};
    // Quake's qbsp writes a ".pts"; the Quake 2 and Quake 3 compilers a
    // ".lin". Either may come from a tool of the other kind.
    const char* first = m_gameIndex == 0 ? "pts" : "lin";
    const char* second = m_gameIndex == 0 ? "lin" : "pts";
    return {QuakeReplaceExtension(mapPath, first), QuakeReplaceExtension(mapPath, second)};
}

void CQuakeGame::LeakTracePath(COrvexDoc* doc, char* out, int outLen)
{
    if (!out || outLen <= 0)
        return;
    out[0] = '\0';
    const std::vector<CString> paths = LeakTracePaths(doc);
    if (paths.empty())
        return;
    // The trace there is; of two, the one written last (a compile deletes
    // both before its tools run, so that is the one it found).
    struct stat a, b;
    const bool first = ::stat(paths[0].c_str(), &a) == 0;
    const bool second = ::stat(paths[1].c_str(), &b) == 0;
    const bool later = first && second &&
                       (b.st_mtim.tv_sec > a.st_mtim.tv_sec ||
                        (b.st_mtim.tv_sec == a.st_mtim.tv_sec && b.st_mtim.tv_nsec > a.st_mtim.tv_nsec));
    CopyOut(paths[(second && !first) || later ? 1 : 0], out, outLen);
}

bool CQuakeGame::HasPointFile(COrvexDoc* doc)
{
    char path[OS_PATH_BUFFER];
    GetPointFilePath(doc, path, sizeof path);
    return path[0] && OS_IsNativeFile(path);
}

void CQuakeGame::LoadPointFile(COrvexDoc* doc)
{
    char path[OS_PATH_BUFFER];
    GetPointFilePath(doc, path, sizeof path);
    if (!path[0] || !doc)
        return;
    unsigned size = 0;
    void* data = OS_LoadNativeFile(path, &size);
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

// --- per-document data

CQuakeUserData* CQuakeGame::NewUserData(const std::vector<CQuakeTool>& tools) { return new CQuakeUserData(tools); }

CQuakeUserData* CQuakeGame::UserDataOf(COrvexDoc* doc)
{
    if (!doc || !dynamic_cast<CQuakeGame*>(doc->GamePlugin()))
        return nullptr;
    return static_cast<CQuakeUserData*>(doc->UserData());
}

void CQuakeGame::AttachUserData(COrvexDoc* doc)
{
    if (!doc)
        return;
    DetachUserData(doc);
    CQuakeUserData* data = NewUserData(m_tools);
    CGameDef* type = doc->GameDef();
    data->SetWorldspawnDef(type ? type->Worldspawn() : nullptr);
    doc->SetUserData(data);
    m_documents.push_back(doc);
}

void CQuakeGame::DetachUserData(COrvexDoc* doc)
{
    if (!doc)
        return;
    if (doc->GamePlugin() == this || !doc->GamePlugin())
        delete static_cast<CQuakeUserData*>(doc->UserData());
    doc->SetUserData(nullptr);
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), doc), m_documents.end());
}

bool CQuakeGame::ReadUserData(CFile* file, COrvexDoc* doc, int version)
{
    CQuakeUserData* data = UserDataOf(doc);
    return data ? data->Read(file, doc, version) : true;
}

bool CQuakeGame::WriteUserData(CFile* file, COrvexDoc* doc, int version)
{
    if (CQuakeUserData* data = UserDataOf(doc))
        data->Write(file, doc, version);
    return true;
}

CLinkedList<CObjProp>* CQuakeGame::GetWorldspawnProps(COrvexDoc* doc)
{
    CQuakeUserData* data = UserDataOf(doc);
    return data ? data->GetWorldspawnProps() : nullptr;
}

CLinkedList<CObjProp>* CQuakeGame::WorldspawnPropertyList(COrvexDoc* doc)
{
    CQuakeUserData* data = UserDataOf(doc);
    return data ? data->GetPropertyList() : nullptr;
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
    // One lookup per texture rather than a walk of the list so far. The
    // first of each name is listed: Quake 2's e1u1/floor1_1 and
    // e2u1/floor1_1 are two textures, and a map names either.
    std::unordered_set<std::string> listedNames;
    for (CShader* t = m_textures.head; t; t = t->next)
        listedNames.insert(t->GetName());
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
            if (!listedNames.insert(texture->GetName()).second)
                delete texture;
            else
                m_textures.AddItem(texture);
        }
    }
    NameApartSameDisplayNames();
    m_texturesBuilt = true;
    return &m_textures;
}

void CQuakeGame::NameApartSameDisplayNames()
{
    // The first keeps its display name, which lookups by that name (a map
    // that names a texture without its folder, the special faces) find as
    // before; the later ones show their whole names.
    std::unordered_set<std::string> seen;
    for (CShader* t = m_textures.head; t; t = t->next)
        if (!seen.insert(t->GetDisplayName()).second)
            if (CQuakeTex* texture = dynamic_cast<CQuakeTex*>(t))
                texture->SetDisplayName(texture->GetName());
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
    CQuakeGameSettings settings{m_exePath, m_exeCmdLine, m_gameDir, m_tools, m_pakPaths, GetOwnFolder()};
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
    // Faces find their textures again by name in the new list; the old
    // objects stay alive for undo records and the clipboard.
    const std::vector<COrvexDoc*> documents = m_documents;
    for (COrvexDoc* doc : documents)
        doc->RepaintObjectsWithShader(nullptr);
    Sys_RedrawWindows(-1);
    return true;
}

// --- factories

CUndoRedoAction* CQuakeGame::NewUndoAction(int classId)
{
    switch (classId) {
    case CUndoRedoHollow::kClassId:
        return new CUndoRedoHollow;
    case CUndoRedoCarve::kClassId:
        return new CUndoRedoCarve;
    case CUndoRedoLinkRepaint::kClassId:
        return new CUndoRedoLinkRepaint;
    case CUndoRedoUnlinkFaces::kClassId:
        return new CUndoRedoUnlinkFaces;
    default:
        return nullptr;
    }
}

CObjectCreator* CQuakeGame::NewObjectCreator(int index)
{
    switch (index) {
    case 0:
        return new CMakeBrushCube;
    case 1:
        return new CMakeBrushCylinder;
    case 2:
        return new CMakeBrushCone;
    default:
        return nullptr;
    }
}

// --- vertex-drag handles

vec3 CQuakeGame::VertDragCentre(COrvexDoc* doc)
{
    vec3 sum = vec3::zero;
    int count = 0;
    for (CManipulator* h = doc ? doc->GetSelectedManipulatorList()->head : nullptr; h;
         h = static_cast<CManipulator*>(h->next)) {
        auto* vertex = dynamic_cast<CQBrushVertex_Manipulator*>(h);
        if (!vertex || !vertex->m_position)
            continue;
        sum += *vertex->m_position;
        ++count;
    }
    return count ? sum / float(count) : vec3::zero;
}

void CQuakeGame::AddVertDragManipulators(COrvexDoc* doc)
{
    if (!doc)
        return;
    struct Arrow {
        const char* label;
        vec3 axis;
        uint32_t colour;
    };
    static const Arrow kArrows[3] = {{"vert drag x", sysAxisX, 0xff0000ffu},
                                     {"vert drag y", sysAxisY, 0xff00ff00u},
                                     {"vert drag z", sysAxisZ, 0xffff0000u}};
    const vec3 centre = VertDragCentre(doc);
    for (const Arrow& a : kArrows) {
        auto* handle = new CVertDrag3D_Manipulator(a.label, a.axis, a.colour);
        handle->m_origin = centre;
        doc->GetSelectionHandles().push_back(handle);
        doc->AddManipulatorToMap(handle);
    }
}

void CQuakeGame::UpdateVertDragCentre(COrvexDoc* doc)
{
    if (!doc)
        return;
    const vec3 centre = VertDragCentre(doc);
    for (CManipulator* h : doc->GetSelectionHandles())
        if (auto* arrow = dynamic_cast<CVertDrag3D_Manipulator*>(h))
            arrow->m_origin = centre;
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

bool CQuakeGame::StoredMiptexOf(const CString& name, std::vector<unsigned char>* bytes)
{
    // The archives are open once the list is built.
    GetTextureList();
    for (CTextureFactory* source : m_sources)
        if (CQuakePak* pak = dynamic_cast<CQuakePak*>(source))
            if (pak->ReadStoredMiptex(name, bytes))
                return true;
    return false;
}
