#pragma once
// One update request for a command: handlers enable or disable it, check it
// and change its text. Bound to a menu action the state shows at once;
// unbound (a key or a direct execute) it only records the answer.
#include "foundation/CString.h"

class QAction;

class CCmdUI {
public:
    explicit CCmdUI(unsigned id, QAction* action = nullptr);
    virtual ~CCmdUI();
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    virtual void Enable(bool on = true);
    // 0 unchecked, 1 checked (2, indeterminate, shows as checked).
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const char* text);

    unsigned m_nID;
    QAction* m_pAction;

    bool IsEnabled() const { return m_enabled; }
    int GetCheck() const { return m_check; }
    bool WasTextSet() const { return m_textSet; }
    const CString& GetText() const { return m_text; }

private:
    bool m_enabled = true;
    int m_check = 0;
    bool m_textSet = false;
    CString m_text;
};
