#include "editor/model/CMapObject.h"

#include "editor/model/CEntity.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrientation.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/MapFile.h"
#include "editor/model/SdkAllocation.h"
#include "foundation/CFile.h"

#include <cmath>
#include <memory>

ORVEX_SDK_ALLOCATION(CMapObject)

namespace {
constexpr float kPi = 3.1415927f;
}  // namespace

CMapObject::CMapObject(const CMapObject& src)
    : CPickObject(src), CLLObject(), m_groupUID(src.m_groupUID), m_visible(src.m_visible)
{
}

CMapObject::~CMapObject()
{
    delete m_snapshot;
}

void CMapObject::SetUID(int uid)
{
    if (uid == m_uid)
        return;
    m_uid = uid;
    if (m_indexDoc)
        m_indexDoc->ReindexObject(this);
}

bool CMapObject::OnSelect(COrvexDoc* doc, CPickObject*)
{
    if (IsSelected())
        return false;
    if (!m_entOwnerCall) {
        if (CEntity* owner = GetOwner(doc)) {
            owner->SelectOwnedObjects(doc);
            return true;
        }
    }
    if (!m_entGroupCall && !doc->AreGroupsOpen()) {
        if (CObjectGroup* group = GetGroup(doc))
            group->SelectObjects(doc);
    }
    doc->AddObjectToSelection(this);
    if (doc->IsInTrackAnimationMode() && !m_inAnimMode)
        SetInAnimationMode(doc, true);
    return true;
}

bool CMapObject::OnDeselect(COrvexDoc* doc, CPickObject*)
{
    if (!IsSelected())
        return false;
    if (!m_entOwnerCall) {
        if (CEntity* owner = GetOwner(doc)) {
            owner->DeselectOwnedObjects(doc);
            return true;
        }
    }
    if (!m_entGroupCall && !doc->AreGroupsOpen()) {
        if (CObjectGroup* group = GetGroup(doc))
            group->DeselectObjects(doc);
    }
    doc->AddObjectToMap(this);
    if (doc->IsInTrackAnimationMode())
        SetInAnimationMode(doc, false);
    return true;
}

void CMapObject::UpdateOwnerContents(COrvexDoc*) {}

bool CMapObject::IsSelected() { return m_selected; }

void CMapObject::SetObjectWorldPos(const vec3&, COrvexDoc*) {}

void CMapObject::SetObjectTransform(const mat3x3& m, COrvexDoc*)
{
    if (!m_inAnimMode)
        return;
    // euler_from_matrix answers radians about Y, about Z, about X.
    const vec3 e = euler_from_matrix(m);
    m_animAngles.x += e.z / kPi * 180.0f;
    m_animAngles.y += e.x / kPi * 180.0f;
    m_animAngles.z += e.y / kPi * 180.0f;
}

void CMapObject::Nudge(const vec3& delta, COrvexDoc* doc) { MoveObject(AsTyped(delta), doc); }

void CMapObject::MoveObject(const dvec3& delta, COrvexDoc* doc)
{
    SetObjectWorldPos((dvec3(GetObjectWorldPos()) + delta).ToFloat(), doc);
}

void CMapObject::TurnObjectAbout(const dmat3x3& m, const dvec3& centre, COrvexDoc* doc)
{
    // The object turns about its position as it was before the turn; a
    // brush's position is its bounds' centre, which the turn itself moves.
    // Carried from the old position, every object of a selection turns about
    // the one centre, so the selection turns as one rigid body.
    const dvec3 before(GetObjectWorldPos());
    SetObjectTransform(m.ToFloat(), doc);
    const dvec3 offset = centre + m * (before - centre) - before;
    SetObjectWorldPos((dvec3(GetObjectWorldPos()) + offset).ToFloat(), doc);
}

void CMapObject::MirrorObjectAbout(const dvec3& point, const dvec3& normal, COrvexDoc*)
{
    FlipObject(point.ToFloat(), normal.ToFloat());
}

