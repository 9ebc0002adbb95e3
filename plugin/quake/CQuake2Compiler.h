#pragma once
// A Quake 2 compile. When the map was built in the private build folder, the
// ".bsp" and the leak trace (".lin" or ".pts") the tools made there in this
// compile go back beside the exported map, unless the compile was aborted;
// after a failed tool only the trace does.
#include <string>

#include "plugin/quake/CQuakeCompiler.h"

class CQuake2Compiler : public CQuakeCompiler {
public:
    CQuake2Compiler(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc, bool runAfter)
        : CQuakeCompiler(target, tools, doc, false), m_bRunAfterQ2(runAfter)
    {
    }
    void Run() override;

    // Whether the tools can build in the game's own folder: the folders of
    // path hold "quake2" in any letter case.
    static bool BuildsInPlace(const char* path);

protected:
    // The copy back, before the closing lines: a compiled map that cannot
    // be copied back fails the compile.
    void PlaceResults() override;

private:
    // Removes what an earlier compile built in the private folder; true
    // when nothing of that name is left there.
    bool RemoveBuilt(const char* extension);
    // False, with *why (a sentence naming the file), when a file built
    // could not be put in place (also said in the window).
    bool CopyBack(const char* extension, std::string* why);

    bool m_bRunAfterQ2;
    bool m_privateBuild = false;
    // Per built extension: nothing of an earlier compile was left in the
    // private folder, so what is there now this compile built.
    bool m_fresh[3] = {false, false, false};
};
