// The control-point handles of spline tracks on a pbuffer view: how they are
// wired to the segments, their one owner under delete, undo, redo and the
// document's end, the 2D drag with its one undo step, the axis arrows and
// the segment menu's rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CSplineTrack.h"
#include "editor/sdk/IDocDialogs.h"
#include "editor/model/CUndoRedoAction.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/CSplineControlPoint_Manipulator.h"
#include "editor/views/CSplineControlPoint_Manipulator3D.h"
#include "editor/views/MouseFlags.h"
#include "editor/views/tests/InputTestSupport.h"
#include "foundation/CCmdUI.h"

namespace {

// Control points and their arrows (the selection's own drag handles aside).
int CountList(CLinkedList<CManipulator>* list)
{
    // Each node is reached through its next pointer and cast back to CManipulator. Nodes of any
    // other manipulator type are passed over, so whatever else the selection adds to the list
    // leaves the count unchanged.
    int n = 0;
    for (CManipulator* h = list->head; h; h = static_cast<CManipulator*>(h->next))
        if (dynamic_cast<CSplineControlPoint_Manipulator*>(h) || dynamic_cast<CSplineControlPoint_Manipulator3D*>(h))
            ++n;
    return n;
}

// This compares addresses, not values. A handle still linked to an equal-valued point of a
// replaced or deleted copy of the track therefore yields false.
bool PointsInto(CSplineTrack* track, const vec3* p)
{
    for (CSplineSegment* s = track->GetSegments()->head; s; s = static_cast<CSplineSegment*>(s->next))
        if (p == &s->m_p0 || p == &s->m_p1 || p == &s->m_p2 || p == &s->m_p3)
            return true;
    return false;
}

// Each test gets a document wired to panes and the selection handle factory installed for its
// duration. Views made through View are owned here and torn down before the document is detached.
class SplineHandleTest : public ViewGLTest {
protected:
    void SetUp() override
    {
        ViewGLTest::SetUp();
        // Install returns the factory it replaces. TearDown puts it back into
        // sysSelectionHandleFactory.
        m_previous = CSelectionHandleFactory::Install();
        // The panes give the document its views. View fills their slots as views are made.
        m_doc.SetViews(&m_panes);
    }
    void TearDown() override
    {
        // The selection is cleared first, which drops the tracks' control points (see the first
        // test), before the views are destroyed and the panes detached.
        m_doc.ClearSelection();
        for (auto& v : m_views)
            v.reset();
        m_doc.SetViews(nullptr);
        sysSelectionHandleFactory = m_previous;
        ViewGLTest::TearDown();
    }
    // The new view goes into the first empty pane slot. With every slot taken it is still made,
    // owned and returned, but is not in any pane.
    CMapView* View(int kind)
    {
        m_views.push_back(MakeView(kind));
        CMapView* v = m_views.back().get();
        for (CMapView*& p : m_panes.panes)
            if (!p) {
                p = v;
                break;
            }
        return v;
    }
    // Two segments along x, selected (which gives it its handles).
    CSplineTrack* Track(COrvexDoc* doc)
    {
        // The two segments meet at x 96. The first runs 0, 32, 64, 96 and the second 96, 128, 160,
        // 192, each 1000 long. Segment times are recalculated before the track joins the map.
        auto* t = new CSplineTrack;
        t->AddSegment(vec3(0, 0, 0), vec3(32, 0, 0), vec3(64, 0, 0), vec3(96, 0, 0), 1000);
        t->AddSegment(vec3(96, 0, 0), vec3(128, 0, 0), vec3(160, 0, 0), vec3(192, 0, 0), 1000);
        t->RecalcSegmentTimes();
        // The UID is assigned before the track is added to the map and then selected. Selecting is
        // what creates its handles.
        doc->AssignUID(t);
        doc->AddObjectToMap(t);
        t->Select(doc, nullptr, true);
        return t;
    }
    // Undo and redo replace a track with a copy, so a pointer kept from Track goes stale. Tests
    // look the live one up here. This yields nullptr when no spline track is selected.
    CSplineTrack* Current()
    {
        for (CMapObject* o = m_doc.GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            if (auto* t = dynamic_cast<CSplineTrack*>(o))
                return t;
        return nullptr;
    }
    CSplineControlPoint_Manipulator* Handle(CSplineTrack* t, int i)
    {
        // This assumes every manipulator the track reports is a 2D control point, which is what
        // the tests check for indices below its count.
        return static_cast<CSplineControlPoint_Manipulator*>(t->GetManipulator(i));
    }
    int UndoCount() { return m_doc.GetUndoRedoManager()->GetUndoHistoryCount(); }
    std::string UndoTitle()
    {
        CUndoRedoAction* a = m_doc.GetUndoRedoManager()->GetUndoPosition();
        // An empty string stands in when there is no undo position or it has no title, so a title
        // comparison fails rather than dereferencing null.
        return a && a->GetTitle() ? a->GetTitle() : "";
    }
    void ExpectHandlesOf(CSplineTrack* t, int count)
    {
        // This is an ASSERT, so a wrong count stops the check before Handle is asked for an index
        // past the end.
        ASSERT_EQ(count, t->GetManipulatorCount());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(t, Handle(t, i)->m_pTrack);
            EXPECT_TRUE(PointsInto(t, Handle(t, i)->m_Links.point)) << i;
            EXPECT_NE(nullptr, Handle(t, i)->GetHolder()) << i;
        }
    }

