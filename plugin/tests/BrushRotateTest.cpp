// A turned selection is one rigid body: brushes that touch before a turn
// touch after it, at any angle, through the rotate service (which the menu
// commands use) and through angles typed into a track's keyframe; an entity
// and a track in the selection turn with the brushes. The 3D handle's drag
// is in BrushViewTest. Rotation keys on two axes turn the carried brushes
// in the one order the track window and the pose share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/CKeyframeDialog.h"
#include "editor/dialogs/CTrackAnimDialog.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CSplineTrack.h"
#include "editor/model/IDocViews.h"
#include "editor/sdk/SysServices.h"
#include "foundation/tests/OffscreenApp.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/RotateFixtures.h"
#include "tests/support/ScriptedPrompts.h"

using namespace rotatetest;

namespace {

// One top view, active: the menu's turns go about +z.
class TopView : public IDocViews {
public:
    int GetViewKind(int index) override { return index == 0 ? 32 : 0; }
    void GetViewAxes(int, vec3* left, vec3* up) override
    {
        *left = sysAxisX;
        *up = sysAxisY;
    }
    void SetCamera(int, const vec3&, const vec3&) override {}
    void SetViewCentre(int, float, float) override {}
    void RedrawNow(int) override {}
    int GetActiveView() override { return 0; }
    void KillTrackPicks(CPickObject*) override {}
};

mat3x3 AboutZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    const quat q(0, 0, std::sin(half), std::cos(half));
    mat3x3 m;
    quaternion_to_matrix(&m, &q);
    return m;
}

void ServiceTurn(COrvexDoc* doc, float degrees)
{
    SysRotateRecord record{AboutZ(degrees), doc->GetSelCenter(), doc};
    doc->GetSelectedObjectList()->WalkList(Sys_Rotate, &record, nullptr);
    doc->UpdateSelectionInterface();
}

struct Way {
    const char* name;
    float degrees;  // signed, for the service
    void (*turn)(COrvexDoc* doc, float degrees);
};
const Way kWays[] = {
    {"the service by 15", 15, ServiceTurn},
    {"the service by 45", 45, ServiceTurn},
    {"the service by 17", 17, ServiceTurn},
    {"the service by -30", -30, ServiceTurn},
    {"Rotate 90 CW", 90, [](COrvexDoc* doc, float) { doc->OnToolsRotate90cw(); }},
    {"Rotate 180", 180, [](COrvexDoc* doc, float) { doc->OnToolsRotate180(); }},
};
}  // namespace

TEST(BrushRotate, TouchingBrushesStayTouchingThroughTheServiceAndTheMenu)
{
    for (const Scene& scene : TouchingScenes())
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(scene.name) + ", " + way.name);
            QuakeDocFixture fixture(0);
            std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
            TopView views;
            doc->SetViews(&views);
            ASSERT_TRUE(ImportAndSelectAll(fixture, doc.get(), scene));
            const vec3 centre = doc->GetSelCenter();
            const std::vector<vec3> before = SelectionPoints(doc.get());
            way.turn(doc.get(), way.degrees);
            ExpectRigidTurn(before, SelectionPoints(doc.get()), std::fabs(way.degrees), &centre);
            doc->ClearSelection();
            doc->SetViews(nullptr);
        }
}

TEST(BrushRotate, AnEntityAndATrackTurnWithTheBrushes)
{
    const Scene scene = TouchingScenes()[0];
    for (float degrees : {15.0f, 45.0f, 17.0f}) {
        SCOPED_TRACE(degrees);
        QuakeDocFixture fixture(0);
        std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
        // A light on one corner of the box, a track from another corner.
        auto* track = new CSplineTrack;
        track->AddSegment(vec3(64, 64, 0), vec3(96, 64, 0), vec3(128, 96, 32), vec3(128, 128, 64), 1000);
        doc->AssignUID(track);
        doc->AddObjectToMap(track);
        ASSERT_TRUE(ImportAndSelectAll(fixture, doc.get(), scene,
                                       "{\n\"classname\" \"light\"\n\"origin\" \"0 0 64\"\n}\n"));
        ASSERT_EQ(CountClass(doc.get(), CMapObject::kClassEntity), 1);
        ASSERT_TRUE(track->IsSelected());
        const vec3 centre = doc->GetSelCenter();
        const std::vector<vec3> before = SelectionPoints(doc.get());
        ServiceTurn(doc.get(), degrees);
        ExpectRigidTurn(before, SelectionPoints(doc.get()), degrees, &centre);
        doc->ClearSelection();
    }
}

namespace {
// The keyframe window with its value dialog answered as a user types it.
class TypedKeyframes : public CTrackAnimDialog {
public:
    void Add(const std::string& time, const std::string& value)
    {
        m_time = time;
        m_value = value;
        OnAddRotation();
    }

protected:
    int RunKeyframeDialog(CKeyframeDialog& d) override
    {
        d.m_timeText = m_time.c_str();
        d.m_valueText = m_value.c_str();
        return QDialog::Accepted;
    }

private:
    std::string m_time, m_value;
};
}  // namespace

