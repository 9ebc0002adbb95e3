// Texture projection on the base-axis table, face planes and the face
// properties.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/model/CObjProp.h"
#include "plugin/brush/CBrushFaceProps.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/tests/BrushFixtures.h"

using namespace brushtest;

namespace {
// Three plain floats, used in the case tables for the axes from which the expected s and t are
// computed.
struct Vec {
    float x, y, z;
};

// A brush holding one face over the given corners (the brush is not closed;
// projection needs only the face and the vertices).
BrushPtr OneFace(const std::vector<vec3>& corners, const vec3& normal)
{
    // The corners become the brush's vertices, and the face's points index them in order. The
    // plane is the given normal at distance n · corners[0], so kFloor with (0, 0, 1) gives z = 0.
    BrushPtr brush(new CQBrush(CQBrush::kQuake));
    brush->m_vertexCount = int(corners.size());
    brush->m_vertices.reset(new vec3[corners.size()]);
    std::unique_ptr<CQBrush::BrushFace_t::Point_t[]> points(new CQBrush::BrushFace_t::Point_t[corners.size()]);
    for (size_t i = 0; i < corners.size(); ++i) {
        brush->m_vertices[i] = corners[i];
        points[i].m_vertex = int(i);
    }
    brush->m_faces.reset(new CQBrush::BrushFace_t[1]);
    brush->m_faceCount = 1;
    // SetPoints takes the point array by move, together with its count.
    brush->m_faces[0].SetPoints(std::move(points), int(corners.size()));
    brush->m_faces[0].m_plane = plane3(normal, Dot(normal, corners[0]));
    return brush;
}

// Four corners at z 0 that run clockwise seen from above, which fits a face with normal +z.
const std::vector<vec3> kFloor = {vec3(16, 32, 0), vec3(48, 32, 0), vec3(48, -8, 0), vec3(16, -8, 0)};
}  // namespace

TEST(TextureAxis, RowsChosenByTheLargestDotProductTiesKeepTheLowerRow)
{
    // h is about √2/2, so a normal such as (h, h, 0) has equal dot products with two rows and
    // exercises the tie rule.
    const float h = 0.70710678f;
    struct Case {
        vec3 normal;
        vec3 s, t;
    } cases[] = {
        {vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, -1, 0)},
        {vec3(0, 0, -1), vec3(1, 0, 0), vec3(0, -1, 0)},
        {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1)},
        {vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1)},
        {vec3(0, 1, 0), vec3(1, 0, 0), vec3(0, 0, -1)},
        {vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 0, -1)},
        {vec3(h, h, 0), vec3(0, 1, 0), vec3(0, 0, -1)},   // x before y
        {vec3(0, h, h), vec3(1, 0, 0), vec3(0, -1, 0)},   // z before y
        {vec3(-h, 0, -h), vec3(1, 0, 0), vec3(0, -1, 0)},  // -z before -x
        {vec3(0.6f, 0.8f, 0), vec3(1, 0, 0), vec3(0, 0, -1)},
        {vec3(0.3f, -0.5f, 0.81f), vec3(1, 0, 0), vec3(0, -1, 0)},
        {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, -1, 0)},  // no positive dot: row 0
    };
    // Only the normal goes in, and s and t must match the expected row's axes exactly, component
    // by component.
    for (const Case& c : cases) {
        vec3 s, t;
        CQBrush::TextureAxisFromPlane(c.normal, &s, &t);
        EXPECT_TRUE(s.x == c.s.x && s.y == c.s.y && s.z == c.s.z) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
        EXPECT_TRUE(t.x == c.t.x && t.y == c.t.y && t.z == c.t.z) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
}

