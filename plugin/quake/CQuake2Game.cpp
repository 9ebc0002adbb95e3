#include "plugin/quake/CQuake2Game.h"

#include "editor/model/COrvexDoc.h"
#include "foundation/OSFiles.h"
#include "foundation/OSPaths.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake2UserData.h"
#include "plugin/quake/QuakeText.h"

CQuake2Game::~CQuake2Game() = default;

std::vector<const char*> CQuake2Game::GetToolNames() { return {"QBsp", "QVis", "QRad"}; }

const char* CQuake2Game::GetPakExtension(int index) { return index == 0 ? "pak" : nullptr; }

// The Quake 2 archive reader comes with its own texture support; until then
// the game lists no textures.
CTextureFactory* CQuake2Game::NewPakFile() { return nullptr; }

CQuakeMap* CQuake2Game::NewMapFormat() { return new CQuake2Map(); }


CQuakeUserData* CQuake2Game::NewUserData(const std::vector<CQuakeTool>& tools) { return new CQuake2UserData(tools); }
