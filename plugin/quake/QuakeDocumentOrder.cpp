/*
 * Gathers the unselected list and then the selected list into one vector, then sorts by object
 * number, so selecting objects never changes the order returned.
 */
#include "plugin/quake/QuakeDocumentOrder.h"

#include <algorithm>

#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"

std::vector<CMapObject*> QuakeObjectsInDocumentOrder(COrvexDoc* doc)
{
    std::vector<CMapObject*> out;
    if (!doc)
        return out;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list ? list->head : nullptr; o; o = static_cast<CMapObject*>(o->next))
            out.push_back(o);
    // Mostly in order already: a selection takes few objects out of it.
    const auto byNumber = [](CMapObject* a, CMapObject* b) { return a->GetUID() < b->GetUID(); };
    // Example: objects 1, 2 and 3 with 2 selected are gathered as 1, 3, 2 and sorted back to 1, 2,
    // 3.
    if (!std::is_sorted(out.begin(), out.end(), byNumber))
        std::stable_sort(out.begin(), out.end(), byNumber);
    return out;
}
