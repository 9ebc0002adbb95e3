// Map-object base: identity defaults, what copies and CopyState carry, the
// base record's bytes, and the animation snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editor/model/CMapObject.h"
#include "editor/model/MapFile.h"
#include "foundation/CFile.h"

namespace {

// A concrete object with one piece of content (its position) and a log of
// the base's calls into it.
class TestObject : public CMapObject {
public:
    TestObject() = default;
    // Forwards to CMapObject's copy constructor, so the copy test checks exactly what the base
    // copies, plus pos.
    TestObject(const TestObject& src) : CMapObject(src), pos(src.pos) {}
    // Counts every TestObject destroyed, snapshots included, for the destruction test.
    ~TestObject() override { ++destroyed; }
    static inline int destroyed = 0;

    // A point object: its world bounds are its position at both ends, and its object bounds are
    // the origin.
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override { *mins = *maxs = pos; }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { *mins = *maxs = vec3::zero; }
    vec3 GetObjectWorldPos() override { return pos; }
    void SetObjectWorldPos(const vec3& p, COrvexDoc*) override { pos = p; }
    int GetClass() override { return 7; }
    // Counts calls so the animation test can see that entering the mode twice makes one clone.
    CMapObject* Clone() override
    {
        ++clones;
        return new TestObject(*this);
    }
    // These two overrides log each notification the base sends, in order, so tests can check both
    // the count and the values.
    void OnAnimationMode(COrvexDoc*, bool on) override { modeCalls.push_back(on); }
    void OnSetVisible(bool visible, COrvexDoc*) override { visibleCalls.push_back(visible); }

    // Copies only pos; the cast assumes src is another TestObject.
    void CopyObject(CMapObject* src, COrvexDoc*) override { pos = static_cast<TestObject*>(src)->pos; }