    InputPanes m_panes;
    // This supplies the clock that the click tests advance through now, which keeps separate
    // clicks from pairing into double clicks.
    RecordingServices m_services;
    std::vector<std::unique_ptr<CMapView>> m_views;
    ISelectionHandleFactory* m_previous = nullptr;
};

// Two segments give three end or joint handles and four tangents, seven in all. The table below
// fixes both their order and what each links to.
TEST_F(SplineHandleTest, HandlesFollowTheSegmentsInTheirOrder)
{
    CSplineTrack* t = Track(&m_doc);
    ExpectHandlesOf(t, 7);
    EXPECT_EQ(7, CountList(m_doc.GetManipulatorList()));
    auto* a = static_cast<CSplineSegment*>(t->GetSegments()->head);
    auto* b = static_cast<CSplineSegment*>(a->next);
    // Tangents anchor to their own segment's end point. The two inner tangents name each other as
    // opposite across the joint. The joint holds the second segment's p0 as anchor and both
    // neighbouring tangents.
    const struct {
        bool tangent;
        const vec3 *point, *anchor, *tangentA, *tangentB, *opposite;
    } want[7] = {
        {false, &a->m_p0, nullptr, &a->m_p1, nullptr, nullptr},
        {true, &a->m_p1, &a->m_p0, nullptr, nullptr, nullptr},
        {false, &a->m_p3, &b->m_p0, &a->m_p2, &b->m_p1, nullptr},
        {true, &a->m_p2, &a->m_p3, nullptr, nullptr, &b->m_p1},
        {true, &b->m_p1, &b->m_p0, nullptr, nullptr, &a->m_p2},
        {false, &b->m_p3, nullptr, &b->m_p2, nullptr, nullptr},
        {true, &b->m_p2, &b->m_p3, nullptr, nullptr, nullptr},
    };
    for (int i = 0; i < 7; ++i) {
        const SplineControlPointLinks& l = Handle(t, i)->m_Links;
        EXPECT_EQ(want[i].tangent, l.tangent) << i;
        EXPECT_EQ(want[i].point, l.point) << i;
        EXPECT_EQ(want[i].anchor, l.anchor) << i;
        EXPECT_EQ(want[i].tangentA, l.tangentA) << i;
        EXPECT_EQ(want[i].tangentB, l.tangentB) << i;
        EXPECT_EQ(want[i].opposite, l.opposite) << i;
        // All seven handles carry the same view flags value.
        EXPECT_EQ(-129, Handle(t, i)->GetViewFlags());
    }
    // Deselected, the control points go.
    m_doc.ClearSelection();
    EXPECT_EQ(0, t->GetManipulatorCount());
    EXPECT_EQ(0, CountList(m_doc.GetManipulatorList()));
}

TEST_F(SplineHandleTest, DeletingTheTrackRemovesItsHandlesOnce)
{
    CMapView* top = View(CMapView::kTop);
    CSplineTrack* t = Track(&m_doc);
    // Handle 2 is the joint. Pressing and releasing it in the top view makes it the selected
    // handle and brings its arrows.
    Handle(t, 2)->OnMouseDown(top, 0, 0, kMouseLeft, nullptr);
    Handle(t, 2)->OnMouseUp(top, 0, 0, kMouseLeft, nullptr);
    // Seven control points and the three arrows of the pressed one.
    EXPECT_EQ(1, CountList(m_doc.GetSelectedManipulatorList()));
    EXPECT_EQ(9, CountList(m_doc.GetManipulatorList()));
    m_doc.DeleteSelection();
    EXPECT_EQ(0, CountList(m_doc.GetSelectedManipulatorList()));
    EXPECT_EQ(0, CountList(m_doc.GetManipulatorList()));
    // After the delete, none of the document's three arrow slots may still refer to a handle of
    // the gone track.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, m_doc.GetSpline3DManipulators()[i]);
}

TEST_F(SplineHandleTest, ArrowsNeverOutliveTheirControlPoint)
{
    CMapView* persp = View(CMapView::kPerspective);
    CSplineTrack* t = Track(&m_doc);
    // Handle 4 is the second segment's first tangent. A press in the perspective view is what
    // creates the arrows.
    Handle(t, 4)->OnMouseDown(persp, 0, 0, kMouseLeft, nullptr);
    ASSERT_NE(nullptr, m_doc.GetSpline3DManipulators()[0]);
    // The point is no longer the selected handle, but its arrows remain.
    m_doc.ClearSelectedManipulators();
    m_doc.ClearSelection();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, m_doc.GetSpline3DManipulators()[i]);
    EXPECT_EQ(0, CountList(m_doc.GetManipulatorList()));
}

