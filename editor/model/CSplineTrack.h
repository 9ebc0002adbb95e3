#pragma once
// A path for animating the camera or the selected objects: a chain of cubic
// Bezier segments with a duration each, and three time-sorted key lists for
// rotation, field of view and events. Times are milliseconds. The track
// draws its segments as line strips, offers a segment menu (split, delete)
// and, while selected, shows a handle on every control point.
//
// The handles belong to the document's handle list alone; the track keeps
// plain pointers to them and frees them when it leaves the document, so
// neither the document's teardown nor an undo step that replaces the track
// can leave a handle pointing into freed segments.
#include <memory>
#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/CObjectMenu.h"
#include "editor/model/CSplineKeyFrame.h"
#include "editor/model/CSplineSegment.h"
#include "foundation/CLinkedList.h"

class CManipulator;
class CRenderMesh;
struct EditMap;

class CSplineTrack : public CMapObject {
public:
    // Map-object class of the native file and the class masks.
    static constexpr int kClassSplineTrack = 4;
    enum KeyKind { kRotationKeys = 0, kFieldOfViewKeys = 1, kEventKeys = 2 };
    // EditKeyFrame flags.
    enum EditFlags { kEditValue = 1, kEditText = 2, kEditTime = 4 };
    // Items of the segment menu.
    enum MenuItems { kMenuSplit = 2, kMenuDelete = 3, kMenuAnimate = 4 };

    class CSplineParmsMenu : public CObjectMenu {
    public:
        CSplineParmsMenu();
        void OnUpdateCmdUI(int id, CCmdUI* cmdUI) override;
        void OnMenuItem(int id) override;

        CSplineTrack* m_pTrack = nullptr;
        CSplineSegment* m_pSegment = nullptr;
        CMapView* m_pView = nullptr;
    };

    CSplineTrack();
    // Copies segments, keys and the motion flag; the selected segment is
    // the copy's segment at the same place. No meshes or handles.
    CSplineTrack(const CSplineTrack& src);
    ~CSplineTrack() override;

    // --- times and keys
    int GetTotalTime();
    void RecalcSegmentTimes();
    // Every segment and key time times factor, truncated (in double: the
    // scaled total is never above the old total times factor).
    void ScaleTimes(double factor);
    CLinkedList<CSplineKeyFrame>* GetKeyList(int kind);
    void AddKeyFrame(int kind, int time, const vec3& value, const char* text);
    bool KeyFrameExists(int kind, int time);
    void RemoveKeyFrame(int kind, int time);
    void EditKeyFrame(int kind, int keyTime, int newTime, const vec3& value, const char* text, int flags);
    CSplineSegment* FindSegment(int time);
    void Evaluate(int time, vec3* position, vec3* angles, float* fov);

    // --- segments
    CLinkedList<CSplineSegment>* GetSegments() { return &m_Segments; }
    // Appends a segment (the track becomes its pick parent) and returns it.
    CSplineSegment* AddSegment(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, int duration);
    int GetSegmentCount() const;
    void SplitSegment(CSplineSegment* segment);
    void DeleteSegment(CSplineSegment* segment);
    CSplineSegment* GetSelectedSegment() const { return m_pSelectedSegment; }
    void SetSelectedSegment(CSplineSegment* segment) { m_pSelectedSegment = segment; }
    bool GetMotion() const { return m_bMotion; }
    void SetMotion(bool on) { m_bMotion = on; }

    // --- meshes
    void UpdateSegmentMeshes();
    void FreeSegmentMeshes();
    int GetMeshCount() const { return m_nMeshCount; }
    CRenderMesh* GetMesh(int index);

    // --- handles
    void BuildManipulators(COrvexDoc* doc);
    void FreeManipulators(COrvexDoc* doc);
    int GetManipulatorCount() const { return int(m_Manipulators.size()); }
    CManipulator* GetManipulator(int index) const { return m_Manipulators[size_t(index)]; }
    CSplineParmsMenu* GetMenu() { return &m_Menu; }
    // The "Track Animation" window on this track of doc and segment (one of
    // its own segments, or none).
    void ShowAnimation(COrvexDoc* doc, CSplineSegment* segment);
    // The document the handles were made for (null without handles).
    COrvexDoc* GetHandleDocument() const { return m_pHandleDoc; }

    // --- map object
    bool OnSelect(COrvexDoc* doc, CPickObject* pick) override;
    // A click selects the track as it does an entity (Ctrl adds or takes
    // away); the segment under it becomes the selected one.
    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    bool OnPopupMenu(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override;
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override;
    vec3 GetObjectWorldPos() override;
    void SetObjectWorldPos(const vec3& pos, COrvexDoc* doc) override;
    // The path turns about the track's position with the rest of a turned
    // selection; its keyframes stay as they are.
    void SetObjectTransform(const mat3x3& m, COrvexDoc* doc) override;
    // A move or turn of the selection takes every point by the exact edit,
    // rounded once to the stored float, as brushes and entities are.
    void MoveObject(const dvec3& delta, COrvexDoc* doc) override;
    void TurnObjectAbout(const dmat3x3& m, const dvec3& centre, COrvexDoc* doc) override;
    const char* GetRootName() override;
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;
    void OnAddToMap(COrvexDoc* doc) override;
    void OnRemoveFromMap(COrvexDoc* doc) override;
    void OnAddToSelection(COrvexDoc* doc) override;
    int GetClass() override;
    CMapObject* Clone() override;
    int GetNumRenderMeshes(CMapView* view) override;
    CRenderMesh* GetRenderMesh(int index, CMapView* view) override;

protected:
    void CopyObject(CMapObject* src, COrvexDoc* doc) override;

private:
    void CopyContent(const CSplineTrack& src);
    void ForEachPoint(void (*fn)(vec3* p, void* data), void* data);
    void CarryPoints(const EditMap& edit);
    void MarkAllDirty();

    CLinkedList<CSplineSegment> m_Segments{true};
    CLinkedList<CSplineKeyFrame> m_RotationKeys{true};
    CLinkedList<CSplineKeyFrame> m_FieldOfViewKeys{true};
    CLinkedList<CSplineKeyFrame> m_EventKeys{true};
    CSplineSegment* m_pSelectedSegment = nullptr;
    bool m_bMotion = true;
    int m_nMeshCount = 0;
    std::unique_ptr<CRenderMesh[]> m_pMeshes;
    // Not owned: the document's handle list holds them.
    std::vector<CManipulator*> m_Manipulators;
    COrvexDoc* m_pHandleDoc = nullptr;
    CSplineParmsMenu m_Menu;
};
