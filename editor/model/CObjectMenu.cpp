#include "editor/model/CObjectMenu.h"

#include "editor/model/SdkAllocation.h"
#include "foundation/CMenu.h"

ORVEX_SDK_ALLOCATION(CObjectMenu)

CObjectSubMenu::~CObjectSubMenu() { delete m_popup; }

CObjectMenu::~CObjectMenu()
{
    m_items.ReleaseList();
    m_subMenus.ReleaseList();
}

void CObjectMenu::AddMenuItem(int id, const char* text, bool absolute)
{
    auto* item = new CObjectMenuItem;
    item->m_id = absolute ? id : kFirstId + id;
    item->m_text = text ? text : "";
    m_items.AddItem(item);
}

void CObjectMenu::OnUpdateCmdUI(int, CCmdUI*) {}

void CObjectMenu::OnMenuItem(int) {}

CMenu* CObjectMenu::FindMenuItem(CMenu* menu, const char* caption)
{
    if (!menu || !caption)
        return nullptr;
    const int count = menu->GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
        CMenu* sub = menu->GetSubMenu(i);
        if (!sub)
            continue;
        CString text;
        menu->GetMenuString(unsigned(i), text, MF_BYPOSITION);
        if (text == caption)
            return sub;
    }
    return nullptr;
}

void CObjectMenu::BuildMenuFromObjectMenu(CMenu* menu, CObjectMenu* om)
{
    if (!menu || !om)
        return;
    om->m_subMenus.ReleaseList();
    while (menu->GetMenuItemCount() > 0)
        if (!menu->RemoveMenu(0, MF_BYPOSITION))
            break;
    for (CObjectMenuItem* item = om->m_items.head; item; item = static_cast<CObjectMenuItem*>(item->next)) {
        CMenu* current = menu;
        CString text = item->m_text;
        int newline;
        while (!text.IsEmpty() && (newline = text.Find('\n')) >= 0) {
            const CString caption = text.Left(newline);
            text = text.Mid(newline + 1);
            CMenu* popup = FindMenuItem(current, caption);
            if (!popup) {
                auto* sub = new CObjectSubMenu(new CMenu);
                sub->m_popup->CreatePopupMenu();
                current->AppendMenu(MF_POPUP, sub->m_popup, caption);
                om->m_subMenus.AddItem(sub);
                popup = sub->m_popup;
            }
            current = popup;
        }
        if (text == kSeparator)
            current->AppendMenu(MF_SEPARATOR);
        else
            current->AppendMenu(MF_STRING, unsigned(item->m_id), text);
    }
}
