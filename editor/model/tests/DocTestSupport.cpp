#include "editor/model/tests/DocTestSupport.h"

#include <algorithm>
#include <cstdio>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/CUndoRedoAction.h"
#include "editor/model/MapFile.h"
#include "foundation/CFile.h"

namespace {
// The game's own undo action: a titled step that changes nothing.
class DocOwnAction : public CUndoRedoAction {
public:
    explicit DocOwnAction(int id) : m_id(id) {}
    void Undo(COrvexDoc*) override {}
    void Redo(COrvexDoc*) override {}
    int GetClass() override { return m_id; }

private:
    int m_id;
};
}  // namespace

bool DocBox::WriteToFile(CFile* file, COrvexDoc* doc, int version)
{
    CMapObject::WriteToFile(file, doc, version);
    MAP_WriteVec3(file, &m_mins);
    MAP_WriteVec3(file, &m_maxs);
    return true;
}

bool DocBox::ReadFromFile(CFile* file, COrvexDoc* doc, int version)
{
    CMapObject::ReadFromFile(file, doc, version);
    MAP_ReadVec3(file, &m_mins);
    MAP_ReadVec3(file, &m_maxs);
    return !MAP_ReadFailed(file);
}

CUndoRedoAction* DocGame::NewUndoAction(int classId)
{
    return ownUndoClass != 0 && classId == ownUndoClass ? new DocOwnAction(classId) : nullptr;
}

void DocRecordingTree::AddGroup(COrvexDoc*, CObjectGroup* group) { group->SetTreeItem(NewItem()); }

DocGameGuard::DocGameGuard(const char* entityText)
{
    folder.UseAsStartFolder();
    folder.Write("base/docgame.txt", std::string("DocGame DocPluginGame\n") + entityText);
    gameDef = CGameDef::LoadFromFile("/base/docgame.txt");
    sysGameDefList.AddItem(gameDef);
    sysPluginGameList.AddItem(&game);
}

DocGameGuard::~DocGameGuard()
{
    sysPluginGameList.RemoveItem(&game);
    sysGameDefList.DeleteItem(gameDef);
    sysNewGameType = "";
}

std::unique_ptr<COrvexDoc> DocGameGuard::NewDoc()
{
    auto doc = std::make_unique<COrvexDoc>();
    sysNewGameType = "DocGame";
    if (!doc->SetupGameDef(false))
        return nullptr;
    return doc;
}

DocBox* AddBox(COrvexDoc* doc, const vec3& mins, const vec3& maxs, bool selected, int objectClass)
{
    DocBox* box = new DocBox(mins, maxs, objectClass);
    doc->AssignUID(box);
    box->SetName(doc->MakeUniqueObjectName(box));
    if (selected)
        doc->AddObjectToSelection(box);
    else
        doc->AddObjectToMap(box);
    return box;
}

std::string DocState(COrvexDoc* doc)
{
    std::vector<std::string> lines;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()}) {
        const bool selected = list == doc->GetSelectedObjectList();
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next)) {
            vec3 mins, maxs;
            o->GetWorldMinsMaxs(&mins, &maxs);
            char line[256];
            std::snprintf(line, sizeof line, "%06d:%s:%d:%g,%g,%g-%g,%g,%g:%s:g%d:o%d", o->GetUID(),
                          o->GetName() ? o->GetName() : "", o->GetClass(), double(mins.x), double(mins.y),
                          double(mins.z), double(maxs.x), double(maxs.y), double(maxs.z), selected ? "sel" : "-",
                          o->GetGroupUID(), o->GetOwnerUID());
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}
