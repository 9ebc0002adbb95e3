#pragma once
// "Edit Script" for a keyframe: a time (a number) and a multi-line script.
#include <QDialog>

#include "foundation/CString.h"

class CFilterEdit;
class QPlainTextEdit;

class CScriptKeyframeDialog : public QDialog {
public:
    explicit CScriptKeyframeDialog(QWidget* parent = nullptr);
    // OK; does nothing while OK is disabled.
    void accept() override;

    CString m_timeText;
    CString m_scriptText;

    void OnInitDialog();
    int DoModal();

    CFilterEdit* TimeEdit() { return m_time; }
    QPlainTextEdit* ScriptEdit() { return m_script; }

private:
    CFilterEdit* m_time;
    QPlainTextEdit* m_script;
};
