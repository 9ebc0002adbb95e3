#include "foundation/CCaptureFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsUsableFolder(const char* path)
{
    struct stat st;
    return path && *path == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, W_OK | X_OK) == 0;
}

// The per-user runtime folder first: it is private and cleared at log-out.
std::string BaseFolder()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (IsUsableFolder(value)) return value;
    }
    return "/tmp";
}

} // namespace

CCaptureFolder::~CCaptureFolder()
{
    if (!m_path.empty()) rmdir(m_path.c_str());
}

std::string CCaptureFolder::Path()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_path.empty()) {
        std::string pattern = BaseFolder();
        if (pattern.back() != '/') pattern += '/';
        pattern += "orvex-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) m_path = buffer.data();
    }
    return m_path;
}

std::string CCaptureFolder::FileFor(int n)
{
    std::string folder = Path();
    if (folder.empty()) return folder;
    return folder + "/orvex_temp_build_file_" + std::to_string(n) + ".txt";
}

CCaptureFolder& CCaptureFolder::Editor()
{
    static CCaptureFolder folder;
    return folder;
}
