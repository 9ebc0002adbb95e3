#pragma once
// The context menu of a kind of object, described as a flat list of items
// whose texts encode the popup nesting ("Select\nAll"). It is turned into a
// real menu when shown; its commands come back through the document's
// command routing as ids relative to kFirstId.
#include <cstddef>

#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"

class CMenu;
class CCmdUI;

class CObjectMenuItem : public CLLObject {
public:
    int m_id = 33000;
    CString m_text;
};

// A popup made by the last build; owns its menu.
class CObjectSubMenu : public CLLObject {
public:
    CObjectSubMenu() = default;
    explicit CObjectSubMenu(CMenu* popup) : m_popup(popup) {}
    CObjectSubMenu(const CObjectSubMenu&) = delete;
    CObjectSubMenu& operator=(const CObjectSubMenu&) = delete;
    ~CObjectSubMenu() override;

    CMenu* m_popup = nullptr;
};

class CObjectMenu {
public:
    // Relative item ids occupy kFirstId .. kFirstId + kIdCount - 1.
    static constexpr int kFirstId = 33000;
    static constexpr int kIdCount = 2000;
    // The label that makes a separator.
    static constexpr const char* kSeparator = "@SEP@";

    CObjectMenu() = default;
    CObjectMenu(const CObjectMenu&) = delete;
    CObjectMenu& operator=(const CObjectMenu&) = delete;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // slot 0: deletes the items, then the sub-menus.
    virtual ~CObjectMenu();
    // slot 1: command id absolute ? id : kFirstId + id; null text = "".
    virtual void AddMenuItem(int id, const char* text, bool absolute);
    // slot 2: id is relative; the base leaves the item enabled.
    virtual void OnUpdateCmdUI(int id, CCmdUI* cmdUI);
    // slot 3: id is relative.
    virtual void OnMenuItem(int id);

    // First popup of menu whose caption equals caption exactly; null when none.
    static CMenu* FindMenuItem(CMenu* menu, const char* caption);
    // Replaces the whole content of menu with om's items and popups.
    static void BuildMenuFromObjectMenu(CMenu* menu, CObjectMenu* om);

    CLinkedList<CObjectSubMenu>* GetSubMenus() { return &m_subMenus; }
    CLinkedList<CObjectMenuItem>* GetItems() { return &m_items; }

protected:
    CLinkedList<CObjectSubMenu> m_subMenus{true};
    CLinkedList<CObjectMenuItem> m_items{true};
};
