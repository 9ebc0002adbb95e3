#pragma once
// "Edit Script": a multi-line text in which Enter makes new lines.
#include <QDialog>

#include "foundation/CString.h"

class QPlainTextEdit;

class CScriptDialog : public QDialog {
public:
    explicit CScriptDialog(QWidget* parent = nullptr);
    // OK; does nothing while OK is disabled.
    void accept() override;

    void SetScript(const CString& script);
    const CString& GetScript() const { return m_script; }
    QPlainTextEdit* Edit() { return m_edit; }
    int DoModal();

private:
    CString m_script;
    QPlainTextEdit* m_edit;
};