TEST_F(SplineHandleTest, ADocumentEndsWithASelectedTrackAndItsHandles)
{
    // The handle lists go before the objects: the track must not touch them.
    auto doc = std::make_unique<COrvexDoc>();
    CSplineTrack* t = Track(doc.get());
    ASSERT_EQ(7, t->GetManipulatorCount());
    doc->ClearSelectedManipulators();
    doc->AddManipulatorToSelection(t->GetManipulator(0));
    doc.reset();
    // The test passes if destroying the document does not crash.
    SUCCEED();
}

TEST_F(SplineHandleTest, A2DDragRecordsOneUndoStepAndUndoRebuildsTheHandles)
{
    CMapView* top = View(CMapView::kTop);
    top->SetGridSnap(true);
    // With a grid of 8, the offsets 16, 24 and 32 used below are already on the grid and survive
    // snapping unchanged.
    top->SetGridSize(8);
    CSplineTrack* t = Track(&m_doc);
    const int before = UndoCount();
    CSplineControlPoint_Manipulator* joint = Handle(t, 2);
    // This is a copy, taken before the drag, of the joint at (96, 0, 0).
    const vec3 start = *joint->m_Links.point;
    float x = 0, y = 0;
    top->MapXYToWinXY(start.x, start.y, &x, &y);
    joint->OnMouseDown(top, int(x), int(y), kMouseLeft, nullptr);
    EXPECT_TRUE(joint->m_bDragging);
    // A move that snaps back onto the point records nothing.
    joint->OnMouseMove(top, int(x), int(y), kMouseLeft, nullptr);
    EXPECT_EQ(before, UndoCount());
    top->MapXYToWinXY(start.x + 16, start.y + 24, &x, &y);
    // Two moves are made before the release, yet only one undo step may come of the whole drag.
    joint->OnMouseMove(top, int(x), int(y), kMouseLeft, nullptr);
    top->MapXYToWinXY(start.x + 32, start.y + 24, &x, &y);
    joint->OnMouseMove(top, int(x), int(y), kMouseLeft, nullptr);
    joint->OnMouseUp(top, int(x), int(y), kMouseLeft, nullptr);
    EXPECT_EQ(before + 1, UndoCount());
    EXPECT_EQ("SplineTrack Manipulation", UndoTitle());
    auto* a = static_cast<CSplineSegment*>(t->GetSegments()->head);
    auto* b = static_cast<CSplineSegment*>(a->next);
    // The joint ends at (128, 24, 0). The second segment's p0 follows it, and both tangents at the
    // joint move by the same 32 in x: 64 to 96 and 128 to 160.
    EXPECT_FLOAT_EQ(start.x + 32, a->m_p3.x);
    EXPECT_FLOAT_EQ(start.y + 24, a->m_p3.y);
    EXPECT_FLOAT_EQ(start.z, a->m_p3.z);
    EXPECT_FLOAT_EQ(a->m_p3.x, b->m_p0.x);
    EXPECT_FLOAT_EQ(64 + 32, a->m_p2.x);
    EXPECT_FLOAT_EQ(128 + 32, b->m_p1.x);

    // Undo replaces the track by its copy: the new one has handles of its
    // own and nothing points into the deleted one.
    m_doc.OnEditUndo();
    // The track is looked up again, since undo replaced t.
    CSplineTrack* undone = Current();
    ASSERT_NE(nullptr, undone);
    ExpectHandlesOf(undone, 7);
    EXPECT_EQ(7, CountList(m_doc.GetManipulatorList()));
    // Undo restores the joint's original x of 96. Redo then brings back 128.
    EXPECT_FLOAT_EQ(96, static_cast<CSplineSegment*>(undone->GetSegments()->head)->m_p3.x);
    m_doc.OnEditRedo();
    CSplineTrack* redone = Current();
    ASSERT_NE(nullptr, redone);
    ExpectHandlesOf(redone, 7);
    EXPECT_EQ(7, CountList(m_doc.GetManipulatorList()));
    EXPECT_FLOAT_EQ(start.x + 32, static_cast<CSplineSegment*>(redone->GetSegments()->head)->m_p3.x);
    // The views draw every handle of the rebuilt track without trouble.
    Draw(top);
}

