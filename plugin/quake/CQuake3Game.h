#pragma once
// The Quake 3 game: the Quake game with its own name, folders, tools and
// archives, and a point file of the compile's leak trace.
#include "plugin/quake/CQuakeGame.h"

class CQuake3Game : public CQuakeGame {
public:
    CQuake3Game() : CQuakeGame(2) {}
    ~CQuake3Game() override;

    const char* GetPakExtension(int index) override;
    CTextureFactory* NewPakFile() override;
    CQuakeMap* NewMapFormat() override;
    CQuakeUserData* NewUserData(const std::vector<CQuakeTool>& tools) override;
    // Writes the scripts and images the map's faces use, each once, into the
    // game's baseq3 folder, with the scripts' names in "scripts/shaderlist.txt".
    void ExtractPakFiles(COrvexDoc* doc) override;
    // Asks each pk3 source in order; false when none holds the name.
    bool ExtractFile(COrvexDoc* doc, const char* dir, const char* name);
    const char* GetMapsFolder() override { return "/baseq3/maps/"; }
    CQuakeCompiler* NewCompiler(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                                bool runAfter) override;
    void StartCompile(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                      bool runAfter) override;
    const char* GetToolOptsPath() override { return "9:base:quake3.opts"; }

protected:
    std::vector<const char*> GetToolNames() override;
    // q3map2 takes its stage from its first argument; bspc its input right
    // after -bsp2aas, which the compiler places there.
    const char* DefaultCommandLine(const char* toolName) override;
};
