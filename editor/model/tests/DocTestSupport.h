#pragma once
// Stand-ins for the document tests: a box map object of a chosen class, a
// game plug-in and a plug-in that record what the document asks of them,
// creators that count their releases, views and a tree that record calls,
// and a guard that registers the game and its game type for one test.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editor/sdk/CPlugin.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjectCreator.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CShader.h"
#include "editor/model/IDocViews.h"
#include "editor/model/IObjectTree.h"
#include "foundation/tests/TestFolder.h"
#include "tests/support/StubPluginGame.h"

// A box of class 1 (a brush) or 2; its record is its two corners.
class DocBox : public CMapObject {
public:
    DocBox() = default;
    DocBox(const vec3& mins, const vec3& maxs, int objectClass = kClassBrush)
        : m_mins(mins), m_maxs(maxs), m_class(objectClass)
    {
    }
    DocBox(const DocBox& src) : CMapObject(src), m_mins(src.m_mins), m_maxs(src.m_maxs), m_class(src.m_class)
    {
        m_shader = src.m_shader;
    }

    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = m_mins;
        *maxs = m_maxs;
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return (m_mins + m_maxs) * 0.5f; }
    void SetObjectWorldPos(const vec3& pos, COrvexDoc*) override
    {
        const vec3 d = pos - GetObjectWorldPos();
        m_mins = m_mins + d;
        m_maxs = m_maxs + d;
    }
    void SetShaderName(const char* name, COrvexDoc*) override { m_shader = name ? name : ""; }
    void SelectByShader(const char* name, COrvexDoc* doc) override
    {
        if (name && m_shader == name)
            Select(doc, nullptr, true);
    }
    int GetClass() override { return m_class; }
    CMapObject* Clone() override { return new DocBox(*this); }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;

    vec3 m_mins, m_maxs;
    int m_class = kClassBrush;
    CString m_shader;
};

class CountingCreator : public CObjectCreator {
public:
    CountingCreator(const char* name, int* releases) : m_name(name), m_releases(releases) {}
    void Release() override
    {
        ++*m_releases;
        delete this;
    }
    const char* GetMenuName() override { return m_name.c_str(); }
    CMapObject* Create(COrvexDoc*) override { return new DocBox(vec3(0, 0, 0), vec3(8, 8, 8)); }

private:
    std::string m_name;
    int* m_releases;
};

class DocShader : public CShader {
public:
    DocShader(const char* name, bool displayable) : m_name(name), m_displayable(displayable) {}
    RTex_s* GetGLTexture() override { return nullptr; }
    void ReleaseGLTexture() override {}
    bool IsDisplayable() override { return m_displayable; }
    const char* GetName() override { return m_name.c_str(); }
    const char* GetDisplayName() override { return m_name.c_str(); }
    void GetSize(int* w, int* h) override { *w = *h = 64; }
    int GetNumBytes() override { return 0; }

private:
    std::string m_name;
    bool m_displayable;
};

// A game that makes class-1 boxes, offers named creators and records calls.
class DocGame : public StubPluginGame {
public:
    explicit DocGame(const char* name) : m_name(name) {}
    const char* GetName() override { return m_name.c_str(); }
    int GetDataVersion() override { return 1; }
    CLinkedList<CShader>* GetTextureList() override { return &shaders; }
    CMapObject* NewObject(int classId, int) override { return classId == 1 ? new DocBox : nullptr; }
    CUndoRedoAction* NewUndoAction(int classId) override;
    CObjectCreator* NewObjectCreator(int index) override
    {
        if (index >= int(creatorNames.size()))
            return nullptr;
        return new CountingCreator(creatorNames[size_t(index)].c_str(), &creatorReleases);
    }
    void AddVertDragManipulators(COrvexDoc*) override { ++vertDragCalls; }
    void AttachUserData(COrvexDoc* doc) override
    {
        ++attached;
        doc->SetUserData(this);
    }
    void DetachUserData(COrvexDoc* doc) override
    {
        ++detached;
        doc->SetUserData(nullptr);
    }

