#pragma once
// The object and group tree of the properties panel, as the document and the
// objects use it. The panel implements it and installs it in sysObjectTree;
// with none installed nothing gets a tree item.
#include "editor/model/CMapObject.h"

class COrvexDoc;
class CObjectGroup;

class IObjectTree {
public:
    virtual ~IObjectTree() = default;
    // Makes the object's item (under its group's item, else under the root)
    // and stores it in the object.
    virtual void AddObject(COrvexDoc* doc, CMapObject* object) = 0;
    // Makes the group's item under the root and stores it in the group.
    virtual void AddGroup(COrvexDoc* doc, CObjectGroup* group) = 0;
    // Deletes an item with its children (null: nothing).
    virtual void DeleteItem(HTREEITEM item) = 0;
    // Image and selected image (3 visible, 2 hidden) and text of an item.
    virtual void SetItemState(HTREEITEM item, int image, const char* text) = 0;
    // Scrolls the item into view and collapses it.
    virtual void ShowCollapsed(HTREEITEM item) = 0;
};
