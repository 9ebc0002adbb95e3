// The pane factory slot and the registry of live panes.
#include <algorithm>
#include <vector>

#include "editor/app/CMapPanePlaceholder.h"
#include "editor/sdk/IMapPane.h"

namespace {
class PlaceholderFactory final : public IMapPaneFactory {
public:
    IMapPane* MakePane(COrvexDoc* doc, int viewKind, QWidget* parent) override
    {
        return new CMapPanePlaceholder(doc, viewKind, parent);
    }
};

PlaceholderFactory g_placeholders;
IMapPaneFactory* g_factory = nullptr;
std::vector<IMapPane*> g_panes;
}  // namespace

IMapPaneFactory* Sys_SetMapPaneFactory(IMapPaneFactory* factory)
{
    IMapPaneFactory* previous = g_factory;
    g_factory = factory;
    return previous;
}

IMapPaneFactory* Sys_GetMapPaneFactory() { return g_factory ? g_factory : &g_placeholders; }

void Sys_RegisterPane(IMapPane* pane)
{
    if (pane && std::find(g_panes.begin(), g_panes.end(), pane) == g_panes.end())
        g_panes.push_back(pane);
}

void Sys_UnregisterPane(IMapPane* pane) { std::erase(g_panes, pane); }

IMapPane* Sys_PaneForView(CMapView* view)
{
    if (!view)
        return nullptr;
    for (IMapPane* pane : g_panes)
        if (pane->View() == view)
            return pane;
    return nullptr;
}