    std::vector<std::string> creatorNames;
    int creatorReleases = 0;
    int vertDragCalls = 0;
    int attached = 0;
    int detached = 0;
    // Class id of the game's own undo action (a titled no-op), 0 for none.
    int ownUndoClass = 0;
    CLinkedList<CShader> shaders{true};

private:
    std::string m_name;
};

class DocPlugin : public CPlugin {
public:
    void Release() override {}
    CPluginGame* GetGame(int) override { return nullptr; }
    CPluginFileImport* GetFileImport(int) override { return nullptr; }
    CObjectCreator* NewObjectCreator(int index) override
    {
        if (index >= int(creatorNames.size()))
            return nullptr;
        return new CountingCreator(creatorNames[size_t(index)].c_str(), &creatorReleases);
    }
    std::vector<std::string> creatorNames;
    int creatorReleases = 0;
};

// Four views with fixed kinds and axes; records what the document does.
class DocRecordingViews : public IDocViews {
public:
    struct View {
        int kind = 0;
        vec3 left, up;
        vec3 cameraPos{}, cameraAngles{};
        float centreH = 0, centreV = 0;
        int redraws = 0;
    };
    View views[kViewCount];
    int active = -1;
    int killedPicks = 0;

    int GetViewKind(int i) override { return views[i].kind; }
    void GetViewAxes(int i, vec3* left, vec3* up) override
    {
        *left = views[i].left;
        *up = views[i].up;
    }
    void SetCamera(int i, const vec3& p, const vec3& a) override
    {
        views[i].cameraPos = p;
        views[i].cameraAngles = a;
    }
    void SetViewCentre(int i, float h, float v) override
    {
        views[i].centreH = h;
        views[i].centreV = v;
    }
    void RedrawNow(int i) override { ++views[i].redraws; }
    int GetActiveView() override { return active; }
    void KillTrackPicks(CPickObject*) override { ++killedPicks; }
};

// A tree whose items are numbered records.
class DocRecordingTree : public IObjectTree {
public:
    void AddObject(COrvexDoc*, CMapObject* object) override { object->SetTreeItem(NewItem()); }
    void AddGroup(COrvexDoc*, CObjectGroup* group) override;
    void DeleteItem(HTREEITEM item) override { deleted.push_back(item); }
    void SetItemState(HTREEITEM, int image, const char*) override { lastImage = image; }
    void ShowCollapsed(HTREEITEM) override { ++collapsed; }

    std::vector<HTREEITEM> deleted;
    int lastImage = -1;
    int collapsed = 0;

private:
    HTREEITEM NewItem() { return reinterpret_cast<HTREEITEM>(++m_next); }
    uintptr_t m_next = 0;
};

// Registers a game "DocPluginGame" and a game type "DocGame" that it serves
// (and whatever entity classes entityText gives) for one test.
class DocGameGuard {
public:
    explicit DocGameGuard(const char* entityText = "");
    ~DocGameGuard();
    DocGameGuard(const DocGameGuard&) = delete;
    DocGameGuard& operator=(const DocGameGuard&) = delete;

    // A document bound to DocGame (null when the binding fails).
    std::unique_ptr<COrvexDoc> NewDoc();

    PrefixGuard prefixes;
    TestFolder folder;
    DocGame game{"DocPluginGame"};
    CGameDef* gameDef = nullptr;
};

// Puts a new box into the document with the next UID.
DocBox* AddBox(COrvexDoc* doc, const vec3& mins, const vec3& maxs, bool selected, int objectClass = 1);

// The document's objects as text, one "uid:name:class:mins-maxs:sel" per
// object in UID order, for before/after comparisons.
std::string DocState(COrvexDoc* doc);

// vec3 compares by value through this (vec3 itself converts to a pointer).
struct V3 {
    float x, y, z;
    friend bool operator==(const V3& a, const V3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    friend std::ostream& operator<<(std::ostream& out, const V3& v)
    {
        return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    }
};
inline V3 Vec(const vec3& v) { return V3{v.x, v.y, v.z}; }
