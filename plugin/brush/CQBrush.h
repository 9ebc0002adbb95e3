#pragma once
// The plug-in's map object: one convex polyhedron of the map, held as a vertex
// array and a face array. Every face carries its own texture, alignment and
// Quake 2 numbers. The editor reaches a brush only through the CMapObject
// operations; the plug-in's own code uses the fields directly.
#include <memory>
#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/CObjProp.h"
#include "editor/model/CRenderMesh.h"
#include "foundation/CLinkedList.h"
#include "foundation/Math.h"

class CShader;
class COrvexDoc;
class CMapView;
class CQBrushHandle_Manipulator;
class CQBrushVertex_Manipulator;

class CQBrush : public CMapObject {
public:
    class BrushFace_t;         // plugin/brush/CQBrushFace.h
    struct BrushPlane_t;       // plugin/brush/CQBrushPlane.h
    class BrushFaceChange_t;   // plugin/brush/CQBrushFaceChange.h
    class CQBrushParmsMenu;    // plugin/brush/CQBrushParmsMenu.h

    // The game that made the brush; Quake 2 behaviour is tied to kQuake2.
    enum GameKind { kQuake = 0, kQuake2 = 1, kQuake3 = 2 };

    // Working storage of the builder is fixed, so these are hard limits.
    static constexpr int kMaxPlanes = 256;
    static constexpr int kMaxVertices = 1024;
    static constexpr int kMinFaces = 4;
    // Equal planes: distances and each normal component within these.
    static constexpr float kPlaneDistEpsilon = 0.001f;
    static constexpr float kPlaneNormalEpsilon = 0.000001f;
    // A point closer than this to a plane lies on it.
    static constexpr float kOnPlaneEpsilon = 0.01f;
    // Winding points this close on every axis become one brush vertex.
    static constexpr float kVertexMergeEpsilon = 0.9f;
    // The merge distance for brushes read from map text, whose faces are
    // the text's exact planes: the builder works each corner out in double
    // precision from them, so corners that are one point agree within the
    // single floats that hold them (under 0.008 unit anywhere inside a
    // game's world), and corners farther apart are distinct points of their
    // faces' planes: a face 0.125 unit wide is a face of the brush.
    static constexpr float kReadMergeEpsilon = 0.01f;
    static constexpr float kBaseWindingSize = 999999.0f;

    // The data version of the brush record the plug-in writes, the first
    // that keeps each face's whole-number face-line points, and the first
    // that also keeps decimal ones and the face line's alignment numbers,
    // and the first that keeps the Quake 2 numbers as the face line gave
    // them (or that it gave none).
    static constexpr int kDataVersion = 5;
    static constexpr int kLinePointsDataVersion = 3;
    static constexpr int kDecimalPointsDataVersion = 4;
    static constexpr int kLineNumbersDataVersion = 5;

    // Quake 2 bits the brush code tests.
    static constexpr int kSurfNoDraw = 0x80;
    static constexpr int kSurfHint = 0x100;
    static constexpr int kSurfSkip = 0x200;
    static constexpr int kContentsAreaPortal = 0x8000;
    static constexpr int kContentsPlayerClip = 0x10000;
    static constexpr int kContentsMonsterClip = 0x20000;

    // Wire and shaded colours of the render mesh.
    static constexpr uint32_t kColor2DFree = 0xff400040u;
    static constexpr uint32_t kColor3DFree = 0xffddddddu;
    static constexpr uint32_t kColorOwned = 0xff00ffffu;
    static constexpr uint32_t kColorWhite = 0xFFFFFFFFu;

    explicit CQBrush(int gameKind);
    // The copy Clone makes: faces, points and vertices of its own, shaders
    // resolved again, no handles, a render mesh made when first drawn.
    CQBrush(const CQBrush& src);
    CQBrush& operator=(const CQBrush&) = delete;
    ~CQBrush() override;

