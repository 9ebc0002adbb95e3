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
    // Makes the object's item (under its owner's item, else its group's,
    // else the root) and stores it in the object; the items of objects it
    // owns move under it.
    virtual void AddObject(COrvexDoc* doc, CMapObject* object) = 0;
    // Makes the group's item under the root and stores it in the group.
    virtual void AddGroup(COrvexDoc* doc, CObjectGroup* group) = 0;
    // Deletes an item (null: nothing). The items of objects an object owns
    // stay, under their group or the root; a group's go with it.
    virtual void DeleteItem(HTREEITEM item) = 0;
    // Image and selected image (3 visible, 2 hidden) and text of an item.
    virtual void SetItemState(HTREEITEM item, int image, const char* text) = 0;
    // Scrolls the item into view and collapses it.
    virtual void ShowCollapsed(HTREEITEM item) = 0;
    // Puts the object's existing item where its owner and group now put it
    // (after a link or an unlink).
    virtual void PlaceObject(COrvexDoc* doc, CMapObject* object) { (void)doc, (void)object; }
};