TEST(BrushRotate, AnglesTypedIntoATrackKeyframeTurnTheBrushesAsOneBody)
{
    TestApp();
    for (const Scene& scene : TouchingScenes())
        for (float degrees : {15.0f, 45.0f, 17.0f}) {
            SCOPED_TRACE(std::string(scene.name) + ", " + std::to_string(degrees));
            QuakeDocFixture fixture(0);
            std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
            TopView views;
            doc->SetViews(&views);
            ASSERT_TRUE(ImportAndSelectAll(fixture, doc.get(), scene));
            // A track that stands still, to carry the brushes' pose.
            auto* track = new CSplineTrack;
            track->AddSegment(vec3(32, 32, 32), vec3(32, 32, 32), vec3(32, 32, 32), vec3(32, 32, 32), 1000);
            track->RecalcSegmentTimes();
            doc->AssignUID(track);
            doc->AddObjectToMap(track);
            for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
                o->SetInAnimationMode(doc.get(), true);
            const std::vector<vec3> before = SelectionPoints(doc.get());
            {
                TypedKeyframes window;
                window.SetTrack(track, doc.get(), track->GetSegments()->head);
                window.Add("0", "0 0 0");
                window.Add("1", "0 0 " + std::to_string(int(degrees)));
                window.OnHScroll(10000);
                ASSERT_EQ(window.GetTime(), 1000);
                ExpectRigidTurn(before, SelectionPoints(doc.get()), degrees, nullptr);
                window.SetTrack(nullptr, nullptr, nullptr);
            }
            for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
                o->SetInAnimationMode(doc.get(), false);
            doc->ClearSelection();
            doc->SetViews(nullptr);
        }
}

namespace {
// d turned by degrees about one axis (0 X, 1 Y, 2 Z), right-handed.
vec3 TurnedAbout(int axis, float degrees, const vec3& d)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    switch (axis) {
    case 0: return vec3(d.x, float(d.y * c - d.z * s), float(d.y * s + d.z * c));
    case 1: return vec3(float(d.x * c + d.z * s), d.y, float(-d.x * s + d.z * c));
    default: return vec3(float(d.x * c - d.y * s), float(d.x * s + d.y * c), d.z);
    }
}
}  // namespace

// Rotation keys on two axes: the carried brushes take the turn about Y
// first, then about X, then about Z, as one body about their centre, at
// the track's point. The other orders give other poses.
TEST(BrushRotate, RotationKeysOnTwoAxesTurnTheCarriedBrushesAboutYThenXThenZ)
{
    TestApp();
    const Scene scene = TouchingScenes().back();  // an L of three cubes
    struct Case {
        const char* key;
        vec3 angles;
    } cases[] = {
        {"90 0 90", vec3(90, 0, 90)},
        {"0 90 90", vec3(0, 90, 90)},
        {"90 90 0", vec3(90, 90, 0)},
        {"30 0 45", vec3(30, 0, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QuakeDocFixture fixture(0);
        std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
        TopView views;
        doc->SetViews(&views);
        ASSERT_TRUE(ImportAndSelectAll(fixture, doc.get(), scene));
        const vec3 at(32, 32, 32);
        auto* track = new CSplineTrack;
        track->AddSegment(at, at, at, at, 1000);
        track->RecalcSegmentTimes();
        doc->AssignUID(track);
        doc->AddObjectToMap(track);
        vec3 sum = vec3::zero;
        int count = 0;
        for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next)) {
            o->SetInAnimationMode(doc.get(), true);
            sum = sum + o->GetObjectWorldPos();
            ++count;
        }
        ASSERT_EQ(count, 3);
        const vec3 centre = sum * (1.0f / float(count));
        const std::vector<vec3> before = SelectionPoints(doc.get());
        {
            TypedKeyframes window;
            window.SetTrack(track, doc.get(), track->GetSegments()->head);
            window.Add("0", "0 0 0");
            window.Add("1", c.key);
            window.OnHScroll(10000);
            ASSERT_EQ(window.GetTime(), 1000);
            const std::vector<vec3> after = SelectionPoints(doc.get());
            ASSERT_EQ(after.size(), before.size());
            float off = 0;
            for (size_t i = 0; i < before.size(); ++i) {
                vec3 d = before[i] - centre;
                d = TurnedAbout(1, c.angles.y, d);
                d = TurnedAbout(0, c.angles.x, d);
                d = TurnedAbout(2, c.angles.z, d);
                const vec3 want = at + d;
                const vec3 miss = after[i] - want;
                off = std::max(off, std::sqrt(miss.x * miss.x + miss.y * miss.y + miss.z * miss.z));
            }
            EXPECT_LT(off, 0.01f) << "the pose is not the turn about Y, then X, then Z";
            window.SetTrack(nullptr, nullptr, nullptr);
        }
        for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            o->SetInAnimationMode(doc.get(), false);
        doc->ClearSelection();
        doc->SetViews(nullptr);
    }
}
