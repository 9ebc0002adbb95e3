#pragma once
// Every message box, question and input line of the editor goes through one
// prompt service: Qt dialogs in the application, scripted answers in tests.
// With no service installed, prompts go to standard error and take their
// default answer, so nothing ever waits for a person.
#include "foundation/CString.h"

// Answer ids, as the callers of the boxes compare them.
enum {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };

struct PromptRequest {
    CString caption;
    CString text;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::Warning;
    // The box of a fatal exit: the process ends as soon as Ask returns, so a
    // service shows it before returning, from whichever thread it is asked.
    bool fatal = false;
};

// Boxes may be asked for from any thread (a compile worker reports a tool
// that cannot start): a service that shows windows hands the box to the
// user-interface thread and waits for its answer there.
class CPromptService {
public:
    virtual ~CPromptService() = default;
    // Shows a box and returns the id of the button chosen (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int Ask(const PromptRequest& request) = 0;
    // Asks for a line of text; false when cancelled. value holds the start text.
    virtual bool AskLine(const char* caption, const char* prompt, CString& value) = 0;

    // The installed service (never null: the standard-error one when none is set).
    static CPromptService& Current();
    // Installs a service and returns the previous one (null restores the default).
    static CPromptService* Install(CPromptService* service);
    // The answer a box takes when nobody can answer it.
    static int DefaultAnswer(PromptButtons buttons);
};

// Shorthands over the installed service.
int OS_Prompt(const char* caption, const char* text, PromptButtons buttons, PromptIcon icon);
bool OS_PromptLine(const char* caption, const char* prompt, CString& value);
