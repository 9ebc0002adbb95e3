#pragma once
// The plug-in's root object: it hands the host the three games and the three
// map-text importers, a new object for every call. While it lives, the
// brushes reach the editor's map views through its view services.
#include <memory>

#include "editor/sdk/CPlugin.h"

class CBrushViewServices;
class CQuakeViewServices;

class CQuakeGames : public CPlugin {
public:
    // How many games and importers the registry offers (indices 0 .. n-1).
    static constexpr int kGameCount = 3;

    CQuakeGames();
    ~CQuakeGames() override;
    CQuakeGames(const CQuakeGames&) = delete;
    CQuakeGames& operator=(const CQuakeGames&) = delete;

    void Release() override;
    CPluginGame* GetGame(int index) override;
    CPluginFileImport* GetFileImport(int index) override;
    // The brush creators come from the games.
    CObjectCreator* NewObjectCreator(int index) override { return nullptr; }
    void* Reserved(int, int) override { return nullptr; }

private:
    std::unique_ptr<CQuakeViewServices> m_views;
    CBrushViewServices* m_previousViews;
};
