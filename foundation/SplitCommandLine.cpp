#include "foundation/SplitCommandLine.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* s)
{
    while (IsBlank(*s)) ++s;
    return s;
}

// The program name follows simpler rules than the arguments: no backslash
// escapes, and a leading quote runs to the next quote whatever lies between.
const char* TakeProgramName(const char* s, std::string& out)
{
    if (*s == '"') {
        ++s;
        while (*s && *s != '"') out += *s++;
        if (*s == '"') ++s;
        return s;
    }
    while (*s && !IsBlank(*s)) out += *s++;
    return s;
}

// One argument from s on; returns where the next one may start.
const char* TakeArgument(const char* s, std::string& out)
{
    bool quoted = false;
    size_t backslashes = 0;
    while (*s) {
        char c = *s;
        if (IsBlank(c) && !quoted) break;
        if (c == '\\') {
            ++backslashes;
            out += c;
            ++s;
            continue;
        }
        if (c != '"') {
            backslashes = 0;
            out += c;
            ++s;
            continue;
        }
        // A quote: the backslashes before it are halved.
        out.resize(out.size() - (backslashes + 1) / 2);
        bool escaped = backslashes % 2 == 1;
        backslashes = 0;
        ++s;
        if (escaped) {
            out += '"';
            continue;
        }
        if (quoted && *s == '"') {
            // "" inside a quoted part: a literal quote, and the part ends.
            out += '"';
            ++s;
            quoted = false;
            continue;
        }
        quoted = !quoted;
    }
    return s;
}

} // namespace

std::vector<std::string> SplitCommandLine(const char* commandLine)
{
    std::vector<std::string> items;
    if (!commandLine) return items;
    const char* s = SkipBlanks(commandLine);
    if (!*s) return items;
    items.emplace_back();
    s = SkipBlanks(TakeProgramName(s, items.back()));
    while (*s) {
        items.emplace_back();
        s = SkipBlanks(TakeArgument(s, items.back()));
    }
    return items;
}

std::vector<std::string> SplitCommandLineArguments(const char* arguments)
{
    std::vector<std::string> items;
    if (!arguments) return items;
    for (const char* s = SkipBlanks(arguments); *s;) {
        items.emplace_back();
        s = SkipBlanks(TakeArgument(s, items.back()));
    }
    return items;
}

std::string QuoteCommandLineArgument(const char* text, bool onlyWhenNeeded)
{
    const std::string plain = text ? text : "";
    if (onlyWhenNeeded && !plain.empty() && plain.find_first_of(" \t\"") == std::string::npos)
        return plain;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : plain) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Before the closing quote they are doubled too.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}