TEST_F(SplineHandleTest, AxisArrowsSnapTheirDeltaAndOpenOneUndoStep)
{
    CMapView* persp = View(CMapView::kPerspective);
    persp->SetGridSnap(true);
    persp->SetGridSize(16);
    CSplineTrack* t = Track(&m_doc);
    // Handle 3 is the first segment's second tangent. It sits at the joint, which lies at z 0.
    CSplineControlPoint_Manipulator* tangent = Handle(t, 3);
    tangent->OnMouseDown(persp, 0, 0, kMouseLeft, nullptr);
    // In the perspective view, a press does not start the 2D drag. It makes the three axis arrows
    // instead, and index 2 is the z arrow.
    EXPECT_FALSE(tangent->m_bDragging);
    CSplineControlPoint_Manipulator3D* z = m_doc.GetSpline3DManipulators()[2];
    ASSERT_NE(nullptr, z);
    EXPECT_EQ(tangent, z->m_pOwner);
    EXPECT_EQ("drag z", std::string(z->m_strLabel.c_str()));
    EXPECT_FLOAT_EQ(64.0f, z->m_fLength);
    z->OnMouseDown(persp, 0, 0, kMouseLeft, nullptr);
    const int before = UndoCount();
    // A delta of 5 is under the grid of 16. The drag reports false and records nothing.
    vec3 small(0, 0, 5);
    EXPECT_FALSE(z->OnDrag(persp, 0, &small));
    EXPECT_EQ(before, UndoCount());
    // Two deltas of 20 under a grid of 16 leave the tangent at z 32, a multiple of the grid. Both
    // drags together add a single undo step.
    for (int i = 0; i < 2; ++i) {
        vec3 d(0, 0, 20);
        EXPECT_TRUE(z->OnDrag(persp, 0, &d));
    }
    EXPECT_EQ(before + 1, UndoCount());
    auto* a = static_cast<CSplineSegment*>(t->GetSegments()->head);
    auto* b = static_cast<CSplineSegment*>(a->next);
    EXPECT_FLOAT_EQ(32, a->m_p2.z);
    // The opposite tangent mirrors through the joint.
    EXPECT_FLOAT_EQ(-32, b->m_p1.z);
    // The arrows follow the point.
    EXPECT_FLOAT_EQ(32, z->Origin().z);
    z->OnMouseUp(persp, 0, 0, kMouseLeft, nullptr);
}

