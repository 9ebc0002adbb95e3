// A small plug-in built with the tests: two root objects, one game each, and
// a map object of its own class, to show what crosses the module boundary.
#include <new>

#include "editor/sdk/CPlugin.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CShader.h"
#include "tests/support/StubPluginGame.h"

namespace {
class FakeObject : public CMapObject {
public:
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override { *mins = *maxs = vec3::zero; }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { *mins = *maxs = vec3::zero; }
    vec3 GetObjectWorldPos() override { return vec3(1, 2, 3); }
    int GetClass() override { return 77; }
    CMapObject* Clone() override { return new FakeObject(*this); }
    const char* GetRootName() override { return "fake"; }
};

class FakeGame : public StubPluginGame {
public:
    explicit FakeGame(const char* name) : m_name(name) {}
    void Release() override { delete this; }
    const char* GetName() override { return m_name; }
    int GetDataVersion() override { return 1; }
    CLinkedList<CShader>* GetTextureList() override { return &m_textures; }
    CMapObject* NewObject(int classId, int) override { return classId == 77 ? new FakeObject : nullptr; }

private:
    const char* m_name;
    CLinkedList<CShader> m_textures{true};
};

class FakeRoot : public CPlugin {
public:
    explicit FakeRoot(int index) : m_index(index) {}
    void Release() override { delete this; }
    CPluginGame* GetGame(int index) override
    {
        if (index != 0)
            return nullptr;
        return new (std::nothrow) FakeGame(m_index == 0 ? "Fake0" : "Fake1");
    }
    CPluginFileImport* GetFileImport(int) override { return nullptr; }
    CObjectCreator* NewObjectCreator(int) override { return nullptr; }

private:
    int m_index;
};
}  // namespace

extern "C" __attribute__((visibility("default"))) int PluginAPIVersion() { return kPluginAPIVersion; }

extern "C" __attribute__((visibility("default"))) CPlugin* PluginCreate(int index)
{
    return index == 0 || index == 1 ? new (std::nothrow) FakeRoot(index) : nullptr;
}
