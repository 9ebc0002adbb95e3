// The games' compile: the tool choices and build options, the export for
// the tools, the per-game preparation and the start of the compiler.
#include "plugin/quake/QuakeCompile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "editor/sdk/ICompileWindow.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CChildProcess.h"
#include "foundation/CCaptureFolder.h"
#include "foundation/CPromptService.h"
#include "foundation/OSFiles.h"
#include "foundation/OSMemory.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake2Compiler.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake3Compiler.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuakeCompiler.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakePak.h"
#include "plugin/quake/CQuakeUserData.h"
#include "plugin/quake/QuakePrefs.h"
#include "plugin/quake/QuakeText.h"

namespace {
constexpr int kExportPathSize = int(OS_PATH_BUFFER);  // the editor refuses longer paths
// Far above any colormap; an archive entry claiming more is not one.
constexpr int64_t kMaxColormapBytes = 1 << 20;

std::atomic<QuakeBuildOptionsRunner> g_buildOptions{nullptr};
std::atomic<QuakeDocumentTools> g_documentTools{nullptr};
std::atomic<QuakeWalExporter> g_walExporter{nullptr};
std::atomic<QuakePakExtractor> g_pakExtractor{nullptr};

// Reads one named entry of a PACK archive, bounds checked.
class PackEntryReader : public CQuakePak {
public:
    bool ReadEntry(const char* path, const char* name, std::string* bytes)
    {
        char ident[4];
        std::vector<PackItem> items;
        CString reason;
        if (!CPakFile::Open(path) || !ReadIdentifier(ident) || std::memcmp(ident, "PACK", 4) != 0 ||
            !ReadPackDirectory(&items, &reason))
            return false;
        for (const PackItem& item : items) {
            if (item.name.CompareNoCase(name) != 0)
                continue;
            const int64_t position = item.position, length = item.length;
            if (position < 0 || length <= 0 || length > kMaxColormapBytes ||
                position + length > int64_t(m_file.GetLength()))
                return false;
            bytes->resize(size_t(length));
            return m_file.Seek(uint64_t(position)) && m_file.ReadExact(bytes->data(), unsigned(length));
        }
        return false;
    }
};

// A file of the game's own data, found as the games' data is (letter case,
// '\' as a separator).
bool ReadGameFile(const CString& nativePath, std::string* bytes)
{
    unsigned size = 0;
    void* data = OS_LoadNativeFile(OS_ResolveNativeCase(nativePath.c_str()).c_str(), &size);
    if (!data)
        return false;
    bytes->assign(static_cast<const char*>(data), size);
    OS_DeallocAPointer_Release(data, __FILE__, __LINE__);
    return true;
}

bool WriteNativeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool MakeFolder(const std::string& path) { return OS_MakeDirectory(path.c_str()) == 0; }

// Every bit that some option of the tool has.
int OptionBits(const CQuakeTool& tool)
{
    int bits = 0;
    for (const CQuakeToolOpt& option : tool.m_options)
        bits |= option.m_bit;
    return bits;
}

// The game's tools with the document's choices of which run, their extra
// arguments and their options.
std::vector<CQuakeTool> ToolsForDocument(CQuakeGame* game, std::vector<CQuakeTool>* choices)
{
    std::vector<CQuakeTool> tools = game->GetTools();
    if (!choices)
        return tools;
    for (size_t i = 0; i < tools.size() && i < choices->size(); ++i) {
        const CQuakeTool& choice = (*choices)[i];
        tools[i].m_enabled = choice.m_enabled;
        tools[i].m_extraArgs = choice.m_extraArgs;
        tools[i].m_optionMask = choice.m_optionMask & OptionBits(tools[i]);
    }
    return tools;
}

bool SameChoices(const std::vector<CQuakeTool>& a, const std::vector<CQuakeTool>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].m_enabled != b[i].m_enabled || a[i].m_optionMask != b[i].m_optionMask ||
            a[i].m_extraArgs != b[i].m_extraArgs)
            return false;
    return true;
}

