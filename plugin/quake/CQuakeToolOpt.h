#pragma once
// One switch of a compile tool, read from the game's tool-options file.
#include "foundation/CString.h"

struct CQuakeToolOpt {
    CString m_displayName;
    CString m_switch;
    // A single bit of the tool's option mask; 0 for an "always" option.
    int m_bit = 0;
    // Always given and never shown for choosing.
    bool m_always = false;
};
