// The game-type file grammar on arbitrary text: the two names, then entity
// definitions one after the other, as loading a game type reads them. The
// loader ends the program at the first definition that does not parse (a
// start-up file the user must fix), so this target stops there instead and
// keeps everything before it, as the loader would have up to that point.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "editor/model/CEntDef.h"
#include "editor/model/CGameDef.h"
#include "foundation/C_Tokenizer.h"
#include "fuzz/FuzzHost.h"

namespace {
// An empty game type to parse definitions into: its two names and nothing else.
constexpr char kHeaderFile[] = "/base/fuzz_header.def";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const char header[] = "FuzzType Quake\n";
    FuzzHost::Get().WriteFile(&kHeaderFile[1], reinterpret_cast<const uint8_t*>(header), sizeof header - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7fffffff)
        return 0;
    std::unique_ptr<CGameDef> game(CGameDef::LoadFromFile(kHeaderFile));
    C_Tokenizer tokens;
    if (!game || !tokens.InitParsing(reinterpret_cast<const char*>(data), int(size)))
        return 0;
    CString name, pluginGame, token;
    if (!tokens.GetToken(name) || !tokens.GetToken(pluginGame))
        return 0;
    while (tokens.GetToken(token)) {
        tokens.UngetToken();
        auto def = std::make_unique<CEntDef>();
        if (!def->Parse(&tokens, game.get()))
            break;
        game->EntDefList()->AddItem(def.release());
    }
    return 0;
}
