/*
 * Wraps a QMenu or QMenuBar so callers can build and change menus by position or by command id.
 * Each wrapped widget carries a dynamic property pointing at its CMenu. That tag lets FromHandle
 * find the wrapper of any popup reached through an action, and lets Detach clear only its own tag.
 * Items are QActions whose ids are bound through CCommandRouter, and lookups by command search a
 * menu's own items before descending into its popups. A CMenu deletes its widget on DestroyMenu or
 * destruction only when it created that widget.
 */
#include "foundation/CMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include "foundation/CCommandRouter.h"

namespace {
// Name of the dynamic property that tags a menu widget with the CMenu wrapping it.
const char* const kMenuProperty = "orvexCMenu";

CMenu* WrapperOf(QWidget* menu)
{
    const QVariant v = menu ? menu->property(kMenuProperty) : QVariant();
    // The wrapper is stored as a raw void pointer and cast back unchecked; a widget without the
    // property yields null.
    return v.isValid() ? static_cast<CMenu*>(v.value<void*>()) : nullptr;
}

// A null text becomes an empty label.
QString Text(const char* text) { return QString::fromUtf8(text ? text : ""); }
}  // namespace

CMenu::CMenu() = default;

CMenu::~CMenu() { DestroyMenu(); }

void CMenu::TakeMenu(QWidget* menu, bool owned)
{
    m_menu = menu;
    m_owned = owned;
    // A widget already tagged keeps its first wrapper, so a second CMenu taking it does not
    // overwrite the tag.
    if (!WrapperOf(menu))
        menu->setProperty(kMenuProperty, QVariant::fromValue(static_cast<void*>(this)));
    // Only popups are registered with the router; a menu bar is not.
    if (QMenu* popup = qobject_cast<QMenu*>(menu))
        CCommandRouter::Instance().UpdateOnShow(popup);
}

bool CMenu::CreatePopupMenu()
{
    // A CMenu wraps at most one widget, so creating over an existing one fails.
    if (m_menu)
        return false;
    TakeMenu(new QMenu(), true);
    return true;
}

bool CMenu::CreateMenu()
{
    if (m_menu)
        return false;
    TakeMenu(new QMenuBar(), true);
    return true;
}

bool CMenu::Attach(QWidget* menu)
{
    // Rejects a second widget, null, and any widget that is neither a QMenu nor a QMenuBar.
    if (m_menu || !menu || (!qobject_cast<QMenu*>(menu) && !qobject_cast<QMenuBar*>(menu)))
        return false;
    TakeMenu(menu, false);
    return true;
}

QWidget* CMenu::Detach()
{
    QWidget* menu = m_menu.data();
    // The tag is cleared only if it names this wrapper, so detaching a second wrapper leaves the
    // first one findable.
    if (menu && WrapperOf(menu) == this)
        menu->setProperty(kMenuProperty, QVariant());
    m_menu = nullptr;
    m_owned = false;
    return menu;
}

bool CMenu::DestroyMenu()
{
    // Read before Detach, which resets m_owned.
    const bool owned = m_owned;
    QWidget* menu = Detach();
    if (!menu)
        return false;
    if (owned)
        delete menu;
    return true;
}

CMenu* CMenu::FromHandle(QWidget* menu)
{
    if (!menu)
        return nullptr;
    if (CMenu* wrapper = WrapperOf(menu))
        return wrapper;
    // No wrapper yet: make one that attaches without owning, so freeing it never deletes the menu.
    auto* wrapper = new CMenu();
    // A widget that is neither a QMenu nor a QMenuBar gets no wrapper, and null is answered.
    if (!wrapper->Attach(menu)) {
        delete wrapper;
        return nullptr;
    }
    // A wrapper made here lives as long as the menu it stands for.
    QObject::connect(menu, &QObject::destroyed, [wrapper] { delete wrapper; });
    return wrapper;
}

QMenu* CMenu::GetQMenu() const { return qobject_cast<QMenu*>(m_menu.data()); }

QAction* CMenu::ActionAt(int position) const
{
    if (!m_menu || position < 0)
        return nullptr;
    const QList<QAction*> actions = m_menu->actions();
    return position < actions.size() ? actions[position] : nullptr;
}

