#include "plugin/quake/CQuake3Game.h"

#include <cstdio>
#include <set>
#include <string>

#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuake3Pak.h"
#include "plugin/quake/CQuake3ShaderTex.h"
#include "plugin/quake/CQuake3UserData.h"
#include "plugin/quake/QuakeText.h"

CQuake3Game::~CQuake3Game() = default;

std::vector<const char*> CQuake3Game::GetToolNames() { return {"QBsp", "QVis", "QRad", "Bots"}; }

const char* CQuake3Game::DefaultCommandLine(const char* toolName)
{
    const CString name = toolName ? toolName : "";
    if (name == "QVis")
        return "-vis";
    if (name == "QRad")
        return "-light";
    if (name == "Bots")
        return "-bsp2aas";
    return "";
}

const char* CQuake3Game::GetPakExtension(int index) { return index == 0 ? "pk3" : nullptr; }

CTextureFactory* CQuake3Game::NewPakFile() { return new CQuake3Pak(); }

CQuakeMap* CQuake3Game::NewMapFormat() { return new CQuake3Map(); }


CQuakeUserData* CQuake3Game::NewUserData(const std::vector<CQuakeTool>& tools) { return new CQuake3UserData(tools); }

bool CQuake3Game::ExtractFile(COrvexDoc* doc, const char* dir, const char* name)
{
    for (CTextureFactory* source : GetSources())
        if (auto* pk3 = dynamic_cast<CQuake3Pak*>(source))
            if (pk3->ExtractFile(doc, dir, name))
                return true;
    return false;
}

void CQuake3Game::ExtractPakFiles(COrvexDoc* doc)
{
    if (!doc)
        return;
    // Without a game folder the files would go to the root of the disk.
    if (GetGameDir().IsEmpty()) {
        doc->WriteToCompileWindow("No Quake 3 folder is set: the map's scripts and images are not extracted.\n");
        return;
    }
    GetTextureList();
    const std::string base = std::string(GetGameDir().c_str()) + "/baseq3";
    doc->WriteToCompileWindow("***************************\nExtracting PAK files\n***************************\n");
    doc->WriteToCompileWindow(CStringFormat("export dir: %s/baseq3\n", GetGameDir().c_str()));
    const std::string scripts = base + "/scripts";
    OS_MakeDirectory(scripts.c_str());
    std::FILE* list = std::fopen((scripts + "/shaderlist.txt").c_str(), "w");
    std::set<std::string> scriptsDone, imagesDone;
    for (CLinkedList<CMapObject>* objects : {doc->GetObjectList(), doc->GetSelectedObjectList()}) {
        for (CMapObject* o = objects->head; o; o = static_cast<CMapObject*>(o->next)) {
            CQBrush* brush = dynamic_cast<CQBrush*>(o);
            for (int f = 0; brush && f < brush->m_faceCount; ++f) {
                auto* shader = dynamic_cast<CQuake3ShaderTex*>(brush->m_faces[size_t(f)].m_shader);
                Q3ShaderRecord* record = shader ? shader->GetRecord() : nullptr;
                if (!record)
                    continue;
                if (!record->plain && scriptsDone.insert(record->scriptName.str()).second) {
                    if (list)
                        std::fprintf(list, "%s\n", record->scriptName.c_str());
                    ExtractFile(doc, base.c_str(), record->scriptPath);
                }
                for (const CString& stage : record->stageImages)
                    if (imagesDone.insert(stage.str()).second)
                        ExtractFile(doc, base.c_str(), stage);
            }
        }
    }
    if (list)
        std::fclose(list);
}
