#pragma once
// What the map-text tests share: each game's map format by the fixture's
// game index, and one view looking down -Z (+X to the right, +Y up), the
// active one, for the edits that ask the views their axes.
#include <memory>

#include "editor/model/IDocViews.h"
#include "editor/sdk/SysGlobals.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"

inline std::unique_ptr<CQuakeMap> FormatOf(int game)
{
    if (game == 1)
        return std::make_unique<CQuake2Map>();
    if (game == 2)
        return std::make_unique<CQuake3Map>();
    return std::make_unique<CQuakeMap>();
}

class TopView : public IDocViews {
public:
    int GetViewKind(int) override { return 1; }
    void GetViewAxes(int, vec3* left, vec3* up) override
    {
        *left = sysAxisX;
        *up = sysAxisY;
    }
    void SetCamera(int, const vec3&, const vec3&) override {}
    void SetViewCentre(int, float, float) override {}
    void RedrawNow(int) override {}
    int GetActiveView() override { return 0; }
    void KillTrackPicks(CPickObject*) override {}
};
