#include "foundation/CCaptureFolder.h"

#include <cerrno>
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

// Still the folder mkdtemp made: a folder, not a link, this user's, open to
// nobody else. Anything else at its name is left alone.
bool IsOwnPrivateFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == 0700;
}

} // namespace

std::string CCaptureFolder::Parent() { return BaseFolder(); }

CCaptureFolder::~CCaptureFolder()
{
    if (!m_path.empty() && IsOwnPrivateFolder(m_path)) rmdir(m_path.c_str());
}

std::string CCaptureFolder::Path(int* error)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_path.empty() && !IsOwnPrivateFolder(m_path)) m_path.clear();
    if (m_path.empty()) {
        std::string pattern = BaseFolder();
        if (pattern.back() != '/') pattern += '/';
        pattern += "orvex-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) m_path = buffer.data();
        else if (error) *error = errno;
    }
    return m_path;
}

std::string CCaptureFolder::FileFor(int n, int* error)
{
    std::string folder = Path(error);
    if (folder.empty()) return folder;
    return folder + "/orvex_temp_build_file_" + std::to_string(n) + ".txt";
}

CCaptureFolder& CCaptureFolder::Editor()
{
    static CCaptureFolder folder;
    return folder;
}
