#include "plugin/quake/CQuake2Game.h"

#include <set>
#include <string>

#include "editor/model/COrvexDoc.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake2Pak.h"
#include "plugin/quake/CQuake2Tex.h"
#include "plugin/quake/CQuake2UserData.h"
#include "plugin/quake/QuakeDocumentOrder.h"
#include "plugin/quake/QuakeSafeFiles.h"
#include "plugin/quake/QuakeText.h"

CQuake2Game::~CQuake2Game() = default;

std::vector<const char*> CQuake2Game::GetToolNames() { return {"QBsp", "QVis", "QRad"}; }

const char* CQuake2Game::GetPakExtension(int index) { return index == 0 ? "pak" : nullptr; }

CTextureFactory* CQuake2Game::NewPakFile() { return new CQuake2Pak(); }

CQuakeMap* CQuake2Game::NewMapFormat() { return new CQuake2Map(); }


CQuakeUserData* CQuake2Game::NewUserData(const std::vector<CQuakeTool>& tools) { return new CQuake2UserData(tools); }

void CQuake2Game::ExportWals(const char* dir, COrvexDoc* doc)
{
    if (!dir || !doc)
        return;
    doc->WriteToCompileWindow("***************************\nExporting WAL files\n***************************\n");
    doc->WriteToCompileWindow(CStringFormat("export dir: %s\n", dir));
    std::set<std::string> handled;
    // In the map's own order, so the lines come the same whatever is selected.
    for (CMapObject* o : QuakeObjectsInDocumentOrder(doc)) {
        CQBrush* brush = dynamic_cast<CQBrush*>(o);
        for (int f = 0; brush && f < brush->m_faceCount; ++f) {
            auto* texture = dynamic_cast<CQuake2Tex*>(brush->m_faces[size_t(f)].m_shader);
            if (!texture || !handled.insert(texture->GetName()).second)
                continue;
            const char* name = texture->GetName();
            std::string target;
            // A name from an archive never leaves the export folder.
            if (!QuakeSafeTarget(dir, std::string(name) + ".wal", &target)) {
                doc->WriteToCompileWindow(CStringFormat("(failed) %s\n", name));
                continue;
            }
            if (QuakePathExists(target)) {
                doc->WriteToCompileWindow(CStringFormat("(exists, skipping) %s\n", name));
                continue;
            }
            CMemFile bytes;
            if (texture->WriteRaw(&bytes) && QuakeWriteNewFile(target, bytes.Data()))
                doc->WriteToCompileWindow(CStringFormat("%s\n", name));
            else
                doc->WriteToCompileWindow(CStringFormat("(failed) %s\n", name));
        }
    }
}
