#pragma once
// Saving a file in place of an existing one without ever leaving it half
// written: the shared step of every save (native maps, map text, prefs).
#include <cstddef>
#include <string>

// The file a save of nativePath writes: symbolic links are followed, one
// after another, to the file they name (which need not exist yet). Empty,
// with a sentence in *error, when that file exists and is not a regular file
// (a device, a pipe, a folder) or the links go round in a circle.
std::string OS_SaveTarget(const char* nativePath, std::string* error = nullptr);

// Replaces the file at nativePath with size bytes of data. The bytes go to a
// new file with a short name in the target's own folder, which is flushed
// to the disk and then renamed over the target, so a failure at any step
// leaves the old file whole and no temporary behind. A link stays a link and
// its target gets the new contents; a replaced file keeps its permissions
// and, where we may give it to them, its owner and group. A file with more
// than one name keeps all of them: once the temporary is complete its bytes
// go over the file in place, and should that fail the temporary is kept and
// the sentence names it. False, with a sentence naming the path in *error,
// on failure.
bool OS_ReplaceFile(const char* nativePath, const void* data, std::size_t size, std::string* error = nullptr);

// True when the file exists and is marked read-only: no write permission for
// anyone, or none for us. A replace renames over the file, which its own
// permissions would not stop, so every save asks this first, whoever runs
// the editor.
bool OS_IsReadOnlyFile(const char* nativePath);
