#pragma once
// A named set of map objects of one document that the user selects, hides
// and shows together. Membership is recorded twice: in the member array here
// (for the file and for finding gone members) and in each member's group UID
// (for selecting, hiding and showing).
#include <cstddef>
#include <cstdint>

#include "editor/model/CMapObject.h"
#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"

class CFile;
class COrvexDoc;

class CObjectGroup : public CLLObject {
public:
    CObjectGroup() = default;
    CObjectGroup(const CObjectGroup&) = delete;
    CObjectGroup& operator=(const CObjectGroup&) = delete;
    ~CObjectGroup() override;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    int GetUID() const { return m_uid; }
    void SetUID(int uid) { m_uid = uid; }
    HTREEITEM GetTreeItem() const { return m_treeItem; }
    void SetTreeItem(HTREEITEM item) { m_treeItem = item; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(COrvexDoc* doc, bool visible);
    bool IsMarked() const { return m_marked; }
    void SetMarked(bool marked) { m_marked = marked; }

    // The member array becomes the UIDs of the listed objects, in list order.
    void MakeList(CLinkedList<CMapObject>* list);
    // Every entry equal to uid becomes -1; the count stays.
    void RemoveObject(int uid);
    // True when no member exists any more; gone members' entries become -1.
    bool IsNullGroup(COrvexDoc* doc);
    // Dissolves the group: members lose their group UID and move to the
    // tree's root.
    void OrphanObjects(COrvexDoc* doc);
    bool IsSelected(COrvexDoc* doc);
    void SelectObjects(COrvexDoc* doc);
    void DeselectObjects(COrvexDoc* doc);

    // The group record. Writing answers false when the file failed; reading
    // answers false, leaving the group empty, for a damaged record.
    bool WriteToFile(CFile* file, int version);
    bool ReadFromFile(CFile* file, int version);

    int GetMemberCount() const { return m_memberCount; }
    const int32_t* GetMemberUIDs() const { return m_members; }
    // Replaces the member array with a copy of count UIDs.
    void SetMembers(const int32_t* uids, int count);

private:
    void FreeMembers();

    int32_t* m_members = nullptr;
    int32_t m_memberCount = 0;
    CString m_name;
    bool m_visible = true;
    int32_t m_uid = 0;
    HTREEITEM m_treeItem = nullptr;
    bool m_marked = false;
};
