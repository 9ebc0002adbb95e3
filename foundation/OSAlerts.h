#pragma once
// Warning boxes, OK/Cancel questions and the fatal exits of last resort.

// A warning box with an OK button; returns when it is closed.
void OS_OkAlertMessage(const char* caption, const char* text);
// The same with OK and Cancel; returns 1 for OK and 2 for Cancel or a closed box.
int OS_OkCancelAlertMessage(const char* caption, const char* text);

// Formats the message (at most 1023 characters), writes it to standard error,
// shows it in a box titled "OS_Break:" or "OS_Exit:" (asked for on any
// thread; the prompt service shows it before it returns) and ends the process
// at once with exit code -1: nothing is saved, no static destructor runs, and
// the running tools are ended by their keepers.
[[noreturn]] void OS_BreakMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void OS_ExitMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True from the moment a fatal exit begins: while its box is up nothing new
// is started and the running compiles stop (the process ends when the box
// is closed, so nothing they did would count).
bool OS_FatalExitBegun();
// End the process the same way without a box.
[[noreturn]] void OS_Break();
[[noreturn]] void OS_Exit();
