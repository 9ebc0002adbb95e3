#include "plugin/quake/CQuakeGames.h"

#include <new>

#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/CQuakeViewServices.h"

CQuakeGames::CQuakeGames()
    : m_views(std::make_unique<CQuakeViewServices>()), m_previousViews(CBrushViewServices::Install(m_views.get()))
{
}

CQuakeGames::~CQuakeGames()
{
    // Services installed after these stay; only these are taken out.
    if (&CBrushViewServices::Current() == m_views.get())
        CBrushViewServices::Install(m_previousViews);
}

void CQuakeGames::Release() { delete this; }

// A failed allocation answers null, which the host takes as the end of the
// enumeration.
CPluginGame* CQuakeGames::GetGame(int index)
{
    switch (index) {
    case 0:
        return new (std::nothrow) CQuakeGame();
    case 1:
        return new (std::nothrow) CQuake2Game();
    case 2:
        return new (std::nothrow) CQuake3Game();
    default:
        return nullptr;
    }
}

CPluginFileImport* CQuakeGames::GetFileImport(int index)
{
    switch (index) {
    case 0:
        return new (std::nothrow) CQuakeMap();
    case 1:
        return new (std::nothrow) CQuake2Map();
    case 2:
        return new (std::nothrow) CQuake3Map();
    default:
        return nullptr;
    }
}