TEST_F(SplineHandleTest, TheSegmentMenuRebuildsHandlesAfterSplitAndDelete)
{
    CMapView* top = View(CMapView::kTop);
    CSplineTrack* t = Track(&m_doc);
    CSplineTrack::CSplineParmsMenu* menu = t->GetMenu();
    menu->m_pView = top;
    // The menu acts on the view and segment set here. The head segment is the one split, and later
    // deleted.
    menu->m_pSegment = static_cast<CSplineSegment*>(t->GetSegments()->head);
    Handle(t, 0)->OnMouseDown(top, 0, 0, kMouseLeft, nullptr);
    Handle(t, 0)->OnMouseUp(top, 0, 0, kMouseLeft, nullptr);
    menu->OnMenuItem(CSplineTrack::kMenuSplit);
    EXPECT_EQ("Split SplineTrack Segment", UndoTitle());
    EXPECT_EQ(3, t->GetSegmentCount());
    ExpectHandlesOf(t, 10);
    EXPECT_EQ(10, CountList(m_doc.GetManipulatorList()));
    // The split rebuilds the handles. Three segments give four end or joint points and six
    // tangents, ten handles in all, and the handle selected before the split is no longer
    // selected.
    EXPECT_EQ(0, CountList(m_doc.GetSelectedManipulatorList()));
    CSplineTrack* edited = nullptr;
    CSplineSegment* segment = nullptr;
    m_doc.GetEditSplineTrack(&edited, &segment);
    EXPECT_EQ(t, edited);
    // After the split, the document's edited track and segment are the menu's.
    EXPECT_EQ(menu->m_pSegment, segment);

    menu->OnMenuItem(CSplineTrack::kMenuDelete);
    EXPECT_EQ("Delete SplineTrack Segment", UndoTitle());
    EXPECT_EQ(2, t->GetSegmentCount());
    // Deleting the menu's segment clears the menu's pointer and the document's edited segment, so
    // neither is left pointing at the removed segment.
    EXPECT_EQ(nullptr, menu->m_pSegment);
    m_doc.GetEditSplineTrack(&edited, &segment);
    EXPECT_EQ(nullptr, segment);
    ExpectHandlesOf(t, 7);
    // The last segment no longer starts at 1000 as it did before the split, so start times were
    // recomputed from the segments that remain.
    EXPECT_EQ(500, static_cast<CSplineSegment*>(t->GetSegments()->tail)->m_nStart);

    // Undoing the delete brings back a three-segment track with its handles.
    m_doc.OnEditUndo();
    // Undo replaced the track, so the copy is looked up again.
    CSplineTrack* back = Current();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(3, back->GetSegmentCount());
    ExpectHandlesOf(back, 10);
    EXPECT_EQ(10, CountList(m_doc.GetManipulatorList()));
}

TEST_F(SplineHandleTest, HandlesDrawMagentaAndRedWhenSelected)
{
    CMapView* top = View(CMapView::kTop);
    // The grid is hidden so the sampled pixel shows the handle rather than a grid line.
    top->m_bGridVisible = false;
    CSplineTrack* t = Track(&m_doc);
    CSplineControlPoint_Manipulator* h = Handle(t, 0);
    float x = 0, y = 0;
    // The world origin is the first segment's p0, which is handle 0's point.
    top->MapXYToWinXY(0, 0, &x, &y);
    auto frame = Draw(top);
    // Inside the box, beside the track's own line through its centre.
    x += 2;
    y += 2;
    const uint32_t px = Pixel(frame, int(x), int(y));
    // Unselected, the handle draws as full red and blue with no green. Once selected, only red
    // remains.
    EXPECT_EQ(255, Red(px));
    EXPECT_EQ(255, Blue(px));
    EXPECT_EQ(0, Green(px));
    m_doc.AddManipulatorToSelection(h);
    frame = Draw(top);
    const uint32_t sel = Pixel(frame, int(x), int(y));
    EXPECT_EQ(255, Red(sel));
    EXPECT_EQ(0, Blue(sel));
    EXPECT_EQ(0, Green(sel));
}

}  // namespace

