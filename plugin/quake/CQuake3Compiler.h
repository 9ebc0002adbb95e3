#pragma once
// A Quake 3 compile: the game starts on the exported map when asked for.
#include "plugin/quake/CQuakeCompiler.h"

class CQuake3Compiler : public CQuakeCompiler {
public:
    CQuake3Compiler(const char* target, const std::vector<CQuakeTool>& tools, COrvexDoc* doc, bool runAfter)
        : CQuakeCompiler(target, tools, doc, false), m_bRunAfterQ3(runAfter)
    {
    }
    void Run() override;

private:
    bool m_bRunAfterQ3;
};
