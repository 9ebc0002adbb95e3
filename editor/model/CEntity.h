#pragma once
// The editor's own map object (class id 2): a point with a class name, an
// origin, model angles, a texture name and typed keys, bound by class name to
// an entity definition of the document's game type. An entity whose
// definition is an owner stands for the brushes it owns by UID.
#include <cstdint>
#include <utility>
#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/CObjProp.h"
#include "editor/model/CObjectMenu.h"
#include "editor/model/CRenderMesh.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "foundation/EditMap.h"
#include "foundation/Math.h"

class CEntDef;
class CEntKey;
struct RTex_s;

class CEntity : public CMapObject {
public:
    // The context menu every entity shares: the texture items (shown
    // disabled), map checks, visibility and groups. It remembers the entity
    // and the view of its last popup.
    class CEntityParmsMenu : public CObjectMenu {
    public:
        void OnUpdateCmdUI(int id, CCmdUI* cmdUI) override;
        void OnMenuItem(int id) override;

        CEntity* m_entity = nullptr;
        CMapView* m_view = nullptr;
    };
    static CEntityParmsMenu m_EntityMenu;
    static bool m_bMenuCreated;

    // Mouse flag of a held Ctrl key.
    static constexpr int kMouseCtrl = 8;

    CEntity();
    // Copies the base part, names, position, owned UIDs and keys, then binds
    // to the definitions of the active document (none without one). Owned
    // brushes are not copied: the copy names the same UIDs.
    CEntity(const CEntity& src);
    CEntity& operator=(const CEntity&) = delete;
    ~CEntity() override;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

    // CMapObject
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override;
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override;
    vec3 GetObjectWorldPos() override;
    void SetObjectWorldPos(const vec3& pos, COrvexDoc* doc) override;
    void SetObjectTransform(const mat3x3& m, COrvexDoc* doc) override;
    void MoveObject(const dvec3& delta, COrvexDoc* doc) override;
    void TurnObjectAbout(const dmat3x3& m, const dvec3& centre, COrvexDoc* doc) override;
    void MirrorObjectAbout(const dvec3& point, const dvec3& normal, COrvexDoc* doc) override;
    void GetExactWorldMinsMaxs(dvec3* mins, dvec3* maxs) override;
    void SetShaderName(const char* name, COrvexDoc* doc) override;
    void RepaintShader(const char* name, COrvexDoc* doc) override;
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    // Reads into a new entity. A record whose counts the file cannot hold
    // marks the file damaged and answers false.
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    CLinkedList<CObjProp>* GetPropList(COrvexDoc* doc) override;
    void SetPropA(COrvexDoc* doc, CObjProp* source) override;
    void OnSetVisible(bool visible, COrvexDoc* doc) override;
    int GetClass() override { return kClassEntity; }
    int GetSubClass() override;
    CMapObject* Clone() override;
    const char* GetRootName() override;
    void SelectByShader(const char* name, COrvexDoc* doc) override;
    void FlipObject(const vec3& point, const vec3& normal) override;
    void SnapToGrid(float grid, bool x, bool y, bool z) override;
    void OnConnectToEntDefs(COrvexDoc* doc) override;
    bool CheckObject(CString& message, COrvexDoc* doc) override;
    void OnAnimationMode(COrvexDoc* doc, bool on) override;
    int GetObjectTypeBits() override { return 0; }
    int GetNumRenderMeshes(CMapView* view) override;
    CRenderMesh* GetRenderMesh(int index, CMapView* view) override;

    // CPickObject
    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    bool OnPopupMenu(CMapView* view, int x, int y, int flags, CPickObject* pick) override;

    const char* GetClassname() const { return m_className; }
    const char* GetShaderName() const { return m_shaderName; }
    // The definition's display name, else the class name.
    const char* GetDisplayName() const;
    CEntDef* GetEntDef() const { return m_entDef; }
    CLinkedList<CObjProp>* GetKeys() { return &m_keys; }
    vec3 GetAngles() const { return m_modelAngles; }
    // The "origin" key the entity was read or given with, if any. An entity
    // that owns brushes keeps it as the point the game places and turns them
    // by, and it moves, turns and mirrors with the entity; for one that owns
    // nothing it is the text of its position.
    CObjProp* OriginKey();
    // The position of an entity that owns nothing as map text: its origin
    // key's own text while that gives the position, else the shortest
    // decimals that give it back.
    CString PointOriginText();
    // The position as the edits made it, in doubles; its floats are the
    // position the views draw.
    dvec3 GetExactPosition() const;
    // Whether the entity owns nothing and its origin key is not three
    // numbers a map can place: the key is kept as read, and the entity does
    // not move, turn or mirror, nor count in the centre of a selection.
    bool OriginKeptAsRead();
    // Whether text is three numbers that single floats hold, as the games
    // read a point.
    static bool IsPointText(const char* text);
    // Whether text is three numbers of which one is no finite float
    // ("inf", "nan", "1e300"): no map can place what it says.
    static bool IsPointTextOutOfRange(const char* text);

