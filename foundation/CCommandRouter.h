#pragma once
// Routes command ids from menus and keys to the command targets of the moment
// (view, document, frame, application, in that order as the route gives
// them). Before a command runs its update request is routed too: a command
// that no target enables never runs, whether it comes from a menu or a key.
#include <functional>
#include <vector>

class CCmdTarget;
class CCmdUI;
class QAction;
class QMenu;
class QWidget;

class CCommandRouter {
public:
    using Route = std::function<std::vector<CCmdTarget*>()>;

    // Command-id ranges: object popup menus (item id + 33000, 2000 ids), the
    // editor's own commands, and the plug-in host's menu items.
    static constexpr unsigned kObjectMenuFirst = 33000;
    static constexpr unsigned kObjectMenuCount = 2000;
    static constexpr unsigned kEditorFirst = 35000;
    static constexpr unsigned kEditorLast = 35099;
    static constexpr unsigned kPluginFirst = 37001;
    static constexpr unsigned kPluginLast = 38000;
    static bool IsObjectMenuId(unsigned id) { return id - kObjectMenuFirst < kObjectMenuCount; }

    // The editor's one router; menus made by CMenu route through it.
    static CCommandRouter& Instance();

    CCommandRouter() = default;
    CCommandRouter(const CCommandRouter&) = delete;
    CCommandRouter& operator=(const CCommandRouter&) = delete;

    // The targets, in order, asked for each command.
    void SetRoute(Route route) { m_route = std::move(route); }
    std::vector<CCmdTarget*> Targets() const;

    // Asks the targets for the command's state. A request that no target
    // answers enables the command only when some target handles it.
    void Update(unsigned id, CCmdUI* cmdUI);
    bool IsEnabled(unsigned id);
    // Runs the command when it is enabled; true when some target ran it.
    bool Execute(unsigned id);

    // Binds action to id: triggering it executes the command.
    void BindAction(QAction* action, unsigned id);
    // Command id of a bound action; 0 for none.
    static unsigned ActionId(const QAction* action);
    // Runs the update pass over the bound actions of widget (a menu, a menu
    // bar or a window with key actions), not descending into popups.
    void UpdateActions(QWidget* widget);
    // Updates menu each time before it is shown.
    void UpdateOnShow(QMenu* menu);

    // While suspended, triggered actions do not execute (a popup shown to
    // answer the chosen id rather than run it).
    void Suspend() { ++m_suspended; }
    void Resume() { --m_suspended; }

private:
    Route m_route;
    int m_suspended = 0;
};
