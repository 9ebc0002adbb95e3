#pragma once
// Base of every object stored in a map (entities in the editor, brushes in the
// plug-in). It carries the object's identity, name, group and owner links,
// selection and visibility state and the track-animation snapshot, and
// declares the operations through which the document, the views and the
// native file handle objects without knowing their classes.
#include <functional>
#include <memory>

#include "editor/model/CPickObject.h"
#include "foundation/CLLObject.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "foundation/Math.h"
#include "foundation/dmat3x3.h"
#include "foundation/dvec3.h"

class CFile;
class CObjProp;
class CObjectGroup;
class CObjectFilter;
class CRenderMesh;
class CEntity;

// Opaque handle of an item of the object and group tree.
struct OrvexTreeItem;
typedef OrvexTreeItem* HTREEITEM;

class CMapObject : public CPickObject, public CLLObject {
public:
    // Class ids used by the file and the object factories.
    enum ObjectClass { kClassBrush = 1, kClassEntity = 2 };
    // Answers of GetFilterState.
    enum FilterState { kFilterKeep = 0, kFilterHide = 1, kFilterShow = 2 };

    CMapObject() = default;
    // Copies parent, view flags, visibility and group UID only: the copy has
    // no identity, name, owner, tree item, holder or snapshot of its own.
    CMapObject(const CMapObject& src);
    // Assignment would share the owned snapshot and name.
    CMapObject& operator=(const CMapObject&) = delete;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // slot 0: deletes the snapshot; the holder list unlinks the object first.
    ~CMapObject() override;
    // slots 1-8
    bool OnSelect(COrvexDoc* doc, CPickObject* pick) override;
    bool OnDeselect(COrvexDoc* doc, CPickObject* pick) override;
    // (OnMouseDown .. OnPopupMenu keep the pick object's defaults)
    // slot 9
    virtual void UpdateOwnerContents(COrvexDoc* doc);
    // slot 10
    virtual bool IsSelected();
    // slots 11-13
    virtual void GetWorldMinsMaxs(vec3* mins, vec3* maxs) = 0;
    virtual void GetObjectMinsMaxs(vec3* mins, vec3* maxs) = 0;
    virtual vec3 GetObjectWorldPos() = 0;
    // slots 14-17
    virtual void SetObjectWorldPos(const vec3& pos, COrvexDoc* doc);
    virtual void SetObjectTransform(const mat3x3& m, COrvexDoc* doc);
    virtual void Nudge(const vec3& delta, COrvexDoc* doc);
    virtual void ScaleObject(const vec3& scale, const vec3& origin, const vec3& boundA, const vec3& boundB,
                             const vec3& newMins, const vec3& newMaxs, COrvexDoc* doc);
    // slots 18-21
    virtual const char* GetName();
    virtual void SetName(const char* name);
    virtual void SetShaderName(const char* name, COrvexDoc* doc);
    virtual void RepaintShader(const char* name, COrvexDoc* doc);
    // slots 22-23: the base record; subclasses write and read theirs after it.
    virtual bool WriteToFile(CFile* file, COrvexDoc* doc, int version);
    virtual bool ReadFromFile(CFile* file, COrvexDoc* doc, int version);
    // slots 24-25
    virtual CLinkedList<CObjProp>* GetPropList(COrvexDoc* doc);
    virtual void SetPropA(COrvexDoc* doc, CObjProp* prop);
    // slots 26-29
    virtual void OnAddToMap(COrvexDoc* doc);
    virtual void OnRemoveFromMap(COrvexDoc* doc);
    virtual void OnAddToSelection(COrvexDoc* doc);
    virtual void OnSetVisible(bool visible, COrvexDoc* doc);
    // slots 30-33
    virtual int GetClass() = 0;
    virtual int GetSubClass();
    virtual CMapObject* Clone() = 0;
    virtual void CopyState(CMapObject* src, COrvexDoc* doc);
    // slots 34-35
    virtual int GetNumRenderMeshes(CMapView* view);
    virtual CRenderMesh* GetRenderMesh(int index, CMapView* view);
    // slots 36-45
    virtual const char* GetRootName();
    virtual void SelectByShader(const char* name, COrvexDoc* doc);
    virtual void FlipObject(const vec3& point, const vec3& normal);
    virtual bool CanAddToTree();
    virtual void SnapToGrid(float grid, bool x, bool y, bool z);
    virtual void OnConnectToEntDefs(COrvexDoc* doc);
    virtual bool CheckObject(CString& message, COrvexDoc* doc);
    virtual int GetFilterState(COrvexDoc* doc, CObjectFilter* filter);
    virtual void OnAnimationMode(COrvexDoc* doc, bool on);
    virtual int GetObjectTypeBits();
    // slots 47-48: a move by delta (a drag, a nudge, a typed amount, a
    // paste), and a turn by m about centre, each the edit's one exact value
    // in doubles. An object that keeps positions more exactly than its floats
    // (a brush's face-line points, an entity's origin) takes the amount
    // itself rather than the position it leads to; by default they set the
    // position, and turn the object and carry its position round.
    virtual void MoveObject(const dvec3& delta, COrvexDoc* doc);
    virtual void TurnObjectAbout(const dmat3x3& m, const dvec3& centre, COrvexDoc* doc);
    // slots 49-51: the mirror in the plane through point across normal (by
    // default FlipObject); the scale by factors about centre onto the new
    // bounds (by default ScaleObject, whose centre then stays where it is);
    // and the bounds of the exact geometry, which the float bounds may miss
    // by a step (by default those float bounds).
    virtual void MirrorObjectAbout(const dvec3& point, const dvec3& normal, COrvexDoc* doc);
    virtual void ScaleObjectAbout(const dvec3& scale, const dvec3& centre, const dvec3& newMins, const dvec3& newMaxs,
                                  COrvexDoc* doc);
    virtual void GetExactWorldMinsMaxs(dvec3* mins, dvec3* maxs);