// Why the tools as chosen cannot compile: an enabled QBsp with no program,
// or an enabled tool whose program the system would not start, found as
// the start finds it (PATH for a bare name) and judged in the folder the
// tools run in. Said before anything is asked or written; empty when they
// can run. A relative program (one with a '/') is taken from the folder of
// the settings file; the tools get it as found.
CString ToolsCannotRun(std::vector<CQuakeTool>* tools, const char* folder)
{
    for (CQuakeTool& tool : *tools) {
        if (!tool.m_enabled)
            continue;
        CString program = tool.m_exePath;
        program.Trim();
        if (program.IsEmpty()) {
            // A later tool with none is skipped by name while the compile runs.
            if (tool.m_name == "QBsp")
                return CStringFormat("%s has no program set; set its program in Configure", tool.m_name.c_str());
            continue;
        }
        const CString given = tool.m_exePath;
        const bool bare = given.Find('/') < 0;
        if (!bare)
            tool.m_exePath = QuakeFromSettingsFolder(given);
        const CChildProcess::StartRefusal refusal = CChildProcess::CheckStart(tool.m_exePath.c_str(), folder);
        if (refusal.error == 0)
            continue;
        CString where;  // the path, and where it was looked for
        if (bare && refusal.file.empty()) {
            const char* path = std::getenv("PATH");
            const std::string folders = path && *path ? path : "/bin:/usr/bin";
            where = CStringFormat("%s (looked for in the folders of PATH, %s)", given.c_str(), folders.c_str());
        } else if (bare) {
            where = CStringFormat("%s (found in PATH as %s)", given.c_str(), refusal.file.c_str());
        } else if (tool.m_exePath == given) {
            where = given;
        } else {
            where = CStringFormat("%s (\"%s\" taken from the folder of plugins.ini)", tool.m_exePath.c_str(),
                                  given.c_str());
        }
        return CStringFormat("%s could not be started: %s: %s", tool.m_name.c_str(), where.c_str(),
                             refusal.reason.c_str());
    }
    return CString();
}

// The game's colormap into folder + "/colormap.pcx", unless the game's own
// file is already there. A game without one gets none: a stand-in would be
// taken for the game's own file.
void PlaceColormap(CQuakeGame* game, const std::string& folder)
{
    const std::string target = folder + "/colormap.pcx";
    if (OS_IsNativeFile(target.c_str()))
        return;
    std::string bytes;
    if (!QuakeFindColormap(game, &bytes)) {
        Sys_printf("No colormap.pcx in the %s folder or its archives; the tools go without it.\n",
                   game->GetName());
        return;
    }
    if (!WriteNativeFile(target, bytes))
        Sys_printf("Unable to write %s.\n", target.c_str());
}

void ExportWals(CQuakeGame* game, const std::string& folder, COrvexDoc* doc)
{
    if (QuakeWalExporter exporter = g_walExporter.load())
        exporter(game, folder.c_str(), doc);
    else
        game->ExportWals(folder.c_str(), doc);
}

// The folders the Quake 2 tools expect under root ("<root>/baseq2/...").
void PrepareQuake2Folders(CQuakeGame* game, const std::string& root, COrvexDoc* doc)
{
    const std::string base = root + "/baseq2";
    MakeFolder(base + "/pics");
    PlaceColormap(game, base + "/pics");
    MakeFolder(base + "/textures");
    ExportWals(game, base + "/textures", doc);
}
}  // namespace

QuakeBuildOptionsRunner QuakeSetBuildOptionsRunner(QuakeBuildOptionsRunner runner) { return g_buildOptions.exchange(runner); }
QuakeDocumentTools QuakeSetDocumentTools(QuakeDocumentTools lookup) { return g_documentTools.exchange(lookup); }
QuakeWalExporter QuakeSetWalExporter(QuakeWalExporter exporter) { return g_walExporter.exchange(exporter); }
QuakePakExtractor QuakeSetPakExtractor(QuakePakExtractor extractor) { return g_pakExtractor.exchange(extractor); }

std::string QuakeBuildFolder()
{
    // Made like the capture folder: mkdtemp, mode 0700, one per editor.
    static CCaptureFolder folder;
    return folder.Path();
}

bool QuakeFindColormap(CQuakeGame* game, std::string* bytes)
{
    if (!game->GetGameDir().IsEmpty() && ReadGameFile(game->GetGameDir() + "/baseq2/pics/colormap.pcx", bytes))
        return true;
    for (const CString& pak : game->GetPakPaths()) {
        PackEntryReader reader;
        if (reader.ReadEntry(pak, "pics/colormap.pcx", bytes))
            return true;
    }
    return false;
}

CString CQuakeTool::BuildCmdLine() const { return StageAndCmdLine() + BuildSwitches(); }

CString CQuakeTool::StageAndCmdLine() const
{
    if (m_stage.IsEmpty())
        return m_cmdLine;
    return m_cmdLine.IsEmpty() ? m_stage : m_stage + " " + m_cmdLine;
}

CString CQuakeTool::WithoutStage(const CString& stored, const CString& stage)
{
    CString text = stored;
    text.TrimLeft();
    if (stage.IsEmpty() || text.Left(stage.GetLength()) != stage)
        return stored;
    // "-vis", "-vis -threads 2", and "-vis-threads 2" as typed after it;
    // "-lightmapsize" is a switch of its own.
    const CString rest = text.Mid(stage.GetLength());
    if (!rest.IsEmpty() && rest[0] != ' ' && rest[0] != '\t' && rest[0] != '-')
        return stored;
    CString user = rest;
    user.TrimLeft();
    return user;
}

CString CQuakeTool::BuildSwitches() const
{
    CString line;
    if (!m_extraArgs.IsEmpty())
        line += " " + m_extraArgs;
    for (const CQuakeToolOpt& option : m_options)
        if (option.m_always || (option.m_bit & m_optionMask))
            line += " " + option.m_switch;
    return line;
}

