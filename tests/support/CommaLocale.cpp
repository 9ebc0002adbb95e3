#include "tests/support/CommaLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool CompileLocale(const std::string& target)
{
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool UsesComma()
{
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    return std::string(probe) == "0,5";
}

// The comma locale compiled in folder, switched to; false when it is not
// there or is no comma locale.
bool UseCompiled(const std::string& folder)
{
    setenv("LOCPATH", folder.c_str(), 1);
    const bool used = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && UsesComma();
    unsetenv("LOCPATH");
    return used;
}

// Where a compiled locale is kept for every later test of this user: the
// compiler takes seconds, and each test is a program of its own.
std::string KeptFolder() { return "/tmp/orvex-comma-locale-" + std::to_string(getuid()); }

// The kept folder, when it is this user's private folder.
bool KeptFolderIsSafe()
{
    struct stat st;
    return lstat(KeptFolder().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

CommaLocale::CommaLocale() : m_previous(std::setlocale(LC_NUMERIC, nullptr))
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name) && UsesComma()) {
            m_active = true;
            return;
        }
    if (KeptFolderIsSafe() && UseCompiled(KeptFolder())) {
        m_active = true;
        return;
    }
    char folder[] = "/tmp/orvex-locale-XXXXXX";
    if (!mkdtemp(folder)) return;
    m_folder = folder;
    if (!CompileLocale(m_folder + "/de_DE.UTF-8"))
        return;
    m_active = UseCompiled(m_folder);
    // Kept whole or not at all: a test beside this one finds either none
    // or the finished one.
    if (m_active && !KeptFolderIsSafe() && ::rename(m_folder.c_str(), KeptFolder().c_str()) == 0)
        m_folder.clear();
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_NUMERIC, m_previous.c_str());
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}
