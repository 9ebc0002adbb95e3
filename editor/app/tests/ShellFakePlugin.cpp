// A plug-in module for the application tests: one game "FakeGame" with an
// importer and an exporter of a small text format (one "x y z" line per
// object), a settings dialog, an object class of its own and a compile that
// runs until it is aborted. It leaves marker files in the folder named by
// ORVEX_FAKE_MARKERS so that tests see what it was asked to do.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "editor/sdk/CPlugin.h"
#include "editor/sdk/CPluginFileExport.h"
#include "editor/sdk/CPluginFileImport.h"
#include "editor/sdk/CPluginMapCompiler.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "editor/model/MapFile.h"
#include "foundation/OSPrefs.h"
#include "tests/support/StubPluginGame.h"

namespace {
void Mark(const char* name)
{
    const char* folder = std::getenv("ORVEX_FAKE_MARKERS");
    if (!folder || !*folder)
        return;
    std::ofstream(std::string(folder) + "/" + name, std::ios::app) << "1\n";
    std::ofstream(std::string(folder) + "/log", std::ios::app) << name << "\n";
}

class FakeThing : public CMapObject {
public:
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override { GetObjectMinsMaxs(mins, maxs); }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = m_pos - vec3(8, 8, 8);
        *maxs = m_pos + vec3(8, 8, 8);
    }
    vec3 GetObjectWorldPos() override { return m_pos; }
    void SetObjectWorldPos(const vec3& pos, COrvexDoc*) override { m_pos = pos; }
    int GetClass() override { return 77; }
    CMapObject* Clone() override { return new FakeThing(*this); }
    const char* GetRootName() override { return "thing"; }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override
    {
        if (!CMapObject::WriteToFile(file, doc, version))
            return false;
        MAP_WriteVec3(file, &m_pos);
        return true;
    }
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override
    {
        if (!CMapObject::ReadFromFile(file, doc, version))
            return false;
        MAP_ReadVec3(file, &m_pos);
        return !MAP_ReadFailed(file);
    }

    vec3 m_pos;

protected:
    // A track animation's pose is its place, and leaving the pose puts it back.
    void CopyObject(CMapObject* src, COrvexDoc*) override
    {
        if (auto* from = dynamic_cast<FakeThing*>(src))
            m_pos = from->m_pos;
    }
};

class FakeImporter : public CPluginFileImport {
public:
    void Release() override
    {
        Mark("importer-released");
        delete this;
    }
    bool Import(const char* path, COrvexDoc* doc) override
    {
        std::ifstream in(path);
        std::string word;
        std::vector<vec3> points;
        float x, y, z;
        if (!in)
            return false;
        if (in >> word && word == "fail")
            return false;
        in.clear();
        in.seekg(0);
        while (in >> x >> y >> z)
            points.push_back(vec3(x, y, z));
        for (const vec3& p : points) {
            auto* thing = new FakeThing;
            thing->m_pos = p;
            doc->AssignUID(thing);
            doc->AddObjectToMap(thing);
        }
        return true;
    }
    const char* GetTypeName() override { return "Fake Map"; }
    const char* GetExtension() override { return "fmap"; }
    const char* GetGameName() override { return "FakeGame"; }
};

class FakeExporter : public CPluginFileExport {
public:
    void Release() override
    {
        Mark("exporter-released");
        delete this;
    }
    bool Export(const char* path, bool, COrvexDoc* doc) override
    {
        std::ofstream out(path);
        if (!out)
            return false;
        for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
            for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next)) {
                const vec3 p = o->GetObjectWorldPos();
                out << p.x << ' ' << p.y << ' ' << p.z << '\n';
            }
        return bool(out);
    }
    const char* GetTypeName() override { return "Fake Map"; }
    const char* GetExtension() override { return "fmap"; }
};

// Compile workers are joined when the module goes, so none runs its code then.
class Workers {
public:
    ~Workers()
    {
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }
    void Launch(std::thread t)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_threads.push_back(std::move(t));
    }

private:
    std::mutex m_lock;
    std::vector<std::thread> m_threads;
};
Workers g_workers;

class FakeCompiler : public CPluginMapCompiler {
public:
    explicit FakeCompiler(COrvexDoc* doc) : m_doc(doc) {}
    void Abort() override { m_aborted = true; }
    void Run()
    {
        Mark("compile-started");
        while (!m_aborted)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Mark("compile-ended");
        // The last touch of the document; it may go as soon as this returns.
        m_doc->EndMapCompile(this);
        delete this;
    }

private:
    COrvexDoc* m_doc;
    std::atomic<bool> m_aborted{false};
};

class FakeGame : public StubPluginGame {
public:
    FakeGame() : StubPluginGame("FakeGame", 1) {}
    void Release() override
    {
        Mark("game-released");
        delete this;
    }
    bool HasConfigDialog() override { return true; }
    bool Configure() override
    {
        Mark("configured");
        ++m_configured;
        return true;
    }
    void LoadSettings(OSPrefsSection* section) override
    {
        if (OSPrefsEntry* e = OS_PrefsFindEntry(section, "runs"))
            m_configured = std::atoi(e->value);
    }
    void SaveSettings(OSPrefsSection* section) override
    {
        OS_PrefsAddEntry(section, "runs", std::to_string(m_configured).c_str());
    }
    CLinkedList<CShader>* GetTextureList() override { return &m_textures; }
    CMapObject* NewObject(int classId, int) override { return classId == 77 ? new FakeThing : nullptr; }
    CPluginFileExport* NewMapExporter(int index) override
    {
        return index == 0 ? new (std::nothrow) FakeExporter : nullptr;
    }
    void CompileMap(COrvexDoc* doc, bool) override
    {
        auto* compiler = new FakeCompiler(doc);
        doc->BeginMapCompile(compiler);
        g_workers.Launch(std::thread([compiler] { compiler->Run(); }));
    }

private:
    int m_configured = 0;
    CLinkedList<CShader> m_textures{true};
};

class FakeRoot : public CPlugin {
public:
    void Release() override
    {
        Mark("root-released");
        delete this;
    }
    CPluginGame* GetGame(int index) override { return index == 0 ? new (std::nothrow) FakeGame : nullptr; }
    CPluginFileImport* GetFileImport(int index) override
    {
        return index == 0 ? new (std::nothrow) FakeImporter : nullptr;
    }
    CObjectCreator* NewObjectCreator(int) override { return nullptr; }
};
}  // namespace

extern "C" __attribute__((visibility("default"))) int PluginAPIVersion() { return kPluginAPIVersion; }

extern "C" __attribute__((visibility("default"))) CPlugin* PluginCreate(int index)
{
    if (index != 0)
        return nullptr;
    Mark("created");
    return new (std::nothrow) FakeRoot;
}
