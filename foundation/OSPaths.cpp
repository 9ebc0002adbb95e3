#include "foundation/OSPaths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "foundation/OSMemory.h"

namespace {

struct PrefixTable {
    std::array<std::string, OS_PREFIX_COUNT> text;
    std::array<bool, OS_PREFIX_COUNT> set{};
};

// Released with the program's static objects at exit.
PrefixTable& Table()
{
    static PrefixTable table;
    return table;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a designator at the start of path: the prefix number and the number
// of bytes it takes (with one following ':'), or -1 when there is none.
int ReadDesignator(const char* path, size_t* used)
{
    *used = 0;
    char c = path[0];
    int prefix = -1;
    if (c == '$')
        prefix = int(OS_PREFIX_SYSTEM);
    else if (c == '*')
        prefix = int(OS_PREFIX_ROOT);
    else if (c == '@')
        prefix = int(OS_PREFIX_CONFIG);
    if (prefix >= 0) {
        *used = path[1] == ':' ? 2 : 1;
        return prefix;
    }
    if (!IsDigit(c))
        return -1;
    size_t i = 0;
    unsigned value = 0;
    while (IsDigit(path[i])) {
        if (value <= OS_PREFIX_COUNT)
            value = value * 10 + unsigned(path[i] - '0');
        ++i;
    }
    if (value >= OS_PREFIX_COUNT || (path[i] != ':' && path[i] != '\0'))
        return -1;
    *used = path[i] == ':' ? i + 1 : i;
    return int(value);
}

bool IsDriveForm(const char* path) { return path[0] == '.' && (path[1] == 'D' || path[1] == 'd'); }

// Position just after the ':' that ends the component before k, or 0.
size_t UpOneComponent(const std::string& prefix, size_t k)
{
    if (k < 2)
        return 0;
    size_t pos = prefix.rfind(':', k - 2);
    return pos == std::string::npos ? 0 : pos + 1;
}

// A ':' inside a native name is a legal byte that the prefixed form would
// take for a separator; it travels as '/', which no native name holds, and
// comes back as ':'.
std::string SlashesToColons(std::string text)
{
    for (char& c : text)
        if (c == '/')
            c = ':';
        else if (c == ':')
            c = '/';
    return text;
}

std::string ColonsToNative(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == ':')
            c = '/';
        else if (c == '/')
            c = ':';
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(8192);
    if (!getcwd(buffer.data(), buffer.size()))
        return "/";
    return buffer.data();
}

// Makes a native path absolute and lexically normal ("." and ".." and
// doubled separators collapse), without resolving links, so the user's own
// folder names stay recognisable. '/' is the only separator: a '\' is a
// byte of a name.
std::string AbsoluteNative(const char* native)
{
    std::string path = native ? native : "";
    if (path.empty() || path[0] != '/')
        path = CurrentDirectory() + "/" + path;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

bool Exists(const std::string& native)
{
    struct stat st;
    return lstat(native.c_str(), &st) == 0;
}

// The entry of folder that equals name without regard to case; the
// byte-wise smallest of several, so the choice does not depend on the order
// in which the system lists them.
bool FindCaseMatch(const std::string& folder, const std::string& name, std::string* match)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0)
            continue;
        if (!found || std::strcmp(entry->d_name, match->c_str()) < 0)
            *match = entry->d_name;
        found = true;
    }
    closedir(dir);
    return found;
}

}  // namespace

int OS_SetPrefix(unsigned n, const char* path)
{
    if (n >= OS_PREFIX_COUNT)
        return -1;
    PrefixTable& table = Table();
    std::string expanded = path && path[0] ? OS_ExpandPathString(path) : std::string();
    if (expanded.empty()) {
        table.text[n].clear();
        table.set[n] = false;
        return 0;
    }
    if (expanded.size() >= OS_PATH_BUFFER)
        return -1;
    table.text[n] = expanded;
    table.set[n] = true;
    return 0;
}

void OS_PrefixToParent(unsigned n)
{
    if (n >= OS_PREFIX_COUNT)
        return;
    PrefixTable& table = Table();
    std::string& text = table.text[n];
    size_t cut = text.empty() ? 0 : UpOneComponent(text, text.size());
    if (cut == 0) {
        text.clear();
        table.set[n] = false;
        return;
    }
    text.resize(cut);
}

const char* OS_GetPrefix(unsigned n)
{
    if (n >= OS_PREFIX_COUNT || !Table().set[n])
        return nullptr;
    return Table().text[n].c_str();
}

std::string OS_ExpandPathString(const char* path)
{
    if (!path)
        path = "";
    std::string out;
    if (path[0] == ':' || IsDriveForm(path)) {
        out = path;
    } else {
        size_t used = 0;
        int prefix = ReadDesignator(path, &used);
        if (prefix < 0)
            prefix = int(OS_PREFIX_CURRENT);
        const char* rest = path + used;
        const std::string& p = Table().set[size_t(prefix)] ? Table().text[size_t(prefix)] : std::string();
        size_t k = p.size();
        if (*rest == '.') {
            ++rest;
            while (*rest == '.') {
                k = UpOneComponent(p, k);
                ++rest;
            }
            if (*rest == ':')
                ++rest;
        }
        out = p.substr(0, k) + rest;
    }
    if (!out.empty() && out.back() != ':')
        out += ':';
    return out;
}

