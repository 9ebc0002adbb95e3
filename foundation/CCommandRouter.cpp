#include "foundation/CCommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidget>

#include "foundation/CCmdTarget.h"
#include "foundation/CCmdUI.h"

namespace {
const char* const kIdProperty = "orvexCommandId";
const char* const kUpdateProperty = "orvexUpdateOnShow";
}

CCommandRouter& CCommandRouter::Instance()
{
    static CCommandRouter router;
    return router;
}

std::vector<CCmdTarget*> CCommandRouter::Targets() const
{
    std::vector<CCmdTarget*> targets;
    if (m_route)
        targets = m_route();
    std::erase(targets, nullptr);
    return targets;
}

void CCommandRouter::Update(unsigned id, CCmdUI* cmdUI)
{
    if (!cmdUI)
        return;
    const std::vector<CCmdTarget*> targets = Targets();
    for (CCmdTarget* target : targets)
        if (target->OnCmdMsg(id, CCmdTarget::kUpdateCommandUI, cmdUI, nullptr))
            return;
    // Nobody answered: the command is available exactly when someone runs it.
    bool handled = false;
    for (CCmdTarget* target : targets) {
        AFX_CMDHANDLERINFO info;
        if (target->OnCmdMsg(id, CCmdTarget::kCommand, nullptr, &info)) {
            handled = true;
            break;
        }
    }
    cmdUI->Enable(handled);
}

bool CCommandRouter::IsEnabled(unsigned id)
{
    CCmdUI state(id);
    Update(id, &state);
    return state.IsEnabled();
}

bool CCommandRouter::Execute(unsigned id)
{
    // Menu state may be stale (a key press does not open the menu), so the
    // state is asked again right before the command runs.
    if (!IsEnabled(id))
        return false;
    for (CCmdTarget* target : Targets())
        if (target->OnCmdMsg(id, CCmdTarget::kCommand, nullptr, nullptr))
            return true;
    return false;
}

void CCommandRouter::BindAction(QAction* action, unsigned id)
{
    if (!action)
        return;
    const bool wasBound = action->property(kIdProperty).isValid();
    action->setProperty(kIdProperty, QVariant::fromValue(id));
    if (wasBound)
        return;
    QObject::connect(action, &QAction::triggered, action, [this, action] {
        if (m_suspended > 0)
            return;
        Execute(ActionId(action));
    });
}

unsigned CCommandRouter::ActionId(const QAction* action)
{
    if (!action)
        return 0;
    const QVariant v = action->property(kIdProperty);
    return v.isValid() ? v.toUInt() : 0;
}

void CCommandRouter::UpdateActions(QWidget* widget)
{
    if (!widget)
        return;
    const QList<QAction*> actions = widget->actions();
    for (QAction* action : actions) {
        const unsigned id = ActionId(action);
        if (!id || action->isSeparator() || QMenu::menuInAction(action))
            continue;
        CCmdUI state(id, action);
        Update(id, &state);
    }
}

void CCommandRouter::UpdateOnShow(QMenu* menu)
{
    if (!menu || menu->property(kUpdateProperty).toBool())
        return;
    menu->setProperty(kUpdateProperty, true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { UpdateActions(menu); });
}