QAction* CMenu::MakeAction(unsigned flags, unsigned id, const char* text)
{
    // The menu is the parent, so the action lives and dies with it; a separator returns before any
    // text or id is bound.
    auto* action = new QAction(m_menu.data());
    if (flags & MF_SEPARATOR) {
        action->setSeparator(true);
        return action;
    }
    action->setText(Text(text));
    CCommandRouter::Instance().BindAction(action, id);
    // Either flag disables the item, as EnableMenuItem also treats them alike.
    if (flags & (MF_GRAYED | MF_DISABLED))
        action->setEnabled(false);
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

QAction* CMenu::MakePopupAction(CMenu* popup, const char* text)
{
    QMenu* sub = popup ? popup->GetQMenu() : nullptr;
    // A popup without a QMenu, or one that is this very menu, cannot be nested.
    if (!sub || sub == m_menu.data())
        return nullptr;
    // The popup's own menuAction becomes the entry, so the popup keeps ownership and the text is
    // set on that shared action.
    QAction* action = sub->menuAction();
    action->setText(Text(text));
    return action;
}

bool CMenu::Place(QAction* action, unsigned position)
{
    // ActionAt answers null for a position past the end, so the item is appended; position 7 in a
    // three-item menu appends.
    QAction* before = ActionAt(int(position));
    if (before)
        m_menu->insertAction(before, action);
    else
        m_menu->addAction(action);
    return true;
}

bool CMenu::AppendMenu(unsigned flags, unsigned id, const char* text)
{
    // Popups go through the overload that takes a CMenu.
    if (!m_menu || (flags & MF_POPUP))
        return false;
    m_menu->addAction(MakeAction(flags, id, text));
    return true;
}

bool CMenu::AppendMenu(unsigned flags, CMenu* popup, const char* text)
{
    if (!m_menu)
        return false;
    if (!(flags & MF_POPUP))
        return false;
    QAction* action = MakePopupAction(popup, text);
    if (!action)
        return false;
    m_menu->addAction(action);
    return true;
}

bool CMenu::InsertMenu(unsigned position, unsigned flags, unsigned id, const char* text)
{
    if (!m_menu || (flags & MF_POPUP))
        return false;
    return Place(MakeAction(flags, id, text), position);
}

bool CMenu::InsertMenu(unsigned position, unsigned flags, CMenu* popup, const char* text)
{
    if (!m_menu || !(flags & MF_POPUP))
        return false;
    QAction* action = MakePopupAction(popup, text);
    return action && Place(action, position);
}

// -1 tells a missing menu apart from an empty one, which answers 0.
int CMenu::GetMenuItemCount() const { return m_menu ? int(m_menu->actions().size()) : -1; }

unsigned CMenu::GetMenuItemID(int position) const
{
    QAction* action = ActionAt(position);
    // Popups and missing items share 0xFFFFFFFF; a separator answers 0 before any router id is
    // read.
    if (!action || QMenu::menuInAction(action))
        return 0xFFFFFFFFu;
    if (action->isSeparator())
        return 0;
    return CCommandRouter::ActionId(action);
}

CMenu* CMenu::GetSubMenu(int position) const
{
    QAction* action = ActionAt(position);
    // A plain item has no menu, and FromHandle answers null for it.
    return action ? FromHandle(QMenu::menuInAction(action)) : nullptr;
}

QAction* CMenu::FindItem(unsigned item, unsigned flags) const
{
    // MF_BYCOMMAND is 0, so any flags without MF_BYPOSITION search by command id.
    if (flags & MF_BYPOSITION)
        return ActionAt(int(item));
    if (!m_menu)
        return nullptr;
    // By command: this menu first, then its popups, as a menu bar is searched.
    const QList<QAction*> actions = m_menu->actions();
    for (QAction* action : actions)
        if (!action->isSeparator() && !QMenu::menuInAction(action) && CCommandRouter::ActionId(action) == item)
            return action;
    // Second pass: FromHandle may create wrappers for popups here, and those are freed with their
    // popups.
    for (QAction* action : actions)
        if (QMenu* sub = QMenu::menuInAction(action))
            if (CMenu* wrapper = FromHandle(sub))
                if (QAction* found = wrapper->FindItem(item, flags))
                    return found;
    return nullptr;
}

int CMenu::GetMenuString(unsigned item, CString& text, unsigned flags) const
{
    QAction* action = FindItem(item, flags);
    if (!action) {
        text.Empty();
        return 0;
    }
    // Text goes out as UTF-8, so the answered length counts bytes, not characters.
    text = CString(action->text().toUtf8().toStdString());
    return text.GetLength();
}

bool CMenu::RemoveMenu(unsigned item, unsigned flags)
{
    QAction* action = FindItem(item, flags);
    if (!action)
        return false;
    // By command the item may sit in a popup: take it out of every menu
    // that shows it.
    bool madeByHolder = false;
    // Every QMenu or QMenuBar the action was added to, in this menu or a nested popup, loses it.
    const QList<QObject*> holders = action->associatedObjects();
    for (QObject* object : holders)
        if (QWidget* widget = qobject_cast<QWidget*>(object))
            if (qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget)) {
                widget->removeAction(action);
                // True when one of those menus is the action's parent, as for actions made by
                // MakeAction.
                madeByHolder = madeByHolder || action->parent() == widget;
            }
    // An item made by the menu goes with it; a popup's entry belongs to the
    // popup, which lives on for its owner, and an action some window owns
    // (for its key) stays with that window.
    if (!QMenu::menuInAction(action) && madeByHolder)
        delete action;
    return true;
}

