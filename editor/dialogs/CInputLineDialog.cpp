#include "editor/dialogs/CInputLineDialog.h"

#include <QApplication>

#include "editor/dialogs/CInputLineWindow.h"
#include "foundation/CPromptService.h"

CInputLineDialog::CInputLineDialog(QWidget* parent) : m_parent(parent) {}

CInputLineDialog::~CInputLineDialog() = default;

CInputLineDialog* CInputLineDialog::New() { return new CInputLineDialog(nullptr); }

void CInputLineDialog::Delete(CInputLineDialog* dialog) { delete dialog; }

void CInputLineDialog::SetTitle(const char* title) { m_title = title ? title : ""; }

void CInputLineDialog::SetLabel(const char* label) { m_label = label ? label : ""; }

void CInputLineDialog::SetValue(CString value) { m_value = value; }

void CInputLineDialog::SetFilter(int filter) { m_filter = filter; }

void CInputLineDialog::AllowEmpty(bool allow) { m_allowEmpty = allow; }

const char* CInputLineDialog::GetValue() const { return m_value; }

int CInputLineDialog::DoModal()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        CString value = m_value;
        if (!OS_PromptLine(m_title, m_label, value))
            return IDCANCEL;
        // OK cannot be pressed on an empty line that is not allowed.
        if (value.IsEmpty() && !m_allowEmpty)
            return IDCANCEL;
        m_value = value;
        return IDOK;
    }
    CInputLineWindow window(m_parent);
    window.Setup(QString::fromUtf8(m_title.c_str()), QString::fromUtf8(m_value.c_str()), m_filter, m_allowEmpty);
    window.SetLabel(QString::fromUtf8(m_label.c_str()));
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    m_value = window.Value().toUtf8().constData();
    return IDOK;
}
