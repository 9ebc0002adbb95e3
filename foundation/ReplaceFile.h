#pragma once
// Saving a file in place of an existing one without ever leaving it half
// written: the shared step of every save (native maps, map text, prefs).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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
// than one name keeps all of them: once the temporary is complete it takes a
// visible name beside the file (OS_SaveCopyName), its bytes go over the file
// in place, and only then is the copy removed; should the copy in place fail
// the copy is kept and the sentence names it. So at every moment the old or
// the new content is whole under a name OS_FindSaveLeftovers finds by any
// name of the file (each save keeps a record of itself until it ends). False,
// with a sentence naming the path in *error, on failure.
bool OS_ReplaceFile(const char* nativePath, const void* data, std::size_t size, std::string* error = nullptr);

// True when the file exists and is marked read-only: no write permission for
// anyone, or none for us. A replace renames over the file, which its own
// permissions would not stop, so every save asks this first, whoever runs
// the editor.
bool OS_IsReadOnlyFile(const char* nativePath);

// The size and a 64-bit hash of the bytes of the regular file at
// nativePath, which no change of its metadata (a chmod, a link, a read, a
// new time) moves; false when it is not there, no regular file (never
// waited on) or cannot be read.
bool OS_HashRegularFile(const char* nativePath, unsigned long long* size, unsigned long long* hash);

// True when the two native paths name one file: the same file on the same
// device once links are followed (a symbolic link, a hard link, a path
// through a linked folder), or, for a file not there yet, the same name in
// the same folder.
bool OS_SameNativeFile(const char* a, const char* b);

// What a save that was stopped (a kill, a power cut) can leave: the complete
// new content of a save over a file with several names, under the name
// OS_SaveCopyName gives, or the temporary of any save, which the file it was
// for never saw. Every save keeps a record of what it is doing in a folder
// of the user's own ($XDG_STATE_HOME/orvex/saves, else
// ~/.local/state/orvex/saves) until it ends, so that these are found by any
// name of the file, in whatever folder the save went through, and a
// temporary that was written whole is told from a half one. The record
// keeps when its save began, so that of several stopped saves the latest is
// told; a save that ends well marks the records of the file's earlier
// stopped saves as ended, and the next open of the file, having named what
// they left as older, removes them. Only the save's own temporary (its name
// pattern, in the folder of the file it was for) is ever renamed, whatever a
// record says.
struct SaveLeftover {
    std::string path;
    bool complete = false;   // holds the whole content of a save
    bool known = true;       // false: no record describes it, so whether a temporary is whole, or how old a
                             // copy is, cannot be told
    bool newest = false;     // the whole content of the latest stopped save of the file
    bool temporary = false;  // still under the save's hidden temporary name (a whole one that could not be
                             // given a copy's name, or one that is not whole)
    std::string savedAs;     // the name the save went through (links followed), beside which it was left
};
// The leftovers of stopped saves of the file at nativePath (which need not
// be there: a first save that was stopped leaves only its temporary): beside
// it (and beside the file its links lead to), and wherever a record of this
// user's saves says a save of it through another name left them. A
// temporary that the record shows whole takes a copy's name beside the name
// the save went through first, and is found as that copy. Complete ones
// first, the newest, then the older from the latest to the earliest, then
// those whose age cannot be told; then the rest, in name order. Leftovers of
// a save still running, and a temporary recorded for another file that is
// there, are not listed.
std::vector<SaveLeftover> OS_FindSaveLeftovers(const char* nativePath);
// The name of the complete copy of a save of the file called name, with a
// tag of six letters or digits that makes it unique: "level.ovx" gives
// "level (saved copy ab12cd).ovx", the stem shortened where the whole would
// pass the system's limit of 255 bytes.
std::string OS_SaveCopyName(const std::string& name, const std::string& tag);

// Test seam: the points of a save at which a test stops it, and the tags the
// temporaries and copies are named with (six letters or digits). Empty
// functions: none.
enum class ReplaceStep {
    TempCreated,         // the temporary exists, empty
    TempHalfWritten,     // half of the new bytes are in it
    TempWritten,         // all of them, on the disk
    CopyNamed,           // the temporary is the visible copy (several names)
    InPlaceHalfWritten,  // half of the new bytes are over the file itself
    InPlaceWritten,      // all of them, on the disk; the copy is still there
};
void OS_SetReplaceFileSeam(std::function<void(ReplaceStep)> step, std::function<std::string()> tag);
// Test seam: the files' birth times are taken as the system not giving any,
// as on ext2, ext4 with small inodes and many network and FUSE file systems.
void OS_SetNoBirthTimesSeam(bool none);

// Where a save says what the user should know though it succeeded (its
// record could not be kept, once a session): a sentence ending in a line
// feed. Without a sink the sentence goes to standard error.
void OS_SetSaveNoticeSink(std::function<void(const std::string&)> sink);
// For tests that stand for a new session: the once-a-session notices are
// said again.
void OS_ForgetSaveNoticesSaid();
