#pragma once
// The plug-in's accessors over its section of "9:plugins.ini". Values are
// stored quoted, so blanks, double-quote characters, tabs and line ends
// survive the file.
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
// '"' + text with '"' doubled and a tab, line feed or carriage return written
// as '"t', '"n' or '"r' + '"', so every byte of a name survives the line.
CString OS_PrefsQuoteValue(const char* text);
// Reads after the opening '"': '""', '"t', '"n' and '"r' give '"', a tab, a
// line feed and a carriage return; a tab in the text gives a blank; any other
// single '"' or the end of the text ends the value. Before these escapes a
// '"' followed by t, n or r ended the value too, but the editor never wrote
// one, so every file it wrote reads as before.
CString OS_PrefsUnquoteValue(const char* text);

// A relative path of the settings (a tool's program with a '/', a game
// folder) taken from the folder of the settings file; others as they are.
CString QuakeFromSettingsFolder(const char* path);
