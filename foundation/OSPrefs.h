#pragma once
// Prefs files: INI-style text of [sections] with "name = value" entries, kept
// in memory as a circular doubly linked list behind a root node, in file
// order. Lines of any length are kept whole. Comments, blank lines and any
// other text are kept as raw lines, so a load and save changes nothing but the
// spacing of entries, and every line read comes back as what it was (an
// entry whose name starts as a section or a comment would is written with a
// blank before it). What the line form cannot hold is written as near as it
// goes: a line end in any text becomes a blank, a section name ends at its
// first ']', an entry name at its first '=', and an entry's name and value
// lose blanks and tabs at their ends; callers that need such bytes encode
// them in the value (the plug-in quotes its values). Both modules walk and
// extend the same list, so the node layout is fixed: kind, next, prev, then
// the kind's own part with its text stored in the node.
#include <cstdint>

enum OSPrefsKind : int32_t {
    kPrefsRoot = 0,
    kPrefsSection = 1,
    kPrefsEntry = 2,
    kPrefsRawLine = 3,
};

struct OSPrefsNode {
    int32_t kind;
    OSPrefsNode* next;  // the root after the last node
    OSPrefsNode* prev;  // the root before the first node
};

struct OSPrefsSection : OSPrefsNode {
    char name[];
};

struct OSPrefsEntry : OSPrefsNode {
    char* value;  // a separate block owned by the entry (OS_AllocAPointer_Release)
    char name[];
};

struct OSPrefsRawLine : OSPrefsNode {
    char text[];
};

// Paths are prefixed paths ("9:plugins.ini"), each naming that exact file.
// Loads and parses the file at path; a missing, empty or unreadable file gives
// an empty document.
OSPrefsNode* OS_PrefsLoad(const char* path);
// Parses length bytes of text into a new document.
OSPrefsNode* OS_PrefsParse(const char* text, unsigned length);
// Releases every node, every entry's value and the root; nothing for null.
void OS_PrefsFree(OSPrefsNode* root);
// Writes the document to path: 0 on success, non-zero on failure
// (kPrefsSaveReadOnly when the file is read only). The text goes to a new
// file beside the target that then replaces it, so a failed save leaves the
// old file as it was.
constexpr int kPrefsSaveReadOnly = 2;
int OS_PrefsSave(const OSPrefsNode* root, const char* path);

// The first section named name without regard to case; a new empty section of
// that name is appended at the end when there is none.
OSPrefsSection* OS_PrefsFindSection(OSPrefsNode* root, const char* name);
// Removes the first section named name without regard to case with every node
// after it up to the next section or the root.
void OS_PrefsDeleteSection(OSPrefsNode* root, const char* name);

// Entry access inside a section, over the same list: the entry of that name
// (without regard to case) in the section's run, or null.
OSPrefsEntry* OS_PrefsFindEntry(OSPrefsNode* section, const char* name);
// Replaces an entry's value, releasing the old value text.
void OS_PrefsSetEntryValue(OSPrefsEntry* entry, const char* value);
// A new entry inserted after the last node of the section's run (before the
// next section or the root).
OSPrefsEntry* OS_PrefsAddEntry(OSPrefsNode* section, const char* name, const char* value);
