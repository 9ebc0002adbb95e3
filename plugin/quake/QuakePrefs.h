#pragma once
// The plug-in's accessors over its section of "9:plugins.ini". Values are
// stored quoted, so blanks and double-quote characters survive the file.
#include "foundation/CString.h"

struct OSPrefsSection;

// The entry's value: a quoted value is unquoted and used even when empty; an
// unquoted value is used when not empty; otherwise def. No length cap: long
// Linux paths are kept whole.
CString OS_PrefsGetString(OSPrefsSection* section, const char* name, const char* def);
// The bounded form: the result cut to outLen - 1 characters.
void OS_PrefsGetString(OSPrefsSection* section, const char* name, const char* def, char* out, int outLen);
// Stores the quoted form, replacing an entry of that name or appending one.
void OS_PrefsPutString(OSPrefsSection* section, const char* name, const char* value);
// '"' + text with '"' doubled and tabs turned into blanks + '"'.
CString OS_PrefsQuoteValue(const char* text);
// Reads after the opening '"': '""' gives '"', a tab gives a blank, the first
// single '"' or the end of the text ends the value.
CString OS_PrefsUnquoteValue(const char* text);

// A relative path of the settings (a tool's program with a '/', a game
// folder) taken from the folder of the settings file; others as they are.
CString QuakeFromSettingsFolder(const char* path);
