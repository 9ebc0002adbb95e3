#include "editor/dialogs/CKeyframeDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/dialogs/CFilterEdit.h"

CKeyframeDialog::CKeyframeDialog(QWidget* parent) : QDialog(parent)
{
    m_time = new CFilterEdit(this);
    m_time->setObjectName("edit1029");
    m_value = new CFilterEdit(this);
    m_value->setObjectName("edit1056");
    m_label = new QLabel(this);
    m_label->setObjectName("label1058");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_value, &QLineEdit::textChanged, this, [this] { OnUpdateValue(); });
    auto* form = new QFormLayout;
    form->addRow("Time", m_time);
    form->addRow(m_label, m_value);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CKeyframeDialog::OnInitDialog()
{
    m_value->setText(QString::fromUtf8(m_valueText.c_str()));
    m_value->selectAll();
    m_value->SetFilter(m_valueFilter);
    m_time->setText(QString::fromUtf8(m_timeText.c_str()));
    m_time->SetFilter(CFilterEdit::kNumberFilter);
    m_label->setText(QString::fromUtf8(m_labelText.c_str()));
    setWindowTitle(QString::fromUtf8(m_title.c_str()));
    OnUpdateValue();
}

void CKeyframeDialog::OnUpdateValue() { m_ok->setEnabled(m_allowEmpty || !m_value->text().isEmpty()); }

void CKeyframeDialog::accept()
{
    if (!m_ok->isEnabled())
        return;
    m_valueText = m_value->text().toUtf8().constData();
    m_timeText = m_time->text().toUtf8().constData();
    QDialog::accept();
}

int CKeyframeDialog::DoModal()
{
    OnInitDialog();
    return exec();
}
