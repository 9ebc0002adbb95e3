#include "plugin/quake/CQuake3Game.h"

#include <algorithm>
#include <cstring>

#include "editor/model/COrvexDoc.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/QuakeText.h"

CQuake3Game::~CQuake3Game() = default;

std::vector<const char*> CQuake3Game::GetToolNames() { return {"QBsp", "QVis", "QRad", "Bots"}; }

const char* CQuake3Game::GetPakExtension(int index) { return index == 0 ? "pk3" : nullptr; }

// The Quake 3 archive reader comes with its own texture support; until then
// the game lists no textures.
CTextureFactory* CQuake3Game::NewPakFile() { return nullptr; }

CQuakeMap* CQuake3Game::NewMapFormat() { return new CQuake3Map(); }

bool CQuake3Game::HasPointFile(COrvexDoc* doc)
{
    char path[1024];
    GetPointFilePath(doc, path, sizeof path);
    return path[0] && OS_IsFile(OS_NativeToPathString(path).c_str());
}

// The compile map's path (the document's file name in the game's maps
// folder) with the extension "lin"; empty for a document without a path.
void CQuake3Game::GetPointFilePath(COrvexDoc* doc, char* out, int outLen)
{
    if (!out || outLen <= 0)
        return;
    out[0] = '\0';
    if (!doc || doc->GetPathName().IsEmpty())
        return;
    char mapPath[1024];
    doc->GetMapExportPathName(mapPath, sizeof mapPath);
    if (!mapPath[0])
        return;
    const CString path = QuakeReplaceExtension(mapPath, "lin");
    const size_t n = std::min<size_t>(size_t(path.GetLength()), size_t(outLen - 1));
    std::memcpy(out, path.c_str(), n);
    out[n] = '\0';
}