    vec3 pos;
    int clones = 0;
    std::vector<bool> modeCalls;
    std::vector<bool> visibleCalls;
};

// Writes only the base record into memory and returns its bytes; the write itself must succeed.
std::vector<uint8_t> RecordOf(CMapObject& o)
{
    CMemFile file;
    EXPECT_TRUE(o.WriteToFile(&file, nullptr, 0x00020001));
    return file.Data();
}

// Little-endian, lowest byte first: 3 gives 03 00 00 00 and -1 gives FF FF FF FF.
void AppendInt(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

TEST(CMapObject, NewObjectDefaults)
{
    // A new object has UID, group and owner all -1 and an empty name. It starts visible,
    // unselected, detached and outside animation mode.
    TestObject o;
    EXPECT_EQ(o.GetUID(), -1);
    EXPECT_EQ(o.GetGroupUID(), -1);
    EXPECT_EQ(o.GetOwnerUID(), -1);
    EXPECT_STREQ(o.GetName(), "");
    EXPECT_TRUE(o.IsVisible());
    EXPECT_FALSE(o.IsSelected());
    EXPECT_FALSE(o.IsAttached());
    EXPECT_FALSE(o.IsInAnimationMode());
    EXPECT_EQ(o.GetTreeItem(), nullptr);
    EXPECT_EQ(o.GetHolder(), nullptr);
    EXPECT_EQ(o.GetSubClass(), 1);
    EXPECT_STREQ(o.GetRootName(), "Object");
    EXPECT_TRUE(o.CanAddToTree());
    EXPECT_EQ(o.GetFilterState(nullptr, nullptr), 0);
    EXPECT_EQ(o.GetNumRenderMeshes(nullptr), 0);
    EXPECT_EQ(o.GetPropList(nullptr), nullptr);
    CString message;
    EXPECT_FALSE(o.CheckObject(message, nullptr));
    vec3 angles(1, 1, 1);
    o.GetAnimAngles(&angles);
    EXPECT_EQ(angles.x, 0.0f);
    // Without a document, group and owner lookups answer nothing.
    o.SetOwnerUID(3);
    o.SetGroupUID(4);
    EXPECT_EQ(o.GetOwner(nullptr), nullptr);
    EXPECT_EQ(o.GetGroup(nullptr), nullptr);
}

TEST(CMapObject, NamesAndAttachment)
{
    TestObject o;
    o.SetName("door");
    // Unlike CEntKey, a null name clears the name to empty.
    o.SetName(nullptr);
    EXPECT_STREQ(o.GetName(), "");
    // Adding the object to the selection also attaches it; removing it from the map detaches it,
    // and adding it again reattaches it.
    o.OnAddToSelection(nullptr);
    EXPECT_TRUE(o.IsAttached());
    o.OnRemoveFromMap(nullptr);
    EXPECT_FALSE(o.IsAttached());
    o.OnAddToMap(nullptr);
    EXPECT_TRUE(o.IsAttached());
}

TEST(CMapObject, CopyConstructionAndCopyStateCarryDifferentParts)
{
    TestObject parent;
    TestObject src;
    src.SetParent(&parent);
    src.SetViewFlags(32);
    src.SetUID(7);
    src.SetGroupUID(8);
    src.SetOwnerUID(9);
    src.SetName("abc");
    src.SetVisible(nullptr, false);
    src.SetSelected(true);
    src.OnAddToMap(nullptr);
    src.SetEntGroupCall(true);
    src.SetEntOwnerCall(true);
    CLinkedList<CMapObject> list(false);
    list.AddItem(&src);
    src.SetHolder(&list);

    // The copy keeps parent, view flags, visibility and group. It starts with no UID, owner or
    // name, unselected, detached, with both call flags off and outside any list.
    TestObject copy(src);
    EXPECT_EQ(copy.GetParent(true), &parent);
    EXPECT_EQ(copy.GetViewFlags(), 32);
    EXPECT_FALSE(copy.IsVisible());
    EXPECT_EQ(copy.GetGroupUID(), 8);
    EXPECT_EQ(copy.GetUID(), -1);
    EXPECT_EQ(copy.GetOwnerUID(), -1);
    EXPECT_STREQ(copy.GetName(), "");
    EXPECT_FALSE(copy.IsSelected());
    EXPECT_FALSE(copy.IsAttached());
    EXPECT_FALSE(copy.GetEntGroupCall());
    EXPECT_FALSE(copy.GetEntOwnerCall());
    EXPECT_EQ(copy.GetHolder(), nullptr);
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(copy.prev, nullptr);

    TestObject target;
    target.SetGroupUID(42);
    // CopyState carries the other part of the identity, namely UID, name and owner, and leaves the
    // target's group alone.
    target.CopyState(&src, nullptr);
    EXPECT_EQ(target.GetUID(), 7);
    EXPECT_STREQ(target.GetName(), "abc");
    EXPECT_EQ(target.GetOwnerUID(), 9);
    EXPECT_EQ(target.GetGroupUID(), 42);  // never the group
}

TEST(CMapObject, SetVisibleCallsOnlyOnChange)
{
    TestObject o;
    // Setting the state the object already has sends nothing, so the first true and the repeated
    // false make no call.
    o.SetVisible(nullptr, true);
    o.SetVisible(nullptr, false);
    o.SetVisible(nullptr, false);
    o.SetVisible(nullptr, true);
    EXPECT_EQ(o.visibleCalls, (std::vector<bool>{false, true}));
}

TEST(CMapObject, BaseRecordBytes)
{
    // The record holds the name length, the name bytes, then the UID, group UID, visible word and
    // owner UID. For abc with UID 7 that is 3, a b c, 7, -1, 1, -1.
    TestObject o;
    o.SetName("abc");
    o.SetUID(7);
    std::vector<uint8_t> want;
    AppendInt(want, 3);
    want.insert(want.end(), {'a', 'b', 'c'});
    for (int v : {7, -1, 1, -1})
        AppendInt(want, v);
    EXPECT_EQ(RecordOf(o), want);

    // Unnamed and hidden: an empty name is just its zero length.
    TestObject hidden;
    hidden.SetVisible(nullptr, false);
    hidden.SetGroupUID(5);
    hidden.SetOwnerUID(6);
    want.clear();
    // Hidden, with group 5 and owner 6, the record is length 0, UID -1, group 5, visible 0, owner
    // 6.
    for (int v : {0, -1, 5, 0, 6})
        AppendInt(want, v);
    EXPECT_EQ(RecordOf(hidden), want);
}

TEST(CMapObject, BaseRecordReadsBackAndRefusesDamage)
{
    TestObject o;
    o.SetName("light_1");
    o.SetUID(12);
    o.SetGroupUID(3);
    o.SetOwnerUID(40);
    o.SetVisible(nullptr, false);
    const std::vector<uint8_t> record = RecordOf(o);

    TestObject back;
    CMemFile file(record);
    EXPECT_TRUE(back.ReadFromFile(&file, nullptr, 0x00020001));
    EXPECT_STREQ(back.GetName(), "light_1");
    EXPECT_EQ(back.GetUID(), 12);
    EXPECT_EQ(back.GetGroupUID(), 3);
    EXPECT_EQ(back.GetOwnerUID(), 40);
    EXPECT_FALSE(back.IsVisible());

    // Any non-zero visible word reads as visible.
    std::vector<uint8_t> odd = record;
    // Offset 19 is the first byte of the visible word: 4 bytes of length, 7 of light_1, and 8 of
    // UID and group.
    odd[4 + 7 + 8] = 5;
    CMemFile oddFile(odd);
    EXPECT_TRUE(back.ReadFromFile(&oddFile, nullptr, 0));
    EXPECT_TRUE(back.IsVisible());

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } damaged[] = {
        {"cut inside the fields", std::vector<uint8_t>(record.begin(), record.end() - 2)},
        {"name longer than the reader holds", [] {
             std::vector<uint8_t> d;
             // A length of 70000 with all of its bytes present still fails, so the refusal comes
             // from the length itself and not from running out of data.
             AppendInt(d, 70000);
             d.resize(d.size() + 70000 + 16, 'n');
             return d;
         }()},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        TestObject t;
        CMemFile f(c.data);
        EXPECT_FALSE(t.ReadFromFile(&f, nullptr, 0));
    }
}

TEST(CMapObject, AnimationModeTakesOneSnapshotAndRestoresOnLeaving)
{
    TestObject o;
    o.SetUID(5);
    o.SetName("train");
    o.pos = vec3(1, 2, 3);

    // Entering twice makes one clone and one notification; the snapshot keeps the UID and name the
    // object had when it entered.
    o.SetInAnimationMode(nullptr, true);
    o.SetInAnimationMode(nullptr, true);
    EXPECT_EQ(o.clones, 1);
    ASSERT_NE(o.GetAnimSnapshot(), nullptr);
    EXPECT_EQ(o.GetAnimSnapshot()->GetUID(), 5);
    EXPECT_STREQ(o.GetAnimSnapshot()->GetName(), "train");
    EXPECT_EQ(o.modeCalls, (std::vector<bool>{true}));

    // In animation mode, the transform moves the object and records the angles.
    // RestoreAnimTransform then returns it to the snapshot pose with zero angles.
    o.SetAnimTransform(nullptr, vec3(10, 20, 30), vec3(0, 0, 90));
    EXPECT_EQ(o.pos.x, 10.0f);
    vec3 angles;
    o.GetAnimAngles(&angles);
    EXPECT_EQ(angles.z, 90.0f);

    o.RestoreAnimTransform(nullptr);
    EXPECT_EQ(o.pos.x, 1.0f);
    o.GetAnimAngles(&angles);
    EXPECT_EQ(angles.z, 0.0f);

    o.SetAnimTransform(nullptr, vec3(-4, 0, 0), vec3(0, 0, 0));
    // Leaving the mode restores the snapshot pose even after a later transform, frees the snapshot
    // and sends a false notification.
    o.SetInAnimationMode(nullptr, false);
    EXPECT_FALSE(o.IsInAnimationMode());
    EXPECT_EQ(o.GetAnimSnapshot(), nullptr);
    EXPECT_EQ(o.pos.x, 1.0f);
    EXPECT_EQ(o.pos.z, 3.0f);
    EXPECT_EQ(o.modeCalls, (std::vector<bool>{true, false}));

    // Outside animation mode the pose calls change nothing.
    o.SetAnimTransform(nullptr, vec3(9, 9, 9), vec3(1, 2, 3));
    o.RestoreAnimTransform(nullptr);
    EXPECT_EQ(o.pos.x, 1.0f);
}

TEST(CMapObject, TransformAddsAnglesOnlyInAnimationMode)
{
    // Rotations about one axis at a time come back as that axis's angle.
    struct Case {
        vec3 angles;
    } cases[] = {{vec3(30, 0, 0)}, {vec3(0, 40, 0)}, {vec3(0, 0, 50)}, {vec3(20, 30, 40)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angles.x << " " << c.angles.y << " " << c.angles.z);
        TestObject o;
        o.SetInAnimationMode(nullptr, true);
        o.SetAnimTransform(nullptr, vec3::zero, c.angles);
        vec3 got;
        o.GetAnimAngles(&got);
        // SetAnimTransform ends with exactly the given angles.
        EXPECT_EQ(got.x, c.angles.x);
        EXPECT_EQ(got.y, c.angles.y);
        EXPECT_EQ(got.z, c.angles.z);
    }

    struct Single {
        vec3 axis;
        float degrees;
        vec3 grows;
    } singles[] = {
        {sysAxisX, 30, vec3(30, 0, 0)},
        {sysAxisY, 40, vec3(0, 40, 0)},
        {sysAxisZ, 50, vec3(0, 0, 50)},
    };
    for (const Single& s : singles) {
        SCOPED_TRACE(s.degrees);
        // Half the angle in radians, as a unit quaternion needs: 30 degrees gives about 0.2618.
        const float half = s.degrees * 3.1415927f / 360.0f;
        const quat q(s.axis.x * std::sin(half), s.axis.y * std::sin(half), s.axis.z * std::sin(half),
                     std::cos(half));
        mat3x3 m;
        quaternion_to_matrix(&m, &q);
        TestObject o;
        o.SetObjectTransform(m, nullptr);
        vec3 got;
        o.GetAnimAngles(&got);
        EXPECT_EQ(got.x, 0.0f);  // not in animation mode
        o.SetInAnimationMode(nullptr, true);
        // Applied twice in animation mode, the angles add up, so each axis ends at twice the
        // single rotation, for example 60 for the 30-degree X case. Outside the mode nothing is
        // added.
        o.SetObjectTransform(m, nullptr);
        o.SetObjectTransform(m, nullptr);
        o.GetAnimAngles(&got);
        EXPECT_NEAR(got.x, 2 * s.grows.x, 1e-3f);
        EXPECT_NEAR(got.y, 2 * s.grows.y, 1e-3f);
        EXPECT_NEAR(got.z, 2 * s.grows.z, 1e-3f);
    }
}

TEST(CMapObject, NudgeMovesByTheDelta)
{
    TestObject o;
    o.pos = vec3(1, 1, 1);
    // (1, 1, 1) plus (2, -3, 0.5) is (3, -2, 1.5).
    o.Nudge(vec3(2, -3, 0.5f), nullptr);
    EXPECT_EQ(o.pos.x, 3.0f);
    EXPECT_EQ(o.pos.y, -2.0f);
    EXPECT_EQ(o.pos.z, 1.5f);
}

TEST(CMapObject, DestroyingAnObjectInAnimationModeFreesTheSnapshot)
{
    auto o = std::make_unique<TestObject>();
    o->SetInAnimationMode(nullptr, true);
    ASSERT_NE(o->GetAnimSnapshot(), nullptr);
    std::unique_ptr<CMapObject> asBase(o.release());
    // The counter is reset after setup, so it counts only the deletion through the base pointer,
    // which must destroy the snapshot as well.
    TestObject::destroyed = 0;
    asBase.reset();
    EXPECT_EQ(TestObject::destroyed, 2);  // the object and its snapshot
}

}  // namespace
