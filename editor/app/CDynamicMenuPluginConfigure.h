#pragma once
// Edit > Configure <game>...: the game's settings dialog, then its settings
// section is written anew.
#include "editor/app/CDynamicMenuItem.h"

class CPluginGame;

class CDynamicMenuPluginConfigure final : public CDynamicMenuItem {
public:
    explicit CDynamicMenuPluginConfigure(CPluginGame* game) : m_game(game) {}
    void Execute() override;

private:
    CPluginGame* m_game;
};
