// The texture base: its own list links work with the intrusive list, and a
// new shader is unselected with nothing behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/CShader.h"
#include "foundation/CLinkedList.h"

namespace {

// Checks that CShader carries its own next and prev links, a selection flag and a root, so
// CLinkedList can chain shaders directly. It also checks that an owning list deletes shaders
// through the virtual destructor, counted in sDeleted.
int sDeleted = 0;

// Gives every pure virtual a fixed answer so a CShader can be built; only the name and the
// destructor matter here.
class FakeShader : public CShader {
public:
    explicit FakeShader(const char* name) : m_name(name) {}
    ~FakeShader() override { ++sDeleted; }
    RTex_s* GetGLTexture() override { return nullptr; }
    void ReleaseGLTexture() override {}
    bool IsDisplayable() override { return true; }
    const char* GetName() override { return m_name.c_str(); }
    const char* GetDisplayName() override { return m_name.c_str(); }
    void GetSize(int* w, int* h) override { *w = *h = 64; }
    int GetNumBytes() override { return 64 * 64 * 3; }

private:
    std::string m_name;
};

std::vector<std::string> Names(CLinkedList<CShader>& list)
{
    std::vector<std::string> out;
    for (CShader* s = list.head; s; s = s->next)
        out.push_back(s->GetName());
    return out;
}

TEST(CShader, OwnLinksServeTheList)
{
    // Reset so that the counts below cover only this test.
    sDeleted = 0;
    {
        CLinkedList<CShader> list;
        auto* a = new FakeShader("a");
        auto* b = new FakeShader("b");
        auto* c = new FakeShader("c");
        EXPECT_EQ(a->next, nullptr);
        EXPECT_EQ(a->prev, nullptr);
        EXPECT_FALSE(a->selected);
        EXPECT_EQ(a->Root(), nullptr);
        list.AddItem(a);
        list.AddItem(b);
        list.AddItem(c);
        EXPECT_EQ(b->prev, a);
        EXPECT_EQ(b->next, c);
        // DeleteItem unlinks b, deletes it and joins a directly to c.
        EXPECT_TRUE(list.DeleteItem(b));
        EXPECT_EQ(sDeleted, 1);
        EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(c->prev, a);
    }
    EXPECT_EQ(sDeleted, 3);  // the owning list deletes through the virtual destructor
}

}  // namespace
