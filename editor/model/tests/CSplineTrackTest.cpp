// Spline tracks as data: evaluation at and between control points, the key
// lists, time scaling, split and delete, the segment meshes and menu, and
// the track's record in the native file.
#include <gtest/gtest.h>

#include <memory>

#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "editor/model/CSplineTrack.h"
#include "editor/model/CSplineTrackCreator.h"
#include "editor/model/MapFile.h"
#include "editor/model/Spline.h"
#include "editor/model/tests/MapDocFixture.h"
#include "editor/sdk/SysServices.h"
#include "foundation/CCmdUI.h"
#include "foundation/CFile.h"

namespace {

// Checks CSplineTrack as data. Cubic segments are chained end to start, timed by
// RecalcSegmentTimes and evaluated for position, with eased key lists for rotation, field of view
// and events. Further tests cover time scaling, splitting and deleting, the per-segment line
// meshes, the context menu and the move rule for control points. Document tests round-trip the
// track through MapDocFixture's save and load, through animation mode and an undo step, and feed
// cut or inflated records to MAP_ReadObject. The helpers build a fixed two-segment track, list a
// key list's times and record the last Enable call.
void ExpectVec(const vec3& got, const vec3& want, float eps = 1e-3f)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Two segments of 1000 and 500 ms along x: (0..300) then (300..600).
std::unique_ptr<CSplineTrack> TwoSegments()
{
    auto t = std::make_unique<CSplineTrack>();
    t->AddSegment(vec3(0, 0, 0), vec3(100, 0, 0), vec3(200, 0, 0), vec3(300, 0, 0), 1000);
    t->AddSegment(vec3(300, 0, 0), vec3(400, 0, 0), vec3(500, 0, 64), vec3(600, 0, 0), 500);
    // Start and end times stay unset until this runs; it gives the second segment start 1000 and
    // end 1500.
    t->RecalcSegmentTimes();
    return t;
}

std::vector<int> Times(CSplineTrack* t, int kind)
{
    std::vector<int> out;
    // Key frames sit in a plain list, so next is cast back to CSplineKeyFrame.
    for (CSplineKeyFrame* k = t->GetKeyList(kind)->head; k; k = static_cast<CSplineKeyFrame*>(k->next))
        out.push_back(k->m_nTime);
    return out;
}

class RecordingCmdUI : public CCmdUI {
public:
    RecordingCmdUI() : CCmdUI(0) {}
    void Enable(bool on) override { enabled = on; }
    // Keeps the last Enable value across calls and starts as true.
    bool enabled = true;
};

TEST(SplineTrack, PositionAtAndBetweenControlPoints)
{
    auto t = TwoSegments();
    // 1000 + 500 ms.
    EXPECT_EQ(1500, t->GetTotalTime());
    CSplineSegment* second = static_cast<CSplineSegment*>(t->GetSegments()->tail);
    EXPECT_EQ(1000, second->m_nStart);
    EXPECT_EQ(1500, second->m_nEnd);
    const struct {
        int time;
        vec3 want;
    } cases[] = {
        {0, vec3(0, 0, 0)},
        {500, vec3(150, 0, 0)},  // a straight, even segment: u = 0.5
        {1000, vec3(300, 0, 0)},
        {1200, Spline_Bezier3(vec3(300, 0, 0), vec3(400, 0, 0), vec3(500, 0, 64), vec3(600, 0, 0), 0.4f)},
        {1500, vec3(600, 0, 0)},  // the end: the last end point
        {9000, vec3(600, 0, 0)},
    };
    // p starts at (-1,-1,-1), so a call that wrote nothing would fail. At 500 the first segment's
    // evenly spaced points make the curve straight, with u = 500/1000 = 0.5. At 1200 the second
    // segment gives u = (1200 - 1000)/500 = 0.4. Times past 1500 clamp to the end.
    for (const auto& c : cases) {
        vec3 p(-1, -1, -1);
        t->Evaluate(c.time, &p, nullptr, nullptr);
        ExpectVec(p, c.want);
    }
    // With motion off, the position at 1200 is expected at the origin instead of on the curve.
    t->SetMotion(false);
    vec3 p;
    t->Evaluate(1200, &p, nullptr, nullptr);
    ExpectVec(p, vec3(0, 0, 0));
    // No segments: the caller's position stays.
    CSplineTrack empty;
    vec3 keep(7, 8, 9);
    empty.Evaluate(10, &keep, nullptr, nullptr);
    ExpectVec(keep, vec3(7, 8, 9));
}

TEST(SplineTrack, AnglesAndFieldOfViewEaseBetweenKeys)
{
    CSplineTrack t;
    vec3 angles;
    float fov = 0;
    // With no keys at all, the angles are zero and the field of view is 90.
    t.Evaluate(500, nullptr, &angles, &fov);
    ExpectVec(angles, vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(90.0f, fov);

    t.AddKeyFrame(CSplineTrack::kRotationKeys, 0, vec3(0, 0, 0), nullptr);
    t.AddKeyFrame(CSplineTrack::kRotationKeys, 1000, vec3(0, 90, 0), nullptr);
    t.AddKeyFrame(CSplineTrack::kFieldOfViewKeys, 2000, vec3(60, 0, 0), nullptr);
    const struct {
        int time;
        float y, fov;
    } cases[] = {{500, 45.0f, 85.3125f}, {250, 14.0625f, 0}, {1000, 90, 75}, {3000, 90, 60}};
    for (const auto& c : cases) {
        t.Evaluate(c.time, nullptr, &angles, &fov);
        EXPECT_NEAR(c.y, angles.y, 1e-3) << c.time;
        if (c.fov) {
            EXPECT_NEAR(c.fov, fov, 1e-3) << c.time;
        }
    }

    // Two keys at one time: before it the first inserted is eased towards,
    // from it on the last inserted holds.
    CSplineTrack twin;
    twin.AddKeyFrame(CSplineTrack::kRotationKeys, 1000, vec3(10, 0, 0), nullptr);
    twin.AddKeyFrame(CSplineTrack::kRotationKeys, 1000, vec3(20, 0, 0), nullptr);
    // Halfway towards the first key inserted: 0.5 × 10 = 5.
    twin.Evaluate(500, nullptr, &angles, nullptr);
    EXPECT_NEAR(5.0f, angles.x, 1e-3);
    twin.Evaluate(1000, nullptr, &angles, nullptr);
    EXPECT_NEAR(20.0f, angles.x, 1e-3);
}

TEST(SplineTrack, KeyListsStaySortedAndEditsMoveKeys)
{
    CSplineTrack t;
    // Times go in unsorted and with a duplicate; the list keeps both keys at 500.
    for (int time : {500, 100, 500, 300})
        t.AddKeyFrame(CSplineTrack::kEventKeys, time, vec3::zero, time == 100 ? "first" : "x");
    t.AddKeyFrame(7, 1, vec3::zero, nullptr);  // no such list: nothing
    EXPECT_EQ((std::vector<int>{100, 300, 500, 500}), Times(&t, CSplineTrack::kEventKeys));
    EXPECT_TRUE(t.KeyFrameExists(CSplineTrack::kEventKeys, 300));
    EXPECT_FALSE(t.KeyFrameExists(CSplineTrack::kRotationKeys, 300));

    // Value and text are set, then the key moves (flags combined).
    t.EditKeyFrame(CSplineTrack::kEventKeys, 100, 400, vec3(1, 2, 3), "moved",
                   CSplineTrack::kEditValue | CSplineTrack::kEditText | CSplineTrack::kEditTime);
    // The key moved from 100 to 400 now sits between 300 and the two 500s, so a time edit re-sorts
    // the list.
    EXPECT_EQ((std::vector<int>{300, 400, 500, 500}), Times(&t, CSplineTrack::kEventKeys));
    // After the re-sort, head->next is the moved key.
    CSplineKeyFrame* moved = static_cast<CSplineKeyFrame*>(t.GetKeyList(CSplineTrack::kEventKeys)->head->next);
    EXPECT_STREQ("moved", moved->m_strText.c_str());
    ExpectVec(moved->m_vValue, vec3(1, 2, 3));
    // There is no key at 999, so nothing changes and the count stays four.
    t.EditKeyFrame(CSplineTrack::kEventKeys, 999, 0, vec3::zero, nullptr, CSplineTrack::kEditTime);
    EXPECT_EQ(4u, Times(&t, CSplineTrack::kEventKeys).size());

    // Only one of the two keys at 500 is removed.
    t.RemoveKeyFrame(CSplineTrack::kEventKeys, 500);
    EXPECT_EQ((std::vector<int>{300, 400, 500}), Times(&t, CSplineTrack::kEventKeys));
}

TEST(SplineTrack, ScalingTruncatesAndAFactorOfZeroChangesNothing)
{
    CSplineTrack t;
    t.AddSegment(vec3::zero, vec3::zero, vec3::zero, vec3(1, 0, 0), 1001);
    t.AddSegment(vec3(1, 0, 0), vec3::zero, vec3::zero, vec3(2, 0, 0), 999);
    t.RecalcSegmentTimes();
    t.AddKeyFrame(CSplineTrack::kRotationKeys, 1001, vec3::zero, nullptr);
    t.AddKeyFrame(CSplineTrack::kFieldOfViewKeys, 3, vec3(60, 0, 0), nullptr);
    // A factor of 0 leaves the durations (1001 + 999 = 2000) and the keys alone.
    t.ScaleTimes(0.0f);
    EXPECT_EQ(2000, t.GetTotalTime());
    EXPECT_EQ((std::vector<int>{1001}), Times(&t, CSplineTrack::kRotationKeys));
    // Halving truncates: 1001 → 500 and 999 → 499, so b runs from 500 to 999. The rotation key
    // moves 1001 → 500 and the field-of-view key 3 → 1.
    t.ScaleTimes(0.5f);
    auto* a = static_cast<CSplineSegment*>(t.GetSegments()->head);
    auto* b = static_cast<CSplineSegment*>(a->next);
    EXPECT_EQ(500, a->m_nDuration);
    EXPECT_EQ(499, b->m_nDuration);
    EXPECT_EQ(500, b->m_nStart);
    EXPECT_EQ(999, b->m_nEnd);
    EXPECT_EQ((std::vector<int>{500}), Times(&t, CSplineTrack::kRotationKeys));
    EXPECT_EQ((std::vector<int>{1}), Times(&t, CSplineTrack::kFieldOfViewKeys));
}

TEST(SplineTrack, SegmentMeshIsAFiftyPointStripPickedAsTheSegment)
{
    auto t = TwoSegments();
    // One mesh per segment.
    EXPECT_EQ(2, t->GetNumRenderMeshes(nullptr));
    CRenderMesh* m = t->GetRenderMesh(0, nullptr);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(CRenderMesh::kLineStrips, m->m_kind);
    EXPECT_EQ(50, m->m_vertexCount);
    EXPECT_EQ(50, m->m_primitiveCount);
    // Indices run 0 to 49 in order along the strip.
    EXPECT_EQ(49, m->m_indices[49]);
    // Picking the mesh yields its segment, and the segment's parent is the track.
    EXPECT_EQ(t->GetSegments()->head, m->m_pickName);
    EXPECT_EQ(t.get(), t->GetSegments()->head->GetParent(true));
    ExpectVec(m->m_positions[0], vec3(0, 0, 0));
    // The last sample reaches the segment's end point.
    ExpectVec(m->m_positions[49], vec3(300, 0, 0), 0.01f);
    EXPECT_EQ(0xFF00FF00u, m->m_color2DWire);
    EXPECT_EQ(3, m->m_lineWidth);
}

TEST(SplineTrack, SplitHalvesTheDurationAtASmoothJoint)
{
    CSplineTrack t;
    CSplineSegment* s = t.AddSegment(vec3(0, 0, 0), vec3(0, 100, 0), vec3(300, 100, 0), vec3(300, 0, 0), 1001);
    t.UpdateSegmentMeshes();
    // Sample 25 of 50 is where the split point is expected.
    const vec3 mid = t.GetMesh(0)->m_positions[25];
    t.SplitSegment(s);
    t.RecalcSegmentTimes();
    ASSERT_EQ(2, t.GetSegmentCount());
    auto* s2 = static_cast<CSplineSegment*>(s->next);
    EXPECT_EQ(t.GetSegments()->tail, s2);
    // 1001 / 2 truncates to 500 for each half.
    EXPECT_EQ(500, s->m_nDuration);
    EXPECT_EQ(500, s2->m_nDuration);
    EXPECT_EQ(500, s2->m_nStart);
    ExpectVec(s->m_p3, mid);
    ExpectVec(s2->m_p0, mid);
    ExpectVec(s2->m_p3, vec3(300, 0, 0));
    ExpectVec(s2->m_p2, vec3(300, 100, 0));
    // Both tangents on the line towards the old end, a quarter away.
    ExpectVec(s2->m_p1 - mid, (vec3(300, 0, 0) - mid) * 0.25f);
    ExpectVec(mid - s->m_p2, (vec3(300, 0, 0) - mid) * 0.25f);
    // The list is whole both ways.
    EXPECT_EQ(t.GetSegments()->head, s);
    EXPECT_EQ(s2->prev, s);
    EXPECT_EQ(s2->next, nullptr);
    t.SplitSegment(nullptr);  // not in the track: nothing
    EXPECT_EQ(2, t.GetSegmentCount());
    // A segment that is not the tail gets its second half right after it.
    t.SplitSegment(s);
    ASSERT_EQ(3, t.GetSegmentCount());
    // s3 is new: the first split left s ending at mid, so its new second half also ends at mid.
    auto* s3 = static_cast<CSplineSegment*>(s->next);
    ASSERT_NE(s3, s2);
    EXPECT_EQ(s3->prev, s);
    EXPECT_EQ(s3->next, s2);
    EXPECT_EQ(s2->prev, s3);
    EXPECT_EQ(t.GetSegments()->tail, s2);
    ExpectVec(s3->m_p3, mid);
}

TEST(SplineTrack, DeletingAMiddleSegmentKeepsThePathConnected)
{
    CSplineTrack t;
    CSplineSegment* a = t.AddSegment(vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0), vec3(3, 0, 0), 100);
    CSplineSegment* b = t.AddSegment(vec3(3, 0, 0), vec3(4, 0, 0), vec3(5, 0, 0), vec3(6, 0, 0), 100);
    CSplineSegment* c = t.AddSegment(vec3(6, 0, 0), vec3(7, 0, 0), vec3(8, 0, 0), vec3(9, 0, 0), 100);
    // Selecting b first shows that deleting the selected segment clears the selection.
    t.SetSelectedSegment(b);
    t.DeleteSegment(b);
    EXPECT_EQ(nullptr, t.GetSelectedSegment());
    ASSERT_EQ(2, t.GetSegmentCount());
    // a takes over b's end tangent (5,0,0) and joins c's start, so the path stays connected.
    ExpectVec(a->m_p2, vec3(5, 0, 0));
    ExpectVec(a->m_p3, c->m_p0);
    t.DeleteSegment(c);  // the last one simply goes
    EXPECT_EQ(a, t.GetSegments()->tail);
    // a keeps the end it got when b went, c's old start (6,0,0).
    ExpectVec(a->m_p3, vec3(6, 0, 0));
}

TEST(SplineTrack, MenuEnablesSplitWithASegmentAndDeleteWithTwo)
{
    auto t = TwoSegments();
    CSplineTrack::CSplineParmsMenu* menu = t->GetMenu();
    RecordingCmdUI ui;
    const struct {
        bool segment;
        int segments;
        int id;
        bool enabled;
    } cases[] = {{false, 2, CSplineTrack::kMenuSplit, false}, {true, 2, CSplineTrack::kMenuSplit, true},
                 {true, 2, CSplineTrack::kMenuDelete, true},  {true, 1, CSplineTrack::kMenuDelete, false}};
    for (const auto& c : cases) {
        // The last case needs one segment, so the tail is deleted once before it.
        if (c.segments == 1 && t->GetSegmentCount() == 2)
            t->DeleteSegment(static_cast<CSplineSegment*>(t->GetSegments()->tail));
        menu->m_pSegment = c.segment ? static_cast<CSplineSegment*>(t->GetSegments()->head) : nullptr;
        // Split is expected enabled only when a segment is set; delete only when more than one
        // segment remains.
        menu->OnUpdateCmdUI(c.id, &ui);
        EXPECT_EQ(c.enabled, ui.enabled) << c.id << " " << c.segment;
    }
}

TEST(SplineTrack, MoveRuleMirrorsTangentsAndCarriesJoints)
{
    auto t = TwoSegments();
    auto* a = static_cast<CSplineSegment*>(t->GetSegments()->head);
    auto* b = static_cast<CSplineSegment*>(a->next);
    SplineControlPointLinks tangent;
    tangent.tangent = true;
    tangent.point = &a->m_p2;
    tangent.anchor = &a->m_p3;
    tangent.opposite = &b->m_p1;
    tangent.segmentA = a;
    tangent.segmentB = b;
    // Cleared first, so the check below shows that the move set both flags.
    a->m_bDirty = b->m_bDirty = false;
    // A tangent is mirrored about its anchor: 2 × (300,0,0) − (250,50,0) = (350,−50,0).
    Spline_MoveControlPoint(tangent, vec3(250, 50, 0));
    ExpectVec(b->m_p1, vec3(350, -50, 0));
    EXPECT_TRUE(a->m_bDirty && b->m_bDirty);

    SplineControlPointLinks joint;
    joint.point = &a->m_p3;
    joint.anchor = &b->m_p0;
    joint.tangentA = &a->m_p2;
    joint.tangentB = &b->m_p1;
    // A joint moves its partner and both tangents by the same step, here (0,0,16).
    Spline_MoveControlPoint(joint, vec3(300, 0, 16));
    ExpectVec(b->m_p0, vec3(300, 0, 16));
    ExpectVec(a->m_p2, vec3(250, 50, 16));
    ExpectVec(b->m_p1, vec3(350, -50, 16));
}

TEST(SplineTrack, RecordReadsBackThroughTheNativeFile)
{
    MapDocFixture fix;
    std::unique_ptr<COrvexDoc> doc = fix.NewDoc();
    ASSERT_NE(nullptr, doc);
    auto* t = TwoSegments().release();
    doc->AssignUID(t);
    t->SetName("camera path");
    // Motion off, a selected tail and keys in all three lists all go into the record.
    t->SetMotion(false);
    t->SetSelectedSegment(static_cast<CSplineSegment*>(t->GetSegments()->tail));
    t->AddKeyFrame(CSplineTrack::kRotationKeys, 250, vec3(0, 45, 0), nullptr);
    t->AddKeyFrame(CSplineTrack::kFieldOfViewKeys, 750, vec3(60, 0, 0), nullptr);
    t->AddKeyFrame(CSplineTrack::kEventKeys, 1200, vec3::zero, "trigger door");
    doc->AddObjectToMap(t);

    const std::vector<uint8_t> saved = MapDocFixture::Save(doc.get());
    CString error;
    std::unique_ptr<COrvexDoc> back = fix.Load(saved, &error);
    ASSERT_NE(nullptr, back) << error.c_str();
    // Saving the loaded document again must give the same bytes.
    EXPECT_EQ(saved, MapDocFixture::Save(back.get()));
    auto* r = dynamic_cast<CSplineTrack*>(back->GetObjectList()->head);
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("camera path", r->GetName());
    EXPECT_FALSE(r->GetMotion());
    EXPECT_EQ(2, r->GetSegmentCount());
    EXPECT_EQ(r->GetSegments()->tail, r->GetSelectedSegment());
    EXPECT_EQ(r, r->GetSegments()->head->GetParent(true));
    EXPECT_EQ(1500, r->GetTotalTime());
    EXPECT_EQ((std::vector<int>{1200}), Times(r, CSplineTrack::kEventKeys));
    EXPECT_STREQ("trigger door", static_cast<CSplineKeyFrame*>(r->GetKeyList(2)->head)->m_strText.c_str());
    vec3 p, angles;
    float fov;
    // Motion was saved off, which would pin the position, so both tracks are switched on before
    // comparing.
    r->SetMotion(true);
    r->Evaluate(1200, &p, &angles, &fov);
    vec3 q, qa;
    float qf;
    auto original = dynamic_cast<CSplineTrack*>(doc->GetObjectList()->head);
    original->SetMotion(true);
    original->Evaluate(1200, &q, &qa, &qf);
    ExpectVec(p, q);
    ExpectVec(angles, qa);
    EXPECT_FLOAT_EQ(fov, qf);
}

TEST(SplineTrack, ACarriedTrackIsSavedAndUndoneWithoutItsPoseAndGetsItsPointsBackButKeepsItsEdits)
{
    MapDocFixture fix;
    std::unique_ptr<COrvexDoc> doc = fix.NewDoc();
    ASSERT_NE(nullptr, doc);
    doc->SetSetUp(true);
    auto* t = TwoSegments().release();
    doc->AssignUID(t);
    doc->AddObjectToMap(t);
    // Selected in the mode, carried to (1000, 0, 0), then edited as its
    // window edits it.
    doc->StartTrackAnimationMode();
    t->Select(doc.get(), nullptr, true);
    ASSERT_TRUE(t->IsInAnimationMode());
    // Carried to x = 1000. (300, 0, 32) lies midway in the control points' extent (x 0 to 600, z 0
    // to 64), where the track belongs.
    t->SetAnimTransform(doc.get(), vec3(1000, 0, 32), vec3::zero);
    ASSERT_NEAR(1000.0f, t->GetObjectWorldPos().x, 1e-3);
    t->AddKeyFrame(CSplineTrack::kRotationKeys, 500, vec3(0, 90, 0), nullptr);
    // Doubling: the total goes 1500 → 3000 and the key 500 → 1000.
    t->ScaleTimes(2.0f);
    const vec3 own = vec3(300, 0, 32);

    // A save writes the track where it belongs, with its edits.
    std::unique_ptr<COrvexDoc> back = fix.Load(MapDocFixture::Save(doc.get()));
    ASSERT_NE(nullptr, back);
    auto* r = dynamic_cast<CSplineTrack*>(back->GetSelectedObjectList()->head);
    ASSERT_NE(nullptr, r);
    ExpectVec(r->GetObjectWorldPos(), own);
    EXPECT_EQ(3000, r->GetTotalTime());
    EXPECT_EQ((std::vector<int>{1000}), Times(r, CSplineTrack::kRotationKeys));
    // So does an undo step, which also takes the track off its pose for
    // good: the edit it comes before is made on the track as it belongs.
    CGenericUndoRedoAction* step = doc->GenericUndoRedoFromObject(t);
    ASSERT_NE(nullptr, step);
    ASSERT_NE(nullptr, step->GetUndoList()->head);
    ExpectVec(step->GetUndoList()->head->GetObjectWorldPos(), own);
    EXPECT_EQ(step->GetUIDs(), std::vector<int>{t->GetUID()});
    ExpectVec(t->GetObjectWorldPos(), own);
    // The track is back at its own place but still in the mode, which is why it is carried again
    // below.
    EXPECT_TRUE(t->IsInAnimationMode());
    // Carried again from there.
    t->SetAnimTransform(doc.get(), vec3(1000, 0, 32), vec3::zero);
    ASSERT_NEAR(1000.0f, t->GetObjectWorldPos().x, 1e-3);

    // The mode ends as the document gains the focus again: the points come
    // back, the keys and times made during the mode stay.
    ASSERT_TRUE(doc->OnGainFocus());
    EXPECT_FALSE(doc->IsInTrackAnimationMode());
    EXPECT_FALSE(t->IsInAnimationMode());
    ExpectVec(t->GetObjectWorldPos(), own);
    EXPECT_EQ(3000, t->GetTotalTime());
    EXPECT_EQ((std::vector<int>{1000}), Times(t, CSplineTrack::kRotationKeys));
}

TEST(SplineTrack, ATruncatedRecordIsRefused)
{
    auto t = TwoSegments();
    t->AddKeyFrame(CSplineTrack::kEventKeys, 5, vec3::zero, "text");
    CMemFile out;
    // Written without a document; MAP_ReadObject must return null for every shorter copy.
    MAP_WriteObject(&out, nullptr, 0, t.get());
    std::vector<uint8_t> bytes = out.Data();
    // Cuts inside the header, in the middle and one byte short of the end.
    for (size_t cut : {size_t(12), bytes.size() / 2, bytes.size() - 1}) {
        CMemFile in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_EQ(nullptr, MAP_ReadObject(&in, nullptr, 0)) << cut;
    }
    // A segment count beyond what the data holds is refused before anything
    // is allocated.
    // class, subclass, empty name, four base ints, motion, selected segment
    const size_t countAt = 4 + 4 + 4 + 4 * 4 + 4 + 4;
    std::vector<uint8_t> huge = bytes;
    // Read little-endian, these four bytes give the largest positive 32-bit count.
    huge[countAt] = huge[countAt + 1] = huge[countAt + 2] = 0xff;
    huge[countAt + 3] = 0x7f;
    CMemFile hostile(huge);
    EXPECT_EQ(nullptr, MAP_ReadObject(&hostile, nullptr, 0));
    CMemFile whole(bytes);
    CMapObject* ok = MAP_ReadObject(&whole, nullptr, 0);
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(2, static_cast<CSplineTrack*>(ok)->GetSegmentCount());
    // MAP_ReadObject hands ownership of the object to the caller.
    delete ok;
}

}  // namespace

