#pragma once
// A small shell around real map views for tests of objects pressed and
// dragged in them: a pane over each view (what the Sys_ drag and menu
// services look views up by), a shell whose active document is the test's,
// with an object popup menu, and a command target that hands the object
// menu's ids back to the menu last shown and records every other command.
// Popups are answered by choosing an item by its text.
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/IMapPane.h"
#include "editor/sdk/SysServices.h"
#include "foundation/CCmdTarget.h"
#include "foundation/CMenu.h"
#include "tests/support/XcbApplication.h"

class CMapView;
class COrvexDoc;

// A real view of the kind in its own window, shown and with its GL state
// started, as the frames show them.
CMapView* ShowMapView(COrvexDoc* doc, int kind, int width = 320, int height = 240);

class ShellPane final : public IMapPane {
public:
    explicit ShellPane(CMapView* view);
    ~ShellPane() override;
    ShellPane(const ShellPane&) = delete;
    ShellPane& operator=(const ShellPane&) = delete;

    QWidget* Widget() override;
    CMapView* View() override { return m_view; }
    COrvexDoc* GetDocument() override;
    int GetViewKind() override;
    void SetViewKind(int kind) override;
    void GetViewState(MapViewState* out) override;
    void SetViewState(const MapViewState& state) override;
    void RedrawNow() override;
    void GetViewAxes(vec3* left, vec3* up) override;
    void SetCamera(const vec3&, const vec3&) override {}
    void SetViewCentre(float horizontal, float vertical) override;
    void GetViewCentre(float* horizontal, float* vertical) override;
    void SetFieldOfView(float degrees) override;
    void KillTrackPicks(CPickObject* pick) override;
    void SetTextureScroll(float position) override;
    void AdjustToViewTexture(CShader*) override {}
    float UnitsPerPixel() override;
    bool GetGridSnap() override;
    float GetGridSize() override;
    vec3 WinXYToVec3(int x, int y) override;
    vec3 GetForward() override;
    void SetStoredCursor(int) override {}

private:
    CMapView* m_view;
};

class ViewTestShell final : public ISysShell {
public:
    explicit ViewTestShell(COrvexDoc* doc);
    ~ViewTestShell() override;
    ViewTestShell(const ViewTestShell&) = delete;
    ViewTestShell& operator=(const ViewTestShell&) = delete;

    // The view gets a pane for the shell's life.
    void AddView(CMapView* view);

    void AppendConsoleText(const char* text) override { console += text; }
    void RedrawWindows(int viewKindMask) override;
    COrvexDoc* GetActiveDocument() override { return m_doc; }
    std::vector<IMapPane*> ActivePanes() override;
    CMenu* ObjectPopupMenu() override { return &m_popup; }

    // The next popup shown: its items' texts and enabled states are
    // recorded, and the item with this text is chosen (none: it is closed).
    void ChooseOnNextPopup(const std::string& text);
    struct ShownItem {
        std::string text;
        bool enabled;
    };
    std::vector<ShownItem> shownItems;
    int popupsShown = 0;
    // Where the last popup shown opened, in screen coordinates.
    QPoint popupAt;
    // Commands outside the object menu's range that reached the shell.
    std::vector<unsigned> commands;
    std::string console;

private:
    COrvexDoc* m_doc;
    ISysShell* m_previous;
    std::vector<std::unique_ptr<ShellPane>> m_panes;
    CMenu m_popup;
    CCmdTarget m_target;
    // A pending choice goes with the shell.
    QObject m_timers;
};
