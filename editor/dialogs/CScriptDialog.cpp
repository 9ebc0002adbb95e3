#include "editor/dialogs/CScriptDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CScriptDialog::CScriptDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Edit Script");
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName("edit1029");
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    resize(420, 300);
}

void CScriptDialog::SetScript(const CString& script)
{
    m_script = script;
    m_edit->setPlainText(QString::fromUtf8(script.c_str()));
}

void CScriptDialog::accept()
{
    m_script = m_edit->toPlainText().toUtf8().constData();
    QDialog::accept();
}

int CScriptDialog::DoModal() { return exec(); }