// --- the compile of every game

void CQuakeGame::CompileMap(COrvexDoc* doc, bool runAfter)
{
    if (!doc)
        return;
    QuakeDocumentTools lookup = g_documentTools.load();
    CQuakeUserData* data = UserDataOf(doc);
    std::vector<CQuakeTool>* choices = lookup ? lookup(doc) : data ? &data->GetTools() : nullptr;
    std::vector<CQuakeTool> tools = ToolsForDocument(this, choices);
    const std::vector<CQuakeTool> shown = tools;
    // A compile that cannot run asks nothing and writes nothing; a QBsp
    // without a program gets the box of one that cannot start.
    const auto refuse = [doc](const CString& cannot) {
        doc->ShowCompileWindow(true);
        // A compile that still runs keeps its lines.
        if (doc->GetLiveCompileCount() == 0 && doc->GetCompileWindow())
            doc->GetCompileWindow()->Clear();
        doc->WriteToCompileWindow("Compile failed: %s.\n", cannot.c_str());
        OS_Prompt("Error!", (cannot + ".").c_str(), PromptButtons::Ok, PromptIcon::Error);
    };
    // A game folder without the game's own folder would get a new one
    // (id1/id1/maps when id1 itself was chosen), and the game never sees
    // it. No build option mends that, so it is said before they are asked.
    if (const CString folder = GameFolderCannotHoldMaps(); !folder.IsEmpty()) {
        refuse(folder);
        return;
    }
    QuakeBuildOptionsRunner dialog = g_buildOptions.load();
    if (dialog && !dialog(&tools, GetName()))
        return;
    if (choices)
        *choices = tools;
    // The choices are saved with the document: changed, it has something to save.
    if (choices && !SameChoices(shown, tools))
        doc->SetModifiedFlag(true);
    CString cannot = ToolsCannotRun(&tools, GetGameDir().IsEmpty() ? nullptr : GetGameDir().c_str());
    // Nor does a Compile & Run whose game would not start: its map would
    // be written and built for nothing.
    if (cannot.IsEmpty() && runAfter)
        cannot = GameCannotStart(GetRunSettings(), GetName());
    if (!cannot.IsEmpty()) {
        refuse(cannot);
        return;
    }
    char path[kExportPathSize];
    if (!doc->ExportMapForCompile(path, kExportPathSize))
        return;
    // An earlier compile's leak trace, of either kind: what is there after
    // this compile's tools is theirs.
    for (const CString& trace : LeakTracePaths(doc))
        if (OS_IsNativeFile(trace.c_str()))
            OS_DeleteNativeFile(trace.c_str());
    StartCompile(path, tools, doc, runAfter);
}

CQuakeCompiler* CQuakeGame::NewCompiler(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                                        bool runAfter)
{
    return new CQuakeCompiler(target, tools, doc, runAfter);
}

void CQuakeGame::StartCompile(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                              bool runAfter)
{
    NewCompiler(target, tools, doc, runAfter)->Start();
}

CQuakeCompiler* CQuake2Game::NewCompiler(const char* target, const std::vector<CQuakeTool>& tools,
                                         COrvexDoc* doc, bool runAfter)
{
    return new CQuake2Compiler(target, tools, doc, runAfter);
}

void CQuake2Game::StartCompile(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                               bool runAfter)
{
    CString compiled = target;
    if (CQuake2Compiler::BuildsInPlace(target)) {
        PrepareQuake2Folders(this, GetGameDir().c_str(), doc);
    } else {
        doc->WriteToCompileWindow(
            "Non standard Q2 directory detected, building in temp directory for tools compatibility.\n");
        const std::string folder = QuakeBuildFolder();
        if (folder.empty()) {
            doc->WriteToCompileWindow("Unable to make the private build folder.\n");
            return;
        }
        const std::string root = folder + "/quake2";
        PrepareQuake2Folders(this, root, doc);
        const std::string maps = root + "/baseq2/maps";
        MakeFolder(maps);
        compiled = CString(maps + "/") + QuakeFileName(target);
        // An earlier compile's copy goes first, so a copy that fails leaves
        // the tools no old map to build.
        std::error_code error;
        std::filesystem::remove(compiled.c_str(), error);
        std::filesystem::copy_file(target, compiled.c_str(), std::filesystem::copy_options::overwrite_existing,
                                   error);
    }
    NewCompiler(compiled, tools, doc, runAfter)->Start();
}

CQuakeCompiler* CQuake3Game::NewCompiler(const char* target, const std::vector<CQuakeTool>& tools,
                                         COrvexDoc* doc, bool runAfter)
{
    return new CQuake3Compiler(target, tools, doc, runAfter);
}

void CQuake3Game::StartCompile(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                               bool runAfter)
{
    if (QuakePakExtractor extractor = g_pakExtractor.load())
        extractor(this, doc);
    else
        ExtractPakFiles(doc);
    NewCompiler(target, tools, doc, runAfter)->Start();
}
