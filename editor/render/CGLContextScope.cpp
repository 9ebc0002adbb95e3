#include "editor/render/CGLContextScope.h"

#include "editor/render/RGL.h"

CGLContextScope::CGLContextScope(IGLContextBinding& binding, glState_s& saved)
    : m_binding(binding), m_saved(saved), m_current(binding.MakeCurrent())
{
    if (m_current) r_glCurrent = m_saved;
}

CGLContextScope::~CGLContextScope()
{
    if (!m_current) return;
    // A compiled-array lock belongs to this context; left in force it would
    // be "released" later in a context that holds none.
    R_glUnlockArrays();
    R_glResetWantedUnits();
    R_glCommitState();
    m_saved = r_glCurrent;
    m_binding.DoneCurrent();
}
