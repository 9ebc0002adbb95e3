#pragma once
// A Quake 2 compile. When the map was built in the private build folder, the
// ".bsp" and ".lin" the tools made there go back beside the exported map.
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
    void CopyBack(const char* extension);

    bool m_bRunAfterQ2;
};