namespace {
// The main frame's side of the track window, recorded.
class TrackWindowDialogs : public IDocDialogs {
public:
    // The recorder takes over the global dialogs for its lifetime and restores the one it replaced
    // when it is destroyed. Tests keep it on their stack so this happens at their end.
    TrackWindowDialogs() { m_previous = sysDocDialogs, sysDocDialogs = this; }
    ~TrackWindowDialogs() override { sysDocDialogs = m_previous; }
    void HideCheckMap() override {}
    void ResetCheckMap() override {}
    void ClearTrackAnimation() override { track = nullptr; }
    bool ChooseGameType(const char*, const char*, CString*) override { return false; }
    void BuildPluginMenus(COrvexDoc*) override {}
    void ShowTrackAnimation(CSplineTrack* t, COrvexDoc* d, CSplineSegment* s) override
    {
        track = t, doc = d, segment = s;
        ++shown;
    }
    // Only the recorded track is forgotten. The recorded document and the show count stay as they
    // are.
    void ForgetTrack(CSplineTrack* t) override
    {
        if (t == track)
            track = nullptr, segment = nullptr;
    }

    CSplineTrack* track = nullptr;
    COrvexDoc* doc = nullptr;
    CSplineSegment* segment = nullptr;
    // This counts ShowTrackAnimation calls. Tests reset it or compare it against the number of
    // windows expected so far.
    int shown = 0;

private:
    IDocDialogs* m_previous;
};
}  // namespace

TEST_F(SplineHandleTest, ADoubleClickOrTheMenuOpensTheTrackWindowWhichForgetsATrackThatGoes)
{
    TrackWindowDialogs dialogs;
    CMapView* top = View(CMapView::kTop);
    CSplineTrack* t = Track(&m_doc);
    auto* second = static_cast<CSplineSegment*>(t->GetSegments()->tail);
    // Between two handles on the second segment.
    float x = 0, y = 0;
    // World x 144 lies between the second segment's tangents at 128 and 160, so the click lands on
    // the segment and not on a handle.
    top->MapXYToWinXY(144, 0, &x, &y);
    top->OnLButtonDown(0, int(x), int(y));
    top->OnLButtonUp(0, int(x), int(y));
    EXPECT_EQ(dialogs.shown, 0) << "one click opens nothing";
    // The clock is not advanced, so this second click at the same spot completes a double click.
    top->OnLButtonDown(0, int(x), int(y));
    top->OnLButtonUp(0, int(x), int(y));
    ASSERT_EQ(dialogs.shown, 1);
    EXPECT_EQ(dialogs.track, t);
    EXPECT_EQ(dialogs.doc, &m_doc);
    EXPECT_EQ(dialogs.segment, second);

    // The segment menu's item, enabled with a track, opens it the same way.
    CSplineTrack::CSplineParmsMenu* menu = t->GetMenu();
    menu->m_pView = top;
    menu->m_pSegment = static_cast<CSplineSegment*>(t->GetSegments()->head);
    // The recorder keeps the last value passed to Enable, so the check below can see whether the
    // menu enabled its item.
    struct EnableUI : CCmdUI {
        EnableUI() : CCmdUI(0) {}
        void Enable(bool on) override { enabled = on; }
        bool enabled = false;
    } ui;
    menu->OnUpdateCmdUI(CSplineTrack::kMenuAnimate, &ui);
    EXPECT_TRUE(ui.enabled);
    // The window opens for the menu's segment, the head, rather than the double-clicked one.
    menu->OnMenuItem(CSplineTrack::kMenuAnimate);
    ASSERT_EQ(dialogs.shown, 2);
    EXPECT_EQ(dialogs.segment, t->GetSegments()->head);

    // Deleted (it lives on in the undo step): the window is told to forget it.
    m_doc.DeleteSelection();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(dialogs.track, nullptr);
}

