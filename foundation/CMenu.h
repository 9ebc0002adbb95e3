#pragma once
// A menu as the editor's code builds it: items with command ids, separators
// and popups, addressed by position. It wraps a QMenu (or a QMenuBar for the
// main menu); triggered items run through the command router, and every popup
// asks the router for its items' state before it is shown.
#include <QPointer>
#include <QWidget>

#include "foundation/CString.h"

class QAction;
class QMenu;

// Item flags.
constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_BYCOMMAND = 0x0000;
constexpr unsigned MF_ENABLED = 0x0000;
constexpr unsigned MF_UNCHECKED = 0x0000;
constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_DISABLED = 0x0002;
constexpr unsigned MF_CHECKED = 0x0008;
constexpr unsigned MF_POPUP = 0x0010;
constexpr unsigned MF_BYPOSITION = 0x0400;
constexpr unsigned MF_SEPARATOR = 0x0800;
// TrackPopupMenu flags.
constexpr unsigned TPM_LEFTALIGN = 0x0000;
constexpr unsigned TPM_RIGHTBUTTON = 0x0002;
constexpr unsigned TPM_RETURNCMD = 0x0100;

class CMenu {
public:
    CMenu();
    // Destroys the menu it created (and with it the popups inside it that no
    // other CMenu owns); an attached menu is left alone.
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    bool CreatePopupMenu();
    bool CreateMenu();  // a menu bar
    // Wraps an existing menu or menu bar without owning it.
    bool Attach(QWidget* menu);
    QWidget* Detach();
    bool DestroyMenu();
    // The CMenu of a menu or menu bar, made (and freed with it) when needed.
    static CMenu* FromHandle(QWidget* menu);

    QWidget* GetSafeHmenu() const { return m_menu.data(); }
    QMenu* GetQMenu() const;

    bool AppendMenu(unsigned flags, unsigned id = 0, const char* text = nullptr);
    bool AppendMenu(unsigned flags, CMenu* popup, const char* text);
    bool InsertMenu(unsigned position, unsigned flags, unsigned id = 0, const char* text = nullptr);
    bool InsertMenu(unsigned position, unsigned flags, CMenu* popup, const char* text);
    int GetMenuItemCount() const;
    // The item's command id; 0 for a separator, 0xFFFFFFFF for a popup or no item.
    unsigned GetMenuItemID(int position) const;
    CMenu* GetSubMenu(int position) const;
    // Copies the item's text; answers its length (0 when there is no item).
    int GetMenuString(unsigned item, CString& text, unsigned flags) const;
    // Takes the item out; a popup is kept for its owner.
    bool RemoveMenu(unsigned item, unsigned flags);
    // Takes the item out and destroys a popup with it.
    bool DeleteMenu(unsigned item, unsigned flags);
    bool ModifyMenuText(unsigned item, unsigned flags, const char* text);
    // Both answer the previous state, or -1 when there is no such item.
    int EnableMenuItem(unsigned item, unsigned flags);
    int CheckMenuItem(unsigned item, unsigned flags);

    // Shows the menu at screen position x, y. With TPM_RETURNCMD the chosen
    // command id is answered (0 for none) and not run; otherwise a chosen
    // command runs and the answer is non-zero.
    unsigned TrackPopupMenu(unsigned flags, int x, int y, QWidget* owner);

    // The action at position (separators and popups included); null beyond.
    QAction* ActionAt(int position) const;

private:
    QAction* FindItem(unsigned item, unsigned flags) const;
    QAction* MakeAction(unsigned flags, unsigned id, const char* text);
    QAction* MakePopupAction(CMenu* popup, const char* text);
    bool Place(QAction* action, unsigned position);
    void TakeMenu(QWidget* menu, bool owned);

    QPointer<QWidget> m_menu;
    bool m_owned = false;
};