void CMapObject::ScaleObjectAbout(const dvec3& scale, const dvec3& centre, const dvec3& newMins, const dvec3& newMaxs,
                                  COrvexDoc* doc)
{
    vec3 mins, maxs;
    GetWorldMinsMaxs(&mins, &maxs);
    ScaleObject(scale.ToFloat(), centre.ToFloat(), mins, maxs, newMins.ToFloat(), newMaxs.ToFloat(), doc);
}

void CMapObject::GetExactWorldMinsMaxs(dvec3* mins, dvec3* maxs)
{
    vec3 a, b;
    GetWorldMinsMaxs(&a, &b);
    *mins = dvec3(a);
    *maxs = dvec3(b);
}

void CMapObject::ScaleObject(const vec3&, const vec3&, const vec3&, const vec3&, const vec3&, const vec3&, COrvexDoc*)
{
}

const char* CMapObject::GetName() { return m_name; }

void CMapObject::SetName(const char* name) { m_name = name ? name : ""; }

void CMapObject::SetShaderName(const char*, COrvexDoc*) {}

void CMapObject::RepaintShader(const char*, COrvexDoc*) {}

bool CMapObject::WriteToFile(CFile* file, COrvexDoc*, int)
{
    MAP_WriteString(file, m_name);
    MAP_WriteInt(file, m_uid);
    MAP_WriteInt(file, m_groupUID);
    MAP_WriteInt(file, m_visible ? 1 : 0);
    MAP_WriteInt(file, m_ownerUID);
    return !file->HasFailed();
}

bool CMapObject::ReadFromFile(CFile* file, COrvexDoc*, int)
{
    SetName(MAP_ReadString(file));
    SetUID(MAP_ReadInt(file));
    m_groupUID = MAP_ReadInt(file);
    m_visible = MAP_ReadInt(file) != 0;
    m_ownerUID = MAP_ReadInt(file);
    // A damaged record (a name longer than the reader holds, or data cut
    // short) is refused rather than read on with junk.
    return !MAP_ReadFailed(file);
}

CLinkedList<CObjProp>* CMapObject::GetPropList(COrvexDoc*) { return nullptr; }

void CMapObject::SetPropA(COrvexDoc*, CObjProp*) {}

void CMapObject::OnAddToMap(COrvexDoc*) { m_attached = true; }

void CMapObject::OnRemoveFromMap(COrvexDoc*) { m_attached = false; }

void CMapObject::OnAddToSelection(COrvexDoc*) { m_attached = true; }

void CMapObject::OnSetVisible(bool, COrvexDoc*) {}

int CMapObject::GetSubClass() { return 1; }

void CMapObject::CopyState(CMapObject* src, COrvexDoc*)
{
    if (!src || src == this)
        return;
    SetUID(src->GetUID());
    SetName(src->GetName());
    m_ownerUID = src->GetOwnerUID();
}

int CMapObject::GetNumRenderMeshes(CMapView*) { return 0; }

CRenderMesh* CMapObject::GetRenderMesh(int, CMapView*) { return nullptr; }

const char* CMapObject::GetRootName() { return "Object"; }

void CMapObject::SelectByShader(const char*, COrvexDoc*) {}

void CMapObject::FlipObject(const vec3&, const vec3&) {}

bool CMapObject::CanAddToTree() { return true; }

void CMapObject::SnapToGrid(float, bool, bool, bool) {}

void CMapObject::OnConnectToEntDefs(COrvexDoc*) {}

bool CMapObject::CheckObject(CString&, COrvexDoc*) { return false; }

int CMapObject::GetFilterState(COrvexDoc*, CObjectFilter*) { return kFilterKeep; }

void CMapObject::OnAnimationMode(COrvexDoc*, bool) {}

int CMapObject::GetObjectTypeBits() { return 0; }

void CMapObject::CopyObject(CMapObject*, COrvexDoc*) {}

void CMapObject::SetVisible(COrvexDoc* doc, bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    OnSetVisible(visible, doc);
}

CObjectGroup* CMapObject::GetGroup(COrvexDoc* doc)
{
    if (m_groupUID == -1 || !m_attached || !doc)
        return nullptr;
    return doc->GroupForUID(m_groupUID);
}

