#include "editor/model/CUndoRedoAction.h"

#include "editor/sdk/CPluginGame.h"
#include "editor/model/CCreateUndoRedoAction.h"
#include "editor/model/CDeleteUndoRedoAction.h"
#include "editor/model/CDeselectUndoRedoAction.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/CLinkUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CPasteUndoRedoAction.h"
#include "editor/model/CUnlinkUndoRedoAction.h"
#include "editor/model/MapFile.h"
#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CUndoRedoAction)

CUndoRedoAction::CUndoRedoAction() : m_title("Unamed Action") {}

CUndoRedoAction::~CUndoRedoAction() = default;

bool CUndoRedoAction::WriteToFile(CFile* file, COrvexDoc*, int)
{
    MAP_WriteString(file, m_title);
    return true;
}

bool CUndoRedoAction::ReadFromFile(CFile* file, COrvexDoc*, int)
{
    const char* title = MAP_ReadString(file);
    m_title = title ? title : "";
    return !MAP_ReadFailed(file);
}

void CUndoRedoAction::ReconnectEntDefs(COrvexDoc*) {}

void CUndoRedoAction::GetStepNumbers(bool, std::vector<int>*, std::vector<int>*) {}

void CUndoRedoAction::ForEachHeldObject(const std::function<void(CMapObject*)>&) {}

void CUndoRedoAction::SetTitle(const char* title) { m_title = title ? title : ""; }

CUndoRedoAction* CUndoRedoAction::UndoRedoFromClass(int id)
{
    switch (id) {
    case kGeneric: return new CGenericUndoRedoAction;
    case kDeselect: return new CDeselectUndoRedoAction;
    case kCreate: return new CCreateUndoRedoAction;
    case kDelete: return new CDeleteUndoRedoAction;
    case kPaste: return new CPasteUndoRedoAction;
    case kLink: return new CLinkUndoRedoAction;
    case kUnlink: return new CUnlinkUndoRedoAction;
    default: return nullptr;
    }
}

CUndoRedoAction* CUndoRedoAction::ReadUndoRedoFromFile(CFile* file, COrvexDoc* doc, int version)
{
    const int id = MAP_ReadInt(file);
    if (MAP_ReadFailed(file))
        return nullptr;
    CUndoRedoAction* action = nullptr;
    if (doc && doc->GamePlugin())
        action = doc->GamePlugin()->NewUndoAction(id);
    if (!action)
        action = UndoRedoFromClass(id);
    if (!action)
        return nullptr;
    const bool read = action->ReadFromFile(file, doc, version);
    if (!read || MAP_ReadFailed(file)) {
        delete action;
        return nullptr;
    }
    return action;
}

bool CUndoRedoAction::WriteUndoRedoToFile(CFile* file, COrvexDoc* doc, int version, CUndoRedoAction* action)
{
    const MapWriteScope scope(MAP_ScopeName("undo step", action->GetTitle()).c_str());
    MAP_WriteInt(file, action->GetClass());
    return action->WriteToFile(file, doc, version);
}
