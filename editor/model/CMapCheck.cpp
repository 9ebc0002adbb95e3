#include "editor/model/CMapCheck.h"

#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"

namespace {
struct CheckWalk {
    CMapCheck::Result* result;
    bool selectFaulty;
};

bool CheckOne(CMapObject* object, COrvexDoc* doc, void* data)
{
    CheckWalk* walk = static_cast<CheckWalk*>(data);
    ++walk->result->checked;
    CString message;
    if (!object->CheckObject(message, doc))
        return false;
    walk->result->faults.push_back({object->GetUID(), message});
    // Selecting a grouped or owned object moves its companions as well; the
    // walk goes over the objects as they were when it began, so each is
    // checked once whatever moves.
    if (walk->selectFaulty && object->GetHolder() != doc->GetSelectedObjectList())
        SelectThroughTop(doc, object, true);
    return false;
}
}  // namespace

CMapCheck::Result CMapCheck::CheckObjects(COrvexDoc* doc, bool selectedOnly)
{
    Result result;
    if (!doc)
        return result;
    CheckWalk walk{&result, !selectedOnly};
    if (selectedOnly) {
        doc->WalkObjects(CheckOne, &walk, false, true);
        return result;
    }
    doc->ClearSelection();
    doc->WalkObjects(CheckOne, &walk, true, false);
    doc->UpdateSelectionInterface();
    doc->Prop_UpdateSelection();
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
    return result;
}