int OS_ExpandPath(char* out, const char* path)
{
    std::string expanded = OS_ExpandPathString(path);
    if (expanded.size() >= OS_PATH_BUFFER) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, expanded.c_str(), expanded.size() + 1);
    return int(expanded.size());
}

std::string OS_PathToNativeString(const char* path)
{
    std::string expanded = OS_ExpandPathString(path);
    if (!expanded.empty() && expanded[0] == ':')
        return ColonsToNative(expanded);
    if (IsDriveForm(expanded.c_str())) {
        size_t i = 2;
        while (i < expanded.size() && IsDigit(expanded[i]))
            ++i;
        if (i > 2 && (i == expanded.size() || expanded[i] == ':'))
            return ColonsToNative(":" + expanded.substr(i < expanded.size() ? i + 1 : i));
    }
    return ColonsToNative(expanded);
}

int OS_PathToNative(char* out, const char* path)
{
    std::string native = OS_PathToNativeString(path);
    if (native.size() >= OS_PATH_BUFFER) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, native.c_str(), native.size() + 1);
    return 0;
}

std::string OS_NativeToPathString(const char* native)
{
    std::string absolute = AbsoluteNative(native);
    std::string out = SlashesToColons(absolute);
    if (out.back() != ':')
        out += ':';
    return out;
}

char* OS_NativeToPath(const char* native)
{
    std::string path = OS_NativeToPathString(native);
    if (path.size() >= OS_PATH_BUFFER)
        return nullptr;
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

void OS_InitPrefixes(const char* programPath)
{
    OS_SetPrefix(OS_PREFIX_CURRENT, OS_NativeToPathString("").c_str());

    std::string program = programPath ? programPath : "";
    if (program.empty()) {
        std::vector<char> buffer(8192);
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        program = n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
    }
    OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(program.c_str()).c_str());
    OS_PrefixToParent(OS_PREFIX_START);

    OS_SetPrefix(OS_PREFIX_ROOT, OS_NativeToPathString("/").c_str());
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0])
        config = std::string(home) + "/.config";
    else
        config = "/etc";
    OS_SetPrefix(OS_PREFIX_CONFIG, OS_NativeToPathString(config.c_str()).c_str());
    OS_SetPrefix(OS_PREFIX_SYSTEM, OS_NativeToPathString("/usr/lib").c_str());
}

bool OS_IsSafeRelativeName(const char* name, size_t length)
{
    if (!name || length == 0)
        return false;
    if (std::memchr(name, '\0', length))
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return false;
    if (length >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z'))
        return false;
    size_t start = 0;
    while (start <= length) {
        size_t end = start;
        while (end < length && name[end] != '/' && name[end] != '\\')
            ++end;
        if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}

std::string OS_JoinSafeName(const std::string& folder, const char* name, size_t length)
{
    if (!OS_IsSafeRelativeName(name, length))
        return std::string();
    std::string relative(name, length);
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    // The folder is the user's: its '\' are bytes of its names.
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + relative;
}

namespace {
// The entry of folder that is name exactly, else one that equals it without
// regard to case; false when there is neither.
bool MatchComponent(const std::string& folder, const std::string& name, std::string* match)
{
    if (Exists(folder + name)) {
        *match = name;
        return true;
    }
    return FindCaseMatch(folder.empty() ? "." : folder, name, match);
}

// Resolves the components of path from start on below resolved (which ends
// in '/' or is empty). A component found neither exactly nor without regard
// to case, and holding '\', is tried as the folders and name its '\' would
// separate on the system the data came from. False, with resolved left as it
// was, when a component cannot be found.
bool ResolveFrom(const std::string& path, size_t start, std::string* resolved)
{
    if (start > path.size())
        return true;
    size_t end = path.find('/', start);
    const bool last = end == std::string::npos;
    if (last)
        end = path.size();
    const std::string part = path.substr(start, end - start);
    std::string candidate;
    if (part.empty() || part == "." || part == "..") {
        candidate = part;
    } else if (!MatchComponent(*resolved, part, &candidate)) {
        if (part.find('\\') == std::string::npos)
            return false;
        std::string split = part;
        for (char& c : split)
            if (c == '\\')
                c = '/';
        std::string inner = *resolved;
        if (!ResolveFrom(split, 0, &inner))
            return false;
        candidate = inner.substr(resolved->size());
    }
    std::string next = *resolved + candidate;
    if (!last) {
        next += '/';
        if (!ResolveFrom(path, end + 1, &next))
            return false;
    }
    *resolved = next;
    return true;
}
}  // namespace

std::string OS_ResolveNativeCase(const std::string& native)
{
    if (native.empty() || Exists(native))
        return native;
    std::string resolved = native[0] == '/' ? "/" : "";
    if (ResolveFrom(native, native[0] == '/' ? 1 : 0, &resolved))
        return resolved;
    return native;
}
