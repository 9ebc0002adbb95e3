#include "foundation/tests/TestFolder.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "foundation/FileSystem.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return std::remove(path); }

}  // namespace

TestFolder::TestFolder()
{
    char pattern[] = "/tmp/orvex_files_XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TestFolder::~TestFolder() { nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void TestFolder::MakeFolder(const std::string& relative) const
{
    std::string path = m_path;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        path += "/" + relative.substr(start, end - start);
        mkdir(path.c_str(), 0777);
        start = end + 1;
    }
}

void TestFolder::Write(const std::string& relative, const std::string& bytes) const
{
    size_t slash = relative.rfind('/');
    if (slash != std::string::npos)
        MakeFolder(relative.substr(0, slash));
    FILE* file = std::fopen(Native(relative).c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + relative);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void TestFolder::UseAsStartFolder() const
{
    OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(m_path.c_str()).c_str());
    FS_SetBase("9:");
}

PrefixGuard::PrefixGuard()
{
    for (unsigned n = 0; n < OS_PREFIX_COUNT; ++n) {
        const char* text = OS_GetPrefix(n);
        m_set[n] = text != nullptr;
        m_text[n] = text ? text : "";
    }
    m_base = FS_GetBase();
}

PrefixGuard::~PrefixGuard()
{
    for (unsigned n = 0; n < OS_PREFIX_COUNT; ++n)
        OS_SetPrefix(n, m_set[n] ? m_text[n].c_str() : nullptr);
    FS_SetBase(m_base.c_str());
}