    // CMapObject
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override;
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override;
    vec3 GetObjectWorldPos() override;
    void SetShaderName(const char* name, COrvexDoc* doc) override;
    void RepaintShader(const char* name, COrvexDoc* doc) override;
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    CLinkedList<CObjProp>* GetPropList(COrvexDoc* doc) override;
    void SetPropA(COrvexDoc* doc, CObjProp* prop) override;
    void OnAddToMap(COrvexDoc* doc) override;
    void OnRemoveFromMap(COrvexDoc* doc) override;
    void OnAddToSelection(COrvexDoc* doc) override;
    void OnSetVisible(bool visible, COrvexDoc* doc) override;
    int GetClass() override { return kClassBrush; }
    int GetSubClass() override;
    CMapObject* Clone() override;
    void CopyState(CMapObject* src, COrvexDoc* doc) override;
    int GetNumRenderMeshes(CMapView* view) override { return 1; }
    CRenderMesh* GetRenderMesh(int index, CMapView* view) override;
    const char* GetRootName() override { return "brush"; }
    void SelectByShader(const char* name, COrvexDoc* doc) override;
    int GetFilterState(COrvexDoc* doc, CObjectFilter* filter) override { return kFilterShow; }
    int GetObjectTypeBits() override;
    // Editing (CQBrushTransform.cpp, CQBrushMouse.cpp, CQBrushCheck.cpp).
    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    bool OnPopupMenu(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void UpdateOwnerContents(COrvexDoc* doc) override;
    void SetObjectWorldPos(const vec3& pos, COrvexDoc* doc) override;
    void SetObjectTransform(const mat3x3& m, COrvexDoc* doc) override;
    void MoveObject(const dvec3& delta, COrvexDoc* doc) override;
    void TurnObjectAbout(const dmat3x3& m, const dvec3& centre, COrvexDoc* doc) override;
    void MirrorObjectAbout(const dvec3& point, const dvec3& normal, COrvexDoc* doc) override;
    void ScaleObjectAbout(const dvec3& scale, const dvec3& centre, const dvec3& newMins, const dvec3& newMaxs,
                          COrvexDoc* doc) override;
    // The corners as the face-line points give them, in doubles; a corner
    // of faces that keep no points is its floats.
    void GetExactWorldMinsMaxs(dvec3* mins, dvec3* maxs) override;
    // Each vertex where the planes of the faces that keep points meet, in
    // doubles, where that is within the import's merge of the vertex; else
    // the vertex's floats.
    void GetExactCorners(std::vector<dvec3>* out) const;
    void ScaleObject(const vec3& scale, const vec3& centre, const vec3& oldMins, const vec3& oldMaxs,
                     const vec3& newMins, const vec3& newMaxs, COrvexDoc* doc) override;
    void FlipObject(const vec3& origin, const vec3& axis) override;
    void SnapToGrid(float grid, bool x, bool y, bool z) override;
    bool CheckObject(CString& message, COrvexDoc* doc) override;

    // Mouse flag bits as the views pass them; Alt sets the sign bit.
    static constexpr int kFlagShift = 4;
    static constexpr int kFlagControl = 8;
    static bool AltDown(int flags) { return flags < 0; }
    // A scaled vertex this close to a new bound lies on it.
    static constexpr float kScaleSnapDistance = 1.5f;

    // The primitives (CQBrushPrimitives.cpp): 256 units high round the
    // origin, in the document's game and selected texture; null when the
    // user cancelled or the side count was refused.
    static CQBrush* MakeCube(COrvexDoc* doc);
    static CQBrush* MakeCylinder(COrvexDoc* doc);
    static CQBrush* MakeCone(COrvexDoc* doc);
    // The brushes of n sides without asking (n from 3 to 96).
    static CQBrush* MakeCylinderOfSides(COrvexDoc* doc, int sides);
    static CQBrush* MakeConeOfSides(COrvexDoc* doc, int sides);

    // The wall pieces of brush, depth thick inside each face, appended to
    // out in the order made (BrushCSG.cpp). Where the walls would meet and
    // leave no inside, out gets one piece: a copy of the whole brush.
    static void Hollow(const CQBrush* brush, int depth, CLinkedList<CMapObject>* out);

    // Bounds, render mesh and face selection. The render mesh is made when
    // GetRenderMesh is first called and made again at the next call after a
    // change, so a brush that is never drawn (an undo copy, a part built and
    // carved away) carries none. The four calls below say what changed; each
    // only marks the mesh out of date.
    void ComputeBounds();
    void BuildRenderMesh();        // faces or corners
    void UpdateRenderVerts();      // vertex positions or face planes
    void UpdateRenderTexCoords();  // corner st or face shaders
    void UpdateRenderTangents();
    // True once GetRenderMesh made the mesh and nothing changed since.
    bool IsRenderMeshCurrent() const { return !m_meshStale; }
    void SelectAllFaces();
    void DeselectAllFaces();
    void SetFaceSelected(int index, bool selected);

    // Face planes, projection and texture operations.
    void ComputeFacePlanes();
    static void TextureAxisFromPlane(const vec3& normal, vec3* sAxis, vec3* tAxis);
    // The row of the base-axis table the game's compiler picks for a plane
    // of this unit normal: Quake's and Quake 2's take the first row of the
    // largest dot product, Quake 3's a later row only when it is larger by
    // more than 0.0001, in the single floats it works in.
    static int BaseAxisRowOfNormal(const double normal[3], int gameKind);
    // The name the game gives a texture it lacks: what a face gets when no
    // texture is there to give it, so that its face line still has a name.
    static const char* MissingTextureName(int gameKind);
    // After vertices moved: bounds, planes, texture coordinates unless the
    // texture is locked (or project is false: an edit whose face-line carry
    // projects the faces once their new points are set), then the render
    // mesh.
    void UpdateGeometry(bool project = true);
    // After vertices moved one by one from before (a step of a vertex drag,
    // with the geometry brought up to date): whether the brush is still a
    // convex solid whose every face is flat once each face the step bent is
    // split into flat faces. With apply, the bent faces are split: the first
    // piece of each in its place, the others after the last face, so every
    // face line the export writes is a face the views show. False, with
    // nothing changed, where no split keeps the brush convex.
    bool FlattenBentFaces(const std::vector<vec3>& before, bool apply);
    // After such a step: two faces with a corner that moved, the same
    // texture and a common edge, that now lie on one plane, become one face
    // (the first of the two), so no two faces of the brush say one plane.
    void JoinFlatFaces(const std::vector<vec3>& before);
    // UpdateGeometry after vertices moved one by one from before, but a
    // face none of whose corners moved keeps its plane.
    void UpdateMovedGeometry(const std::vector<vec3>& before);
    // doc null: the active document.
    void UpdateSpecialShaders(COrvexDoc* doc);
    int DefaultContentsFromTexture(bool selectedOnly);
    int DefaultSurfaceFromTexture(bool selectedOnly);
    void DefaultValueFromTexture(bool selectedOnly);
    int GetContents() const;
    int GetSurfaceFlags() const;
    void ClearContents();
    void ClearSurfaceFlags();
    void SetAreaportalContents();
    void SetShaderAllFaces(const char* name);
    void PaintFaces(const char* name, CShader* shader);
    // List-walk callback: applies change (a const BrushFaceChange_t*) to the
    // selected faces of object when it is a brush; always 0 (go on).
    static int ApplyFaceChangeCallback(CMapObject* object, void* change, void* unused);

    // The handles of a selected brush in vertex-edit mode.
    void CreateVertexManipulators(COrvexDoc* doc);
    void DestroyVertexManipulators(COrvexDoc* doc);
    static int CreateVertexManipulatorsCallback(CMapObject* object, void* doc, void* unused);
    static int DestroyVertexManipulatorsCallback(CMapObject* object, void* doc, void* unused);

    // The geometry core. A new brush, or null when the planes do not close a
    // bounded region of at least four faces or need more than kMaxPlanes
    // planes or kMaxVertices vertices. Texture coordinates, bounds and the
    // render mesh are left to the caller. mergedAway, when given, gets the
    // number of faces the vertex merge took: planes that bound the solid
    // whose corners merged to fewer than three. mergeEpsilon: the distance
    // on every axis within which corners become one vertex.
    static CQBrush* BrushFromPlanes(const BrushPlane_t* planes, int gameKind, int count, int* mergedAway = nullptr,
                                    float mergeEpsilon = kVertexMergeEpsilon);
    // front: the part with normal . p >= d, back: the part with normal . p <= d;
    // either may be null. The brush is not changed.
    static void SplitByPlane(const CQBrush* brush, const BrushPlane_t& plane, CQBrush** front, CQBrush** back);
    // Index of the first pool vertex within eps of point on every axis, else
    // the point appended; -1 when the pool already holds kMaxVertices.
    static int FindOrAddVertex(int& count, const vec3& point, vec3* pool, float eps);
    // A square of half-size kBaseWindingSize in the plane, its corners running
    // so that the plane computed back from the first three is the plane.
    static bool BaseWindingForPlane(const plane3& plane, vec3 out[4]);
    // The part of the winding behind the plane (empty when none is).
    static void ClipWinding(const std::vector<vec3>& in, const plane3& plane, std::vector<vec3>& out);
    // The parts in front of and behind the plane; a winding on the plane goes
    // to the back.
    static void SplitWinding(const std::vector<vec3>& in, const plane3& plane, std::vector<vec3>& front,
                             std::vector<vec3>& back);

    // Fields after the base.
    vec3 m_origin;
    vec3 m_mins;
    vec3 m_maxs;
    bool m_lockTexture = false;
    bool m_selectionDrag = false;
    bool m_faceDrag = false;
    bool m_faceDragMoving = false;
    bool m_textureUndoOpened = false;
    // Whether the last SnapToGrid left the brush as it was, because the snap
    // would have taken a face's area or turned a face round.
    bool m_snapRefused = false;
    int m_pressY = 0;
    int m_gameKind;
    // Links the selected faces' own properties; owns nothing.
    CLinkedList<CObjProp> m_propList{false};
    // Owned by the document's handle lists while the brush is shown in the map.
    CQBrushHandle_Manipulator* m_pickHandle = nullptr;
    int m_vertexCount = 0;
    std::unique_ptr<vec3[]> m_vertices;
    int m_faceCount = 0;
    std::unique_ptr<BrushFace_t[]> m_faces;
    int m_vertexHandleCount = 0;
    // The array is the brush's; the handles are the document's.
    std::unique_ptr<CQBrushVertex_Manipulator*[]> m_vertexHandles;

protected:
    void CopyObject(CMapObject* src, COrvexDoc* doc) override;

private:
    // The vertices moved, with the geometry brought up to date; the
    // face-line points, and with them the projection, are the caller's.
    void MoveVertices(const vec3& delta);
    void MarkRenderMeshStale() { m_meshStale = true; }
    // The planes of the faces which marks, from their corners; the others
    // keep theirs.
    void ComputePlanesOf(const std::vector<char>& which);
    // A brush out of the map or hidden is not drawn: its mesh goes until the
    // next draw asks for it.
    void ReleaseRenderMesh();
    int CornerCount() const;
    void MakeRenderMesh();
    bool MeshLayoutMatchesFaces(int cornerCount) const;
    void AllocMeshForFaces(int cornerCount);
    void FillMeshFromFaces();
    void FillMeshTangents();

    // While a move or a turn passes through SetObjectWorldPos and
    // SetObjectTransform: the amount the move was given, and whether the
    // turn carries the face-line points itself.
    const dvec3* m_moveAmount = nullptr;
    bool m_carryingPoints = false;

    // Read through GetRenderMesh, which brings it up to date first.
    CRenderMesh m_mesh;
    bool m_meshStale = true;
    // The face array the mesh's polygons were made from.
    const BrushFace_t* m_meshFaces = nullptr;
    int m_meshFaceCount = 0;

    void CopyGeometryFrom(const CQBrush& src, COrvexDoc* doc);
    void ReplaceFaces(std::unique_ptr<BrushFace_t[]> faces, int count);
    void ReleasePickHandle(COrvexDoc* doc);
    void AddPickHandle(COrvexDoc* doc);
    bool ReadVertices(CFile* file);
    bool ReadFaces(CFile* file, COrvexDoc* doc, int version);
};