TEST(TextureProjection, ShiftScaleRotationAndFixedRows)
{
    // Expected axes fold in rotation and scale. For example, "rotated then scaled" turns s onto y
    // and t onto x by 90 degrees, then divides them by 2 and 4, giving (0, 0.5, 0) and (0.25, 0,
    // 0).
    const float h = 0.70710678f;
    struct Case {
        const char* what;
        float xShift, yShift, xScale, yScale, rotation;
        int axisIndex;
        Vec sAxis, tAxis;  // expected s = v . sAxis + xShift, t = v . tAxis + yShift
        // Exact cases compare with ==. Rotation 45 and rotation -90 are held to 1e-3, with -90
        // expected on the same axes as 270.
        bool exact;
    } cases[] = {
        {"plain floor", 0, 0, 1, 1, 0, -1, {1, 0, 0}, {0, -1, 0}, true},
        {"rotation 90", 0, 0, 1, 1, 90, -1, {0, 1, 0}, {1, 0, 0}, true},
        {"rotation 180", 0, 0, 1, 1, 180, -1, {-1, 0, 0}, {0, 1, 0}, true},
        {"rotation 270", 0, 0, 1, 1, 270, -1, {0, -1, 0}, {-1, 0, 0}, true},
        {"rotation 45", 0, 0, 1, 1, 45, -1, {h, h, 0}, {h, -h, 0}, false},
        {"rotation -90 is not a quarter-turn shortcut", 0, 0, 1, 1, -90, -1, {0, -1, 0}, {-1, 0, 0}, false},
        {"scale 2 halves s", 0, 0, 2, 1, 0, -1, {0.5f, 0, 0}, {0, -1, 0}, true},
        {"scale halves on both", 0, 0, 0.5f, 0.25f, 0, -1, {2, 0, 0}, {0, -4, 0}, true},
        {"scale 0 counts as 1", 0, 0, 0, 0, 0, -1, {1, 0, 0}, {0, -1, 0}, true},
        {"shifts add texels", 8, -4, 1, 1, 0, -1, {1, 0, 0}, {0, -1, 0}, true},
        {"rotated then scaled", 0, 0, 2, 4, 90, -1, {0, 0.5f, 0}, {0.25f, 0, 0}, true},
        {"fixed row 2 ignores the normal", 0, 0, 1, 1, 0, 2, {0, 1, 0}, {0, 0, -1}, true},
        {"fixed row 5", 3, 0, 1, 1, 0, 5, {1, 0, 0}, {0, 0, -1}, true},
    };
    // A fresh brush for each case, so no alignment carries over from an earlier case.
    for (const Case& c : cases) {
        BrushPtr brush = OneFace(kFloor, vec3(0, 0, 1));
        CQBrush::BrushFace_t& face = brush->m_faces[0];
        face.SetAlignment(c.xShift, c.yShift, c.xScale, c.yScale, c.rotation);
        // -1 leaves the row to be chosen from the face normal, while 2 and 5 fix the row whatever
        // the normal is.
        face.m_axisIndex = c.axisIndex;
        // UpdateTexCoords writes the s and t of each face point from the face's vertices and its
        // alignment.
        face.UpdateTexCoords(*brush.p);
        for (int i = 0; i < 4; ++i) {
            const vec3& v = kFloor[size_t(i)];
            // Worked example: corner (48, -8, 0) under "rotation 90" gives s = -8 and t = 48.
            // Under "shifts add texels" it gives s = 48 + 8 = 56 and t = 8 - 4 = 4.
            const float s = v.x * c.sAxis.x + v.y * c.sAxis.y + v.z * c.sAxis.z + c.xShift;
            const float t = v.x * c.tAxis.x + v.y * c.tAxis.y + v.z * c.tAxis.z + c.yShift;
            const vec2 st = face.m_points[size_t(i)].m_st;
            if (c.exact) {
                EXPECT_EQ(st.x, s) << c.what << " corner " << i;
                EXPECT_EQ(st.y, t) << c.what << " corner " << i;
            } else {
                EXPECT_NEAR(st.x, s, 1e-3) << c.what << " corner " << i;
                EXPECT_NEAR(st.y, t, 1e-3) << c.what << " corner " << i;
            }
        }
    }
}

TEST(TextureProjection, ZeroScaleIsStoredBackAsOne)
{
    BrushPtr brush = OneFace(kFloor, vec3(0, 0, 1));
    CQBrush::BrushFace_t& face = brush->m_faces[0];
    // An x scale of 0 is projected as 1, as in the "scale 0 counts as 1" case, and UpdateTexCoords
    // also writes that 1 back into m_xScale. The y scale of 3 stays as given.
    face.SetAlignment(0, 0, 0, 3, 0);
    face.UpdateTexCoords(*brush.p);
    EXPECT_EQ(face.m_xScale, 1.0f);
    EXPECT_EQ(face.m_yScale, 3.0f);
}

