#pragma once
// What the map-text tests share: each game's map format by the fixture's
// game index, and one view looking down -Z (+X to the right, +Y up), the
// active one, for the edits that ask the views their axes; a game's
// documents with its map text read and written through files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/model/IDocViews.h"
#include "editor/sdk/SysGlobals.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"

inline std::unique_ptr<CQuakeMap> FormatOf(int game)
{
    if (game == 1)
        return std::make_unique<CQuake2Map>();
    if (game == 2)
        return std::make_unique<CQuake3Map>();
    return std::make_unique<CQuakeMap>();
}

class TopView : public IDocViews {
public:
    int GetViewKind(int) override { return 1; }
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

struct QuakeMapGame {
    int index;
    QuakeDocFixture fixture;
    explicit QuakeMapGame(int i) : index(i), fixture(i, true) {}
    std::unique_ptr<COrvexDoc> Import(const std::string& text)
    {
        auto doc = fixture.NewDoc();
        EXPECT_TRUE(FormatOf(index)->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        return doc;
    }
    std::string Export(COrvexDoc* doc)
    {
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(FormatOf(index)->Export(path.c_str(), false, doc));
        return QuakeDocFixture::ReadFile(path);
    }
};
