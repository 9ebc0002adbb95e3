// The ".ovx" reader on arbitrary bytes: a document bound to a small game type
// reads the input; nothing may crash, hang or touch memory it does not own.
// The seed corpus (fuzz/corpus) holds small valid files of that game type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/app/CPluginGame.h"
#include "editor/app/SysGlobals.h"
#include "editor/app/SysServices.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/MapFile.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "foundation/CPromptService.h"
#include "foundation/FileSystem.h"
#include "foundation/OSPaths.h"
#include "tests/support/StubPluginGame.h"

namespace {
// Class 1 of the fuzz game: a box with two corners after the base record,
// as small as an object of the plug-in can be.
class FuzzBox : public CMapObject {
public:
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = m_mins;
        *maxs = m_maxs;
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return m_mins; }
    int GetClass() override { return kClassBrush; }
    CMapObject* Clone() override { return new FuzzBox(*this); }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override
    {
        CMapObject::WriteToFile(file, doc, version);
        MAP_WriteVec3(file, &m_mins);
        MAP_WriteVec3(file, &m_maxs);
        return !file->HasFailed();
    }
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override
    {
        CMapObject::ReadFromFile(file, doc, version);
        MAP_ReadVec3(file, &m_mins);
        MAP_ReadVec3(file, &m_maxs);
        return !MAP_ReadFailed(file);
    }
    vec3 m_mins, m_maxs;
};

class FuzzGame : public StubPluginGame {
public:
    const char* GetName() override { return "TestPlugin"; }
    int GetDataVersion() override { return 2; }
    CMapObject* NewObject(int classId, int) override { return classId == 1 ? new FuzzBox : nullptr; }
    // The game block of the seeds is one marker int.
    bool ReadUserData(CFile* file, COrvexDoc*, int) override { return MAP_ReadInt(file) == 0x600D; }
    bool WriteUserData(CFile* file, COrvexDoc*, int) override
    {
        MAP_WriteInt(file, 0x600D);
        return true;
    }
};

// Every box answered at once, without printing.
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

FuzzGame sGame;
QuietPrompts sPrompts;
QuietShell sShell;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CPromptService::Install(&sPrompts);
    Sys_SetShell(&sShell);
    char pattern[] = "/tmp/ovx_fuzz.XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    const std::string folder = pattern;
    ::mkdir((folder + "/base").c_str(), 0755);
    std::ofstream(folder + "/base/testgame.txt")
        << "TestGame TestPlugin\n"
           "light : \"Light\" { $key light : \"Brightness\" = \"300\" : integer "
           "$key angles : \"Angles\" = \"0 0 0\" : vector }\n"
           "func_door : \"Door\" { $att owner true }\n"
           "monster : \"Monster\" { $att modeltype skel \"m.skl\" = \"walk\" from_key = true = \"0 0 0\" = = "
           "angles = = false $key angles : \"Angles\" = \"0 0 0\" : vector }\n";
    OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(folder.c_str()).c_str());
    FS_SetBase("9:");
    sysGameDefList.AddItem(CGameDef::LoadFromFile("/base/testgame.txt"));
    sysPluginGameList.AddItem(&sGame);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    COrvexDoc doc;
    CMemFile file(data, size);
    CString error;
    if (ReadOrvexMap(&file, &doc, &error)) {
        // What was read must save again.
        CMemFile out;
        WriteOrvexMap(&out, &doc);
    }
    return 0;
}