TEST(TextureProjection, WallsProjectOnTheirBaseRows)
{
    struct Case {
        const char* what;
        vec3 normal;
        std::vector<vec3> corners;
        Vec sAxis, tAxis;
    } cases[] = {
        {"east wall", vec3(1, 0, 0), {vec3(64, 0, 0), vec3(64, 0, 32), vec3(64, 16, 32)}, {0, 1, 0}, {0, 0, -1}},
        {"south wall", vec3(0, -1, 0), {vec3(0, -8, 0), vec3(0, -8, 32), vec3(16, -8, 32)}, {1, 0, 0}, {0, 0, -1}},
        {"ceiling", vec3(0, 0, -1), {vec3(0, 0, 64), vec3(16, 0, 64), vec3(16, 8, 64)}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        // The face keeps its default alignment, so s and t are plain dot products with the base
        // rows. Corner (64, 16, 32) of the east wall gives s = 16 and t = -32.
        BrushPtr brush = OneFace(c.corners, c.normal);
        brush->m_faces[0].UpdateTexCoords(*brush.p);
        for (size_t i = 0; i < c.corners.size(); ++i) {
            const vec3& v = c.corners[i];
            EXPECT_EQ(brush->m_faces[0].m_points[i].m_st.x, v.x * c.sAxis.x + v.y * c.sAxis.y + v.z * c.sAxis.z) << c.what;
            EXPECT_EQ(brush->m_faces[0].m_points[i].m_st.y, v.x * c.tAxis.x + v.y * c.tAxis.y + v.z * c.tAxis.z) << c.what;
        }
    }
}

TEST(FacePlanes, ComputedFromAllCornersInWindingOrder)
{
    // Corners run clockwise seen from outside. The plane is that of all the
    // corners: three of them on one line, or a corner moved off the plane,
    // neither loses the normal nor turns it over.
    struct Case {
        const char* what;
        std::vector<vec3> corners;
        vec3 normal;
        float d;
        float tolerance;
    } cases[] = {
        {"a square seen from above", {vec3(0, 64, 8), vec3(64, 64, 8), vec3(64, 0, 8), vec3(0, 0, 8)}, vec3(0, 0, 1),
         8, 0},
        {"first three corners on one line",
         {vec3(0, 64, 8), vec3(32, 64, 8), vec3(64, 64, 8), vec3(64, 0, 8), vec3(0, 0, 8)}, vec3(0, 0, 1), 8, 0},
        {"counter-clockwise corners face down", {vec3(0, 0, 8), vec3(64, 0, 8), vec3(64, 64, 8), vec3(0, 64, 8)},
         vec3(0, 0, -1), -8, 0},
        // The first three corners alone would put the plane flat through 8.
        {"one corner off the plane", {vec3(0, 64, 8), vec3(64, 64, 8), vec3(64, 0, 8), vec3(0, 0, 12)},
         vec3(0.0312195f, 0.0312195f, 0.999025f), 10.9893f, 0.0001f},
        {"a sloped triangle", {vec3(128, 64, 0), vec3(128, 0, 0), vec3(0, 0, 64)}, vec3(0.447214f, 0, 0.894427f),
         57.2433f, 0.0001f},
        // No area, no normal: the brush check reports it.
        {"every corner on one line", {vec3(0, 0, 8), vec3(32, 0, 8), vec3(64, 0, 8)}, vec3(0, 0, 0), 0, 0},
    };
    // For the sloped triangle the normal is (1, 0, 2)/√5, about (0.447, 0, 0.894), and d = 128 ×
    // 0.447214 ≈ 57.243 from corner (128, 64, 0).
    for (const Case& c : cases) {
        // The face is handed a wrong normal, (1, 0, 0), so a match shows that ComputeFacePlanes
        // replaced it from the corners.
        BrushPtr brush = OneFace(c.corners, vec3(1, 0, 0));
        brush->ComputeFacePlanes();
        const plane3& p = brush->m_faces[0].m_plane;
        EXPECT_NEAR(p.a, c.normal.x, 1e-5) << c.what;
        EXPECT_NEAR(p.b, c.normal.y, 1e-5) << c.what;
        EXPECT_NEAR(p.c, c.normal.z, 1e-5) << c.what;
        // The distance gets the case's tolerance plus 1e-5, the same margin the normal components
        // get.
        EXPECT_NEAR(p.d, c.d, c.tolerance + 1e-5) << c.what;
    }
}

TEST(FaceProperties, NamesTypesAndChoicesInOrder)
{
    // Properties are asked for one index at a time through Get.
    CBrushFaceProps props;
    struct Case {
        CBrushFaceProps::Index index;
        const char* name;
        int type;
        const char* initial;
        int choices;
    } cases[] = {
        {CBrushFaceProps::kXShift, "x shift", CObjProp::floatnum, "0", 0},
        {CBrushFaceProps::kYShift, "y shift", CObjProp::floatnum, "0", 0},
        {CBrushFaceProps::kXScale, "x scale", CObjProp::floatnum, "1", 0},
        {CBrushFaceProps::kYScale, "y scale", CObjProp::floatnum, "1", 0},
        {CBrushFaceProps::kRotation, "rotation", CObjProp::floatnum, "0", 0},
        {CBrushFaceProps::kSurfaceFlags, "surface flags", CObjProp::integer, "0", 9},
        {CBrushFaceProps::kContentFlags, "content flags", CObjProp::integer, "0", 18},
        {CBrushFaceProps::kValue, "value", CObjProp::integer, "0", 0},
    };
    for (const Case& c : cases) {
        // Each property's name and display name are the same text, and its initial value is read
        // back as a string.
        CObjProp* prop = props.Get(c.index);
        EXPECT_STREQ(prop->GetName(), c.name);
        EXPECT_STREQ(prop->GetDisplayName(), c.name);
        EXPECT_EQ(prop->GetType(), c.type) << c.name;
        EXPECT_FALSE(prop->GetSubType()) << c.name;
        EXPECT_STREQ(prop->GetString(), c.initial) << c.name;
        // The choice list is counted by walking it from head to null.
        int n = 0;
        for (CObjProp* choice = prop->GetChoices()->head; choice; choice = static_cast<CObjProp*>(choice->next))
            ++n;
        EXPECT_EQ(n, c.choices) << c.name;
    }
    struct Choice {
        CBrushFaceProps::Index index;
        int position;
        const char* text;
        int value;
    } choices[] = {
        {CBrushFaceProps::kSurfaceFlags, 0, "Light", 1},
        {CBrushFaceProps::kSurfaceFlags, 4, "Translucent 33%", 16},
        {CBrushFaceProps::kSurfaceFlags, 8, "Hint", 256},
        {CBrushFaceProps::kContentFlags, 6, "Mist", 64},
        {CBrushFaceProps::kContentFlags, 7, "Player Clip", 0x10000},
        {CBrushFaceProps::kContentFlags, 14, "Current Down", 0x800000},
        {CBrushFaceProps::kContentFlags, 15, "Detail", 0x8000000},
        {CBrushFaceProps::kContentFlags, 17, "Ladder", 0x20000000},
    };
    for (const Choice& c : choices) {
        // A choice is fetched by its place in the list, counted from 0, and carries its flag as
        // its integer value. For example, place 8 of the surface flags is "Hint" with 256.
        CObjProp* choice = props.Get(c.index)->GetChoices()->GetItem(unsigned(c.position));
        ASSERT_NE(choice, nullptr) << c.text;
        EXPECT_STREQ(choice->GetName(), c.text);
        EXPECT_STREQ(choice->GetDisplayName(), c.text);
        EXPECT_EQ(choice->GetType(), CObjProp::integer);
        EXPECT_EQ(choice->GetInt(), c.value) << c.text;
    }
}

TEST(FaceProperties, FlagPropertiesComeWithTheirChoicesHoweverTheyWereMade)
{
    using Props = CBrushFaceProps;
    struct Case {
        const char* what;
        // Each case builds its properties a different way: fresh, made through another property,
        // copied or assigned over. In every case the flags must come out with all their choices.
        Props (*make)();
    } cases[] = {
        {"asked for first", [] { return Props(); }},
        {"made by an alignment property",
         [] {
             Props p;
             // Here the properties are made by a Get of x shift before the flags are ever asked
             // for.
             p.Get(Props::kXShift);
             return p;
         }},
        {"copied from properties made without the flags",
         [] {
             Props p;
             p.Get(Props::kRotation);
             // The copy is taken while the flags have never been asked for.
             Props copy(p);
             return copy;
         }},
        {"copied from properties with the flags shown",
         [] {
             Props p;
             p.Get(Props::kSurfaceFlags);
             p.Get(Props::kContentFlags);
             Props copy(p);
             return copy;
         }},
        {"assigned over shown flags from properties without them",
         [] {
             Props without, shown;
             without.Get(Props::kValue);
             shown.Get(Props::kSurfaceFlags);
             shown.Get(Props::kContentFlags);
             // After this assignment the counts below must still be 9 and 18, neither doubled by
             // the shown lists nor emptied.
             shown = without;
             return shown;
         }},
    };
    // Counts a list by walking it from head to null.
    auto count = [](CLinkedList<CObjProp>* list) {
        int n = 0;
        for (CObjProp* item = list->head; item; item = static_cast<CObjProp*>(item->next))
            ++n;
        return n;
    };
    for (const Case& c : cases) {
        Props props = c.make();
        for (int round = 0; round < 2; ++round) {  // asking again adds nothing
            // Choices are fetched anew each round, so the second round checks that a repeated Get
            // finds the same counts.
            CLinkedList<CObjProp>* surface = props.Get(Props::kSurfaceFlags)->GetChoices();
            CLinkedList<CObjProp>* contents = props.Get(Props::kContentFlags)->GetChoices();
            EXPECT_EQ(count(surface), 9) << c.what;
            EXPECT_EQ(count(contents), 18) << c.what;
            // Head and tail are read only when present, so an empty list fails the counts above
            // instead of dereferencing null.
            if (surface->head) {
                EXPECT_STREQ(surface->head->GetName(), "Light") << c.what;
            }
            if (contents->tail) {
                EXPECT_EQ(contents->tail->GetInt(), 0x20000000) << c.what;
            }
            // The value property has no choices, however the properties were made.
            EXPECT_EQ(props.Get(Props::kValue)->GetChoices()->head, nullptr) << c.what;
        }
    }
}

TEST(FaceProperties, MadeOnFirstRequestFromTheValuesGivenSoFar)
{
    CBrushFaceProps props;
    // Values set before any property is asked for are held and read back by GetInt and GetFloat
    // without making the properties.
    props.SetFloat(CBrushFaceProps::kXShift, 16.0f);
    props.SetFloat(CBrushFaceProps::kRotation, 22.5f);
    props.SetInt(CBrushFaceProps::kContentFlags, 0x10001);
    EXPECT_FALSE(props.AreMade());
    EXPECT_EQ(props.GetInt(CBrushFaceProps::kContentFlags), 0x10001);
    EXPECT_FLOAT_EQ(props.GetFloat(CBrushFaceProps::kRotation), 22.5f);
    // A copy taken before the properties are made is not made either.
    CBrushFaceProps unmadeCopy = props;
    EXPECT_FALSE(unmadeCopy.AreMade());

    // The first Get makes the properties from the values given so far. x shift shows "16", and y
    // scale, never set, shows its default "1"; AreMade turns true at that point.
    EXPECT_STREQ(props.Get(CBrushFaceProps::kXShift)->GetString(), "16");
    EXPECT_TRUE(props.AreMade());
    EXPECT_FLOAT_EQ(props.Get(CBrushFaceProps::kRotation)->GetFloat(), 22.5f);
    EXPECT_EQ(props.Get(CBrushFaceProps::kContentFlags)->GetInt(), 0x10001);
    EXPECT_STREQ(props.Get(CBrushFaceProps::kYScale)->GetString(), "1");

    // Made properties take later values themselves; copies are their own.
    props.SetInt(CBrushFaceProps::kValue, 7);
    EXPECT_EQ(props.Get(CBrushFaceProps::kValue)->GetInt(), 7);
    // A copy of made properties has its own property objects and its own choice lists. The
    // pointers therefore differ, and setting 9 on the copy leaves the original at 7.
    CBrushFaceProps madeCopy = props;
    ASSERT_TRUE(madeCopy.AreMade());
    EXPECT_NE(madeCopy.Get(CBrushFaceProps::kValue), props.Get(CBrushFaceProps::kValue));
    EXPECT_NE(madeCopy.Get(CBrushFaceProps::kSurfaceFlags)->GetChoices()->head,
              props.Get(CBrushFaceProps::kSurfaceFlags)->GetChoices()->head);
    madeCopy.SetInt(CBrushFaceProps::kValue, 9);
    EXPECT_EQ(props.Get(CBrushFaceProps::kValue)->GetInt(), 7);
    // The unmade copy still holds the 16 given before it was taken and shows it once it is made.
    EXPECT_EQ(unmadeCopy.Get(CBrushFaceProps::kXShift)->GetFloat(), 16.0f);
}
