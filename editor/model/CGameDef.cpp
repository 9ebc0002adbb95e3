#include "editor/model/CGameDef.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "editor/sdk/SysServices.h"
#include "editor/model/SdkAllocation.h"
#include "foundation/C_Tokenizer.h"
#include "foundation/FileSystem.h"
#include "foundation/OSAlerts.h"
#include "foundation/OSMemory.h"

ORVEX_SDK_ALLOCATION(CGameDef)

namespace {

// The prefixed path the file layer reads for a name given in either
// separator style, as FS_LoadFile resolves it.
std::string ResolvedName(const char* path)
{
    std::string name = std::string(FS_GetBase()) + path;
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = ':';
    return name;
}

// True when the file exists and holds no bytes: such a file is passed over
// like any file that yields no game type, rather than ending the program.
bool IsEmptyFile(const char* path)
{
    if (FS_FindFile(path, FS_SEARCH_DISK) != 0)
        return false;
    const std::string name = ResolvedName(path);
    FILE* file = OS_FOpen(name.c_str(), "rb");
    if (!file)
        return false;
    bool empty = std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    return empty;
}

// The tokenizer takes an int length, so a file of 2 GiB or more cannot be
// parsed; it is refused before anything that large is read.
bool IsTooLargeToParse(const char* path)
{
    const std::string name = ResolvedName(path);
    FILE* file = OS_FOpen(name.c_str(), "rb");
    if (!file)
        return false;
    struct stat st;
    const bool tooLarge = fstat(fileno(file), &st) == 0 && st.st_size > INT_MAX;
    std::fclose(file);
    return tooLarge;
}

[[noreturn]] void ParsingError(const char* path, const C_Tokenizer& t)
{
    OS_ExitMsg("Entity Script Parsing Error: file %s line %d", path, t.GetLine());
}

}  // namespace

CGameDef::~CGameDef() = default;

CEntDef* CGameDef::EntDefForName(const char* name)
{
    if (!name || !name[0])
        return nullptr;
    for (CEntDef* def = m_entDefs.head; def; def = static_cast<CEntDef*>(def->next))
        if (CString(def->GetClassNameA()).CompareNoCase(name) == 0)
            return def;
    return nullptr;
}

CGameDef* CGameDef::LoadFromFile(const char* path)
{
    if (!path)
        path = "";
    Sys_printf("Parsing entity definitions from %s...\n", path);
    if (IsTooLargeToParse(path))
        OS_ExitMsg("Unable to load %s", path);
    unsigned length = 0;
    void* data = FS_LoadFile(path, &length);
    if (data && length > unsigned(INT_MAX)) {
        OS_DeallocAPointer_Release(data, "CGameDef", __LINE__);
        OS_ExitMsg("Unable to load %s", path);
    }
    if (!data) {
        if (IsEmptyFile(path)) {
            Sys_printf("%s is empty, no game type read\n", path);
            return nullptr;
        }
        OS_ExitMsg("Unable to load %s", path);
    }
    C_Tokenizer t;
    bool ok = t.InitParsing(static_cast<const char*>(data), int(length));
    OS_DeallocAPointer_Release(data, "CGameDef", __LINE__);
    if (!ok)
        OS_ExitMsg("Unable to load %s", path);

    std::unique_ptr<CGameDef> game(new CGameDef);
    game->m_path = path;
    // Blank lines and comments alone are as good as an empty file.
    if (!t.GetToken(game->m_name)) {
        Sys_printf("%s holds only blanks and comments, no game type read\n", path);
        return nullptr;
    }
    if (!t.GetToken(game->m_pluginGame))
        ParsingError(path, t);
    int count = 0;
    CString token;
    while (t.GetToken(token)) {
        t.UngetToken();
        auto def = std::make_unique<CEntDef>();
        if (!def->Parse(&t, game.get()))
            ParsingError(path, t);
        game->m_entDefs.AddItem(def.release());
        ++count;
    }
    Sys_printf("parsed %d definition(s)\n", count);
    return game.release();
}
