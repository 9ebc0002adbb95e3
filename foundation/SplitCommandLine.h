#pragma once
// Tool and game command lines are kept and shown as one text, in the quoting
// style the games' tools were written for. Right before a start the text is
// split here into the argument vector the program receives; no shell ever
// sees it, so blanks, quotes, ';', '$()' and backquotes are plain argument text.
#include <string>
#include <vector>

// Splits by the Windows command-line rules: the first item ends at the next
// blank, or, when it starts with a double quote, at the next double quote;
// later items are separated by blanks and tabs outside quotes; 2n backslashes
// before a double quote give n backslashes and the quote opens or closes a
// quoted part, 2n+1 give n backslashes and a literal quote; backslashes
// elsewhere are literal; a doubled quote inside a quoted part gives a literal
// quote and ends the part. An empty text gives no items.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// The arguments alone, for a program kept apart from its command line: every
// item, the first as well, follows the rules of the later items above.
std::vector<std::string> SplitCommandLineArguments(const char* arguments);

// The inverse for one argument: the text written so that SplitCommandLine
// gives it back as one item unchanged. With onlyWhenNeeded, a text without
// blanks, tabs or quotes (and not empty) is written as it is.
std::string QuoteCommandLineArgument(const char* text, bool onlyWhenNeeded = false);
