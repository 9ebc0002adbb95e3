#pragma once
// The work of one context, bracketed: makes it current and loads its saved
// state into the renderer's current state; at the end leaves every texture
// unit at replace with no texture, saves the state back and makes no
// context current. Every context keeps its own saved record, because the
// renderer's current state must describe the context that is current.
#include "editor/render/IGLContextBinding.h"

struct glState_s;

class CGLContextScope {
public:
    CGLContextScope(IGLContextBinding& binding, glState_s& saved);
    ~CGLContextScope();
    CGLContextScope(const CGLContextScope&) = delete;
    CGLContextScope& operator=(const CGLContextScope&) = delete;

    // False when the context could not be made current: draw nothing.
    bool IsCurrent() const { return m_current; }

private:
    IGLContextBinding& m_binding;
    glState_s& m_saved;
    bool m_current;
};
