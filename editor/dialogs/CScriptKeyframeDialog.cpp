#include "editor/dialogs/CScriptKeyframeDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "editor/dialogs/CFilterEdit.h"

CScriptKeyframeDialog::CScriptKeyframeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Edit Script");
    m_time = new CFilterEdit(this);
    m_time->setObjectName("edit1056");
    m_script = new QPlainTextEdit(this);
    m_script->setObjectName("edit1029");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Time", this));
    layout->addWidget(m_time);
    layout->addWidget(new QLabel("Script", this));
    layout->addWidget(m_script);
    layout->addWidget(buttons);
}

void CScriptKeyframeDialog::OnInitDialog()
{
    m_time->setText(QString::fromUtf8(m_timeText.c_str()));
    m_time->SetFilter(CFilterEdit::kNumberFilter);
    m_script->setPlainText(QString::fromUtf8(m_scriptText.c_str()));
}

void CScriptKeyframeDialog::accept()
{
    m_timeText = m_time->text().toUtf8().constData();
    m_scriptText = m_script->toPlainText().toUtf8().constData();
    QDialog::accept();
}

int CScriptKeyframeDialog::DoModal()
{
    OnInitDialog();
    return exec();
}
