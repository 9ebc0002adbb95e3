#include "plugin/quake/CQuake2Compiler.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "editor/model/COrvexDoc.h"
#include "foundation/CPromptService.h"
#include "foundation/ReplaceFile.h"
#include "plugin/quake/QuakeCompile.h"
#include "plugin/quake/QuakeSafeFiles.h"
#include "plugin/quake/QuakeText.h"

namespace {
// The leak traces first (either kind a compiler may write), then the compiled map.
const char* const kBuiltExtensions[] = {"lin", "pts", "bsp"};
constexpr int kBuiltCount = 3, kBsp = 2;
}  // namespace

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
    // Only a map in the private build folder has results to bring back;
    // anything else the tools build where the game reads it.
    const std::string folder = QuakeBuildFolder();
    m_privateBuild = !BuildsInPlace(m_exportPath) && !folder.empty() &&
                     std::string(m_target.c_str()).rfind(folder + "/", 0) == 0;
    // The private build folder serves every compile: what an earlier one
    // built there must not pass for this one's when a tool writes nothing.
    if (m_privateBuild)
        for (int i = 0; i < kBuiltCount; ++i)
            m_fresh[i] = RemoveBuilt(kBuiltExtensions[i]);
    CQuakeCompiler::Run();
    if (m_bRunAfterQ2)
        RunGameOn(m_exportPath);
}

// An aborted compile leaves half-written files: the game keeps its own (the
// base does not come here then). After a failed tool only the leak trace is
// worth having: it shows where the map leaks.
void CQuake2Compiler::PlaceResults()
{
    if (!m_privateBuild)
        return;
    std::string why;
    for (int i = 0; i < kBsp; ++i)
        if (m_fresh[i])
            CopyBack(kBuiltExtensions[i], &why);
    if (m_fresh[kBsp] && !Failed() && !CopyBack(kBuiltExtensions[kBsp], &why)) {
        // The sentence's own full stop gives way to the failure line's.
        if (!why.empty() && why.back() == '.')
            why.pop_back();
        m_failure = CStringFormat("the compiled map could not be copied back: %s", why.c_str());
    }
}

bool CQuake2Compiler::RemoveBuilt(const char* extension)
{
    const std::filesystem::path built = QuakeReplaceExtension(m_target, extension).c_str();
    std::error_code error;
    std::filesystem::remove(built, error);
    return !std::filesystem::exists(std::filesystem::symlink_status(built, error));
}

// Nothing built, nothing copied: the game's own file stays. A copy that
// fails is reported, the old file staying whole.
bool CQuake2Compiler::CopyBack(const char* extension, std::string* why)
{
    const CString from = QuakeReplaceExtension(m_target, extension);
    struct stat st;
    if (::stat(from.c_str(), &st) != 0)
        return true;
    // Read so that nothing in its place (a FIFO) can hold the compile.
    std::string bytes;
    if (!QuakeReadRegularFile(from.c_str(), &bytes)) {
        *why = CStringFormat("Unable to read %s.", from.c_str()).c_str();
        m_pDoc->WriteToCompileWindow("%s\n", why->c_str());
        return false;
    }
    const CString to = QuakeReplaceExtension(m_exportPath, extension);
    // A replace renames over the file, which its permissions would not stop.
    if (OS_IsReadOnlyFile(to.c_str())) {
        *why = CStringFormat("'%s' is read only: the compile does not replace it.", to.c_str()).c_str();
        m_pDoc->WriteToCompileWindow("%s\n", why->c_str());
        OS_Prompt("Error", (*why + "\n").c_str(), PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    if (!OS_ReplaceFile(to.c_str(), bytes.data(), bytes.size(), why)) {
        m_pDoc->WriteToCompileWindow("%s\n", why->c_str());
        return false;
    }
    return true;
}
