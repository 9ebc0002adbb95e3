#include "plugin/quake/CQuake2Compiler.h"

#include <filesystem>
#include <system_error>

#include "plugin/quake/QuakeText.h"

bool CQuake2Compiler::BuildsInPlace(const char* path)
{
    // Only the folders count: a map merely named after the game is no
    // quake2 folder.
    CString lower = QuakeFolderOf(path ? path : "");
    lower.MakeLower();
    return lower.Find("quake2") >= 0;
}

void CQuake2Compiler::Run()
{
    CQuakeCompiler::Run();
    if (!BuildsInPlace(m_exportPath)) {
        CopyBack("lin");
        CopyBack("bsp");
    }
    if (m_bRunAfterQ2)
        RunGameOn(m_exportPath);
}

// A file that cannot be copied is left to show as missing where it is used.
void CQuake2Compiler::CopyBack(const char* extension)
{
    const CString from = QuakeReplaceExtension(m_target, extension);
    const CString to = QuakeReplaceExtension(m_exportPath, extension);
    std::error_code error;
    std::filesystem::copy_file(from.c_str(), to.c_str(), std::filesystem::copy_options::overwrite_existing, error);
}