TEST(SplineTrack, TheCreatorMakesOneCurvedSegmentThroughItsMiddle)
{
    CSplineTrackCreator creator;
    EXPECT_STREQ(creator.GetMenuName(), "Tracks\nSpline Track");
    // Create returns a new object that the test owns.
    std::unique_ptr<CMapObject> made(creator.Create(nullptr));
    auto* t = dynamic_cast<CSplineTrack*>(made.get());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetSegmentCount(), 1);
    EXPECT_EQ(t->GetTotalTime(), CSplineTrackCreator::kDuration);
    EXPECT_EQ(t->GetSelectedSegment(), t->GetSegments()->head);
    // Placed by its middle, the curve runs through the place.
    t->SetObjectWorldPos(vec3(100, 200, 300), nullptr);
    vec3 at, angles;
    float fov = 0;
    // Half the duration is the curve's middle, which must land on the placed point.
    t->Evaluate(CSplineTrackCreator::kDuration / 2, &at, &angles, &fov);
    ExpectVec(at, vec3(100, 200, 300));
}

// A track moved or turned with a selection takes each point by the exact
// edit, rounded once to its float: a move by a third, a quarter turn about
// an off-grid centre that keeps whole and half numbers on the grid, and a
// free turn, each through the services the commands and handles walk.
TEST(SplineTrack, MovesAndTurnsCarryEveryPointByTheExactEdit)
{
    const double third = 1.0 / 3.0;
    // Each case is either a move by a delta or a turn by a matrix about a centre. The move case
    // leaves the matrix and centre unused, and the turn cases leave the move at zero.
    struct Case {
        const char* name;
        bool turn;
        dmat3x3 m;
        dvec3 centre;
        dvec3 move;
    } cases[] = {
        {"move by a third", false, dmat3x3(), dvec3(), dvec3(third, -third, 2 * third)},
        {"quarter turn", true, Sys_AxisTurn(2, 1, 90), dvec3(100.25, -50.75, 8), dvec3()},
        {"45 degrees", true, Sys_AxisTurn(2, 1, 45), dvec3(1000.5, 2000.25, 64), dvec3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = std::make_unique<CSplineTrack>();
        t->AddSegment(vec3(1020.5f, -37.25f, 8), vec3(1100, 12.75f, 8), vec3(1201.125f, 40, 24), vec3(1300.5f, 0, 24),
                      1000);
        std::vector<dvec3> before;
        const auto* s = static_cast<CSplineSegment*>(t->GetSegments()->head);
        // The points are kept in double before the edit; widening from float is exact.
        for (const vec3* p : {&s->m_p0, &s->m_p1, &s->m_p2, &s->m_p3})
            before.emplace_back(*p);
        if (c.turn) {
            SysTurnRecord r{c.m, c.centre, nullptr};
            Sys_Turn(t.get(), &r, nullptr);
        } else {
            dvec3 delta = c.move;
            Sys_Move(t.get(), &delta, nullptr);
        }
        int i = 0;
        for (const vec3* p : {&s->m_p0, &s->m_p1, &s->m_p2, &s->m_p3}) {
            const dvec3& b = before[size_t(i++)];
            dvec3 want = b + c.move;
            // For a move, want = b + move; for a turn, want = centre + m·(b − centre), all worked
            // out in double.
            if (c.turn)
                want = c.centre + c.m * (b - c.centre);
            // Exact equality: each result must be the double answer rounded once to float. i has
            // already been incremented, so the message counts from 1.
            EXPECT_EQ(p->x, float(want.x)) << i;
            EXPECT_EQ(p->y, float(want.y)) << i;
            EXPECT_EQ(p->z, float(want.z)) << i;
        }
    }
}
