/*
 * Makes the Qt context current only when it and its surface are set.
 */
#include "editor/render/CQtGLBinding.h"

#include <QOpenGLContext>

bool CQtGLBinding::MakeCurrent() { return m_context && m_surface && m_context->makeCurrent(m_surface); }

void CQtGLBinding::DoneCurrent()
{
    if (m_context) m_context->doneCurrent();
}
