#pragma once
// A Quake 2 compile. When the map was built in the private build folder, the
// ".bsp" and ".lin" the tools made there in this compile go back beside the
// exported map, unless the compile was aborted; after a failed tool only the
// ".lin" does.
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

private:
    // Removes what an earlier compile built in the private folder; true
    // when nothing of that name is left there.
    bool RemoveBuilt(const char* extension);
    // False when a file built could not be put in place (said in the window).
    bool CopyBack(const char* extension);

    bool m_bRunAfterQ2;
};
