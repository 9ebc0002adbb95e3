#pragma once
// What an open tells the user of the leftovers of stopped saves of its file
// (OS_FindSaveLeftovers): where the newest complete map is, which copies are
// older or of an age that cannot be told, and that only what is truly
// incomplete may go.
#include <vector>

#include "foundation/CString.h"
#include "foundation/ReplaceFile.h"

// The sentence for left, found by an open of path: one line, no line feed.
CString SaveLeftoverSentence(const SaveLeftover& left, const char* path);

// Finds what stopped saves of the file at path left and names each on the
// console; gives back what it named.
std::vector<SaveLeftover> ReportSaveLeftovers(const char* path);
