// Pick objects: parents, and the dispatchers that hand events to the
// receiver or its top-most ancestor with the object actually hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/CManipulator.h"
#include "editor/model/CPickObject.h"

namespace {

struct Call {
    std::string event;
    CPickObject* target;
    CPickObject* pick;
    bool operator==(const Call&) const = default;
};

std::vector<Call> sCalls;

class Recorder : public CPickObject {
public:
    bool OnSelect(COrvexDoc*, CPickObject* p) override { return Log("select", p, true); }
    bool OnDeselect(COrvexDoc*, CPickObject* p) override { return Log("deselect", p, true); }
    void OnMouseDown(CMapView*, int, int, int, CPickObject* p) override { Log("down", p, false); }
    void OnMouseUp(CMapView*, int, int, int, CPickObject* p) override { Log("up", p, false); }
    void OnMouseMove(CMapView*, int, int, int, CPickObject* p) override { Log("move", p, false); }
    void OnMouseEnter(CMapView*, int, int, int, CPickObject* p) override { Log("enter", p, false); }
    void OnMouseLeave(CMapView*, int, int, int, CPickObject* p) override { Log("leave", p, false); }
    bool OnPopupMenu(CMapView*, int, int, int, CPickObject* p) override { return Log("popup", p, true); }

private:
    bool Log(const char* event, CPickObject* pick, bool answer)
    {
        sCalls.push_back({event, this, pick});
        return answer;
    }
};

class PickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sCalls.clear();
        brush.SetParent(&entity);
        face.SetParent(&brush);
    }
    Recorder entity, brush, face, other;
};

TEST_F(PickTest, ParentsDirectAndTopMost)
{
    EXPECT_EQ(face.GetParent(true), &brush);
    EXPECT_EQ(face.GetParent(false), &entity);
    EXPECT_EQ(brush.GetParent(false), &entity);
    EXPECT_EQ(entity.GetParent(true), nullptr);
    EXPECT_EQ(entity.GetParent(false), nullptr);
}

TEST_F(PickTest, DispatchersReachTheTopOrTheReceiver)
{
    using Dispatch = void (*)(CPickObject& receiver, CPickObject* pick, bool toTop);
    struct Case {
        const char* event;
        Dispatch dispatch;
    } cases[] = {
        {"select", [](CPickObject& r, CPickObject* p, bool t) { EXPECT_TRUE(r.Select(nullptr, p, t)); }},
        {"deselect", [](CPickObject& r, CPickObject* p, bool t) { EXPECT_TRUE(r.Deselect(nullptr, p, t)); }},
        {"down", [](CPickObject& r, CPickObject* p, bool t) { r.MouseDown(nullptr, 1, 2, 0, p, t); }},
        {"up", [](CPickObject& r, CPickObject* p, bool t) { r.MouseUp(nullptr, 1, 2, 0, p, t); }},
        {"move", [](CPickObject& r, CPickObject* p, bool t) { r.MouseMove(nullptr, 1, 2, 0, p, t); }},
        {"enter", [](CPickObject& r, CPickObject* p, bool t) { r.MouseEnter(nullptr, 1, 2, 0, p, t); }},
        {"leave", [](CPickObject& r, CPickObject* p, bool t) { r.MouseLeave(nullptr, 1, 2, 0, p, t); }},
        {"popup", [](CPickObject& r, CPickObject* p, bool t) { EXPECT_TRUE(r.PopupMenu(nullptr, 1, 2, 0, p, t)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        sCalls.clear();
        c.dispatch(face, nullptr, true);    // null pick: the face itself, at the top
        c.dispatch(face, &other, true);     // a given pick is kept
        c.dispatch(face, nullptr, false);   // not to the top: the receiver
        c.dispatch(entity, nullptr, true);  // no parent: the receiver
        const std::vector<Call> want = {
            {c.event, &entity, &face}, {c.event, &entity, &other}, {c.event, &face, &face}, {c.event, &entity, &entity}};
        EXPECT_EQ(sCalls, want);
    }
}

TEST(PickObjectBase, DefaultsAnswerNothing)
{
    CPickObject plain;
    EXPECT_FALSE(plain.Select(nullptr, nullptr, true));
    EXPECT_FALSE(plain.Deselect(nullptr, nullptr, true));
    EXPECT_FALSE(plain.PopupMenu(nullptr, 0, 0, 0, nullptr, true));
    EXPECT_EQ(plain.GetViewFlags(), 0);
    plain.SetViewFlags(CPickObject::kViewTop | CPickObject::kViewPerspective);
    EXPECT_EQ(plain.GetViewFlags(), 33);
}

TEST(PickObjectBase, CopiedHandleKeepsStateButNoLinks)
{
    CLinkedList<CManipulator> list(false);
    CManipulator a, b;
    a.SetViewFlags(CPickObject::kViewFront);
    a.SetSelected(true);
    a.SetHolder(&list);
    list.AddItem(&a);
    list.AddItem(&b);

    CManipulator copy(a);
    EXPECT_EQ(copy.GetViewFlags(), CPickObject::kViewFront);
    EXPECT_TRUE(copy.IsSelected());
    EXPECT_EQ(copy.GetHolder(), &list);
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(copy.prev, nullptr);
    // Unlinking the copy from the holder leaves the list as it was.
    EXPECT_FALSE(list.RemoveItem(&copy));
    EXPECT_EQ(list.head, &a);
    EXPECT_EQ(list.tail, &b);
}

}  // namespace
