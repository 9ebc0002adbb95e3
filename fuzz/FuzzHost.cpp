#include "fuzz/FuzzHost.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/sdk/SysGlobals.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"
#include "foundation/FileSystem.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuakeGame.h"

namespace {
// Every box answered with Cancel, every input line refused.
class QuietPrompts : public CPromptService {
public:
    int Ask(const PromptRequest&) override { return IDCANCEL; }
    bool AskLine(const char*, const char*, CString&) override { return false; }
};

class QuietShell : public ISysShell {
public:
    void AppendConsoleText(const char*) override {}
    void RedrawWindows(int) override {}
};

// A real game whose leak-trace file the target names.
template <class G>
class FuzzGame : public G {
public:
    void GetPointFilePath(COrvexDoc* doc, char* out, int outLen) override
    {
        if (pointFile.empty() || !out || outLen <= 0) {
            G::GetPointFilePath(doc, out, outLen);
            return;
        }
        std::snprintf(out, size_t(outLen), "%s", pointFile.c_str());
    }
    std::string pointFile;
};

const char* const kGameTypeFiles[FuzzHost::kGameCount] = {"quake.txt", "quake2.txt", "quake3.txt"};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

struct FuzzHost::Parts {
    QuietPrompts prompts;
    QuietShell shell;
    std::unique_ptr<CQuakeGame> games[kGameCount];
    std::string* pointFiles[kGameCount] = {};
};

FuzzHost& FuzzHost::Get()
{
    static FuzzHost host;
    return host;
}

FuzzHost::FuzzHost() : m_parts(std::make_unique<Parts>())
{
    CPromptService::Install(&m_parts->prompts);
    Sys_SetShell(&m_parts->shell);

    char pattern[] = "/tmp/orvex_fuzz.XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    m_folder = pattern;
    std::filesystem::create_directories(m_folder + "/base");
    OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(m_folder.c_str()).c_str());
    FS_SetBase("9:");

    auto quake = std::make_unique<FuzzGame<CQuakeGame>>();
    auto quake2 = std::make_unique<FuzzGame<CQuake2Game>>();
    auto quake3 = std::make_unique<FuzzGame<CQuake3Game>>();
    m_parts->pointFiles[0] = &quake->pointFile;
    m_parts->pointFiles[1] = &quake2->pointFile;
    m_parts->pointFiles[2] = &quake3->pointFile;
    m_parts->games[0] = std::move(quake);
    m_parts->games[1] = std::move(quake2);
    m_parts->games[2] = std::move(quake3);

    for (int i = 0; i < kGameCount; ++i) {
        const std::string text = ReadText(std::string(ORVEX_DATA_BASE) + "/" + kGameTypeFiles[i]);
        std::ofstream(m_folder + "/base/" + kGameTypeFiles[i], std::ios::binary) << text;
        CGameDef* def = CGameDef::LoadFromFile((std::string("/base/") + kGameTypeFiles[i]).c_str());
        if (!def)
            std::abort();
        sysGameDefList.AddItem(def);
        sysPluginGameList.AddItem(m_parts->games[i].get());
    }
}

FuzzHost::~FuzzHost()
{
    for (auto& game : m_parts->games)
        sysPluginGameList.RemoveItem(game.get());
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::unique_ptr<COrvexDoc> FuzzHost::NewDoc(int gameIndex)
{
    auto doc = std::make_unique<COrvexDoc>();
    sysNewGameType = Game(gameIndex)->GetName();
    if (!doc->SetupGameDef(false))
        return nullptr;
    return doc;
}

CQuakeGame* FuzzHost::Game(int gameIndex) { return m_parts->games[gameIndex].get(); }

void FuzzHost::SetPointFilePath(int gameIndex, const std::string& nativePath)
{
    *m_parts->pointFiles[gameIndex] = nativePath;
}

std::string FuzzHost::WriteFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = m_folder + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}
