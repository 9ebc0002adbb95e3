#pragma once
// The Quake 2 game: the Quake game with its own name, folders, tools and
// archives, and a point file of the compile's leak trace.
#include "plugin/quake/CQuakeGame.h"

class CQuake2Game : public CQuakeGame {
public:
    CQuake2Game() : CQuakeGame(1) {}
    ~CQuake2Game() override;

    const char* GetPakExtension(int index) override;
    CTextureFactory* NewPakFile() override;
    CQuakeMap* NewMapFormat() override;
    CQuakeUserData* NewUserData(const std::vector<CQuakeTool>& tools) override;
    // Writes each WAL file the map's faces name once into dir (native path),
    // under the name the compiler looks it up by, with every later frame of
    // an animated texture; files already there are kept.
    void ExportWals(const char* dir, COrvexDoc* doc) override;
    const char* GetMapsFolder() override { return "/baseq2/maps/"; }
    CQuakeCompiler* NewCompiler(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                                bool runAfter) override;
    void StartCompile(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc,
                      bool runAfter) override;
    const char* GetToolOptsPath() override { return "9:base:quake2.opts"; }

protected:
    std::vector<const char*> GetToolNames() override;

private:
    // The WAL file of a texture name from the game's archives, else that of
    // the face's texture (a name without its folder binds to one).
    bool WalBytesOf(const CString& name, CShader* shader, std::vector<unsigned char>* bytes);
};