bool CMenu::DeleteMenu(unsigned item, unsigned flags)
{
    QAction* action = FindItem(item, flags);
    if (!action)
        return false;
    // Taken before RemoveMenu, which may delete a plain action; for a plain item sub is null and
    // the delete below does nothing.
    QMenu* sub = QMenu::menuInAction(action);
    // RemoveMenu repeats the lookup, which still finds the item because nothing has been removed
    // yet.
    if (!RemoveMenu(item, flags))
        return false;
    delete sub;  // its owner's guarded pointer forgets it
    return true;
}

bool CMenu::ModifyMenuText(unsigned item, unsigned flags, const char* text)
{
    QAction* action = FindItem(item, flags);
    if (!action)
        return false;
    action->setText(Text(text));
    return true;
}

int CMenu::EnableMenuItem(unsigned item, unsigned flags)
{
    QAction* action = FindItem(item, flags);
    if (!action)
        return -1;
    // MF_ENABLED is 0 and MF_GRAYED is 1, so a disabled item answers 1 whichever flag disabled it.
    const int previous = action->isEnabled() ? MF_ENABLED : MF_GRAYED;
    // Only the MF_GRAYED and MF_DISABLED bits decide; MF_BYPOSITION in flags does not change the
    // result.
    action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    return previous;
}

int CMenu::CheckMenuItem(unsigned item, unsigned flags)
{
    QAction* action = FindItem(item, flags);
    if (!action)
        return -1;
    const int previous = action->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    const bool on = (flags & MF_CHECKED) != 0;
    // An item is made checkable only when it is being checked; unchecking leaves its checkability
    // as it is.
    if (on)
        action->setCheckable(true);
    action->setChecked(on);
    return previous;
}

unsigned CMenu::TrackPopupMenu(unsigned flags, int x, int y, QWidget* owner)
{
    QMenu* menu = GetQMenu();
    if (!menu)
        return 0;
    (void)owner;  // commands route through the editor's router, not the owner
    CCommandRouter& router = CCommandRouter::Instance();
    // The router is suspended during exec so the chosen action's command is not run; its id is
    // answered instead, e.g. 32771 for an item bound to 32771, or 0 when the menu is dismissed.
    if (flags & TPM_RETURNCMD) {
        router.Suspend();
        QAction* chosen = menu->exec(QPoint(x, y));
        router.Resume();
        return chosen ? CCommandRouter::ActionId(chosen) : 0;
    }
    // Without the flag the router handles the chosen command, and only whether something was
    // chosen is answered.
    return menu->exec(QPoint(x, y)) ? 1 : 0;
}
