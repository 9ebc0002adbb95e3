/*
 * Turns each leftover of a stopped save, as OS_FindSaveLeftovers reports it for a path, into one
 * console sentence. SaveLeftoverSentence picks one of seven wordings from the leftover's complete,
 * newest and known flags. It also weighs whether that save was of this file, of another file, or
 * of this file under another name. ReportSaveLeftovers prints one sentence per leftover and hands
 * the list back as found.
 */
#include "editor/model/SaveLeftoverReport.h"

#include "editor/sdk/SysServices.h"

// The branches are tried in order, so complete with newest wins over complete with known. Example:
// complete, not newest, known, with savedAs equal to path, skips the first three and gives the
// older-copy sentence with "save of <path>".
CString SaveLeftoverSentence(const SaveLeftover& left, const char* path)
{
    const char* through = left.savedAs.c_str();
    // What a save of another file left (a file beside this one, not there
    // yet) is that file's: never the answer to this open.
    const bool otherFile = left.savedAs != path && !OS_SameNativeFile(through, path);
    // Only a string that differs from path but names the same native file mentions both names; an
    // identical string, or a truly different file, names savedAs alone.
    const CString save = left.savedAs == path || !OS_SameNativeFile(through, path)
                             ? CStringFormat("save of %s", through)
                             : CStringFormat("save of %s through its other name %s", path, through);
    const char* file = left.path.c_str();
    // A whole temporary that could not take a copy's name is hidden and
    // ends in ".saving", which an open takes for map text.
    const char* hidden = left.temporary ? ", a hidden file that could not be given a visible name. Copy it to a "
                                          "name ending in .ovx and open that to check it"
                                        : ". Open that file to check it";
    if (left.complete && left.newest && otherFile)
        return CStringFormat("A save of another file, %s, was stopped before it finished; the newest complete map of "
                             "that file, the one its save was writing, is in %s%s, and save it under the name you "
                             "want.",
                             through, file, hidden);
    if (left.complete && left.known && otherFile)
        return CStringFormat("%s is an older complete copy of another file, %s, from a save of it that was stopped "
                             "before it finished; a later save of that file is newer%s.",
                             file, through, hidden);
    if (left.complete && left.newest)
        return CStringFormat("A %s was stopped before it finished; the newest complete map, the one it was writing, "
                             "is in %s%s, and save it under the name you want.",
                             save.c_str(), file, hidden);
    if (left.complete && left.known)
        return CStringFormat("%s is an older complete copy of the map, from a %s that was stopped before it "
                             "finished; a later save of the map is newer%s.",
                             file, save.c_str(), hidden);
    // Complete but neither newest nor known: no save record dates the copy, so its age against the
    // file is left open.
    if (left.complete)
        return CStringFormat("%s has the name of a copy a stopped save of %s left, but no record of a save tells "
                             "when it was written, so whether it is newer or older than the file cannot be told. "
                             "Open that file to check it.",
                             file, through);
    // Not complete but known: the save never finished its new content, so the file it was saving
    // was not replaced.
    if (left.known)
        return CStringFormat("%s is left beside %s by a save that was stopped before its new content was complete; "
                             "no file was changed by that save, and it can be deleted.",
                             file, through);
    // Neither complete nor known: nothing tells whether the leftover holds the whole map.
    return CStringFormat("%s is left beside %s by a save that was stopped; whether it holds the whole map that save "
                         "was writing cannot be told. To look at it, give it a name ending in .ovx and open it.",
                         file, through);
}

// Prints in the order OS_FindSaveLeftovers returns; an empty result prints nothing and returns an
// empty vector.
std::vector<SaveLeftover> ReportSaveLeftovers(const char* path)
{
    std::vector<SaveLeftover> found = OS_FindSaveLeftovers(path);
    for (const SaveLeftover& left : found)
        Sys_printf("%s\n", SaveLeftoverSentence(left, path).c_str());
    return found;
}
