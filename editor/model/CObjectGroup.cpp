#include "editor/model/CObjectGroup.h"

#include <memory>

#include "editor/model/COrvexDoc.h"
#include "editor/model/MapFile.h"
#include "editor/model/SdkAllocation.h"
#include "foundation/CFile.h"

ORVEX_SDK_ALLOCATION(CObjectGroup)

namespace {
// The document answers member lookups with a new[] array of count entries
// (null past the last match); holding it here frees it on every path. The
// array is a snapshot, so selecting or hiding members (which moves objects
// between the document's lists) never changes what is walked.
struct MemberArray {
    MemberArray(CMapObject** objects, int count) : objects(objects), count(objects ? count : 0) {}
    ~MemberArray() { delete[] objects; }
    MemberArray(const MemberArray&) = delete;
    MemberArray& operator=(const MemberArray&) = delete;
    CMapObject** begin() const { return objects; }
    CMapObject** end() const { return objects + count; }

    CMapObject** objects;
    int count;
};
}  // namespace

CObjectGroup::~CObjectGroup() { FreeMembers(); }

void CObjectGroup::FreeMembers()
{
    delete[] m_members;
    m_members = nullptr;
    m_memberCount = 0;
}

void CObjectGroup::SetName(const char* name) { m_name = name ? name : ""; }

void CObjectGroup::SetMembers(const int32_t* uids, int count)
{
    FreeMembers();
    if (!uids || count < 1)
        return;
    m_members = new int32_t[size_t(count)];
    for (int i = 0; i < count; ++i)
        m_members[i] = uids[i];
    m_memberCount = count;
}

void CObjectGroup::MakeList(CLinkedList<CMapObject>* list)
{
    FreeMembers();
    if (!list)
        return;
    int count = 0;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        ++count;
    if (count == 0)
        return;
    m_members = new int32_t[size_t(count)];
    int i = 0;
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        m_members[i++] = o->GetUID();
    m_memberCount = count;
}

void CObjectGroup::RemoveObject(int uid)
{
    for (int i = 0; i < m_memberCount; ++i)
        if (m_members[i] == uid)
            m_members[i] = -1;
}

bool CObjectGroup::IsNullGroup(COrvexDoc* doc)
{
    if (m_memberCount < 1)
        return true;
    bool anyFound = false;
    for (int i = 0; i < m_memberCount; ++i) {
        if (m_members[i] == -1)
            continue;
        if (doc->ObjectForUID(m_members[i]))
            anyFound = true;
        else
            m_members[i] = -1;
    }
    return !anyFound;
}

void CObjectGroup::OrphanObjects(COrvexDoc* doc)
{
    if (!m_members)
        return;
    for (int i = 0; i < m_memberCount; ++i) {
        if (m_members[i] == -1)
            continue;
        CMapObject* object = doc->ObjectForUID(m_members[i]);
        if (!object)
            continue;
        object->SetGroupUID(-1);
        if (object->CanAddToTree() && object->GetTreeItem()) {
            doc->Tree_DeleteItem(object->GetTreeItem());
            object->SetTreeItem(nullptr);
            doc->Tree_AddObject(object);
        }
    }
    FreeMembers();
}

bool CObjectGroup::IsSelected(COrvexDoc* doc)
{
    if (m_memberCount < 1)
        return false;
    CLinkedList<CMapObject>* unselected = doc->GetObjectList();
    for (CMapObject* o = unselected ? unselected->head : nullptr; o; o = static_cast<CMapObject*>(o->next))
        if (o->GetGroupUID() == m_uid)
            return false;
    return true;
}

void CObjectGroup::SelectObjects(COrvexDoc* doc)
{
    if (m_memberCount < 1)
        return;
    const MemberArray members(doc->GetObjectsForGroup(m_uid, m_memberCount, true, false), m_memberCount);
    for (CMapObject* object : members) {
        if (!object || object->IsSelected())
            continue;
        object->SetEntGroupCall(true);
        SelectThroughTop(doc, object, true);
    }
    for (CMapObject* object : members)
        if (object)
            object->SetEntGroupCall(false);
}

void CObjectGroup::DeselectObjects(COrvexDoc* doc)
{
    if (m_memberCount < 1)
        return;
    const MemberArray members(doc->GetObjectsForGroup(m_uid, m_memberCount, false, true), m_memberCount);
    for (CMapObject* object : members) {
        if (!object || !object->IsSelected())
            continue;
        object->SetEntGroupCall(true);
        SelectThroughTop(doc, object, false);
    }
    for (CMapObject* object : members)
        if (object)
            object->SetEntGroupCall(false);
}

void CObjectGroup::SetVisible(COrvexDoc* doc, bool visible)
{
    m_visible = visible;
    if (m_memberCount < 1)
        return;
    if (!visible)
        doc->ClearAllTrackPicks();
    const MemberArray members(doc->GetObjectsForGroup(m_uid, m_memberCount, true, true), m_memberCount);
    bool undoRecorded = false;
    for (CMapObject* object : members) {
        if (!object)
            continue;
        if (!visible && object->IsSelected()) {
            if (!undoRecorded) {
                doc->MakeUndoDeselectAction();
                undoRecorded = true;
            }
            SelectThroughTop(doc, object, false);
        }
        object->SetVisible(doc, visible);
        if (object->GetTreeItem())
            doc->Tree_SetItemState(object->GetTreeItem(), visible ? 3 : 2, object->GetName());
    }
}

bool CObjectGroup::WriteToFile(CFile* file, int)
{
    const MapWriteScope scope(MAP_ScopeName("group", m_name).c_str());
    MAP_WriteString(file, m_name);
    MAP_WriteInt(file, m_uid);
    MAP_WriteInt(file, m_visible ? 1 : 0);
    MAP_WriteInt(file, m_memberCount);
    for (int i = 0; i < m_memberCount; ++i)
        MAP_WriteInt(file, m_members[i]);
    return !file->HasFailed();
}

bool CObjectGroup::ReadFromFile(CFile* file, int)
{
    FreeMembers();
    SetName(MAP_ReadString(file));
    m_uid = MAP_ReadInt(file);
    m_visible = MAP_ReadInt(file) != 0;
    int count = 0;
    // The count is checked against the bytes left before anything is
    // allocated: a damaged count fails the read instead of a huge array.
    if (!MAP_ReadCount(file, &count, 4))
        return false;
    if (count > 0) {
        std::unique_ptr<int32_t[]> uids(new int32_t[size_t(count)]);
        for (int i = 0; i < count; ++i)
            uids[i] = MAP_ReadInt(file);
        if (MAP_ReadFailed(file))
            return false;
        m_members = uids.release();
        m_memberCount = count;
    }
    return !MAP_ReadFailed(file);
}