    int GetUID() const { return m_uid; }
    // A new UID reaches the index of the document that holds the object.
    void SetUID(int uid);
    int GetGroupUID() const { return m_groupUID; }
    void SetGroupUID(int uid) { m_groupUID = uid; }
    int GetOwnerUID() const { return m_ownerUID; }
    void SetOwnerUID(int uid) { m_ownerUID = uid; }
    HTREEITEM GetTreeItem() const { return m_treeItem; }
    void SetTreeItem(HTREEITEM item) { m_treeItem = item; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(COrvexDoc* doc, bool visible);
    bool IsAttached() const { return m_attached; }
    void SetEntOwnerCall(bool on) { m_entOwnerCall = on; }
    void SetEntGroupCall(bool on) { m_entGroupCall = on; }
    bool GetEntOwnerCall() const { return m_entOwnerCall; }
    bool GetEntGroupCall() const { return m_entGroupCall; }
    CObjectGroup* GetGroup(COrvexDoc* doc);
    CEntity* GetOwner(COrvexDoc* doc);

    // The document's list bookkeeping: the list that holds the object and
    // whether that is the selection list.
    CLinkedList<CMapObject>* GetHolder() const { return m_holder; }
    void SetHolder(CLinkedList<CMapObject>* holder) { m_holder = holder; }
    void SetSelected(bool selected) { m_selected = selected; }
    // The document whose UID index holds the object, and under which UID.
    COrvexDoc* GetIndexDoc() const { return m_indexDoc; }
    int GetIndexedUID() const { return m_indexedUID; }
    void SetIndexed(COrvexDoc* doc, int uid)
    {
        m_indexDoc = doc;
        m_indexedUID = uid;
    }

    // Track animation: a pose is applied on top of the content saved when the
    // mode was entered, and leaving the mode restores that content.
    bool IsInAnimationMode() const { return m_inAnimMode; }
    void SetInAnimationMode(COrvexDoc* doc, bool on);
    void RestoreAnimTransform(COrvexDoc* doc);
    void SetAnimTransform(COrvexDoc* doc, const vec3& position, const vec3& angles);
    void GetAnimAngles(vec3* out) const;
    // The saved content; null outside the mode, and in it while the object
    // is as it belongs (no pose since its last edit).
    CMapObject* GetAnimSnapshot() const { return m_snapshot; }
    // An edit that is an undo step is about to change the object: its pose
    // comes off for good and the saved content goes, so the edit is made on
    // the object as it belongs and the mode's end never takes it back. The
    // next pose saves the content again.
    void SettleAnimPose(COrvexDoc* doc);
    // Runs fn on the object as it is outside its animation pose (what a
    // save or an undo step must keep), then poses it again; outside
    // animation mode it only runs fn.
    void WithoutAnimPose(COrvexDoc* doc, const std::function<void()>& fn);
    // The two halves of WithoutAnimPose, for a walk over many objects:
    // TakeOffAnimPose returns the pose to give back (null outside the
    // mode), PutOnAnimPose gives it back.
    std::unique_ptr<CMapObject> TakeOffAnimPose(COrvexDoc* doc);
    void PutOnAnimPose(COrvexDoc* doc, std::unique_ptr<CMapObject> posed);

protected:
    // slot 46: restores the content of src, an object of the same class.
    virtual void CopyObject(CMapObject* src, COrvexDoc* doc);
    // Saves the object's present content as the one a pose starts from.
    void TakeAnimSnapshot(COrvexDoc* doc);

    int m_uid = -1;
    int m_groupUID = -1;
    int m_ownerUID = -1;
    CString m_name;
    HTREEITEM m_treeItem = nullptr;
    CLinkedList<CMapObject>* m_holder = nullptr;
    COrvexDoc* m_indexDoc = nullptr;
    int m_indexedUID = -1;
    bool m_selected = false;
    bool m_visible = true;
    bool m_attached = false;
    bool m_entOwnerCall = false;
    bool m_entGroupCall = false;
    vec3 m_animAngles;
    bool m_inAnimMode = false;
    CMapObject* m_snapshot = nullptr;
};

// Hands a selection change to the object's top-most ancestor when it has a
// parent, otherwise to the object itself (groups and entities select their
// members this way).
void SelectThroughTop(COrvexDoc* doc, CMapObject* object, bool select);
