#pragma once
// A headless document bound to a small game type and a fake game plug-in,
// with a stand-in for the plug-in's brush (class 1) and for the frame's
// views, for the entity and native-file tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/CPluginGame.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/IDocViews.h"
#include "editor/model/OrvexMap.h"
#include "foundation/tests/TestFolder.h"
#include "tests/support/StubPluginGame.h"

// Class 1 as the fake game makes it: a box with its own two corners after
// the base record.
class TestBox : public CMapObject {
public:
    TestBox() = default;
    TestBox(const vec3& mins, const vec3& maxs) : m_mins(mins), m_maxs(maxs) {}
    TestBox(const TestBox& src) : CMapObject(src), m_mins(src.m_mins), m_maxs(src.m_maxs) {}

    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override
    {
        *mins = m_mins;
        *maxs = m_maxs;
    }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { GetWorldMinsMaxs(mins, maxs); }
    vec3 GetObjectWorldPos() override { return (m_mins + m_maxs) * 0.5f; }
    int GetClass() override { return kClassBrush; }
    CMapObject* Clone() override { return new TestBox(*this); }
    bool WriteToFile(CFile* file, COrvexDoc* doc, int version) override;
    bool ReadFromFile(CFile* file, COrvexDoc* doc, int version) override;

    vec3 m_mins, m_maxs;
};

class FakeGame : public StubPluginGame {
public:
    static constexpr int kBlockMarker = 0x600D;

    const char* GetName() override { return "TestPlugin"; }
    int GetDataVersion() override { return dataVersion; }
    CMapObject* NewObject(int classId, int) override { return classId == 1 ? new TestBox : nullptr; }
    // The game block is one marker int.
    bool ReadUserData(CFile* file, COrvexDoc* doc, int version) override;
    bool WriteUserData(CFile* file, COrvexDoc* doc, int version) override;

    int dataVersion = 2;
    bool refuseBlock = false;
};

// The frame's four views and splitters as plain data.
class FakeViews : public IDocViews, public IMapFileViews {
public:
    FakeViews();
    int GetViewKind(int index) override { return states[index].viewKind; }
    void GetViewAxes(int, vec3* left, vec3* up) override
    {
        *left = sysAxisX;
        *up = sysAxisY;
    }
    void SetCamera(int, const vec3&, const vec3&) override {}
    void SetViewCentre(int, float, float) override {}
    void RedrawNow(int) override {}
    int GetActiveView() override { return -1; }
    void KillTrackPicks(CPickObject*) override {}

    void GetViewState(int pane, MapViewState* out) override { *out = states[pane]; }
    void SetViewState(int pane, const MapViewState& state) override { states[pane] = state; }
    void GetPaneSizes(int sizes[MAP_PANE_SIZE_COUNT]) override
    {
        for (int i = 0; i < MAP_PANE_SIZE_COUNT; ++i)
            sizes[i] = paneSizes[i];
    }
    void SetPaneSizesDeferred(const int sizes[MAP_PANE_SIZE_COUNT]) override
    {
        for (int i = 0; i < MAP_PANE_SIZE_COUNT; ++i)
            paneSizes[i] = sizes[i];
        restorePending = true;
    }

    MapViewState states[MAP_VIEW_COUNT];
    int paneSizes[MAP_PANE_SIZE_COUNT] = {0, 0, 0, 0, 0, 0};
    bool restorePending = false;
};

// Registers the game type "TestGame" (served by FakeGame) for the test's
// lifetime and makes documents bound to it.
class MapDocFixture {
public:
    static const char* const kGameTypeText;

    MapDocFixture();
    ~MapDocFixture();
    MapDocFixture(const MapDocFixture&) = delete;
    MapDocFixture& operator=(const MapDocFixture&) = delete;

    // A new document bound to TestGame, with the fake views attached.
    std::unique_ptr<COrvexDoc> NewDoc();
    FakeViews* ViewsOf(COrvexDoc* doc);

    // Native file bytes of the document.
    static std::vector<uint8_t> Save(COrvexDoc* doc);
    // A new document read from the bytes, or null when the read fails.
    std::unique_ptr<COrvexDoc> Load(const std::vector<uint8_t>& bytes, CString* error = nullptr);

    FakeGame game;
    CGameDef* gameDef = nullptr;
    PrefixGuard guard;
    TestFolder folder;

private:
    std::vector<std::unique_ptr<FakeViews>> m_views;
};
