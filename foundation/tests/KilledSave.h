#pragma once
// Stops a save at one of its steps the way a crash or a kill would: the save
// runs in a child process that kills itself when the replace reaches the
// step. Shared by the replace tests and the document's save tests.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "foundation/ReplaceFile.h"

inline const char* ReplaceStepName(ReplaceStep step)
{
    switch (step) {
    case ReplaceStep::TempCreated: return "temporary created";
    case ReplaceStep::TempHalfWritten: return "temporary half written";
    case ReplaceStep::TempWritten: return "temporary written";
    case ReplaceStep::CopyNamed: return "copy named";
    case ReplaceStep::InPlaceHalfWritten: return "file half written in place";
    case ReplaceStep::InPlaceWritten: return "file written in place";
    }
    return "?";
}

// Runs save in a child that is killed when the replace reaches at; true when
// the kill came there.
inline bool SaveKilledAt(ReplaceStep at, const std::function<void()>& save)
{
    const pid_t child = ::fork();
    if (child == 0) {
        OS_SetReplaceFileSeam(
            [at](ReplaceStep step) {
                if (step == at)
                    ::kill(::getpid(), SIGKILL);
            },
            nullptr);
        save();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
