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
    // The tool's switches as the compiler gives them: its stage, the command
    // line, the extra arguments, then every "always" option and every
    // chosen one.
    CString BuildCmdLine() const;
    // The stage and the command line, a blank between them.
    CString StageAndCmdLine() const;
    // A command line as settings files hold it (an older editor's may start
    // with the stage, also with the user's text run into it): the user's
    // text alone.
    static CString WithoutStage(const CString& stored, const CString& stage);
    // The same without the command line: the extra arguments and options.
    CString BuildSwitches() const;


    CString m_name;
    CString m_exePath;
    // The tool's own first switch (the stage of Quake 3's q3map2, bspc's
    // -bsp2aas): part of its command line, never of the user's text.
    CString m_stage;
    // The user's "Additional Command Line" of Configure.
    CString m_cmdLine;
    CString m_extraArgs;
    std::vector<CQuakeToolOpt> m_options;
    int m_optionMask = 0;
    bool m_enabled = true;
};