CEntity* CMapObject::GetOwner(COrvexDoc* doc)
{
    if (m_ownerUID == -1 || !m_attached || !doc)
        return nullptr;
    return dynamic_cast<CEntity*>(doc->ObjectForUID(m_ownerUID));
}

void CMapObject::SetInAnimationMode(COrvexDoc* doc, bool on)
{
    if (on == m_inAnimMode)
        return;
    m_inAnimMode = on;
    m_animAngles = vec3::zero;
    if (on) {
        TakeAnimSnapshot(doc);
        OnAnimationMode(doc, true);
    } else {
        OnAnimationMode(doc, false);
        if (m_snapshot)
            CopyObject(m_snapshot, doc);
        delete m_snapshot;
        m_snapshot = nullptr;
    }
}

void CMapObject::TakeAnimSnapshot(COrvexDoc* doc)
{
    delete m_snapshot;
    m_snapshot = Clone();
    if (m_snapshot)
        m_snapshot->CopyState(this, doc);
}

void CMapObject::RestoreAnimTransform(COrvexDoc* doc)
{
    if (!m_inAnimMode)
        return;
    m_animAngles = vec3::zero;
    // Without saved content the object is as it belongs already.
    if (m_snapshot)
        CopyObject(m_snapshot, doc);
    else
        TakeAnimSnapshot(doc);
}

void CMapObject::SetAnimTransform(COrvexDoc* doc, const vec3& position, const vec3& angles)
{
    // Only meaningful in animation mode: the pose is applied on top of the
    // content saved when the mode began or the object was last edited.
    if (!m_inAnimMode)
        return;
    if (!m_snapshot)
        TakeAnimSnapshot(doc);
    if (!m_snapshot)
        return;
    CopyObject(m_snapshot, doc);
    m_animAngles = angles;
    SetObjectWorldPos(position, doc);
    // Rz·Rx·Ry: the Y rotation acts first, then X, then Z.
    const mat3x3 ry = AxisRotation(sysAxisY, angles.y);
    const mat3x3 rx = AxisRotation(sysAxisX, angles.x);
    const mat3x3 rz = AxisRotation(sysAxisZ, angles.z);
    mat3x3 yx, m;
    matrix_mul(&yx, &ry, &rx);
    matrix_mul(&m, &yx, &rz);
    SetObjectTransform(m, doc);
    m_animAngles = angles;
}

void CMapObject::SettleAnimPose(COrvexDoc* doc)
{
    if (!m_inAnimMode || !m_snapshot)
        return;
    m_animAngles = vec3::zero;
    CopyObject(m_snapshot, doc);
    delete m_snapshot;
    m_snapshot = nullptr;
}

void CMapObject::WithoutAnimPose(COrvexDoc* doc, const std::function<void()>& fn)
{
    std::unique_ptr<CMapObject> posed = TakeOffAnimPose(doc);
    fn();
    PutOnAnimPose(doc, std::move(posed));
}

std::unique_ptr<CMapObject> CMapObject::TakeOffAnimPose(COrvexDoc* doc)
{
    std::unique_ptr<CMapObject> posed(m_inAnimMode && m_snapshot ? Clone() : nullptr);
    // CopyObject puts back only what a pose changes, so edits made during
    // the mode stay in what the caller sees.
    if (posed)
        CopyObject(m_snapshot, doc);
    return posed;
}

void CMapObject::PutOnAnimPose(COrvexDoc* doc, std::unique_ptr<CMapObject> posed)
{
    if (posed)
        CopyObject(posed.get(), doc);
}

void CMapObject::GetAnimAngles(vec3* out) const
{
    if (out)
        *out = m_animAngles;
}

void SelectThroughTop(COrvexDoc* doc, CMapObject* object, bool select)
{
    if (CPickObject* top = object->GetParent(false)) {
        if (select)
            top->Select(doc, object, false);
        else
            top->Deselect(doc, object, false);
    } else if (select) {
        object->OnSelect(doc, object);
    } else {
        object->OnDeselect(doc, object);
    }
}