TEST_F(SplineHandleTest, AClickSelectsATrackAndCtrlTakesItAway)
{
    CMapView* top = View(CMapView::kTop);
    CSplineTrack* t = Track(&m_doc);
    m_doc.ClearSelection();
    ASSERT_FALSE(t->IsSelected());
    auto* second = static_cast<CSplineSegment*>(t->GetSegments()->tail);
    float x = 0, y = 0;
    top->MapXYToWinXY(144, 0, &x, &y);
    // Apart in time, so no click counts as the second of a double click.
    m_services.now += 10000;
    top->OnLButtonDown(0, int(x), int(y));
    top->OnLButtonUp(0, int(x), int(y));
    EXPECT_TRUE(t->IsSelected());
    // The click selects the track and also picks the segment under it, the second one at x 144.
    EXPECT_EQ(t->GetSelectedSegment(), second);
    EXPECT_EQ(7, t->GetManipulatorCount()) << "a selected track shows its control points";
    m_services.now += 10000;
    // A click with the control flag on the same spot deselects the track.
    top->OnLButtonDown(kMouseControl, int(x), int(y));
    top->OnLButtonUp(kMouseControl, int(x), int(y));
    EXPECT_FALSE(t->IsSelected());
    // Its menu, offered for selected objects only, is reached again by a click.
    m_services.now += 10000;
    top->OnLButtonDown(0, int(x), int(y));
    top->OnLButtonUp(0, int(x), int(y));
    EXPECT_TRUE(t->IsSelected());
}

TEST_F(SplineHandleTest, OnlyTwoClicksOnOneSegmentCloseTogetherOpenTheTrackWindow)
{
    TrackWindowDialogs dialogs;
    CMapView* top = View(CMapView::kTop);
    // A pixel a unit: the control points lie well apart on the screen.
    top->SetScale(1.0f);
    top->CalcSize();
    Track(&m_doc);
    m_doc.ClearSelection();
    auto at = [&](float worldX, float worldY) {
        float x = 0, y = 0;
        top->MapXYToWinXY(worldX, worldY, &x, &y);
        return std::pair<int, int>(int(x), int(y));
    };
    // Between the control points, where a selected track has no handle.
    const auto onFirst = at(48, 0), alsoOnFirst = at(16, 0), onSecond = at(144, 0), empty = at(48, 200);
    const int reach = View_Services()->DoubleClickDistance();
    // The two spots on the first segment must be farther apart than the double click reach, which
    // the "too far apart" case relies on.
    ASSERT_GT(std::abs(alsoOnFirst.first - onFirst.first), reach);
    // The handles at 32 and 64 lie more than reach + 4 pixels from onFirst. The nudged spot,
    // exactly reach pixels away, therefore stays at least 4 pixels clear of the handle at 64.
    ASSERT_GT(std::abs(at(32, 0).first - onFirst.first), reach + 4);
    ASSERT_GT(std::abs(at(64, 0).first - onFirst.first), reach + 4);
    // This spot is exactly reach pixels from onFirst, and the case below expects it to pair as a
    // double click.
    const auto nudged = std::pair<int, int>(onFirst.first + reach, onFirst.second);
    const struct {
        const char* what;
        std::pair<int, int> first, second;
        bool opens;
    } cases[] = {
        {"empty space, then the segment", empty, onFirst, false},
        {"one segment, then another", onSecond, onFirst, false},
        {"one segment, too far apart", alsoOnFirst, onFirst, false},
        {"one segment, as near as the platform allows", nudged, onFirst, true},
        {"one segment, one spot", onSecond, onSecond, true},
    };
    // Each case starts deselected, with the clock moved on so it cannot pair with the previous
    // case's clicks. Its own two clicks happen at the same time.
    for (const auto& c : cases) {
        dialogs.shown = 0;
        m_doc.ClearSelection();
        m_services.now += 10000;
        top->OnLButtonDown(0, c.first.first, c.first.second);
        top->OnLButtonUp(0, c.first.first, c.first.second);
        top->OnLButtonDown(0, c.second.first, c.second.second);
        top->OnLButtonUp(0, c.second.first, c.second.second);
        EXPECT_EQ(dialogs.shown, c.opens ? 1 : 0) << c.what;
    }
}
