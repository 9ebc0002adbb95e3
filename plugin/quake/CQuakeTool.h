#pragma once
// One compile tool of a game, copied by value between the game, the
// per-document data, the build-options dialog and the compiler.
#include <vector>

#include "foundation/CString.h"
#include "plugin/quake/CQuakeToolOpt.h"

class CQuakeTool {
public:
    // A tool holds at most this many selectable options; more share bits.
    static constexpr int kMaxSelectableOptions = 32;

    CQuakeTool() = default;
    explicit CQuakeTool(const char* name) : m_name(name) {}

    // Fills the options and default mask from a loaded tool-options file.
    // The block is released here once tokenized (data may be null).
    static void ParseToolOpts(CQuakeTool* tool, void* data, unsigned size);
    // The tool's switches as the compiler gives them: the command line, the
    // extra arguments, then every "always" option and every chosen one.
    CString BuildCmdLine() const;
    // The same without the command line: the extra arguments and options.
    CString BuildSwitches() const;


    CString m_name;
    CString m_exePath;
    CString m_cmdLine;
    CString m_extraArgs;
    std::vector<CQuakeToolOpt> m_options;
    int m_optionMask = 0;
    bool m_enabled = true;
};
