#pragma once
// Shared by the mouse and handle tests: a box that reacts to the mouse as a
// brush does (a press selects it, Ctrl adds it) and follows moves, scales
// and turns; services that record what the views ask of the shell and run
// on a clock the test sets; panes that make views forget deleted handles.
#include <string>
#include <vector>

#include "editor/model/IDocViews.h"
#include "editor/views/IViewServices.h"
#include "editor/views/tests/ViewTestSupport.h"

class InputBox : public ViewBox {
public:
    InputBox(const vec3& mins, const vec3& maxs) : ViewBox(mins, maxs) {}
    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void SetObjectWorldPos(const vec3& pos, COrvexDoc*) override { MoveBy(pos - GetObjectWorldPos()); }
    void ScaleObject(const vec3& scale, const vec3& origin, const vec3& boundA, const vec3& boundB,
                     const vec3& newMins, const vec3& newMaxs, COrvexDoc* doc) override;
    void SetObjectTransform(const mat3x3& m, COrvexDoc*) override { turns.push_back(m); }
    void SetShaderName(const char* name, COrvexDoc*) override { shader = name ? name : ""; }
    CMapObject* Clone() override;

    std::vector<mat3x3> turns;
    std::string shader;
    int presses = 0;
};

class RecordingServices : public IViewServices {
public:
    RecordingServices() { m_previous = View_SetServices(this); }
    ~RecordingServices() override { View_SetServices(m_previous); }
    uint32_t TimeMs() override { return now; }
    void SelectObjectItem(int uid) override { treeItems.push_back(uid); }
    void DisplayObjectMenu(CMapView*, int x, int y, CObjectMenu*) override { menus.push_back({x, y}); }
    void CreateObjectAtCursor(CMapView*, int x, int y) override { creates.push_back({x, y}); }
    void CoordText(const char* text) override { coords = text; }
    bool IsActiveDocument(COrvexDoc* doc) override { return !activeDoc || doc == activeDoc; }

    uint32_t now = 100000;
    COrvexDoc* activeDoc = nullptr;
    std::vector<int> treeItems;
    std::vector<std::pair<int, int>> menus, creates;
    std::string coords;

private:
    IViewServices* m_previous;
};

// Panes holding up to four views; a deleted pick is forgotten by each.
class InputPanes : public IDocViews {
public:
    CMapView* panes[kViewCount] = {nullptr, nullptr, nullptr, nullptr};
    int GetViewKind(int i) override { return panes[i] ? panes[i]->GetViewType() : 0; }
    void GetViewAxes(int, vec3*, vec3*) override {}
    void SetCamera(int, const vec3&, const vec3&) override {}
    void SetViewCentre(int, float, float) override {}
    void RedrawNow(int i) override
    {
        if (panes[i])
            panes[i]->RedrawWindow();
    }
    int GetActiveView() override { return 0; }
    void KillTrackPicks(CPickObject* pick) override
    {
        for (CMapView* v : panes)
            if (v)
                v->KillTrackPicks(pick);
    }
    CMapView* GetMapView(int i) override { return panes[i]; }
};

// Where a world point lands in a perspective view (client pixels, y down).
void ProjectPoint(const CMapView* view, const vec3& p, int* x, int* y);
