#include "foundation/CCmdUI.h"

#include <QAction>

CCmdUI::CCmdUI(unsigned id, QAction* action) : m_nID(id), m_pAction(action) {}

CCmdUI::~CCmdUI() = default;

void CCmdUI::Enable(bool on)
{
    m_enabled = on;
    if (m_pAction)
        m_pAction->setEnabled(on);
}

void CCmdUI::SetCheck(int check)
{
    m_check = check;
    if (m_pAction) {
        m_pAction->setCheckable(check != 0 || m_pAction->isCheckable());
        m_pAction->setChecked(check != 0);
    }
}

void CCmdUI::SetText(const char* text)
{
    m_text = text;
    m_textSet = true;
    if (m_pAction)
        m_pAction->setText(QString::fromUtf8(m_text.c_str()));
}
