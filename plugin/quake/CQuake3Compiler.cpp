/*
 * Runs the base compile, then starts the game on the exported map when asked.
 */
#include "plugin/quake/CQuake3Compiler.h"

void CQuake3Compiler::Run()
{
    CQuakeCompiler::Run();
    if (m_bRunAfterQ3)
        RunGameOn(m_exportPath);
}
