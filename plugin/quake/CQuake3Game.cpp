#include "plugin/quake/CQuake3Game.h"

#include "editor/model/COrvexDoc.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuake3UserData.h"
#include "plugin/quake/QuakeText.h"

CQuake3Game::~CQuake3Game() = default;

std::vector<const char*> CQuake3Game::GetToolNames() { return {"QBsp", "QVis", "QRad", "Bots"}; }

const char* CQuake3Game::GetPakExtension(int index) { return index == 0 ? "pk3" : nullptr; }

// The Quake 3 archive reader comes with its own texture support; until then
// the game lists no textures.
CTextureFactory* CQuake3Game::NewPakFile() { return nullptr; }

CQuakeMap* CQuake3Game::NewMapFormat() { return new CQuake3Map(); }


CQuakeUserData* CQuake3Game::NewUserData(const std::vector<CQuakeTool>& tools) { return new CQuake3UserData(tools); }
