/*
 * Stores plug-in preference values as quoted text and reads them back, so that blanks, double
 * quotes, tabs and line ends survive the settings file. The put accessor quotes each value and the
 * get accessors unquote it, so the quote and unquote rules must stay the inverse of each other.
 * Example: a"b followed by a tab is stored as "a""b"t" and reads back as a"b followed by a tab.
 * QuakeFromSettingsFolder resolves relative paths against the plug-in's settings folder.
 */
#include "plugin/quake/QuakePrefs.h"

#include <algorithm>
#include <cstring>

#include "editor/sdk/SysServices.h"
#include "foundation/OSPrefs.h"

CString OS_PrefsQuoteValue(const char* text)
{
    std::string out = "\"";
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '"')
            out += "\"\"";
        else if (*p == '\t')
            out += "\"t";
        else if (*p == '\n')
            out += "\"n";
        else if (*p == '\r')
            out += "\"r";
        else
            out += *p;
    }
    out += '"';
    return CString(out);
}

namespace {
// The byte a '"' followed by c stands for inside a quoted value, or 0 when
// that '"' ends the value. The editor never wrote '"' before a letter: it
// only ever ended its values with a single '"'.
char Escaped(char c)
{
    switch (c) {
    case '"': return '"';
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    default: return 0;
    }
}
}  // namespace

CString OS_PrefsUnquoteValue(const char* text)
{
    std::string out;
    const char* p = text ? text : "";
    // The opening quote is skipped only when present, so unquoted text passes through unchanged
    // until its first '"'.
    if (*p == '"')
        ++p;
    for (; *p; ++p) {
        if (*p == '"') {
            // p[1] is at most the terminator, and Escaped gives 0 for it, so a closing '"' at the
            // end of the text stops the loop.
            const char byte = Escaped(p[1]);
            if (!byte)
                break;
            out += byte;
            // Steps over the escape letter so it is not copied as well.
            ++p;
        } else if (*p == '\t') {
            out += ' ';  // a tab typed into the file, as it always read
        } else {
            out += *p;
        }
    }
    return CString(out);
}

CString OS_PrefsGetString(OSPrefsSection* section, const char* name, const char* def)
{
    OSPrefsEntry* entry = section ? OS_PrefsFindEntry(section, name) : nullptr;
    const char* value = entry && entry->value ? entry->value : "";
    // A quoted value wins even when it unquotes to empty, so a stored "" overrides def.
    if (value[0] == '"')
        return OS_PrefsUnquoteValue(value);
    if (value[0])
        return CString(value);
    return CString(def ? def : "");
}

void OS_PrefsGetString(OSPrefsSection* section, const char* name, const char* def, char* out, int outLen)
{
    if (!out || outLen <= 0)
        return;
    const CString value = OS_PrefsGetString(section, name, def);
    // Leaves room for the terminator: with outLen 1 the result is an empty string.
    const size_t n = std::min<size_t>(size_t(value.GetLength()), size_t(outLen - 1));
    std::memcpy(out, value.c_str(), n);
    out[n] = '\0';
}

void OS_PrefsPutString(OSPrefsSection* section, const char* name, const char* value)
{
    if (!section || !name)
        return;
    const CString quoted = OS_PrefsQuoteValue(value);
    if (OSPrefsEntry* entry = OS_PrefsFindEntry(section, name))
        OS_PrefsSetEntryValue(entry, quoted);
    else
        OS_PrefsAddEntry(section, name, quoted);
}

CString QuakeFromSettingsFolder(const char* path)
{
    // Null, empty and absolute paths are returned as they are, with null giving an empty string.
    if (!path || !*path || *path == '/')
        return CString(path ? path : "");
    const CString folder = Sys_PluginSettingsFolder();
    if (folder.IsEmpty())
        return CString(path);
    // A root folder avoids a doubled separator: "/" and "game" give "/game", not "//game".
    return folder == "/" ? CString("/") + path : folder + "/" + path;
}