    int* GetOwnedObjectUIDs(int* count);
    int GetOwnedCount() const { return m_ownedCount; }
    const int32_t* GetOwnedUIDs() const { return m_ownedUIDs; }
    void OwnObjectList(COrvexDoc* doc, CLinkedList<CMapObject>* list);
    void UnlinkOwnedObjects(COrvexDoc* doc);
    void RelinkOwnedObjects(COrvexDoc* doc);
    // Selects (deselects) every object the entity owns, and then the entity.
    void SelectOwnedObjects(COrvexDoc* doc);
    void DeselectOwnedObjects(COrvexDoc* doc);
    bool ObjectIsFirstOwned(CMapObject* object) const;

    // First key named name ignoring case; null for a null or empty name.
    static CEntKey* FindKey(CLinkedList<CEntKey>* keys, const char* name);
    // An entity from an importer's key list, bound; null for a null list.
    static CMapObject* MakeFromKeyList(COrvexDoc* doc, CLinkedList<CEntKey>* keys);
    // A new entity of the definition's class, bound, with the document's
    // selected texture. The caller adds it to the document.
    static CMapObject* MakeEntity(COrvexDoc* doc, void* definition);

    // The meshes as built (tests read them).
    CRenderMesh* GetBoxMesh() { return &m_boxMesh; }
    // Replaces the owned UIDs with a copy (tools that replace owned objects
    // by others, such as carving, keep the list in step with it).
    void SetOwnedUIDs(const int32_t* uids, int count);
    CRenderMesh* GetIconMesh() { return &m_iconMesh; }
    CRenderMesh* GetSolidLightBox() { return &m_solidLightBox; }
    CRenderMesh* GetWireLightBox() { return &m_wireLightBox; }
    bool LightBoxesValid() const { return m_lightBoxesValid; }
    bool IsDragging() const { return m_dragging; }
    int GetIconImage() const { return m_iconImage; }
    RTex_s* GetIconTexture() const { return m_iconTexture; }

protected:
    void CopyObject(CMapObject* src, COrvexDoc* doc) override;
    vec3 GetModelAngles();
    static void CopyPropList(CLinkedList<CObjProp>* from, CLinkedList<CObjProp>* to);
    void SetupProps(CLinkedList<CObjProp>* definitionKeys);
    // The names of keys that give a setting another key also gives, in
    // list order; after a merge the keys of each such setting are put back
    // in that order.
    static std::vector<CString> StandInOrder(CLinkedList<CObjProp>* keys);
    void KeepStandInOrder(const std::vector<CString>& order);
    void SetupIconMesh();
    void SetupLightBoxMesh();
    void UpdateBoxMesh();
    // Fills both tangent arrays of a triangle mesh from its positions,
    // normals and texture coordinates.
    static void GenTriMeshTXSpaceVecs(CRenderMesh* mesh);
    static void MakeEntityMenu();

private:
    void ForgetIcon();
    void SetupBoxMesh();
    void FaceIcon(CMapView* view);
    void MovedOrigin();
    // After the position moved by the edit: the key of an entity that owns
    // brushes goes where the edit takes it, that of one that owns nothing
    // follows the position.
    void CarryOriginKey(const EditMap& edit);
    // Takes the position an exact edit gives.
    void SetExactPosition(const dvec3& position);
    // The facing the game reads, turned by m or mirrored across normal:
    // the facing keys the entity gives, or else its definition's, and a
    // model's rotation key with the model angles.
    void TurnFacings(const dmat3x3& m, COrvexDoc* doc);
    void MirrorFacings(const dvec3& normal, COrvexDoc* doc);
    // The keys that give the facing, with how the game reads each.
    std::vector<std::pair<CObjProp*, int>> FacingKeys();
    // How the game reads key as a facing (a FacingKind), or -1: not one.
    int FacingKindOf(CObjProp* key);
    void TurnModelAngles(const dmat3x3* turn, const dvec3* mirror, COrvexDoc* doc);
    void KeepOriginKeyInStep();
    void TakeModelAnglesFromKeys(COrvexDoc* doc);
    bool IsOwnerDef() const;
    bool IsSkeletal() const;
    CObjProp* RotationKey();
    void WriteRotationKey(CObjProp* key, const vec3& angles) const;
    void TellPropChanged(COrvexDoc* doc, const char* name, bool select);

    bool m_dragging = false;
    bool m_lightBoxesValid = false;
    CString m_className;
    CString m_shaderName;
    CEntDef* m_entDef = nullptr;  // borrowed from the game type
    int32_t m_ownedCount = 0;
    int32_t* m_ownedUIDs = nullptr;  // owned array of m_ownedCount UIDs
    int32_t m_iconImage = -1;
    int32_t m_iconLock = -1;
    RTex_s* m_iconTexture = nullptr;
    CRenderMesh m_boxMesh;
    CRenderMesh m_iconMesh;
    CRenderMesh m_solidLightBox;
    CRenderMesh m_wireLightBox;
    vec3 m_modelAngles;
    vec3 m_origin;
    // The exact position while m_origin is its floats; a position set in
    // floats alone is its own exact value.
    dvec3 m_exact;
    vec3 m_meshOrigin;
    CLinkedList<CObjProp> m_keys{true};
};
