#include "plugin/quake/CQuake3Game.h"

#include "editor/model/COrvexDoc.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake3Map.h"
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

// The Quake 3 archive reader comes with its own texture support; until then
// the game lists no textures.
CTextureFactory* CQuake3Game::NewPakFile() { return nullptr; }

CQuakeMap* CQuake3Game::NewMapFormat() { return new CQuake3Map(); }

